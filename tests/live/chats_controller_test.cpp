// The chat list against the fake server: paging, search, debounced refreshes,
// live updates, and one room's conversations kept apart.
#include "live_fixture.h"

#include "base/off_thread.h"
#include "models/time.h"

namespace livetest {
namespace {

// Runs a ChatsController through a real Api against the fake server, on a clock moved by hand. The
// helpers build scripted answers in which a room's monitor id is its number plus 400, so a
// notification for 402 means room 2. A test scripts an answer, triggers a load, refresh, search or
// notification, then checks the order of the chats, the queries asked and how often the list
// announced a change. Debounced loads and delayed answers move only when the clock is advanced,
// and a check that nothing was asked first waits for the Api to be quiet.
Json chatJson(qint64 roomId, qint64 lastId, const std::string& guestId = "", qint64 unread = 0,
              std::optional<std::string> at = std::nullopt)
{
    Json last = {{"id", lastId}, {"from", "guest"}, {"text", "m" + std::to_string(lastId)}};
    if (at)
        last["at"] = *at;
    return {{"room_id", roomId}, {"monitor_id", roomId + 400}, {"room", std::to_string(roomId)},
            {"title", std::to_string(roomId)}, {"guest_id", guestId}, {"last", last}, {"unread", unread}};
}

Json page(const std::vector<Json>& chats, bool more)
{
    return {{"chats", Json(chats)}, {"more", more}};
}

class ChatsTest : public ::testing::Test {
protected:
    // The order of the members matters: the list uses the Api, the Api asks the server, and all of
    // them run under the fake clock. Destruction goes the other way round, so nothing outlives
    // what it uses.
    platform::ScopedFakeClock clock;
    test::FakeServer server;
    Api api{server.origin()};
    ChatsController chats{api};
    // Counts the list's changed signals, so that tests can also show that something was not
    // announced.
    int changes = 0;

    ChatsTest()
    {
        // The server shares the clock, so an answer scripted with after(500) is held until a test
        // advances it.
        server.setClock(&clock.clock);
        QObject::connect(&chats, &ChatsController::changed, [this] { ++changes; });
    }
    ~ChatsTest() override
    {
        // Loads still under way end as cancelled on a later turn: let them.
        chats.dispose();
        // Comes after dispose, so the cancelled loads find a list that no longer reports anything.
        // The drain then runs their last turns while the members still exist.
        api.cancelAll();
        test::drainPosted();
    }

    std::vector<qint64> rooms() const
    {
        std::vector<qint64> out;
        for (const models::Chat& c : chats.chats())
            out.push_back(c.roomId);
        return out;
    }
    std::vector<std::string> keys() const
    {
        std::vector<std::string> out;
        // A room's shared chat shows as "7" and a guest's as "7/g-a", so several conversations of
        // one room can be told apart, which rooms() can't do.
        for (const models::Chat& c : chats.chats())
            out.push_back(std::to_string(c.roomId) + (c.guestId.isEmpty() ? "" : "/" + c.guestId.toStdString()));
        return out;
    }
    void serve(const Json& answer) { server.script(QStringLiteral("chats"), Answer::json(answer)); }
};

TEST_F(ChatsTest, AFirstPageIsLoadedWithItsLimitAndSearch)
{
    serve(page({chatJson(1, 30), chatJson(2, 20)}, true));
    test::await(chats.load());
    EXPECT_EQ(rooms(), (std::vector<qint64>{1, 2}));
    EXPECT_TRUE(chats.more());
    EXPECT_FALSE(chats.loading());
    const test::Request first = server.requestsFor(QStringLiteral("chats")).front();
    EXPECT_EQ(first.query, (test::QueryList{{"a", "chats"}, {"limit", "40"}})) << "an empty search is left out";

    server.script(QStringLiteral("chats"), Answer::error(500, QStringLiteral("boom")));
    // The await does not throw: a failed load ends normally and leaves its error in the list.
    test::await(chats.load());
    EXPECT_TRUE(chats.error());
    EXPECT_EQ(rooms(), (std::vector<qint64>{1, 2})) << "a failure keeps the list";
}

TEST_F(ChatsTest, ThreeRefreshesWithin300MsShareOneLoad)
{
    std::vector<QCoro::Task<>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(chats.refresh());
        clock.clock.advance(100);
    }
    // The refreshes came at 0, 100 and 200 ms and the clock now stands at 300. Still nothing was
    // asked, so a further refresh starts the 300 ms again, and the load is due at 200 + 300 = 500.
    ASSERT_TRUE(test::quiet(api));
    EXPECT_EQ(server.countFor(QStringLiteral("chats")), 0);
    clock.clock.advance(200);
    // All three callers are released by the one load; a task left waiting would hang here.
    for (QCoro::Task<>& t : waiting)
        test::await(std::move(t));
    EXPECT_EQ(server.countFor(QStringLiteral("chats")), 1);

