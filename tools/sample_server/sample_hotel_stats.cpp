// The hotel's statistics and the advice drawn from them: the requests,
// orders and reviews of a period as the model holds them, with the visits of
// the guest pages, and tips that compare the last thirty days with the thirty
// before.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include "platform/clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <map>

namespace sample {

namespace {

// The period counts today, so it starts 29 days back. The statistics use it when no usable dates
// are given, and the tips use it for both of their periods.
constexpr int kDefaultDays = 30;
// The statuses of requests, orders and their lines.
constexpr int kDone = 4;
// Refunded and cancelled orders are left out of orders and revenue, and such lines are left out of
// the split by kind.
constexpr int kRefund = 6;
constexpr int kCancelled = 9;
// The earliest start a request may ask for. It also bounds the work, since the figures are built
// by walking the period day by day.
const QDate kOldestDay(2000, 1, 1);

// The day on which a stored moment falls by the hotel's own clock. 22:30 UTC on 1 May is already 2
// May in a zone three hours ahead. Without a valid zone the UTC day is used, as in hotelToday, and
// a text that cannot be read gives an invalid date.
QDate dayIn(const QString& iso, const QTimeZone& zone)
{
    const QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!at.isValid())
        return {};
    return zone.isValid() ? at.toTimeZone(zone).date() : at.toUTC().date();
}

// Both ends belong to the period. An invalid day lies in no period, so rows with an unreadable
// time are left out of the figures.
bool inPeriod(QDate day, QDate from, QDate to) { return day.isValid() && day >= from && day <= to; }

// Visits of the guest pages on a day: the same figures for the same day,
// whenever asked.
int qrVisits(QDate day) { return 18 + int((day.toJulianDay() * 7) % 13); }
// Gives 0 to 4 visits, where qrVisits gives 18 to 30. For 1 January 2000, Julian day 2451545, the
// results are 0 and 27.
int instagramVisits(QDate day) { return int((day.toJulianDay() * 3) % 5); }

// The requests of the days before today that the model no longer lists:
// the same for the same day, whenever asked, so that any period has figures.
const char* const kArchivedTypes[] = {"Towels", "Cleaning", "Taxi", "Late check-out", "Repair"};

// Totals of one past day. The three amounts are separate parts of the day's revenue, and
// handledSeconds is the sum over all done requests, not an average.
struct ArchivedDay {
    int requests = 0;
    int done = 0;
    int cancelled = 0;
    qint64 handledSeconds = 0;
    int orders = 0;
    double food = 0.0;
    double drinks = 0.0;
    double services = 0.0;
};

// Derives every figure from the Julian day alone, so nothing has to be stored. For day 2451545
// that gives 10 requests, none cancelled and 9 done, 3510 seconds of handling, and 3 orders with
// 55.5 for food, 34.5 for drinks and nothing for services.
ArchivedDay archivedDay(QDate day)
{
    const qint64 jd = day.toJulianDay();
    ArchivedDay a;
    a.requests = 6 + int((jd * 5) % 9);
    a.cancelled = jd % 3 == 0 ? 1 : 0;
    // On odd days one request stays neither done nor cancelled. With at least 6 requests a day, at
    // least 4 are always done, so the count cannot go negative.
    a.done = a.requests - a.cancelled - int(jd % 2);
    a.handledSeconds = qint64(a.done) * (240 + (jd % 7) * 30);
    a.orders = 2 + int(jd % 4);
    a.food = a.orders * (18.5 + double(jd % 5) * 3);
    a.drinks = a.orders * (7.5 + double(jd % 3) * 2);
    a.services = jd % 3 == 1 ? 25.0 : 0.0;
    return a;
}

std::string ymd(QDate day) { return day.toString(Qt::ISODate).toStdString(); }

// A part as a fraction of the whole, from 0 to 1 when the part fits in it. A whole of zero gives
// 0, so periods without requests or scores need no check by the caller.
double share(double part, double whole) { return whole > 0 ? part / whole : 0.0; }

} // namespace

// The current day by the hotel's clock, read through platform::Clock so that it follows whatever
// clock is installed there. An unknown hotel or a bad zone name gives the UTC day. Periods end on
// this day, and it must be derived the same way as in dayIn for rows to land in the right period.
QDate SampleHotel::hotelToday(int companyId) const
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        platform::Clock::current().now().time_since_epoch())
                        .count();
    const Company* c = company(companyId);
    const QTimeZone zone = c ? QTimeZone(c->timezone.toUtf8()) : QTimeZone();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return zone.isValid() ? now.toTimeZone(zone).date() : now.date();
}

