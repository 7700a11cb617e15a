// The chats section in the home shell: the "chat" route (granted or not,
// the chat listed, found after one reload or never, a guest's own chat or a
// room's shared one), a narrow conversation page, a second open while the
// first waits, an open conversation moving between the pane and a page
// when the window crosses 840 pixels, the hotel line of the list leading to
// the hotel switcher, and the reply field taking the keyboard when a chat
// opens, wide and narrow.
#include "chats_fixture.h"

#include "core/push.h"
#include "ui/screens/chats/chats_body.h"
#include "ui/screens/chats/chats_pane.h"
#include "ui/media/attachments_view.h"
#include "ui/media/image_viewer.h"
#include "ui/media/images.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/link_text.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QTest>

namespace chatstest {
namespace {

class ChatsShellTest : public ChatsTest {
protected:
    HomeShell* shell = nullptr;

    void build(QSize size = {1200, 800})
    {
        shell = new HomeShell(*state);
        show(shell, size);
        ASSERT_TRUE(test::waitUntil([&] { return state->chats() && !state->chats()->chats().isEmpty(); }));
    }
    static PushOpen chatOpen(std::optional<qint64> room, std::optional<qint64> monitor, std::optional<QString> guest = {})
    {
        PushOpen o;
        o.type = QStringLiteral("chat");
        o.roomId = room;
        o.monitorId = monitor;
        o.guestId = guest;
        return o;
    }
    shell::ChatsBody* body() const
    {
        return qobject_cast<shell::ChatsBody*>(shell->sectionScreen(QStringLiteral("chats")));
    }
    // The conversation on show: in the pane when wide, on the page when narrow.
    std::optional<ChatKey> shown() const
    {
        if (ChatPage* page = shell->chatRoute())
            return shell->navigator()->top() == page ? std::optional(ChatKey::of(page->chat())) : std::nullopt;
        if (body() && body()->chatView())
            return body()->chatView()->state()->controller()->key();
        return std::nullopt;
    }
    int chatLoads() const { return int(server.requestsFor(QStringLiteral("chats")).size()); }
    // A conversation that the list has not loaded yet.
    void addThread(int roomId, int monitorId, const QString& guestId)
    {
        sample::ChatThread t;
        t.companyId = 12;
        t.roomId = roomId;
        t.monitorId = monitorId;
        t.room = QString::number(roomId);
        t.title = t.room;
        t.guestId = guestId;
        t.lang = QStringLiteral("en");
        hotel.chats().push_back(t);
        hotel.guestWrites(roomId, guestId, QStringLiteral("Hello from a new room"));
    }
};

struct RouteCase {
    const char* name;
    bool granted;
    std::optional<qint64> room, monitor;
    std::optional<QString> guest;
    bool addedLater; // the chat appears on the server after the list loaded
    std::optional<ChatKey> opens;
    int extraLoads; // loads of the list the route makes
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class ChatRouteTest : public ChatsShellTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(ChatRouteTest, OpensTheChatItNames)
{
    const RouteCase& c = GetParam();
    if (!c.granted)
        grant(kReception, {"requests", "orders"});
    signInAs(kReception);
    shell = new HomeShell(*state);
    show(shell);
    if (c.granted) {
        ASSERT_TRUE(test::waitUntil([&] { return state->chats() && !state->chats()->chats().isEmpty(); }));
        shell->scope()->selectSection(QStringLiteral("requests"));
    }
    if (c.addedLater)
        addThread(int(*c.room), int(*c.monitor), c.guest.value_or(QString()));
    const int loads = chatLoads();
    shell->routeOpen(chatOpen(c.room, c.monitor, c.guest));
    if (c.extraLoads > 0) {
        ASSERT_TRUE(test::waitUntil([&] { return chatLoads() >= loads + c.extraLoads; }));
    }
    if (c.opens) {
        ASSERT_TRUE(test::waitUntil([&] { return shown() == c.opens; }));
    }
    ASSERT_TRUE(quiet());
    EXPECT_EQ(shown(), c.opens);
    EXPECT_EQ(state->openChat(), c.opens);
    EXPECT_EQ(chatLoads(), loads + c.extraLoads);
    EXPECT_EQ(shell->section() == QStringLiteral("chats"), c.granted);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, ChatRouteTest,
    ::testing::Values(
        RouteCase{"shared_chat_of_a_room", true, 204, 504, {}, false, ChatKey{204, 504, QString()}, 0},
        RouteCase{"guests_own_chat_not_the_rooms_first", true, 101, 501, QStringLiteral("g-anna"), false,
                  ChatKey{101, 501, QStringLiteral("g-anna")}, 0},
        RouteCase{"by_room_only_the_shared_chat", true, 101, 501, {}, false, ChatKey{101, 501, QString()}, 0},
        RouteCase{"found_after_one_reload", true, 412, 512, {}, true, ChatKey{412, 512, QString()}, 1},
        RouteCase{"guest_found_after_one_reload", true, 413, 513, QStringLiteral("g-new"), true,
                  ChatKey{413, 513, QStringLiteral("g-new")}, 1},
        RouteCase{"never_found", true, 999, 999, {}, false, std::nullopt, 1},
        RouteCase{"guest_nobody_lists", true, 101, 501, QStringLiteral("g-gone"), false, std::nullopt, 1},
        RouteCase{"without_the_chats_section", false, 204, 504, {}, false, std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatsShellTest, ANarrowWindowOpensTheConversationOnAPageOnTop)
{
    signInAs(kReception);
    build({600, 800});
    shell->routeOpen(chatOpen(204, 504));
    ASSERT_TRUE(test::waitUntil([&] { return shell->chatRoute() != nullptr; }));
    ChatPage* page = shell->chatRoute();
    EXPECT_EQ(shell->navigator()->top(), page);
    EXPECT_TRUE(page->view()->isPage());
    ASSERT_NE(page->view()->backButton(), nullptr);
    EXPECT_EQ(state->openChat(), (ChatKey{204, 504, QString()}));
    EXPECT_EQ(body()->chatView(), nullptr) << "no conversation in a pane as well";

    // Back closes the page and the conversation is no longer on screen.
    page->view()->backButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return shell->chatRoute() == nullptr; }));
    EXPECT_FALSE(state->openChat().has_value());
}

TEST_F(ChatsShellTest, ASecondOpenWhileTheFirstWaitsIsRoutedOnItsOwnAndTheLaterOpeningWins)
{
    signInAs(kReception);
    build();
    // The first open's reload waits on the virtual clock and brings a new room.
    Json newRoom{{"room_id", 412}, {"monitor_id", 512}, {"room", "412"}, {"title", "412"}, {"guest_id", ""},
                 {"lang", "en"}, {"last", nullptr}, {"unread", 1}};
    test::Answer slowList = test::Answer::json(Json{{"chats", Json::array({newRoom})}, {"more", false}});
    slowList.delayMs = 3000;
    server.script(QStringLiteral("chats"), slowList);
    const int loads = chatLoads();
    shell->routeOpen(chatOpen(412, 512));
    shell->routeOpen(chatOpen(204, 504));
    // The second needs no reload and opens at once, while the first still waits.
    ASSERT_TRUE(test::waitUntil([&] { return shown() == ChatKey{204, 504, QString()}; }));
    ASSERT_TRUE(test::waitUntil([&] { return chatLoads() > loads; }));
    // The session is quiet but for the reload the server holds.
    ASSERT_TRUE(
        test::waitQuiet([&] { return state->api().runningCount() == 1 && test::linksIdle(state->realtime()); }));
    EXPECT_EQ(shown(), (ChatKey{204, 504, QString()}));
    advance(3000);
    // The first found its chat after the reload and opened it later: it wins.
    ASSERT_TRUE(test::waitUntil([&] { return shown() == ChatKey{412, 512, QString()}; }));
    EXPECT_EQ(state->openChat(), (ChatKey{412, 512, QString()}));
}

TEST_F(ChatsShellTest, AnOpenConversationMovesBetweenThePaneAndAPageAcross840Pixels)
{
    signInAs(kReception);
    build({1200, 800});
    const models::Chat anna = listed(101, QStringLiteral("g-anna"));
    shell->openChat(anna);
    ASSERT_TRUE(test::waitUntil([&] { return body()->chatView() != nullptr; }));
    EXPECT_EQ(body()->chatsPane()->selected(), ChatKey::of(anna));
    body()->chatView()->composer()->field()->setPlainText(QStringLiteral("Half a reply"));

    // Narrower than 840: onto a page of its own, the draft with it.
    show(shell, {800, 800});
    ASSERT_TRUE(test::waitUntil([&] { return shell->chatRoute() != nullptr; }));
    EXPECT_EQ(shown(), ChatKey::of(anna));
    EXPECT_EQ(state->openChat(), ChatKey::of(anna));
    EXPECT_EQ(shell->chatRoute()->view()->composer()->field()->toPlainText(), QStringLiteral("Half a reply"));

    // Wide again: back into the pane.
    show(shell, {1200, 800});
    ASSERT_TRUE(test::waitUntil([&] { return shell->chatRoute() == nullptr && body()->chatView() != nullptr; }));
    EXPECT_EQ(shown(), ChatKey::of(anna));
    EXPECT_EQ(state->openChat(), ChatKey::of(anna));

    // In the wide layout the open chat follows the section.
    shell->scope()->selectSection(QStringLiteral("requests"));
    EXPECT_FALSE(state->openChat().has_value());
    shell->scope()->selectSection(QStringLiteral("chats"));
    EXPECT_EQ(state->openChat(), ChatKey::of(anna));
}

TEST_F(ChatsShellTest, TheHotelLineOfTheListOpensTheHotelSwitcher)
{
    constexpr qint64 kHarbour = 14;
    signInAs(kOwner);
    build();
    shell->scope()->selectSection(QStringLiteral("chats"));
    ChatsPane* pane = body()->chatsPane();
    auto* line = pane->findChild<QWidget*>(QStringLiteral("hotelLine"));
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(pane->hotelLineTappable()) << "the owner has Seaside Inn and Harbour Lodge";
    const auto sheet = [&]() -> QWidget* {
        for (ui::ModalFrame* f : ui::ModalFrame::openOn(window.get()))
            if (QWidget* s = f->findChild<QWidget*>(QStringLiteral("objectSwitcher")); s && !f->isFinished())
                return s;
        return nullptr;
    };
    QTest::mouseClick(line, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; })) << "a click on the hotel line opens no switcher";
    EXPECT_TRUE(shelltest::visibleTexts(sheet()).contains(QStringLiteral("Harbour Lodge")));
    auto* harbour = sheet()->findChild<QAbstractButton*>(QStringLiteral("object_%1").arg(kHarbour));
    ASSERT_NE(harbour, nullptr);
    harbour->click();
    ASSERT_TRUE(test::waitUntil([&] { return state->me() && state->me()->company.id == kHarbour; }));
    EXPECT_EQ(server.countFor(QStringLiteral("switch")), 1);
}