    QCoro::Task<> later = chats.refresh();
    clock.clock.advance(300);
    test::await(std::move(later));
    EXPECT_EQ(server.countFor(QStringLiteral("chats")), 2) << "a refresh after the timer fired opens a new window";
}

TEST_F(ChatsTest, TypingLoadsOnce350MsAfterTheLastLetterWithTheTrimmedText)
{
    for (const char* text : {"A", "An", "Ann", "Anna", "Anna "}) {
        chats.setQuery(QString::fromLatin1(text));
        clock.clock.advance(100);
    }
    // The texts were set at 0 to 400 ms and the clock stands at 500. A wait counted from the first
    // letter would have ended at 350, so typing must have put it off. The next 250 ms reach 750,
    // which is 400 + 350.
    ASSERT_TRUE(test::quiet(api));
    EXPECT_EQ(server.countFor(QStringLiteral("chats")), 0);
    clock.clock.advance(250);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("chats"), 1));
    // Gives a surplus second load the chance to show up before the count is checked.
    ASSERT_TRUE(test::quiet(api));
    EXPECT_EQ(server.countFor(QStringLiteral("chats")), 1);
    EXPECT_EQ(server.requestsFor(QStringLiteral("chats")).front().queryValue(u"q"), QStringLiteral("Anna"));
}

TEST_F(ChatsTest, ARefreshOfTheFirstPageKeepsTheOlderPagesAlreadyLoaded)
{
    // Two pages: rooms 1..40 with last ids 1000..961, then 41..80 with 520..481.
    std::vector<Json> first, second;
    for (int i = 0; i < 40; ++i)
        first.push_back(chatJson(1 + i, 1000 - i));
    for (int i = 0; i < 40; ++i)
        second.push_back(chatJson(41 + i, 520 - i));
    serve(page(first, true));
    test::await(chats.load());
    serve(page(second, false));
    test::await(chats.loadMore());
    ASSERT_EQ(chats.chats().size(), 80);
    EXPECT_FALSE(chats.more());

    // Room 41 had news: the new first page ends at last id 500.
    std::vector<Json> refreshed = {chatJson(41, 1100)};
    for (int i = 0; i < 38; ++i)
        refreshed.push_back(chatJson(1 + i, 1000 - i));
    refreshed.push_back(chatJson(60, 500));
    serve(page(refreshed, true));
    test::await(chats.load());
    // Kept: listed chats with last ids 1..499 of rooms not in the page (62..80;
    // room 61 has id 500).
    ASSERT_EQ(chats.chats().size(), 40 + 19);
    EXPECT_EQ(chats.chats()[40].roomId, 62);
    EXPECT_EQ(chats.chats().back().roomId, 80);
    EXPECT_FALSE(chats.more()) << "with chats kept, 'more' stays as it was";

    // Another search starts over.
    chats.setQuery(QStringLiteral("4"));
    serve(page({chatJson(4, 997)}, true));
    clock.clock.advance(ChatsController::kSearchDelayMs);
    // Older chats are kept only within the same search. Under the old rule rooms with last ids
    // below 997 would have stayed beside this one.
    ASSERT_TRUE(test::waitUntil([&] { return chats.chats().size() == 1; }));
    EXPECT_TRUE(chats.more());
}

