// The sample hotel's orders through the client: line and order statuses
// reach its model and go out on the feed, the order follows its lines, the
// "orders" scope of "seen_all" marks them, bad input is refused in the
// service's error shape, and guests place orders every so often, announced
// on the feed as new orders are.
#include "orders_fixture.h"

#include "base/api_exception.h"
#include "core/realtime.h"
#include "models/coerce.h"

namespace orderstest {
namespace {

// Sends actions through the client and checks both ends: the answers the client gets, and the rows
// the sample hotel keeps. act performs one call and waits for it, while order reaches straight
// into the hotel's data, so a change made by one can be read through the other. The constructor
// opens the feed first, and its announcements are seen as a rise of the state's ordersTick. The
// refusal suite builds on the same fixture and runs one test for each row of its table.
class SampleOrdersTest : public OrdersTest {
protected:
    SampleOrdersTest()
    {
        // The hotel's row pushes reach the session only once its feed is open.
        EXPECT_TRUE(feedOpen());
    }
    // Refers to the hotel's own row, so later changes show in it without asking again. The id must
    // exist, as the result is dereferenced unchecked.
    sample::OrderRow& order(const char* id) { return *hotel.order(QString::fromLatin1(id)); }
    // Without a body the call is a GET with only the query. A refusal by the service comes out as
    // an ApiException.
    Json act(const char* action, std::optional<Json> body, Json query = Json::object())
    {
        return test::await(state->api().act(QString::fromLatin1(action), std::move(body), std::move(query)));
    }
};

TEST_F(SampleOrdersTest, AnOrderWithItsLinesAndTheHotelsCurrency)
{
    const Json answer = act("order", std::nullopt, Json{{"id", "7000"}});
    const models::OrderDetail o = models::OrderDetail::fromJson(models::asMap(models::member(answer, "order")));
    EXPECT_EQ(o.id, QStringLiteral("7000"));
    EXPECT_EQ(o.currency, QStringLiteral("EUR"));
    ASSERT_EQ(o.items.size(), 5);
    QList<qint64> statuses;
    for (const models::OrderLine& l : o.items)
        statuses.push_back(l.status);
    EXPECT_EQ(statuses, (QList<qint64>{1, 2, 4, 6, 9})) << "a line in every status";
    EXPECT_EQ(o.items[1].qty, 1.5);
    EXPECT_EQ(o.items[1].sum, 9.0);
    // The sum is 32.5: the lines with status 1, 2 and 4 count, those with 6 and 9 do not. The
    // second line shows that quantities may be fractions, 1.5 for 9.0.
    EXPECT_DOUBLE_EQ(o.total, 14.5 + 9.0 + 9.0) << "refunded and cancelled lines are not charged";
    EXPECT_TRUE(o.open());
}

TEST_F(SampleOrdersTest, LineAndOrderStatusesReachTheHotelAndTheFeed)
{
    sample::OrderRow& o = order("7000");
    const qint64 fresh = o.lines[0].id;
    // Read before the action, and again before the next one, so that each rise can only come from
    // the change that follows.
    int tick = state->ordersTick();

    act("order_item_status", Json{{"id", fresh}, {"status", 2}});
    EXPECT_EQ(o.lines[0].status, 2);
    // The lines go from 1, 2, 4, 6, 9 to 2, 2, 4, 6, 9. The order's status is derived from them,
    // although only a line was changed.
    EXPECT_EQ(o.status, 2) << "no new line left: the order is in progress";
    ASSERT_TRUE(test::waitUntil([&] { return state->ordersTick() > tick; })) << "announced on the feed";

    tick = state->ordersTick();
    act("order_status", Json{{"id", "7000"}, {"status", 4}});
    QList<int> statuses;
    for (const sample::OrderLineRow& l : o.lines)
        statuses.push_back(l.status);
    // Setting the whole order to 4 moves the two lines at 2 and keeps the refunded 6 and the
    // cancelled 9 as they are.
    EXPECT_EQ(statuses, (QList<int>{4, 4, 4, 6, 9}));
    EXPECT_EQ(o.status, 4);
    ASSERT_TRUE(test::waitUntil([&] { return state->ordersTick() > tick; }));

    // Finished orders leave the open tab, and the counters.
    const Json open = act("orders", std::nullopt, Json{{"limit", 30}, {"status", "open"}});
    // 7000 was the only open order, so the open list is now empty.
    EXPECT_TRUE(open["orders"].empty());
    test::await(state->refreshCounts());
    EXPECT_EQ(state->counts().orders, 0);
}

TEST_F(SampleOrdersTest, SeenAllOfOrdersMarksTheHotelsOrders)
{
    act("seen_all", Json{{"scope", "orders"}});
    for (const sample::OrderRow& o : hotel.orders())
        EXPECT_TRUE(o.seen) << o.id.toStdString();
    for (const sample::GuestRequestRow& r : hotel.guestRequests())
        if (r.id == 201) {
            EXPECT_FALSE(r.seen) << "requests are a scope of their own";
        }
}

struct BadInput {
    const char* name;
    const char* action;
    std::optional<Json> body; // none: a GET
    Json query;
    int status;
    const char* error;
};

void PrintTo(const BadInput& c, std::ostream* out) { *out << c.name; }

// A class of its own, because TEST_P needs a fixture with a parameter while the other tests here
// use plain TEST_F.
class SampleOrdersRefusalTest : public SampleOrdersTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(SampleOrdersRefusalTest, BadInputIsRefusedAndChangesNothing)
{
    // The order does exist, so the 404 for it comes from its belonging to another hotel; the
    // answer is the same as for an unknown id.
    sample::OrderRow elsewhere;
    elsewhere.id = QStringLiteral("9900");
    elsewhere.companyId = 14; // the other hotel of the account
    elsewhere.lines = {{0, 1, QStringLiteral("Tea"), QStringLiteral("drink"), QString(), 1, 3.0}};
    hotel.addOrder(elsewhere);
    QList<int> before;
    for (const sample::OrderLineRow& l : order("7000").lines)
        before.push_back(l.status);
    const BadInput& c = GetParam();
    // A copy, since the parameter is const and shared. A case without a body gives a null Json,
    // which the is_object checks below pass over.
    Json body = c.body.value_or(Json());
    // The ids of the sample's lines are given by the hotel: the table names them by place.
    if (body.is_object() && body.contains("id") && body["id"] == "line0")
        body["id"] = order("7000").lines[0].id;
    if (body.is_object() && body.contains("id") && body["id"] == "elsewhere")
        body["id"] = order("9900").lines[0].id;
    try {
        // Decided by the case and not by the copy: a null body must stay a GET, while an empty
        // object is still sent as a body.
        act(c.action, c.body ? std::optional<Json>(body) : std::nullopt, c.query);
        FAIL() << "accepted";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), c.status);
        EXPECT_EQ(e.error(), QString::fromLatin1(c.error));
    }
    QList<int> after;
    for (const sample::OrderLineRow& l : order("7000").lines)
        after.push_back(l.status);
    // A refusal must leave no trace, neither in the lines of the signed-in hotel's order nor in
    // that of the other hotel.
    EXPECT_EQ(after, before);
    EXPECT_EQ(order("9900").lines[0].status, 1);
}

