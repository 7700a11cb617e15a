// The requests section inside the home shell: seen marks only while it is
// the current section; the open count and the rail's badge follow the
// hotel's open requests.
#include "shell_fixture.h"

#include "state/requests/requests_screen_state.h"
#include "ui/screens/requests/request_card.h"
#include "ui/screens/requests/requests_screen.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/screens/shell/shell_nav.h"
#include "ui/widgets/screen_header.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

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
    // The hotel's record of a request; nullptr for an unknown id.
    sample::GuestRequestRow* row(qint64 id)
    {
        for (sample::GuestRequestRow& r : hotel.guestRequests())
            if (r.id == id)
                return &r;
        return nullptr;
    }
    // What the user reads: the count of the open tab and the rail's badge.
    QString openCount() const
    {
        const QList<TabChip*> chips = screen()->header()->chips();
        return chips.isEmpty() ? QStringLiteral("no tabs") : chips.front()->countText();
    }
    QString badge() const { return shell->rail()->button(QStringLiteral("requests"))->badgeLabel(); }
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

TEST_F(RequestsSectionTest, CancellingOneOfTheNewRequestsKeepsTheOthersCounted)
{
    // Three new requests nobody has seen.
    for (const qint64 id : {201, 202, 203}) {
        row(id)->status = 1;
        row(id)->seen = false;
    }
    signInAs(kReception);
    state->setWindowFocused(true);
    build();
    shell->scope()->selectSection(QStringLiteral("requests"));
    ASSERT_NE(screen(), nullptr);
    RequestsScreenState* s = screen()->state();
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading() && s->requests().size() == 3; }));
    ASSERT_TRUE(test::waitUntil([&] { return row(201)->seen && row(202)->seen && row(203)->seen; }))
        << "looked at, they are marked seen";
    ASSERT_TRUE(quiet());
    EXPECT_EQ(openCount(), QStringLiteral("3"));
    EXPECT_EQ(badge(), QStringLiteral("3"));

    // The desk cancels 202 from its card's menu.
    RequestCard* card = screen()->cardOf(202);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->menuButton(), nullptr);
    QAction* cancel = nullptr;
    for (QAction* a : card->menuButton()->menu()->actions())
        if (a->data().toLongLong() == 9)
            cancel = a;
    ASSERT_NE(cancel, nullptr);
    cancel->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return row(202)->status == 9; }));
    // Gone from the open tab a moment after the hotel took it; the feed's
    // own counters refresh comes a little later.
    ASSERT_TRUE(test::waitUntil([&] {
        clock.clock.advance(100);
        return s->busyIds().isEmpty() && s->requests().size() == 2;
    }));
    clock.clock.advance(600);
    ASSERT_TRUE(quiet());
    test::drainPosted();

    EXPECT_EQ(row(201)->status, 1);
    EXPECT_EQ(row(203)->status, 1);
    EXPECT_EQ(openCount(), QStringLiteral("2")) << "201 and 203 are still new";
    EXPECT_EQ(badge(), QStringLiteral("2"));
    EXPECT_EQ(state->counts().requests, 2);
}

} // namespace
} // namespace shelltest
