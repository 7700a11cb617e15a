/*
 * Turns amounts, instants, durations and server words into the text shown on screen. An instant
 * passes through wall(), which yields the hotel's clock fields labelled as UTC, and then through
 * formatWall(), whose ICU formatter runs in GMT and so writes those fields unchanged. Wording such
 * as "yesterday" comes from the language's texts, while the choice between age, weekday and date
 * is made here. The zone source, the formatter cache and the shared minute ticker last as long as
 * the program; nothing locks them, so callers belong on one thread.
 */
#include "l10n/format.h"

#include "l10n/hotel_time.h"
#include "models/account.h"

#include <QHash>
#include <QRegularExpression>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace format {
namespace {

constexpr auto kDash = u"\u2014";

// An empty function means that no source is installed and hotelZone() asks the session's hotel
// clock.
std::function<QTimeZone()>& zoneSource()
{
    static std::function<QTimeZone()> source;
    return source;
}

icu::UnicodeString toIcu(const QString& s)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString& s)
{
    // The length is passed because ICU's buffer need not end in a null character.
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// Formatters are built once per locale and skeleton: rows of long lists ask
// for the same few patterns thousands of times. They format in GMT because
// they are given wall times already converted to the hotel's clock.
struct FormatterCache {
    // Keyed by locale; the two maps below are keyed by locale and skeleton, as in "en|yMMMd". A
    // null generator or formatter records a failed creation, so it is not attempted again for each
    // row.
    QHash<QString, std::shared_ptr<icu::DateTimePatternGenerator>> generators;
    QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formats;
    QHash<QString, QString> patterns;
};

FormatterCache& cache()
{
    static FormatterCache c;
    return c;
}

// The cache keeps ownership of the returned generator. Null means ICU could not create one for
// this locale.
icu::DateTimePatternGenerator* generator(const QString& locale)
{
    auto& c = cache().generators;
    auto it = c.find(locale);
    if (it == c.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::shared_ptr<icu::DateTimePatternGenerator> g(
            icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.toLatin1().constData()), status));
        if (U_FAILURE(status))
            g.reset();
        it = c.insert(locale, g);
    }
    return it->get();
}

// Turns a skeleton, which only names the wanted fields, into the locale's own order and
// punctuation: "yMMMd" becomes "MMM d, y" in English. A missing generator and a failed lookup both
// leave the result empty and take the same fallback.
QString patternFor(const QString& locale, const QString& skeleton)
{
    const QString key = locale + QLatin1Char('|') + skeleton;
    auto& c = cache().patterns;
    if (auto it = c.constFind(key); it != c.constEnd())
        return *it;
    QString result;
    if (auto* g = generator(locale)) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString p = g->getBestPattern(toIcu(skeleton), status);
        if (U_SUCCESS(status))
            result = fromIcu(p);
    }
    if (result.isEmpty())
        result = skeleton; // ICU without data for the locale: the skeleton is a usable pattern
    c.insert(key, result);
    return result;
}

icu::SimpleDateFormat* formatterFor(const QString& locale, const QString& skeleton)
{
    const QString key = locale + QLatin1Char('|') + skeleton;
    auto& c = cache().formats;
    auto it = c.find(key);
    if (it == c.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto f = std::make_shared<icu::SimpleDateFormat>(toIcu(patternFor(locale, skeleton)),
                                                         icu::Locale(locale.toLatin1().constData()), status);
        if (U_FAILURE(status)) {
            f.reset();
        } else {
            // The formatter takes ownership of the zone. With GMT, fields of 14:05 labelled as UTC
            // are written as 14:05; the computer's own zone would shift them.
            f->adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
        }
        it = c.insert(key, f);
    }
    return it->get();
}

QString write(const Context& c, const QDateTime& wallTime, const char* skeleton)
{
    return formatWall(c.lang(), wallTime, QString::fromLatin1(skeleton));
}

