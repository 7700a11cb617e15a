// A click on a toast card, as it comes from the program on "tavio/popups":
// the main window comes up, the home shell opens what the card told of, and
// the keyboard focus is on what was opened, where the user goes on from.
#include "shell_fixture.h"

#include "core/desktop_popups.h"
#include "fake_program.h"
#include "state/live_data.h"
#include "state/requests/requests_screen_state.h"
#include "ui/screens/chats/chat_composer.h"
#include "ui/screens/chats/chat_view.h"
#include "ui/screens/chats/chats_body.h"
#include "ui/screens/requests/request_card.h"
#include "ui/screens/requests/requests_screen.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/shell_nav.h"
#include "widget_window_control.h"

#include <QApplication>
#include <QPushButton>

namespace shelltest {
namespace {

enum class Item { Request, Chat };

struct OpenCase {
    const char* name;
    Item item;
    bool onShowBefore; // its section (and, for a chat, the conversation) was on show
    bool hidden;       // the main window was closed to the tray, not only behind another
};
void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name; }

class ToastOpenTest : public ShellTest, public ::testing::WithParamInterface<OpenCase> {
protected:
    livetest::FakeProgram program;
    DesktopPopups popups{program.toProgram, program.toApp};
    // What brings the main window up for a click, as the desktop shell does.
    platform::WidgetWindowControl mainWindow;
    HomeShell* shell = nullptr;
    // Another program's window, in front while the card comes.
    QWidget elsewhere;

    ToastOpenTest()
    {
        server.setClock(&clock.clock);
        window->setObjectName(QString::fromLatin1(platform::kMainWindowObjectName));
        window->setWindowTitle(QString::fromLatin1(platform::kMainWindowTitle));
        state->notifier().setPopups(&popups);
        state->notifier().setShowWindow([this] {
            mainWindow.show();
            mainWindow.focus();
        });
        elsewhere.resize(300, 200);
    }

    // Signed in as the reception, the shell on show in the main window, the
    // window looked at; the first (priming) run of the new-item feed is over.
    void start()
    {
        signInAs(kReception);
        ASSERT_TRUE(test::waitUntil([&] { return state->realtime().status() == RtStatus::online; }));
        shell = new HomeShell(*state);
        show(shell);
        window->activateWindow();
        state->setWindowFocused(true);
        ASSERT_TRUE(settle());
    }
    // Runs the session's timers (feed delays, counters) until its feed has
    // no run waiting or running and it is quiet.
    ::testing::AssertionResult settle()
    {
        return test::waitUntil([&] {
            clock.clock.advance(300);
            test::drainPosted();
            return !state->live().feedRunning() && quiet();
        });
    }
    // The user turns to another program, and may close the window to the
    // tray too.
    void lookAway(bool hidden)
    {
        elsewhere.show();
        elsewhere.activateWindow();
        QApplication::setActiveWindow(&elsewhere);
        if (hidden)
            window->hide();
        state->setWindowFocused(false, hidden);
        test::drainPosted();
    }
    // The program clicks the card of this id once it was asked to show it.
    ::testing::AssertionResult clickCard(const std::string& id)
    {
        const bool shown = test::waitUntil([&] {
            settle();
            for (const chan::MethodCall& call : program.callsOf("show")) {
                const chan::Map* args = call.arguments.asMap();
                const chan::Value* card = args ? args->find("id") : nullptr;
                if (card && card->asString() && *card->asString() == id)
                    return true;
            }
            return false;
        });
        if (!shown)
            return ::testing::AssertionFailure() << "the program was never asked to show " << id;
        program.tap(chan::Value(id));
        return ::testing::AssertionSuccess();
    }
    RequestsScreen* requests() const
    {
        return qobject_cast<RequestsScreen*>(shell->sectionScreen(QStringLiteral("requests")));
    }
    ChatView* conversation() const
    {
        auto* chats = qobject_cast<shell::ChatsBody*>(shell->sectionScreen(QStringLiteral("chats")));
        return chats ? chats->chatView() : nullptr;
    }
    static std::string focusName()
    {
        const QWidget* w = QApplication::focusWidget();
        return w ? std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() : "nothing";
    }
};

TEST_P(ToastOpenTest, TheFocusIsOnWhatTheCardOpened)
{
    const OpenCase& c = GetParam();
    start();
    // The conversation of room 204, which the guest writes in.
    std::optional<models::Chat> room204;
    for (const models::Chat& chat : state->chats()->chats())
        if (chat.roomId == 204 && chat.guestId.isEmpty())
            room204 = chat;
    ASSERT_TRUE(room204);
    if (c.onShowBefore) {
        if (c.item == Item::Chat)
            shell->openChat(*room204);
        else
            shell->scope()->selectSection(QStringLiteral("requests"));
        ASSERT_TRUE(settle());
        // The user was last on the rail.
        shell->rail()->button(QStringLiteral("rooms"))->setFocus(Qt::OtherFocusReason);
    }
    lookAway(c.hidden);

    std::string card;
    qint64 requestId = 0;
    if (c.item == Item::Request) {
        sample::GuestRequestRow towels;
        towels.room = QStringLiteral("102");
        towels.title = QStringLiteral("102");
        towels.text = QStringLiteral("Fresh towels, please");
        requestId = hotel.addRequest(towels);
        card = "r" + std::to_string(requestId);
    } else {
        hotel.guestWrites(204, QString(), QStringLiteral("Is the pool open?"));
        card = "c204";
    }
    ASSERT_TRUE(clickCard(card));

    // What was opened, on show.
    if (c.item == Item::Request) {
        ASSERT_TRUE(test::waitUntil([&] {
            return requests() && requests()->state()->highlightedId() == requestId && requests()->cardOf(requestId);
        }));
    } else {
        ASSERT_TRUE(test::waitUntil([&] { return conversation() && conversation()->isVisible(); }));
    }
    ASSERT_TRUE(settle());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), window.get()) << "the window came up";

    // The focus is on it.
    QWidget* focus = QApplication::focusWidget();
    if (c.item == Item::Request) {
        RequestCard* opened = requests()->cardOf(requestId);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(focus, opened->button(QStringLiteral("accept"))) << focusName() << ": its first control";
    } else {
        EXPECT_EQ(focus, conversation()->composer()->field()) << focusName() << ": the reply field";
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, ToastOpenTest,
                         ::testing::Values(OpenCase{"requestBehind", Item::Request, false, false},
                                           OpenCase{"requestInTray", Item::Request, false, true},
                                           OpenCase{"requestOnShowBefore", Item::Request, true, false},
                                           OpenCase{"chatOnShowBefore", Item::Chat, true, false},
                                           OpenCase{"chatOnShowBeforeInTray", Item::Chat, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace shelltest
