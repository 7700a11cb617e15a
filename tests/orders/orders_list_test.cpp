// The orders list's state against the sample hotel on the virtual clock:
// pages by time with their "before" texts and repeats, tab changes, stale
// answers, the quiet reload after a burst of ticks, and the seen marks.
#include "orders_fixture.h"

#include "core/realtime.h"
#include "state/orders/orders_screen_state.h"

namespace orderstest {
namespace {

// Checks what an orders list keeps, asks for and reports as answers, ticks and focus changes
// arrive in varying order. A test builds the list state on the fixture's session, drives it by
// loading, paging or changing tabs, then compares the ids shown with the requests the server
// recorded. Requests travel over real HTTP while timers move only when a test advances the clock,
// so a test waits for a request to arrive before it moves time. Checks that nothing was sent first
// wait for the session to fall quiet.
QList<QString> ids(const OrdersScreenState& s)
{
    QList<QString> out;
    for (const models::OrderSummary& o : s.orders())
        out.push_back(o.id);
    return out;
}

class OrdersListTest : public OrdersTest {
protected:
    // A state that has its first answer.
    std::unique_ptr<OrdersScreenState> loaded()
    {
        // Construction sends nothing by itself; the awaited load is the first list call, so tests
        // that start here count their own calls from two.
        auto s = std::make_unique<OrdersScreenState>(*state);
        test::await(s->load());
        return s;
    }
    // Answers the list's own calls (not the feed's) with answer(request).
    void answerList(std::function<test::Answer(const test::Request&)> answer)
    {
        // Returning nullopt leaves the request to the server's usual answer, so the rest of the
        // session keeps talking to the sample hotel. The handler is moved into the closure because
        // it outlives this call.
        server.setOverride([answer = std::move(answer)](const test::Request& r) -> std::optional<test::Answer> {
            if (r.queryValue(u"a") != QStringLiteral("orders") || r.queryValue(u"limit") != QStringLiteral("30"))
                return std::nullopt;
            return answer(r);
        });
    }
};

struct BeforeCase {
    const char* name;
    Json at;                    // the last listed order's "at"
    std::optional<QString> before; // the page's "before", none: not sent
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BeforeCase. Failures then print the case's name.
void PrintTo(const BeforeCase& c, std::ostream* out) { *out << c.name; }

class BeforeTest : public OrdersListTest, public ::testing::WithParamInterface<BeforeCase> {};

// The first answer holds orders 50 and 49, and the time of 49, the last one, is replaced by the
// case's value. The next page must carry that time as "before", written in UTC:
// 10:00:00.512345+01:00 goes out as 09:00:00.512345Z, and a whole second gains ".000".
TEST_P(BeforeTest, APageAsksFromTheLastOrdersTimeInUtcToTheMicrosecond)
{
    const BeforeCase& c = GetParam();
    Json first = orderPage(50, 2, true);
    first["orders"][1]["at"] = c.at;
    answerList([first](const test::Request& r) {
        // A page asked for without "before" is the first page again.
        if (!r.queryValue(u"before"))
            return test::Answer::json(first);
        return test::Answer::json(orderPage(48, 2, false));
    });
    auto s = loaded();
    test::await(s->loadMore());
    ASSERT_EQ(listCount(), 2);
    EXPECT_EQ(listCalls().back().queryValue(u"before"), c.before);
    if (c.before) {
        EXPECT_EQ(ids(*s), (QList<QString>{"50", "49", "48", "47"}));
    } else {
        // The first page again: all repeats, so nothing is added and paging
        // ends until the next load instead of asking at every scroll.
        EXPECT_EQ(ids(*s), (QList<QString>{"50", "49"}));
        EXPECT_FALSE(s->more());
        // With more() false this sends no request, so the count stays at two.
        test::await(s->loadMore());
        EXPECT_EQ(listCount(), 2);
        test::await(s->load());
        EXPECT_TRUE(s->more()) << "a load starts paging again";
    }
}

// The last argument names each case. GoogleTest accepts only letters, digits and underscores
// there, and the names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, BeforeTest,
    ::testing::Values(BeforeCase{"milliseconds", "2025-02-11T09:00:00.512Z", QStringLiteral("2025-02-11T09:00:00.512Z")},
                      BeforeCase{"whole_second", "2025-02-11T09:00:00Z", QStringLiteral("2025-02-11T09:00:00.000Z")},
                      BeforeCase{"microseconds_in_another_zone", "2025-02-11T10:00:00.512345+01:00",
                                 QStringLiteral("2025-02-11T09:00:00.512345Z")},
                      BeforeCase{"no_time", nullptr, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrdersListTest, TheSampleHotelsPagesRepeatTheirEdgeAndTheListKeepsEachOrderOnce)
{
    auto s = std::make_unique<OrdersScreenState>(*state);
    // Changing the tab starts the load itself and sets loading() at once, so the wait below can't
    // pass before the answer is in.
    s->setTab(false);
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading(); }));
    ASSERT_EQ(s->orders().size(), 30);
    EXPECT_EQ(s->currency(), QStringLiteral("EUR"));
    EXPECT_TRUE(s->more());
    const QString edge = s->orders().last().id;
    test::await(s->loadMore());
    // The sample hotel has 37 orders; its second page starts with the last
    // order of the first.
    EXPECT_EQ(s->orders().size(), 37);
    const QList<QString> listed = ids(*s);
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), 37);
    EXPECT_FALSE(s->more());
    const test::Request page = listCalls().back();
    EXPECT_TRUE(page.queryValue(u"before").has_value());
    EXPECT_FALSE(page.queryValue(u"status").has_value()) << "the all tab pages without a status";

    // A quiet reload brings back the first 30 only: the list starts at the top again.
    s->quiet();
    // 400 ms is the full delay of a quiet reload. The request then still has to cross real HTTP,
    // hence one wait for the third call and another for its answer to replace the 37 rows.
    advance(400);
    ASSERT_TRUE(listCalled(3));
    ASSERT_TRUE(test::waitUntil([&] { return s->orders().size() == 30; }));
    EXPECT_EQ(s->orders().last().id, edge);
    EXPECT_TRUE(s->more());
}

