/*
 * Checks how the format functions turn money, room names, durations, instants and dates into text
 * for a given language and time zone, and how the minute ticker shares one timer among its
 * listeners. The fixture loads a test catalogue before each test, builds the language and zone
 * context that most of the functions take, and owns a fake clock. Ages and day names depend on
 * that clock, so a test that expects them sets the time first. Many expected strings are a key
 * with its arguments after a colon, such as ago_min:59, which shows which message was chosen apart
 * from its wording.
 */
#include "kit_test_util.h"
#include "l10n/format.h"

#include "platform/fake_clock.h"

#include <gtest/gtest.h>

using kittest::at;

namespace {

class FormatTest : public ::testing::Test {
protected:
    void SetUp() override { kittest::loadTestCatalog(); }

    // The zone defaults to UTC, so a test that names no zone can expect the same hours it wrote in
    // its ISO strings.
    format::Context ctx(const char* lang = "en", const char* zone = "UTC") const
    {
        return format::Context{L10n(QString::fromLatin1(lang)), QTimeZone(QByteArray(zone))};
    }
    // Sets the wall clock that ages are measured against. The ticker tests move the clock with
    // advance() instead, because they need the time in between to pass and timers to fire.
    void setNow(const char* iso) { m_clock.clock.setWallTime(at(iso)); }