// Date and time are formatted separately and joined by a space, so the date comes first in every
// language. "Hm" asks for the 24-hour clock whatever the locale prefers.
QString writeWithTime(const Context& c, const QDateTime& wallTime, const char* dateSkeleton)
{
    return write(c, wallTime, dateSkeleton) + QLatin1Char(' ') + write(c, wallTime, "Hm");
}

Time deviceNow() { return platform::Clock::current().now(); }

// Whole seconds from t to the device's now, truncated toward zero.
qint64 ageSeconds(Time t)
{
    return std::chrono::duration_cast<std::chrono::seconds>(deviceNow() - t).count();
}

} // namespace

// The zone is copied at the time of the call, so a context kept across a change of hotel zone goes
// on using the old one.
Context contextOf(const QObject* view) { return Context{L10n::of(view), hotelZone()}; }

void setHotelZoneSource(std::function<QTimeZone()> source) { zoneSource() = std::move(source); }

QTimeZone hotelZone()
{
    const auto& source = zoneSource();
    if (source)
        return source();
    // The session's hotel clock: its zone while it has one, else local time.
    return HotelTime::hasZone() ? QTimeZone(HotelTime::zoneName().toUtf8()) : QTimeZone();
}

QDateTime wall(Time t, const QTimeZone& zone)
{
    // Rounds down, not toward zero, so that instants before 1970 also land on the second they fall
    // in: -0.5 s becomes -1 s, where truncation would give 0.
    const auto ms = std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count() * 1000;
    QDateTime dt = zone.isValid() ? QDateTime::fromMSecsSinceEpoch(ms, zone) : QDateTime::fromMSecsSinceEpoch(ms);
    // Only the wall fields matter from here on.
    return QDateTime(dt.date(), dt.time(), Qt::UTC);
}

QString pattern(const QString& lang, const QString& skeleton)
{
    return patternFor(L10n::formatLocale(lang), skeleton);
}

