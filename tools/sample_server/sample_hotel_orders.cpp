// Orders: the list paged by time, one order with its lines, status changes
// of a line and of the whole order, and guests who order.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <iterator>

namespace sample {

namespace {

// Answers requests to list, show and change a hotel's orders, and places sample orders as guests
// would. Orders are held in m_orders in the order they were placed. Where an order has lines, its
// status, total and item count are derived from them by settleOrder, so each change of a line has
// to be followed by that call and then by a push to the data feed. New orders come in through
// addOrder, which fills the gaps, settles, stores and announces them.
struct SampleLine {
    const char* name;
    const char* source;
    const char* options;
    double qty;
    double price;
};

// What guests of the sample hotel order, in turn: dishes, drinks and
// services, some with a note or for a later time.
struct SampleOrder {
    // Becomes the order's title, which is what the list's room filter compares.
    const char* room;
    const char* note;
    int forInMinutes; // 0: as soon as possible
    std::vector<SampleLine> lines;
};

// Taken by index, wrapping round after the last. The 1.5 orange juices give a quantity that is not
// whole, with a sum of 9.0.
const SampleOrder kSampleOrders[] = {
    {"305", "", 0, {{"Club sandwich", "menu", "Extra fries", 1, 14.5}, {"Sparkling water", "drink", "0.75 l", 2, 4.5}}},
    {"101", "", 600, {{"Espresso", "drink", "", 2, 3.2}, {"Croissant", "menu", "", 2, 2.8}}},
    {"412", "Please knock softly, the baby is asleep.", 0, {{"Margherita pizza", "menu", "Gluten-free base", 1, 13.0}}},
    {"102", "", 0, {{"Ironing", "service", "Two shirts", 1, 12.0}}},
    {"204", "", 0, {{"Caesar salad", "menu", "Dressing on the side", 1, 11.5}, {"Fresh orange juice", "drink", "", 1.5, 6.0}}},
    {"305", "For a birthday: a candle, please.", 90, {{"Chocolate cake", "menu", "", 1, 9.5}, {"Champagne", "drink", "", 1, 45.0}}},
    {"101", "", 0, {{"Red wine", "drink", "Douro, 2019", 1, 28.0}, {"Cheese platter", "menu", "", 1, 16.0}}},
    {"412", "", 0, {{"Late breakfast", "menu", "Eggs Benedict", 2, 15.0}, {"Cappuccino", "drink", "Oat milk", 2, 3.8}}},
};

// An ISO-8601 UTC text ("YYYY-MM-DDThh:mm:ss[.f...]Z", up to six fraction
// digits) read to the microsecond, which QDateTime would cut to the
// millisecond; none for anything else. Without a regular expression: a list
// reads every order's time at each request.
std::optional<qint64> microsOf(const QString& text)
{
    const qsizetype n = text.size();
    // The shortest form, such as 2024-05-01T10:20:30Z, has exactly 20 characters. Checking the
    // length first keeps the fixed positions read below inside the text.
    if (n < 20 || text[n - 1] != u'Z' || text[10] != u'T')
        return std::nullopt;
    auto digits = [&text](qsizetype from, qsizetype count) -> std::optional<int> {
        int v = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            if (!text[i].isDigit())
                return std::nullopt;
            v = v * 10 + text[i].digitValue();
        }
        return v;
    };
    const auto y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2), h = digits(11, 2), mi = digits(14, 2),
               sec = digits(17, 2);
    if (!y || !mo || !d || !h || !mi || !sec || text[4] != u'-' || text[7] != u'-' || text[13] != u':' ||
        text[16] != u':')
        return std::nullopt;
    const QDate date(*y, *mo, *d);
    if (!date.isValid() || *h > 23 || *mi > 59 || *sec > 59)
        return std::nullopt;
    qint64 fraction = 0;
    if (n > 20) {
        // 21 counts the 19 characters up to the seconds, the point and the Z. A text ending in
        // 30.25Z has 23 characters, so two fraction digits.
        const qsizetype count = n - 21;
        if (text[19] != u'.' || count < 1 || count > 6)
            return std::nullopt;
        const auto f = digits(20, count);
        if (!f)
            return std::nullopt;
        fraction = *f;
        // Pads to six digits: .25 is read as 25 and multiplied by ten four times, giving 250000
        // microseconds.
        for (qsizetype i = count; i < 6; ++i)
            fraction *= 10;
    }
    // 1970-01-02T00:00:01Z is one day, so 1440 minutes or 86,400,000,000 microseconds, and with
    // the second 86,401,000,000. Days are 64-bit, which keeps the products from overflowing.
    const qint64 days = QDate(1970, 1, 1).daysTo(date);
    return ((days * 24 + *h) * 60 + *mi) * 60'000'000LL + *sec * 1'000'000LL + fraction;
}