    // A member rather than a local, so the fake clock is already in place when SetUp and the test
    // body run. Each test gets a new fixture, so a time set in one test does not carry over to the
    // next.
    platform::ScopedFakeClock m_clock;
};

TEST_F(FormatTest, MoneyWholeValuesHaveNoDecimalsOthersTwo)
{
    // Minus zero must lose its sign, and 1e15 must be written in plain digits, not with an
    // exponent. A value with a fraction gets exactly two decimals: 12.5 becomes 12.50, 1234567.891
    // is cut to .89, and 0.005 rounds up to 0.01.
    struct Case {
        double value;
        const char* currency;
        const char* expected;
    } cases[] = {
        {12, "", "12"},          {12.0, "USD", "12 USD"},       {12.5, "USD", "12.50 USD"},
        {0, "EUR", "0 EUR"},     {-0.0, "", "0"},               {-3, "", "-3"},
        {-3.75, "", "-3.75"},    {1234567.891, "", "1234567.89"}, {1e15, "", "1000000000000000"},
        {0.005, "", "0.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(format::money(c.value, QString::fromLatin1(c.currency)), QString::fromUtf8(c.expected));
    }
}

TEST_F(FormatTest, MoneyOfANonFiniteValueShowsADash)
{
    // The dash stands in for the number alone: the currency still follows it, and an empty
    // currency leaves no trailing space.
    EXPECT_EQ(format::money(std::numeric_limits<double>::quiet_NaN(), "USD"), QStringLiteral("\u2014 USD"));
    EXPECT_EQ(format::money(std::numeric_limits<double>::infinity(), ""), QStringLiteral("\u2014"));
}

TEST_F(FormatTest, RoomNameAddsTheRoomWordOnlyToBareRoomNumbers)
{
    const L10n en("en");
    // The near misses fix the rule's edges. Eight characters still count as a room number and nine
    // do not; a space, an underscore or a line break inside disqualifies it; and a guest name is
    // split off only by a dot with a space on both sides.
    struct Case {
        const char* text;
        bool prefixed;
    } cases[] = {
        {"101", true},          {"A-12", true},         {"101 · Anna", true},  {"12345678", true},
        {"123456789", false},   {"Suite 5", false},     {"101·Anna", false},   {"", false},
        {"Люкс", false},        {"101\n", false},       {"a_1", false},        {"101 ·", false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        // Takes the part before the first spaced dot, or the whole text if there is none. For "101
        // · Anna" the number is "101" and the tail " · Anna", so the expected text is
        // "room_label:101 · Anna".
        const QString number = text.section(QStringLiteral(" \u00B7 "), 0, 0);
        EXPECT_EQ(format::roomName(en, text),
                  c.prefixed ? QStringLiteral("room_label:") + number + text.mid(number.size()) : text);
    }
    EXPECT_EQ(format::roomOf(ctx("ru"), "204"), QStringLiteral("Номер 204"));
    // In a right-to-left language a room number with Latin letters is set
    // apart, so "A-12" does not read "12-A"; digits alone need nothing.
    const L10n ar("ar");
    // U+2068 opens a directional isolate and U+2069 closes it. Both are invisible on screen, so a
    // lost one shows up only in an exact comparison like this.
    EXPECT_EQ(format::roomName(ar, "A-12"), QStringLiteral("room \u2068A-12\u2069"));
    EXPECT_EQ(format::roomName(ar, "204"), QStringLiteral("room 204"));
}

TEST_F(FormatTest, RoomNameLetsTheLanguagePlaceTheNumber)
{
    // Only the number goes into the text; the rest of the title stays after it.
    EXPECT_EQ(format::roomOf(ctx("ja"), QString::fromUtf8("101 \u00B7 Anna")), QString::fromUtf8("101号室 \u00B7 Anna"));
    // The Japanese text puts its word after the number, so a prefix glued on in code would fail
    // here.
    EXPECT_EQ(format::roomOf(ctx("ja"), "A-12"), QString::fromUtf8("A-12号室"));
    EXPECT_EQ(format::roomOf(ctx("ru"), QString::fromUtf8("204 \u00B7 Ivanov")), QString::fromUtf8("Номер 204 \u00B7 Ivanov"));
}

TEST_F(FormatTest, SecondsTextPicksTheUnitByTheDuration)
{
    const L10n en("en");
    // Minutes begin at 60 and hours at 3600 seconds. Whole minutes drop the seconds, while hours
    // always carry their minutes and lose the seconds: 3661 gives 1,1. There is no unit for days,
    // so 90000 seconds stay 25 hours, and a negative duration counts as zero.
    struct Case {
        qint64 seconds;
        const char* expected;
    } cases[] = {
        {-5, "dur_sec:0"},        {0, "dur_sec:0"},         {59, "dur_sec:59"},        {60, "dur_min:1"},
        {61, "dur_min_sec:1,1"},  {3599, "dur_min_sec:59,59"}, {3600, "dur_hour:1,0"}, {3661, "dur_hour:1,1"},
        {90000, "dur_hour:25,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(format::secondsText(en, c.seconds), QString::fromLatin1(c.expected));
    }
}

TEST_F(FormatTest, AgoTextBoundaries)
{
    setNow("2026-03-05T12:00:00Z");
    // Ages round down. 59 seconds is still "just now" and 60 is one minute; 59 minutes 59 seconds
    // gives 59; 23 hours 59 minutes gives 23. At exactly 24 hours the text turns into a date,
    // which carries its year when that differs from the current one.
    struct Case {
        const char* time;
        const char* expected;
    } cases[] = {
        {"2026-03-05T11:59:01Z", "time_just_now"},
        {"2026-03-05T12:30:00Z", "time_just_now"}, // the future
        {"2026-03-05T11:59:00Z", "ago_min:1"},
        {"2026-03-05T11:00:01Z", "ago_min:59"},
        {"2026-03-04T12:01:00Z", "ago_hour:23"},
        {"2026-03-04T12:00:00Z", "Mar 4 12:00"},
        {"2025-12-31T09:30:00Z", "Dec 31, 2025 09:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(format::agoText(ctx(), at(c.time)), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(format::agoText(ctx(), std::nullopt), QStringLiteral("\u2014"));
}

TEST_F(FormatTest, AgeIsMeasuredOnTheDeviceClockButDatesOnTheHotelClock)
{
    // The first instant is more than 24 hours old, so it is shown as a date: 20:30 UTC plus nine
    // hours is 05:30 on the 4th. The second is 15 minutes old and reads the same in any zone.
    setNow("2026-03-05T12:00:00Z");
    // Two days old: the date is written on the hotel's clock (UTC+9).
    EXPECT_EQ(format::agoText(ctx("en", "Asia/Tokyo"), at("2026-03-03T20:30:00Z")), QStringLiteral("Mar 4 05:30"));
    // The age does not depend on the zone.
    EXPECT_EQ(format::agoText(ctx("en", "Asia/Tokyo"), at("2026-03-05T11:45:00Z")), QStringLiteral("ago_min:15"));
}

TEST_F(FormatTest, ShortTimeCompact)
{
    // 08:30 in the hotel (UTC+3).
    setNow("2026-03-05T05:30:00Z");
    const auto c = ctx("en", "Europe/Moscow");
    // Today is a Thursday. Six days back is still a Friday and can go by its name, but seven days
    // back is a Thursday again, so from there on the date is written. 02:10 UTC is 05:10 in
    // Moscow, over three hours ago but on the same day, so the clock time is enough.
    struct Case {
        const char* time;
        const char* expected;
    } cases[] = {
        {"2026-03-05T05:29:30Z", "time_now"},
        {"2026-03-05T06:00:00Z", "time_now"},   // the future, within the minute rule
        {"2026-03-05T02:10:00Z", "05:10"},      // same hotel day, more than an hour ago
        {"2026-03-04T15:00:00Z", "yesterday"},
        {"2026-03-02T10:00:00Z", "Mon"},        // three days back: the weekday
        {"2026-02-27T10:00:00Z", "Fri"},        // six days back
        {"2026-02-26T10:00:00Z", "Feb 26"},     // seven days back: the short date
        {"2025-12-01T10:00:00Z", "Dec 1, 2025"},
        {"2026-03-07T10:00:00Z", "time_now"},   // any later time counts as now (clock skew)
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.time);
        EXPECT_EQ(format::shortTime(c, at(k.time)), QString::fromUtf8(k.expected));
    }
    EXPECT_EQ(format::shortTime(c, std::nullopt), QString());

    // Yesterday evening on the hotel clock, seen 30 minutes later just after
    // midnight: the age wins over the day.
    setNow("2026-03-04T21:20:00Z"); // 00:20 on the 5th in Moscow
    EXPECT_EQ(format::shortTime(c, at("2026-03-04T20:50:00Z")), QStringLiteral("time_min:30"));
    // 22:50 on the 4th in Moscow is 90 minutes ago. Past the hour the minutes rule no longer
    // applies and the calendar day decides.
    EXPECT_EQ(format::shortTime(c, at("2026-03-04T19:50:00Z")), QStringLiteral("yesterday"));
}

TEST_F(FormatTest, DayLabelFollowsTheHotelDayNotTheDevice)
{
    // 23:30 UTC on the 5th is already the 6th at 08:30 in Tokyo.
    setNow("2026-03-05T23:30:00Z");
    const auto tokyo = ctx("en", "Asia/Tokyo");
    EXPECT_EQ(format::dayLabel(tokyo, at("2026-03-05T16:00:00Z")), QStringLiteral("today")); // 01:00 on the 6th
    EXPECT_EQ(format::dayLabel(tokyo, at("2026-03-05T14:00:00Z")), QStringLiteral("yesterday")); // 23:00 on the 5th
    EXPECT_EQ(format::dayLabel(tokyo, at("2026-03-06T16:00:00Z")), QStringLiteral("March 7")); // tomorrow
    EXPECT_EQ(format::dayLabel(tokyo, at("2026-03-03T16:00:00Z")), QStringLiteral("March 4"));
    // The year appears because it differs from the current one; the line above has the same day in
    // this year and goes without.
    EXPECT_EQ(format::dayLabel(tokyo, at("2025-03-03T16:00:00Z")), QStringLiteral("March 4, 2025"));
    // The same instants in UTC: the hotel's midnight is what counts.
    const auto utc = ctx("en", "UTC");
    // Midnight itself belongs to the new day and the second before it to the old one. Calendar
    // dates are compared, not hours passed: at 23:30 an instant more than 23 hours old is still
    // today.
    EXPECT_EQ(format::dayLabel(utc, at("2026-03-05T00:00:00Z")), QStringLiteral("today"));
    EXPECT_EQ(format::dayLabel(utc, at("2026-03-04T23:59:59Z")), QStringLiteral("yesterday"));
}

TEST_F(FormatTest, DndTimeNeverShowsAYear)
{
    setNow("2026-12-31T10:00:00Z");
    const auto c = ctx();
    EXPECT_EQ(format::dndTime(c, at("2026-12-31T18:45:00Z")), QStringLiteral("18:45"));
    // Tomorrow lies in another year and still gets none, unlike the dates in agoText.
    EXPECT_EQ(format::dndTime(c, at("2027-01-01T08:00:00Z")), QStringLiteral("Jan 1 08:00"));
    EXPECT_EQ(format::dndTime(c, at("2026-12-30T08:00:00Z")), QStringLiteral("Dec 30 08:00"));
    EXPECT_EQ(format::dndTime(c, std::nullopt), QString());
}

TEST_F(FormatTest, MissingValues)
{
    setNow("2026-03-05T12:00:00Z");
    // The two long texts mark a missing time with a dash, the three compact ones stay empty.
    EXPECT_EQ(format::fullDate(ctx(), std::nullopt), QStringLiteral("\u2014"));
    EXPECT_EQ(format::agoText(ctx(), std::nullopt), QStringLiteral("\u2014"));
    EXPECT_EQ(format::shortTime(ctx(), std::nullopt), QString());
    EXPECT_EQ(format::dndTime(ctx(), std::nullopt), QString());
    EXPECT_EQ(format::clockTime(ctx(), std::nullopt), QString());
}

TEST_F(FormatTest, DatesInSeveralLanguages)
{
    const auto t = at("2026-03-05T14:05:00Z");
    // Russian and Tajik have a narrow no-break space (U+202F) before the year sign, easily lost
    // when the string is retyped. Arabic expects its own digits in the date and in the clock time
    // alike.
    struct Case {
        const char* lang;
        const char* fullDate;
        const char* clock;
    } cases[] = {
        {"en", "Mar 5, 2026 14:05", "14:05"},
        {"ru", "5 мар. 2026\u202Fг. 14:05", "14:05"},
        {"tg", "5 мар. 2026\u202Fг. 14:05", "14:05"}, // Tajik dates are written as Russian
        {"de", "5. März 2026 14:05", "14:05"},
        {"ar", "٥ مارس ٢٠٢٦ ١٤:٠٥", "١٤:٠٥"},
        {"zh", "2026年3月5日 14:05", "14:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        EXPECT_EQ(format::fullDate(ctx(c.lang), t), QString::fromUtf8(c.fullDate));
        EXPECT_EQ(format::clockTime(ctx(c.lang), t), QString::fromUtf8(c.clock));
    }
    // The second argument names the wanted fields, not their layout: English turns yMMMMd into
    // "MMMM d, y" in its own order.
    EXPECT_EQ(format::pattern("tg", "MMMMd"), format::pattern("ru", "MMMMd"));
    EXPECT_EQ(format::pattern("en", "yMMMMd"), QStringLiteral("MMMM d, y"));
}

TEST_F(FormatTest, FullDateIsOnTheHotelClockFullDayIsTheDateAsGiven)
{
    const auto t = at("2026-03-05T22:30:00Z");
    EXPECT_EQ(format::fullDate(ctx("en", "Asia/Tokyo"), t), QStringLiteral("Mar 6, 2026 07:30"));
    EXPECT_EQ(format::fullDate(ctx("en", "America/New_York"), t), QStringLiteral("Mar 5, 2026 17:30"));
    // A QDate has no time and no zone, so the Tokyo zone must not move it to the 6th as it does
    // the instant above.
    EXPECT_EQ(format::fullDay(ctx("en", "Asia/Tokyo"), QDate(2026, 3, 5)), QStringLiteral("Mar 5, 2026"));
    EXPECT_EQ(format::fullDay(ctx("ru"), QDate(2026, 3, 5)), QStringLiteral("5 мар. 2026\u202Fг."));
}

TEST_F(FormatTest, ZoneChangeOverDaylightSavingKeepsTheWallClock)
{
    // New York moves to summer time on 2026-03-08 at 02:00.
    const auto ny = ctx("en", "America/New_York");
    // These instants are one minute apart. 06:59 UTC is 01:59 at five hours behind; 07:00 UTC is
    // 03:00 at four hours behind, and no time between 02:00 and 03:00 exists that night.
    EXPECT_EQ(format::clockTime(ny, at("2026-03-08T06:59:00Z")), QStringLiteral("01:59"));
    EXPECT_EQ(format::clockTime(ny, at("2026-03-08T07:00:00Z")), QStringLiteral("03:00"));
}

TEST_F(FormatTest, AnInvalidZoneMeansTheDevicesLocalTime)
{
    const auto t = at("2026-03-05T14:05:00Z");
    // Qt converts the same instant to the device's zone, so the expected text is right on a
    // machine in any zone.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
    const format::Context c{L10n("en"), QTimeZone()};
    EXPECT_EQ(format::clockTime(c, t), local.toString(QStringLiteral("HH:mm")));
}

TEST_F(FormatTest, TheHotelZoneComesFromItsSource)
{
    // The source is set through a free function and outlives the fixture, so this also relies on
    // no earlier test having left one behind.
    EXPECT_FALSE(format::hotelZone().isValid());
    format::setHotelZoneSource([] { return QTimeZone("Asia/Tokyo"); });
    EXPECT_EQ(format::contextOf(nullptr).zone.id(), QByteArray("Asia/Tokyo"));
    // Clearing the source brings back the invalid zone and leaves later tests the state this one
    // started from.
    format::setHotelZoneSource({});
    EXPECT_FALSE(format::hotelZone().isValid());
}

TEST_F(FormatTest, MinuteTickerRunsOneTimerWhileAnyoneListens)
{
    format::MinuteTicker ticker;
    int a = 0, b = 0;
    const auto idA = ticker.addListener([&] { ++a; });
    // The second listener joins halfway through the running minute. It shares the first one's
    // timer, so its first call comes after 30 seconds, not 60.
    m_clock.clock.advance(30'000);
    const auto idB = ticker.addListener([&] { ++b; });
    EXPECT_EQ(m_clock.clock.pending(), 1u);
    m_clock.clock.advance(30'000); // 60 s after the first listener
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    m_clock.clock.advance(60'000);
    EXPECT_EQ(a, 2);

    ticker.removeListener(idA);
    ticker.removeListener(idA); // a double removal must not stop b's ticks
    EXPECT_TRUE(ticker.isRunning());
    m_clock.clock.advance(60'000);
    EXPECT_EQ(b, 3);

    ticker.removeListener(idB);
    EXPECT_FALSE(ticker.isRunning());
    EXPECT_EQ(m_clock.clock.pending(), 0u);

    // After a full stop the minute starts afresh: nothing at 59,999 ms, a tick one millisecond
    // later. The count goes on from 2 because the first listener was removed before the third
    // tick.
    ticker.addListener([&] { ++a; });
    EXPECT_TRUE(ticker.isRunning());
    m_clock.clock.advance(59'999);
    EXPECT_EQ(a, 2);
    m_clock.clock.advance(1);
    EXPECT_EQ(a, 3);
}

TEST_F(FormatTest, MinuteTickerForgetsAListenerWithItsOwner)
{
    format::MinuteTicker ticker;
    int n = 0;
    {
        QObject owner;
        ticker.listen(&owner, [&] { ++n; });
        EXPECT_EQ(ticker.listenerCount(), 1);
    }
    EXPECT_EQ(ticker.listenerCount(), 0);
    EXPECT_FALSE(ticker.isRunning());
    // Two minutes would bring two calls if the listener had outlived its owner.
    m_clock.clock.advance(120'000);
    EXPECT_EQ(n, 0);
}

} // namespace

namespace {

TEST_F(FormatTest, RolesAndUnitsTheCatalogueDoesNotNameShowAsSent)
{
    ASSERT_TRUE(L10n::loadCatalogJson(R"json({"en": {"role_bar": "Bar", "role_owner": "Owner", "unit_kg": "kg"},
                                              "de": {"role_bar": "Bar (de)", "unit_kg": "kg (de)"}})json"));
    const L10n de("de");
    // "owner" has no German entry and takes the English one. "night_porter" and "tbsp" are in
    // neither language and come back unchanged.
    EXPECT_EQ(format::roleName(de, "bar"), "Bar (de)");
    EXPECT_EQ(format::roleName(de, "owner"), "Owner");
    // A word the client does not know is never looked up as a key.
    EXPECT_EQ(format::roleName(de, "night_porter"), "night_porter");
    EXPECT_EQ(format::roleName(de, ""), "");
    EXPECT_EQ(format::unitName(de, "kg"), "kg (de)");
    EXPECT_EQ(format::unitName(de, "tbsp"), "tbsp");
}

} // namespace
