// The sample hotel's rooms through the client: the list, the configuration
// operations that add, change and delete rooms (checked whole before
// anything changes), the QR code of a room's guest page and the run of
// printable cards with its archive.
#include "rooms_fixture.h"

#include "base/api_exception.h"
#include "core/cabinet.h"

#include <QImage>
#include <QtEndian>

namespace roomstest {
namespace {

// The tests send requests through the client held in `state` and then compare the answer with the
// rows that the `hotel` object keeps in the same process. A test starts with a session that may
// delete rooms; those about the reception replace `state` and sign in again. `run()` lets a
// refusal escape as an `ApiException`, so calling it bare also requires that the operation is
// accepted, while `refusal()` turns the exception into one comparable line. `form()` supplies a
// valid set of fields that a test spoils in one place.
class SampleRooms : public RoomsTest {
protected:
    Json manage() { return test::await(state->api().act(QStringLiteral("rooms_manage"))); }
    Json run(const QString& op, Json params) { return test::await(Cabinet(state->api()).run(op, std::move(params))); }
    // The refusal's message of an operation the hotel refuses.
    QString refusal(const QString& op, Json params)
    {
        try {
            run(op, std::move(params));
        } catch (const ApiException& e) {
            // Code, kind and text are joined by spaces, so a refusal without a text ends in a
            // space: "400 cabinet " or "400 bad_request ".
            return QStringLiteral("%1 %2 %3").arg(e.code()).arg(e.error(), e.message().value_or(QString()));
        }
        // This matches none of the expected refusals, so an operation accepted by mistake fails
        // the comparison.
        return QStringLiteral("accepted");
    }
    static Json form(const char* numbers)
    {
        // The two wifi fields are parallel arrays: a network's name and its password share an
        // index, so both need the same length.
        return Json{{"monitoring", numbers},   {"room_label", "Standard"}, {"building", "Annex"},
                    {"checkin_time", "14:00"}, {"checkout_time", ""},      {"breakfast_from", "07:00"},
                    {"breakfast_to", "10:00"}, {"wifi_ssid", {"Annex"}},   {"wifi_pass", {"pw"}}};
    }
};

TEST_F(SampleRooms, TheListHoldsTheHotelsRoomsAndWhoMayDeleteThem)
{
    const Json answer = manage();
    EXPECT_EQ(answer["can_delete"], true);
    const Json& rooms = answer["rooms"];
    ASSERT_EQ(int(rooms.size()), roomCount());
    EXPECT_EQ(rooms[0]["room"], "000");
    EXPECT_EQ(rooms[0]["demo"], true);
    // The order is part of the check: the demo room with id 500 comes first and id 504 stands at
    // index 4.
    const Json& r204 = rooms[4];
    EXPECT_EQ(r204["id"], 504);
    EXPECT_EQ(r204["title"], "204 \u00B7 Deluxe");
    EXPECT_EQ(r204["building"], "Garden");
    EXPECT_EQ(r204["breakfast"], Json({"07:00", "10:30"}));
    EXPECT_EQ(r204["wifi"][1], Json({{"ssid", "Garden-5G"}, {"pass", "roses-in-june"}}));
    EXPECT_EQ(r204["url"], room("204")->path.toStdString());
    for (const Json& r : rooms)
        EXPECT_NE(r["room"], "1") << "a room of the other hotel";

    // The reception sees the same rooms and may not delete them.
    state.reset();
    // The old state is destroyed and what it had posted is run down before a new state takes over
    // the same settings and tokens.
    test::drainPosted();
    state = std::make_unique<AppState>(settings, tokens, server.origin());
    signInAs(kReception);
    EXPECT_EQ(manage()["can_delete"], false);
}

TEST_F(SampleRooms, AddingExpandsRangesAndSkipsTheRoomsThere)
{
    const int before = roomCount();
    // The list expands to 103, 104, 105, 106, 101, A1, 104. Rooms 103 and 101 exist already and
    // are reported in the order typed; the second 104 only repeats this request's own number and
    // is dropped without a report. That leaves four new rooms.
    const Json answer = run(QStringLiteral("add-monitoring"), form("103-106, 101, A1, 104"));
    EXPECT_EQ(answer["skipped"], Json({"103", "101"}));
    EXPECT_EQ(roomCount(), before + 4);
    for (const char* n : {"104", "105", "106", "A1"}) {
        SCOPED_TRACE(n);
        const sample::RoomRow* r = room(QString::fromLatin1(n));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->label, "Standard");
        EXPECT_EQ(r->building, "Annex");
        EXPECT_EQ(r->checkin, "14:00");
        EXPECT_EQ(r->meals[0][1], "10:00");
        ASSERT_EQ(r->wifi.size(), 1u);
        EXPECT_FALSE(r->path.isEmpty());
    }
    // Ids are handed out one by one in the order of the expanded list.
    EXPECT_EQ(room("106")->id, room("105")->id + 1);
}

TEST_F(SampleRooms, AnAddThatCannotBeDoneWholeChangesNothing)
{
    const int before = roomCount();
    struct Case {
        const char* name;
        Json params;
        const char* outcome;
    };
    // One network name against no password: the lengths differ, so the pairs cannot be formed.
    Json unequal = form("301");
    unequal["wifi_pass"] = Json::array();
    Json badTime = form("301");
    badTime["checkin_time"] = "25:00";
    // In "7, 1-100000" and "301, ../x" the first number is good by itself. It must still not be
    // added, because the list is checked to its end before a room is created.
    const Case cases[] = {
        {"a range too long", form("7, 1-100000"), "400 cabinet Invalid range: 1-100000"},
        {"a reversed range", form("10-5"), "400 cabinet Invalid range: 10-5"},
        {"a number with a slash", form("301, ../x"), "400 cabinet Invalid room number: ../x"},
        {"nothing", form(" , "), "400 cabinet Room number required"},
        {"networks without passwords", unequal, "400 bad_request "},
        {"a time that is none", badTime, "400 bad_request "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(QStringLiteral("add-monitoring"), c.params), QString::fromUtf8(c.outcome));
    }
    // Counted once after all the cases, so a room left behind by any of them shows here.
    EXPECT_EQ(roomCount(), before);
}

TEST_F(SampleRooms, EditingRenumbersOneRoomUnlessTheNumberIsTaken)
{
    Json params = form("107");
    // `update()` overwrites keys that exist, so the number is taken out of the form and the one
    // set in `edit` stands.
    params.erase("monitoring");
    // The room is found by its id under "edit-monitoring", while "monitoring" carries the number
    // it is to have: 503 turns from 103 into 107.
    Json edit = Json{{"edit-monitoring", 503}, {"monitoring", "107"}};
    edit.update(params);
    run(QStringLiteral("edit-monitoring"), edit);
    ASSERT_NE(room("107"), nullptr);
    EXPECT_EQ(room("107")->id, 503);
    EXPECT_EQ(room("107")->building, "Annex");
    EXPECT_EQ(room("103"), nullptr);

    edit["monitoring"] = "102";
    EXPECT_EQ(refusal(QStringLiteral("edit-monitoring"), edit), "400 cabinet Room 102 already exists");
    // The number in the request is still the taken 102, yet the expected refusal has no text. The
    // room's hotel is therefore checked before the clash of numbers.
    edit["edit-monitoring"] = 520; // the other hotel's
    EXPECT_EQ(refusal(QStringLiteral("edit-monitoring"), edit), "400 cabinet ");
}

TEST_F(SampleRooms, OnlyTheOwnerDeletesAndNeverTheDemoRoom)
{
    // This session may delete rooms, so the refusal comes from the room and not from the role.
    EXPECT_EQ(refusal(QStringLiteral("delMonitoring"), Json{{"id", 500}}),
              "400 cabinet The demo room cannot be deleted");
    EXPECT_EQ(refusal(QStringLiteral("delMonitoring"), Json{{"id", 520}}), "400 cabinet ");
    run(QStringLiteral("delMonitoring"), Json{{"id", 503}});
    EXPECT_EQ(room("103"), nullptr);

    state.reset();
    test::drainPosted();
    state = std::make_unique<AppState>(settings, tokens, server.origin());
    signInAs(kReception);
    EXPECT_EQ(refusal(QStringLiteral("delMonitoring"), Json{{"id", 502}}),
              "400 cabinet Only the owner can delete rooms");
    EXPECT_NE(room("102"), nullptr);
}

TEST_F(SampleRooms, ARoomsCodeIsAPngOfItsGuestLink)
{
    const QByteArray png =
        test::await(state->api().bytes(Json{{"action", "code"}, {"path", room("101")->path.toStdString()}}));
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    EXPECT_EQ(image.width(), image.height());
    // Six pixels a module with a quiet zone: the corners are white, the
    // finder pattern's corner black.
    EXPECT_EQ(image.width() % 6, 0);
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::white));
    // With six pixels a module, pixel 12 opens the third module, so the quiet zone is two modules
    // wide (2 * 6 = 12).
    EXPECT_EQ(QColor(image.pixel(12, 12)), QColor(Qt::black));
    // The code holds the full address, origin and path, although the list gives only the path.
    // Comparing bytes also requires that drawing the same link twice gives the same PNG.
    EXPECT_EQ(png, sample::SampleHotel::qrPng(server.origin() + room("101")->path));

    // Another hotel's room and a path of no room are not found.
    for (const QString& path : {hotel.rooms().back().path, QStringLiteral("/g/none")}) {
        try {
            test::await(state->api().bytes(Json{{"action", "code"}, {"path", path.toStdString()}}));
            // Reached only when no exception came; without it an answered request would pass
            // unnoticed.
            ADD_FAILURE() << "answered " << path.toStdString();
        } catch (const ApiException& e) {
            EXPECT_EQ(e.code(), 404);
        }
    }
}

