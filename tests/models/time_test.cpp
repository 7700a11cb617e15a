// The ISO-8601 reader behind asTime: the accepted grammar, microseconds, zones,
// and zone-less texts placed in this computer's zone.
#include "models/coerce.h"
#include "models/time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using models::Json;

namespace {

// Checks the time reader by a round trip: a text is wrapped in Json, read by models::asTime, and
// the result is printed by toIsoUtc, so the tables compare plain UTC strings. A refused text comes
// out as no value, which lets accepted and refused rows share one table and one comparison.
// Zone-less texts depend on the process's TZ variable, so they are tested in a fixture that
// changes it and puts it back. The last test builds time points directly and checks the printer
// without the reader.
std::optional<std::string> utc(const Json& v)
{
    const auto t = models::asTime(v);
    if (!t)
        return std::nullopt;
    return models::toIsoUtc(*t);
}

struct TimeCase {
    const char* in;
    std::optional<std::string> out; // UTC, or none
};

TEST(IsoTime, GrammarWithZones)
{
    // An offset is subtracted to get UTC: 10:20:30 at -0130 becomes 11:50:30, and 00:10 at +05:45
    // falls back to 18:25 on the day before. Fraction digits are decimal places, not a count, so
    // .5 is 500 milliseconds. Hour 24 means midnight at the end of the day and rolls the date
    // over, but 24:00:01 is refused. Most refused rows differ from an accepted one in a single
    // detail.
    const TimeCase cases[] = {
        {"2024-03-05T10:20:30Z", "2024-03-05T10:20:30.000Z"},
        {"2024-03-05T10:20:30.123456Z", "2024-03-05T10:20:30.123456Z"},
        {"2024-03-05T10:20:30.1234569Z", "2024-03-05T10:20:30.123456Z"}, // beyond six digits: ignored
        {"2024-03-05T10:20:30.5Z", "2024-03-05T10:20:30.500Z"},
        {"2024-03-05T10:20:30,25Z", "2024-03-05T10:20:30.250Z"},
        {"20240305T102030Z", "2024-03-05T10:20:30.000Z"},
        {"2024-03-05 10:20:30Z", "2024-03-05T10:20:30.000Z"},
        {"2024-03-05T10:20:30 Z", "2024-03-05T10:20:30.000Z"},
        {"2024-03-05T10:20:30z", "2024-03-05T10:20:30.000Z"},
        {"2024-03-05T10:20:30+02:00", "2024-03-05T08:20:30.000Z"},
        {"2024-03-05T10:20:30-0130", "2024-03-05T11:50:30.000Z"},
        {"2024-03-05T10:20:30 +02", "2024-03-05T08:20:30.000Z"},
        {"2024-03-05T00:10:00+05:45", "2024-03-04T18:25:00.000Z"},
        {"2024-03-05T10Z", "2024-03-05T10:00:00.000Z"},
        {"2024-03-05T1020Z", "2024-03-05T10:20:00.000Z"},
        {"2024-0305T10:20Z", "2024-03-05T10:20:00.000Z"},
        {"+2024-03-05T10:20:30Z", "2024-03-05T10:20:30.000Z"},
        {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00.000Z"},
        {"2024-03-05T24:00Z", "2024-03-06T00:00:00.000Z"},
        {"-000001-01-01T00:00:00Z", "-000001-01-01T00:00:00.000Z"},
        {"012345-06-07T00:00:00Z", "+012345-06-07T00:00:00.000Z"},
        {"1969-12-31T23:59:59.999999Z", "1969-12-31T23:59:59.999999Z"},
        // Refused.
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"2024-3-5", std::nullopt},
        {"24-03-05", std::nullopt},
        {"2024-03-05Z", std::nullopt},
        {"2024-03-05t10:20Z", std::nullopt},
        {"2024-03-05T10:20:30.Z", std::nullopt},
        {"2024-03-05T10:20:30Z ", std::nullopt},
        {" 2024-03-05T10:20:30Z", std::nullopt},
        {"2024-03-05T10:20:30+02:00:00", std::nullopt},
        {"2024-03-05T10:20:30+2", std::nullopt},
        {"2024-03-05T10:20:30+24:00", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2024-13-01T00:00:00Z", std::nullopt},
        {"2024-00-10T00:00:00Z", std::nullopt},
        {"2024-04-31T00:00:00Z", std::nullopt},
        {"2024-03-05T25:00Z", std::nullopt},
        {"2024-03-05T24:00:01Z", std::nullopt},
        {"2024-03-05T10:60Z", std::nullopt},
        {"2024-03-05T10:20:61Z", std::nullopt},
        {"0000000-01-01T00:00:00Z", std::nullopt}, // seven-digit year
        {"999999-12-31T00:00:00Z", std::nullopt},  // beyond 100,000,000 days
        {"-999999-01-01T00:00:00Z", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Both sides are optionals, so a refusal where a time is due fails here just as a time
        // where a refusal is due does.
        EXPECT_EQ(utc(Json(c.in)), c.out);
    }
}

TEST(IsoTime, ValuesThatAreNotTextOrEmptyGiveNone)
{
    EXPECT_FALSE(models::asTime(Json()));
    EXPECT_FALSE(models::asTime(Json(true)));
    EXPECT_FALSE(models::asTime(Json::array()));
    // Being a number is not what rules this out, since 20240305 is read as a date further down;
    // 1.5 just gives no time.
    EXPECT_FALSE(models::asTime(Json(1.5)));
}

// Zone-less texts are wall-clock times of this computer's zone; the test puts
// the process in a zone with a quarter-hour offset and no daylight saving.
class LocalIsoTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied because the pointer from getenv may not survive the change of the
        // variable that follows.
        if (const char* tz = std::getenv("TZ"))
            m_saved = tz;
        qputenv("TZ", "Asia/Kathmandu");
        // The C library keeps its own zone data, which tzset refreshes from TZ.
        tzset();
    }
    void TearDown() override
    {
        // An unset variable is removed again rather than set to empty, which is a different state.
        if (m_saved)
            qputenv("TZ", m_saved->c_str());
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_saved;
};

TEST_F(LocalIsoTime, TextsWithoutZoneAreLocalWallClock)
{
    // The zone is 5:45 ahead of UTC: 10:20:30 gives 04:35:30, and a bare date is local midnight,
    // 18:15 UTC on the day before. 24:00 on the 5th is local midnight of the 6th, hence 18:15 on
    // the 5th.
    const TimeCase cases[] = {
        {"2024-03-05T10:20:30", "2024-03-05T04:35:30.000Z"},
        {"2024-03-05T10:20:30.000250", "2024-03-05T04:35:30.000250Z"},
        {"2024-03-05 10:20", "2024-03-05T04:35:00.000Z"},
        {"2024-03-05", "2024-03-04T18:15:00.000Z"},
        {"20240305", "2024-03-04T18:15:00.000Z"},
        {"2024-03-05T24:00", "2024-03-05T18:15:00.000Z"},
        // The same time with a designator is an instant, whatever the zone.
        {"2024-03-05T10:20:30Z", "2024-03-05T10:20:30.000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(utc(Json(c.in)), c.out);
    }
    // A number reads through its text form: 20240305 is a compact date.
    EXPECT_EQ(utc(Json(20240305)), "2024-03-04T18:15:00.000Z");
}

TEST(IsoTime, UtcTextShowsMicrosecondsOnlyWhenThere)
{
    using namespace std::chrono;
    const models::Time t{sys_days{year{2025} / 2 / 11}.time_since_epoch() + hours{9} + microseconds{512345}};
    EXPECT_EQ(models::toIsoUtc(t), "2025-02-11T09:00:00.512345Z");
    // Taking away 345 leaves 512000 microseconds, a whole number of milliseconds, so three digits
    // are enough.
    EXPECT_EQ(models::toIsoUtc(t - microseconds{345}), "2025-02-11T09:00:00.512Z");
    EXPECT_EQ(models::toIsoUtc(models::Time{}), "1970-01-01T00:00:00.000Z");
    // One microsecond before the epoch belongs to the previous second; rounding toward zero would
    // put it in the wrong one.
    EXPECT_EQ(models::toIsoUtc(models::Time{microseconds{-1}}), "1969-12-31T23:59:59.999999Z");
}

} // namespace