TEST_F(OrdersListTest, ATabChangeEmptiesTheListAndLoadsLoudly)
{
    auto s = loaded();
    EXPECT_EQ(ids(*s), QList<QString>{"7000"}) << "the open tab: one open order";
    EXPECT_EQ(listCalls().front().queryValue(u"status"), QStringLiteral("open"));
    // Counts the change signals sent while the list is empty, which shows that listeners hear of
    // the emptying and not only of the new rows.
    int emptied = 0;
    QObject::connect(s.get(), &OrdersScreenState::changed, [&] { emptied += s->orders().isEmpty() ? 1 : 0; });
    s->setTab(false);
    EXPECT_TRUE(s->orders().isEmpty());
    EXPECT_TRUE(s->loading());
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading(); }));
    EXPECT_EQ(s->orders().size(), 30);
    EXPECT_GE(emptied, 1);
    EXPECT_FALSE(listCalls().back().queryValue(u"status").has_value());
    s->setTab(false);
    // A missing request can't be waited for, so the count is read only once the session's calls
    // have settled.
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_EQ(listCount(), 2) << "the tab on show changes nothing";
}

TEST_F(OrdersListTest, AHeldFirstAnswerIsDroppedOnceANewerLoadAnswered)
{
    // Puts the server's answer delays on the virtual clock, so the held answer stays back until
    // the test advances by 1'000 ms.
    server.setClock(&clock.clock);
    int n = 0;
    answerList([&n](const test::Request&) {
        ++n;
        if (n == 1)
            return test::Answer::json(orderPage(10, 3, false)).after(1'000);
        return test::Answer::json(orderPage(90, 2, true));
    });
    auto s = std::make_unique<OrdersScreenState>(*state);
    auto held = s->load();
    // The first request must reach the server before the second load starts, or the wrong one
    // would be counted as number one and held.
    ASSERT_TRUE(listCalled(1));
    test::await(s->load());
    EXPECT_EQ(ids(*s), (QList<QString>{"90", "89"}));
    advance(1'000);
    // The overtaken load still finishes. Its answer had orders 10, 9 and 8 with no more pages, so
    // either check below would show if it had been applied.
    test::await(std::move(held));
    EXPECT_EQ(ids(*s), (QList<QString>{"90", "89"})) << "the older answer changes nothing";
    EXPECT_TRUE(s->more());
}

// The page is asked for first but answered last, after a quiet reload has replaced the list it
// would extend. Its 30 older orders and its "more" of false must both be ignored, and
// loadingMore() must still end.
TEST_F(OrdersListTest, APageAnsweredAfterAReloadIsDropped)
{
    server.setClock(&clock.clock);
    answerList([](const test::Request& r) {
        if (r.queryValue(u"before"))
            return test::Answer::json(orderPage(60, 30, false)).after(1'000);
        return test::Answer::json(orderPage(100, 30, true));
    });
    auto s = loaded();
    auto page = s->loadMore();
    EXPECT_TRUE(s->loadingMore());
    ASSERT_TRUE(listCalled(2));
    test::await(s->load(true));
    advance(1'000);
    test::await(std::move(page));
    EXPECT_EQ(s->orders().size(), 30);
    EXPECT_FALSE(s->loadingMore());
    EXPECT_TRUE(s->more());
}

// Each tick restarts the 400 ms wait. The ticks fall at 0, 100 and 200 ms, so the reload is due at
// 600: the clock stands at 300 after the loop, at 599 after the next step, and the last
// millisecond releases it. A wait counted from the first tick would already have fired at 400.
TEST_F(OrdersListTest, ABurstOfOrdersTicksGivesOneQuietReload)
{
    auto s = loaded();
    ASSERT_TRUE(feedOpen());
    const int before = listCount();
    const Json push = {{"type", "row_push"}, {"section", "receipts"}, {"action", "update"}, {"receipt_type", 2}};
    for (int i = 0; i < 3; ++i) {
        const int tick = state->ordersTick();
        ASSERT_EQ(hotel.pushToFeed(12, push), 1);
        // The push arrives in real time, so the clock must not move until the session has counted
        // it; otherwise the tick would start its wait too late.
        ASSERT_TRUE(test::waitUntil([&] { return state->ordersTick() > tick; }));
        advance(100);
    }
    advance(299);
    ASSERT_TRUE(quiet());
    EXPECT_EQ(listCount(), before) << "not before 400 ms after the last tick";
    advance(1);
    ASSERT_TRUE(listCalled(before + 1));
    advance(2'000);
    ASSERT_TRUE(quiet());
    EXPECT_EQ(listCount(), before + 1);
}

TEST_F(OrdersListTest, AFailedLoadIsToldOnlyWhenLoudOverAFilledList)
{
    auto s = loaded();
    std::vector<std::exception_ptr> told;
    QObject::connect(s.get(), &OrdersScreenState::failed, [&](std::exception_ptr e) { told.push_back(e); });
    // Installed after the first load, so the failures meet a list that already holds 7000.
    answerList([](const test::Request&) { return test::Answer::error(500, QStringLiteral("server_error")); });
    test::await(s->load(true));
    EXPECT_TRUE(s->error());
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(ids(*s), QList<QString>{"7000"}) << "the list stays";
    test::await(s->load());
    EXPECT_EQ(told.size(), 1u);
}

// The seen marks, with the list's answers from a table the test changes.
class SeenTest : public OrdersListTest {
protected:
    std::shared_ptr<Json> listed = std::make_shared<Json>(Json::array());

    SeenTest()
    {
        // The closure shares ownership of the table and reads it at each request, so a later
        // list() call changes the next answer without a new override.
        answerList([list = listed](const test::Request&) {
            return test::Answer::json(Json{{"orders", *list}, {"currency", "EUR"}, {"more", false}});
        });
    }
    void list(std::initializer_list<std::pair<const char*, int>> rows)
    {
        *listed = Json::array();
        for (const auto& [id, status] : rows)
            listed->push_back(orderRow(id, status, "2025-02-11T09:00:00Z"));
    }
    int seenCalls() const { return calls(QStringLiteral("seen_all")); }
};

// The key joins the ids of the orders with status 1 in list order: 12 and 15 give "12,15", while
// 14 with status 2 is left out. A mark is sent when that key changes to another non-empty one.
TEST_F(SeenTest, OneMarkPerSetOfNewOrdersWhileTheUserLooks)
{
    state->setWindowFocused(true);
    list({{"12", 1}, {"15", 1}, {"14", 2}});
    auto s = loaded();
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("seen_all"), 1));
    EXPECT_EQ(bodies(QStringLiteral("seen_all")), (std::vector<Json>{Json{{"scope", "orders"}}}));
    EXPECT_EQ(s->lastSeenKey(), QStringLiteral("12,15"));

    struct Step {
        const char* name;
        std::function<void()> change;
        int calls;
        const char* key;
    };
    // The steps build on each other: each starts from the list, focus and key the one before left,
    // and its number of calls is the total so far.
    const std::vector<Step> steps = {
        {"unchanged", [] {}, 1, "12,15"},
        {"added", [&] { list({{"17", 1}, {"12", 1}, {"15", 1}}); }, 2, "17,12,15"},
        {"none new keeps the key", [&] { list({{"17", 4}, {"12", 2}}); }, 2, "17,12,15"},
        {"focus again", [&] {
             state->setWindowFocused(false);
             state->setWindowFocused(true);
         },
         2, "17,12,15"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        test::await(s->load(true));
        ASSERT_TRUE(test::quiet(state->api()));
        EXPECT_EQ(seenCalls(), step.calls);
        EXPECT_EQ(s->lastSeenKey(), QString::fromLatin1(step.key));
    }
}

// The key is set when the mark is sent and emptied when it fails. That lets the next return of
// focus send the same set again, with no load in between.
TEST_F(SeenTest, AFailedMarkIsSentAgainAtTheNextTrigger)
{
    server.script(QStringLiteral("seen_all"), test::Answer::error(503, QStringLiteral("unavailable")));
    state->setWindowFocused(true);
    list({{"12", 1}});
    auto s = loaded();
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("seen_all"), 1));
    ASSERT_TRUE(test::waitUntil([&] { return s->lastSeenKey().isEmpty(); })) << "emptied, silently";
    state->setWindowFocused(false);
    state->setWindowFocused(true);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("seen_all"), 2));
    EXPECT_EQ(s->lastSeenKey(), QStringLiteral("12"));
}