// The entries of a stored ZIP archive: name and data, read from the central
// directory the way an unzip tool does.
std::vector<std::pair<QString, QByteArray>> unzip(const QByteArray& zip)
{
    std::vector<std::pair<QString, QByteArray>> out;
    // ZIP numbers are little-endian and not aligned; `qFromLittleEndian` reads them from raw bytes
    // on any host.
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(zip.constData() + at); };
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    // The end record takes at least 22 bytes. Without a whole one the list stays empty, which the
    // caller's count of files then catches.
    if (end < 0 || end + 22 > zip.size())
        return out;
    const int count = u16(end + 10);
    qsizetype at = u32(end + 16);
    for (int i = 0; i < count && at + 46 <= zip.size(); ++i) {
        if (u32(at) != 0x02014b50)
            break;
        // This is the compressed size, which equals the length of the data because the entries are
        // stored and not deflated.
        const quint32 size = u32(at + 20);
        const int nameLength = u16(at + 28);
        const quint32 local = u32(at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        // The local header has its own name and extra lengths, and its extra field may differ from
        // the directory's, so the start of the data is worked out from here. For "room-101.png"
        // with no extra field it is local + 30 + 12.
        const int localName = u16(local + 26);
        const int localExtra = u16(local + 28);
        out.emplace_back(name, zip.mid(local + 30 + localName + localExtra, size));
        // Steps over the fixed part, the name, the extra field and the comment to the next
        // directory entry.
        at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    }
    return out;
}

