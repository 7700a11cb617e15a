// The end of a session: signing out, the 401 rule, refused links.
#include "session_fixture.h"

#include "base/async.h"

namespace sessiontest {
namespace {

TEST_F(SessionTest, SignOutEndsLocallyThenTellsTheServerOnce)
{
    const QString token = bootSignedIn();
    ASSERT_TRUE(test::waitForOpenLinks(server, 2));
    ASSERT_TRUE(linksOnline());
    const quint64 generation = state->generation();

    test::await(state->logout());
    EXPECT_EQ(state->status(), AuthStatus::loggedOut);
    EXPECT_FALSE(state->me());
    EXPECT_FALSE(state->api().token());
    EXPECT_EQ(state->generation(), generation + 1);
    EXPECT_EQ(popsToRoot, 1);
    EXPECT_EQ(HotelTime::zoneName(), "") << "local time again";
    EXPECT_EQ(state->realtime().status(), RtStatus::offline);
    EXPECT_TRUE(state->realtime().links().isEmpty());
    test::await(state->logout());

    ASSERT_TRUE(test::waitForRequests(server, "logout", 1));
    ASSERT_TRUE(test::waitUntil([&] { return server.openLinks().empty(); }));
    ASSERT_TRUE(test::sessionQuiet(*state));
    ASSERT_EQ(count("logout"), 1) << "signing out twice sends one logout";
    const test::Request logout = last("logout");
    EXPECT_EQ(logout.method, "POST");
    EXPECT_EQ(logout.body, "{}");
    EXPECT_EQ(logout.bearer(), token) << "with the old token";
    ASSERT_TRUE(test::waitUntil([&] { return !secrets->entries.contains("tv_token"); }));
    EXPECT_FALSE(hotel.sessionFor(token)) << "the server forgot the session";
    for (const int id : {0, 1})
        EXPECT_EQ(server.link(id).clientCloseCode, std::optional<int>(1000));
}

TEST_F(SessionTest, SignOutDoesNotWaitForAServerThatNeverAnswers)
{
    bootSignedIn();
    server.script("logout", Answer::stall());
    test::await(state->logout());
    EXPECT_EQ(state->status(), AuthStatus::loggedOut);
    ASSERT_TRUE(test::waitForRequests(server, "logout", 1));
    // The stalled logout is the one answer the server owes. (A count of open
    // connections is not enough: one the client opened for earlier requests
    // can be accepted after the count and make up for the one that closes.)
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 1; }));
    // The logout client gives up after 5 seconds and closes its connection.
    advance(AppState::kLogoutTimeoutMs);
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 0; }));
}

TEST_F(SessionTest, A401ToTheCurrentTokenEndsTheSessionAndTheCallerStillGetsIt)
{
    const QString token = bootSignedIn();
    ASSERT_TRUE(linksOnline());
    const quint64 generation = state->generation();
    hotel.closeSession(token); // revoked on the server

    const ApiException e = apiError(state->reloadMe());
    EXPECT_EQ(e.code(), 401);
    EXPECT_EQ(state->status(), AuthStatus::loggedOut);
    EXPECT_FALSE(state->me());
    EXPECT_EQ(state->generation(), generation + 1);
    EXPECT_EQ(popsToRoot, 1);
    EXPECT_TRUE(state->realtime().links().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !secrets->entries.contains("tv_token"); }));
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("logout"), 0) << "no logout after a 401";
}

TEST_F(SessionTest, A401ToAnOldTokenDoesNothing)
{
    const QString oldToken = bootSignedIn();
    // An answer to the old session's request, still under way...
    server.script("me", Answer::error(401, QStringLiteral("unauthorized")).after(5000));
    QCoro::Task<> stale = state->reloadMe();
    ASSERT_TRUE(test::waitForRequests(server, "me", 2));

    // ...while the user signs out and in again.
    test::await(state->logout());
    test::await(state->login(QStringLiteral("owner@seaside.example"), QStringLiteral("sample")));
    ASSERT_TRUE(state->me());
    const QString newToken = *state->api().token();
    ASSERT_NE(newToken, oldToken);
    const quint64 generation = state->generation();

    advance(5000);
    const ApiException e = apiError(std::move(stale));
    EXPECT_EQ(e.code(), 401) << "its caller still hears of it";
    EXPECT_EQ(state->status(), AuthStatus::loggedIn);
    ASSERT_TRUE(state->me());
    EXPECT_EQ(state->me()->roleId, 1) << "the owner's session stands";
    EXPECT_EQ(state->api().token(), newToken);
    EXPECT_EQ(state->generation(), generation);
}

