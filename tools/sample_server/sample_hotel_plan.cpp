// The hotel's subscription: the plan page's answer, automatic renewal, the
// grace period, proration and plan changes, promo codes and requests for an
// individual plan; and the account's hotels with adding one.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <QDateTime>

#include <cmath>
#include <functional>

namespace sample {

namespace {

// The LL suffix makes products 64-bit: 40 days is 3,456,000,000 ms, which is more than a 32-bit
// int holds.
constexpr qint64 kDayMs = 24 * 3'600'000LL;

// The current time in milliseconds, the unit of m_plan.untilMs, so the two can be subtracted
// directly. Every date in this subject that depends on "now" goes through here.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::current().now().time_since_epoch())
        .count();
}

// Formats epoch milliseconds as UTC text, for example 0 as "1970-01-01T00:00:00.000Z". A missing
// time becomes JSON null, so the key stays in the answer.
test::Json isoOf(std::optional<qint64> ms)
{
    if (!ms)
        return nullptr;
    return str(QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC).toString(Qt::ISODateWithMs));
}

// Rounds an amount to two decimals, with halves going away from zero: 10.456 becomes 1046
// hundredths, then 10.46.
double cents(double value) { return std::round(value * 100.0) / 100.0; }

test::Answer refusal(const char* message) { return test::Answer::json({{"success", false}, {"message", message}}); }

// A null pointer counts as not the owner, so callers can pass the result of staff() without
// checking it first.
bool isOwner(const Staff* who) { return who && who->roleId == 1; }

} // namespace

// Finds an offer by a linear search and returns a pointer into m_subscription.offers, or nullptr
// for an unknown id. The pointer must not be kept across a change to that list.
const PlanOffer* SampleHotel::offer(int id) const
{
    for (const PlanOffer& o : m_subscription.offers)
        if (o.id == id)
            return &o;
    return nullptr;
}

// The monthly price of one hotel. A price stored for the hotel itself wins over the current plan's
// list price, which is why changePlan erases that entry and addHotel creates one. If the plan's id
// matches no offer, the price is 0.
double SampleHotel::monthlyOf(int companyId) const
{
    const auto it = m_subscription.hotelPrices.find(companyId);
    if (it != m_subscription.hotelPrices.end())
        return it->second;
    const PlanOffer* current = offer(m_plan.id);
    return current ? current->price : 0.0;
}

// Ties each endpoint and cabinet operation to its handler. The onSignedIn handlers get the whole
// request and check its method themselves; the onCabinet ones get parsed parameters, and the
// lambdas drop a third argument they do not need. All of them hold this, so the object must
// outlive their last call.
void SampleHotel::servePlan()
{
    onSignedIn("plan", std::bind_front(&SampleHotel::planPage, this));
    onSignedIn("plan_renew", std::bind_front(&SampleHotel::planRenew, this));
    onSignedIn("objects", std::bind_front(&SampleHotel::hotelObjects, this));
    onCabinet("activate-grace", [this](const Session& s, const test::Json& p, const auto&) { return takeGrace(s, p); });
    onCabinet("calcProrate", [this](const Session& s, const test::Json& p, const auto&) { return prorate(s, p); });
    onCabinet("changePlan", [this](const Session& s, const test::Json& p, const auto&) { return changePlan(s, p); });
    onCabinet("applyPromocode", [this](const Session& s, const test::Json& p, const auto&) { return applyPromo(s, p); });
    onCabinet("submit-sales-request",
              [this](const Session& s, const test::Json& p, const auto&) { return salesRequest(s, p); });
    onCabinet("add-object", [this](const Session& s, const test::Json& p, const auto&) { return addHotel(s, p); });
}

