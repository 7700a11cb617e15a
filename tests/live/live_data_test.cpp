// The session's live data against the sample hotel: row pushes, ticks, the
// counters timer, the new-item feed and its marks, chat notifications, open
// requests, and what a reset, a switch and a reconnect do to them.
#include "live_fixture.h"

namespace livetest {
namespace {

// Builds a row push frame as the data link carries it. Without a receipt type the key is left out
// altogether rather than sent as null, because a push without a type has its own meaning: it
// raises the request tick and the order tick.
Json rowPushOf(const char* section, const char* action, std::optional<int> receiptType = std::nullopt)
{
    Json frame = {{"type", "row_push"}, {"section", section}, {"action", action}};
    if (receiptType)
        frame["receipt_type"] = *receiptType;
    return frame;
}

// A copy of the three counters at one moment. The counters are not reset between steps, so a test
// takes a copy first and compares with that copy plus the expected increase. Comparing the whole
// struct also catches a tick that should have stayed put.
struct Ticks {
    int requests = 0, orders = 0, rooms = 0;
    friend bool operator==(const Ticks&, const Ticks&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Ticks& t)
    {
        return out << "requests " << t.requests << ", orders " << t.orders << ", rooms " << t.rooms;
    }
};

// Collects the opens the state publishes and offers waits that rest on something observable, since
// pushes arrive asynchronously.
class LiveDataTest : public LiveTest {
protected:
    std::vector<PushOpen> opened;

    LiveDataTest()
    {
        // The connection belongs to the state built by the base fixture. A test that replaces
        // `state` gets nothing in `opened` from the new one unless it connects again.
        QObject::connect(state.get(), &AppState::opens, [this](const PushOpen& open) { opened.push_back(open); });
    }

    Ticks ticks() const { return {state->requestsTick(), state->ordersTick(), state->roomsTick()}; }
    // Waits until the ticks moved by at least `by` in total.
    ::testing::AssertionResult ticksMoved(const Ticks& from, int by)
    {
        // Sums the three increases, so this is just a lower bound to wait for; the caller then
        // checks how they are split. For pushes of types 9, 3 and 7 the sum is 2 + 1 + 3 = 6.
        return test::waitUntil([&] {
            const Ticks now = ticks();
            return (now.requests - from.requests) + (now.orders - from.orders) + (now.rooms - from.rooms) >= by;
        });
    }
    // Pushes a marker on the notify link (a total of unread chats and
    // nothing to raise) and waits until the link handed it over: every frame
    // pushed before it has been handled by then.
    ::testing::AssertionResult notifyHandled()
    {
        // The total goes up before it is sent, so each wait looks for a value no earlier marker
        // has set; with a repeated total the wait could pass before the frame arrived. As a side
        // effect the unread chats counter is left at the marker's value.
        const int total = ++m_marker;
        if (!server.push(linkId(QStringLiteral("notify")), {{"type", "notification"}, {"count", 0}, {"total_unread", total}}))
            return ::testing::AssertionFailure() << "no notify link";
        return test::waitUntil([&] { return state->counts().chats == total; });
    }
    // Starts far above the sample's unread totals, so the first marker, 901, can't be mistaken for
    // a real one.
    int m_marker = 900;
    ::testing::AssertionResult chatsListed(int n)
    {
        // There is no chat list before a session has one, nor for a user without the chats
        // section, so the pointer is tested before the size.
        return test::waitUntil([&] { return state->chats() && state->chats()->chats().size() == n; });
    }
};

TEST_F(LiveDataTest, RowPushesRaiseTheirTicksAndABurstCostsOneCountersRequest)
{
    bootLive();
    // The counts are chats, requests and orders. Waiting for the starting values first makes the
    // later change from 3 to 2 requests attributable to the timer's counters request.
    ASSERT_TRUE(test::waitUntil([&] { return state->counts() == models::Counts{3, 3, 1}; }));
    // Changes the row in place, so the session learns of it from the next counters answer and not
    // from this line.
    hotel.guestRequests()[0].status = 4; // someone finished request 201
    const Ticks before = ticks();
    rowPush(rowPushOf("receipts", "update", 9));
    rowPush(rowPushOf("receipts", "update", 3));
    rowPush(rowPushOf("alarm", "update", 7));
    ASSERT_TRUE(ticksMoved(before, 6)); // all three pushes
    // Type 9 and type 7 count as requests and type 3 as an order, and each of the three pushes
    // also touches the rooms: 2, 1 and 3.
    EXPECT_EQ(ticks(), (Ticks{before.requests + 2, before.orders + 1, before.rooms + 3}));
    EXPECT_TRUE(state->live().countsScheduled());

    // Stops one millisecond short of the 600 ms delay. Waiting for the session to go quiet before
    // counting makes the zero meaningful, as a request already on its way would have arrived.
    advance(599);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("counters"), 0) << "not before 600 ms";
    advance(1);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("counters"), 1));
    ASSERT_TRUE(test::waitUntil([&] { return state->counts() == models::Counts{3, 2, 1}; }));
    rowPush(rowPushOf("receipts", "update", 9));
    // The push has to be handled before the clock moves. Otherwise the 600 ms would pass first and
    // the timer would start too late to run out.
    ASSERT_TRUE(test::waitUntil([&] { return state->live().countsScheduled(); }));
    advance(600);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("counters"), 2));
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("counters"), 2) << "one request per burst";
}

