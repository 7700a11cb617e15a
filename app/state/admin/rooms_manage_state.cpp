/*
 * Fetches a hotel's rooms and keeps a filtered index of them by building. An answer replaces the
 * room list and the delete right together, then regroup() rebuilds the groups and the shown count
 * from that list and the current search. The groups store positions in the list instead of copies,
 * so they hold only for the list they were built from. A new search text goes through the same
 * regroup().
 */
#include "state/admin/rooms_manage_state.h"

#include "models/coerce.h"
#include "state/app_state.h"
#include "state/list_rows.h"
#include "state/page_requests.h"

#include <QHash>

using models::Json;
using models::ManagedRoom;

RoomsManageState::RoomsManageState(AppState& app, QObject* parent)
    : QObject(parent),
      m_app(app),
      // The rooms held so far stay on a failure; the view hides them behind it.
      m_load(this,
             {.request = [&app]() -> QCoro::Task<std::pair<QList<ManagedRoom>, bool>> {
                  const QString action = QStringLiteral("rooms_manage");
                  const Json answer = models::asMap(co_await app.api().act(action));
                  co_return std::pair(models::recordList<ManagedRoom>(models::member(answer, "rooms")),
                                      models::asBool(models::member(answer, "can_delete")));
              },
              .apply =
                  [this](std::pair<QList<ManagedRoom>, bool>&& answer) {
                      m_rooms = std::move(answer.first);
                      m_canDelete = answer.second;
                      // A shorter new list would leave old indexes pointing past its end, so the
                      // groups are rebuilt in the same step.
                      regroup();
                  },
              .changed = [this] { emit changed(); },
              .loaded = [this] { m_app.raiseRoomsTick(); }})
{
}

QString RoomsManageState::guestLink(const ManagedRoom& room) const { return room.guestLink(m_app.serviceOrigin()); }

bool RoomsManageState::matches(const ManagedRoom& room, const QString& search)
{
    // Only the room's texts are lowered here: a search holding a capital letter would match
    // nothing.
    return search.isEmpty() || room.title.toLower().contains(search) || room.room.toLower().contains(search);
}

QList<RoomsManageState::Group> RoomsManageState::groupRooms(const QList<ManagedRoom>& rooms, const QString& search)
{
    QList<Group> groups;
    // Maps a building to its position in groups, which stays right while the list grows. Rooms in
    // buildings A, B, A give A with indexes 0 and 2, then B with index 1.
    QHash<QString, int> byBuilding;
    for (int i = 0; i < rooms.size(); ++i) {
        if (!matches(rooms[i], search))
            continue;
        const auto found = byBuilding.constFind(rooms[i].building);
        if (found == byBuilding.cend()) {
            byBuilding.insert(rooms[i].building, int(groups.size()));
            groups.append(Group{rooms[i].building, {i}});
        } else {
            groups[*found].rooms.append(i);
        }
    }
    return groups;
}

void RoomsManageState::regroup()
{
    m_groups = groupRooms(m_rooms, m_search);
    m_shown = 0;
    for (const Group& g : m_groups)
        m_shown += int(g.rooms.size());
}

void RoomsManageState::setSearch(const QString& text)
{
    regroupOnChange(*this, &RoomsManageState::regroup, m_search, searchText(text));
}

QCoro::Task<> RoomsManageState::load() { return m_load.load(); }

QCoro::Task<> RoomsManageState::remove(qint64 id)
{
    return removeThenLoad(this, m_app.api(), QStringLiteral("delMonitoring"), id);
}
