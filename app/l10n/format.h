#pragma once
// How every amount, date, time, age, duration and room title is written, so
// that all screens say the same thing the same way. Dates and times are
// shown on the hotel's wall clock in the patterns of the language's locale
// (ICU skeletons); only the age behind "5 min ago" is measured on the
// device's clock.
#include "l10n/l10n.h"
#include "models/time.h"
#include "platform/clock.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <map>
#include <optional>

namespace format {

using Time = models::Time;

// What a format needs of the place it is shown in: the texts of the current
// language and the hotel's time zone (invalid: the device's local time).
struct Context {
    L10n texts;
    QTimeZone zone;

    const QString& lang() const { return texts.lang(); }
    QString t(const QString& key, const L10n::Params& params = {}) const { return texts.t(key, params); }
};

// The context of a view: its language scope and the hotel's zone in force.
Context contextOf(const QObject* view);

// The hotel's time zone: the session's hotel clock (HotelTime) unless a
// source is installed here (tests); invalid means the device's local time.
void setHotelZoneSource(std::function<QTimeZone()> source);
QTimeZone hotelZone();

// The instant on a zone's wall clock, to the second (invalid zone: local).
QDateTime wall(Time t, const QTimeZone& zone);

// The locale pattern of an ICU skeleton ("Hm", "E", "MMMd", "yMMMd",
// "MMMMd", "yMMMMd") for a language of the application.
QString pattern(const QString& lang, const QString& skeleton);
// A wall date-time written with a skeleton in a language's locale.
QString formatWall(const QString& lang, const QDateTime& wallTime, const QString& skeleton);

// The amount with its currency: whole values without decimals, others with
// exactly two; "." always, no grouping.
QString money(double value, const QString& currency);

QString fullDate(const Context& c, std::optional<Time> t);
// The calendar date as given, without conversion to the hotel's clock.
QString fullDay(const Context& c, QDate date);
QString agoText(const Context& c, std::optional<Time> t);
QString shortTime(const Context& c, std::optional<Time> t);
QString dndTime(const Context& c, std::optional<Time> t);
QString dayLabel(const Context& c, Time t);
QString clockTime(const Context& c, std::optional<Time> t);
// The word for "room" in front of a bare room number ("101", "A-12",
// "101 · Anna"); any other text unchanged.
QString roomName(const L10n& texts, const QString& text);
QString roomOf(const Context& c, const QString& text);
QString secondsText(const L10n& texts, qint64 seconds);
// The name of a role word of models::kRoleWords; a word this client does not
// know is shown as the server sent it.
QString roleName(const L10n& texts, const QString& role);
// The name of a volume unit ("unit_<code>"); a code the catalogue does not
// name (the server may offer its own units) is shown as it is.
QString unitName(const L10n& texts, const QString& unit);

// The once-a-minute tick for rows that show relative times. The timer runs
// only while someone listens; the first tick comes a minute after the first
// listener arrived.
class MinuteTicker final : public QObject {
    Q_OBJECT
public:
    using ListenerId = quint64;

    explicit MinuteTicker(QObject* parent = nullptr);
    ~MinuteTicker() override;

    ListenerId addListener(std::function<void()> listener);
    // Removing an id that is not registered changes nothing, so a double
    // removal can never stop the ticks that other rows still need.
    void removeListener(ListenerId id);
    // A listener that goes away with its owner.
    void listen(QObject* owner, std::function<void()> listener);

    int listenerCount() const { return int(m_listeners.size()); }
    bool isRunning() const { return m_timer != 0; }

signals:
    void ticked();

private:
    void arm();
    void fire();

    std::map<ListenerId, std::function<void()>> m_listeners;
    ListenerId m_next = 0;
    platform::TimerId m_timer = 0;
    platform::Clock* m_clock = nullptr;
};

MinuteTicker& minuteTick();

} // namespace format
