/*
 * Keeps the live menu and derives from it the sections the view draws. Loading, switching a
 * category, searching and changing between dishes and drinks lead to regroup(), because sections
 * are a snapshot: indexes into the list shown, plus a copy of each category's name and state. Item
 * switches, category switches and prices each have their own change helper, which is given a
 * lookup by key or id instead of a pointer, as a load replaces the whole menu.
 */
#include "state/menu/menu_screen_state.h"

#include "base/async.h"
#include "models/coerce.h"
#include "state/app_state.h"
#include "state/list_rows.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

using models::Json;
using models::MenuCategory;
using models::MenuData;
using models::MenuItem;

namespace {

bool isDrink(const QString& kind) { return kind == QLatin1String("drink"); }

// The kind and the id of a switch's key.
std::pair<QString, qint64> splitKey(const QString& key)
{
    // Walks back over the trailing digits, so the split needs no separator: "drink12" gives
    // "drink" and 12. A key without digits at its end gives id 0.
    qsizetype digits = key.size();
    while (digits > 0 && key[digits - 1].isDigit())
        --digits;
    // A minus before the digits belongs to the id: "drink-3" gives "drink" and -3, matching what
    // keyOf() writes for a negative id.
    if (digits > 0 && key[digits - 1] == u'-')
        --digits;
    return {key.left(digits), key.mid(digits).toLongLong()};
}

} // namespace