// Builds the plan page from the shared subscription and plan, with price and room count taken for
// the session's hotel. It changes nothing, so what it shows is whatever the last renewal, grace,
// promo or plan change left behind.
test::Answer SampleHotel::planPage(const Session& session, const test::Request& request) const
{
    if (request.method != "GET")
        return test::Answer::error(405, QStringLiteral("method_not_allowed"));
    const Subscription& sub = m_subscription;
    const PlanOffer* current = offer(m_plan.id);
    const double price = monthlyOf(session.companyId);
    int rooms = 0;
    for (const RoomRow& r : m_rooms)
        rooms += r.companyId == session.companyId ? 1 : 0;

    // Optional values such as next and room_limit are sent as null when unset. Grace is available
    // only while the plan is expired and the grace unused, the same two conditions takeGrace
    // checks.
    test::Json plan = {{"id", m_plan.id},
                       {"name", str(m_plan.name)},
                       {"name_ru", str(m_plan.nameRu)},
                       {"until", isoOf(m_plan.untilMs)},
                       {"expired", m_plan.expired},
                       {"trial", m_plan.trial},
                       {"next", sub.nextPlan ? test::Json(*sub.nextPlan) : test::Json(nullptr)},
                       {"price", price},
                       {"rooms", rooms},
                       {"room_limit", current && current->rooms ? test::Json(*current->rooms) : test::Json(nullptr)},
                       {"currency", str(sub.currency)},
                       {"exclusive", sub.exclusive},
                       {"discount", sub.discount},
                       {"grace", {{"used", sub.graceUsed}, {"available", m_plan.expired && !sub.graceUsed}}},
                       {"description", str(sub.description)},
                       {"description_ru", str(sub.descriptionRu)}};
    // An unset renewal means the plan has no automatic renewal to switch, and the key is then
    // missing. A renewal that is merely switched off is still sent, with "on" false.
    if (sub.renewal)
        plan["renewal"] = {{"on", *sub.renewal}, {"until", isoOf(m_plan.untilMs)}};

    test::Json plans = test::Json::array();
    for (const PlanOffer& o : sub.offers)
        plans.push_back({{"id", o.id},
                         {"name", str(o.name)},
                         {"name_ru", str(o.nameRu)},
                         {"price", o.price},
                         {"rooms", o.rooms ? test::Json(*o.rooms) : test::Json(nullptr)},
                         {"flex", o.flex},
                         {"per_room", o.perRoom}});
    test::Json periods = test::Json::array();
    for (const PayPeriodRow& p : sub.periods) {
        // The two percentages are applied one after the other, not added. At 19 a month, 12 months
        // give a full price of 228; with 20 off for the period and a discount of 10 the amount is
        // 228 * 0.8 * 0.9 = 164.16.
        const double full = cents(price * p.months);
        periods.push_back({{"months", p.months},
                           {"off", p.off},
                           {"amount", cents(full * (100 - p.off) / 100.0 * (100 - sub.discount) / 100.0)},
                           {"full", full}});
    }
    test::Json packs = test::Json::array();
    for (const auto& [mb, cost] : sub.storagePacks)
        packs.push_back({{"mb", mb}, {"price", cost}});
    test::Json answer = {
        {"plan", plan},
        {"plans", plans},
        {"periods", periods},
        {"storage",
         {{"unlimited", sub.storageUnlimited},
          {"used_mb", sub.storageUsedMb},
          {"max_mb", sub.storageMaxMb},
          {"packs", packs}}},
        {"objects", int(m_companies.size())},
    };
    // Three cases reach the page: no "ai" key when it is not shown, only "on": false when it is
    // shown but off, and the balances and packs when it is on.
    if (sub.aiShown) {
        test::Json ai = {{"on", sub.aiOn}};
        if (sub.aiOn) {
            ai["balance"] = sub.aiBalance;
            ai["spent_month"] = sub.aiSpentMonth;
            ai["free"] = sub.aiFree;
            ai["free_left"] = sub.aiFreeLeft;
            ai["paid_left"] = sub.aiPaidLeft;
            ai["renews"] = isoOf(nowMs() + 16 * kDayMs);
            test::Json amounts = test::Json::array();
            for (int a : sub.aiPacks)
                amounts.push_back(a);
            ai["packs"] = amounts;
        }
        answer["ai"] = ai;
    }
    return test::Answer::json(answer);
}

