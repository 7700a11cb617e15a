/*
 * Shows one conversation as a column of header, message list and reply box. The constructor makes
 * the state first, then builds the widgets, connects them, draws once and only then opens the
 * conversation, so whatever opening reports finds its listeners and widgets in place. After that,
 * signals from the state, the theme and the language run redraw, and app state changes run
 * renderHeader; both read the current values afresh instead of keeping copies. The page at the end
 * wraps the same view and passes its back signal on to the navigator's page.
 */
#include "ui/screens/chats/chat_view.h"

#include "base/async.h"
#include "core/realtime.h"
#include "l10n/format.h"
#include "state/app_state.h"
#include "state/chats/chat_controller.h"
#include "state/chats/conversation_state.h"
#include "ui/screens/chats/chat_composer.h"
#include "ui/screens/chats/chat_message_list.h"
#include "ui/screens/language_follower.h"
#include "ui/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/common.h"
#include "ui/widgets/country_flag.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/reading_order.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <array>

namespace {

// The header's background with its hairline at the bottom.
class HeaderBar final : public QWidget {
public:
    explicit HeaderBar(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("chatHeader"));
        setFixedHeight(64);
    }

protected:
    // Both colours are looked up at paint time, so a repaint is enough after a theme change. The
    // second fill covers the lowest pixel row, y 63 of the fixed 64.
    void paintEvent(QPaintEvent*) override
    {
        const ChatColors& cc = ThemeX::cc();
        QPainter p(this);
        p.fillRect(rect(), cc.headerBg);
        p.fillRect(QRect(0, height() - 1, width(), 1), cc.hairline);
    }
};

} // namespace

ChatView::ChatView(AppState& app, models::Chat chat, bool page, QWidget* parent)
    : QWidget(parent), m_app(app), m_page(page), m_state(new ConversationState(app, std::move(chat), this))
{
    buildUi();
    wire();
    redraw();
    m_state->open();
}

// The child widgets and the state are deleted by the base class after this body, so both are still
// usable here. A signal sent during that later deletion would call keepTabOrder on a view whose
// own part is already destroyed.
ChatView::~ChatView()
{
    // The draft first, while the conversation's state still stands.
    m_composer->storeDraft();
    // The messages go after the view: what they do then orders no parts of it.
    disconnect(m_messages, &chat_view::MessageList::partsChanged, this, nullptr);
}

void ChatView::buildUi()
{
    setObjectName(QStringLiteral("chatView"));
    setAutoFillBackground(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_header = new HeaderBar(this);
    auto* row = new QHBoxLayout(m_header);
    // The bottom margin of 1 keeps the contents off the row where the hairline is painted.
    row->setContentsMargins(m_page ? 6 : 16, 0, 10, 1);
    row->setSpacing(10);
    if (m_page) {
        m_back = new IconButton(QStringLiteral("arrow_back"), QString(), m_header);
        m_back->setObjectName(QStringLiteral("chatBack"));
        row->addWidget(m_back);
    }
    m_avatar = new RoomAvatar(QString(), false, 0, 38, m_header);
    row->addWidget(m_avatar);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(1);
    titles->addStretch(1);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    m_title = TextView::line(QString(), m_header);
    m_title->setObjectName(QStringLiteral("chatViewTitle"));
    m_title->setTextFont(theme::font(15.5, 700));
    // With no stretch on the title and one after the flag, the flag stays right behind the text
    // instead of moving to the far end of the row.
    titleRow->addWidget(m_title, 0);
    m_flag = new CountryFlag(QString(), 13, m_header);
    titleRow->addWidget(m_flag, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    m_subtitle = TextView::line(QString(), m_header);
    m_subtitle->setObjectName(QStringLiteral("chatViewSubtitle"));
    m_subtitle->setRole(QStringLiteral("textMuted"));
    m_subtitle->setTextFont(theme::font(12.5));
    titles->addWidget(m_subtitle);
    titles->addStretch(1);
    row->addLayout(titles, 1);
    m_reconnecting = new Spinner(18, 2.0, m_header);
    m_reconnecting->setObjectName(QStringLiteral("reconnecting"));
    // The spinner has a tooltip, and a widget transparent for mouse events would not get the hover
    // that shows it.
    m_reconnecting->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    row->addWidget(m_reconnecting);
    m_refresh = new IconButton(QStringLiteral("refresh"), QString(), m_header);
    m_refresh->setObjectName(QStringLiteral("chatRefresh"));
    row->addWidget(m_refresh);
    col->addWidget(m_header);
    m_messages = new chat_view::MessageList(*m_state, m_app.api(), this);
    col->addWidget(m_messages, 1);
    m_composer = new ChatComposer(*m_state, this);
    col->addWidget(m_composer);
}

void ChatView::wire()
{
    connect(m_state, &ConversationState::changed, this, &ChatView::redraw);
    connect(m_messages, &chat_view::MessageList::partsChanged, this, &ChatView::keepTabOrder);
    connect(&theme::Manager::I(), &theme::Manager::changed, this, &ChatView::redraw);
    connect(&m_app, &AppState::changed, this, &ChatView::renderHeader);
    if (m_back)
        connect(m_back, &QAbstractButton::clicked, this, &ChatView::backRequested);
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        // The controller is asked for at the click, not captured when connecting, so the reload
        // goes to the one the state holds at that moment.
        QPointer<ChatController> c = m_state->controller();
        async::spawn(c->reload(), QStringLiteral("conversation reload"));
    });
    new screens::LanguageFollower(this, m_app, [this] { redraw(); });
}

