#pragma once
// One paid guest service of the hotel as "services" lists it: its name,
// description and price, its photos, whether the guest picks a date and
// time, an optional quantity limit with the rooms it applies to, and the
// rooms that do not offer it. Built from one JSON object; every field that
// is missing or mistyped takes its default.
#include "models/coerce.h"

#include <QString>
#include <QStringList>

namespace models {

struct HotelService {
    qint64 id = 0;
    qint64 maxQty = 0; // 0: no limit
    QString name;
    QString description;
    double price = 0.0;
    QStringList images;       // references of stored files, the first is the thumbnail
    QStringList excludeRooms; // rooms that do not offer the service
    QStringList maxQtyRooms;  // rooms to which the limit applies
    bool on = false;          // guests can order it; the list's switch changes it in place
    bool withDate = false;    // the guest picks a date and time

    static HotelService fromJson(const Json& v);
};

} // namespace models
