#include "ui/screens/shell/home_shell.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "state/requests/requests_screen_state.h"
#include "ui/screens/admin/settings_screen.h"
#include "ui/screens/admin/stats_screen.h"
#include "ui/screens/chats/chat_composer.h"
#include "ui/screens/chats/chat_view.h"
#include "ui/screens/chats/chats_body.h"
#include "ui/screens/chats/chats_pane.h"
#include "ui/screens/language_follower.h"
#include "ui/screens/menu/menu_screen.h"
#include "ui/screens/orders/order_page.h"
#include "ui/screens/orders/orders_screen.h"
#include "ui/screens/requests/requests_screen.h"
#include "ui/screens/rooms/rooms_screen.h"
#include "ui/screens/shell/account_menu.h"
#include "ui/screens/shell/object_switcher.h"
#include "ui/screens/shell/push_health.h"
#include "ui/screens/shell/shell_banners.h"
#include "ui/theme.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/snack_host.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

struct SectionDef {
    const char* key;
    const char* icon;
    const char* selectedIcon;
    const char* label;
};

// The sections in navigation order; settings is always there, last.
constexpr SectionDef kSections[] = {
    {"stats", "bar_chart", "bar_chart-fill", "nav_stats"},
    {"chats", "forum", "forum-fill", "nav_chats"},
    {"requests", "room_service", "room_service-fill", "nav_requests"},
    {"orders", "receipt_long", "receipt_long-fill", "nav_orders"},
    {"menu", "restaurant_menu", "restaurant_menu-fill", "nav_menu"},
    {"rooms", "meeting_room", "meeting_room-fill", "nav_rooms"},
    {"settings", "settings", "settings-fill", "nav_settings"},
};

bool granted(const std::optional<models::Me>& me, const QString& key)
{
    return key == QLatin1String("settings") || (me && me->has(key));
}

} // namespace

// ---------------------------------------------------------------------------

QList<shell::NavItem> HomeShell::items(const L10n& texts, const std::optional<models::Me>& me)
{
    QList<shell::NavItem> out;
    for (const SectionDef& s : kSections) {
        const QString key = QString::fromLatin1(s.key);
        if (granted(me, key))
            out.append({key, QString::fromLatin1(s.icon), QString::fromLatin1(s.selectedIcon),
                        texts.t(QString::fromLatin1(s.label))});
    }
    return out;
}

QString HomeShell::startSection(const std::optional<models::Me>& me)
{
    for (const SectionDef& s : kSections) {
        const QString key = QString::fromLatin1(s.key);
        if (key != QLatin1String("settings") && granted(me, key))
            return key;
    }
    return QStringLiteral("settings");
}

HomeShell::HomeShell(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("home_shell"));
    ui::SnackHost::install(this);
    m_section = startSection(m_state.me());

    // The sections and their navigation form the navigator's first page, so
    // the pages pushed over the shell lie outside the scope of the sections.
    m_body = new QWidget();
    m_body->setObjectName(QStringLiteral("shellBody"));
    m_scope = new ShellScope(m_body, [this](const QString& key) { selectSection(key); });
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new shell::NavRail(m_state, m_body);
    m_rail->setAccountButton(makeAccountButton());
    row->addWidget(m_rail);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_banners = new shell::BannerStrip(m_state, m_body);
    column->addWidget(m_banners);
    m_stack = new QStackedWidget(m_body);
    m_stack->setObjectName(QStringLiteral("sectionStack"));
    column->addWidget(m_stack, 1);
    m_banners->setBelow(m_stack);
    m_bottom = new shell::BottomNav(m_state, m_body);
    column->addWidget(m_bottom);
    row->addLayout(column, 1);

    m_navigator = new ui::Navigator(m_body, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_navigator);

    // Key repeats trigger too, as a held Ctrl+K keeps the search focused.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_K), QKeySequence(Qt::META | Qt::Key_K)}) {
        auto* shortcut = new QShortcut(keys, m_body);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &HomeShell::onSearchShortcut);
    }

    connect(&m_state, &AppState::changed, this, &HomeShell::rebuild);
    new screens::LanguageFollower(this, m_state, [this] { rebuild(); });
    // Opened notifications are routed as they come; one still pending is
    // taken by the start-up step after the first frame (showEvent).
    connect(&m_state, &AppState::opens, this, [this](const PushOpen& open) { routeOpen(open); });
    // A page that closes may uncover the chats section, or leave the
    // conversation's page on top. Queued: the navigator's pages settle
    // first, and a shell being taken down closes its pages too.
    connect(m_navigator, &ui::Navigator::currentChanged, this, &HomeShell::moveChat, Qt::QueuedConnection);
    rebuild();
    layoutPass(width());
}