// Adds up a period, both ends included, from the stored rows and from the derived figures of past
// days and visits. It changes nothing in the model. A start after the end gives zero counts.
SampleHotel::PeriodFigures SampleHotel::periodFigures(int companyId, QDate from, QDate to) const
{
    PeriodFigures f;
    const Company* c = company(companyId);
    const QTimeZone zone = c ? QTimeZone(c->timezone.toUtf8()) : QTimeZone();
    f.currency = c ? c->currency : QString();
    // Collects handling time from both the listed requests and the archived days; it is divided
    // once, after both loops, so the average weighs each done request equally.
    qint64 handledSeconds = 0;
    for (const GuestRequestRow& r : m_requests) {
        if (r.companyId != companyId || !inPeriod(dayIn(r.at, zone), from, to))
            continue;
        ++f.requests;
        f.byLabel[r.label] += 1;
        // A listed request that is neither done nor cancelled counts only in the total. The time
        // of a done one depends on its id and lies between 180 and 900 seconds: id 20 leaves 3
        // after division by 17, giving 180 + 3 * 45 = 315.
        if (r.status == kDone) {
            ++f.done;
            // The model keeps no time of handling: a steady few minutes each.
            handledSeconds += 180 + (r.id % 17) * 45;
        } else if (r.status == kCancelled) {
            ++f.cancelled;
        }
    }
    const QDate today = hotelToday(companyId);
    // Past days get archived figures on top of any listed rows. Today is left out, so its requests
    // and orders come from the model alone. The validity check ends the loop should a date step
    // out of range.
    for (QDate d = from; d <= to && d < today && d.isValid(); d = d.addDays(1)) {
        const ArchivedDay a = archivedDay(d);
        f.requests += a.requests;
        f.done += a.done;
        f.cancelled += a.cancelled;
        handledSeconds += a.handledSeconds;
        // Spreads the day's requests over the types, one label each, so the label counts still add
        // up to the number of requests. Squares leave only 0, 1 or 4 after division by 5, so a day
        // shows three types: with 10 requests on day 2451545, Towels 2, Cleaning 4 and Repair 4.
        for (int i = 0; i < a.requests; ++i)
            f.byLabel[QString::fromLatin1(kArchivedTypes[(d.toJulianDay() + i * i) % 5])] += 1;
        f.orders += a.orders;
        f.food += a.food;
        f.drinks += a.drinks;
        f.services += a.services;
        f.revenue += a.food + a.drinks + a.services;
    }
    // Has to come after both loops above, since each adds to the seconds and to the done count.
    // With nothing done the average is 0.
    f.avgTime = f.done > 0 ? double(handledSeconds) / double(f.done) : 0.0;
    int scores = 0;
    int scoreSum = 0;
    for (const ReviewRow& r : m_reviews) {
        if (r.companyId != companyId || !inPeriod(dayIn(r.at, zone), from, to))
            continue;
        ++f.reviews;
        // A score of 0 means that part was not rated and is skipped. The average is over scores,
        // not reviews: a review with 5, 0 and 4 counts as one review with two scores and an
        // average of 4.5.
        for (int score : {r.service, r.atmosphere, r.kitchen})
            if (score > 0) {
                ++scores;
                scoreSum += score;
                f.scores[score] += 1;
            }
    }
    f.avgScore = scores > 0 ? double(scoreSum) / scores : 0.0;
    // Visits have no stored rows, so unlike the archive loop this one includes today.
    for (QDate d = from; d <= to && d.isValid(); d = d.addDays(1)) {
        f.qr += qrVisits(d);
        f.instagram += instagramVisits(d);
    }
    for (const OrderRow& o : m_orders) {
        if (o.companyId != companyId || o.status == kCancelled || o.status == kRefund || !inPeriod(dayIn(o.at, zone), from, to))
            continue;
        ++f.orders;
        // Revenue takes the order's own total, while the split below is summed from its lines. An
        // order without lines has nothing to split by, so its whole total goes to food.
        f.revenue += o.total;
        if (o.lines.empty()) {
            f.food += o.total;
            continue;
        }
        for (const OrderLineRow& line : o.lines) {
            if (line.status == kCancelled || line.status == kRefund)
                continue;
            // Quantity times price goes to drinks or services by the line's source; any other
            // source counts as food.
            const double amount = line.qty * line.price;
            (line.source == QLatin1String("drink") ? f.drinks : line.source == QLatin1String("service") ? f.services
                                                                                                         : f.food) +=
                amount;
        }
    }
    // Tells whether the hotel sells anything: it has a menu item or at least one order in the
    // period. This must follow both places that count orders.
    f.sells = std::any_of(m_menuItems.begin(), m_menuItems.end(),
                          [&](const MenuItemRow& m) { return m.companyId == companyId; }) ||
              f.orders > 0;
    return f;
}

