// The requests section inside the home shell: seen marks only while it is
// the current section.
#include "shell_fixture.h"

#include "state/requests/requests_screen_state.h"
#include "ui/screens/requests/requests_screen.h"
#include "ui/screens/shell/home_shell.h"

namespace shelltest {
namespace {

class RequestsSectionTest : public ShellTest {
protected:
    HomeShell* shell = nullptr;

    void build()
    {
        shell = new HomeShell(*state);
        show(shell);
    }
    RequestsScreen* screen() const
    {
        return qobject_cast<RequestsScreen*>(shell->sectionScreen(QStringLiteral("requests")));
    }
    std::vector<Json> seenCalls() const
    {
        std::vector<Json> out;
        for (const test::Request& r : server.requestsFor(QStringLiteral("request_seen")))
            out.push_back(r.json());
        return out;
    }
};

TEST_F(RequestsSectionTest, SeenMarksGoOutOnlyWhileTheRequestsSectionIsCurrent)
{
    signInAs(kReception);
    state->setWindowFocused(true);
    build();
    ASSERT_EQ(shell->section(), QStringLiteral("chats")) << "the reception starts on its chats";
    shell->scope()->selectSection(QStringLiteral("requests"));
    ASSERT_NE(screen(), nullptr);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("request_seen"), 1));
    EXPECT_EQ(seenCalls(), (std::vector<Json>{Json{{"ids", Json::array({203, 201})}}}));

    // Back on the chats, a new request is listed by the quiet reload of its
    // tick but not marked seen.
    shell->scope()->selectSection(QStringLiteral("chats"));
    ASSERT_TRUE(test::waitUntil([&] { return shell->scope()->section() == QStringLiteral("chats"); }));
    sample::GuestRequestRow fresh;
    fresh.text = QStringLiteral("Fresh towels, please");
    const qint64 freshId = hotel.addRequest(fresh);
    RequestsScreenState* s = screen()->state();
    s->quiet(); // as the tick of the row push does
    clock.clock.advance(400);
    ASSERT_TRUE(test::waitUntil([&] { return !s->requests().isEmpty() && s->requests().front().id == freshId; }));
    state->setWindowFocused(false);
    state->setWindowFocused(true);
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_EQ(seenCalls().size(), 1u);
    EXPECT_FALSE(s->requests().front().seen);

    // Coming back to the section marks it.
    shell->scope()->selectSection(QStringLiteral("requests"));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("request_seen"), 2));
    EXPECT_EQ(seenCalls().back(), (Json{{"ids", Json::array({freshId})}}));
}

} // namespace
} // namespace shelltest
