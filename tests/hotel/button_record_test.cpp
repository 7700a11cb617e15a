// The button record, its picture path, the standard buttons and the title a
// button is shown under; the rows' layout rules and the layout dialog's.
#include "l10n/l10n.h"
#include "models/json.h"
#include "buttons_fixture.h"
#include "models/room_button.h"
#include "state/hotel/buttons_screen_state.h"

#include <gtest/gtest.h>

namespace buttonstest {
namespace {

using models::Json;
using models::RoomButton;

// The JSON gives most values in a type other than the field's own: ids and numbers as text, text
// as a number, flags as "1", 1 or true. Each must still arrive in the field's type, so a stricter
// reader would fail here although the record is complete.
TEST(ButtonRecord, ReadsEveryFieldLeniently)
{
    const RoomButton b = buttonOf(R"({"id": "9007199254740993", "company_id": 7, "button_key": "taxi",
        "label": "Taxi", "image": null, "default_image": "t.png", "action_type": "popup", "action_value": 4,
        "receipt_type": "x", "receipt_text": "y", "show_datetime": "3", "submit_text": "Go", "position": 5,
        "column_group": 3000000000, "full_width": "1", "row_cols": 3, "btn_height": "64", "icon_key": "car",
        "is_default": 1, "is_enabled": true})");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: read through one, it would come
    // out as 9007199254740992. The id therefore has to go from its text straight to a 64-bit
    // integer.
    EXPECT_EQ(b.id, 9007199254740993LL);
    EXPECT_EQ(b.companyId, 7);
    EXPECT_EQ(b.key, QStringLiteral("taxi"));
    // A JSON null gives no value, not an empty text; picture() then falls back to the default
    // image.
    EXPECT_EQ(b.image, std::nullopt);
    EXPECT_EQ(b.defaultImage, QStringLiteral("t.png"));
    EXPECT_EQ(b.actionValue, QStringLiteral("4"));
    EXPECT_EQ(b.dateTimeMode, 3);
    // 3000000000 is above 2147483647, the largest 32-bit signed value, so a row number needs 64
    // bits from the JSON to the field.
    EXPECT_EQ(b.row, 3000000000LL);
    EXPECT_TRUE(b.fullWidth);
    EXPECT_EQ(b.columns, 3);
    EXPECT_EQ(b.height, 64);
    EXPECT_EQ(b.iconKey, QStringLiteral("car"));
    EXPECT_TRUE(b.standard);
    EXPECT_TRUE(b.shown);
}

// A list keeps one record for each entry, even when the entry is a number, a text or null. Such an
// entry reads like the empty object at the end of the list, so a malformed entry shifts none of
// those after it.
TEST(ButtonRecord, AnEntryThatIsNoObjectTakesEveryDefault)
{
    const QList<RoomButton> list = models::recordList<RoomButton>(*models::parseJson(R"([7, "x", null, {}])"));
    // The size is asserted first: if entries were dropped, the loop below would check fewer
    // records, or none, and still pass.
    ASSERT_EQ(list.size(), 4);
    for (const RoomButton& b : list) {
        EXPECT_EQ(b.id, 0);
        EXPECT_EQ(b.actionType, QStringLiteral("popup"));
        // Two columns is the default that the row tests below rely on for a button without
        // row_cols.
        EXPECT_EQ(b.columns, 2);
        EXPECT_FALSE(b.fullWidth);
        EXPECT_FALSE(b.standard);
        EXPECT_FALSE(b.shown);
        EXPECT_EQ(b.height, std::nullopt);
        EXPECT_EQ(b.picture(), std::nullopt);
    }
}

// picture() takes the button's own image from the folder of its company, then the default image
// from the shared folder, then nothing. An empty name counts as a missing one in both steps.
TEST(ButtonRecord, ThePicturePath)
{
    struct Case {
        const char* json;
        std::optional<QString> path;
    };
    // The file name is percent-encoded as one path segment: "/" becomes %2F, "?" %3F and "#" %23,
    // so none of them can start a new segment, a query or a fragment. A name that is just ".."
    // needs its dots encoded too, since a URL resolves that segment as the parent folder; in
    // "../../8/secret.png" the encoded slashes already keep the dots inside a longer name.
    const Case cases[] = {
        {R"({"company_id": 7, "image": "a.png", "default_image": "b.png"})", QStringLiteral("/storage/buttons/7/a.png")},
        {R"({"company_id": 7, "image": "", "default_image": "b.png"})", QStringLiteral("/view/assets/images/room/b.png")},
        {R"({"company_id": 7, "default_image": "b.png"})", QStringLiteral("/view/assets/images/room/b.png")},
        {R"({"company_id": 7, "image": "", "default_image": ""})", std::nullopt},
        {R"({"company_id": 7})", std::nullopt},
        // A name from the server stays one segment of the path.
        {R"({"company_id": 7, "image": "../../8/secret.png"})",
         QStringLiteral("/storage/buttons/7/..%2F..%2F8%2Fsecret.png")},
        {R"({"company_id": 7, "image": ".."})", QStringLiteral("/storage/buttons/7/%2E%2E")},
        {R"({"company_id": 7, "image": "a b?.png#x"})", QStringLiteral("/storage/buttons/7/a%20b%3F.png%23x")},
        {R"({"default_image": "../../../etc/x"})", QStringLiteral("/view/assets/images/room/..%2F..%2F..%2Fetc%2Fx")},
    };
    for (const Case& c : cases) {
        // The JSON itself names the case in a failure message, as these cases have no name field.
        SCOPED_TRACE(c.json);
        EXPECT_EQ(buttonOf(c.json).picture(), c.path);
    }
}

// Compares the table entry by entry and in order, so a reordered, added or changed standard button
// fails here. The labels matter most: buttonTitle recognises a default label by its exact text,
// and a changed byte would leave that button untranslated.
TEST(StandardButtons, TheTableAsTheServerStoresIt)
{
    // The labels are compared with the server's bytes: written here as
    // escapes so that this file's own encoding cannot hide a change.
    struct Row {
        const char* key;
        const char* labelJson;
        const char* type;
        const char* value;
        bool full;
        const char* title;
    };
    const Row expected[] = {
        {"chat", R"("\u0427\u0430\u0442 \u0441 \u0440\u0435\u0441\u0435\u043f\u0448\u0435\u043d\u043e\u043c")", "popup",
         "2", true, "btn_std_chat"},
        {"room_service", R"("\u041e\u0431\u0441\u043b\u0443\u0436\u0438\u0432\u0430\u043d\u0438\u0435")", "popup", "9",
         false, "btn_std_room_service"},
        {"services", R"("\u0423\u0441\u043b\u0443\u0433\u0438")", "popup", "12", false, "btn_std_services"},
        {"menu", R"("\u041c\u0435\u043d\u044e")", "href", "/get-menu/{slug}/{room}", false, "btn_std_menu"},
        {"reception", R"("\u0420\u0435\u0441\u0435\u043f\u0448\u0435\u043d")", "popup", "1", false, "btn_std_reception"},
        {"problem",
         R"("\u0421\u043e\u043e\u0431\u0449\u0438\u0442\u044c \u043e \u043d\u0435\u043f\u043e\u043b\u0430\u0434\u043a\u0435")",
         "popup", "3", false, "btn_std_problem"},
        {"wifi", R"("Wi-Fi")", "popup", "8", false, "btn_std_wifi"},
        {"review", R"("\u041e\u0441\u0442\u0430\u0432\u0438\u0442\u044c \u043e\u0442\u0437\u044b\u0432")", "popup", "5",
         true, "btn_std_review"},
        {"dnd", R"("\u041d\u0435 \u0431\u0435\u0441\u043f\u043e\u043a\u043e\u0438\u0442\u044c")", "popup", "10", false,
         "btn_std_dnd"},
        {"alarm", R"("\u0420\u0430\u0437\u0431\u0443\u0434\u0438\u0442\u044c")", "popup", "6", false, "btn_std_alarm"},
        {"taxi", R"("\u0412\u044b\u0437\u0432\u0430\u0442\u044c \u0442\u0430\u043a\u0441\u0438")", "popup", "4", false,
         "btn_std_taxi"},
    };
    // Stops the test on a size mismatch, because the loop uses one index for both tables and would
    // read past the end of the shorter one.
    ASSERT_EQ(buttons_screen::kStandardButtons.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& s = buttons_screen::kStandardButtons[i];
        SCOPED_TRACE(expected[i].key);
        // The STREQ checks compare the characters; EXPECT_EQ on two char pointers would compare
        // addresses.
        EXPECT_STREQ(s.key, expected[i].key);
        EXPECT_EQ(std::string(s.label), Json::parse(expected[i].labelJson).get<std::string>());
        EXPECT_STREQ(s.actionType, expected[i].type);
        EXPECT_STREQ(s.actionValue, expected[i].value);
        EXPECT_EQ(s.fullWidth, expected[i].full);
        EXPECT_STREQ(s.titleKey, expected[i].title);
    }
    std::vector<std::string> keys;
    for (const auto& k : buttons_screen::kIconKeys)
        keys.emplace_back(k.key);
    // The order is part of the check, not just the set of keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"", "plus", "star", "heart", "bell", "gift", "coffee", "car", "key", "tool"}));
}

// buttonTitle looks the stored label up among the standard labels and shows the translated title
// on a match; otherwise it shows the label unchanged. Neither button_key nor is_default takes
// part, so an own button carrying a default label is translated as well.
TEST(StandardButtons, TheTitleComesFromTheLabelAlone)
{
    shelltest::loadTexts();
    const L10n en(QStringLiteral("en"));
    struct Case {
        const char* name;
        const char* json;
        const char* title;
    };
    // The match is exact. A lower-case first letter or one trailing space is enough to make it an
    // owner's text, which is shown as typed. With the key "menu" and the label "Wi-Fi", the title
    // follows the label.
    const Case cases[] = {
        {"an own button under a default label", R"({"label": "\u041c\u0435\u043d\u044e"})", "Menu"},
        {"a standard button with its default label", R"({"button_key": "taxi", "is_default": 1,
            "label": "\u0412\u044b\u0437\u0432\u0430\u0442\u044c \u0442\u0430\u043a\u0441\u0438"})", "Call a taxi"},
        {"a standard button with a changed label", R"({"button_key": "taxi", "is_default": 1, "label": "Cab"})", "Cab"},
        {"case counts", R"({"label": "\u043c\u0435\u043d\u044e"})", "\u043c\u0435\u043d\u044e"},
        {"spaces count", R"({"label": "\u041c\u0435\u043d\u044e "})", "\u041c\u0435\u043d\u044e "},
        {"the key is not read", R"({"button_key": "menu", "label": "Wi-Fi"})", "Wi-Fi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buttons_screen::buttonTitle(en, buttonOf(c.json)), QString::fromUtf8(c.title));
    }
}

// cols() and layoutLabel() read the first button and ignore the others: in the first case the
// second button says two columns, yet the row is full width because the first one is.
TEST(ButtonRows, ALayoutFollowsTheRowsFirstButton)
{
    shelltest::loadTexts();
    const L10n en(QStringLiteral("en"));
    struct Case {
        const char* name;
        const char* json;
        int cols;
        const char* label;
    };
    // The drawn columns stay within 1 to 3: -4 gives 1, and 5 gives 3. One column is labelled as
    // full width, whichever of the two fields caused it. A row without buttons has no first one to
    // ask and takes the default of two.
    const Case cases[] = {
        {"full width", R"([{"full_width": 1, "row_cols": 3}, {"row_cols": 2}])", 1, "Full width"},
        {"one column", R"([{"row_cols": 1}, {}])", 1, "Full width"},
        {"fewer than one", R"([{"row_cols": -4}])", 1, "Full width"},
        {"two", R"([{"row_cols": 2}, {"row_cols": 3}])", 2, "Columns: 2"},
        {"five draws three", R"([{"row_cols": 5}])", 3, "Columns: 3"},
        {"no columns value", R"([{}])", 2, "Columns: 2"},
        {"an empty row", R"([])", 2, "Columns: 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = models::recordList<RoomButton>(*models::parseJson(c.json));
        EXPECT_EQ(ButtonsScreenState::cols(row), c.cols);
        EXPECT_EQ(ButtonsScreenState::layoutLabel(en, row), QString::fromUtf8(c.label));
    }
}

// rowsOf groups by column_group and sorts the rows by that number, whatever order the list has.
// Gaps remain, so the keys are 0, 3 and 7, not 0, 1 and 2; the place shown to the user is counted
// separately.
TEST(ButtonRows, RowsGoByNumberAndKeepTheListsOrder)
{
    const auto buttons = models::recordList<RoomButton>(*models::parseJson(
        R"([{"id": 1, "column_group": 7}, {"id": 2, "column_group": 0}, {"id": 3, "column_group": 3},
            {"id": 4, "column_group": 0}, {"id": 5, "column_group": 7}])"));
    const auto rows = ButtonsScreenState::rowsOf(buttons);
    ASSERT_EQ(rows.keys(), (QList<qint64>{0, 3, 7}));
    auto ids = [](const ButtonsScreenState::Row& row) {
        QList<qint64> out;
        for (const RoomButton& b : row)
            out.append(b.id);
        return out;
    };
    // Within a row the buttons follow the list: 2 comes before 4 although button 3, from another
    // row, stands between them.
    EXPECT_EQ(ids(rows.value(0)), (QList<qint64>{2, 4}));
    EXPECT_EQ(ids(rows.value(7)), (QList<qint64>{1, 5}));
}

// Runs the dialog's state without its widgets: layoutStart makes it from the stored values,
// layoutEntry tells which entry is selected, layoutChosen applies a choice and layoutSaved gives
// what is stored.
TEST(ButtonRows, TheLayoutDialogsRules)
{
    using Layout = ButtonsScreenState::Layout;
    struct Case {
        const char* name;
        bool full;
        qint64 cols;
        Layout start;
        qint64 selected;
        int choose; // 0: none
        Layout saved;
    };
    // Entry 1 stands for full width. Stored as {true, 3}, a row selects entry 1 and is saved as
    // {true, 1}. Fewer than two columns start as two, so a row stored with 0 offers two once full
    // width is left. Five is kept as it is, and saving without a choice does not reduce it to
    // three.
    const Case cases[] = {
        {"defaults", false, 2, {false, 2}, 2, 0, {false, 2}},
        {"fewer than two columns become two", false, 1, {false, 2}, 2, 0, {false, 2}},
        {"full width is selected first", true, 3, {true, 3}, 1, 0, {true, 1}},
        {"choosing three", false, 2, {false, 2}, 2, 3, {false, 3}},
        {"choosing full width keeps the columns", false, 3, {false, 3}, 3, 1, {true, 1}},
        {"columns again after full width", true, 0, {true, 2}, 1, 2, {false, 2}},
        {"five selects none of the entries", false, 5, {false, 5}, 5, 0, {false, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l = ButtonsScreenState::layoutStart(c.full, c.cols);
        EXPECT_EQ(l, c.start);
        EXPECT_EQ(ButtonsScreenState::layoutEntry(l), c.selected);
        if (c.choose)
            l = ButtonsScreenState::layoutChosen(l, c.choose);
        EXPECT_EQ(ButtonsScreenState::layoutSaved(l), c.saved);
    }
    // Choosing full width and then columns again brings back the columns
    // that were there.
    Layout l = ButtonsScreenState::layoutStart(false, 3);
    l = ButtonsScreenState::layoutChosen(l, 1);
    // Choosing full width sets the flag and leaves the 3 alone; the columns become 1 in
    // layoutSaved. Lowering them here already would lose the earlier number.
    EXPECT_EQ(l, (Layout{true, 3}));
}

// The exact text is compared, so the order of the keys counts, and so do the digits of an id above
// 2^53, which must not be rounded on the way out.
TEST(ButtonRows, TheItemsTextOfAnOrder)
{
    const auto buttons = models::recordList<RoomButton>(*models::parseJson(
        R"([{"id": 5, "position": 0, "column_group": 3}, {"id": 9007199254740993, "position": 1, "column_group": 0}])"));
    EXPECT_EQ(ButtonsScreenState::itemsText(buttons),
              QStringLiteral(R"([{"id":5,"position":0,"column_group":3},{"id":9007199254740993,"position":1,"column_group":0}])"));
    // An empty list still gives a valid JSON array.
    EXPECT_EQ(ButtonsScreenState::itemsText({}), QStringLiteral("[]"));
}

} // namespace
} // namespace buttonstest