TEST_F(SeenTest, NothingIsMarkedUntilTheUserLooksAtTheOrdersSection)
{
    struct Case {
        const char* name;
        bool focused;
        bool hidden;
        bool section;
    };
    for (const Case& c : {Case{"unfocused", false, false, true}, Case{"hidden", true, true, true},
                          Case{"other_section", true, false, false}}) {
        SCOPED_TRACE(c.name);
        // Each case counts its marks from zero.
        server.clearRequests();
        state->setWindowFocused(c.focused, c.hidden);
        list({{"12", 1}});
        OrdersScreenState s(*state);
        s.setSectionCurrent(c.section);
        test::await(s.load());
        ASSERT_TRUE(test::quiet(state->api()));
        EXPECT_EQ(seenCalls(), 0);
        EXPECT_TRUE(s.lastSeenKey().isEmpty());
        // Looking at the section again marks them.
        state->setWindowFocused(true, false);
        // In the first two cases the return of focus is what marks the orders; in the last the
        // window is already focused, so this call does it.
        s.setSectionCurrent(true);
        ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("seen_all"), 1));
        EXPECT_EQ(seenCalls(), 1);
        // The next case starts from an unfocused window.
        state->setWindowFocused(false);
    }
}

TEST_F(OrdersListTest, APageMarksNothingSeen)
{
    state->setWindowFocused(true);
    auto s = std::make_unique<OrdersScreenState>(*state);
    s->setTab(false);
    ASSERT_TRUE(test::waitUntil([&] { return !s->loading(); }));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("seen_all"), 1)) << "7000 is new";
    // Changed only after the first page has been listed and marked, so the order can reach the
    // list through loadMore() alone.
    hotel.order(QStringLiteral("6964"))->status = 1; // a new order on the second page
    test::await(s->loadMore());
    ASSERT_TRUE(test::quiet(state->api()));
    EXPECT_EQ(calls(QStringLiteral("seen_all")), 1);
    EXPECT_EQ(s->lastSeenKey(), QStringLiteral("7000"));
}

} // namespace
} // namespace orderstest
