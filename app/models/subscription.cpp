/*
 * Reads the subscription answers into records: PlanExtras for the plan with its storage and AI
 * balance, HotelObjects for the list of objects with their prices. Both go through the same period
 * reader and the same lenient coercions, but texts pass through textOnly, which is stricter than
 * asStr. A missing section needs no check by the caller, because member() of a missing value is
 * null again and the coercions turn that into defaults. Packs that could not be bought are dropped
 * while reading, so the lists hold usable entries alone.
 */
#include "models/subscription.h"

#include "models/coerce.h"

#include <cmath>

namespace models {

namespace {

// A text of the answer; anything else (a number included) is missing.
std::optional<QString> textOnly(const Json& v)
{
    // asStr would turn the number 5 into "5"; here it is none, so a currency sent as a number
    // falls back to "$". An empty text is still a text and is kept.
    if (!v.is_string())
        return std::nullopt;
    return QString::fromStdString(v.get<std::string>());
}

QList<PayPeriod> periodList(const Json& v)
{
    return recordList<PayPeriod>(v);
}

} // namespace

PayPeriod PayPeriod::fromJson(const Json& v)
{
    PayPeriod p;
    p.months = asInt(member(v, "months")).value_or(1);
    p.off = asInt(member(v, "off")).value_or(0);
    p.amount = asDouble(member(v, "amount"));
    p.full = asDouble(member(v, "full"));
    return p;
}

QList<PayPeriod> builtInGroupPeriods()
{
    return {PayPeriod{1, 0}, PayPeriod{3, 10}, PayPeriod{6, 20}, PayPeriod{12, 30}};
}

StoragePack StoragePack::fromJson(const Json& v)
{
    // Both stay optional, so a missing size or price can be told from 0; gigabytes() then counts a
    // missing size as 0.
    return StoragePack{asInt(member(v, "mb")), asInt(member(v, "price"))};
}

qint64 StoragePack::gigabytes() const
{
    // Whole megabytes: the half is exact, so rounding half up needs no reals;
    // and no sum either, which would overflow near the top of the range.
    const qint64 m = mb.value_or(0);
    // Division truncates toward zero, so the remainder decides the step: 1500 gives 1 and 500,
    // hence 2, and 2499 gives 2 and 499, hence 2. Below zero a half also goes up: -1500 gives -1
    // and -500, hence -1, while -1501 gives -2.
    const qint64 whole = m / 1000;
    const qint64 rest = m % 1000; // of the sign of m
    return rest >= 500 ? whole + 1 : rest < -500 ? whole - 1 : whole;
}

StorageInfo StorageInfo::fromJson(const Json& v)
{
    StorageInfo s;
    const Json map = asMap(v);
    // asMap makes an empty object of anything that is not one, so null, a list and {} all leave
    // present false.
    s.present = !map.empty();
    s.unlimited = asBool(member(map, "unlimited"));
    s.usedMb = asDouble(member(map, "used_mb"));
    s.maxMb = asInt(member(map, "max_mb")).value_or(0);
    // A pack without a positive size and price could only send an empty
    // checkout: it is not offered.
    for (const StoragePack& pack : recordList<StoragePack>(member(map, "packs")))
        if (pack.offerable())
            s.packs.append(pack);
    return s;
}

AiBalance AiBalance::fromJson(const Json& v)
{
    AiBalance a;
    const Json map = asMap(v);
    a.present = !map.empty();
    a.on = asBool(member(map, "on"));
    a.balance = asDouble(member(map, "balance"));
    a.spentMonth = asDouble(member(map, "spent_month"));
    a.free = asDouble(member(map, "free"));
    a.freeLeft = asDouble(member(map, "free_left"));
    a.paidLeft = asDouble(member(map, "paid_left"));
    // asTime alone would first turn a number into text and try to read that as a time; the check
    // leaves such a value as none.
    a.renews = member(map, "renews").is_string() ? asTime(member(map, "renews")) : std::nullopt;
    for (const Json& amount : asList(member(map, "packs"))) {
        const qint64 n = asInt(amount).value_or(0);
        // Entries that are no integer became 0 above and drop out here with zero and negative
        // ones: 500, "1000", null, -5 leaves 500 and 1000, in that order.
        if (n > 0)
            a.packs.append(n);
    }
    return a;
}

PlanExtras PlanExtras::fromJson(const Json& answer)
{
    PlanExtras e;
    const Json plan = asMap(member(answer, "plan"));
    e.currency = textOnly(member(plan, "currency")).value_or(QStringLiteral("$"));
    e.exclusive = asBool(member(plan, "exclusive"));
    e.discount = asDouble(member(plan, "discount"));
    const Json grace = asMap(member(plan, "grace"));
    e.graceUsed = asBool(member(grace, "used"));
    e.graceAvailable = asBool(member(grace, "available"));
    e.description = textOnly(member(plan, "description"));
    e.descriptionRu = textOnly(member(plan, "description_ru"));
    e.periods = periodList(member(answer, "periods"));
    e.storage = StorageInfo::fromJson(member(answer, "storage"));
    // The default stands in for a missing or unreadable count only; a 0 that was sent stays 0.
    e.objects = asInt(member(answer, "objects")).value_or(1);
    e.ai = AiBalance::fromJson(member(answer, "ai"));
    return e;
}

QString PlanExtras::descriptionIn(const QString& lang) const
{
    // One language does not stand in for the other: "ru" without a Russian text gives an empty
    // string, and every other language code takes the general description.
    return (lang == QLatin1String("ru") ? descriptionRu : description).value_or(QString());
}

HotelObject HotelObject::fromJson(const Json& v)
{
    HotelObject h;
    h.id = asInt(member(v, "id")).value_or(0);
    h.rooms = asInt(member(v, "rooms")).value_or(0);
    h.requests = asInt(member(v, "requests")).value_or(0);
    h.done = asInt(member(v, "done")).value_or(0);
    h.name = textOnly(member(v, "name")).value_or(QString());
    h.plan = textOnly(member(v, "plan")).value_or(QString());
    h.planRu = textOnly(member(v, "plan_ru")).value_or(QString());
    h.main = asBool(member(v, "main"));
    h.current = asBool(member(v, "current"));
    h.trial = asBool(member(v, "trial"));
    h.expired = asBool(member(v, "expired"));
    h.until = asTime(member(v, "until"));
    h.monthly = asDouble(member(v, "monthly"));
    h.score = asDouble(member(v, "score"));
    const Json& amounts = member(v, "amounts");
    // The check must come first, since key() throws on the iterator of an array. JSON keys are
    // texts, so each is wrapped as a value for asInt to parse: {"3": 270} is stored as 3 with
    // 270.0, and a key that is no integer goes under 0.
    if (amounts.is_object())
        for (auto it = amounts.begin(); it != amounts.end(); ++it)
            h.amounts.insert(asInt(Json(it.key())).value_or(0), asDouble(it.value()));
    return h;
}

HotelObjects HotelObjects::fromJson(const Json& answer)
{
    HotelObjects o;
    o.objects = recordList<HotelObject>(member(answer, "objects"));
    o.periods = periodList(member(answer, "periods"));
    o.canAdd = asBool(member(answer, "can_add"));
    o.gate = textOnly(member(answer, "gate")).value_or(QString());
    o.max = asInt(member(answer, "max")).value_or(25);
    o.setupDays = asInt(member(answer, "setup_days")).value_or(3);
    o.currency = textOnly(member(answer, "currency")).value_or(QStringLiteral("$"));
    return o;
}

} // namespace models