// Switches automatic renewal. The checks run from the request's form to the person's right to the
// plan's state, and the value is written only after all of them pass.
test::Answer SampleHotel::planRenew(const Session& session, const test::Request& request)
{
    if (request.method != "POST")
        return test::Answer::error(405, QStringLiteral("method_not_allowed"));
    const test::Json body = request.json();
    // The earlier tests guard the later ones: at() throws on a missing key, so contains must come
    // before it. A number or a text for "on" is refused, not converted.
    if (!body.is_object() || !body.contains("on") || !body.at("on").is_boolean())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    if (!isOwner(staff(session.staffId)))
        return test::Answer::error(403, QStringLiteral("forbidden"));
    // An empty optional is not the same as false: it marks a plan without the switch, and a
    // request cannot turn it into one that has it.
    if (!m_subscription.renewal)
        return test::Answer::json({{"success", false}, {"message", "This plan renews by hand."}});
    m_subscription.renewal = body.at("on").get<bool>();
    return test::Answer::json({{"success", true}});
}

// Lists the account's hotels with their counts and prices, and says whether another can be added.
// The session's hotel is only marked as current; the list itself is the same for every session.
test::Answer SampleHotel::hotelObjects(const Session& session, const test::Request& request) const
{
    if (request.method != "GET")
        return test::Answer::error(405, QStringLiteral("method_not_allowed"));
    const Subscription& sub = m_subscription;
    test::Json objects = test::Json::array();
    for (const Company& c : m_companies) {
        int rooms = 0, requests = 0, done = 0;
        for (const RoomRow& r : m_rooms)
            rooms += r.companyId == c.id ? 1 : 0;
        for (const GuestRequestRow& r : m_requests)
            if (r.companyId == c.id) {
                ++requests;
                done += r.status == 3 ? 1 : 0;
            }
        const bool signedIn = c.id == m_companies.front().id;
        const double monthly = monthlyOf(c.id);
        test::Json amounts = test::Json::object();
        // Prices are keyed by the number of months as text. At 19 a month, a 12-month period with
        // 20 off adds "12": 182.4.
        for (const PayPeriodRow& p : sub.periods)
            amounts[std::to_string(p.months)] = cents(monthly * p.months * (100 - p.off) / 100.0);
        // Stays null for every hotel but the first, and also when the plan's id matches no offer;
        // both cases fall back to the "Start" names.
        const PlanOffer* own = signedIn ? offer(m_plan.id) : nullptr;
        objects.push_back({{"id", c.id},
                           {"rooms", rooms},
                           {"requests", requests},
                           {"done", done},
                           {"name", str(c.name)},
                           {"plan", sub.exclusive && signedIn ? "exclusive" : str(own ? own->name : QStringLiteral("Start"))},
                           {"plan_ru", str(own ? own->nameRu : QString::fromUtf8("Старт"))},
                           {"main", signedIn},
                           {"current", c.id == session.companyId},
                           {"trial", signedIn && m_plan.trial},
                           {"expired", signedIn && m_plan.expired},
                           {"until", isoOf(signedIn ? m_plan.untilMs : std::optional<qint64>(nowMs() + 40 * kDayMs))},
                           {"monthly", monthly},
                           {"score", signedIn ? 4.66 : 0.0},
                           {"amounts", amounts}});
    }
    test::Json periods = test::Json::array();
    for (const PayPeriodRow& p : sub.periods)
        periods.push_back({{"months", p.months}, {"off", p.off}});
    // The first reason that applies wins, so an expired plan is reported as "expired" even at the
    // hotel limit. An empty gate means a hotel can be added. addHotel tests the same three
    // conditions again, so a change to one must be made in both.
    QString gate;
    if (m_plan.expired)
        gate = QStringLiteral("expired");
    else if (m_plan.trial)
        gate = QStringLiteral("not_paid");
    else if (int(m_companies.size()) >= sub.maxHotels)
        gate = QStringLiteral("limit");
    return test::Answer::json({{"objects", objects},
                               {"periods", periods},
                               {"can_add", gate.isEmpty()},
                               {"gate", str(gate)},
                               {"max", sub.maxHotels},
                               {"setup_days", 3},
                               {"currency", str(sub.currency)}});
}