TEST_F(LiveDataTest, EachSectionRaisesItsOwnTicks)
{
    // `moved` is the effect of the case's frame alone, without the marker that follows it;
    // `counters` tells whether the frame leaves a counters timer running.
    struct Case {
        const char* name;
        Json frame;
        Ticks moved;
        bool counters;
    };
    const Case cases[] = {
        {"monitoring: rooms only", rowPushOf("monitoring", "update"), {0, 0, 1}, false},
        {"receipt type 3 is an order", rowPushOf("receipts", "new", 3), {0, 1, 1}, true},
        {"receipt type 2 is an order", rowPushOf("problems", "update", 2), {0, 1, 1}, true},
        {"receipt type 9 is a request", rowPushOf("alarm", "update", 9), {1, 0, 1}, true},
        {"no receipt type: both", rowPushOf("receipts", "update"), {1, 1, 1}, true},
        {"type that is not a number: both", Json{{"type", "row_push"}, {"section", "receipts"}, {"receipt_type", "x"}},
         {1, 1, 1}, true},
        {"another section", rowPushOf("other", "new", 9), {0, 0, 0}, false},
        {"another type", Json{{"type", "row_update"}, {"section", "receipts"}}, {0, 0, 0}, false},
    };
    bootLive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a timer left by the case before would still be pending, and a case that
        // expects none, such as "another section", would fail.
        advance(600); // any counters timer runs out
        ASSERT_TRUE(test::sessionQuiet(*state));
        const Ticks before = ticks();
        rowPush(c.frame);
        // A monitoring push as a marker: the case's frame came before it.
        rowPush(rowPushOf("monitoring", "marker"));
        // The extra 1 is the marker's room tick. For a frame that moves nothing it is the whole
        // wait: the marker's tick shows that the earlier frame was handled and ignored, not that
        // it is still to come.
        ASSERT_TRUE(ticksMoved(before, c.moved.requests + c.moved.orders + c.moved.rooms + 1));
        EXPECT_EQ(ticks(), (Ticks{before.requests + c.moved.requests, before.orders + c.moved.orders,
                                  before.rooms + c.moved.rooms + 1}));
        // The marker can't blur this check, because a monitoring push starts no counters timer, as
        // the first case shows.
        EXPECT_EQ(state->live().countsScheduled(), c.counters);
    }
}

// A request's toast names its type from the type's own value, as its card
// does, also for a type the desk has no glyph for.
TEST_F(LiveDataTest, ARequestToastIsNamedFromItsTypesOwnValue)
{
    bootLive();
    const L10n texts(QStringLiteral("en"));
    for (const qint64 type : {qint64(6), qint64(13)}) {
        SCOPED_TRACE(type);
        // Drops the calls of the round before, so the comparison below expects exactly one card.
        program.clear();
        sample::GuestRequestRow row;
        row.type = type;
        row.room = row.title = QStringLiteral("102");
        row.text = QStringLiteral("Please call at seven");
        const qint64 id = hotel.addRequest(row);
        // Adding a row reaches the session through a push, so the feed run begins a little later.
        // Settling before it has begun could end with nothing asked, and the check would then look
        // at too early a moment.
        ASSERT_TRUE(test::waitUntil([&] { return state->live().feedRunning(); }));
        ASSERT_TRUE(settle());
        const QString title = texts.t(models::RequestType::nameKey(type)) + QStringLiteral(" \u00B7 Room 102");
        EXPECT_EQ(program.callsOf("show"),
                  (std::vector<MethodCall>{{"show", showArgs("r" + std::to_string(id), title.toStdString(),
                                                             "Please call at seven")}}));
    }
}