TEST_F(SessionTest, RefusedLinksAreRecheckedOnceNotOncePerRefusal)
{
    bootSignedIn();
    ASSERT_TRUE(test::waitForOpenLinks(server, 2));
    ASSERT_TRUE(linksOnline());
    const int meBefore = count("me");

    // Both links refused at once: one re-check after 1 s.
    server.closeAllLinks(4401);
    ASSERT_TRUE(test::waitUntil([&] { return state->realtime().status() == RtStatus::offline; }));
    EXPECT_EQ(state->session().refusedAttempts(), 1);
    advance(999);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("me"), meBefore);
    advance(1);
    // The check asks "me" and reloads the record: two requests, not four.
    ASSERT_TRUE(test::waitForRequests(server, "me", meBefore + 2));
    ASSERT_TRUE(test::waitForOpenLinks(server, 2));
    ASSERT_TRUE(linksOnline());
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("me"), meBefore + 2);
    EXPECT_EQ(server.linkCount(), 4) << "connected anew once";
    EXPECT_EQ(state->status(), AuthStatus::loggedIn);

    // Refused again: the next check waits 2 s.
    server.closeAllLinks(1008);
    ASSERT_TRUE(test::waitUntil([&] { return state->session().refusedAttempts() == 2; }));
    advance(1999);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("me"), meBefore + 2);
    advance(1);
    ASSERT_TRUE(test::waitForRequests(server, "me", meBefore + 4));
    ASSERT_TRUE(test::waitUntil([&] { return server.linkCount() == 6 && server.openLinks().size() == 2; }));
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("me"), meBefore + 4);
}

TEST_F(SessionTest, RecheckDelaysGrowTo60Seconds)
{
    const std::int64_t expected[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(AuthSession::refusedCheckDelay(n), expected[n]) << n;
    const std::int64_t start[] = {2000, 4000, 8000, 16000, 30000, 30000};
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(AuthSession::startRetryDelay(n), start[n]) << n;
}

TEST_F(SessionTest, ARefusalWithADeadTokenEndsTheSessionAtTheRecheck)
{
    const QString token = bootSignedIn();
    ASSERT_TRUE(linksOnline());
    // The start's first loads are answered: one still on its way would meet
    // the dead token first, and its 401 end the session at once.
    ASSERT_TRUE(test::sessionQuiet(*state));
    // The server ends the session: its links are refused with 4401.
    hotel.closeSession(token);
    ASSERT_TRUE(test::waitUntil([&] { return state->session().refusedAttempts() == 1; }));
    EXPECT_EQ(state->status(), AuthStatus::loggedIn);
    advance(1000);
    ASSERT_TRUE(test::waitUntil([&] { return state->status() == AuthStatus::loggedOut; }));
    EXPECT_EQ(popsToRoot, 1);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("logout"), 0);
    EXPECT_EQ(server.linkCount(), 2) << "no reconnect";
}

TEST_F(SessionTest, ARecheckPendingWhenTheSessionEndsDoesNothingLater)
{
    bootSignedIn();
    ASSERT_TRUE(linksOnline());
    server.closeAllLinks(4401);
    ASSERT_TRUE(test::waitUntil([&] { return state->session().refusedAttempts() == 1; }));
    test::await(state->logout());
    const int meBefore = count("me");
    advance(120'000);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("me"), meBefore);
    EXPECT_EQ(server.linkCount(), 2);

    // A new session refused in its turn gets its own re-check at once.
    test::await(state->login(QStringLiteral("desk@seaside.example"), QStringLiteral("sample")));
    ASSERT_TRUE(test::waitForOpenLinks(server, 2));
    ASSERT_TRUE(linksOnline());
    EXPECT_EQ(state->session().refusedAttempts(), 0);
    server.closeAllLinks(4401);
    ASSERT_TRUE(test::waitUntil([&] { return state->session().refusedAttempts() == 1; }));
    advance(1000);
    ASSERT_TRUE(test::waitForRequests(server, "me", meBefore + 2));
}

TEST_F(SessionTest, FocusWakesLinksThatWait)
{
    bootSignedIn();
    ASSERT_TRUE(linksOnline());
    server.setWsDecision(test::WsDecision::refuse(503));
    server.dropLink(0);
    server.dropLink(1);
    ASSERT_TRUE(test::waitUntil([&] {
        const auto links = state->realtime().links();
        return std::all_of(links.begin(), links.end(), [](WsLink* l) { return l->isWaiting(); });
    }));
    EXPECT_EQ(server.linkCount(), 2) << "both wait for their retry";
    server.setWsDecision(test::WsDecision::accept());
    state->setWindowFocused(true);
    ASSERT_TRUE(linksOnline());
    EXPECT_EQ(server.linkCount(), 4) << "at once, without the clock";
    EXPECT_TRUE(state->lookingAtApp());
}

} // namespace
} // namespace sessiontest
