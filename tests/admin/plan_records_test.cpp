// What the plan page and the hotels pages read from their answers, and the
// group payment's choice and totals: tables of answers, no server.
#include "plan_fixture.h"

#include "l10n/l10n.h"

#include <limits>
#include <utility>

namespace plantest {
namespace {

using models::AiBalance;
using models::HotelObject;
using models::HotelObjects;
using models::PayPeriod;
using models::PlanExtras;
using models::StorageInfo;

// A missing or unreadable field falls back to its default, 1 for months and 0 for the rest, so one
// bad value doesn't spoil the other fields of the entry.
TEST(PlanRecordsTest, PeriodsTakeIntegersTruncatedNumbersAndTexts)
{
    // The whole-number fields drop their fraction instead of rounding, so 12.9 months reads as 12
    // and 7.5 off as 7, while amount keeps its 99.5. Texts are read as numbers with the spaces
    // around them ignored, but a boolean is no number: off given as true stays 0.
    const struct {
        const char* name;
        Json entry;
        qint64 months, off;
        double amount, full;
    } cases[] = {
        {"empty", Json::object(), 1, 0, 0, 0},
        {"integers", {{"months", 6}, {"off", 15}, {"amount", 102}, {"full", 120}}, 6, 15, 102, 120},
        {"reals truncated", {{"months", 12.9}, {"off", 7.5}, {"amount", 99.5}}, 12, 7, 99.5, 0},
        {"texts", {{"months", "3"}, {"off", " 10 "}, {"amount", "44.1"}, {"full", "49"}}, 3, 10, 44.1, 49},
        {"junk", {{"months", "three"}, {"off", true}, {"amount", "x"}}, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PayPeriod p = PayPeriod::fromJson(c.entry);
        EXPECT_EQ(p.months, c.months);
        EXPECT_EQ(p.off, c.off);
        EXPECT_DOUBLE_EQ(p.amount, c.amount);
        EXPECT_DOUBLE_EQ(p.full, c.full);
    }
}

TEST(PlanRecordsTest, AssistantPacksAboveZeroOnlyInTheirOrder)
{
    // Of the six packs, 0, -3 and "x" drop out, "10" is read as a number and 2.9 is cut to 2. An
    // unreadable renewal date leaves the field unset and the rest of the record still loads.
    const AiBalance ai = AiBalance::fromJson(
        {{"on", true}, {"balance", 0}, {"packs", {0, 5, "10", -3, "x", 2.9}}, {"renews", "not a date"}});
    EXPECT_TRUE(ai.present);
    EXPECT_TRUE(ai.empty());
    EXPECT_EQ(ai.packs, (QList<qint64>{5, 10, 2}));
    EXPECT_FALSE(ai.renews.has_value());
    EXPECT_FALSE(AiBalance::fromJson(Json::object()).present);
    // A balance is kept with its fraction: cut to a whole number, 0.01 would count as used up.
    // Switched off, the assistant isn't reported as empty even with no balance given.
    EXPECT_FALSE(AiBalance::fromJson({{"on", true}, {"balance", 0.01}}).empty());
    EXPECT_FALSE(AiBalance::fromJson({{"on", false}}).empty());
}

TEST(PlanRecordsTest, StoragePacksInWholeGigabytesAndOnlyWhenTheyCanBeBought)
{
    // A pack needs both a size above zero and a price. That leaves 2000, 2500 and 1499; the
    // entries with size 0, no price, a text for size or no object at all are skipped.
    const StorageInfo s = StorageInfo::fromJson({{"used_mb", 812.44},
                                                 {"max_mb", 1000},
                                                 {"packs",
                                                  {{{"mb", 2000}, {"price", 3}},
                                                   {{"mb", 2500}, {"price", "6"}},
                                                   {{"mb", 1499}, {"price", 2}},
                                                   {{"mb", 0}, {"price", 2}},
                                                   {{"mb", 1000}},
                                                   {{"mb", "lots"}, {"price", 4}},
                                                   "not a pack"}}});
    // An assertion that stops the test, since the lines below index into the list.
    ASSERT_EQ(s.packs.size(), 3);
    EXPECT_EQ(s.packs[0].gigabytes(), 2);
    EXPECT_EQ(s.packs[1].gigabytes(), 3);
    EXPECT_EQ(s.packs[1].price, 6);
    EXPECT_EQ(s.packs[2].gigabytes(), 1);
    // The request carries the exact 2500 megabytes, not the 3 gigabytes shown for them, and the
    // price goes out as a number though it came as a text.
    EXPECT_EQ(PlanScreenState::addonRequest(s.packs[1]), (Json{{"kind", "addon"}, {"mb", 2500}, {"price", 6}}));
    EXPECT_TRUE(s.present);
    EXPECT_FALSE(StorageInfo::fromJson(Json::array()).present);

    // Sizes near the ends of the range round without overflowing.
    const qint64 top = std::numeric_limits<qint64>::max();
    const qint64 bottom = std::numeric_limits<qint64>::min();
    // Rounding goes to the nearest thousand with halves upward, also below zero: -1500 gives -1
    // and -1501 gives -2. The largest value ends in 807 and so rounds up; 308 less ends in 499 and
    // rounds down. Adding 500 before dividing would overflow at the top.
    const std::pair<qint64, qint64> sizes[] = {
        {499, 0},   {500, 1},  {1499, 1},  {-1400, -1}, {-1500, -1}, {-1501, -2},
        {top, top / 1000 + 1}, {top - 308, top / 1000}, {bottom, bottom / 1000 - 1},
    };
    for (const auto& [mb, gb] : sizes) {
        SCOPED_TRACE(mb);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((models::StoragePack{mb, 1}.gigabytes()), gb);
    }
}

TEST(PlanRecordsTest, ThePlansOwnExtrasAndTheirDefaults)
{
    const PlanExtras none = PlanExtras::fromJson(Json::object());
    EXPECT_EQ(none.currency, QStringLiteral("$"));
    EXPECT_EQ(none.objects, 1);
    EXPECT_FALSE(none.exclusive);
    EXPECT_TRUE(none.periods.isEmpty());
    // The currency, discount, grace and descriptions sit under "plan", while periods and objects
    // are read from the top level. The number 1 counts as true for exclusive.
    const PlanExtras x = PlanExtras::fromJson(
        {{"plan",
          {{"currency", "EUR"},
           {"exclusive", 1},
           {"discount", "7.5"},
           {"grace", {{"used", true}, {"available", false}}},
           {"description", "Everything"},
           {"description_ru", nullptr}}},
         {"periods", {{{"months", 1}}, "odd"}},
         {"objects", "3"}});
    EXPECT_EQ(x.currency, QStringLiteral("EUR"));
    EXPECT_TRUE(x.exclusive);
    EXPECT_DOUBLE_EQ(x.discount, 7.5);
    EXPECT_TRUE(x.graceUsed);
    EXPECT_FALSE(x.graceAvailable);
    EXPECT_EQ(x.objects, 3);
    // Unlike a storage pack, a period that is no object isn't skipped: "odd" becomes an entry with
    // the defaults, hence 1 month.
    ASSERT_EQ(x.periods.size(), 2);
    EXPECT_EQ(x.periods[1].months, 1);
    // Russian has no fallback to the other description.
    EXPECT_EQ(x.descriptionIn(QStringLiteral("en")), QStringLiteral("Everything"));
    EXPECT_EQ(x.descriptionIn(QStringLiteral("ru")), QString());
    EXPECT_EQ(PlanExtras::fromJson({{"plan", {{"currency", 5}}}}).currency, QStringLiteral("$"));
}

// A list entry that is no object, here the 7, still yields a hotel, with id 0 and an empty name.
TEST(PlanRecordsTest, HotelsAnswerTakesItsDefaultsForMissingKeys)
{
    const HotelObjects o = HotelObjects::fromJson(
        {{"objects",
          {{{"id", 12}, {"name", "Seaside"}, {"amounts", {{"3", 120}, {"x", 5}, {"12", "400.5"}}}, {"score", 4.66}},
           7}}});
    EXPECT_EQ(o.max, 25);
    EXPECT_EQ(o.setupDays, 3);
    EXPECT_EQ(o.currency, QStringLiteral("$"));
    EXPECT_FALSE(o.canAdd);
    ASSERT_EQ(o.objects.size(), 2);
    const HotelObject& h = o.objects[0];
    EXPECT_DOUBLE_EQ(h.amountFor(3), 120);
    EXPECT_DOUBLE_EQ(h.amountFor(12), 400.5);
    EXPECT_DOUBLE_EQ(h.amountFor(0), 5); // a key that is no number counts as 0 months
    // A period without a price gives 0, the same as a price of zero, so callers can't tell the two
    // apart.
    EXPECT_DOUBLE_EQ(h.amountFor(6), 0);
    EXPECT_EQ(o.objects[1].id, 0);
    EXPECT_TRUE(o.objects[1].name.isEmpty());
}

// Gate names match by exact case, and an unknown one gives an empty text.
TEST(PlanRecordsTest, GateTextsAndPlanNames)
{
    shelltest::loadTexts();
    const L10n en(QStringLiteral("en"));
    const struct {
        const char* gate;
        const char* key; // nullptr: no text
    } gates[] = {{"not_paid", "object_gate_not_paid"}, {"expired", "object_gate_expired"}, {"limit", "object_gate_limit"},
                 {"Limit", nullptr},         {"", nullptr},                        {"other", nullptr}};
    for (const auto& c : gates) {
        SCOPED_TRACE(c.gate);
        const QString text = ObjectsScreenState::gateText(en, QString::fromLatin1(c.gate), 7);
        EXPECT_EQ(text, c.key ? en.t(QString::fromLatin1(c.key), {{QStringLiteral("n"), 7}}) : QString());
    }
    // The table builds its expected text with the same call, so it would pass even if the text
    // left the number out. This line checks that the 7 is really there.
    EXPECT_TRUE(ObjectsScreenState::gateText(en, QStringLiteral("limit"), 7).contains(QLatin1Char('7')));

    const L10n ru(QStringLiteral("ru"));
    HotelObject h;
    h.plan = QStringLiteral("Business");
    h.planRu = QString::fromUtf8("Бизнес");
    EXPECT_EQ(ObjectsScreenState::planName(en, h), QStringLiteral("Business"));
    EXPECT_EQ(ObjectsScreenState::planName(ru, h), QString::fromUtf8("Бизнес"));
    // Without a Russian name the plan's other name is used, unlike the plan description, which
    // stays empty.
    h.planRu.clear();
    EXPECT_EQ(ObjectsScreenState::planName(ru, h), QStringLiteral("Business"));
    // This value is a keyword, not a name to show: both languages replace it with their own
    // translated text.
    h.plan = QStringLiteral("exclusive");
    EXPECT_EQ(ObjectsScreenState::planName(en, h), en.t(QStringLiteral("plan_exclusive")));
    EXPECT_EQ(ObjectsScreenState::planName(ru, h), ru.t(QStringLiteral("plan_exclusive")));
}

// The amounts are keyed by months. A monthly price of 0 makes a hotel that can't be chosen for the
// group payment.
HotelObject hotel(qint64 id, double monthly, QMap<qint64, double> amounts = {})
{
    HotelObject h;
    h.id = id;
    h.monthly = monthly;
    h.amounts = std::move(amounts);
    return h;
}

TEST(GroupPayStateTest, PricedHotelsFirstInListOrderThenEachTickAtTheEnd)
{
    GroupPayState s({hotel(5, 19), hotel(7, 0), hotel(3, 49), hotel(9, 10)}, {}, QStringLiteral("$"));
    EXPECT_EQ(s.selected(), (QList<qint64>{5, 3, 9}));
    // Unticking 5 leaves 3, 9; ticking it again appends it, giving 3, 9, 5 rather than its old
    // first place. The ticks for 7 and 42 change nothing.
    s.setTicked(5, false);
    s.setTicked(7, true); // priced 0: cannot be ticked
    s.setTicked(5, true);
    s.setTicked(42, true); // not a hotel of the list
    EXPECT_EQ(s.selected(), (QList<qint64>{3, 9, 5}));
    s.setTicked(3, false);
    s.setTicked(9, false);
    s.setTicked(5, false);
    EXPECT_FALSE(s.payable());
}

TEST(GroupPayStateTest, TotalsCountAMissingAmountAsZero)
{
    GroupPayState s({hotel(1, 20, {{3, 54}, {12, 180}}), hotel(2, 10, {{12, 84}}), hotel(3, 0, {{3, 99}})}, {},
                    QStringLiteral("$"));
    EXPECT_DOUBLE_EQ(s.sum(3), 54);   // hotel 2 has no 3-month price, hotel 3 is not chosen
    EXPECT_DOUBLE_EQ(s.sum(12), 264);
    // The full price comes from the monthly prices of the chosen hotels, (20 + 10) * 3 = 90, so
    // hotel 2 counts here though it adds nothing to the 3-month sum.
    EXPECT_DOUBLE_EQ(s.full(3), 90);
    EXPECT_DOUBLE_EQ(s.sum(6), 0);
    EXPECT_EQ(s.money(12.5), QStringLiteral("12.50 $"));
}

// Three months is the preferred start. When it isn't offered, the first offered period is taken,
// so 6 and 12 settle on 6.
TEST(GroupPayStateTest, ThePeriodIsSettledToAnOfferedOne)
{
    const struct {
        const char* name;
        QList<PayPeriod> given;
        QList<qint64> months;
        qint64 period;
    } cases[] = {
        {"none given: the built-in four", {}, {1, 3, 6, 12}, 3},
        {"three offered", {PayPeriod{1, 0}, PayPeriod{3, 5}}, {1, 3}, 3},
        {"three not offered", {PayPeriod{6, 10}, PayPeriod{12, 20}}, {6, 12}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupPayState s({hotel(1, 10)}, c.given, QStringLiteral("$"));
        QList<qint64> months;
        for (const PayPeriod& p : s.periods())
            months << p.months;
        EXPECT_EQ(months, c.months);
        EXPECT_EQ(s.period(), c.period);
    }
    // The built-in discounts line up with the months 1, 3, 6 and 12, and they are there even with
    // no hotels.
    GroupPayState builtIn({}, {}, QStringLiteral("$"));
    QList<qint64> offs;
    for (const PayPeriod& p : builtIn.periods())
        offs << p.off;
    EXPECT_EQ(offs, (QList<qint64>{0, 10, 20, 30}));
}

} // namespace
} // namespace plantest
