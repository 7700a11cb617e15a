/*
 * Turns ISO date text into microsecond instants and back. Parsing runs in two stages: readFields
 * tries year lengths and lets readRest check only the shape, then parseIsoTime checks the ranges
 * and converts the fields to an instant. A text with a zone is converted by plain integer
 * arithmetic through daysFromCivil, while one without goes through QDateTime and so depends on
 * this computer's zone. toIsoUtc takes the reverse path through civilFromDays and uses no zone
 * data.
 */
#include "models/time.h"

#include "models/ascii.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <cstdio>

namespace models {
namespace {

using std::int64_t;

constexpr int64_t kMaxDays = 100'000'000; // about 273,790 years either side of 1970
constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kSecondsPerDay = 86'400;

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's
// algorithm), in 64 bits because six-digit years leave std::chrono's range.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end. 1970-01-01 becomes year 1969, with era 4, yoe 369, doy 306 and
    // doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2 ? 1 : 0;
    // Integer division truncates toward zero; taking off 399 first makes it round down for
    // negative years, so yoe stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil, with the same March-based year. Day 0 gives era 4, doe 135080, yoe
// 369, doy 306 and mp 10, which is January 1 of 1970 once the last line moves January and February
// into the next year.
void civilFromDays(int64_t z, int64_t& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be 1 to 12, as it indexes the table; parseIsoTime tests it earlier in the
// same condition.
int daysInMonth(int64_t y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

struct Fields {
    int64_t year = 0;
    int month = 0, day = 0;
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0;
    int64_t micros = 0;
    bool hasZone = false;
    int offsetMinutes = 0;
};

class Reader {
public:
    explicit Reader(std::string_view s) : m_s(s) {}
    bool atEnd() const { return m_pos == m_s.size(); }
    char peek(std::size_t ahead = 0) const { return m_pos + ahead < m_s.size() ? m_s[m_pos + ahead] : '\0'; }
    bool take(char c)
    {
        // peek gives '\0' past the end, so the atEnd test keeps m_pos from moving beyond the text
        // when c is '\0' itself.
        if (peek() != c || atEnd())
            return false;
        ++m_pos;
        return true;
    }
    // Consumes both digits or nothing, and leaves out unchanged on failure.
    bool twoDigits(int& out)
    {
        if (!isAsciiDigit(peek()) || !isAsciiDigit(peek(1)))
            return false;
        out = (peek() - '0') * 10 + (peek(1) - '0');
        m_pos += 2;
        return true;
    }
    std::size_t pos() const { return m_pos; }
    void seek(std::size_t p) { m_pos = p; }

private:
    std::string_view m_s;
    std::size_t m_pos = 0;
};

// Everything after the year. Greedy reading is unambiguous here: a digit can
// only continue the element being read, a zone starts with Z, a sign or a blank.
bool readRest(Reader& r, Fields& f)
{
    r.take('-');
    if (!r.twoDigits(f.month))
        return false;
    r.take('-');
    if (!r.twoDigits(f.day))
        return false;
    if (r.atEnd())
        return true;
    if (!r.take('T') && !r.take(' '))
        return false;
    f.hasTime = true;
    if (!r.twoDigits(f.hour))
        return false;
    // Reads an optional colon and two digits. On failure it puts the colon back, so "12:" is
    // refused later as unread text instead of passing as "12".
    auto optionalPair = [&r](int& out) {
        const std::size_t mark = r.pos();
        r.take(':');
        if (r.twoDigits(out))
            return true;
        r.seek(mark);
        return false;
    };
    // Seconds are tried only after minutes, and a fraction only after seconds.
    if (optionalPair(f.minute) && optionalPair(f.second)) {
        if (r.peek() == '.' || r.peek() == ',') {
            const std::size_t mark = r.pos();
            r.take(r.peek());
            if (!isAsciiDigit(r.peek())) {
                r.seek(mark);
            } else {
                int digits = 0;
                while (isAsciiDigit(r.peek())) {
                    // Later digits are consumed but dropped, so the value is cut and not rounded:
                    // ".1234567" gives 123456.
                    if (digits < 6) {
                        f.micros = f.micros * 10 + (r.peek() - '0');
                        ++digits;
                    }
                    r.take(r.peek());
                }
                // Scales a short fraction up to microseconds: ".5" becomes 500000.
                for (; digits < 6; ++digits)
                    f.micros *= 10;
            }
        }
    }
    if (r.atEnd())
        return true;
    r.take(' ');
    if (r.take('Z') || r.take('z')) {
        f.hasZone = true;
    } else if (r.peek() == '+' || r.peek() == '-') {
        const int sign = r.peek() == '-' ? -1 : 1;
        r.take(r.peek());
        int hh = 0, mm = 0;
        if (!r.twoDigits(hh))
            return false;
        optionalPair(mm);
        // Offsets are range-checked here because parseIsoTime checks only the date and clock
        // fields.
        if (hh > 23 || mm > 59)
            return false;
        f.hasZone = true;
        f.offsetMinutes = sign * (hh * 60 + mm);
    } else {
        return false;
    }
    return r.atEnd();
}

std::optional<Fields> readFields(std::string_view s)
{
    std::size_t start = 0;
    int sign = 1;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        sign = s[0] == '-' ? -1 : 1;
        start = 1;
    }
    std::size_t run = 0;
    while (start + run < s.size() && isAsciiDigit(s[start + run]))
        ++run;
    // The year takes four to six digits; without hyphens the longest reading
    // that still leaves a valid rest wins, as a backtracking pattern would.
    for (std::size_t len = std::min<std::size_t>(run, 6); len >= 4; --len) {
        // Each attempt needs fresh fields, since a failed readRest leaves partial values behind.
        // For "20240315", six digits leave "15" and five leave "315", both too short; four leave
        // "0315", which is March 15.
        Fields f;
        for (std::size_t i = 0; i < len; ++i)
            f.year = f.year * 10 + (s[start + i] - '0');
        f.year *= sign;
        Reader r(s.substr(start + len));
        if (readRest(r, f))
            return f;
    }
    return std::nullopt;
}

} // namespace

std::optional<Time> parseIsoTime(std::string_view text)
{
    const auto fields = readFields(text);
    if (!fields)
        return std::nullopt;
    const Fields& f = *fields;
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > daysInMonth(f.year, f.month))
        return std::nullopt;
    if (f.minute > 59 || f.second > 59)
        return std::nullopt;
    // Hour 24 is allowed only as exactly 24:00:00, the end of the day.
    if (f.hour > 24 || (f.hour == 24 && (f.minute || f.second || f.micros)))
        return std::nullopt;