// Each row is wrong in one respect where it can be: lineUnknownStatus names a real line, so only
// the 3 can be refused, and orderIdAsNumber sends 7000 as a number where the text "7000" is
// accepted. The names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleOrdersRefusalTest,
    ::testing::Values(
        BadInput{"lineWithoutFields", "order_item_status", Json::object(), Json::object(), 400, "bad_request"},
        BadInput{"lineUnknownStatus", "order_item_status", Json{{"id", "line0"}, {"status", 3}}, Json::object(), 400,
                 "bad_request"},
        BadInput{"lineUnknown", "order_item_status", Json{{"id", 1}, {"status", 2}}, Json::object(), 404, "not_found"},
        BadInput{"lineOfAnotherHotel", "order_item_status", Json{{"id", "elsewhere"}, {"status", 2}}, Json::object(),
                 404, "not_found"},
        BadInput{"orderIdAsNumber", "order_status", Json{{"id", 7000}, {"status", 4}}, Json::object(), 400,
                 "bad_request"},
        BadInput{"orderRefundAsAWhole", "order_status", Json{{"id", "7000"}, {"status", 6}}, Json::object(), 400,
                 "bad_request"},
        BadInput{"orderOfAnotherHotel", "order_status", Json{{"id", "9900"}, {"status", 4}}, Json::object(), 404,
                 "not_found"},
        BadInput{"detailWithoutId", "order", std::nullopt, Json::object(), 400, "bad_request"},
        BadInput{"detailOfAnotherHotel", "order", std::nullopt, Json{{"id", "9900"}}, 404, "not_found"},
        BadInput{"listBeforeNotATime", "orders", std::nullopt, Json{{"before", "yesterday"}}, 400, "bad_request"},
        BadInput{"listLimitAsText", "orders", std::nullopt, Json{{"limit", "many"}}, 400, "bad_request"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SampleOrdersTest, TheListPagesByTimeAndRepeatsItsEdge)
{
    const Json first = act("orders", std::nullopt, Json{{"limit", 30}});
    ASSERT_EQ(first["orders"].size(), 30u);
    EXPECT_EQ(first["orders"][0]["id"], "7000") << "newest first";
    EXPECT_EQ(first["currency"], "EUR");
    EXPECT_TRUE(first["more"].get<bool>());
    const Json edge = first["orders"].back();
    // "before" includes the order at the given time, so the last order of one page opens the next
    // and a reader has to expect it twice: 30 + 8 - 1 = 37.
    const Json second = act("orders", std::nullopt, Json{{"limit", 30}, {"before", edge["at"]}});
    ASSERT_EQ(second["orders"].size(), 8u) << "37 orders: the edge again and the 7 before it";
    EXPECT_EQ(second["orders"][0]["id"], edge["id"]);
    EXPECT_FALSE(second["more"].get<bool>());
}

TEST_F(SampleOrdersTest, GuestsPlaceVariedOrdersEverySoOften)
{
    const std::size_t before = hotel.orders().size();
    const int tick = state->ordersTick();
    hotel.sendGuestOrdersEvery(100'000);
    // One step short of the interval nothing may happen; the single step after it brings exactly
    // one order.
    advance(99'999);
    EXPECT_EQ(hotel.orders().size(), before);
    advance(1);
    ASSERT_EQ(hotel.orders().size(), before + 1);
    ASSERT_TRUE(test::waitUntil([&] { return state->ordersTick() > tick; })) << "announced on the feed";
    // Four more full intervals, one order each, which makes five with the first.
    for (int i = 0; i < 4; ++i)
        advance(100'000);
    ASSERT_EQ(hotel.orders().size(), before + 5);
    QSet<QString> rooms;
    QSet<QString> sources;
    // New orders are added at the end, so starting at the old size visits just the five that
    // guests placed.
    for (std::size_t i = before; i < hotel.orders().size(); ++i) {
        const sample::OrderRow& o = hotel.orders()[i];
        rooms.insert(o.title);
        EXPECT_FALSE(o.lines.empty());
        EXPECT_EQ(o.status, 1);
        for (const sample::OrderLineRow& l : o.lines) {
            sources.insert(l.source);
            EXPECT_GT(l.id, 0);
        }
    }
    EXPECT_GE(rooms.size(), 3);
    EXPECT_EQ(sources.size(), 3) << "dishes, drinks and a service";
    // Zero turns the guests off. The time that follows would otherwise have brought three more
    // orders.
    hotel.sendGuestOrdersEvery(0);
    advance(300'000);
    EXPECT_EQ(hotel.orders().size(), before + 5);
}

} // namespace
} // namespace orderstest