// The order's status from its lines: the least settled one (new, then in
// progress, done, refund), cancelled only when every line is.
int statusOfLines(const std::vector<OrderLineRow>& lines)
{
    // The order of this list is the rule: lines at 4 and 2 give 2, and lines at 6 and 9 give 6.
    for (const int status : {1, 2, 4, 6})
        if (std::any_of(lines.begin(), lines.end(), [status](const OrderLineRow& l) { return l.status == status; }))
            return status;
    return 9;
}

// Refunded and cancelled lines: they do not count towards the total, and a status set on the whole
// order passes them by.
bool settled(int status) { return status == 6 || status == 9; }

} // namespace

void SampleHotel::serveOrders()
{
    onSignedIn("orders", std::bind_front(&SampleHotel::orderList, this));
    onSignedIn("order", std::bind_front(&SampleHotel::orderDetail, this));
    onSignedIn("order_item_status", std::bind_front(&SampleHotel::orderItemStatus, this));
    onSignedIn("order_status", std::bind_front(&SampleHotel::orderStatus, this));
}

// The key items differs between the two shapes: a count in the list, the array of lines in the
// detail.
test::Json SampleHotel::orderJson(const OrderRow& o, bool withLines) const
{
    // Each source once, in the order the lines first name it.
    test::Json sources = test::Json::array();
    for (const OrderLineRow& l : o.lines)
        if (std::find(sources.begin(), sources.end(), str(l.source)) == sources.end())
            sources.push_back(str(l.source));
    // An order without lines is listed under menu, so sources is not empty.
    if (o.lines.empty())
        sources.push_back("menu");
    test::Json out = {{"id", str(o.id)},
                      {"title", str(o.title)},
                      {"note", str(o.note)},
                      {"at", o.at.isEmpty() ? test::Json() : test::Json(str(o.at))},
                      {"for", o.forTime.isEmpty() ? test::Json() : test::Json(str(o.forTime))},
                      {"total", o.total}};
    if (!withLines) {
        out["items"] = o.items;
        out["status"] = o.status;
        out["open"] = o.status == 1 || o.status == 2;
        out["sources"] = sources;
        return out;
    }
    const Company* c = company(o.companyId);
    out["currency"] = c ? str(c->currency) : "";
    out["request_id"] = nullptr;
    test::Json lines = test::Json::array();
    for (const OrderLineRow& l : o.lines)
        lines.push_back({{"id", l.id},
                         {"status", l.status},
                         {"name", str(l.name)},
                         {"source", str(l.source)},
                         {"options", str(l.options)},
                         {"qty", l.qty},
                         {"price", l.price},
                         {"sum", l.qty * l.price}});
    out["items"] = lines;
    return out;
}