    const int64_t days = daysFromCivil(f.year, f.month, f.day);
    if (days < -kMaxDays || days > kMaxDays)
        return std::nullopt;
    const int64_t secondsOfDay = f.hour * 3600 + f.minute * 60 + f.second;

    int64_t epochSeconds = 0;
    if (f.hasZone) {
        // Local time minus the offset is UTC: 01:00 at +03:00 is 3600 - 10800 = -7200 seconds, so
        // 22:00 of the previous day. Hour 24 carries into the next day by the same sum.
        epochSeconds = days * kSecondsPerDay + secondsOfDay - int64_t(f.offsetMinutes) * 60;
    } else {
        // No zone: a wall-clock time (a bare date: midnight) of this computer's zone.
        QDate date(int(f.year), f.month, f.day);
        // QTime has no hour 24, so the end of a day is written as midnight of the next one.
        if (f.hour == 24)
            date = date.addDays(1);
        const QDateTime local(date, QTime(f.hour % 24, f.minute, f.second), Qt::LocalTime);
        // QDateTime may refuse what passed the checks above, such as year 0, which QDate does not
        // have.
        if (!local.isValid())
            return std::nullopt;
        epochSeconds = local.toSecsSinceEpoch();
    }
    return Time{std::chrono::microseconds{epochSeconds * kMicrosPerSecond + f.micros}};
}

std::string toIsoUtc(Time t)
{
    const int64_t us = t.time_since_epoch().count();
    int64_t days = us / (kSecondsPerDay * kMicrosPerSecond);
    int64_t rest = us % (kSecondsPerDay * kMicrosPerSecond);
    // Division truncates toward zero, so instants before 1970 need a borrowed day: -1 microsecond
    // becomes day -1 with 86,399,999,999 left, which prints as 1969-12-31T23:59:59.999999Z.
    if (rest < 0) {
        rest += kSecondsPerDay * kMicrosPerSecond;
        --days;
    }
    int64_t year = 0;
    int month = 0, day = 0;
    civilFromDays(days, year, month, day);
    const int64_t secs = rest / kMicrosPerSecond;
    const int64_t micros = rest % kMicrosPerSecond;
    char buf[64];
    // Years outside 0 to 9999 get a sign and six digits, such as "+012000", which readFields takes
    // back whole. The minus is part of the format, hence the absolute value passed below.
    const char* yearFormat = year >= 0 && year <= 9999 ? "%04lld" : (year < 0 ? "-%06lld" : "+%06lld");
    int n = std::snprintf(buf, sizeof buf, yearFormat, static_cast<long long>(year < 0 ? -year : year));
    n += std::snprintf(buf + n, sizeof buf - n, "-%02d-%02dT%02lld:%02lld:%02lld.%03lld", month, day,
                       static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                       static_cast<long long>(secs % 60), static_cast<long long>(micros / 1000));
    if (micros % 1000)
        n += std::snprintf(buf + n, sizeof buf - n, "%03lld", static_cast<long long>(micros % 1000));
    std::snprintf(buf + n, sizeof buf - n, "Z");
    return buf;
}

} // namespace models