TEST_F(ChatsTest, AFirstPageWhoseLastChatHasNoMessageReplacesTheList)
{
    serve(page({chatJson(1, 10), chatJson(2, 5)}, true));
    test::await(chats.load());
    // The page ends with last id 0, which marks no point below which older chats could be kept.
    // Rooms 1 and 2 therefore go, although the page says there is more.
    serve(page({chatJson(3, 12), chatJson(4, 0)}, true));
    test::await(chats.load());
    EXPECT_EQ(rooms(), (std::vector<qint64>{3, 4}));
}

TEST_F(ChatsTest, ALoadOvertakenByANewerOneChangesNothing)
{
    server.script(QStringLiteral("chats"), Answer::json(page({chatJson(1, 1)}, false)).after(500));
    server.script(QStringLiteral("chats"), Answer::json(page({chatJson(2, 2)}, false)));
    QCoro::Task<> slow = chats.load();
    // The first request must have taken the slow answer before the second load starts; otherwise
    // the two could swap answers.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("chats"), 1));
    test::await(chats.load());
    EXPECT_EQ(rooms(), std::vector<qint64>{2});
    // The newer load decides the busy state, even though the older request is still waiting for
    // its answer.
    EXPECT_FALSE(chats.loading());
    const int before = changes;
    clock.clock.advance(500);
    test::await(std::move(slow));
    EXPECT_EQ(rooms(), std::vector<qint64>{2});
    EXPECT_EQ(changes, before) << "not even the busy state is touched";
}

// A page too large to read on the window thread: its chats are built on a
// worker and listed the same; one overtaken by a newer load still changes
// nothing when its records come back.
TEST_F(ChatsTest, ALargePageIsReadOnAWorkerAndAnOvertakenOneChangesNothing)
{
    std::vector<Json> many;
    const std::string title(300, 't');
    for (qint64 room = 1; room <= 1200; ++room) {
        Json chat = chatJson(room, 5000 - room);
        chat["title"] = title;
        many.push_back(chat);
    }
    const Json large = page(many, true);
    // Guards the premise: below this size the page would be read in place and the test would show
    // nothing about workers. The titles alone make 1200 × 300 = 360,000 bytes.
    ASSERT_GE(qsizetype(large.dump().size()), offthread::kInlineBytes);

    quint64 jobs = offthread::startedJobs();
    serve(large);
    test::await(chats.load());
    // One page is one job, however many chats it holds.
    EXPECT_EQ(offthread::startedJobs(), jobs + 1) << "read on a worker";
    ASSERT_EQ(chats.chats().size(), 1200);
    EXPECT_EQ(chats.chats().back().roomId, 1200);
    EXPECT_EQ(chats.chats().front().title, QString::fromStdString(title));
    EXPECT_TRUE(chats.more());

    server.script(QStringLiteral("chats"), Answer::json(large).after(500));
    server.script(QStringLiteral("chats"), Answer::json(page({chatJson(2, 2)}, false)));
    jobs = offthread::startedJobs();
    QCoro::Task<> slow = chats.load();
    // The count includes the load above, so 2 means that the slow request has arrived and taken
    // its delayed answer.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("chats"), 2));
    test::await(chats.load());
    EXPECT_EQ(rooms(), std::vector<qint64>{2});
    const int before = changes;
    clock.clock.advance(500);
    test::await(std::move(slow));
    // The overtaken page is noticed as stale only after the worker was used; the small page in
    // between was read in place and adds no job.
    EXPECT_EQ(offthread::startedJobs(), jobs + 1) << "the overtaken page was read on a worker";
    EXPECT_EQ(rooms(), std::vector<qint64>{2});
    EXPECT_EQ(changes, before);
}