// The pictures of a conversation are reached by keys where they are drawn:
// Tab walks from the header through the messages, the pool's picture, then
// the one under it with its words, to the reply field (Shift+Tab back), and
// Return or Space on a picture opens the viewer on it, as a click does. To a
// screen reader each stays a button named by its file.
TEST_F(ChatsShellTest, APictureIsReachedByTabWhereItIsDrawnAndOpensByReturnOrSpace)
{
    // A second picture, with words, after the pool's.
    const QString sauna = QStringLiteral("/storage/chat/101/sauna.png");
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 60));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    server.putFile(sauna, png, "image/png");
    const QDateTime last =
        QDateTime::fromString(hotel.messages().back().at, Qt::ISODate).addSecs(60);
    for (const sample::Message& m : hotel.messages())
        ASSERT_LT(QDateTime::fromString(m.at, Qt::ISODate), last) << "the new message comes last";
    hotel.messages().push_back({4100, 101, QString(), QStringLiteral("guest"), QStringLiteral("And the sauna?"), QString(),
                                sauna, last.toString(Qt::ISODateWithMs)});
    signInAs(kReception);
    images::appImages().setApi(&state->api());
    build();
    QApplication::setActiveWindow(window.get());
    shell->openChat(listed(101));
    ChatView* view = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        view = body()->chatView();
        return view && !view->state()->controller()->messages().isEmpty();
    }));
    chat_view::MessageList* list = view->messages();
    ASSERT_TRUE(test::waitUntil([&] {
        BubbleRow* a = list->rowOf(QStringLiteral("m4008"));
        BubbleRow* b = list->rowOf(QStringLiteral("m4100"));
        return a && b && a->image() && b->image() && a->image()->isLoaded() && b->image()->isLoaded();
    }));
    ImageAttachment* pool = list->rowOf(QStringLiteral("m4008"))->image();
    ImageAttachment* saunaPicture = list->rowOf(QStringLiteral("m4100"))->image();
    ASSERT_LT(pool->mapTo(view, QPoint()).y(), saunaPicture->mapTo(view, QPoint()).y());
    ASSERT_LT(saunaPicture->mapTo(view, QPoint()).y(),
              list->rowOf(QStringLiteral("m4100"))->mainText()->mapTo(view, QPoint()).y())
        << "the picture stands above its words";
    EXPECT_TRUE(test::readsAsButton(pool, QStringLiteral("pool.png")));
    EXPECT_TRUE(test::readsAsButton(saunaPicture, QStringLiteral("sauna.png")));

    ComposerField* field = view->composer()->field();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == field; }));
    const auto key = [](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), mods);
    };
    // The names of the stops from the focus to a widget by a key, that one's included.
    const auto walk = [&](QWidget* to, int k, Qt::KeyboardModifiers mods) {
        QStringList stops;
        for (int i = 0; i < 12 && QApplication::focusWidget() != to; ++i) {
            key(k, mods);
            QWidget* at = QApplication::focusWidget();
            stops << (at ? QAccessible::queryAccessibleInterface(at)->text(QAccessible::Name) : QString());
        }
        return stops;
    };
    const QString messages = shelltest::englishText(QStringLiteral("chat_messages"));
    const QString refresh = shelltest::englishText(QStringLiteral("refresh"));
    const QString reply = shelltest::englishText(QStringLiteral("type_reply"));
    const QString poolName = QStringLiteral("pool.png");
    const QString saunaName = QStringLiteral("sauna.png");
    EXPECT_EQ(walk(view->refreshButton(), Qt::Key_Backtab, Qt::ShiftModifier),
              (QStringList{saunaName, poolName, messages, refresh}));
    EXPECT_EQ(walk(field, Qt::Key_Tab, Qt::NoModifier), (QStringList{messages, poolName, saunaName, reply}));
    // Read where it is drawn too: a picture before the words under it.
    const QStringList read = test::readOut(list->rowOf(QStringLiteral("m4100")));
    EXPECT_GE(read.indexOf(saunaName), 0);
    EXPECT_LT(read.indexOf(saunaName), read.indexOf(QStringLiteral("And the sauna?"))) << read.join(u'|').toStdString();

    struct Case {
        const char* name;
        int key;
        ImageAttachment* picture;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, saunaPicture},
        {"Space", Qt::Key_Space, pool},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->setFocus(Qt::OtherFocusReason);
        walk(c.picture, Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), c.picture);
        key(c.key);
        const auto openViewer = [&]() -> ImageViewer* {
            for (ImageViewer* v : window->findChildren<ImageViewer*>())
                if (!v->isFinished())
                    return v;
            return nullptr;
        };
        ImageViewer* viewer = openViewer();
        ASSERT_NE(viewer, nullptr) << "the viewer opened";
        ASSERT_EQ(viewer->images().size(), 1);
        EXPECT_EQ(viewer->images()[0].url, c.picture->attachment().url);
        key(Qt::Key_Escape);
        EXPECT_EQ(openViewer(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), c.picture) << "the focus is back on the picture";
    }
}

