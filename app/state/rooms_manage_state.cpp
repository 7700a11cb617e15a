/*
 * Holds the rooms of the management view, groups them by building under a search and deletes a
 * room on request. A load replaces the rooms, rebuilds the groups and then raises the rooms tick
 * for the app. A removal does not edit the list: it ends in a new load. Groups hold indexes into
 * the room list, so they must be rebuilt whenever that list or the search changes.
 */
#include "state/rooms_manage_state.h"

#include "models/coerce.h"
#include "state/app_state.h"

#include <QHash>
#include <QPointer>

using models::Json;
using models::ManagedRoom;

RoomsManageState::RoomsManageState(AppState& app, QObject* parent) : QObject(parent), m_app(app) {}

Cabinet& RoomsManageState::cabinet()
{
    // Built at the first use and kept for later calls.
    if (!m_cabinet)
        m_cabinet.emplace(m_app.api());
    return *m_cabinet;
}

QString RoomsManageState::guestLink(const ManagedRoom& room) const { return room.guestLink(m_app.serviceOrigin()); }

bool RoomsManageState::matches(const ManagedRoom& room, const QString& search)
{
    return search.isEmpty() || room.title.toLower().contains(search) || room.room.toLower().contains(search);
}

QList<RoomsManageState::Group> RoomsManageState::groupRooms(const QList<ManagedRoom>& rooms, const QString& search)
{
    QList<Group> groups;
    QHash<QString, int> byBuilding;
    for (int i = 0; i < rooms.size(); ++i) {
        if (!matches(rooms[i], search))
            continue;
        // Maps a building to its position in groups. Rooms in A, B, A give A with indexes 0 and 2,
        // and B with 1.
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
    const QString search = text.trimmed().toLower();
    if (search == m_search)
        return;
    m_search = search;
    regroup();
    emit changed();
}

QCoro::Task<> RoomsManageState::load()
{
    QPointer<RoomsManageState> self(this);
    // Each load takes a number. If a second load starts while the first waits, the first finds 2
    // where it holds 1 and drops its answer or its failure. After the await, self is tested first,
    // because the number is a member too.
    const int g = ++m_generation;
    Json answer;
    try {
        answer = models::asMap(co_await m_app.api().act(QStringLiteral("rooms_manage")));
    } catch (...) {
        // The rooms held so far stay; the view hides them behind the failure.
        if (!self || m_generation != g)
            co_return;
        m_error = std::current_exception();
        m_loading = false;
        emit changed();
        co_return;
    }
    if (!self || m_generation != g)
        co_return;
    m_rooms = models::recordList<ManagedRoom>(models::member(answer, "rooms"));
    m_canDelete = models::asBool(models::member(answer, "can_delete"));
    m_loading = false;
    m_error = nullptr;
    // Before changed(), so that no view reads old indexes against the new rooms.
    regroup();
    emit changed();
    m_app.raiseRoomsTick();
}

QCoro::Task<> RoomsManageState::remove(qint64 id)
{
    QPointer<RoomsManageState> self(this);
    try {
        Json params = Json::object();
        params["id"] = id;
        co_await cabinet().run(QStringLiteral("delMonitoring"), params);
    } catch (...) {
        // A failed deletion leaves the list as it is and starts no load.
        if (self)
            emit failed(std::current_exception());
        co_return;
    }
    if (self)
        co_await load();
}
