#pragma once
// What "menu_editor" answers: the dishes, drinks and dish categories with
// everything guests do not see on the live menu (photos, option groups,
// excluded rooms, bar flags), the unit codes offered and which of the two
// lists this user may edit. Built from one JSON object each; a missing or
// mistyped field takes its default.
//
// Option groups are also written back: the editor copies a group by writing
// and reading it, and sends the written list as one JSON text.
#include "models/coerce.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace models {

// One choice of an option group; price is the surcharge.
struct OptionItem {
    QString id;
    QString name;
    double price = 0.0;

    static OptionItem fromJson(const Json& v);
    // "id" only when not empty, "name" trimmed, "price" as a number.
    Json toJson() const;

    bool operator==(const OptionItem&) const = default;
};

// A group of choices a guest makes when ordering: one of them (single) or
// several (multi, at most max, 0 for no limit).
struct OptionGroup {
    QString id;
    QString name;
    bool multi = false;
    bool required = false;
    qint64 max = 0;
    // A new group starts with one empty choice.
    QList<OptionItem> items{OptionItem{}};

    static OptionGroup fromJson(const Json& v);
    // The keys in the order the server stores them; a multi-choice group is
    // never required, a single-choice group always takes at most 1.
    Json toJson() const;

    bool operator==(const OptionGroup&) const = default;
};

struct EditorCategory {
    qint64 id = 0;
    QString name;
    bool on = false;
    bool bar = false;

    static EditorCategory fromJson(const Json& v);
};

// A dish (kind "menu") or a drink (kind "drink").
struct EditorItem {
    qint64 id = 0;
    QString kind = QStringLiteral("menu");
    QString name;
    QString description;
    double price = 0.0;
    double volume = 0.0; // the portion's volume or weight, 0 for none
    QString unit = QStringLiteral("g");
    qint64 category = 0; // 0 for none
    QStringList images;  // server paths, the first is the thumbnail
    bool on = false;
    bool forBar = false;
    QStringList excludeRooms;
    QList<OptionGroup> options;

    static EditorItem fromJson(const Json& v);
    bool isDrink() const { return kind == QLatin1String("drink"); }
};

struct MenuEditorData {
    QList<EditorCategory> categories;
    QList<EditorItem> items; // the dishes
    QList<EditorItem> drinks;
    QStringList rooms;
    QStringList units;
    QString currency;
    bool canDishes = false;
    bool canDrinks = false;

    static MenuEditorData fromJson(const Json& v);
};

} // namespace models