// Reopens an expired plan for three days, once. The session must be the owner's.
test::Answer SampleHotel::takeGrace(const Session& session, const test::Json&)
{
    if (!isOwner(staff(session.staffId)))
        return test::Answer::json({{"success", false}, {"error", "forbidden"}});
    // Tested before the expiry, so someone who has had the grace gets "already_used" whether or
    // not the plan has expired again.
    if (m_subscription.graceUsed)
        return test::Answer::json({{"success", false}, {"error", "already_used"}});
    if (!m_plan.expired)
        return test::Answer::json({{"success", false}, {"error", "not_expired"}});
    m_subscription.graceUsed = true;
    m_plan.expired = false;
    // The three days run from now, not from the old end date, so a plan that expired long ago
    // still gets all of them.
    m_plan.untilMs = nowMs() + 3 * kDayMs;
    return test::Answer::json({{"success", true}});
}

// Quotes the price of moving to another plan without changing anything. The owner check is left to
// changePlan, so any signed-in member of staff can ask for a quote.
test::Answer SampleHotel::prorate(const Session& session, const test::Json& params) const
{
    const std::optional<qint64> id = intField(params, "plan");
    if (!id)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const PlanOffer* target = offer(int(*id));
    if (!target)
        return test::Answer::json({{"status", "not_found"}, {"message", "No such plan."}});
    // The rest of the paid time at the new price, less what it costs now.
    const double days =
        m_plan.untilMs && !m_plan.trial ? std::max<double>(0, double(*m_plan.untilMs - nowMs()) / kDayMs) : 30.0;
    // With 15 days left, going from 19 to 49 costs (49 - 19) * 15 / 30 = 15. A cheaper plan gives
    // a negative difference, which is raised to 0, so nothing is paid back.
    const double price = std::max(0.0, cents((target->price - monthlyOf(session.companyId)) * days / 30.0));
    // A trial has no paid time to set off, so the new plan's full monthly price is quoted instead.
    return test::Answer::json({{"new_price", m_plan.trial ? target->price : price}});
}

// Moves the account to another plan. Every check comes before the first write, so a refusal leaves
// the plan and prices as they were.
test::Answer SampleHotel::changePlan(const Session& session, const test::Json& params)
{
    const std::optional<qint64> id = intField(params, "plan");
    if (!id)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    if (!isOwner(staff(session.staffId)))
        return test::Answer::json({{"status", "error"}, {"message", "Only the owner can change the plan."}});
    const PlanOffer* target = offer(int(*id));
    if (!target)
        return test::Answer::json({{"status", "error"}, {"message", "No such plan."}});
    int rooms = 0;
    for (const RoomRow& r : m_rooms)
        rooms += r.companyId == session.companyId ? 1 : 0;
    // The limit itself is allowed: with a limit of 10, ten rooms pass and eleven are refused. An
    // offer without a limit accepts any number. The refusal sends back the actual room count.
    if (target->rooms && rooms > *target->rooms)
        return test::Answer::json({{"status", "error"}, {"error", "min_rooms"}, {"min_rooms", rooms}});
    m_plan.id = target->id;
    m_plan.name = target->name;
    m_plan.nameRu = target->nameRu;
    m_plan.trial = false;
    // Without this, monthlyOf would keep returning the hotel's own old price instead of the new
    // plan's. Erasing does nothing when the hotel had no entry.
    m_subscription.hotelPrices.erase(session.companyId);
    return test::Answer::json({{"status", "success"}, {"message", str(QStringLiteral("Your plan is now %1.").arg(target->name))}});
}

