// The menu editor's records from well-formed and mistyped JSON, and option
// groups written back byte for byte as the server stores them.
#include "models/menu_editor.h"

#include <gtest/gtest.h>

using models::EditorCategory;
using models::EditorItem;
using models::Json;
using models::MenuEditorData;
using models::OptionGroup;
using models::OptionItem;

namespace {

// Reads the menu editor's answer into MenuEditorData with its items, option groups and choices,
// and writes groups back with toJson. Reading is lenient and falls back to defaults; writing
// normalises, trimming names and settling the fields that depend on the group's type. parse
// dereferences its result unchecked, so it must be given valid JSON, while the fields inside may
// have wrong types.
Json parse(const char* text) { return *models::parseJson(text); }
// Comparing the text pins down key order and number form, which comparing values would miss: as
// JSON values, 1 and 1.0 are equal.
std::string written(const OptionGroup& g) { return models::dumpJson(g.toJson()); }

// Several fields arrive in another type than the record holds, such as the price "6.5" and the
// room 204. The dish and the drink share id 7, so an id identifies an item only together with its
// kind.
TEST(MenuEditorRecords, ReadsAFullAnswer)
{
    const MenuEditorData d = MenuEditorData::fromJson(parse(R"({
        "categories": [{"id": 5, "name": "Mains", "on": true, "bar": 1}],
        "items": [{"id": 7, "kind": "menu", "name": "Soup", "description": "Hot", "price": "6.5", "volume": 350,
                   "unit": "ml", "category": 5, "images": ["/storage/a.jpg", 12], "on": true, "for_bar": "true",
                   "exclude_rooms": ["101", 204],
                   "options": [{"id": 3, "name": "Size", "type": "multi", "required": true, "max": "2",
                                "items": [{"id": 1, "name": "Big", "price": 2.5}]}]}],
        "drinks": [{"id": 7, "kind": "drink", "name": "Tea"}],
        "rooms": ["101", 204], "units": ["g", "ml"], "currency": "EUR",
        "can": {"dishes": true, "drinks": 1}})"));
    // The size is asserted because indexing an empty list below would be undefined.
    ASSERT_EQ(d.categories.size(), 1);
    EXPECT_EQ(d.categories[0].id, 5);
    EXPECT_TRUE(d.categories[0].on);
    EXPECT_TRUE(d.categories[0].bar);
    ASSERT_EQ(d.items.size(), 1);
    const EditorItem& soup = d.items[0];
    EXPECT_EQ(soup.price, 6.5);
    EXPECT_EQ(soup.volume, 350.0);
    EXPECT_EQ(soup.unit, "ml");
    EXPECT_EQ(soup.images, QStringList({"/storage/a.jpg", "12"}));
    EXPECT_TRUE(soup.forBar);
    EXPECT_EQ(soup.excludeRooms, QStringList({"101", "204"}));
    ASSERT_EQ(soup.options.size(), 1);
    // Groups and choices have text ids, though the JSON gives numbers here; categories and items
    // have numeric ones.
    EXPECT_EQ(soup.options[0].id, "3");
    EXPECT_TRUE(soup.options[0].multi);
    EXPECT_EQ(soup.options[0].max, 2);
    EXPECT_EQ(soup.options[0].items[0].id, "1");
    EXPECT_EQ(soup.options[0].items[0].price, 2.5);
    ASSERT_EQ(d.drinks.size(), 1);
    EXPECT_TRUE(d.drinks[0].isDrink());
    EXPECT_EQ(d.rooms, QStringList({"101", "204"}));
    EXPECT_EQ(d.currency, "EUR");
    EXPECT_TRUE(d.canDishes);
    EXPECT_TRUE(d.canDrinks);
}

// A list of the wrong type reads as empty, but a bad element of a real list stays as a default
// record: {} and 5 both give an item, so the size is 2.
TEST(MenuEditorRecords, DefaultsForMissingAndMistypedFields)
{
    const MenuEditorData d = MenuEditorData::fromJson(parse(R"({
        "categories": "none", "items": [{}, 5], "drinks": {"a": 1}, "rooms": null, "can": []})"));
    EXPECT_TRUE(d.categories.isEmpty());
    EXPECT_TRUE(d.drinks.isEmpty());
    EXPECT_TRUE(d.rooms.isEmpty());
    EXPECT_TRUE(d.units.isEmpty());
    // "can" is a list here, not an object, and an unreadable permission must count as not given.
    EXPECT_FALSE(d.canDishes);
    EXPECT_FALSE(d.canDrinks);
    ASSERT_EQ(d.items.size(), 2);
    for (const EditorItem& e : d.items) {
        EXPECT_EQ(e.id, 0);
        EXPECT_EQ(e.kind, "menu");
        EXPECT_EQ(e.unit, "g");
        EXPECT_EQ(e.volume, 0.0);
        EXPECT_FALSE(e.on);
        EXPECT_FALSE(e.forBar);
        EXPECT_TRUE(e.options.isEmpty());
    }
    const EditorCategory c = EditorCategory::fromJson(Json::object());
    EXPECT_FALSE(c.on);
    EXPECT_FALSE(c.bar);
}

// The text "NaN" needs care: asDouble reads it as NaN, yet a price must become 0.0, since JSON has
// no number to write NaN with. "2,5" is 0.0 because a comma is no decimal point.
TEST(MenuEditorRecords, ChoicePrices)
{
    struct Case {
        const char* json;
        double price;
    };
    const Case cases[] = {
        {R"({"price": 2.5})", 2.5},   {R"({"price": 3})", 3.0},     {R"({"price": "2.5"})", 2.5},
        {R"({"price": "2,5"})", 0.0}, {R"({"price": "abc"})", 0.0}, {R"({})", 0.0},
        {R"({"price": null})", 0.0},  {R"({"price": "NaN"})", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OptionItem::fromJson(parse(c.json)).price, c.price) << c.json;
}

// The type is matched by case, and what is not exactly "multi" falls back to a single choice.
TEST(MenuEditorRecords, GroupTypes)
{
    EXPECT_TRUE(OptionGroup::fromJson(parse(R"({"type": "multi"})")).multi);
    EXPECT_FALSE(OptionGroup::fromJson(parse(R"({"type": "Multi"})")).multi);
    EXPECT_FALSE(OptionGroup::fromJson(parse(R"({"type": "single"})")).multi);
    EXPECT_FALSE(OptionGroup::fromJson(parse(R"({})")).multi);
    // Read from JSON, a group holds the choices it lists, none included.
    EXPECT_TRUE(OptionGroup::fromJson(parse(R"({})")).items.isEmpty());
}

// A group built in code differs from one read from {}: it starts with a blank choice, while the
// read one has none.
TEST(MenuEditorRecords, ANewGroupHasOneEmptyChoice)
{
    const OptionGroup g;
    EXPECT_FALSE(g.multi);
    EXPECT_FALSE(g.required);
    EXPECT_EQ(g.max, 0);
    ASSERT_EQ(g.items.size(), 1);
    EXPECT_EQ(g.items[0], OptionItem{});
    // max is 0 in the record but goes out as 1, the limit of a single-choice group. The empty ids
    // are left out, and the price is written as 0.0, not 0.
    EXPECT_EQ(written(g), R"({"name":"","type":"single","required":false,"max":1,"items":[{"name":"","price":0.0}]})");
}

TEST(MenuEditorRecords, WritesGroupsByteForByte)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // In the first row the numeric id 4 is written as the text "4" and the price "1" as 1.0. In
    // the last, the unknown type becomes "single", the flag "1" becomes true, and both empty ids
    // are dropped.
    const Case cases[] = {
        // A multi-choice group is never required and keeps its max.
        {R"({"id": 4, "name": " Sauce ", "type": "multi", "required": true, "max": 3,
             "items": [{"id": "9", "name": " Mayo ", "price": 0.5}, {"name": "Ketchup", "price": "1"}]})",
         R"({"id":"4","name":"Sauce","type":"multi","required":false,"max":3,"items":[{"id":"9","name":"Mayo","price":0.5},{"name":"Ketchup","price":1.0}]})"},
        // A single-choice group always takes at most one; its flag is kept.
        {R"({"name": "Size", "type": "single", "required": true, "max": 5, "items": []})",
         R"({"name":"Size","type":"single","required":true,"max":1,"items":[]})"},
        {R"({"id": "", "name": "x", "type": "other", "required": "1", "items": [{"id": "", "name": "a", "price": "2,5"}]})",
         R"({"name":"x","type":"single","required":true,"max":1,"items":[{"name":"a","price":0.0}]})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(OptionGroup::fromJson(parse(c.in))), c.out) << c.in;
}

// One pass of writing must settle a group: read back and written again it gives the same JSON, so
// saving it unchanged does not alter it.
TEST(MenuEditorRecords, AWrittenGroupReadsBackNormalised)
{
    OptionGroup g = OptionGroup::fromJson(parse(R"({"id": 4, "name": " Sauce ", "type": "multi", "required": true,
        "max": 3, "items": [{"id": 1, "name": " a ", "price": 1.25}]})"));
    const OptionGroup back = OptionGroup::fromJson(g.toJson());
    EXPECT_EQ(back.name, "Sauce");
    EXPECT_FALSE(back.required);
    EXPECT_EQ(back.max, 3);
    EXPECT_EQ(back.items[0].name, "a");
    EXPECT_EQ(back.toJson(), g.toJson());
    // Changing the type in memory is enough. max was read as 3, but the group is now written as
    // single and so comes back with 1.
    g.multi = false;
    EXPECT_EQ(OptionGroup::fromJson(g.toJson()).max, 1);
}

} // namespace