TEST_F(ChatsTest, OlderPagesFollowTheLastChatAndSkipWhatIsListed)
{
    test::await(chats.loadMore());
    EXPECT_EQ(server.countFor(QStringLiteral("chats")), 0) << "nothing to follow in an empty list";

    serve(page({chatJson(1, 90), chatJson(2, 80, "", 0, "2026-03-01T10:00:00.123456Z")}, true));
    test::await(chats.load());
    // Room 2 comes again, as it can when chats move between two requests.
    serve(page({chatJson(2, 80), chatJson(3, 70, "", 0, "2026-03-01T09:00:00Z")}, true));
    test::await(chats.loadMore());
    EXPECT_EQ(rooms(), (std::vector<qint64>{1, 2, 3})) << "a chat already listed is not appended twice";
    const test::Request more = server.requestsFor(QStringLiteral("chats")).back();
    // The cursor is taken from the last listed chat, its message id and its time. The time goes
    // back with all six decimals, since a rounded one could skip or repeat chats.
    EXPECT_EQ(more.query, (test::QueryList{{"a", "chats"},
                                           {"limit", "40"},
                                           {"before_id", "80"},
                                           {"before", "2026-03-01T10:00:00.123456Z"}}));

    // Room 4 becomes the last chat, with neither an id nor a time to continue from, which the next
    // request has to cope with.
    serve(page({chatJson(4, 0)}, true));
    test::await(chats.loadMore());
    serve(page({}, false));
    test::await(chats.loadMore());
    EXPECT_EQ(server.requestsFor(QStringLiteral("chats")).back().query,
              (test::QueryList{{"a", "chats"}, {"limit", "40"}}))
        << "a last message with id 0 and no time gives no cursor";
    EXPECT_FALSE(chats.more());
    const int asked = server.countFor(QStringLiteral("chats"));
    test::await(chats.loadMore());
    EXPECT_EQ(server.countFor(QStringLiteral("chats")), asked) << "nothing more when the server has no more";

    server.script(QStringLiteral("chats"), Answer::json(page({chatJson(5, 5)}, true)));
    // None of the listed last ids (90, 80, 70 and 0) lies between 1 and 4, so nothing is kept and
    // the page's own "more" applies. That lets loadMore ask again and meet the error.
    test::await(chats.load());
    server.script(QStringLiteral("chats"), Answer::error(502, QStringLiteral("bad_gateway")));
    test::await(chats.loadMore());
    EXPECT_TRUE(chats.loadMoreFailed());
    EXPECT_FALSE(chats.loadingMore());
}

TEST_F(ChatsTest, NotificationsMoveOrUpdateChats)
{
    serve(page({chatJson(1, 30, "", 1), chatJson(2, 20, "", 1), chatJson(3, 10, "", 4)}, false));
    test::await(chats.load());

    // A higher count with a text: to the top with the guest's text, dated now.
    chats.onNotification(402, QString(), 2, QStringLiteral("Hello"));
    EXPECT_EQ(rooms(), (std::vector<qint64>{2, 1, 3}));
    const models::Chat top = chats.chats().front();
    EXPECT_EQ(top.unread, 2);
    EXPECT_EQ(top.last.text, QStringLiteral("Hello"));
    // A notification brings no message id, so the entry has 0 until a load supplies the real one.
    EXPECT_EQ(top.last.id, 0);
    EXPECT_EQ(top.last.from, QStringLiteral("guest"));
    EXPECT_EQ(top.last.at, clock.clock.now());

    // A lower count clears the badge in place.
    chats.onNotification(403, QString(), 0, QStringLiteral("ignored"));
    EXPECT_EQ(rooms(), (std::vector<qint64>{2, 1, 3}));
    EXPECT_EQ(chats.chats()[2].unread, 0);
    EXPECT_EQ(chats.chats()[2].last.text, QStringLiteral("m10"));

    // Not listed: a refresh with unread messages, nothing without.
    chats.onNotification(499, QString(), 0, std::nullopt);
    chats.onNotification(std::nullopt, QString(), 0, std::nullopt);
    clock.clock.advance(300);
    ASSERT_TRUE(test::quiet(api));
    // The one request is the load at the start; neither notification without unread messages
    // caused another.
    EXPECT_EQ(server.countFor(QStringLiteral("chats")), 1);
    chats.onNotification(499, QString(), 2, std::nullopt);
    clock.clock.advance(300);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("chats"), 2));
    chats.onNotification(std::nullopt, QString(), 1, std::nullopt);
    clock.clock.advance(300);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("chats"), 3)) << "no monitor id finds no chat";
}

