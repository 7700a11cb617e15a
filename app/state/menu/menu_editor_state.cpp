/*
 * Holds the loaded menu in m_data and derives the rows to show from it. A load replaces the data,
 * corrects the tab and regroups; a new tab or search regroups too. Sections hold indexes into the
 * dishes or drinks list, so they are valid only for the data they were built from. Switches write
 * into the records of m_data through three change trackers and need no regrouping, because they
 * alter neither the order nor the text of a row. Adding or renaming a category awaits its
 * operation and loads again only on success.
 */
#include "state/menu/menu_editor_state.h"

#include "models/coerce.h"
#include "state/app_state.h"
#include "state/list_rows.h"
#include "state/page_requests.h"

#include <QHash>
#include <QPointer>
#include <QSet>

using models::EditorCategory;
using models::EditorItem;
using models::Json;
using models::MenuEditorData;

namespace {

// The kind comes first, so dish 7 ("menu7") and drink 7 ("drink7") have separate keys and a change
// to one does not hold up the other.
QString keyOf(const QString& kind, qint64 id) { return kind + QString::number(id); }

} // namespace

// The tab asked for is provisional until a load corrects it. The trackers look their records up in
// m_data each time instead of keeping pointers, so a load may replace the data while a change is
// on its way. The on and bar flags have separate trackers, so one category can have both changing
// at once.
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
                      // The order matters: correctedTab() reads the permissions of the new data,
                      // and regroup() reads both the data and the corrected tab.
                      m_data = std::move(data);
                      m_tab = correctedTab(m_tab, m_data->canDishes, m_data->canDrinks);
                      regroup();
                  },
              .changed = [this] { emit changed(); }}),
      m_items(this, changes::WhileBusy::Drop, &EditorItem::on, [this](const QString& key) { return itemOf(key); }),
      m_categories(this, changes::WhileBusy::Drop, &EditorCategory::on,
                   [this](const qint64& id) { return menu_state::categoryOf(m_data, id); }),
      m_bars(this, changes::WhileBusy::Drop, &EditorCategory::bar,
             [this](const qint64& id) { return menu_state::categoryOf(m_data, id); })
{
}

qint64 MenuEditorState::role() const { return m_app.me() ? m_app.me()->roleId : 1; }

Cabinet& MenuEditorState::cabinet()
{
    if (!m_cabinet)
        m_cabinet.emplace(m_app.api());
    return *m_cabinet;
}

// The pointer returned leads into m_data and holds only until the lists change. Dishes are
// searched before drinks; an empty list means there is no record to show a change on.
QList<EditorItem*> MenuEditorState::itemOf(const QString& key)
{
    if (m_data)
        for (QList<EditorItem>* list : {&m_data->items, &m_data->drinks})
            for (EditorItem& it : *list)
                if (keyOf(it.kind, it.id) == key)
                    return {&it};
    return {};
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
    // The function returns a reference, so the empty case needs a list that outlives the call.
    static const QList<EditorItem> kNone;
    if (!m_data || m_tab == Tab::Categories)
        return kNone;
    return m_tab == Tab::Drinks ? m_data->drinks : m_data->items;
}

int MenuEditorState::dishCount(qint64 categoryId) const
{
    if (!m_data)
        return 0;
    // Counted over all dishes and not over the sections, so a search does not lower the number.
    return int(std::count_if(m_data->items.cbegin(), m_data->items.cend(),
                             [categoryId](const EditorItem& it) { return it.category == categoryId; }));
}

// A role of 1 or 2 is enough by itself, even before any data is loaded.
bool MenuEditorState::showBarSwitch() const { return (m_data && m_data->canDrinks) || role() <= 2; }

// Dishes without permission becomes Drinks, and Drinks without permission becomes Dishes. With
// neither allowed, both starting tabs end on Dishes: the first test moves Dishes to Drinks and the
// second moves it back. Categories passes through unchanged.
MenuEditorState::Tab MenuEditorState::correctedTab(Tab tab, bool canDishes, bool canDrinks)
{
    if (tab == Tab::Dishes && !canDishes)
        tab = Tab::Drinks;
    if (tab == Tab::Drinks && !canDrinks)
        tab = Tab::Dishes;
    return tab;
}

