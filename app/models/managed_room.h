#pragma once
// One room as the rooms administration lists it from "rooms_manage": its
// number, type, building, check-in and check-out times, meal times, Wi-Fi
// networks and the path of its guest page. Built from one JSON object and
// never changed afterwards; every field that is missing or mistyped takes
// its default.
#include "models/coerce.h"

#include <QList>
#include <QString>

#include <array>

namespace models {

struct WifiNetwork {
    QString ssid;
    QString pass;

    bool operator==(const WifiNetwork&) const = default;
};

struct ManagedRoom {
    // The meals, in the order the forms show them; each has a start and an
    // end time ("07:00", or empty).
    static constexpr std::array<const char*, 3> kMealKeys = {"breakfast", "lunch", "dinner"};
    using MealTimes = std::array<QString, 2>;

    qint64 id = 0;
    QString room;
    QString label;
    QString building;
    QString title;
    QString checkin;
    QString checkout;
    QString url;
    bool demo = false;
    std::array<MealTimes, 3> meals;
    QList<WifiNetwork> wifi;

    // Reads any value: one that is not an object gives a room with every
    // field at its default.
    static ManagedRoom fromJson(const Json& v);

    // The address of the room's guest page on the service origin. The path
    // comes from the server and is trusted only as a path: anything that
    // could name another host ("//host", "@host", a backslash or a control
    // character a browser would drop) gives the origin alone.
    QString guestLink(const QString& origin) const;
    // Whether url is a plain path of the origin (see guestLink).
    static bool isPlainPath(const QString& url);
};

} // namespace models
