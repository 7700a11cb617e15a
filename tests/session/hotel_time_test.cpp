// The hotel's wall clock.
#include "l10n/hotel_time.h"

#include "platform/fake_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace std::chrono;

// The computer's zone for the duration of a test.
class LocalZone {
public:
    // The old value is copied before it is overwritten. The C library keeps the zone it has read,
    // so tzset() must follow each change of the variable.
    explicit LocalZone(const char* tz) : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~LocalZone()
    {
        // An unset variable was read as an empty array. It is removed again, since an empty TZ
        // does not mean the same as none.
        if (m_old.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_old);
        tzset();
        // The hotel's zone is shared by the whole process; clearing it keeps a test's zone from
        // leaking into the next one.
        HotelTime::setZone(QString());
    }

private:
    QByteArray m_old;
};

// The fields are read as UTC, whatever zone the computer is in.
models::Time at(int y, unsigned mo, unsigned d, int h, int mi, int s, int micros = 0)
{
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} + microseconds{micros};
}

// The expected wall reading, labelled UTC so that no daylight saving rule of the computer can
// shift it. QDateTime compares moments, so the result of wall() has to carry its fields in the
// same way.
QDateTime fields(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

TEST(HotelTime, FollowsTheHotelsZoneAndFallsBackToLocalTime)
{
    LocalZone local("UTC");
    // The 250,000 microseconds are there to tell the two paths apart: local time shows them as 250
    // ms, a named zone shows 0.
    const models::Time noon = at(2026, 1, 15, 12, 0, 30, 250'000);

    HotelTime::setZone(QString());
    EXPECT_FALSE(HotelTime::hasZone());
    EXPECT_EQ(HotelTime::wall(noon), fields(2026, 1, 15, 12, 0, 30, 250)) << "local time keeps its milliseconds";

    // Five hours ahead of this computer.
    HotelTime::setZone(QStringLiteral("Asia/Karachi"));
    EXPECT_TRUE(HotelTime::hasZone());
    EXPECT_EQ(HotelTime::wall(noon), fields(2026, 1, 15, 17, 0, 30)) << "the fraction of a second is dropped";
    // 22:00 plus five hours is 03:00 on the 16th, so the date must move along with the hour.
    EXPECT_EQ(HotelTime::wall(at(2026, 1, 15, 22, 0, 0)).date(), QDate(2026, 1, 16)) << "already tomorrow there";

    // Daylight saving time of the hotel's zone.
    HotelTime::setZone(QStringLiteral("America/New_York"));
    // The same UTC hour gives two readings: 12:00 is 07:00 in January at UTC-5 and 08:00 in July
    // at UTC-4.
    EXPECT_EQ(HotelTime::wall(noon), fields(2026, 1, 15, 7, 0, 30));
    EXPECT_EQ(HotelTime::wall(at(2026, 7, 15, 12, 0, 0)), fields(2026, 7, 15, 8, 0, 0));

    HotelTime::setZone(QString());
    EXPECT_EQ(HotelTime::wall(noon).time().hour(), 12) << "the empty name returns to local time";
}

TEST(HotelTime, AnUnknownZoneIsLoggedAndLocalTimeUsed)
{
    // A zone other than UTC, so that falling back to local time can be told from falling back to
    // UTC.
    LocalZone local("Europe/Berlin");
    QStringList logged;
    // Qt takes a plain function pointer as handler, so the lambda cannot capture the list; it
    // reaches it through this static pointer.
    static QStringList* sink = nullptr;
    sink = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { sink->append(text); });
    HotelTime::setZone(QStringLiteral("Mars/Olympus_Mons"));
    // The earlier handler returns before the checks, so only messages from setZone() are counted.
    qInstallMessageHandler(previous);

    // The rejected name is still remembered, although hasZone() is false; callers must not take a
    // non-empty name as proof of a usable zone.
    EXPECT_EQ(HotelTime::zoneName(), "Mars/Olympus_Mons");
    EXPECT_FALSE(HotelTime::hasZone());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith("hotel time zone Mars/Olympus_Mons: ")) << logged[0].toStdString();
    EXPECT_EQ(HotelTime::wall(at(2026, 1, 15, 12, 0, 0)), fields(2026, 1, 15, 13, 0, 0)) << "Berlin is UTC+1";

    // The same name again changes nothing and logs nothing.
    sink = &logged;
    const QtMessageHandler again = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { sink->append(text); });
    HotelTime::setZone(QStringLiteral("Mars/Olympus_Mons"));
    qInstallMessageHandler(again);
    // Still the one message from the first call.
    EXPECT_EQ(logged.size(), 1);
}

TEST(HotelTime, NowIsTheVirtualClocksTimeOnTheHotelsWall)
{
    LocalZone local("UTC");
    platform::ScopedFakeClock clock;
    // 23:30 UTC plus nine hours is 08:30 on the next day, so now() must take both its time and its
    // date from the fake clock.
    clock.clock.setWallTime(at(2026, 3, 1, 23, 30, 0));
    HotelTime::setZone(QStringLiteral("Asia/Tokyo"));
    EXPECT_EQ(HotelTime::now(), fields(2026, 3, 2, 8, 30, 0));
}

TEST(HotelTime, HotelFieldsSurviveTheComputersOwnClockChange)
{
    // 02:30 does not exist in Berlin on 29 March 2026; the hotel in Tokyo
    // still shows it when its wall clock says so.
    LocalZone local("Europe/Berlin");
    HotelTime::setZone(QStringLiteral("Asia/Tokyo"));
    // 17:30 UTC plus nine hours is 02:30 on the 29th. Held as Berlin local time, that reading
    // would fall into the gap and be moved.
    EXPECT_EQ(HotelTime::wall(at(2026, 3, 28, 17, 30, 0)), fields(2026, 3, 29, 2, 30, 0));
}

} // namespace