// The search must already be trimmed and in lower case, because matches() lowers only the item's
// own text.
QList<MenuEditorState::Section> MenuEditorState::groupItems(const MenuEditorData& data, Tab tab,
                                                            const QString& search)
{
    QList<Section> out;
    if (tab == Tab::Categories)
        return out;
    const QList<EditorItem>& list = tab == Tab::Drinks ? data.drinks : data.items;
    if (tab == Tab::Drinks || !search.isEmpty())
        return menu_state::flatSections<Section>(list, search);
    QSet<qint64> known;
    for (const EditorCategory& c : data.categories)
        known.insert(c.id);
    // With categories 5 and 6 and dishes of categories 6, 9, 0 and 6, this holds 6: [0, 3] and 0:
    // [1, 2]. The result is a section for 6, none for 5, and a last nameless one for the other two
    // dishes.
    QHash<qint64, QList<int>> byCategory;
    for (int i = 0; i < list.size(); ++i) {
        // Every dish is shown: those of no or an unknown category gather last.
        const qint64 c = known.contains(list[i].category) && list[i].category != 0 ? list[i].category : 0;
        byCategory[c].append(i);
    }
    QSet<qint64> done;
    for (const EditorCategory& c : data.categories) {
        // An id listed twice would show its dishes twice, and a listed id of 0 would repeat the
        // section appended after the loop.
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
    regroupOnChange(*this, &MenuEditorState::regroup, m_tab, tab);
}

void MenuEditorState::setSearch(const QString& text)
{
    regroupOnChange(*this, &MenuEditorState::regroup, m_search, searchText(text));
}

QCoro::Task<> MenuEditorState::load() { return m_load.load(); }

// Success means that an answer came, whatever it contains. Nothing of this object is used after
// the wait, so it may be gone by then; a caller that goes on has to check for itself, as
// addCategory() does.
QCoro::Task<bool> MenuEditorState::run(QString op, Json params)
{
    QCoro::Task<std::optional<Json>> request = answerOrTell(this, cabinet().run(std::move(op), std::move(params)));
    const std::optional<Json> answer = co_await std::move(request);
    co_return answer.has_value();
}

QCoro::Task<> MenuEditorState::toggleItem(QString kind, qint64 id, bool on)
{
    // The key is built first because kind is moved into the sender on the next line.
    const QString key = keyOf(kind, id);
    MenuFieldChanges<QString, EditorItem, bool>::Send send = menu_state::toggleSender(m_app, std::move(kind), id, on);
    return m_items.change(key, on, std::move(send));
}

QCoro::Task<> MenuEditorState::toggleCategory(qint64 id, bool on)
{
    MenuFieldChanges<qint64, EditorCategory, bool>::Send send =
        menu_state::toggleSender(m_app, QStringLiteral("category"), id, on);
    return m_categories.change(id, on, std::move(send));
}

QCoro::Task<> MenuEditorState::setBar(qint64 id, bool on)
{
    Json params = Json::object();
    params["id"] = id;
    params["statusId"] = on ? 1 : 0;
    // The sender captures the Api and not this, so it does not depend on the editor staying open.
    // Its Cabinet lives in the coroutine and lasts until the answer comes.
    Api* api = &m_app.api();
    MenuFieldChanges<qint64, EditorCategory, bool>::Send send = [api, params]() -> QCoro::Task<> {
        const QString op = QStringLiteral("updateBar");
        Cabinet cabinet(*api);
        co_await cabinet.run(op, params);
    };
    return m_bars.change(id, on, std::move(send));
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
    // The editor may have been closed during the wait, so self is tested before load() touches any
    // member.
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
    // The id travels under the operation's own name, while "category" carries the new name.
    params["edit-category"] = id;
    params["category"] = name.toStdString();
    const QString op = QStringLiteral("edit-category");
    const bool done = co_await run(op, std::move(params));
    if (self && done)
        co_await load();
}

QCoro::Task<> MenuEditorState::deleteCategory(qint64 id)
{
    return removeThenLoad(this, m_app.api(), QStringLiteral("delCategory"), id);
}

QCoro::Task<> MenuEditorState::deleteItem(QString kind, qint64 id)
{
    // Every kind other than "drink" is deleted as a dish.
    const QString op = kind == QLatin1String("drink") ? QStringLiteral("delDrink") : QStringLiteral("delMenu");
    return removeThenLoad(this, m_app.api(), op, id);
}
