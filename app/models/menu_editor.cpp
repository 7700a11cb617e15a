/*
 * Reads the menu editor's answer into records and writes option groups back as JSON.
 * MenuEditorData::fromJson hands its arrays to recordList, which calls the entry type's own
 * fromJson, from dishes and drinks down through their option groups to the single choices. Reading
 * keeps names and limits as they come, while toJson trims the names and fits a group's limits to
 * its kind, so a group that is written and read again can differ from its source.
 */
#include "models/menu_editor.h"

#include <cmath>

namespace models {

namespace {

// A surcharge: a number as it is, a text read as a decimal number with a
// point; anything else, or what does not read as a finite number, 0.
double surcharge(const Json& v)
{
    const double value = asDouble(v);
    // asDouble accepts the texts "NaN" and "Infinity", but JSON has no number for them, so they
    // count as no surcharge.
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

OptionItem OptionItem::fromJson(const Json& v)
{
    OptionItem o;
    o.id = strOr(member(v, "id"));
    o.name = strOr(member(v, "name"));
    o.price = surcharge(member(v, "price"));
    return o;
}

Json OptionItem::toJson() const
{
    Json j = Json::object();
    if (!id.isEmpty())
        j["id"] = id.toStdString();
    j["name"] = name.trimmed().toStdString();
    j["price"] = std::isfinite(price) ? price : 0.0;
    return j;
}

OptionGroup OptionGroup::fromJson(const Json& v)
{
    OptionGroup g;
    g.id = strOr(member(v, "id"));
    g.name = strOr(member(v, "name"));
    g.multi = strOr(member(v, "type")) == QLatin1String("multi");
    g.required = asBool(member(v, "required"));
    g.max = intOr(member(v, "max"));
    // A group without "items" ends up with no choices, not with the one empty choice a new group
    // starts with.
    g.items = recordList<OptionItem>(member(v, "items"));
    return g;
}

Json OptionGroup::toJson() const
{
    Json j = Json::object();
    if (!id.isEmpty())
        j["id"] = id.toStdString();
    j["name"] = name.trimmed().toStdString();
    j["type"] = multi ? "multi" : "single";
    j["required"] = multi ? false : required;
    // A single-choice group that holds max 5 is written with 1; a multi-choice group keeps its
    // number, 0 included.
    j["max"] = multi ? max : qint64(1);
    Json list = Json::array();
    for (const OptionItem& item : items)
        list.push_back(item.toJson());
    j["items"] = std::move(list);
    return j;
}

EditorCategory EditorCategory::fromJson(const Json& v)
{
    EditorCategory c;
    c.id = intOr(member(v, "id"));
    c.name = strOr(member(v, "name"));
    c.on = asBool(member(v, "on"));
    c.bar = asBool(member(v, "bar"));
    return c;
}

EditorItem EditorItem::fromJson(const Json& v)
{
    EditorItem e;
    e.id = intOr(member(v, "id"));
    // The kind comes from the entry itself, not from the list that holds it: an entry of "drinks"
    // without a kind reads as "menu".
    e.kind = strOr(member(v, "kind"), QStringLiteral("menu"));
    e.name = strOr(member(v, "name"));
    e.description = strOr(member(v, "description"));
    e.price = asDouble(member(v, "price"));
    e.volume = asDouble(member(v, "volume"));
    e.unit = strOr(member(v, "unit"), QStringLiteral("g"));
    e.category = intOr(member(v, "category"));
    e.images = textList(member(v, "images"));
    e.on = asBool(member(v, "on"));
    e.forBar = asBool(member(v, "for_bar"));
    e.excludeRooms = textList(member(v, "exclude_rooms"));
    e.options = recordList<OptionGroup>(member(v, "options"));
    return e;
}

MenuEditorData MenuEditorData::fromJson(const Json& v)
{
    MenuEditorData d;
    d.categories = recordList<EditorCategory>(member(v, "categories"));
    d.items = recordList<EditorItem>(member(v, "items"));
    d.drinks = recordList<EditorItem>(member(v, "drinks"));
    d.rooms = textList(member(v, "rooms"));
    d.units = textList(member(v, "units"));
    d.currency = strOr(member(v, "currency"));
    d.canDishes = asBool(member(v, "can", "dishes"));
    d.canDrinks = asBool(member(v, "can", "drinks"));
    return d;
}

} // namespace models