TEST_F(SampleRooms, ACardRunMovesOnWithEachStatusAndEndsInAnArchive)
{
    const Json started = test::await(state->api().act(QStringLiteral("qr"), Json{{"qr_mode", "photo"}, {"qr_lang", "de"}},
                                                      Json{{"action", "prepare"}}));
    ASSERT_EQ(started["ok"], true);
    EXPECT_EQ(started["state"], "building");
    const std::string id = started["id"];
    // Asking also drives the run: each call draws three more cards before it answers, so the
    // number and order of the calls below matter.
    const auto status = [&] {
        return test::await(state->api().act(QStringLiteral("qr"), std::nullopt, Json{{"action", "status"}, {"id", id}}));
    };
    // Nine rooms that get a card (the demo room gets none): three at a time.
    EXPECT_EQ(status(), Json({{"state", "building"}, {"total", 9}, {"done", 3}}));
    // The download is tried between two status calls; it is refused with 409 and does not move the
    // run, since the next status reads 6.
    try {
        test::await(state->api().bytes(Json{{"action", "download"}, {"id", id}}));
        ADD_FAILURE() << "an unfinished run was handed out";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), 409);
    }
    EXPECT_EQ(status()["done"], 6);
    EXPECT_EQ(status(), Json({{"state", "ready"}, {"total", 9}, {"done", 9}}));

    const auto files = unzip(test::await(state->api().bytes(Json{{"action", "download"}, {"id", id}})));
    ASSERT_EQ(files.size(), 9u);
    // Files follow the order of the rooms, and the demo room 000 is left out.
    EXPECT_EQ(files.front().first, "room-101.png");
    for (const auto& [name, data] : files) {
        SCOPED_TRACE(name.toStdString());
        QImage card;
        ASSERT_TRUE(card.loadFromData(data, "PNG"));
        EXPECT_EQ(card.size(), QSize(424, 698));
    }

    // What the hotel does not offer is refused in the answer.
    const Json unknown = test::await(state->api().act(QStringLiteral("qr"), Json{{"qr_mode", "neon"}, {"qr_lang", "en"}},
                                                      Json{{"action", "prepare"}}));
    // This refusal is an ordinary answer with "ok" false, so no exception is expected here, unlike
    // the early download.
    EXPECT_EQ(unknown, Json({{"ok", false}, {"error", "unknown_template"}}));
}

} // namespace
} // namespace roomstest
