// The room of the rooms administration from well-formed and mistyped JSON,
// and its guest link from paths a hostile server could send.
#include "models/managed_room.h"

#include <gtest/gtest.h>

#include <functional>

using models::Json;
using models::ManagedRoom;
using models::WifiNetwork;

namespace {

// Reads rooms with ManagedRoom::fromJson, first from a full answer and then from mistyped fields,
// and joins the room's path to an origin with guestLink. The meals sit at fixed places in the
// order breakfast, lunch, dinner, so the checks go by index. Parsed JSON is dereferenced at once,
// so the literals must be valid JSON even where their fields have wrong types.
TEST(ManagedRoom, ReadsAFullRoom)
{
    const ManagedRoom r = ManagedRoom::fromJson(*models::parseJson(R"({
        "id": 501, "room": "101", "label": "Deluxe", "building": "A", "title": "101 · Deluxe",
        "checkin": "14:00", "checkout": "11:00", "url": "/r/abc", "demo": false,
        "breakfast": ["07:00", "10:30"], "lunch": ["12:00", "15:00"], "dinner": ["19:00", "22:00"],
        "wifi": [{"ssid": "Seaside", "pass": "waves2024"}, {"ssid": "Seaside-5G", "pass": ""}]})"));
    EXPECT_EQ(r.id, 501);
    EXPECT_EQ(r.room, "101");
    EXPECT_EQ(r.label, "Deluxe");
    EXPECT_EQ(r.building, "A");
    EXPECT_EQ(r.title, QString::fromUtf8("101 · Deluxe"));
    EXPECT_EQ(r.checkin, "14:00");
    EXPECT_EQ(r.checkout, "11:00");
    EXPECT_EQ(r.url, "/r/abc");
    EXPECT_FALSE(r.demo);
    EXPECT_EQ(r.meals[0], (ManagedRoom::MealTimes{"07:00", "10:30"}));
    EXPECT_EQ(r.meals[2], (ManagedRoom::MealTimes{"19:00", "22:00"}));
    EXPECT_EQ(r.wifi, (QList<WifiNetwork>{{"Seaside", "waves2024"}, {"Seaside-5G", ""}}));
}

// A bad field falls back by itself and leaves its neighbours readable.
TEST(ManagedRoom, MistypedFieldsTakeTheirDefaults)
{
    struct Case {
        const char* name;
        const char* json;
        // Each case brings its own checks, so it looks just at the fields its JSON touches.
        std::function<void(const ManagedRoom&)> check;
    };
    const Case cases[] = {
        {"not an object", "[1, 2]",
         [](const ManagedRoom& r) {
             EXPECT_EQ(r.id, 0);
             EXPECT_TRUE(r.room.isEmpty());
             EXPECT_TRUE(r.wifi.isEmpty());
             // The lunch slot exists even when the input is no object, so reading a meal needs no
             // size check first.
             EXPECT_EQ(r.meals[1], (ManagedRoom::MealTimes{"", ""}));
         }},
        {"numbers and texts swapped", R"({"id": "77", "room": 305, "demo": "1", "title": null})",
         [](const ManagedRoom& r) {
             // The leniency runs both ways: "77" is read as a number, and the number 305 becomes
             // the room's text.
             EXPECT_EQ(r.id, 77);
             EXPECT_EQ(r.room, "305");
             EXPECT_TRUE(r.demo);
             EXPECT_TRUE(r.title.isEmpty());
         }},
        {"an id that is no number", R"({"id": "abc", "demo": "yes"})",
         [](const ManagedRoom& r) {
             EXPECT_EQ(r.id, 0);
             EXPECT_FALSE(r.demo);
         }},
        {"meals padded, cut and refused",
         R"({"breakfast": ["07:00"], "lunch": ["12:00", "14:00", "15:00"], "dinner": "19:00"})",
         [](const ManagedRoom& r) {
             // A meal is a pair of texts. One time alone gets an empty second, a third time is cut
             // off, and a lone text in place of a list is refused and not taken as the first time.
             EXPECT_EQ(r.meals[0], (ManagedRoom::MealTimes{"07:00", ""}));
             EXPECT_EQ(r.meals[1], (ManagedRoom::MealTimes{"12:00", "14:00"}));
             EXPECT_EQ(r.meals[2], (ManagedRoom::MealTimes{"", ""}));
         }},
        {"meal times of other kinds", R"({"breakfast": [7, null]})",
         [](const ManagedRoom& r) { EXPECT_EQ(r.meals[0], (ManagedRoom::MealTimes{"7", ""})); }},
        {"wifi elements of every shape", R"({"wifi": [{"ssid": "Lobby"}, 5, {"ssid": null, "pass": 1234}]})",
         [](const ManagedRoom& r) {
             // Elements keep their places: 5 is no object but still yields an empty network, and
             // the number 1234 becomes the text "1234".
             EXPECT_EQ(r.wifi, (QList<WifiNetwork>{{"Lobby", ""}, {"", ""}, {"", "1234"}}));
         }},
        {"wifi that is no list", R"({"wifi": {"ssid": "Lobby"}})",
         [](const ManagedRoom& r) { EXPECT_TRUE(r.wifi.isEmpty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(ManagedRoom::fromJson(*models::parseJson(c.json)));
    }
}

// The path goes straight after the origin, so its first characters could change the host: "@"
// would turn the origin into user info, and "." or ":" would extend the host or add a port. Two
// leading slashes name another host when a link is resolved. Browsers treat a backslash as a slash
// and drop tabs and line breaks, so those paths fall back to the origin too. An "@" further on is
// plain path.
TEST(ManagedRoom, TheGuestLinkStaysOnTheOrigin)
{
    const QString origin = QStringLiteral("https://app.tavio.example");
    struct Case {
        const char* url;
        const char* link;
    };
    const Case cases[] = {
        {"/r/abc123", "https://app.tavio.example/r/abc123"},
        {"/g/101?lang=de", "https://app.tavio.example/g/101?lang=de"},
        {"/x@evil.example", "https://app.tavio.example/x@evil.example"},
        {"", "https://app.tavio.example"},
        {"//evil.example/r/1", "https://app.tavio.example"},
        {"@evil.example/r/1", "https://app.tavio.example"},
        {".evil.example/r/1", "https://app.tavio.example"},
        {":8443/r/1", "https://app.tavio.example"},
        {"/\\evil.example", "https://app.tavio.example"},
        {"/r\\..\\x", "https://app.tavio.example"},
        {"/\t/evil.example", "https://app.tavio.example"},
        {"/\n/evil.example", "https://app.tavio.example"},
        {"https://evil.example/r/1", "https://app.tavio.example"},
        {"r/abc", "https://app.tavio.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ManagedRoom r;
        // Setting url directly hands guestLink the real tab, newline and backslash characters,
        // without the escaping JSON would need.
        r.url = QString::fromUtf8(c.url);
        EXPECT_EQ(r.guestLink(origin), QString::fromUtf8(c.link));
    }
    // A room without "url" links to the origin alone.
    EXPECT_EQ(ManagedRoom::fromJson(*models::parseJson(R"({"room": "101"})")).guestLink(origin), origin);
}

} // namespace