TEST_F(ChatsTest, ARoomsSharedChatAndItsGuestsChatsNeverReplaceOneAnother)
{
    serve(page({chatJson(7, 50, "", 0), chatJson(7, 40, "g-a", 1), chatJson(8, 30, "", 0), chatJson(7, 20, "g-b", 0)},
               true));
    test::await(chats.load());
    ASSERT_EQ(keys(), (std::vector<std::string>{"7", "7/g-a", "8", "7/g-b"}));

    // The count rises for guest g-b alone, so that conversation moves up while the other two of
    // room 7 keep their order.
    chats.onNotification(407, QStringLiteral("g-b"), 3, QStringLiteral("Hi"));
    EXPECT_EQ(keys(), (std::vector<std::string>{"7/g-b", "7", "7/g-a", "8"}));

    models::LastMessage sent;
    sent.from = QStringLiteral("staff");
    sent.text = QStringLiteral("Welcome");
    // Touching works without a notification: the shared chat goes to the top with the new last
    // message, and the guests' chats stay separate rows.
    chats.touch(ChatKey{7, 407, QString()}, sent);
    EXPECT_EQ(keys(), (std::vector<std::string>{"7", "7/g-b", "7/g-a", "8"}));

    chats.markRead(ChatKey{7, 407, QStringLiteral("g-a")});
    EXPECT_EQ(chats.byKey(ChatKey{7, 407, QStringLiteral("g-a")})->unread, 0);
    EXPECT_EQ(chats.byKey(ChatKey{7, 407, QStringLiteral("g-b")})->unread, 3) << "another guest's chat stays unread";

    // An older page with another conversation of room 7 is appended.
    serve(page({chatJson(7, 10, "g-c"), chatJson(8, 9)}, false));
    test::await(chats.loadMore());
    EXPECT_EQ(keys(), (std::vector<std::string>{"7", "7/g-b", "7/g-a", "8", "7/g-c"}));
    EXPECT_EQ((ChatKey{7, 407, QStringLiteral("g-c")}.notificationId()), QStringLiteral("c7-g-c"));
    EXPECT_EQ((ChatKey{7, 407, QString()}.notificationId()), QStringLiteral("c7"));
}

TEST_F(ChatsTest, MarkingReadTellsOnlyWhenSomethingChanged)
{
    serve(page({chatJson(1, 3, "", 2), chatJson(2, 2, "", 0)}, false));
    test::await(chats.load());
    int before = changes;
    // Room 2 has nothing unread, so marking it read is not announced; room 1 has two and is
    // announced once.
    chats.markRead(ChatKey{2, 402, QString()});
    EXPECT_EQ(changes, before);
    chats.markRead(ChatKey{1, 401, QString()});
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(chats.chats().front().unread, 0);
}

TEST_F(ChatsTest, DisposeReleasesAWaitingRefreshAndSilencesTheList)
{
    QCoro::Task<> waiting = chats.refresh();
    const int before = changes;
    chats.dispose();
    // The refresh was still in its 300 ms wait and its timer will not fire any more. If dispose
    // did not release the task, this would never return.
    test::await(std::move(waiting));
    chats.onNotification(401, QString(), 5, QStringLiteral("x"));
    test::await(chats.load());
    // Well past the refresh delay, so a timer left running, or a refresh started by the
    // notification for an unlisted chat, would have asked the server by now.
    clock.clock.advance(1000);
    ASSERT_TRUE(test::quiet(api));
    EXPECT_EQ(changes, before);
    EXPECT_EQ(server.countFor(QStringLiteral("chats")), 0);
}

} // namespace
} // namespace livetest
