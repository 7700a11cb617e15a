#include "app.h"

#include "base/assets.h"
#include "core/desktop_popups.h"
#include "desktop/desktop_shell.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/signin/login_screen.h"
#include "ui/theme.h"
#include "ui/widgets/splash.h"

#include <QApplication>
#include <QPalette>
#include <QStackedLayout>

namespace tavio {
namespace {

bool systemPrefersDark()
{
    const QColor window = QApplication::palette().color(QPalette::Window);
    return window.lightness() < 128;
}

} // namespace

TavioApp::TavioApp(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_layout(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("tavio_app"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_state, &AppState::changed, this, &TavioApp::rebuild);
    connect(&m_state.settings(), &AppSettings::changed, this, &TavioApp::rebuild);
    rebuild();
}

TavioApp::~TavioApp() { L10n::setScope(QCoreApplication::instance(), QString()); }

QString TavioApp::homeKey(const AppState& state) { return homeKey(state.me()); }

QString TavioApp::homeKey(const std::optional<models::Me>& me)
{
    const QString company = me ? QString::number(me->company.id) : QStringLiteral("null");
    const QString session = me ? QString::number(me->session) : QStringLiteral("null");
    return QStringLiteral("home-%1-%2").arg(company, session);
}

bool TavioApp::waitsForRecord() const
{
    // A saved session's first request for the user's record is answered in
    // moments as a rule: the splash stays until then, so that the home shell
    // is built once, for the record, and not first without it and then
    // again. A start that fails, or takes longer than kRecordWaitMs, shows
    // the shell without the record meanwhile.
    return m_pageKey == QLatin1String("splash") && m_state.starting() && m_state.session().startInFlight() &&
           !m_recordWaitOver;
}

QString TavioApp::keyFor() const
{
    switch (m_state.status()) {
    case AuthStatus::booting: return QStringLiteral("splash");
    case AuthStatus::loggedOut: return QStringLiteral("login");
    case AuthStatus::loggedIn: return waitsForRecord() ? QStringLiteral("splash") : homeKey(m_state);
    }
    return {};
}

QWidget* TavioApp::buildPage(const QString& key)
{
    if (key == QLatin1String("splash"))
        return new Splash(assets::path(QStringLiteral("assets/icon/logo.png")));
    if (key == QLatin1String("login"))
        return new LoginScreen(m_state);
    return new HomeShell(m_state);
}

void TavioApp::applyTheme()
{
    const ThemeMode mode = m_state.settings().themeMode();
    const bool dark = mode == ThemeMode::Dark || (mode == ThemeMode::System && systemPrefersDark());
    theme::Manager::I().setBrightness(dark ? theme::Brightness::Dark : theme::Brightness::Light);
}

void TavioApp::rebuild()
{
    const QString lang = m_state.language();
    L10n::setScope(this, lang);
    // Widgets built before they have a place under the root view (a list's
    // rows, a page about to be pushed) write their texts in the language too.
    L10n::setScope(QCoreApplication::instance(), lang);
    L10n::applyToolkitTexts(lang);
    theme::setFontLanguage(lang);
    const Qt::LayoutDirection direction = L10n::isRightToLeft(lang) ? Qt::RightToLeft : Qt::LeftToRight;
    setLayoutDirection(direction);
    // Painters lay out text and mirror alignments in the application's
    // direction. Qt takes it from its own translation, which it lacks for
    // some languages (Urdu), so it is set here for every one.
    QGuiApplication::setLayoutDirection(direction);
    applyTheme();

    // A new key means a new page with fresh state: the home shell is built
    // anew when the user's record arrives, the hotel changes or another
    // session starts.
    const QString key = keyFor();
    if (!waitsForRecord()) {
        m_recordWait.stop();
    } else if (!m_recordWait.isActive()) {
        m_recordWait.start(kRecordWaitMs, [this] {
            m_recordWaitOver = true;
            rebuild();
        });
    }
    if (!m_page || key != m_pageKey) {
        QWidget* page = buildPage(key);
        page->setParent(this);
        if (m_page) {
            m_layout->removeWidget(m_page);
            m_page->deleteLater();
        }
        m_page = page;
        m_pageKey = key;
        m_layout->addWidget(page);
        m_layout->setCurrentWidget(page);
        // A new page settles its layout before its first frame: painted
        // half-laid-out (a scroll bar, a wrapped line), it would be drawn
        // again a moment later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    if (DesktopShell::I) {
        const theme::DesktopColors colors = theme::desktopColors(theme::Manager::I().current());
        DesktopShell::I->setTitleBar(colors.titleBar.rgba(), colors.dark, colors.captionText.rgba());
    }
    // The program's cards follow the palette and the language; each is sent
    // only when it changed.
    if (DesktopPopups::I) {
        const theme::DesktopColors cards = theme::desktopColors(theme::Manager::I().current());
        DesktopPopups::I->setTheme(PopupTheme{cards.dark, cards.card.rgba(), cards.border.rgba(), cards.title.rgba(),
                                              cards.body.rgba(), cards.muted.rgba(), cards.pill.rgba(),
                                              cards.pillText.rgba()});
        DesktopPopups::I->configure(L10n(lang).t(QStringLiteral("notif_hide_all")));
    }
    emit built();
}

} // namespace tavio
