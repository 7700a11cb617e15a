#include "state/menu/menu_screen_state.h"

#include "base/async.h"
#include "models/coerce.h"
#include "state/app_state.h"

#include <QPointer>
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
    qsizetype digits = key.size();
    while (digits > 0 && key[digits - 1].isDigit())
        --digits;
    if (digits > 0 && key[digits - 1] == u'-')
        --digits;
    return {key.left(digits), key.mid(digits).toLongLong()};
}

std::function<QCoro::Task<>()> actionSender(AppState& app, const char* action, Json body)
{
    return [&app, action, body = std::move(body)]() -> QCoro::Task<> {
        const QString name = QString::fromLatin1(action);
        co_await app.api().act(name, body);
    };
}

} // namespace

std::function<QCoro::Task<>()> menu_state::toggleSender(AppState& app, QString kind, qint64 id, bool on)
{
    Json body = Json::object();
    body["kind"] = kind.toStdString();
    body["id"] = id;
    body["on"] = on;
    return actionSender(app, "menu_toggle", std::move(body));
}

MenuScreenState::MenuScreenState(AppState& app, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_load(this,
             {.request = [&app]() -> QCoro::Task<MenuData> {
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
                      regroup();
                  },
              .changed = [this] { emit changed(); }}),
      m_switches(
          changes::WhileBusy::Drop,
          [this](const QString& key) -> std::optional<bool> {
              const MenuItem* item = find(key);
              return item ? std::optional<bool>(item->on) : std::nullopt;
          },
          [this](const QString& key, const bool& on) {
              const auto [kind, id] = splitKey(key);
              if (QList<MenuItem>* list = listOf(kind))
                  for (MenuItem& item : *list)
                      if (item.id == id)
                          item.on = on;
              emit changed();
          }),
      m_categories(
          changes::WhileBusy::KeepNewest,
          [this](const qint64& id) -> std::optional<bool> {
              const MenuCategory* c = category(id);
              return c ? std::optional<bool>(c->on) : std::nullopt;
          },
          [this](const qint64& id, const bool& on) {
              if (MenuCategory* c = category(id))
                  c->on = on;
              regroup();
              emit changed();
          }),
      m_prices(
          changes::WhileBusy::KeepNewest,
          [this](const QString& key) -> std::optional<double> {
              const MenuItem* item = find(key);
              return item ? std::optional<double>(item->price) : std::nullopt;
          },
          [this](const QString& key, const double& price) {
              const auto [kind, id] = splitKey(key);
              if (QList<MenuItem>* list = listOf(kind))
                  for (MenuItem& item : *list)
                      if (item.id == id)
                          item.price = price;
              emit changed();
          })
{
    // The bar starts on its drinks; an unknown user does not.
    m_drinks = m_app.me() && m_app.me()->roleId == 4;
}

qint64 MenuScreenState::role() const { return m_app.me() ? m_app.me()->roleId : 1; }

QList<MenuItem>* MenuScreenState::listOf(const QString& kind)
{
    if (!m_menu)
        return nullptr;
    return isDrink(kind) ? &m_menu->drinks : &m_menu->items;
}

MenuItem* MenuScreenState::find(const QString& key)
{
    const auto [kind, id] = splitKey(key);
    if (QList<MenuItem>* list = listOf(kind))
        for (MenuItem& item : *list)
            if (item.id == id)
                return &item;
    return nullptr;
}

MenuCategory* MenuScreenState::category(qint64 id)
{
    if (!m_menu)
        return nullptr;
    for (MenuCategory& c : m_menu->categories)
        if (c.id == id)
            return &c;
    return nullptr;
}

const QList<MenuItem>& MenuScreenState::shownItems() const
{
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
    return false;
}

bool MenuScreenState::matches(const MenuItem& item, const QString& search)
{
    return search.isEmpty() || item.name.toLower().contains(search) || item.description.toLower().contains(search);
}

QList<MenuScreenState::Section> MenuScreenState::groupItems(const MenuData& menu, bool drinks, const QString& search)
{
    const QList<MenuItem>& list = drinks ? menu.drinks : menu.items;
    QList<Section> out;
    if (drinks || !search.isEmpty()) {
        Section all;
        for (int i = 0; i < list.size(); ++i)
            if (matches(list[i], search))
                all.items.append(i);
        if (!all.items.isEmpty())
            out.append(all);
        return out;
    }
    QHash<qint64, QList<int>> byCategory;
    for (int i = 0; i < list.size(); ++i)
        byCategory[list[i].category].append(i);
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
    static const QRegularExpression plain(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    QString t = text.trimmed();
    t.replace(u',', u'.');
    if (!plain.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void MenuScreenState::regroup()
{
    m_sections = m_menu ? groupItems(*m_menu, m_drinks, m_search) : QList<Section>();
}

void MenuScreenState::setDrinks(bool drinks)
{
    if (drinks == m_drinks)
        return;
    m_drinks = drinks;
    regroup();
    emit changed();
}

void MenuScreenState::setSearch(const QString& text)
{
    const QString search = text.trimmed().toLower();
    if (search == m_search)
        return;
    m_search = search;
    regroup();
    emit changed();
}

QCoro::Task<> MenuScreenState::load() { return m_load.load(); }

void MenuScreenState::report(const changes::Result& result)
{
    if (result.failed())
        emit failed(result.error);
}

QCoro::Task<> MenuScreenState::toggle(MenuItem item, bool on)
{
    QPointer<MenuScreenState> self(this);
    OptimisticChanges<QString, bool>::Send send = menu_state::toggleSender(m_app, item.kind, item.id, on);
    QCoro::Task<changes::Result> change = m_switches.change(keyOf(item), on, std::move(send));
    const changes::Result result = co_await std::move(change);
    if (self)
        report(result);
}

QCoro::Task<> MenuScreenState::toggleCategory(qint64 categoryId, bool on)
{
    QPointer<MenuScreenState> self(this);
    OptimisticChanges<qint64, bool>::Send send =
        menu_state::toggleSender(m_app, QStringLiteral("category"), categoryId, on);
    QCoro::Task<changes::Result> change = m_categories.change(categoryId, on, std::move(send));
    const changes::Result result = co_await std::move(change);
    if (self)
        report(result);
}

QCoro::Task<> MenuScreenState::setPrice(MenuItem item, double price)
{
    if (price < 0 || !std::isfinite(price))
        co_return;
    QPointer<MenuScreenState> self(this);
    Json body = Json::object();
    body["kind"] = item.kind.toStdString();
    body["id"] = item.id;
    body["price"] = price;
    OptimisticChanges<QString, double>::Send send = actionSender(m_app, "menu_price", std::move(body));
    QCoro::Task<changes::Result> change = m_prices.change(keyOf(item), price, std::move(send));
    const changes::Result result = co_await std::move(change);
    if (self)
        report(result);
}
