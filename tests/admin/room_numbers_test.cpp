// What the room editor makes of the number field: how many rooms a text of
// numbers and ranges names, which ranges stop a save, the checks before a
// save in both modes, and the parameters a save sends.
#include "rooms_fixture.h"

#include "state/admin/room_edit_state.h"

namespace roomstest {
namespace {

// Pins down how RoomEditState turns what is typed in the room form into a count, a refusal or a
// request. The first two tests call static functions on plain text and need no session. The
// RoomChecks tests build a RoomEditState on the signed-in state, with an existing room for edit
// mode or without one for add mode, fill in fields and then ask check() or params().
TEST(RoomNumbers, CountsTheDistinctNumbersATextNames)
{
    struct Case {
        const char* text;
        int count;
    };
    // Pieces between commas are trimmed, blank ones dropped and repeats counted once: 1-3, 2-4
    // gives 1, 2, 3 and 4. A range may reach 500 past its start, so 1-501 counts 501 and 1-502
    // counts nothing. Text that is not two numbers around one dash is a single name, as 1-3-5 is.
    // Expanding a range drops leading zeros, so 007, 007-008 gives 007, 7 and 8.
    const Case cases[] = {
        {"", 0},
        {" ,, , ", 0},
        {"101", 1},
        {"101, 102, 101", 2},
        {"1-3, 2-4", 4},
        {"1 - 3", 3},
        {"1-501", 501},
        {"1-502", 0},
        {"10-5", 0},
        {"5-5", 1},
        {"A1, A2", 2},
        {"1-3-5", 1},
        {"007", 1},
        {"007-008", 2},
        {"007, 007-008", 3},
        {"7, 007", 2},
        {"1-3, 1 - 3, 3", 3},
        // Bounds beyond 64 bits name nothing and never overflow.
        {"99999999999999999999-99999999999999999999", 0},
        {"9223372036854775807-9223372036854775807", 1},
        {"9223372036854775806-9223372036854775807", 2},
        {"0-9223372036854775807", 0},
        {"99999999999999999999", 1},
        // Digits other than ASCII make no range.
        {"\u0661-\u0663", 1},
        {"1-100000, 7", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RoomEditState::count(QString::fromUtf8(c.text)), c.count);
    }
}

TEST(RoomNumbers, NamesTheRangesThatNameNothing)
{
    // Refused ranges come back in the order typed and keep their inner spaces, as "2 -1" shows.
    // 1-501 is just within the limit and A-B has no numeric bounds, so neither is listed.
    EXPECT_EQ(RoomEditState::refusedRanges(QStringLiteral("1-100000, 7, 10-5, 1-501, A-B, 2 -1")),
              (QStringList{QStringLiteral("1-100000"), QStringLiteral("10-5"), QStringLiteral("2 -1")}));
    EXPECT_TRUE(RoomEditState::refusedRanges(QStringLiteral("101, 201-210, 1-3-5")).isEmpty());
    EXPECT_EQ(RoomEditState::refusedRanges(QStringLiteral("1-99999999999999999999")),
              QStringList{QStringLiteral("1-99999999999999999999")});
}

// Brings in the signed-in session, since a RoomEditState object is built on it. GoogleTest does
// not let TEST and TEST_F share a suite name, so these tests need a suite apart from RoomNumbers.
class RoomChecks : public RoomsTest {};

TEST_F(RoomChecks, TheFormIsCheckedBeforeItIsSent)
{
    models::ManagedRoom existing;
    existing.id = 502;
    existing.room = QStringLiteral("102");
    struct Case {
        const char* name;
        bool add;
        const char* number;
        const char* key; // nullptr: passes
        const char* item = "";
    };
    // A field that names no room at all is reported as empty before its ranges are looked at, so
    // 10-5 alone gives room_number_required while 7, 10-5 gives room_range_refused with the range
    // as item. In edit mode it is the comma that is refused: 1-3 passes there as it stands.
    const Case cases[] = {
        {"empty", true, "  ", "room_number_required"},
        {"only commas", true, ", ,", "room_number_required"},
        {"a reversed range alone", true, "10-5", "room_number_required"},
        {"a range too long beside a number", true, "1-100000, 7", "room_range_refused", "1-100000"},
        {"a reversed range beside a number", true, "7, 10-5", "room_range_refused", "10-5"},
        {"numbers and ranges", true, "101, 201-210", nullptr},
        {"edit: empty", false, "", "room_number_required"},
        {"edit: a comma", false, "101, 102", "room_number_one"},
        {"edit: a range without a comma", false, "1-3", nullptr},
        {"edit: one number", false, " 103 ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoomEditState s(*state, c.add ? std::nullopt : std::optional<models::ManagedRoom>(existing));
        s.setNumber(QString::fromUtf8(c.number));
        const auto refusal = s.check();
        if (!c.key) {
            EXPECT_FALSE(refusal.has_value());
            continue;
        }
        // Stops the test here when there is no refusal, because the next lines dereference it.
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->key, QString::fromLatin1(c.key));
        EXPECT_EQ(refusal->item, QString::fromUtf8(c.item));
    }
}

TEST_F(RoomChecks, TheParametersFollowTheFormInTheirOrder)
{
    models::ManagedRoom existing = models::ManagedRoom::fromJson(*models::parseJson(R"({
        "id": 504, "room": "204", "label": "Deluxe", "building": "Garden", "checkin": "15:00",
        "breakfast": ["07:00", "10:30"], "wifi": [{"ssid": "Lobby", "pass": "x"}]})"));
    RoomEditState s(*state, existing);
    s.setNumber(QStringLiteral(" 205 "));
    s.setLabel(QStringLiteral(" Suite "));
    // Meal 2 with true is the end of dinner: the value turns up below as dinner_to.
    s.setMeal(2, true, QStringLiteral("22:00"));
    // addWifi returns the key of the new row, and the setters find the row by that key.
    const int blank = s.addWifi();
    s.setWifiPass(blank, QStringLiteral("no name, not sent"));
    const int spaced = s.addWifi();
    s.setWifiName(spaced, QStringLiteral("  Garden-5G "));
    s.setWifiPass(spaced, QStringLiteral(" roses "));
    const Json p = s.params();
    std::vector<std::string> keys;
    for (const auto& [k, v] : p.items())
        keys.push_back(k);
    // The order is compared as well as the names. Fields left unset, such as the checkout time,
    // are still sent, as empty text.
    EXPECT_EQ(keys, (std::vector<std::string>{"edit-monitoring", "monitoring", "room_label", "building", "checkin_time",
                                              "checkout_time", "breakfast_from", "breakfast_to", "lunch_from",
                                              "lunch_to", "dinner_from", "dinner_to", "wifi_ssid", "wifi_pass"}));
    EXPECT_EQ(p["edit-monitoring"], 504);
    EXPECT_EQ(p["monitoring"], "205");
    EXPECT_EQ(p["room_label"], "Suite");
    EXPECT_EQ(p["building"], "Garden");
    EXPECT_EQ(p["checkin_time"], "15:00");
    EXPECT_EQ(p["checkout_time"], "");
    EXPECT_EQ(p["breakfast_from"], "07:00");
    EXPECT_EQ(p["dinner_to"], "22:00");
    // The two lists are matched by position, so the unnamed row has to drop out of both. Names and
    // passwords are trimmed.
    EXPECT_EQ(p["wifi_ssid"], Json({"Lobby", "Garden-5G"}));
    EXPECT_EQ(p["wifi_pass"], Json({"x", "roses"}));

    // A new room sends no id, and rows without a name leave both lists empty.
    RoomEditState added(*state, std::nullopt);
    added.setNumber(QStringLiteral("101-103"));
    // A new room starts with one blank network row, which is given a password but no name here.
    ASSERT_EQ(added.wifi().size(), 1);
    added.setWifiPass(added.wifi().first().key, QStringLiteral("secret"));
    const Json q = added.params();
    EXPECT_FALSE(q.contains("edit-monitoring"));
    // The range goes out as typed; it is not expanded into 101, 102 and 103.
    EXPECT_EQ(q["monitoring"], "101-103");
    EXPECT_EQ(q["wifi_ssid"], Json::array());
    EXPECT_EQ(q["wifi_pass"], Json::array());
}

} // namespace
} // namespace roomstest