TEST_F(LiveDataTest, TheFirstFeedAnswerOnlyRecordsAndNewerItemsRaiseOneNotificationEach)
{
    bootLive();
    // A list is primed once its first answer has set the mark. From then on, items beyond the mark
    // are announced; the items of that first answer are not.
    EXPECT_TRUE(state->live().requestsPrimed());
    EXPECT_TRUE(state->live().ordersPrimed());
    // Requests are marked by their highest id, orders by a time, which is why the order mark is
    // optional while the request mark is a plain number.
    EXPECT_EQ(state->live().lastRequestId(), 203) << "the newest request of the first answer";
    EXPECT_TRUE(state->live().lastOrderAt());
    EXPECT_EQ(program.count("show"), 0) << "what was there at the start is not announced";

    sample::GuestRequestRow towels;
    towels.type = 9;
    towels.room = QStringLiteral("102");
    towels.title = QStringLiteral("102");
    towels.text = QStringLiteral("Fresh towels, please");
    const qint64 requestId = hotel.addRequest(towels);
    sample::OrderRow breakfast;
    breakfast.title = QStringLiteral("204");
    breakfast.items = 3;
    const QString orderId = hotel.addOrder(breakfast);
    ASSERT_TRUE(test::waitUntil([&] { return state->live().feedRunning(); }));
    ASSERT_TRUE(settle());

    // Card ids carry a prefix for their kind, "r" or "o", before the item's own id. The comparison
    // covers the sequence too: the request's card comes before the order's.
    const std::vector<MethodCall> expected = {
        {"show", showArgs("r" + std::to_string(requestId), "Cleaning \u00B7 Room 102", "Fresh towels, please")},
        {"show", showArgs("o" + orderId.toStdString(), "New order \u00B7 Room 204", "Items: 3")},
    };
    EXPECT_EQ(program.callsOf("show"), expected);
    const test::Request asked = server.requestsFor(QStringLiteral("requests")).front();
    // The feed asks for at most five open requests, not for the whole list.
    EXPECT_EQ(asked.query, (test::QueryList{{"a", "requests"}, {"limit", "5"}, {"status", "open"}}));

    // More events about the same items announce nothing again.
    rowPush(rowPushOf("receipts", "new", 9));
    // Type 2 is an order, so together with the push above both kinds get an event without having a
    // new item.
    rowPush(rowPushOf("receipts", "new", 2));
    ASSERT_TRUE(test::waitUntil([&] { return state->live().feedRunning(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(program.count("show"), 2);

    // A click on the request's card opens it.
    program.tap(Value("r" + std::to_string(requestId)));
    // The click travels over the messenger and is not handled within `tap`, so the test waits for
    // the published open.
    ASSERT_TRUE(test::waitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(windowShown, 1);
    EXPECT_EQ(opened.front().type, QStringLiteral("requests"));
    EXPECT_EQ(opened.front().receiptId, requestId);
    // Publishing an open does not use it up. It stays pending until the receiver confirms it with
    // `openHandled`, so a receiver that appears later can still pick it up.
    EXPECT_EQ(state->pendingOpen(), opened.front());
    state->openHandled();
    EXPECT_FALSE(state->pendingOpen());
}

TEST_F(LiveDataTest, ABurstCostsAtMostOneRunAndOneMore)
{
    bootLive();
    const int before = state->requestsTick();
    for (int i = 0; i < 20; ++i)
        rowPush(rowPushOf("receipts", "new", 9));
    // Each push raises the tick, even though the feed runs are merged. Seeing all 20 proves the
    // whole burst was handled before the runs are counted.
    ASSERT_TRUE(test::waitUntil([&] { return state->requestsTick() == before + 20; }));
    ASSERT_TRUE(settle());
    // Pushes that arrive during a run are covered by a single further run. How many arrive before
    // the first run ends depends on timing, so one or two runs are both right.
    EXPECT_LE(count("requests"), 2);
    EXPECT_GE(count("requests"), 1);
    // A run asks for both lists, so the two counts match however many runs there were.
    EXPECT_EQ(count("orders"), count("requests"));
}

TEST_F(LiveDataTest, TheMarksNeverMoveBackwardsNorBecomeEmpty)
{
    bootLive();
    const auto request = [](qint64 id) {
        return Json{{"id", id}, {"type", 9}, {"title", "101"}, {"text", "t" + std::to_string(id)}};
    };
    // Plays one feed run with fixed answers. They are sticky because a run may be followed by
    // another, which must get the same lists; the scripts of the round before are removed first.
    const auto feedRun = [&](Json requests, Json orders) {
        server.clearScripts();
        server.scriptSticky(QStringLiteral("requests"), Answer::json({{"requests", requests}}));
        server.scriptSticky(QStringLiteral("orders"), Answer::json({{"orders", orders}}));
        rowPush(rowPushOf("receipts", "new", 9));
        EXPECT_TRUE(test::waitUntil([&] { return state->live().feedRunning(); }));
        EXPECT_TRUE(settle());
    };
    const std::optional<models::Time> firstOrder = state->live().lastOrderAt();
    ASSERT_TRUE(firstOrder);

    // Of these two just 300 lies beyond the mark of 203, so one card is raised and the mark moves
    // to 300.
    feedRun(Json::array({request(300), request(203)}), Json::array());
    EXPECT_EQ(program.count("show"), 1);
    EXPECT_EQ(state->live().lastRequestId(), 300);
    EXPECT_EQ(state->live().lastOrderAt(), firstOrder) << "an answer without orders keeps the mark";

    // The newest request was finished: the open ones are older.
    feedRun(Json::array({request(203), request(201)}), Json::array({{{"id", "x"}, {"title", "204"}, {"items", 1}}}));
    // If the mark followed the answer down to 203, request 300 would count as new again when it
    // reappears in the next round.
    EXPECT_EQ(state->live().lastRequestId(), 300) << "the mark stays";
    EXPECT_EQ(state->live().lastOrderAt(), firstOrder) << "an order without a time moves nothing";

    // Request 300 is open again but equals the mark, and the order's time lies before the order
    // mark, so neither is new.
    feedRun(Json::array({request(300), request(203)}),
            Json::array({{{"id", "7000"}, {"title", "204"}, {"at", "2020-01-01T00:00:00Z"}, {"items", 1}}}));
    EXPECT_EQ(program.count("show"), 1) << "request 300 is never announced twice; old orders never";
    EXPECT_EQ(state->live().lastOrderAt(), firstOrder);
}

TEST_F(LiveDataTest, WithNotificationsOffNothingIsRaisedButEverythingElseFollows)
{
    bootLive();
    settings.setNotifications(false);
    sample::GuestRequestRow first;
    first.text = QStringLiteral("first");
    const qint64 firstId = hotel.addRequest(first);
    // The scheduled counters timer shows that the push was handled although no card can appear to
    // prove it.
    ASSERT_TRUE(test::waitUntil([&] { return state->live().countsScheduled(); }));
    ASSERT_TRUE(settle());
    advance(AppState::kCountsDelayMs);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("counters"), 1));
    EXPECT_EQ(program.count("show"), 0);
    // Moving the mark while notifications are off is what keeps this request from being announced
    // once they are on again.
    EXPECT_EQ(state->live().lastRequestId(), firstId) << "the feed keeps recording";

    settings.setNotifications(true);
    sample::GuestRequestRow second;
    second.text = QStringLiteral("second");
    const qint64 secondId = hotel.addRequest(second);
    ASSERT_TRUE(test::waitUntil([&] { return state->live().feedRunning(); }));
    ASSERT_TRUE(settle());
    const std::vector<MethodCall> shown = program.callsOf("show");
    ASSERT_EQ(shown.size(), 1u) << "the request of the quiet time is not announced late";
    // The id alone tells which of the two requests was announced; the first one would carry its
    // own number here.
    EXPECT_EQ(*shown[0].arguments.asMap()->find("id"), Value("r" + std::to_string(secondId)));
}

TEST_F(LiveDataTest, TheUsersOwnSwitchesSilenceTheirKinds)
{
    struct Case {
        const char* name;
        sample::PushSwitches push;
        int shows;
    };
    // One request and one order are added per case, so a single silenced kind leaves one card and
    // the first flag, off, leaves none.
    const Case cases[] = {
        {"all off", {false, true, true, true}, 0},
        {"requests off", {true, true, false, true}, 1},
        {"orders off", {true, true, true, false}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old session is destroyed before the next one is built on the same settings, tokens
        // and server, so the two never run side by side.
        state.reset();
        state = std::make_unique<AppState>(settings, tokens, server.origin());
        // The new state has a notifier of its own, which must be given the test's popups and
        // toasts before the session starts, or no card would reach the recording program.
        state->notifier().setPopups(&popups);
        state->notifier().setSystemToasts(&toasts);
        // The switches are set before the session starts, so that it begins with them.
        hotel.staffList()[1].push = c.push;
        bootLive();
        sample::GuestRequestRow r;
        r.text = QStringLiteral("request");
        hotel.addRequest(r);
        hotel.addOrder(sample::OrderRow{});
        ASSERT_TRUE(test::waitUntil([&] { return state->live().feedRunning(); }));
        ASSERT_TRUE(settle());
        EXPECT_EQ(program.count("show"), c.shows);
        EXPECT_GE(count("requests"), 1) << "the feed still records";
    }
}

TEST_F(LiveDataTest, AUserWithoutRequestsAsksOnlyForOrders)
{
    bootLive(kKitchen);
    EXPECT_FALSE(state->chats()) << "no chats section, no chat list";
    // This user lacks the requests section, so the push leads to a run that asks for orders alone
    // and raises the order's card.
    hotel.addOrder(sample::OrderRow{});
    ASSERT_TRUE(test::waitUntil([&] { return state->live().feedRunning(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(count("requests"), 0);
    EXPECT_EQ(count("orders"), 1);
    EXPECT_EQ(program.count("show"), 1);
}

TEST_F(LiveDataTest, TheConversationOnScreenStaysQuietOnlyWhileTheUserLooks)
{
    bootLive();
    ASSERT_TRUE(chatsListed(4));
    // Room 101, monitor 501 and no guest: the room's own conversation. Being open is not enough to
    // silence it, the window must have the focus as well.
    state->setOpenChat(ChatKey{101, 501, QString()});
    state->setWindowFocused(true);

    hotel.guestWrites(101, QString(), QStringLiteral("Hello?"));
    ASSERT_TRUE(test::waitUntil([&] { return state->chats()->find(501, QString())->unread == 2; }));
    // A card raised late would be missed if the count were read as soon as the unread number
    // changed.
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(program.count("show"), 0) << "the user is reading that conversation";
    EXPECT_EQ(state->counts().chats, 3) << "the event's total of unread chats";

    // The same room's guest chat is another conversation.
    hotel.guestWrites(101, QStringLiteral("g-anna"), QStringLiteral("Noch da?"), QStringLiteral("Still there?"));
    ASSERT_TRUE(test::waitUntil([&] { return program.count("show") == 1; }));
    // The guest is part of the conversation's identity, so this card has its own id, "c101-g-anna"
    // beside "c101". Its text is the second of the two given, not the German one.
    EXPECT_EQ(program.callsOf("show")[0],
              (MethodCall{"show", showArgs("c101-g-anna", "Room 101 \u00B7 Anna", "Still there?")}));

    // The conversation is still the open one; losing the focus is all that changed, and it is
    // enough to let the next message through.
    state->setWindowFocused(false, true); // hidden to the tray
    hotel.guestWrites(101, QString(), QStringLiteral("Anyone?"));
    ASSERT_TRUE(test::waitUntil([&] { return program.count("show") == 2; }));
    EXPECT_EQ(program.callsOf("show")[1], (MethodCall{"show", showArgs("c101", "Room 101", "Anyone?")}));

    program.tap(Value("c101"));
    ASSERT_TRUE(test::waitUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened[0].encode(),
              QStringLiteral("{\"type\":\"chat\",\"room_id\":101,\"monitor_id\":501,\"guest_id\":\"\"}"));
}

TEST_F(LiveDataTest, AChatNotListedIsLookedForAgainThenTitledByTheWordRoom)
{
    bootLive();
    ASSERT_TRUE(chatsListed(4));
    // Monitor 999 belongs to none of the listed chats and the message text is empty, so title and
    // text both need their fallbacks.
    ASSERT_TRUE(server.push(linkId(QStringLiteral("notify")),
                            {{"type", "notification"}, {"mid", 999}, {"guest_id", ""}, {"count", 1}, {"last_msg", ""}}));
    ASSERT_TRUE(notifyHandled());
    EXPECT_EQ(program.count("show"), 0) << "the list is refreshed first";
    advance(ChatsController::kRefreshDelayMs);
    ASSERT_TRUE(test::waitUntil([&] { return program.count("show") == 1; }));
    EXPECT_EQ(count("chats"), 1) << "one refresh for the notification";
    // With no room known, the card's id is made from the monitor id, "m999", the title is the bare
    // word "Room", and the empty message becomes "New message".
    EXPECT_EQ(program.callsOf("show")[0], (MethodCall{"show", showArgs("m999", "Room", "New message")}));

    // Without a monitor id or with nothing unread, nothing is raised.
    server.push(linkId(QStringLiteral("notify")), {{"type", "notification"}, {"count", 3}});
    server.push(linkId(QStringLiteral("notify")), {{"type", "notification"}, {"mid", 501}, {"count", 0}});
    ASSERT_TRUE(notifyHandled());
    // Gives a card that waits for a list refresh the time to appear, so that the unchanged count
    // is not just an early look.
    advance(ChatsController::kRefreshDelayMs);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(program.count("show"), 1);
}

TEST_F(LiveDataTest, AChatNotificationOfASessionThatEndedMeanwhileIsNotRaised)
{
    bootLive();
    ASSERT_TRUE(chatsListed(4));
    ASSERT_TRUE(server.push(linkId(QStringLiteral("notify")), {{"type", "notification"},
                                                               {"mid", 999},
                                                               {"guest_id", ""},
                                                               {"count", 1},
                                                               {"last_msg", "hi"},
                                                               {"total_unread", 5}}));
    // Handled: the chat is looked for in a refreshed list, 300 ms from now.
    ASSERT_TRUE(test::waitUntil([&] { return state->counts().chats == 5; }));
    // Logs out inside the refresh delay, while the notification is still waiting for the new list.
    test::await(state->logout());
    // Passes the moment at which the card would have been raised had the session gone on.
    advance(ChatsController::kRefreshDelayMs);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(program.count("show"), 0);
}

TEST_F(LiveDataTest, ATotalFromTheNotifyLinkBeatsACountersAnswerStillUnderWay)
{
    bootLive();
    ASSERT_TRUE(test::waitUntil([&] { return state->counts() == models::Counts{3, 3, 1}; }));
    // The answer is held for 1000 ms of the test's clock, and its three values all differ from the
    // current ones, so any part of it that got through would show.
    server.script(QStringLiteral("counters"), Answer::json({{"chats", 9}, {"requests", 8}, {"orders", 7}}).after(1000));
    rowPush(rowPushOf("receipts", "update", 9));
    ASSERT_TRUE(test::waitUntil([&] { return state->live().countsScheduled(); }));
    advance(600);
    // The request must be at the server before the total is pushed; otherwise the answer would not
    // be the older of the two.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("counters"), 1));
    server.push(linkId(QStringLiteral("notify")), {{"type", "notification"}, {"count", 0}, {"total_unread", 4}});
    ASSERT_TRUE(test::waitUntil([&] { return state->counts().chats == 4; }));
    advance(1000);
    ASSERT_TRUE(test::sessionQuiet(*state));
    // The answer is dropped as a whole: requests and orders stay at 3 and 1 instead of becoming 8
    // and 7, although the push carried just the chats total.
    EXPECT_EQ(state->counts(), (models::Counts{4, 3, 1})) << "the older answer is dropped";
}

TEST_F(LiveDataTest, AnOpenTappedWhileTheRecordLoadsWaitsForIt)
{
    const QString token = saveSession();
    server.script(QStringLiteral("me"), Answer::json(hotel.mePayload(*hotel.sessionFor(token))).after(3000));
    // The boot is kept as a task and awaited later. Awaiting it here would wait for an answer that
    // can't come until the clock is moved further down.
    QCoro::Task<> booting = state->boot();
    ASSERT_TRUE(test::waitUntil([&] { return state->starting(); }));
    PushOpen open;
    open.type = QStringLiteral("orders");
    open.orderId = QStringLiteral("7000");
    state->requestOpen(open);
    EXPECT_TRUE(opened.empty()) << "no home shell can route it yet";
    EXPECT_EQ(state->pendingOpen(), open);

    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("me"), 1));
    advance(3000);
    test::await(std::move(booting));
    ASSERT_TRUE(state->me());
    EXPECT_EQ(state->pendingOpen(), open) << "the home shell built for the record takes it";
    EXPECT_TRUE(opened.empty());
    // Clears the waiting open, so that the next one is seen to be published by its own request.
    state->openHandled();

    state->requestOpen(open);
    ASSERT_EQ(opened.size(), 1u) << "with the record there, an open is published at once";
    EXPECT_EQ(opened[0], open);
}

TEST_F(LiveDataTest, SigningInPublishesAnOpenThatWaited)
{
    test::await(state->boot());
    ASSERT_EQ(state->status(), AuthStatus::loggedOut);
    PushOpen open;
    open.type = QStringLiteral("requests");
    open.receiptId = 201;
    state->requestOpen(open);
    EXPECT_TRUE(opened.empty());
    test::await(state->login(QStringLiteral("desk@seaside.example"), QStringLiteral("sample")));
    // Signing in publishes the waiting open itself, unlike a boot, where it stays pending for the
    // home shell to take.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], open);
}

TEST_F(LiveDataTest, TheEndOfASessionClearsTheLiveDataAndEveryCard)
{
    bootLive();
    // Counters that were still zero would make the check after the logout pass without anything
    // having been cleared.
    ASSERT_TRUE(test::waitUntil([&] { return state->counts() != models::Counts{}; }));
    const ChatKey chat{101, 501, QString()};
    state->setOpenChat(chat);
    state->setComposerDraft(chat, QStringLiteral("Half a sentence"));
    PushOpen open;
    open.type = QStringLiteral("requests");
    state->requestOpen(open);
    const Ticks before = ticks();

    test::await(state->logout());
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(state->counts(), models::Counts{});
    EXPECT_FALSE(state->openChat());
    EXPECT_FALSE(state->pendingOpen());
    EXPECT_FALSE(state->chats());
    // One call takes down all cards, rather than one call per card.
    EXPECT_EQ(program.callsOf("hideAll").size(), 1u);
    EXPECT_EQ(ticks(), before) << "ticks only grow";
    EXPECT_FALSE(state->live().countsScheduled());

    // The drafts go only when the next session starts.
    EXPECT_EQ(state->composerDraft(chat), QStringLiteral("Half a sentence"));
    test::await(state->login(QStringLiteral("desk@seaside.example"), QStringLiteral("sample")));
    EXPECT_TRUE(state->live().composerDrafts().isEmpty());
}

TEST_F(LiveDataTest, ASwitchStartsTheNewHotelFreshAndItsFirstFeedOnlyRecords)
{
    bootLive();
    const ChatKey chat{101, 501, QString()};
    state->setOpenChat(chat);
    state->setComposerDraft(chat, QStringLiteral("draft"));
    // Kept for its address alone. The switch replaces the list, so this pointer must not be
    // followed afterwards.
    const ChatsController* oldList = state->chats();
    ASSERT_TRUE(test::waitUntil([&] { return state->counts() != models::Counts{}; }));

    sample::GuestRequestRow elsewhere;
    elsewhere.companyId = 14;
    elsewhere.id = 900;
    // Put straight into the hotel's rows, so the session gets to know request 900 through the
    // first feed of hotel 14 and not through a push.
    hotel.guestRequests().push_back(elsewhere);
    test::await(state->switchObject(14));
    EXPECT_TRUE(state->live().composerDrafts().isEmpty());
    EXPECT_FALSE(state->openChat());
    EXPECT_NE(state->chats(), oldList);
    // Right after the switch the mark is back at zero and the list is unprimed. Had the old
    // hotel's mark and primed state been kept, request 900 would exceed 203 and be announced as
    // new.
    EXPECT_EQ(state->live().lastRequestId(), 0);
    EXPECT_FALSE(state->live().requestsPrimed());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(state->live().requestsPrimed());
    EXPECT_EQ(state->live().lastRequestId(), 900);
    EXPECT_EQ(program.count("show"), 0);
}

TEST_F(LiveDataTest, AReconnectRefreshesCountersChatsAndEveryTick)
{
    bootLive();
    ASSERT_TRUE(chatsListed(4));
    const Ticks before = ticks();
    server.dropLink(linkId(QStringLiteral("data-feed")));
    // The loss must be seen first. The status is still online just after the drop, so the wait for
    // the reconnect would otherwise pass at once.
    ASSERT_TRUE(test::waitUntil([&] { return state->realtime().status() != RtStatus::online; }));
    advance(1500); // the link's first retry
    ASSERT_TRUE(test::waitUntil([&] { return state->realtime().status() == RtStatus::online; }));
    ASSERT_TRUE(test::waitUntil([&] { return ticks() == Ticks{before.requests + 1, before.orders + 1, before.rooms + 1}; }));
    // The counters are asked for without moving the clock again, while the chat list waits for its
    // refresh delay.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("counters"), 1));
    advance(ChatsController::kRefreshDelayMs);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("chats"), 1));
}

// A push service that has a token, so that it registers.
class TokenPush final : public PushService {
public:
    // There is nothing to prepare; the `co_return` makes this a coroutine that finishes without
    // waiting.
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<std::optional<QString>> getToken() override { co_return QStringLiteral("push-token"); }
};

TEST_F(LiveDataTest, ARegisteredPushServiceLeavesTheDesktopToNotifyOnlyWhileTheUserLooks)
{
    // The push service is handed over when the state is built, so the fixture's state can't be
    // reused here.
    state.reset();
    auto push = std::make_unique<TokenPush>();
    // The state takes ownership in the next step. This pointer stays usable as long as that state
    // lives, which is to the end of the test.
    TokenPush* service = push.get();
    state = std::make_unique<AppState>(settings, tokens, server.origin(), std::move(push));
    state->notifier().setPopups(&popups);
    state->notifier().setSystemToasts(&toasts);
    saveSession();
    test::await(state->boot());
    ASSERT_TRUE(test::waitUntil([&] { return service->registered(); }));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("push"), 1));
    EXPECT_EQ(server.requestsFor(QStringLiteral("push")).front().body, QByteArray("{\"token\":\"push-token\"}"));
    EXPECT_EQ(toasts.permissionRequests, 1) << "asked after the start, notifications being on";
    ASSERT_TRUE(settle());
    // The start has already sent a registration, so both records are emptied to let the counts
    // below begin at zero.
    server.clearRequests();
    program.clear();

    hotel.addRequest(sample::GuestRequestRow{});
    ASSERT_TRUE(test::waitUntil([&] { return state->live().feedRunning(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(program.count("show"), 0) << "the push service notifies while the user is away";
    // With the focus back, the desktop raises its own card, although the push service is still
    // registered.
    state->setWindowFocused(true);
    hotel.addRequest(sample::GuestRequestRow{});
    ASSERT_TRUE(test::waitUntil([&] { return state->live().feedRunning(); }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(program.count("show"), 1);

    // Back in the foreground: registered again only when the last try is an hour old.
    advance(30 * 60'000);
    state->setLifecycle(AppLifecycle::resumed);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("push"), 0);
    advance(31 * 60'000);
    state->setLifecycle(AppLifecycle::resumed);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("push"), 1));

    // A changed token is sent at once, even though the last registration is far less than an hour
    // old.
    emit service->tokenRefresh(QStringLiteral("fresh"));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("push"), 2));
    EXPECT_EQ(server.requestsFor(QStringLiteral("push")).back().body, QByteArray("{\"token\":\"fresh\"}"));

    test::await(state->logout());
    EXPECT_FALSE(service->registered());
}

} // namespace
} // namespace livetest
