/*
 * Holds the program's one hotel time zone and converts instants to that zone's clock fields.
 * setZone() resolves the name once, and each wall() call then uses the stored zone, or local time
 * if there is none. Results are labelled UTC whatever zone their fields come from.
 */
#include "l10n/hotel_time.h"

#include "platform/clock.h"

#include <QDebug>
#include <QTimeZone>

#include <optional>

namespace {

struct State {
    std::optional<QString> name; // none until the first setZone
    std::optional<QTimeZone> zone;
};

State& state()
{
    static State s;
    return s;
}

QDateTime fromMicros(models::Time instant)
{
    // Rounds down so that instants before 1970 do not move forward.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The fields of a date-time, carried as UTC (see wall()).
QDateTime fieldsAsUtc(const QDateTime& t, bool keepMillis)
{
    QTime time = t.time();
    if (!keepMillis)
        time = QTime(time.hour(), time.minute(), time.second());
    return QDateTime(t.date(), time, Qt::UTC);
}

} // namespace

void HotelTime::setZone(const QString& name)
{
    State& s = state();
    if (s.name && *s.name == name)
        return;
    // Kept even if the lookup below fails, so an unknown name is not looked up and logged again
    // each time it is set.
    s.name = name;
    s.zone.reset();
    if (name.isEmpty())
        return;
    // The system's zone database (tzdata) is loaded by Qt on first use.
    QTimeZone zone(name.toUtf8());
    if (!zone.isValid()) {
        qDebug().noquote() << QStringLiteral("hotel time zone %1: not a known time zone").arg(name);
        return;
    }
    s.zone = zone;
}

QDateTime HotelTime::wall(models::Time instant) { return wall(fromMicros(instant)); }

QDateTime HotelTime::wall(const QDateTime& instant)
{
    const State& s = state();
    // The local fallback keeps milliseconds; the zone branch below cuts to whole seconds.
    if (!s.zone)
        return fieldsAsUtc(instant.toLocalTime(), true);
    return fieldsAsUtc(instant.toTimeZone(*s.zone), false);
}

QDateTime HotelTime::now() { return wall(platform::Clock::current().now()); }

QString HotelTime::zoneName() { return state().name.value_or(QString()); }

bool HotelTime::hasZone() { return state().zone.has_value(); }
