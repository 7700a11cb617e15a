#pragma once
// The hotel's wall-clock time. Every time shown follows the time zone of the
// signed-in user's hotel, not the computer's; the device's local time stands
// in while the hotel names no zone or a zone this system does not know.
//
// One per program, set by the session whenever its user record changes.
#include "models/time.h"

#include <QDateTime>
#include <QString>

class HotelTime {
public:
    HotelTime() = delete;

    // Takes the company's IANA zone name ("" for local time). The same name
    // again changes nothing; a name the zone database does not know is
    // logged as "hotel time zone <name>: <error>" and local time is used.
    static void setZone(const QString& name);

    // The instant as the hotel's wall clock: the year, month, day, hour,
    // minute and second of the hotel's zone (the fraction of a second is
    // dropped). With no zone, the instant in the computer's local time.
    //
    // The fields are what counts: they serve display and the comparison of
    // calendar days. The value carries them as UTC so that no daylight-saving
    // rule of the computer's own zone can move them; it is not an instant and
    // must never be converted to another zone.
    static QDateTime wall(models::Time instant);
    static QDateTime wall(const QDateTime& instant);
    // wall() of the current time (platform::Clock).
    static QDateTime now();

    // The name last set ("" before the first), and whether it resolved.
    static QString zoneName();
    static bool hasZone();
};