QCoro::Task<> HomeShell::startUp()
{
    QPointer<HomeShell> self(this);
    co_await push_health::maybeShowReliabilityPrompt();
    // A shell thrown away meanwhile routes nothing: the open stays pending
    // for the next one.
    if (!self)
        co_return;
    // An open that arrived while no shell was listening.
    if (const std::optional<PushOpen> pending = m_state.pendingOpen())
        routeOpen(*pending);
}

void HomeShell::routeOpen(PushOpen open)
{
    // Taken first and in every case, so that a later shell (another hotel,
    // the next session) never routes the same open again.
    m_state.openHandled();
    const auto& me = m_state.me();
    if (!me)
        return;
    // Opens of requests land in their section, highlighted there; the
    // section is built on the spot when it was never visited, so that the
    // user sees the request they clicked.
    if (open.type == QLatin1String("chat") && me->has(QStringLiteral("chats"))) {
        selectSection(QStringLiteral("chats"));
        ChatsController* chats = m_state.chats();
        if (!chats)
            return;
        // Each open is routed on its own: one that waits for a reload never
        // holds up another, and the later opening wins.
        auto route = [](QPointer<HomeShell> self, QPointer<ChatsController> chats, PushOpen open) -> QCoro::Task<> {
            std::optional<models::Chat> chat = chatOf(*chats, open);
            if (!chat) {
                co_await chats->load();
                if (!self || !chats)
                    co_return;
                chat = chatOf(*chats, open);
            }
            // A shell that went off screen meanwhile (signed out, another
            // hotel) opens nothing. The conversation is answered at once,
            // also when it was on show already and the focus elsewhere.
            if (self && chat && self->isVisible()) {
                self->openChat(*chat);
                self->focusReply();
            }
        };
        async::spawn(route(this, chats, open), QStringLiteral("chat open"));
        return;
    }
    if (open.type == QLatin1String("requests") && me->has(QStringLiteral("requests"))) {
        selectSection(QStringLiteral("requests"));
        auto* screen = qobject_cast<RequestsScreen*>(sectionScreen(QStringLiteral("requests")));
        if (screen && open.receiptId)
            async::spawn(screen->state()->highlight(*open.receiptId), QStringLiteral("request highlight"));
    }
    // An order opens over its section; the list reloads once it closes.
    if (open.type == QLatin1String("orders") && me->has(QStringLiteral("orders"))) {
        selectSection(QStringLiteral("orders"));
        auto* screen = qobject_cast<OrdersScreen*>(sectionScreen(QStringLiteral("orders")));
        if (open.orderId && !open.orderId->isEmpty())
            async::spawn(screen ? screen->openOrder(*open.orderId) : order_page::openOrder(this, m_state, *open.orderId),
                         QStringLiteral("order page"));
    }
}

bool HomeShell::showsRail() const { return !m_rail->isHidden(); }

QWidget* HomeShell::sectionBody(const QString& key) const { return m_boxes.value(key); }

QWidget* HomeShell::sectionScreen(const QString& key) const { return m_screens.value(key).data(); }

QWidget* HomeShell::makeAccountButton()
{
    return new shell::MeButton(m_state, [this] { selectSection(QStringLiteral("settings")); });
}

void HomeShell::rebuild()
{
    const auto& me = m_state.me();
    m_items = items(L10n::of(this), me);
    bool present = false;
    for (const shell::NavItem& item : m_items)
        present = present || item.key == m_section;
    // Losing the current section (a record reloaded with fewer rights) lands
    // on the first section there is.
    if (!present)
        m_section = m_items.first().key;

    const auto select = [this](const QString& key) { selectSection(key); };
    m_rail->setItems(m_items, m_section, select);
    m_bottom->setItems(m_items, m_section, select);
    syncSections();
    publishSectionLater();
}

void HomeShell::syncSections()
{
    QStringList keys;
    for (const shell::NavItem& item : m_items)
        keys << item.key;

    for (auto it = m_boxes.begin(); it != m_boxes.end();) {
        if (keys.contains(it.key())) {
            ++it;
            continue;
        }
        m_stack->removeWidget(it.value());
        delete it.value();
        m_screens.remove(it.key());
        it = m_boxes.erase(it);
    }
    for (int i = 0; i < keys.size(); ++i) {
        QWidget* box = m_boxes.value(keys[i]);
        if (!box) {
            box = new QWidget();
            box->setObjectName(QStringLiteral("section_") + keys[i]);
            auto* col = new QVBoxLayout(box);
            col->setContentsMargins(0, 0, 0, 0);
            m_boxes.insert(keys[i], box);
        }
        if (m_stack->indexOf(box) != i) {
            m_stack->removeWidget(box);
            m_stack->insertWidget(i, box);
        }
    }

    m_visited.insert(m_section);
    for (const QString& key : keys)
        if (m_visited.contains(key) && !m_screens.value(key))
            m_screens.insert(key, buildScreen(key, m_boxes.value(key)));
    m_stack->setCurrentWidget(m_boxes.value(m_section));
}

