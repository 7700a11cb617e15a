#include "state/menu/menu_editor_state.h"

#include "models/coerce.h"
#include "state/app_state.h"
#include "state/menu/menu_screen_state.h"

#include <QHash>
#include <QPointer>
#include <QSet>

using models::EditorCategory;
using models::EditorItem;
using models::Json;
using models::MenuEditorData;

namespace {

QString keyOf(const QString& kind, qint64 id) { return kind + QString::number(id); }

bool matches(const EditorItem& item, const QString& search)
{
    return search.isEmpty() || item.name.toLower().contains(search) || item.description.toLower().contains(search);
}

} // namespace

MenuEditorState::MenuEditorState(AppState& app, bool drinks, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_tab(drinks ? Tab::Drinks : Tab::Dishes),
      m_load(this,
             {.request = [&app]() -> QCoro::Task<MenuEditorData> {
                  const QString action = QStringLiteral("menu_editor");
                  co_return MenuEditorData::fromJson(models::asMap(co_await app.api().act(action)));
              },
              .apply =
                  [this](MenuEditorData&& data) {
                      m_data = std::move(data);
                      m_tab = correctedTab(m_tab, m_data->canDishes, m_data->canDrinks);
                      regroup();
                  },
              .changed = [this] { emit changed(); }}),
      m_items(
          changes::WhileBusy::Drop,
          [this](const QString& key) -> std::optional<bool> {
              const EditorItem* it = item(key);
              return it ? std::optional<bool>(it->on) : std::nullopt;
          },
          [this](const QString& key, const bool& on) {
              if (EditorItem* it = item(key))
                  it->on = on;
              emit changed();
          }),
      m_categories(
          changes::WhileBusy::Drop,
          [this](const qint64& id) -> std::optional<bool> {
              const EditorCategory* c = category(id);
              return c ? std::optional<bool>(c->on) : std::nullopt;
          },
          [this](const qint64& id, const bool& on) {
              if (EditorCategory* c = category(id))
                  c->on = on;
              emit changed();
          }),
      m_bars(
          changes::WhileBusy::Drop,
          [this](const qint64& id) -> std::optional<bool> {
              const EditorCategory* c = category(id);
              return c ? std::optional<bool>(c->bar) : std::nullopt;
          },
          [this](const qint64& id, const bool& bar) {
              if (EditorCategory* c = category(id))
                  c->bar = bar;
              emit changed();
          })
{
}

qint64 MenuEditorState::role() const { return m_app.me() ? m_app.me()->roleId : 1; }

Cabinet& MenuEditorState::cabinet()
{
    if (!m_cabinet)
        m_cabinet.emplace(m_app.api());
    return *m_cabinet;
}

EditorItem* MenuEditorState::item(const QString& key)
{
    if (!m_data)
        return nullptr;
    for (QList<EditorItem>* list : {&m_data->items, &m_data->drinks})
        for (EditorItem& it : *list)
            if (keyOf(it.kind, it.id) == key)
                return &it;
    return nullptr;
}

EditorCategory* MenuEditorState::category(qint64 id)
{
    if (!m_data)
        return nullptr;
    for (EditorCategory& c : m_data->categories)
        if (c.id == id)
            return &c;
    return nullptr;
}

QList<MenuEditorState::Tab> MenuEditorState::tabs() const
{
    QList<Tab> out;
    if (!m_data)
        return out;
    if (m_data->canDishes)
        out.append(Tab::Dishes);
    if (m_data->canDrinks)
        out.append(Tab::Drinks);
    out.append(Tab::Categories);
    return out;
}

const QList<EditorItem>& MenuEditorState::shownItems() const
{
    static const QList<EditorItem> kNone;
    if (!m_data || m_tab == Tab::Categories)
        return kNone;
    return m_tab == Tab::Drinks ? m_data->drinks : m_data->items;
}

int MenuEditorState::dishCount(qint64 categoryId) const
{
    if (!m_data)
        return 0;
    return int(std::count_if(m_data->items.cbegin(), m_data->items.cend(),
                             [categoryId](const EditorItem& it) { return it.category == categoryId; }));
}

bool MenuEditorState::showBarSwitch() const { return (m_data && m_data->canDrinks) || role() <= 2; }

MenuEditorState::Tab MenuEditorState::correctedTab(Tab tab, bool canDishes, bool canDrinks)
{
    if (tab == Tab::Dishes && !canDishes)
        tab = Tab::Drinks;
    if (tab == Tab::Drinks && !canDrinks)
        tab = Tab::Dishes;
    return tab;
}

QList<MenuEditorState::Section> MenuEditorState::groupItems(const MenuEditorData& data, Tab tab,
                                                            const QString& search)
{
    QList<Section> out;
    if (tab == Tab::Categories)
        return out;
    const QList<EditorItem>& list = tab == Tab::Drinks ? data.drinks : data.items;
    if (tab == Tab::Drinks || !search.isEmpty()) {
        Section all;
        for (int i = 0; i < list.size(); ++i)
            if (matches(list[i], search))
                all.items.append(i);
        if (!all.items.isEmpty())
            out.append(all);
        return out;
    }
    QSet<qint64> known;
    for (const EditorCategory& c : data.categories)
        known.insert(c.id);
    QHash<qint64, QList<int>> byCategory;
    for (int i = 0; i < list.size(); ++i) {
        // Every dish is shown: those of no or an unknown category gather last.
        const qint64 c = known.contains(list[i].category) && list[i].category != 0 ? list[i].category : 0;
        byCategory[c].append(i);
    }
    QSet<qint64> done;
    for (const EditorCategory& c : data.categories) {
        if (c.id == 0 || done.contains(c.id) || !byCategory.contains(c.id))
            continue;
        done.insert(c.id);
        out.append(Section{true, c.id, c.name, byCategory.value(c.id)});
    }
    if (byCategory.contains(0))
        out.append(Section{true, 0, QString(), byCategory.value(0)});
    return out;
}

void MenuEditorState::regroup()
{
    m_sections = m_data ? groupItems(*m_data, m_tab, m_search) : QList<Section>();
}

void MenuEditorState::setTab(Tab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    regroup();
    emit changed();
}

void MenuEditorState::setSearch(const QString& text)
{
    const QString search = text.trimmed().toLower();
    if (search == m_search)
        return;
    m_search = search;
    regroup();
    emit changed();
}

QCoro::Task<> MenuEditorState::load() { return m_load.load(); }

QCoro::Task<bool> MenuEditorState::run(QString op, Json params)
{
    QPointer<MenuEditorState> self(this);
    try {
        co_await cabinet().run(std::move(op), std::move(params));
    } catch (...) {
        if (self)
            emit failed(std::current_exception());
        co_return false;
    }
    co_return bool(self);
}

void MenuEditorState::report(const changes::Result& result)
{
    if (result.failed())
        emit failed(result.error);
}

QCoro::Task<> MenuEditorState::toggleItem(QString kind, qint64 id, bool on)
{
    QPointer<MenuEditorState> self(this);
    const QString key = keyOf(kind, id);
    OptimisticChanges<QString, bool>::Send send = menu_state::toggleSender(m_app, std::move(kind), id, on);
    QCoro::Task<changes::Result> change = m_items.change(key, on, std::move(send));
    const changes::Result result = co_await std::move(change);
    if (self)
        report(result);
}

QCoro::Task<> MenuEditorState::toggleCategory(qint64 id, bool on)
{
    QPointer<MenuEditorState> self(this);
    OptimisticChanges<qint64, bool>::Send send = menu_state::toggleSender(m_app, QStringLiteral("category"), id, on);
    QCoro::Task<changes::Result> change = m_categories.change(id, on, std::move(send));
    const changes::Result result = co_await std::move(change);
    if (self)
        report(result);
}

QCoro::Task<> MenuEditorState::setBar(qint64 id, bool on)
{
    QPointer<MenuEditorState> self(this);
    Json params = Json::object();
    params["id"] = id;
    params["statusId"] = on ? 1 : 0;
    Api* api = &m_app.api();
    OptimisticChanges<qint64, bool>::Send send = [api, params]() -> QCoro::Task<> {
        const QString op = QStringLiteral("updateBar");
        Cabinet cabinet(*api);
        co_await cabinet.run(op, params);
    };
    QCoro::Task<changes::Result> change = m_bars.change(id, on, std::move(send));
    const changes::Result result = co_await std::move(change);
    if (self)
        report(result);
}

QCoro::Task<> MenuEditorState::addCategory(QString name)
{
    name = name.trimmed();
    if (name.isEmpty())
        co_return;
    QPointer<MenuEditorState> self(this);
    Json params = Json::object();
    params["category"] = name.toStdString();
    const QString op = QStringLiteral("add-category");
    const bool done = co_await run(op, std::move(params));
    if (self && done)
        co_await load();
}

QCoro::Task<> MenuEditorState::renameCategory(qint64 id, QString name)
{
    name = name.trimmed();
    if (name.isEmpty())
        co_return;
    QPointer<MenuEditorState> self(this);
    Json params = Json::object();
    params["edit-category"] = id;
    params["category"] = name.toStdString();
    const QString op = QStringLiteral("edit-category");
    const bool done = co_await run(op, std::move(params));
    if (self && done)
        co_await load();
}

QCoro::Task<> MenuEditorState::deleteCategory(qint64 id)
{
    QPointer<MenuEditorState> self(this);
    Json params = Json::object();
    params["id"] = id;
    const QString op = QStringLiteral("delCategory");
    const bool done = co_await run(op, std::move(params));
    if (self && done)
        co_await load();
}

QCoro::Task<> MenuEditorState::deleteItem(QString kind, qint64 id)
{
    QPointer<MenuEditorState> self(this);
    Json params = Json::object();
    params["id"] = id;
    const QString op = kind == QLatin1String("drink") ? QStringLiteral("delDrink") : QStringLiteral("delMenu");
    const bool done = co_await run(op, std::move(params));
    if (self && done)
        co_await load();
}