struct FocusCase {
    const char* name;
    QSize size;
};
void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.name; }

class ComposerFocusTest : public ChatsShellTest, public ::testing::WithParamInterface<FocusCase> {};

// Wide, the conversation joins the pane beside the list, which is already on
// screen; narrow, it comes on a page of its own.
TEST_P(ComposerFocusTest, TheReplyFieldTakesTheKeyboardWhenAChatOpens)
{
    signInAs(kReception);
    build(GetParam().size);
    QApplication::setActiveWindow(window.get());
    shell->scope()->selectSection(QStringLiteral("chats"));
    test::spin(20);
    shell->openChat(listed(204));
    const auto view = [&]() -> ChatView* { return shell->chatRoute() ? shell->chatRoute()->view() : body()->chatView(); };
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->isVisible(); }));
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == view()->composer()->field(); }))
        << "the focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    // Another chat, another view: its field takes the keyboard in turn.
    ChatView* first = view();
    shell->openChat(listed(101, QStringLiteral("g-anna")));
    ASSERT_TRUE(test::waitUntil([&] { return view() && view() != first && view()->isVisible(); }));
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == view()->composer()->field(); }));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ComposerFocusTest,
                         ::testing::Values(FocusCase{"wide", {1200, 800}}, FocusCase{"narrow", {600, 800}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace chatstest