test::Answer SampleHotel::orderList(const Session& session, const test::Request& request) const
{
    const std::optional<QString> status = request.queryValue(u"status");
    // A missing or empty status, open, or a whole number will do; any other text gives 400.
    const bool statusOk =
        !status || status->isEmpty() || *status == QLatin1String("open") || !queryNotInt(request, "status");
    const std::optional<QString> beforeText = request.queryValue(u"before");
    const std::optional<qint64> before = beforeText ? microsOf(*beforeText) : std::nullopt;
    if (!statusOk || queryNotInt(request, "limit") || (beforeText && !before) || queryNotInt(request, "monitor"))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    // One room's orders (its room page): those placed from its number.
    std::optional<QString> roomNumber;
    // Three cases: no value means no filter, a number means that room, and the empty text set here
    // for an unknown room matches just orders with an empty title, not all of them.
    if (const std::optional<qint64> monitor = queryInt(request, "monitor")) {
        roomNumber = QString();
        for (const RoomRow& r : m_rooms)
            if (r.companyId == session.companyId && r.id == *monitor)
                roomNumber = r.room;
    }
    // Zero and negative limits become 1, and a missing one 20.
    const qint64 limit = std::max<qint64>(1, queryInt(request, "limit").value_or(20));
    // Keeps the time beside the order so that sorting need not read the text again. The pointers
    // hold because m_orders does not change during the request.
    struct Placed {
        const OrderRow* order;
        std::optional<qint64> at;
    };
    std::vector<Placed> rows;
    for (const OrderRow& o : m_orders) {
        if (o.companyId != session.companyId || !statusMatches(status, o.status) || (roomNumber && o.title != *roomNumber))
            continue;
        // An order whose time cannot be read passes when no before is given and is dropped
        // otherwise.
        const std::optional<qint64> at = microsOf(o.at);
        // Placed then or earlier: the order at the edge of a page comes again.
        if (before && (!at || *at > *before))
            continue;
        rows.push_back({&o, at});
    }
    // Newest first, orders without a time last; the later placed first among equals.
    std::reverse(rows.begin(), rows.end());
    // An empty optional compares less than any time, which puts orders without one at the end. The
    // sort must be stable, or the reversal above would not settle ties.
    std::stable_sort(rows.begin(), rows.end(), [](const Placed& a, const Placed& b) { return a.at > b.at; });
    test::Json list = test::Json::array();
    for (const Placed& p : rows) {
        if (qint64(list.size()) >= limit)
            break;
        list.push_back(orderJson(*p.order, false));
    }
    const Company* c = company(session.companyId);
    // All matching rows were gathered, not just the page, so more is exact: 25 rows with a limit
    // of 20 give true.
    return test::Answer::json(
        {{"orders", list}, {"currency", c ? str(c->currency) : ""}, {"more", qint64(rows.size()) > limit}});
}

test::Answer SampleHotel::orderDetail(const Session& session, const test::Request& request) const
{
    const std::optional<QString> id = request.queryValue(u"id");
    if (!id || id->isEmpty())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    // Another company's order is passed over and ends in the same 404 as an unknown id.
    for (const OrderRow& o : m_orders)
        if (o.id == *id && o.companyId == session.companyId)
            return test::Answer::json({{"order", orderJson(o, true)}});
    return test::Answer::error(404, QStringLiteral("not_found"));
}

test::Answer SampleHotel::orderItemStatus(const Session& session, const test::Request& request)
{
    const test::Json body = request.json();
    const std::optional<qint64> id = intField(body, "id");
    const std::optional<qint64> status = intField(body, "status");
    if (!id || !status)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    if (!knownStatus(*status))
        return test::Answer::error(400, QStringLiteral("bad_request"), QStringLiteral("Unknown status"));
    for (OrderRow& o : m_orders) {
        if (o.companyId != session.companyId)
            continue;
        for (OrderLineRow& l : o.lines) {
            if (l.id != *id)
                continue;
            // The line's present status is not looked at, so a cancelled line can be opened again
            // here, which orderStatus does not do.
            l.status = int(*status);
            // Settling comes before the push, so a client that asks again on the push reads the
            // new total and status.
            settleOrder(o);
            pushOrderUpdate(o);
            return test::Answer::json({{"ok", true}});
        }
    }
    return test::Answer::error(404, QStringLiteral("not_found"));
}

test::Answer SampleHotel::orderStatus(const Session& session, const test::Request& request)
{
    const test::Json body = request.json();
    const std::optional<QString> id = textField(body, "id");
    const std::optional<qint64> status = intField(body, "status");
    if (!id || !status)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    // An order is accepted, made ready or cancelled as a whole; a refund is
    // per line.
    if (*status != 2 && *status != 4 && *status != 9)
        return test::Answer::error(400, QStringLiteral("bad_request"), QStringLiteral("Unknown status"));
    OrderRow* o = order(*id);
    if (!o || o->companyId != session.companyId)
        return test::Answer::error(404, QStringLiteral("not_found"));
    // With lines at 1 and 6, setting 4 gives 4 and 6, and the order becomes 4. If every line is
    // settled nothing changes, yet the answer is still ok.
    for (OrderLineRow& l : o->lines)
        if (!settled(l.status))
            l.status = int(*status);
    // Without lines there is nothing to derive from and settleOrder returns early, so the status
    // is set directly.
    if (o->lines.empty())
        o->status = int(*status);
    settleOrder(*o);
    pushOrderUpdate(*o);
    return test::Answer::json({{"ok", true}});
}