QWidget* HomeShell::buildScreen(const QString& key, QWidget* host)
{
    // Screens are built in place, so they find the shell's scope at once.
    QWidget* screen = nullptr;
    if (key == QLatin1String("stats")) {
        screen = new StatsScreen(m_state, host);
    } else if (key == QLatin1String("chats")) {
        auto* chats = new shell::ChatsBody(m_state, host);
        chats->setLayoutMode(m_wide, m_chatListWidth);
        ChatsPane* pane = chats->chatsPane();
        pane->setOnOpen([this](const models::Chat& chat) { openChat(chat); });
        // The hotel line opens the switcher; a refused switch is told on the pane.
        pane->setObjectSwitcher(
            [pane] { async::spawn(home_shell::showObjectSwitcher(pane), QStringLiteral("hotel switcher")); });
        m_chats = chats;
        chats->showChat(m_wide ? m_selectedChat : std::nullopt);
        screen = chats;
    } else if (key == QLatin1String("requests")) {
        screen = new RequestsScreen(m_state, host);
    } else if (key == QLatin1String("orders")) {
        screen = new OrdersScreen(m_state, host);
    } else if (key == QLatin1String("menu")) {
        screen = new MenuScreen(m_state, host);
    } else if (key == QLatin1String("rooms")) {
        screen = new RoomsScreen(m_state, host);
    } else {
        screen = new SettingsScreen(m_state, host);
    }
    host->layout()->addWidget(screen);
    return screen;
}

void HomeShell::selectSection(const QString& key)
{
    if (key == m_section)
        return;
    m_section = key;
    // A section that is not there lands on the first one, as after a lost
    // permission.
    rebuild();
    // In the wide layout the conversation in the pane counts as on screen
    // only while the chats section shows; a page of the narrow layout is on
    // screen whatever the section.
    if (m_wide)
        m_state.setOpenChat(m_section == QLatin1String("chats") && m_selectedChat
                                ? std::optional(ChatKey::of(*m_selectedChat))
                                : std::nullopt);
    moveChat();
}

std::optional<models::Chat> HomeShell::chatOf(const ChatsController& chats, const PushOpen& open)
{
    const QString guest = open.guestId.value_or(QString());
    if (!guest.isEmpty()) {
        if (std::optional<models::Chat> chat = chats.find(open.monitorId, guest))
            return chat;
        for (const models::Chat& chat : chats.chats())
            if (open.roomId && chat.roomId == *open.roomId && chat.guestId == guest)
                return chat;
        return std::nullopt;
    }
    // Without a guest the open names the room's shared chat, never another
    // guest's chat that happens to be listed first.
    for (const models::Chat& chat : chats.chats())
        if (chat.guestId.isEmpty()
            && ((open.roomId && chat.roomId == *open.roomId) || (!open.roomId && open.monitorId && chat.monitorId == *open.monitorId)))
            return chat;
    return std::nullopt;
}

ChatPage* HomeShell::chatRoute() const { return m_chatRoute.data(); }

