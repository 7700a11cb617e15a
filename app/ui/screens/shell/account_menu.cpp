/*
 * Shows the user's avatar as a button whose click opens a menu built anew from the current state.
 * openMenu calls buildMenu, which keeps the table rows that entries() names, then measures the
 * menu and places it with menuPosition. A chosen row starts the coroutine choose with the row's
 * value. These value strings tie the parts together: the table, entries() and the branches of
 * choose must agree on them, or a row is missing or does nothing.
 */
#include "ui/screens/shell/account_menu.h"

#include "base/async.h"
#include "l10n/format.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "ui/icons.h"
#include "ui/screens/admin/plan_screen.h"
#include "ui/screens/shell/object_switcher.h"
#include "ui/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/common.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/painting.h"
#include "ui/widgets/popup_button.h"
#include "ui/widgets/text_view.h"

#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace shell {
namespace {

// The value identifies the row in code, while text is a key looked up as the menu is built, so the
// table itself does not depend on the language.
struct Entry {
    const char* value;
    const char* glyph;
    const char* text;
};

// The entries in their order; which of them a user gets is entries()'s to say.
constexpr Entry kEntries[] = {
    {"settings", "settings", "nav_settings"},
    {"object", "swap_horiz", "switch_object"},
    {"plan", "workspace_premium", "plan_title"},
    {"logout", "logout", "logout"},
};

} // namespace

MeButton::MeButton(AppState& state, std::function<void()> selectSettings, QWidget* parent)
    : QAbstractButton(parent), m_state(state), m_selectSettings(std::move(selectSettings)),
      m_avatar(new Avatar(std::nullopt, std::nullopt, 0, kSize, this))
{
    setObjectName(QStringLiteral("meButton"));
    // Room around the avatar for the focus ring.
    setFixedSize(kSize + 2 * kRing, kSize + 2 * kRing);
    m_avatar->move(kRing, kRing);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The avatar covers the middle of the button; with the mouse passing through it, a press there
    // lands on the button and counts as a click.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QAbstractButton::clicked, this, &MeButton::openMenu);
    ui::opensPopup(this);
    connect(&state, &AppState::changed, this, &MeButton::refresh);
    refresh();
}

// Without a user the result is "settings" and "logout". A user with two objects and the "plan"
// right gets all four. One object gives no "object" entry, as there is nothing to switch to.
QStringList MeButton::entries(const std::optional<models::Me>& me)
{
    QStringList out{QStringLiteral("settings")};
    if (me && me->objects.size() > 1)
        out << QStringLiteral("object");
    if (me && me->has(QStringLiteral("plan")))
        out << QStringLiteral("plan");
    out << QStringLiteral("logout");
    return out;
}

QString MeButton::roleLine(const L10n& texts, const std::optional<models::Me>& me)
{
    const QString role = format::roleName(texts, me ? me->role : QStringLiteral("owner"));
    return role + QStringLiteral(" · ") + (me ? me->company.name : QString());
}

QPoint MeButton::menuPosition(const QRect& button, const QSize& menu, const QRect& bounds, bool rightToLeft)
{
    // QRect::right() is the last column inside the rectangle, hence the + 1 to reach its edge.
    // Right to left, the menu's right edge lies kMenuShift inside the button's right edge,
    // mirroring the other case.
    int x = rightToLeft ? button.right() + 1 - kMenuShift - menu.width() : button.left() + kMenuShift;
    int y = button.top() - kMenuRise;
    // A menu at the foot of the window opens upward as far as it must to fit.
    x = std::max(bounds.left(), std::min(x, bounds.right() + 1 - menu.width()));
    // With bounds from 0 to 799 and a menu 200 high, a wanted top of 700 becomes 600. The max is
    // applied last, so a menu taller than the bounds keeps its top in view and overflows at the
    // bottom.
    y = std::max(bounds.top(), std::min(y, bounds.bottom() + 1 - menu.height()));
    return {x, y};
}

void MeButton::refresh()
{
    const auto& me = m_state.me();
    m_avatar->setName(me ? std::optional<QString>(me->name) : std::nullopt);
    // The picture and the id are the company's, while the name, tooltip and accessible name are
    // the user's.
    m_avatar->setImageRef(me ? me->company.logo : std::nullopt);
    m_avatar->setId(me ? me->company.id : 0);
    const QString name = me ? me->name : QString();
    setToolTip(name);
    // An icon-only button has no text to read out, so the word for "account" stands in when the
    // name is empty.
    setAccessibleName(name.isEmpty() ? L10nContext(this).t(QStringLiteral("account")) : name);
}