void SampleHotel::markOrdersSeen(int companyId)
{
    for (OrderRow& o : m_orders)
        if (o.companyId == companyId)
            o.seen = true;
}

// Must run after any change to the lines. One sandwich at 14.5 and two waters at 4.5 make 23.5;
// cancelling the waters leaves 14.5, while items stays 2.
void SampleHotel::settleOrder(OrderRow& order)
{
    // An order without lines keeps the total, count and status it was given.
    if (order.lines.empty())
        return;
    double total = 0.0;
    for (OrderLineRow& l : order.lines) {
        // 0 marks a line that has no number yet. It gets one here once, and later calls leave it,
        // so clients can go on using it.
        if (l.id == 0)
            l.id = m_nextOrderLine++;
        if (!settled(l.status))
            total += l.qty * l.price;
    }
    order.items = int(order.lines.size());
    order.total = total;
    order.status = statusOfLines(order.lines);
}

void SampleHotel::pushOrderUpdate(const OrderRow& order)
{
    pushToFeed(order.companyId,
               {{"type", "row_push"}, {"section", "receipts"}, {"action", "update"}, {"receipt_type", 2}});
}

// Searches the orders of all companies, so a caller acting for a session must compare the company
// itself, as orderStatus does.
OrderRow* SampleHotel::order(const QString& id)
{
    for (OrderRow& o : m_orders)
        if (o.id == id)
            return &o;
    return nullptr;
}

// Works on its own copy, filling in a missing id, company and time. It is settled before it is
// stored, so the stored lines have their numbers, and stored before the push, so the order can be
// found once the feed speaks of it. At least one company must exist when none is given.
QString SampleHotel::addOrder(OrderRow order)
{
    if (order.id.isEmpty())
        order.id = QString::number(m_nextOrder++);
    if (order.companyId == 0)
        order.companyId = m_companies.front().id;
    if (order.at.isEmpty())
        order.at = nowText();
    settleOrder(order);
    m_orders.push_back(order);
    pushToFeed(order.companyId, {{"type", "row_push"}, {"section", "receipts"}, {"action", "new"}, {"receipt_type", 2}});
    return order.id;
}

OrderRow SampleHotel::sampleOrder(int n, const QString& at) const
{
    // The remainder picks the sample: with eight of them, 9 gives index 1. n must not be negative,
    // or the index would be too.
    const SampleOrder& sample = kSampleOrders[n % int(std::size(kSampleOrders))];
    OrderRow row;
    row.companyId = m_companies.front().id;
    row.title = QString::fromUtf8(sample.room);
    row.note = QString::fromUtf8(sample.note);
    row.at = at;
    if (sample.forInMinutes > 0) {
        // Microseconds are cut to milliseconds for QDateTime, and 90 minutes add 5,400,000 of
        // them. If the placing time cannot be read, the order stays without a later time.
        if (const std::optional<qint64> placed = microsOf(at))
            row.forTime = QDateTime::fromMSecsSinceEpoch(*placed / 1000 + qint64(sample.forInMinutes) * 60'000, QTimeZone::utc())
                              .toString(Qt::ISODateWithMs);
    }
    // Lines start with id 0 and status 1, new; addOrder has them numbered through settleOrder.
    for (const SampleLine& l : sample.lines)
        row.lines.push_back({0, 1, QString::fromUtf8(l.name), QString::fromUtf8(l.source), QString::fromUtf8(l.options),
                             l.qty, l.price});
    return row;
}

QString SampleHotel::addGuestOrder()
{
    const int n = m_nextGuestOrder++;
    return addOrder(sampleOrder(n, nowText()));
}

// Zero or a negative period stops the orders. Otherwise the timer's handler places one and calls
// this again, which arms the timer for the next; the call itself places none.
void SampleHotel::sendGuestOrdersEvery(std::int64_t periodMs)
{
    if (periodMs <= 0) {
        m_guestOrderTimer.stop();
        return;
    }
    m_guestOrderTimer.start(periodMs, [this, periodMs] {
        addGuestOrder();
        sendGuestOrdersEvery(periodMs);
    });
}

} // namespace sample