// Answers "stats" for the default period or the one asked for. Unusable dates do not fail the
// request; they are flagged in the answer next to the default figures.
test::Answer SampleHotel::statsAnswer(const Session& session, const test::Request& request) const
{
    const QDate today = hotelToday(session.companyId);
    QDate from = today.addDays(-(kDefaultDays - 1));
    QDate to = today;
    bool custom = false;
    bool refused = false;
    const QString fromText = request.queryValue(u"stats_from").value_or(QString());
    const QString toText = request.queryValue(u"stats_to").value_or(QString());
    // One date alone is enough to enter this check, and the missing one then fails as invalid.
    // Only when both are absent or empty is the default used without the error flag.
    if (!fromText.isEmpty() || !toText.isEmpty()) {
        const QDate f = QDate::fromString(fromText, Qt::ISODate);
        const QDate t = QDate::fromString(toText, Qt::ISODate);
        // Dates it cannot use give the default period, told with "error".
        if (f.isValid() && t.isValid() && f <= t && f >= kOldestDay && t <= today) {
            from = f;
            to = t;
            custom = true;
        } else {
            refused = true;
        }
    }
    const PeriodFigures p = periodFigures(session.companyId, from, to);
    test::Json answer = {{"requests", p.requests},   {"done", p.done},         {"cancelled", p.cancelled},
                         {"avg_time", p.avgTime},    {"reviews", p.reviews},   {"avg_score", p.avgScore},
                         {"qr", p.qr},               {"instagram", p.instagram}, {"sells", p.sells},
                         {"currency", str(p.currency)}};
    // The money fields are left out entirely for a hotel that sells nothing, so a reader must look
    // at "sells" before using them.
    if (p.sells) {
        answer["orders"] = p.orders;
        answer["revenue"] = p.revenue;
        // The average order value; the check avoids a division by zero when there is a menu but no
        // order in the period.
        answer["avg_check"] = p.orders > 0 ? p.revenue / p.orders : 0.0;
        answer["food"] = p.food;
        answer["drinks"] = p.drinks;
        answer["services"] = p.services;
    }
    // These are the dates the figures were really computed for, which differ from the requested
    // ones when "error" is set.
    answer["period"] = {{"from", ymd(from)}, {"to", ymd(to)}, {"today", ymd(today)}, {"custom", custom},
                        {"error", refused}};
    return test::Answer::json(answer);
}