void MeButton::buildMenu()
{
    // Deletion waits for the event loop, as the old menu might still be handling an event.
    // Building anew each time lets the rows, texts and colours follow the state, language and
    // theme.
    if (m_menu)
        m_menu->deleteLater();
    const auto& me = m_state.me();
    const L10n texts = L10n::of(this);
    const ChatColors& cc = ThemeX::cc();
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("accountMenu"));
    ui::opensPopup(this, m_menu);
    // Rows 48 pixels high: an 18-pixel line (glyph or text), 15 above and below.
    m_menu->setStyleSheet(QStringLiteral("QMenu::item { padding: 15px 24px 15px 12px; height: 18px; }"
                                         " QMenu::icon { padding-left: 12px; } QMenu { icon-size: 18px; }"));

    // Who is signed in: a header that cannot be chosen.
    auto* header = new QWidget(m_menu);
    header->setObjectName(QStringLiteral("accountHeader"));
    auto* col = new QVBoxLayout(header);
    col->setContentsMargins(14, 8, 20, 8);
    col->setSpacing(2);
    // The names are the service's: they keep to the reading direction of
    // the menu whatever their own script is.
    auto* name = TextView::line(me ? me->name : QString(), header);
    name->setObjectName(QStringLiteral("accountName"));
    name->setTextFont(theme::font(14.5, 600));
    col->addWidget(name);
    auto* role = TextView::line(roleLine(texts, me), header);
    role->setObjectName(QStringLiteral("accountRole"));
    role->setTextFont(theme::font(12.5, 500));
    role->setRole(QStringLiteral("textMuted"));
    col->addWidget(role);
    auto* headerAction = new QWidgetAction(m_menu);
    headerAction->setDefaultWidget(header);
    // What a screen reader reads for the header, which the menu draws by
    // its widget alone; a name's "&" is not a mnemonic mark.
    const QString said = name->text() + QStringLiteral(", ") + role->text();
    headerAction->setText(QString(said).replace(u'&', QStringLiteral("&&")));
    headerAction->setEnabled(false);
    m_menu->addAction(headerAction);
    m_menu->addSeparator();

    const QStringList present = entries(me);
    // Walking the table rather than the list of present values makes the table decide the order; a
    // value without a table row is skipped silently.
    for (const Entry& e : kEntries) {
        const QString value = QString::fromLatin1(e.value);
        if (!present.contains(value))
            continue;
        const QString glyph = icons::forDirection(QString::fromLatin1(e.glyph), layoutDirection());
        QAction* a = m_menu->addAction(icons::icon(glyph, cc.textBody, 18),
                                       texts.t(QString::fromLatin1(e.text)));
        a->setObjectName(QStringLiteral("account_") + value);
        a->setData(value);
        // The lambda copies value, a local of this pass of the loop, because the row is triggered
        // long after the loop has ended.
        connect(a, &QAction::triggered, this,
                [this, value] { async::spawn(choose(value), QStringLiteral("account menu ") + value); });
    }
}

void MeButton::openMenu()
{
    buildMenu();
    m_menu->setLayoutDirection(layoutDirection());
    // Polishing applies the style sheet, and its padding counts towards the height; it has to
    // happen before sizeHint is read, or the menu could be placed by a wrong size.
    m_menu->ensurePolished();
    const QSize size = m_menu->sizeHint();
    const QRect button(mapToGlobal(QPoint(0, 0)), this->size());
    // The limits are the window's rectangle in global coordinates, cut to the usable part of the
    // screen, so a window hanging partly off the screen still opens its menu where it can be seen.
    QRect bounds(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    if (const QScreen* s = screen())
        bounds = bounds.intersected(s->availableGeometry());
    // popup returns at once; the choice arrives later through the triggered signal of a row.
    m_menu->popup(menuPosition(button, size, bounds, layoutDirection() == Qt::RightToLeft));
}

// The value is taken by copy, so it lives in the coroutine's frame and stays valid after a
// suspension, when the caller's string may be gone.
QCoro::Task<> MeButton::choose(QString value)
{
    QPointer<MeButton> self(this);
    if (value == QLatin1String("settings")) {
        if (m_selectSettings)
            m_selectSettings();
    } else if (value == QLatin1String("object")) {
        co_await home_shell::showObjectSwitcher(this);
    } else if (value == QLatin1String("plan")) {
        // Without a navigator around the button no screen is created and the choice has no effect.
        if (ui::Navigator* navigator = ui::Navigator::of(this))
            navigator->open(new PlanScreen(m_state));
    } else if (value == QLatin1String("logout")) {
        const L10nContext l(this);
        const QString label = l.t(QStringLiteral("logout"));
        const QString question = l.t(QStringLiteral("logout_confirm"));
        const std::optional<QString> noBody;
        const bool sure = co_await common::confirm(this, label, question, noBody, true);
        // The button may have been destroyed while the question was open, so self is checked
        // before m_state is reached through this.
        if (!sure || !self)
            co_return;
        co_await m_state.logout();
    }
}

void MeButton::paintEvent(QPaintEvent*)
{
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The avatar is a child and paints itself, which leaves only the ring to draw here. The button
    // is square, so a radius of half its width makes the ring a circle.
    ui::paintFocusRing(p, QRectF(rect()), width() / 2.0);
}

} // namespace shell
