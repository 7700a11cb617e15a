#pragma once
// What the live menu and the menu editor do alike: the switches of dishes,
// drinks and dish categories (and the live menu's prices, the editor's bar
// flags) changed optimistically in the menu the state holds, the request
// each switch sends, and the run of rows a search or the drinks show.
#include "models/json.h"
#include "state/optimistic_changes.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class AppState;

namespace menu_state {

// Sends one action with its body; raises when refused.
std::function<QCoro::Task<>()> actionSender(AppState& app, const char* action, models::Json body);
// Sends "menu_toggle" {kind, id, on}: a dish ("menu"), a drink ("drink") or
// a dish category ("category") switched on or off; raises when refused.
std::function<QCoro::Task<>()> toggleSender(AppState& app, QString kind, qint64 id, bool on);

// The first category of an id in the menu held (a list may hold one twice).
template <typename Data>
auto categoryOf(std::optional<Data>& data, qint64 id)
{
    QList<std::remove_reference_t<decltype(data->categories.first())>*> found;
    if (data)
        for (auto& c : data->categories)
            if (c.id == id) {
                found.append(&c);
                break;
            }
    return found;
}

// A search text (trimmed, lower case) lets an item through by its name or
// its description.
template <typename Item>
bool matches(const Item& item, const QString& search)
{
    return search.isEmpty() || item.name.toLower().contains(search) || item.description.toLower().contains(search);
}

// The rows of a list shown without category headers (the drinks, or any
// list while searching): one section of the items the search lets
// through, none when it lets none through.
template <typename Section, typename Item>
QList<Section> flatSections(const QList<Item>& list, const QString& search)
{
    Section all;
    for (int i = 0; i < list.size(); ++i)
        if (matches(list[i], search))
            all.items.append(i);
    return all.items.isEmpty() ? QList<Section>() : QList<Section>{all};
}

} // namespace menu_state

// One field of the menu's records changed optimistically: the records a
// key finds in the menu held show the new value at once, the change goes to
// the server one at a time per key, and a refusal puts back only what that
// change set (OptimisticChanges) and is told through the owner's failed().
// A key may find more than one record (a list holding an id twice): the
// first shows what is held, every one takes a change.
template <typename Key, typename Record, typename Value>
class MenuFieldChanges final {
public:
    // The records of a key in the menu held; none while it shows none.
    using Find = std::function<QList<Record*>(const Key& key)>;
    using Send = typename OptimisticChanges<Key, Value>::Send;

    // shown() redraws after a value is shown (by default the owner's
    // changed()).
    template <typename Owner>
    MenuFieldChanges(Owner* owner, changes::WhileBusy whileBusy, Value Record::*field, Find find,
                     std::function<void()> shown = nullptr)
        : m_owner(owner),
          m_failed([owner](std::exception_ptr error) { emit owner->failed(error); }),
          m_changes(
              whileBusy,
              [find, field](const Key& key) -> std::optional<Value> {
                  const QList<Record*> found = find(key);
                  return found.isEmpty() ? std::nullopt : std::optional<Value>(found.first()->*field);
              },
              [find, field, owner, shown](const Key& key, const Value& value) {
                  for (Record* record : find(key))
                      record->*field = value;
                  if (shown)
                      shown();
                  else
                      emit owner->changed();
              })
    {
    }

    // key has a change on its way (or waiting for its turn).
    bool busy(const Key& key) const { return m_changes.busy(key); }

    // Shows value for key and sends it with send. Never raises.
    QCoro::Task<> change(Key key, Value value, Send send)
    {
        // Taken before the change is shown: a redraw may close the owner.
        QPointer<QObject> owner(m_owner);
        std::function<void(std::exception_ptr)> failed = m_failed;
        QCoro::Task<changes::Result> change = m_changes.change(std::move(key), std::move(value), std::move(send));
        return tell(std::move(owner), std::move(failed), std::move(change));
    }

private:
    // By value: the owner (and this with it) may be gone when the answer comes.
    static QCoro::Task<> tell(QPointer<QObject> owner, std::function<void(std::exception_ptr)> failed,
                              QCoro::Task<changes::Result> change)
    {
        const changes::Result result = co_await change;
        if (owner && result.failed())
            failed(result.error);
    }

    QObject* m_owner;
    std::function<void(std::exception_ptr)> m_failed;
    OptimisticChanges<Key, Value> m_changes;
};