MenuScreenState::MenuScreenState(AppState& app, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_load(this,
             {.request = [&app]() -> QCoro::Task<MenuData> {
                  // Captures app and not this, because the request may still be running when this
                  // state is gone.
                  const QString action = QStringLiteral("menu");
                  const auto read = [](Json&& answer) { return MenuData::fromJson(models::asMap(std::move(answer))); };
                  co_return co_await app.api().actRead(action, read);
              },
              .apply =
                  [this](MenuData&& menu) {
                      m_menu = std::move(menu);
                      // A hotel with drinks only opens on them.
                      if (m_menu->items.isEmpty() && !m_menu->drinks.isEmpty())
                          m_drinks = true;
                      // Comes last, since it needs both the new menu and the final m_drinks; until
                      // it runs, the old sections hold indexes into the replaced lists.
                      regroup();
                  },
              .changed = [this] { emit changed(); }}),
      m_switches(this, changes::WhileBusy::Drop, &MenuItem::on, [this](const QString& key) { return itemsOf(key); }),
      m_categories(
          this, changes::WhileBusy::KeepNewest, &MenuCategory::on,
          [this](const qint64& id) { return menu_state::categoryOf(m_menu, id); },
          [this] {
              // A section carries its own copy of the category's on flag, so it is rebuilt before
              // the view redraws. Item switches and prices need no such step: sections refer to
              // items by index.
              regroup();
              emit changed();
          }),
      m_prices(this, changes::WhileBusy::KeepNewest, &MenuItem::price,
               [this](const QString& key) { return itemsOf(key); })
{
    // The bar starts on its drinks; an unknown user does not.
    m_drinks = m_app.me() && m_app.me()->roleId == 4;
}

qint64 MenuScreenState::role() const { return m_app.me() ? m_app.me()->roleId : 1; }

QList<MenuItem*> MenuScreenState::itemsOf(const QString& key)
{
    QList<MenuItem*> found;
    const auto [kind, id] = splitKey(key);
    // The pointers lead into m_menu's own lists and hold only until the menu is replaced. Every
    // kind other than "drink" is looked up among the dishes.
    if (m_menu)
        for (MenuItem& item : isDrink(kind) ? m_menu->drinks : m_menu->items)
            if (item.id == id)
                found.append(&item);
    return found;
}

void MenuScreenState::regroup()
{
    m_sections = m_menu ? groupItems(*m_menu, m_drinks, m_search) : QList<Section>();
}

const QList<MenuItem>& MenuScreenState::shownItems() const
{
    // The result is a reference, so the empty case needs a list that outlives the call.
    static const QList<MenuItem> kNone;
    if (!m_menu)
        return kNone;
    return m_drinks ? m_menu->drinks : m_menu->items;
}

bool MenuScreenState::showChips() const
{
    const qint64 r = role();
    return r != 3 && r != 4 && m_menu && !m_menu->items.isEmpty() && !m_menu->drinks.isEmpty();
}

int MenuScreenState::dishesOn() const
{
    return m_menu ? int(std::count_if(m_menu->items.cbegin(), m_menu->items.cend(), [](const MenuItem& i) { return i.on; }))
                  : 0;
}

int MenuScreenState::drinksOn() const
{
    return m_menu
               ? int(std::count_if(m_menu->drinks.cbegin(), m_menu->drinks.cend(), [](const MenuItem& i) { return i.on; }))
               : 0;
}

bool MenuScreenState::categoryDims(const MenuItem& item) const
{
    if (m_drinks || !m_search.isEmpty() || !m_menu)
        return false;
    for (const MenuCategory& c : m_menu->categories)
        if (c.id == item.category)
            return !c.on;
    // A dish without a category, or with one the menu does not list, is not dimmed.
    return false;
}

bool MenuScreenState::matches(const MenuItem& item, const QString& search)
{
    return menu_state::matches(item, search);
}

QList<MenuScreenState::Section> MenuScreenState::groupItems(const MenuData& menu, bool drinks, const QString& search)
{
    const QList<MenuItem>& list = drinks ? menu.drinks : menu.items;
    if (drinks || !search.isEmpty())
        return menu_state::flatSections<Section>(list, search);
    QList<Section> out;
    QHash<qint64, QList<int>> byCategory;
    for (int i = 0; i < list.size(); ++i)
        byCategory[list[i].category].append(i);
    // With dishes of categories 5, 0, 5, 9 and a category list of 5, 8, the result is section 5
    // with indexes 0 and 2, then the headed section 0 with index 1. Category 8 has no dishes and
    // gets no section; index 3 is in none.
    QSet<qint64> done;
    for (const MenuCategory& c : menu.categories) {
        // A category listed twice gets one section.
        if (c.id == 0 || done.contains(c.id) || !byCategory.contains(c.id))
            continue;
        done.insert(c.id);
        out.append(Section{true, c.id, c.name, c.on, byCategory.value(c.id)});
    }
    if (byCategory.contains(0))
        out.append(Section{true, 0, QString(), true, byCategory.value(0)});
    return out;
}

std::optional<double> MenuScreenState::parsePriceInput(const QString& text)
{
    // Signs, exponents and a second separator are refused, while "12." passes. A comma is always a
    // decimal mark: "1,234" reads as 1.234.
    static const QRegularExpression plain(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    QString t = text.trimmed();
    t.replace(u',', u'.');
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    // A run of several hundred digits fits the pattern but overflows a double.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void MenuScreenState::setDrinks(bool drinks)
{
    regroupOnChange(*this, &MenuScreenState::regroup, m_drinks, drinks);
}

void MenuScreenState::setSearch(const QString& text)
{
    regroupOnChange(*this, &MenuScreenState::regroup, m_search, searchText(text));
}

QCoro::Task<> MenuScreenState::load() { return m_load.load(); }

QCoro::Task<> MenuScreenState::toggle(MenuItem item, bool on)
{
    MenuFieldChanges<QString, MenuItem, bool>::Send send = menu_state::toggleSender(m_app, item.kind, item.id, on);
    return m_switches.change(keyOf(item), on, std::move(send));
}

QCoro::Task<> MenuScreenState::toggleCategory(qint64 categoryId, bool on)
{
    MenuFieldChanges<qint64, MenuCategory, bool>::Send send =
        menu_state::toggleSender(m_app, QStringLiteral("category"), categoryId, on);
    return m_categories.change(categoryId, on, std::move(send));
}

QCoro::Task<> MenuScreenState::setPrice(MenuItem item, double price)
{
    // NaN is not below 0, so it takes the second test to stop it. Zero is a valid price.
    if (price < 0 || !std::isfinite(price))
        co_return;
    Json body = Json::object();
    body["kind"] = item.kind.toStdString();
    body["id"] = item.id;
    body["price"] = price;
    MenuFieldChanges<QString, MenuItem, double>::Send send =
        menu_state::actionSender(m_app, "menu_price", std::move(body));
    QCoro::Task<> change = m_prices.change(keyOf(item), price, std::move(send));
    co_await std::move(change);
}
