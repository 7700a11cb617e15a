// Boot, the start with "me" and its retries.
#include "session_fixture.h"

#include "base/async.h"
#include "state/start_settled.h"

namespace sessiontest {
namespace {

// These tests follow the session from boot() to its first record: the saved token decides between
// the sign-in state and a start with "me", and a failed start is tried again on a timer. The
// server's scripts make "me" fail, stall or answer late, while advance() moves the time to the
// retries. A retry test has to wait for retryWaiting() before it moves the time, since the timer
// is set only after the failed answer has been handled. Once a record with a live session arrives,
// the retries end and the links open.
TEST_F(SessionTest, BootWithoutATokenShowsTheSignIn)
{
    EXPECT_EQ(state->status(), AuthStatus::booting);
    std::vector<AuthStatus> statuses;
    QObject::connect(state.get(), &AppState::statusChanged, [&](AuthStatus s) { statuses.push_back(s); });
    test::await(state->boot());
    EXPECT_EQ(state->status(), AuthStatus::loggedOut);
    EXPECT_FALSE(state->me());
    EXPECT_EQ(statuses, std::vector<AuthStatus>{AuthStatus::loggedOut});
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_TRUE(server.requests().empty()) << "nothing is asked without a token";
    EXPECT_EQ(server.linkCount(), 0);
}

TEST_F(SessionTest, BootWithASavedTokenIsSignedInAtOnceAndStartsWithMe)
{
    // Puts a token into the keyring before boot() looks for one; the returned value is compared
    // with what the request and the links send.
    const QString token = saveSession(kReception);
    std::vector<std::pair<AuthStatus, bool>> seen; // status and whether a record was there
    QObject::connect(state.get(), &AppState::statusChanged,
                     [&](AuthStatus s) { seen.push_back({s, state->me().has_value()}); });
    test::await(state->boot());

    // Exactly one status change is allowed, and the assertion also guards the access to seen[0]
    // below.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(AuthStatus::loggedIn, false)) << "signed in before the record is there";
    ASSERT_EQ(count("me"), 1);
    const test::Request me = last("me");
    EXPECT_EQ(me.method, "GET");
    EXPECT_EQ(me.query, (test::QueryList{{"a", "me"}, {"version", "1.0.24+25"}}));
    EXPECT_EQ(me.bearer(), token);

    ASSERT_TRUE(state->me());
    EXPECT_FALSE(state->starting());
    EXPECT_EQ(state->status(), AuthStatus::loggedIn);
    EXPECT_EQ(state->company()->id, 12);
    EXPECT_EQ(state->session().startAttempts(), 0);
    EXPECT_FALSE(state->session().startRetryPending());
    EXPECT_EQ(HotelTime::zoneName(), "Europe/Lisbon") << "the hotel's time zone follows the record";
    // The first record is not a switch, so it leaves the generation alone.
    EXPECT_EQ(state->generation(), 0u);

    // The links connect at the record's address and authenticate first.
    ASSERT_TRUE(test::waitForOpenLinks(server, 2));
    ASSERT_TRUE(linksOnline());
    EXPECT_EQ(server.link(0).queryValue(u"platform"), QStringLiteral("notify"));
    EXPECT_EQ(server.link(1).queryValue(u"platform"), QStringLiteral("data-feed"));
    for (const int id : {0, 1}) {
        EXPECT_EQ(server.link(id).queryValue(u"cid"), QStringLiteral("12"));
        ASSERT_TRUE(test::waitForFrames(server, id, 1));
        EXPECT_EQ(server.link(id).frames[0].json(), (test::Json{{"type", "auth"}, {"token", token.toStdString()}}));
    }
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(server.openLinks().size(), 2u) << "the sample hotel accepted both";
}

TEST_F(SessionTest, TheRecordIsAskedForBeforeTheSignedInShellIsBuilt)
{
    saveSession(kReception);
    // What a view sees when it builds the shell for the signed-in state.
    std::optional<int> runningAtShell;
    // Only the first change seen while signed in is recorded. Without the check for an empty
    // value, a later change after the answer would overwrite the 1 with a lower count.
    QObject::connect(state.get(), &AppState::changed, [&] {
        if (!runningAtShell && state->status() == AuthStatus::loggedIn)
            runningAtShell = state->api().runningCount();
    });
    test::await(state->boot());

    ASSERT_TRUE(runningAtShell);
    EXPECT_EQ(*runningAtShell, 1) << "the record's request is on its way while the shell is built";
    ASSERT_TRUE(state->me()) << "and its answer still starts the session";
    EXPECT_EQ(count("me"), 1);
}

// Settled means that the start has come to an outcome, good or bad: the third case runs the
// waiting work although no record was loaded.
TEST_F(SessionTest, WorkThatWaitsForTheStartRunsOnceItHasSettled)
{
    struct Case {
        const char* name;
        bool savedSession;
        bool serverDown;
    };
    const Case cases[] = {
        {"no saved session: the sign-in screen", false, false},
        {"a saved session: once the record is there", true, false},
        {"a saved session whose start fails: once it has failed", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new run: a new session object over an empty keyring.
        state.reset();
        // Lets anything the old session object left in the queue run out before the keyring is
        // emptied for the next case.
        test::drainPosted();
        secrets->entries.clear();
        state = std::make_unique<AppState>(settings, tokens, server.origin());
        // Has to come after the keyring is cleared and before boot(), which looks for the saved
        // token.
        if (c.savedSession)
            saveSession(kReception);
        if (c.serverDown)
            server.scriptSticky(QStringLiteral("me"), Answer::error(500, QStringLiteral("db_down")));
        // The callback is tied to this object's lifetime, so it must outlive the checks of this
        // round.
        QObject context;
        int runs = 0;
        bool settledWhenRun = false;
        start_settled::whenSettled(*state, &context, [&] {
            ++runs;
            settledWhenRun = start_settled::settled(*state) && state->status() != AuthStatus::booting;
        });
        // Callbacks arrive through the event queue, so without emptying it a count of 0 would
        // prove nothing.
        test::drainPosted();
        EXPECT_EQ(runs, 0) << "not while booting";
        test::await(state->boot());
        test::drainPosted();
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(settledWhenRun);
        // Shows that settled does not imply a record: it is there only in the case with a saved
        // session and a working server.
        EXPECT_EQ(state->me().has_value(), c.savedSession && !c.serverDown);
        // Later changes do not run it again.
        emit state->changed();
        test::drainPosted();
        EXPECT_EQ(runs, 1);
        // The failing answer is sticky and would otherwise carry over into whatever runs next.
        server.clearScripts();
    }

    // Asked for when already settled: in a later turn; never once the context is gone.
    int runs = 0;
    start_settled::whenSettled(*state, state.get(), [&] { ++runs; });
    // Still 0 straight after the call: even when the start has long settled, the callback is not
    // run from inside whenSettled(), so callers can finish their own step first.
    EXPECT_EQ(runs, 0);
    test::drainPosted();
    EXPECT_EQ(runs, 1);
    {
        QObject gone;
        start_settled::whenSettled(*state, &gone, [&] { ++runs; });
    }
    // The context died at the end of the block, before its callback's turn came, so the count
    // stays at 1.
    test::drainPosted();
    EXPECT_EQ(runs, 1);
}

TEST_F(SessionTest, AUserWithoutChatsGetsOnlyTheFeed)
{
    bootSignedIn(kKitchen);
    ASSERT_TRUE(linksOnline());
    // This user gets no notify link, which makes the feed link 0 here and not link 1 as for the
    // reception.
    ASSERT_EQ(server.linkCount(), 1);
    EXPECT_EQ(server.link(0).queryValue(u"platform"), QStringLiteral("data-feed"));
}

// Checks each wait from both sides: no request one millisecond early, and one request on time.
TEST_F(SessionTest, AFailedStartIsRetriedAfter2_4_8_16AndThenEvery30Seconds)
{
    saveSession();
    server.scriptSticky("me", Answer::error(502, QStringLiteral("bad_gateway")));
    test::await(state->boot());
    EXPECT_TRUE(state->starting());
    ASSERT_EQ(count("me"), 1);

    // The wait doubles from 2 to 16 s; the next doubling would give 32, but from there on it stays
    // at 30.
    const int waits[] = {2, 4, 8, 16, 30, 30, 30};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // The failure must be handled and the timer set before the time moves, or the wait would
        // be counted from a later moment.
        ASSERT_TRUE(retryWaiting());
        EXPECT_EQ(state->session().startAttempts(), i + 1);
        // With i = 2 this moves 7999 ms and the count stays at 3; the single millisecond after it
        // brings the fourth request.
        advance(waits[i] * 1000 - 1);
        ASSERT_TRUE(test::sessionQuiet(*state));
        EXPECT_EQ(count("me"), i + 1) << "not before its time";
        advance(1);
        ASSERT_TRUE(test::waitForRequests(server, "me", i + 2));
    }
    EXPECT_TRUE(state->starting()) << "the shell still waits for the record";

    // The server is back: the next attempt starts the session and the
    // schedule ends.
    server.clearScripts();
    ASSERT_TRUE(retryWaiting());
    // The eighth wait is again 30 s, and this time the sample hotel answers.
    advance(30'000);
    ASSERT_TRUE(test::waitUntil([&] { return state->me().has_value(); }));
    EXPECT_EQ(state->session().startAttempts(), 0);
    EXPECT_FALSE(state->session().startRetryPending());
    // Four times the longest wait: a schedule that had not ended would have asked again.
    advance(120'000);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("me"), 9) << "the first, seven retries and the one that worked";
}

// A user who comes back should not sit out a long wait, so gaining focus or returning to the
// foreground asks at once and sets the waits back to the shortest.
TEST_F(SessionTest, FocusOrResumeRetriesAtOnceAndStartsTheScheduleOver)
{
    saveSession();
    server.scriptSticky("me", Answer::error(500, QStringLiteral("db_down")));
    test::await(state->boot());
    ASSERT_TRUE(retryWaiting());
    advance(2000);
    ASSERT_TRUE(test::waitForRequests(server, "me", 2));
    ASSERT_TRUE(retryWaiting());
    EXPECT_EQ(state->session().startAttempts(), 2) << "the next wait would be 8 s";

    state->setWindowFocused(true);
    ASSERT_TRUE(test::waitForRequests(server, "me", 3)) << "at once on focus";
    ASSERT_TRUE(retryWaiting());
    // The request made on focus failed as well, but it counts as the first of a new schedule, so
    // the next wait is 2 s and does not grow on from the earlier failures.
    EXPECT_EQ(state->session().startAttempts(), 1);
    advance(2000);
    ASSERT_TRUE(test::waitForRequests(server, "me", 4)) << "2 s again";

    // Staying focused is no new focus.
    ASSERT_TRUE(retryWaiting());
    state->setWindowFocused(true);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("me"), 4);

    // Coming back to the foreground retries too.
    state->setLifecycle(AppLifecycle::inactive);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("me"), 4);
    // Going inactive asked for nothing; it is the change back to resumed that does.
    state->setLifecycle(AppLifecycle::resumed);
    ASSERT_TRUE(test::waitForRequests(server, "me", 5));

    server.clearScripts();
    ASSERT_TRUE(retryWaiting());
    state->setWindowFocused(false);
    // The window already counted as focused, so focus has to be lost first for this to be a new
    // one. The time is not moved, so the record can only come from the focus.
    state->setWindowFocused(true);
    ASSERT_TRUE(test::waitUntil([&] { return state->me().has_value(); }));
}

TEST_F(SessionTest, ARecordWithoutASessionIsRetriedLikeAFailure)
{
    saveSession();
    // Used for one request only; the retry gets the sample hotel's real record. A session of 0
    // makes this answer as useless as an error.
    server.script("me", Answer::json({{"user", {{"session", 0}}}}));
    test::await(state->boot());
    EXPECT_TRUE(state->starting());
    ASSERT_TRUE(retryWaiting());
    EXPECT_EQ(server.linkCount(), 0);
    advance(2000);
    ASSERT_TRUE(test::waitUntil([&] { return state->me().has_value(); }));
    EXPECT_NE(state->me()->session, 0);
}

TEST_F(SessionTest, AStartThatTimesOutAfter12SecondsIsRetried)
{
    saveSession();
    server.script("me", Answer::stall());
    // Awaiting boot() here would block: it ends only when the request times out, and the time is
    // moved by the lines below.
    async::spawn(state->boot(), QStringLiteral("boot"));
    ASSERT_TRUE(test::waitForRequests(server, "me", 1));
    // One millisecond short of the 12 s limit, so the request must still be running; the next
    // millisecond ends it.
    advance(11'999);
    EXPECT_TRUE(state->session().startInFlight());
    advance(1);
    ASSERT_TRUE(retryWaiting());
    advance(2000);
    ASSERT_TRUE(test::waitUntil([&] { return state->me().has_value(); }));
}

TEST_F(SessionTest, A401ToTheStartEndsTheSessionWithoutLogout)
{
    // Written to the keyring directly, so the server knows no session for this token and answers
    // 401.
    secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), QStringLiteral("revoked"));
    test::await(state->boot());
    EXPECT_EQ(state->status(), AuthStatus::loggedOut);
    EXPECT_FALSE(state->me());
    // Ending the session counts as a new generation even though no record was ever loaded.
    EXPECT_EQ(state->generation(), 1u);
    EXPECT_FALSE(state->session().startRetryPending());
    EXPECT_EQ(popsToRoot, 1);
    ASSERT_TRUE(test::waitUntil([&] { return !secrets->entries.contains("tv_token"); })) << "the saved token goes";
    EXPECT_FALSE(state->api().token());
    ASSERT_TRUE(test::sessionQuiet(*state));
    // The server has already refused this token, so no sign-out request is sent with it.
    EXPECT_EQ(count("logout"), 0);
    EXPECT_EQ(server.linkCount(), 0);
}

TEST_F(SessionTest, AStartAnswerAfterSignOutChangesNothing)
{
    saveSession();
    // Session 4242 comes 3000 ms late, long after the sign-out below has finished.
    server.script("me", Answer::json(hotel.mePayload({4242, kReception, 12})).after(3000));
    async::spawn(state->boot(), QStringLiteral("boot"));
    ASSERT_TRUE(test::waitForRequests(server, "me", 1));
    ASSERT_TRUE(state->starting());
    test::await(state->logout());
    EXPECT_EQ(state->status(), AuthStatus::loggedOut);
    advance(3000);
    // Makes sure the late answer has really been handled; checking sooner would pass without
    // testing anything.
    ASSERT_TRUE(test::waitUntil([&] { return !state->session().startInFlight(); }));
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(state->status(), AuthStatus::loggedOut);
    EXPECT_FALSE(state->me());
    EXPECT_EQ(server.linkCount(), 0);
    EXPECT_FALSE(state->session().startRetryPending());
}

} // namespace
} // namespace sessiontest