// Only the date and time fields of the argument count; its own time zone is ignored. If no
// formatter could be made, the text falls back to ISO format instead of being empty.
QString formatWall(const QString& lang, const QDateTime& wallTime, const QString& skeleton)
{
    const QString locale = L10n::formatLocale(lang);
    auto* f = formatterFor(locale, skeleton);
    if (!f)
        return wallTime.toString(Qt::ISODate);
    // Relabelling the fields as UTC makes the millisecond count below match the formatter's GMT
    // zone.
    const QDateTime utc(wallTime.date(), wallTime.time(), Qt::UTC);
    icu::UnicodeString out;
    f->format(UDate(utc.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

// 12 gives "12" and 12.5 gives "12.50". The test for zero also catches negative zero, which would
// otherwise print as "-0". Infinity and NaN become a dash, still followed by the currency if there
// is one.
QString money(double value, const QString& currency)
{
    QString text;
    if (!std::isfinite(value))
        text = QString::fromUtf16(kDash);
    else if (value == std::round(value))
        text = value == 0 ? QStringLiteral("0") : QString::number(value, 'f', 0);
    else
        text = QString::number(value, 'f', 2);
    return currency.isEmpty() ? text : text + QLatin1Char(' ') + currency;
}

QString fullDate(const Context& c, std::optional<Time> t)
{
    if (!t)
        return QString::fromUtf16(kDash);
    return writeWithTime(c, wall(*t, c.zone), "yMMMd");
}

QString fullDay(const Context& c, QDate date)
{
    // Noon is only a filler, as the skeleton has no time field.
    return formatWall(c.lang(), QDateTime(date, QTime(12, 0), Qt::UTC), QStringLiteral("yMMMd"));
}

// Goes by elapsed time: 59 s is "just now", 60 s is 1 minute, 3600 s is 1 hour, and from 86400 s
// on the date and time are written. An instant in the future has a negative age and also reads
// "just now". The year appears only when it differs from the current year on the hotel's clock.
QString agoText(const Context& c, std::optional<Time> t)
{
    if (!t)
        return QString::fromUtf16(kDash);
    const qint64 age = ageSeconds(*t);
    if (age < 60)
        return c.t(QStringLiteral("time_just_now"));
    if (age / 60 < 60)
        return c.t(QStringLiteral("ago_min"), {{QStringLiteral("n"), age / 60}});
    if (age / 3600 < 24)
        return c.t(QStringLiteral("ago_hour"), {{QStringLiteral("n"), age / 3600}});
    const QDateTime w = wall(*t, c.zone);
    const QDateTime now = wall(deviceNow(), c.zone);
    return writeWithTime(c, w, w.date().year() == now.date().year() ? "MMMd" : "yMMMd");
}

// After the first hour this goes by calendar days on the hotel's clock, not by elapsed hours:
// 23:30 seen at 01:00 is "yesterday" although only 90 minutes have passed.
QString shortTime(const Context& c, std::optional<Time> t)
{
    if (!t)
        return {};
    const qint64 age = ageSeconds(*t);
    if (age < 60)
        return c.t(QStringLiteral("time_now"));
    if (age / 60 < 60)
        return c.t(QStringLiteral("time_min"), {{QStringLiteral("n"), age / 60}});
    const QDateTime w = wall(*t, c.zone);
    const QDateTime now = wall(deviceNow(), c.zone);
    const qint64 daysBefore = w.date().daysTo(now.date());
    if (daysBefore == 0)
        return write(c, w, "Hm");
    if (daysBefore == 1)
        return c.t(QStringLiteral("yesterday"));
    // Two to six days back a weekday is unambiguous; at seven it would repeat today's name, so the
    // date takes over.
    if (daysBefore > 6)
        return write(c, w, w.date().year() == now.date().year() ? "MMMd" : "yMMMd");
    return write(c, w, "E");
}

// Compares calendar days rather than age, so it serves future instants as well as past ones.
QString dndTime(const Context& c, std::optional<Time> t)
{
    if (!t)
        return {};
    const QDateTime w = wall(*t, c.zone);
    const QDateTime now = wall(deviceNow(), c.zone);
    if (w.date() == now.date())
        return write(c, w, "Hm");
    return writeWithTime(c, w, "MMMd");
}

// Days are counted on the hotel's calendar. A future day gives a negative count and is written as
// a date.
QString dayLabel(const Context& c, Time t)
{
    const QDateTime w = wall(t, c.zone);
    const QDateTime now = wall(deviceNow(), c.zone);
    const qint64 d = w.date().daysTo(now.date());
    if (d == 0)
        return c.t(QStringLiteral("today"));
    if (d == 1)
        return c.t(QStringLiteral("yesterday"));
    return write(c, w, w.date().year() == now.date().year() ? "MMMMd" : "yMMMMd");
}

QString clockTime(const Context& c, std::optional<Time> t)
{
    if (!t)
        return {};
    return write(c, wall(*t, c.zone), "Hm");
}

QString roomName(const L10n& texts, const QString& text)
{
    // ASCII letters, digits and hyphens only, ending the text or followed by
    // " · "; "\z" so that a trailing line break does not count as the end.
    static const QRegularExpression bare(QStringLiteral("^([0-9A-Za-z\\-]{1,8})(?: \u00B7 |\\z)"));
    // For "101 · Anna" the capture is "101", and the text after those three characters, " · Anna",
    // is appended to the label. "Room 101" does not match, so a title already labelled that way is
    // not labelled twice.
    const QRegularExpressionMatch match = bare.match(text);
    if (!match.hasMatch())
        return text;
    // Only the number goes into the text: some languages put it before the
    // word ("101号室"), and the rest of the title follows either way.
    const QString number = match.captured(1);
    return texts.t(QStringLiteral("room_label"), {{QStringLiteral("room"), number}}) + text.mid(number.size());
}

QString roomOf(const Context& c, const QString& text) { return roomName(c.texts, text); }

// 45 gives seconds, 120 gives 2 minutes, 90 gives 1 minute 30 seconds. From an hour on the seconds
// are dropped: 3725 gives 1 hour 2 minutes. Negative input counts as 0.
QString secondsText(const L10n& texts, qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    if (seconds < 60)
        return texts.t(QStringLiteral("dur_sec"), {{QStringLiteral("n"), seconds}});
    if (seconds < 3600) {
        const qint64 m = seconds / 60;
        const qint64 s = seconds % 60;
        if (s == 0)
            return texts.t(QStringLiteral("dur_min"), {{QStringLiteral("n"), m}});
        return texts.t(QStringLiteral("dur_min_sec"), {{QStringLiteral("m"), m}, {QStringLiteral("s"), s}});
    }
    return texts.t(QStringLiteral("dur_hour"),
                   {{QStringLiteral("h"), seconds / 3600}, {QStringLiteral("m"), (seconds % 3600) / 60}});
}

QString roleName(const L10n& texts, const QString& role)
{
    for (const char* word : models::kRoleWords)
        if (role == QLatin1String(word))
            return texts.t(QStringLiteral("role_") + role);
    return role;
}

QString unitName(const L10n& texts, const QString& unit)
{
    const QString key = QStringLiteral("unit_") + unit;
    const QString text = texts.t(key);
    // Relies on t() handing back the key itself when the catalogue has no such text.
    return text == key ? unit : text;
}

// ---------------------------------------------------------------------------
// MinuteTicker

MinuteTicker::MinuteTicker(QObject* parent) : QObject(parent) {}

MinuteTicker::~MinuteTicker()
{
    if (m_timer && m_clock)
        m_clock->cancel(m_timer);
}

// Ids start at 1 and are not reused. Only the first listener starts the timer; later ones join the
// minute already running, so their first tick can come sooner than a minute.
MinuteTicker::ListenerId MinuteTicker::addListener(std::function<void()> listener)
{
    const ListenerId id = ++m_next;
    const bool first = m_listeners.empty();
    m_listeners.emplace(id, std::move(listener));
    if (first)
        arm();
    return id;
}

void MinuteTicker::removeListener(ListenerId id)
{
    if (m_listeners.erase(id) == 0)
        return;
    if (m_listeners.empty() && m_timer) {
        m_clock->cancel(m_timer);
        m_timer = 0;
    }
}

void MinuteTicker::listen(QObject* owner, std::function<void()> listener)
{
    const ListenerId id = addListener(std::move(listener));
    QPointer<MinuteTicker> self(this);
    // The ticker is the connection's context, so the connection ends with whichever of the two
    // objects goes first.
    connect(owner, &QObject::destroyed, this, [self, id] {
        if (self)
            self->removeListener(id);
    });
}

void MinuteTicker::arm()
{
    // Remembered because a timer id must be cancelled on the clock that issued it, even if the
    // current clock has changed since.
    m_clock = &platform::Clock::current();
    m_timer = m_clock->schedule(60'000, this, [this] { fire(); });
}

void MinuteTicker::fire()
{
    m_timer = 0;
    if (m_listeners.empty())
        return;
    // Armed before the listeners run, so that if the last one removes itself, removeListener()
    // finds this timer and cancels it. Arming afterwards could leave a timer running for nobody.
    arm();
    // A listener may remove itself (or others) while being told.
    std::vector<ListenerId> ids;
    ids.reserve(m_listeners.size());
    for (const auto& [id, fn] : m_listeners)
        ids.push_back(id);
    for (ListenerId id : ids) {
        // Looked up again because an earlier listener in this round may have removed it. One added
        // during the round waits for the next tick.
        auto it = m_listeners.find(id);
        if (it != m_listeners.end() && it->second)
            it->second();
    }
    // Connecting to this signal does not start the timer; only a registered listener does.
    emit ticked();
}

MinuteTicker& minuteTick()
{
    // Never deleted, so it is still there for owners destroyed late in shutdown.
    static MinuteTicker* ticker = new MinuteTicker();
    return *ticker;
}

} // namespace format