test::Answer SampleHotel::applyPromo(const Session&, const test::Json& params)
{
    const std::optional<QString> code = textField(params, "applyPromocode");
    if (!code)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    // Spaces around the code and its case do not matter, as long as the stored code is in
    // capitals. Once a discount is set, even the right code is refused with the same message, so
    // discounts cannot pile up.
    if (code->trimmed().toUpper() != m_subscription.promoCode || m_subscription.discount > 0)
        return refusal("This promo code is not valid.");
    // A percentage, which planPage takes off each period's amount after the period's own
    // reduction.
    m_subscription.discount = 10;
    return test::Answer::json(
        {{"success", true}, {"message", "Promo code applied"}, {"description", "10% off every payment of the plan"}});
}

test::Answer SampleHotel::salesRequest(const Session&, const test::Json& params)
{
    // A missing field or one of the wrong kind is a bad request, while an empty one gets a
    // readable refusal further down. This loop also makes it valid to dereference textField's
    // result there. The message may be empty.
    for (const char* key : {"company_name", "email", "phone", "message"})
        if (!textField(params, key))
            return test::Answer::error(400, QStringLiteral("bad_request"));
    if (!intField(params, "rooms"))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    if (textField(params, "company_name")->isEmpty() || textField(params, "email")->isEmpty()
        || textField(params, "phone")->isEmpty())
        return refusal("Please fill in the hotel's name, e-mail and telephone.");
    // The parameters are stored whole, including any keys not checked above.
    m_subscription.salesRequests.push_back(params);
    return test::Answer::json({{"success", true}});
}

// Adds a hotel to the account after checking the fields, the owner, the name, the plan's state and
// the e-mail, in that order. Nothing is stored until all of them pass.
test::Answer SampleHotel::addHotel(const Session& session, const test::Json& params)
{
    const std::optional<QString> name = textField(params, "object_name");
    // Testing name first also settles that params is an object, since textField returns nothing
    // otherwise. The inherit flag must be a real JSON boolean.
    if (!name || !textField(params, "object_email") || !textField(params, "object_password")
        || !params.contains("object_inherit") || !params.at("object_inherit").is_boolean())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    if (!isOwner(staff(session.staffId)))
        return refusal("Only the owner can add a hotel.");
    if (name->trimmed().isEmpty() || name->size() > 30)
        return refusal("The hotel's name must have 1 to 30 characters.");
    if (m_plan.expired || m_plan.trial || int(m_companies.size()) >= m_subscription.maxHotels)
        return refusal("No hotel can be added now.");
    // Without an e-mail the hotel has no sign-in of its own: it is managed
    // from this account only, as the form's hint tells the owner.
    const QString email = textField(params, "object_email")->trimmed();
    if (!email.isEmpty() && !email.contains(QLatin1Char('@')))
        return refusal("Please give a valid e-mail address.");
    int id = 0;
    // Takes the highest id in use, so the list need not be sorted: with ids 1 and 3 the new hotel
    // gets 5.
    for (const Company& c : m_companies)
        id = std::max(id, c.id);
    const Company& first = m_companies.front();
    // The new hotel takes its language, time zone and currency from the first one. Its third value
    // is the name in lower case with hyphens for spaces: "Grand Hotel" gives "grand-hotel".
    m_companies.push_back({id + 2, name->trimmed(), name->trimmed().toLower().replace(QLatin1Char(' '), QLatin1Char('-')),
                           first.lang, first.timezone, first.currency});
    // Gives the hotel a price of its own under the same id as above; without the entry monthlyOf
    // would charge it the current plan's price.
    m_subscription.hotelPrices[id + 2] = 19;
    return test::Answer::json({{"success", true}});
}

} // namespace sample