void HomeShell::afterFrame(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void HomeShell::showSelectedChat()
{
    if (m_chats)
        m_chats->showChat(m_wide ? m_selectedChat : std::nullopt);
}

void HomeShell::focusReply()
{
    ChatView* view = m_wide ? (m_chats ? m_chats->chatView() : nullptr) : (m_chatRoute ? m_chatRoute->view() : nullptr);
    if (view && view->composer())
        view->composer()->field()->setFocus(Qt::OtherFocusReason);
}

void HomeShell::openChat(const models::Chat& chat)
{
    if (m_section != QLatin1String("chats")) {
        // Straight to the section, without the open-chat rule of selectSection.
        m_section = QStringLiteral("chats");
        rebuild();
    }
    if (m_wide) {
        m_selectedChat = chat;
        showSelectedChat();
        m_state.setOpenChat(ChatKey::of(chat));
    } else {
        pushChat(chat);
    }
}

void HomeShell::pushChat(models::Chat chat)
{
    if (m_chatRouteOpen && m_chatRoute && m_navigator->top() == m_chatRoute)
        m_chatRoute->finish();
    const int generation = ++m_chatGeneration;
    m_chatRouteOpen = true;
    // The page is the conversation now: the pane's choice does not come back
    // onto a page of its own after it.
    m_selectedChat.reset();
    const ChatKey key = ChatKey::of(chat);
    m_state.setOpenChat(key);
    auto* page = new ChatPage(m_state, std::move(chat));
    m_chatRoute = page;
    const ui::Completion<QVariant> closed = m_navigator->open(page);
    auto wait = [](QPointer<HomeShell> self, ui::Completion<QVariant> closed, ChatPage* page, int generation,
                   ChatKey key) -> QCoro::Task<> {
        co_await closed;
        if (!self)
            co_return;
        if (self->m_chatRoute.data() == page)
            self->m_chatRoute = nullptr;
        // A newer page, or the wide layout, took over meanwhile.
        if (self->m_chatGeneration != generation)
            co_return;
        self->m_chatRouteOpen = false;
        if (self->m_state.openChat() == key)
            self->m_state.setOpenChat(std::nullopt);
    };
    async::spawn(wait(this, closed, page, generation, key), QStringLiteral("conversation page"));
}

void HomeShell::removeChatRoute()
{
    ChatPage* route = m_chatRoute.data();
    if (!route || route->isFinished())
        return;
    // The pages above it close first, each as if the user left it: one
    // holding unsaved edits keeps itself, and the conversation, open.
    while (ui::Page* top = m_navigator->top()) {
        if (top == route)
            break;
        if (!top->canLeave())
            return;
        top->finish();
    }
    if (m_navigator->top() == route)
        route->finish();
}

void HomeShell::publishSectionLater()
{
    // The sections learn of a change after the frame, once the new section
    // is on show.
    if (m_scope->section() == m_section)
        return;
    QMetaObject::invokeMethod(
        this, [this] { m_scope->setSection(m_section); }, Qt::QueuedConnection);
}

void HomeShell::layoutPass(int width)
{
    const bool isWide = width >= kWideWidth;
    m_chatListWidth = chatListWidthFor(width);
    if (isWide != m_wide) {
        m_wide = isWide;
        m_scope->setWide(isWide);
    }
    const bool rail = width >= kRailWidth;
    m_rail->setVisible(rail);
    m_bottom->setVisible(!rail);
    if (m_chats) {
        m_chats->setLayoutMode(m_wide, m_chatListWidth);
        showSelectedChat();
    }
    moveChat();
}

void HomeShell::moveChat()
{
    // The width changes how the chats section shows a conversation and
    // nothing else: the move waits while a question is open (the page it
    // asks for would be covered or closed, and the question with it) ...
    const std::vector<ui::ModalFrame*> asking = ui::ModalFrame::openOn(window());
    if (!asking.empty()) {
        ui::ModalFrame* question = asking.back();
        if (m_awaitedQuestion != question) {
            m_awaitedQuestion = question;
            // Queued: a question closes too when the shell is taken down,
            // and its answer then finds no shell.
            connect(
                question, &ui::ModalFrame::finished, this,
                [this] {
                    m_awaitedQuestion = nullptr;
                    moveChat();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    if (m_wide && m_chatRouteOpen) {
        // ... and while another page is over the conversation's own.
        if (m_navigator->top() != m_chatRoute)
            return;
        // The window grew while a conversation page is on top: the
        // conversation moves into the pane.
        const std::optional<ChatKey> open = m_state.openChat();
        ++m_chatGeneration;
        m_chatRouteOpen = false;
        afterFrame([this, open] {
            removeChatRoute();
            ChatsController* chats = m_state.chats();
            m_selectedChat = open && chats ? chats->byKey(*open) : std::nullopt;
            showSelectedChat();
            m_state.setOpenChat(open);
        });
    } else if (!m_wide && m_selectedChat && !m_chatRouteOpen && m_section == QLatin1String("chats")
               && !m_navigator->top()) {
        // The chats section shows, narrow, with a conversation chosen in the
        // pane: it moves onto a page of its own. On another section, or under
        // a page, it stays chosen until the chats section shows.
        const models::Chat chat = *m_selectedChat;
        m_selectedChat.reset();
        afterFrame([this, chat] { pushChat(chat); });
    }
}

void HomeShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPass(width());
}

void HomeShell::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The shortcuts hold wherever the focus is within the sections.
    m_body->setFocus(Qt::OtherFocusReason);
    // Queued behind the first frame's painting.
    async::spawnLater(this, [this] { return startUp(); }, QStringLiteral("shell start-up"));
}

void HomeShell::onSearchShortcut()
{
    const auto& me = m_state.me();
    if (me && me->has(QStringLiteral("chats")))
        selectSection(QStringLiteral("chats"));
    m_scope->searchFocus()->request();
}
