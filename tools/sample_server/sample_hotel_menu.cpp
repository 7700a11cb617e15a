// The hotel's room-service menu: dish categories, dishes and drinks, as the
// live menu switches and prices them and as the menu editor maintains them.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <algorithm>
#include <cmath>

namespace sample {

namespace {

// Fills the menu's categories and items with sample rows and registers the requests and cabinet
// operations that read and change them. Each change finds its row by the session's company and an
// id, for items also by kind, and writes it in place, so the next menu or menu_editor answer shows
// it. The two live requests answer failures with HTTP errors; the cabinet operations use 400 for
// malformed fields, a JSON status of not_found for a missing row, and menuRefused for a value that
// is understood but not accepted.
test::Answer menuRefused(const QString& message)
{
    return test::Answer::json({{"status", "error"}, {"message", str(message)}});
}

// Roles 1 and 2 may edit both kinds, 3 dishes alone and 4 drinks alone. Role 0, which menu_editor
// uses when the staff member is not found, gives false for both.
bool mayEditDishes(int role) { return role >= 1 && role <= 3; }
bool mayEditDrinks(int role) { return role == 1 || role == 2 || role == 4; }

} // namespace

// Both lists are assigned afresh, so a second call would discard every change made since the
// first. The handlers keep this, so the hotel must outlive them.
void SampleHotel::serveMenu()
{
    // The sample menu: the first hotel's, and a small one for the second.
    m_menuCategories = {
        {41, 12, "Breakfast", true, false}, {42, 12, "Mains", true, false},  {43, 12, "Desserts", true, false},
        {44, 12, "Snacks", true, true},     {45, 12, "Late night", false, false}, {46, 14, "Galley", true, false},
    };
    // A group of type single: one of its items is chosen. The pizza and the cappuccino each get a
    // copy.
    const test::Json sizes = test::Json::parse(
        R"([{"id":"1","name":"Size","type":"single","required":true,"max":1,"items":[{"id":"1","name":"Regular","price":0.0},{"id":"2","name":"Large","price":3.5}]}])");
    const test::Json extras = test::Json::parse(
        R"([{"id":"2","name":"Extras","type":"multi","required":false,"max":2,"items":[{"id":"3","name":"Bacon","price":2.0},{"id":"4","name":"Avocado","price":2.5},{"id":"5","name":"Cheese","price":1.5}]}])");
    // An id is unique within its kind, not across kinds: 101 is both Eggs Benedict and Espresso,
    // which is why look-ups take the kind as well. Category 0 stands for none, as on the fruit
    // bowl and the drinks, and a volume of 0 is left out of the answers.
    m_menuItems = {
        {101, 12, "menu", "Eggs Benedict", "Poached eggs, ham, hollandaise", 15.0, 320, "g", 41, {}, true, false, {}, extras},
        {102, 12, "menu", "Croissant", "Butter croissant, jam", 2.8, 0, "pcs", 41, {}, true},
        {103, 12, "menu", "Club sandwich", "Chicken, bacon, egg, fries", 14.5, 450, "g", 42, {}, true, false, {}, extras},
        {104, 12, "menu", "Margherita pizza", "Tomato, mozzarella, basil", 13.0, 30, "portion", 42, {}, true, false, {}, sizes},
        {105, 12, "menu", "Caesar salad", "Romaine, parmesan, croutons", 11.5, 280, "g", 42, {}, false},
        {106, 12, "menu", "Tiramisu", "", 7.5, 150, "g", 43, {}, true},
        {107, 12, "menu", "Chocolate cake", "Dark chocolate, berries", 9.5, 0, "g", 43, {}, true},
        {108, 12, "menu", "Cheese platter", "Five cheeses, grapes, nuts", 16.0, 250, "g", 44, {}, true, true},
        {109, 12, "menu", "Late burger", "Beef, cheddar, pickles", 17.0, 0, "g", 45, {}, true},
        {110, 12, "menu", "Fruit bowl", "Seasonal fruit", 6.0, 0, "g", 0, {}, true},
        {101, 12, "drink", "Espresso", "", 3.2, 30, "ml", 0, {}, true},
        {102, 12, "drink", "Cappuccino", "Oat milk on request", 3.8, 200, "ml", 0, {}, true, false, {}, sizes},
        {103, 12, "drink", "Fresh orange juice", "", 6.0, 300, "ml", 0, {}, true},
        {104, 12, "drink", "Sparkling water", "0.75 l", 4.5, 750, "ml", 0, {}, true},
        {105, 12, "drink", "Red wine", "Douro, 2019", 28.0, 750, "ml", 0, {}, false},
        {106, 12, "drink", "Champagne", "", 45.0, 750, "ml", 0, {}, true},
        {201, 14, "menu", "Fish soup", "", 9.0, 0, "g", 46, {}, true},
    };

    // Rows that are switched off are sent too, with their on flag, so that they can be switched on
    // again.
    onSignedIn("menu", [this](const Session& session, const test::Request&) {
        const Company* c = company(session.companyId);
        test::Json cats = test::Json::array();
        for (const MenuCategoryRow& r : m_menuCategories)
            if (r.companyId == session.companyId)
                cats.push_back({{"id", r.id}, {"name", str(r.name)}, {"on", r.on}});
        test::Json dishes = test::Json::array();
        test::Json drinks = test::Json::array();
        // Anything whose kind is not drink lands among the dishes.
        for (const MenuItemRow& r : m_menuItems)
            if (r.companyId == session.companyId)
                (r.kind == QLatin1String("drink") ? drinks : dishes).push_back(menuItemJson(r, false));
        return test::Answer::json({{"currency", str(c ? c->currency : QString())},
                                   {"categories", cats},
                                   {"items", dishes},
                                   {"drinks", drinks}});
    });
    onSignedIn("menu_editor", [this](const Session& session, const test::Request&) {
        const Company* c = company(session.companyId);
        const Staff* who = staff(session.staffId);
        const int role = who ? who->roleId : 0;
        test::Json cats = test::Json::array();
        for (const MenuCategoryRow& r : m_menuCategories)
            if (r.companyId == session.companyId)
                cats.push_back({{"id", r.id}, {"name", str(r.name)}, {"on", r.on}, {"bar", r.bar}});
        test::Json dishes = test::Json::array();
        test::Json drinks = test::Json::array();
        for (const MenuItemRow& r : m_menuItems)
            if (r.companyId == session.companyId)
                (r.kind == QLatin1String("drink") ? drinks : dishes).push_back(menuItemJson(r, true));
        test::Json rooms = test::Json::array();
        // Demo rooms are left out of the list of rooms.
        for (const RoomRow& r : m_rooms)
            if (r.companyId == session.companyId && !r.demo)
                rooms.push_back(str(r.room));
        // The six unit names become a JSON array, while the pairs under can, each led by a string,
        // become an object. Adding an entry of another shape there would change the JSON type.
        return test::Answer::json({{"categories", cats},
                                   {"items", dishes},
                                   {"drinks", drinks},
                                   {"rooms", rooms},
                                   {"units", {"g", "kg", "ml", "l", "pcs", "portion"}},
                                   {"currency", str(c ? c->currency : QString())},
                                   {"can", {{"dishes", mayEditDishes(role)}, {"drinks", mayEditDrinks(role)}}}});
    });
    onSignedIn("menu_toggle", std::bind_front(&SampleHotel::menuToggle, this));
    onSignedIn("menu_price", std::bind_front(&SampleHotel::menuPrice, this));

    // The name is trimmed before the check, so one made of spaces is refused like a missing one.
    onCabinet("add-category", [this](const Session& s, const test::Json& p, const auto&) {
        const QString name = textField(p, "category").value_or(QString()).trimmed();
        if (name.isEmpty())
            return menuRefused(QStringLiteral("The category needs a name"));
        // The counter moves on with each category, so the id of a deleted one is not handed out
        // again.
        const int id = m_nextMenuCategory++;
        m_menuCategories.push_back({id, s.companyId, name, true, false});
        return test::Answer::json({{"success", true}, {"id", id}});
    });
    onCabinet("edit-category", [this](const Session& s, const test::Json& p, const auto&) {
        // The id travels in a field named like the operation itself, while the new name is in
        // category.
        const auto id = paramInt(p, "edit-category");
        const QString name = textField(p, "category").value_or(QString()).trimmed();
        if (!id)
            return test::Answer::error(400, QStringLiteral("bad_request"));
        MenuCategoryRow* cat = menuCategory(s.companyId, *id);
        if (!cat)
            return test::Answer::json({{"status", "not_found"}});
        // Checked after the look-up, so an unknown id answers not_found even when the name is
        // empty too.
        if (name.isEmpty())
            return menuRefused(QStringLiteral("The category needs a name"));
        cat->name = name;
        return test::Answer::json({{"success", true}});
    });
    onCabinet("delCategory", [this](const Session& s, const test::Json& p, const auto&) {
        const auto id = paramInt(p, "id");
        if (!id)
            return test::Answer::error(400, QStringLiteral("bad_request"));
        if (!menuCategory(s.companyId, *id))
            return test::Answer::json({{"status", "not_found"}});
        // The company is part of the condition, as in the look-up above, so a category of another
        // hotel with the same id would stay. Items that pointed here must be reset as well, or
        // they would keep the id of a category that no longer exists.
        std::erase_if(m_menuCategories,
                      [&](const MenuCategoryRow& r) { return r.companyId == s.companyId && r.id == *id; });
        // Its dishes stay, without a category.
        for (MenuItemRow& r : m_menuItems)
            if (r.companyId == s.companyId && r.kind == QLatin1String("menu") && r.category == *id)
                r.category = 0;
        return test::Answer::json({{"success", true}});
    });
    onCabinet("updateBar", [this](const Session& s, const test::Json& p, const auto&) {
        const auto id = paramInt(p, "id");
        const auto status = paramInt(p, "statusId");
        // Just 0 and 1 are accepted; 2 or a missing value gives 400 and leaves the flag as it was.
        if (!id || !status || (*status != 0 && *status != 1))
            return test::Answer::error(400, QStringLiteral("bad_request"));
        MenuCategoryRow* cat = menuCategory(s.companyId, *id);
        if (!cat)
            return test::Answer::json({{"status", "not_found"}});
        cat->bar = *status == 1;
        return test::Answer::json({{"success", true}});
    });
    // Registers the same three operations for each kind: add-menu, edit-menu and delMenu, then
    // add-drink, edit-drink and delDrink. The handlers capture k by value because it ends with
    // each turn of the loop, long before they run.
    for (const char* kind : {"menu", "drink"}) {
        const QString k = QString::fromLatin1(kind);
        const QString suffix = k == QLatin1String("drink") ? QStringLiteral("drink") : QStringLiteral("menu");
        onCabinet(QStringLiteral("add-") + suffix, [this, k](const Session& s, const test::Json& p, const auto& files) {
            return saveMenuItem(s, k, false, p, files);
        });
        onCabinet(QStringLiteral("edit-") + suffix, [this, k](const Session& s, const test::Json& p, const auto& files) {
            return saveMenuItem(s, k, true, p, files);
        });
        onCabinet(k == QLatin1String("drink") ? QStringLiteral("delDrink") : QStringLiteral("delMenu"),
                  [this, k](const Session& s, const test::Json& p, const auto&) {
                      const auto id = paramInt(p, "id");
                      if (!id)
                          return test::Answer::error(400, QStringLiteral("bad_request"));
                      // Looked up first because the erase below does not tell whether it removed
                      // anything.
                      if (!menuItem(s.companyId, k, *id))
                          return test::Answer::json({{"status", "not_found"}});
                      std::erase_if(m_menuItems, [&](const MenuItemRow& r) {
                          return r.companyId == s.companyId && r.kind == k && r.id == *id;
                      });
                      return test::Answer::json({{"success", true}});
                  });
    }
}

// Null when the company has no such item. The pointer leads into m_menuItems, so do not hold it
// across an add or a delete.
MenuItemRow* SampleHotel::menuItem(int companyId, const QString& kind, qint64 id)
{
    for (MenuItemRow& r : m_menuItems)
        if (r.companyId == companyId && r.kind == kind && r.id == id)
            return &r;
    return nullptr;
}

// Null also for another company's category, so callers treat foreign and unknown ids alike. As
// with menuItem, the pointer is good until the list changes.
MenuCategoryRow* SampleHotel::menuCategory(int companyId, qint64 id)
{
    for (MenuCategoryRow& r : m_menuCategories)
        if (r.companyId == companyId && r.id == id)
            return &r;
    return nullptr;
}

// Builds two shapes from one row. The live menu gets a single image, the first one or null; the
// editor gets every image along with the bar flag, the excluded rooms and the options.
test::Json SampleHotel::menuItemJson(const MenuItemRow& r, bool editor) const
{
    test::Json j = {{"id", r.id},         {"kind", str(r.kind)},   {"name", str(r.name)},
                    {"description", str(r.description)},           {"price", r.price},
                    {"category", r.category}, {"on", r.on},        {"unit", str(r.unit)}};
    // A volume of 0 means not given, so the key is absent and a reader must not count on it.
    if (r.volume > 0)
        j["volume"] = r.volume;
    if (!editor) {
        j["image"] = r.images.empty() ? test::Json() : test::Json(str(r.images.front()));
        return j;
    }
    j["images"] = textArray(r.images);
    j["for_bar"] = r.forBar;
    j["exclude_rooms"] = textArray(r.excludeRooms);
    j["options"] = r.options;
    return j;
}

test::Answer SampleHotel::menuToggle(const Session& session, const test::Request& request)
{
    const test::Json body = request.json();
    const auto kind = textField(body, "kind");
    const auto id = intField(body, "id");
    // The key is tested before it is read, because reading a missing key of a const JSON object is
    // undefined. The value must be a JSON boolean; a number such as 1 is refused.
    if (!kind || !id || !body.contains("on") || !body["on"].is_boolean())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const bool on = body["on"].get<bool>();
    // Categories are in a list of their own, so they are handled before the item kinds.
    if (*kind == QLatin1String("category")) {
        MenuCategoryRow* cat = menuCategory(session.companyId, *id);
        if (!cat)
            return test::Answer::error(404, QStringLiteral("not_found"));
        cat->on = on;
        return test::Answer::json({{"ok", true}});
    }
    // An unknown kind is a malformed request, 400, in contrast to a known kind with an unknown id,
    // 404.
    if (*kind != QLatin1String("menu") && *kind != QLatin1String("drink"))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    MenuItemRow* item = menuItem(session.companyId, *kind, *id);
    if (!item)
        return test::Answer::error(404, QStringLiteral("not_found"));
    item->on = on;
    return test::Answer::json({{"ok", true}});
}

test::Answer SampleHotel::menuPrice(const Session& session, const test::Request& request)
{
    const test::Json body = request.json();
    const auto kind = textField(body, "kind");
    const auto id = intField(body, "id");
    if (!kind || !id || !body.contains("price") || !body["price"].is_number())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const double price = body["price"].get<double>();
    // Zero is accepted, so an item can be free of charge.
    if (price < 0 || !std::isfinite(price))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    // The kind is not checked by itself: one other than menu or drink matches no item and ends as
    // 404, where menuToggle answers 400.
    MenuItemRow* item = menuItem(session.companyId, *kind, *id);
    if (!item)
        return test::Answer::error(404, QStringLiteral("not_found"));
    item->price = price;
    return test::Answer::json({{"ok", true}});
}

// Adds or edits an item of either kind. Every check comes before the first write, so a refused
// request leaves the menu as it was and adds no half-filled row.
test::Answer SampleHotel::saveMenuItem(const Session& session, const QString& kind, bool edit,
                                       const test::Json& params, const std::vector<test::MultipartPart>& files)
{
    const bool drink = kind == QLatin1String("drink");
    const std::optional<QString> name = textField(params, drink ? "drink" : "menu");
    const std::optional<double> price = paramNumber(params, "price");
    // A missing name or price is a malformed request, while a blank name or negative price is
    // refused with a message.
    if (!name || !price)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    if (name->trimmed().isEmpty())
        return menuRefused(QStringLiteral("The name is required"));
    if (*price < 0)
        return menuRefused(QStringLiteral("The price is not valid"));
    test::Json options = test::Json::array();
    // A missing or empty field leaves the empty array, so an edit that does not send the options
    // clears them.
    if (const auto text = textField(params, "options"); text && !text->isEmpty()) {
        try {
            // The parser throws on malformed text; the catch turns that into a 400 instead of
            // letting it leave the handler.
            options = test::Json::parse(text->toStdString());
        } catch (...) {
            return test::Answer::error(400, QStringLiteral("bad_request"));
        }
        if (!options.is_array())
            return test::Answer::error(400, QStringLiteral("bad_request"));
    }
    int category = 0;
    double volume = 0;
    if (!drink) {
        const auto cat = paramInt(params, "category");
        // The category must exist in the same company. A dish that lost its category to
        // delCategory therefore needs an existing one before an edit of it is accepted.
        if (!cat || !menuCategory(session.companyId, *cat))
            return menuRefused(QStringLiteral("Choose a category"));
        category = int(*cat);
        // An empty text counts as no volume and gives 0; text that is not empty must read as a
        // number of at least 0.
        if (const auto text = textField(params, "volume"); text && !text->isEmpty()) {
            const auto v = paramNumber(params, "volume");
            if (!v || *v < 0)
                return menuRefused(QStringLiteral("The volume is not valid"));
            volume = *v;
        }
    }
    MenuItemRow* row = nullptr;
    if (edit) {
        // As with categories, the id of an edited item is in the field named like the operation.
        const auto id = paramInt(params, drink ? "edit-drink" : "edit-menu");
        if (!id)
            return test::Answer::error(400, QStringLiteral("bad_request"));
        row = menuItem(session.companyId, kind, *id);
        if (!row)
            return test::Answer::json({{"status", "not_found"}});
    } else {
        // Just the id, company and kind are given here; the rest is filled in below. The pointer
        // is taken after the push, since adding may move the rows, and nothing is added to the
        // list while it is in use.
        m_menuItems.push_back(MenuItemRow{m_nextMenuItem++, session.companyId, kind});
        row = &m_menuItems.back();
    }
    row->name = name->trimmed();
    row->description = textField(params, "description").value_or(QString()).trimmed();
    row->price = *price;
    row->options = options;
    // These members are not touched for a drink, so editing one keeps the unit and volume it had.
    if (!drink) {
        row->category = category;
        row->volume = volume;
        // The default of g applies when the field is missing; a field sent empty stays empty.
        row->unit = textField(params, "volume_unit").value_or(QStringLiteral("g"));
        row->forBar = paramFlag(params, "for_bar");
        row->excludeRooms = splitList(textField(params, "exclude_rooms").value_or(QString()));
    }
    const QByteArray part = drink ? "drink-images[]" : "menu-images[]";
    // New images are added behind the old ones. An edited item that already had an image therefore
    // keeps showing the earlier one in the live menu, which takes the first.
    for (const test::MultipartPart& f : files) {
        if (f.name != part)
            continue;
        // Images draw on the same counter as item ids, which keeps their paths distinct but leaves
        // gaps: an item added as 300 with two images uses 301 and 302 for them, and the next item
        // becomes 303.
        const QString path = QStringLiteral("/storage/menu/%1/%2-%3.img")
                                 .arg(session.companyId)
                                 .arg(kind)
                                 .arg(m_nextMenuItem++);
        m_server.putFile(path, f.data, f.contentType.isEmpty() ? QByteArray("image/jpeg") : f.contentType);
        row->images.push_back(path);
    }
    return test::Answer::json({{"success", true}, {"id", row->id}});
}

} // namespace sample