test::Answer SampleHotel::tipsAnswer(const Session& session) const
{
    const QDate today = hotelToday(session.companyId);
    const QDate from = today.addDays(-(kDefaultDays - 1));
    const PeriodFigures now = periodFigures(session.companyId, from, today);
    // The thirty days just before the current period, without overlap. If today is 30 June, the
    // current period is 1 to 30 June and this one is 2 to 31 May.
    const PeriodFigures before = periodFigures(session.companyId, from.addDays(-kDefaultDays), from.addDays(-1));

    test::Json cards = test::Json::array();
    cards.push_back({{"label", "Requests"}, {"value", now.requests}, {"prev", before.requests},
                     {"hint", "Guest requests in the last 30 days"}});
    cards.push_back({{"label", "Reviews"}, {"value", now.reviews}, {"prev", before.reviews},
                     {"hint", "Reviews left from the rooms' pages"}});
    cards.push_back({{"label", "QR visits"}, {"value", now.qr}, {"prev", before.qr},
                     {"hint", "Guests who opened a room's page"}});
    // Rounded to one decimal by scaling: 4.26 becomes 42.6, then 43, then 4.3. The null in "prev"
    // means no earlier value is offered for comparison.
    cards.push_back({{"label", "Rating"}, {"value", std::round(now.avgScore * 10) / 10}, {"prev", nullptr},
                     {"hint", "Average of every score given"}});

    test::Json advice = test::Json::array();
    advice.push_back({{"kind", "Services"},
                      {"title", "Offer a late check-out"},
                      {"text", "Guests who stay past noon often ask for it. A paid service lets them book it "
                               "from the room's page."},
                      {"color", "#7c3aed"},
                      {"button", "Add a service"},
                      {"link", "/services"}});
    // This advice links to the reviews, so it is left out when the last thirty days brought none.
    if (now.reviews > 0)
        advice.push_back({{"kind", "Reviews"},
                          {"title", "Answer this month's reviews"},
                          {"text", "Guests read the answers too: a short thank-you goes a long way."},
                          {"color", "#ea580c"},
                          {"button", "Read the reviews"},
                          {"link", "/reviews"}});
    advice.push_back({{"kind", "QR codes"},
                      {"title", "Put the QR cards in every room"},
                      {"text", "Rooms with a card on the desk get three times the visits."},
                      {"color", "#0891b2"},
                      {"button", "Print QR cards"},
                      {"link", "/qr-gen"}});
    advice.push_back({{"kind", "Menu"},
                      {"title", "Show the breakfast menu in the morning"},
                      {"text", "Most orders come before ten; put the breakfast dishes first."},
                      {"color", "#db2777"},
                      {"button", "Open the menu"},
                      {"link", "/menu"}});
    advice.push_back({{"kind", "Note"},
                      {"title", "Weekends are busier"},
                      {"text", "Saturday brings twice the requests of a Tuesday; plan the desk for it."},
                      {"color", "teal"}});

    test::Json typeRows = test::Json::array();
    // The labels are copied into a vector because a map cannot be sorted by its counts. The stable
    // sort keeps labels with equal counts in the map's order, so the table does not change between
    // calls.
    std::vector<std::pair<QString, int>> types(now.byLabel.begin(), now.byLabel.end());
    std::stable_sort(types.begin(), types.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // At most five rows. The percentage is of all requests, not of the rows shown, so the column
    // may add up to less than 100: 7 of 60 requests show as 12%.
    for (size_t i = 0; i < types.size() && i < 5; ++i)
        typeRows.push_back({str(types[i].first.isEmpty() ? QStringLiteral("Other") : types[i].first),
                            types[i].second,
                            QString::number(std::round(share(types[i].second, now.requests) * 100)).toStdString() + "%"});

    test::Json bars = test::Json::array();
    // The number of scores given, which is the whole for each bar's share. It may exceed the
    // number of reviews, as one review can hold three.
    int scored = 0;
    for (const auto& [score, count] : now.scores)
        scored += count;
    const char* const colours[] = {"#dc2626", "#ea580c", "#ca8a04", "#65a30d", "#16a34a"};
    for (int score = 5; score >= 1; --score) {
        // A score nobody gave is missing from the map and counts as 0, so all five bars appear
        // even without reviews. Colours are stored from score 1 up, hence the index of score minus
        // one.
        const auto it = now.scores.find(score);
        const int count = it == now.scores.end() ? 0 : it->second;
        std::string stars;
        for (int i = 0; i < score; ++i)
            stars += "\u2605";
        bars.push_back({{"label", stars},
                        {"text", std::to_string(count)},
                        {"share", share(count, scored)},
                        {"color", colours[score - 1]}});
    }

    test::Json blocks = test::Json::array();
    blocks.push_back({{"title", "What guests ask for"},
                      {"type", "table"},
                      {"head", {"Type", "Requests", "Share"}},
                      {"rows", typeRows},
                      {"line", "The last 30 days"}});
    blocks.push_back({{"title", "Scores"},
                      {"type", "bars"},
                      {"big", QString::number(now.avgScore, 'f', 1).toStdString()},
                      {"big_color", "#16a34a"},
                      {"rows", bars},
                      {"note", "Scores of service, atmosphere and kitchen together"},
                      {"note_color", "#64748b"}});
    // Requests still open lower this share just as cancelled ones do, since only done ones are in
    // the part. Without any requests it shows 0%.
    blocks.push_back({{"title", "Requests handled"},
                      {"type", "number"},
                      {"value", QString::number(std::round(share(now.done, now.requests) * 100)).toStdString() + "%"},
                      {"color", "#2563eb"},
                      {"unit", "of all requests"},
                      {"line", "Cancelled ones count as not handled"}});
    blocks.push_back({{"title", "Busiest hours"},
                      {"type", "heatmap"},
                      {"big", "18:00-21:00"},
                      {"big_color", "#9333ea"},
                      {"line", "More in a later version"}});

    test::Json answer = {{"cards", cards}, {"recommendations", advice}, {"blocks", blocks}};
    // Multiplying instead of dividing keeps the test in whole numbers and valid for zero requests,
    // which also earn the card. With 25 requests, 2 cancelled ones pass and 3 do not.
    if (now.cancelled * 10 <= now.requests)
        answer["all_good"] = {{"kind", "All good"},
                              {"title", "Few requests were cancelled"},
                              {"text", "Fewer than one in ten: the desk keeps up."},
                              {"color", "#ff0000"}};
    return test::Answer::json(answer);
}

// Both pages are granted through the account's list of sections, not through its role. The account
// is looked up at each request, so a change to the list takes effect at once.
void SampleHotel::serveStats()
{
    onSignedIn("stats", [this](const Session& session, const test::Request& request) {
        const Staff* who = staff(session.staffId);
        if (!who || std::find(who->sections.begin(), who->sections.end(), QStringLiteral("stats")) == who->sections.end())
            return test::Answer::error(403, QStringLiteral("forbidden"));
        return statsAnswer(session, request);
    });
    onSignedIn("tips", [this](const Session& session, const test::Request&) {
        const Staff* who = staff(session.staffId);
        if (!who || std::find(who->sections.begin(), who->sections.end(), QStringLiteral("tips")) == who->sections.end())
            return test::Answer::error(403, QStringLiteral("forbidden"));
        return tipsAnswer(session);
    });
}

} // namespace sample
