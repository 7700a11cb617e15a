/*
 * Builds a scrolling page with a single account card and keeps it current from the app state. The
 * constructor makes the labels empty; retranslate then sets the fixed texts and ends in refresh,
 * which fills in the user's own. A state change runs refresh alone, a language change runs both.
 * The sign-out button starts logout as a coroutine, which asks first and only then calls the
 * state.
 */
#include "ui/screens/settings_screen.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "ui/screens/language_follower.h"
#include "ui/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/common.h"
#include "ui/widgets/screen_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A rounded card on the page: card colour, hairline edge.
class Card final : public QWidget {
public:
    explicit Card(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        p.setPen(QPen(cc.hairline, 1));
        p.setBrush(cc.cardBg);
        // The half-pixel inset keeps the 1-pixel pen wholly inside the widget: at a width of 200
        // the outline runs from 0.5 to 199.5, so its stroke covers 0 to 200 and no side is cut
        // off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

} // namespace

SettingsScreen::SettingsScreen(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("settingsScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_header = new ScreenHeader(QString(), this);
    col->addWidget(m_header);

    auto* scroll = new QScrollArea(this);
    // The page follows the width of the viewport, which the stretches around the column need in
    // order to share out the spare room.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget();
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(20, 20, 20, 24);
    auto* column = new QWidget(page);
    column->setMaximumWidth(760);
    auto* body = new QVBoxLayout(column);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    outer->addStretch(1);
    // The factor of 100 against 1 on each side gives the column nearly all the width until it
    // reaches its maximum; after that the stretches split the rest and centre it. With 1200 pixels
    // between the margins, the column takes 760 and about 220 stay free on each side.
    outer->addWidget(column, 100);
    outer->addStretch(1);

    m_accountTitle = new QLabel(column);
    m_accountTitle->setTextFormat(Qt::PlainText);
    m_accountTitle->setFont(theme::font(13, 700));
    theme::setColorRole(m_accountTitle, "textMuted");
    m_accountTitle->setContentsMargins(4, 0, 4, 0);
    body->addWidget(m_accountTitle);

    auto* card = new Card(column);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(18, 16, 16, 16);
    cardRow->setSpacing(14);
    m_avatar = new Avatar(std::nullopt, std::nullopt, 0, 48, card);
    cardRow->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_name = new QLabel(card);
    m_name->setObjectName(QStringLiteral("settingsUserName"));
    // The name comes from the account data. Plain text shows it literally, where a label's default
    // mode could take characters such as "<b>" for markup.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(theme::font(16, 700));
    theme::setColorRole(m_name, "textStrong");
    m_detail = new QLabel(card);
    m_detail->setObjectName(QStringLiteral("settingsUserDetail"));
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setFont(theme::font(13, 500));
    theme::setColorRole(m_detail, "textMuted");
    texts->addWidget(m_name);
    texts->addWidget(m_detail);
    cardRow->addLayout(texts, 1);
    m_logout = new QPushButton(card);
    m_logout->setObjectName(QStringLiteral("logoutButton"));
    theme::setKind(m_logout, "outlined");
    m_logout->setCursor(Qt::PointingHandCursor);
    cardRow->addWidget(m_logout, 0, Qt::AlignVCenter);
    body->addWidget(card);
    // Takes up the spare height, so that the card stays at the top of a tall window.
    body->addStretch(1);
    scroll->setWidget(page);
    col->addWidget(scroll, 1);

    connect(m_logout, &QPushButton::clicked, this,
            [this] { async::spawn(logout(), QStringLiteral("sign out")); });
    connect(&m_state, &AppState::changed, this, &SettingsScreen::refresh);
    new screens::LanguageFollower(this, state, [this] { retranslate(); });
    // Comes last because it writes to the header, the labels, the button and the avatar, which
    // must all exist by then.
    retranslate();
}

void SettingsScreen::retranslate()
{
    const L10nContext l(this);
    m_header->setTitle(l.t(QStringLiteral("nav_settings")));
    m_accountTitle->setText(l.t(QStringLiteral("account")));
    m_logout->setText(l.t(QStringLiteral("logout")));
    m_logout->setIcon(QIcon());
    refresh();
}

void SettingsScreen::refresh()
{
    const L10nContext l(this);
    const auto& me = m_state.me();
    // While no user is loaded, the role falls back to "owner", so the lookup below uses the key
    // "role_owner" and the detail line is not blank.
    const QString role = me ? me->role : QStringLiteral("owner");
    m_avatar->setName(me ? std::optional<QString>(me->name) : std::nullopt);
    m_avatar->setId(me ? me->staffId.value_or(0) : 0);
    m_name->setText(me ? me->name : QString());
    QString detail = l.t(QStringLiteral("role_") + role);
    // The separator is added only along with a company name; without one the line is the role
    // alone.
    if (me && !me->company.name.isEmpty())
        detail += QStringLiteral(" · ") + me->company.name;
    m_detail->setText(detail);
}

QCoro::Task<> SettingsScreen::logout()
{
    // The screen can be destroyed while the question is open. The coroutine would then resume with
    // a dangling this, so self is tested before m_state, a member, is used.
    QPointer<SettingsScreen> self(this);
    const L10nContext l(this);
    const bool sure = co_await common::confirm(this, l.t(QStringLiteral("logout")), l.t(QStringLiteral("logout_confirm")),
                                               std::nullopt, true);
    if (!self || !sure)
        co_return;
    co_await m_state.logout();
}