// isVisibleTo leaves the view's own visibility out of the answer; isVisible would be false
// whenever the view or a parent is hidden.
bool ChatView::showsReconnecting() const { return m_reconnecting->isVisibleTo(this); }
QString ChatView::titleText() const { return m_title->text(); }
QString ChatView::subtitleText() const { return m_subtitle->text(); }

void ChatView::renderHeader()
{
    const format::Context ctx = format::contextOf(this);
    const models::Chat& chat = m_state->chat();
    // A chat without a guest id belongs to the room as a whole, which changes both the avatar and
    // the first part of the subtitle.
    const bool shared = chat.guestId.isEmpty();
    m_avatar->setRoom(chat.room, shared, chat.monitorId);
    m_title->setText(format::roomOf(ctx, chat.title));
    const std::optional<QString> flag = common::flagForLang(chat.lang);
    // Without a flag the code is cleared as well as hidden, so nothing of an earlier language
    // stays in the widget.
    m_flag->setCode(flag.value_or(QString()));
    m_flag->setVisible(flag.has_value());
    QStringList parts;
    if (shared)
        parts << ctx.t(QStringLiteral("room_chat_hint"));
    else if (!chat.lang.isEmpty())
        parts << ctx.t(QStringLiteral("guest_lang"),
                       {{QStringLiteral("lang"), L10n::names().value(chat.lang, chat.lang.toUpper())}});
    // A guest chat with a known language and translation on gets two parts joined by the dot. With
    // no language and no translation the list is empty, and so is the subtitle.
    if (m_state->translated())
        parts << ctx.t(QStringLiteral("auto_translate"));
    m_subtitle->setText(parts.join(QStringLiteral(" \u00B7 ")));
    // No link yet counts as offline: nothing blocks the composer meanwhile.
    const bool online = m_state->controller()->linkStatus() == RtStatus::online;
    m_reconnecting->setVisible(!online);
    m_reconnecting->setColor(ThemeX::cc().warning);
    m_reconnecting->setToolTip(ctx.t(QStringLiteral("reconnecting")));
    m_refresh->setTip(ctx.t(QStringLiteral("refresh")));
    if (m_back)
        m_back->setTip(ctx.t(QStringLiteral("back")));
}

void ChatView::keepTabOrder()
{
    // The messages' controls (a picture, a file, a retry) are made after the
    // header and the composer, as their rows are, and Qt puts a widget made
    // later at the end of the window's Tab order: Tab would reach them after
    // the composer, and a lone one after the rest of the window.
    const std::array<QWidget*, 3> drawn = {m_header, m_messages, m_composer};
    // The array repeats the order in which buildUi stacks the parts, so a part added there needs
    // its place here too.
    ui::keepReadingOrder(drawn);
}

void ChatView::redraw()
{
    renderHeader();
    m_messages->redraw();
    // The background is filled from the palette's Window role, as buildUi turned auto fill on.
    // Starting from the current palette leaves its other roles as they are.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ThemeX::cc().chatBg);
    setPalette(pal);
}

// ---------------------------------------------------------------------------

ChatPage::ChatPage(AppState& app, models::Chat chat, QWidget* parent) : ui::Page(parent), m_chat(chat)
{
    setObjectName(QStringLiteral("chatPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // m_chat took its copy in the initialiser list, so the parameter can be moved from here. The
    // true makes the view build its back button.
    m_view = new ChatView(app, std::move(chat), true, this);
    col->addWidget(m_view);
    connect(m_view, &ChatView::backRequested, this, &ui::Page::requestBack);
}
