/*
 * Loads the hotel's rooms and derives the visible, counted and grouped lists from them. The load
 * object runs the request, and its apply step alone replaces the room list; a rooms tick of the
 * app state asks it for a quiet reload. Query and filter live here and only signal a change.
 * Nothing derived is cached, so a view calls the getters again after changed().
 */
#include "state/rooms/rooms_screen_state.h"

#include "core/api.h"
#include "models/coerce.h"
#include "state/app_state.h"

using models::Json;
using models::Room;

RoomsScreenState::RoomsScreenState(AppState& app, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_load(this,
             // The grid stays as it was on a failure; only an empty screen shows it.
             {.request = [&app]() -> QCoro::Task<QList<Room>> {
                  const QString action = QStringLiteral("rooms");
                  const Json answer = models::asMap(co_await app.api().act(action));
                  co_return models::recordList<Room>(models::member(answer, "rooms"));
              },
              .apply = [this](QList<Room>&& rooms) { m_rooms = std::move(rooms); },
              .changed = [this] { emit changed(); }})
{
    connect(&m_app, &AppState::roomsTickChanged, this, [this] { quiet(); });
}

QCoro::Task<> RoomsScreenState::load() { return m_load.load(); }

void RoomsScreenState::quiet() { m_load.reloadQuietly(kQuietMs, QStringLiteral("rooms reload")); }

void RoomsScreenState::setQuery(const QString& text)
{
    // Normalised before the comparison: going from "a1" to " A1 " is no change and causes no
    // redraw.
    const QString q = text.trimmed().toLower();
    if (q == m_query)
        return;
    m_query = q;
    emit changed();
}

void RoomsScreenState::setFilter(Filter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit changed();
}

QString RoomsScreenState::tabKey(Filter filter)
{
    switch (filter) {
    case Filter::occupied:
        return QStringLiteral("rooms_occupied");
    case Filter::free:
        return QStringLiteral("rooms_free");
    case Filter::requests:
        return QStringLiteral("rooms_with_requests");
    case Filter::all:
        break;
    }
    return QStringLiteral("tab_all");
}

bool RoomsScreenState::matches(const Room& room, const QString& query)
{
    // The query arrives lower-cased, so the title is lowered to meet it: "sea" finds "Sea View".
    // An empty query passes every room.
    return query.isEmpty() || room.title.toLower().contains(query) || room.room.contains(query, Qt::CaseInsensitive);
}

bool RoomsScreenState::passes(const Room& room, Filter filter)
{
    switch (filter) {
    case Filter::occupied:
        return room.occupied;
    case Filter::free:
        return !room.occupied;
    case Filter::requests:
        return room.openRequests >= 1;
    case Filter::all:
        break;
    }
    return true;
}

QList<Room> RoomsScreenState::visibleRooms(const QList<Room>& rooms, const QString& query, Filter filter)
{
    QList<Room> out;
    for (const Room& r : rooms)
        if (matches(r, query) && passes(r, filter))
            out.push_back(r);
    return out;
}

int RoomsScreenState::tabCount(const QList<Room>& rooms, Filter filter)
{
    int n = 0;
    for (const Room& r : rooms) {
        // Of three free rooms, one of them a demo with 2 open requests, the tab "all" counts 2 and
        // "requests" counts 1, while visibleRooms() still lists all three under "all".
        if (filter == Filter::requests ? r.openRequests > 0 : (!r.demo && passes(r, filter)))
            ++n;
    }
    return n;
}

std::vector<RoomsScreenState::Group> RoomsScreenState::groupRooms(const QList<Room>& rooms)
{
    std::vector<Group> groups;
    for (const Room& r : rooms) {
        // A linear search keeps the groups in order of first occurrence: buildings B, A, B give B
        // with two rooms, then A with one.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.building == r.building; });
        if (it == groups.end()) {
            groups.push_back({r.building, {}});
            it = std::prev(groups.end());
        }
        it->rooms.push_back(r);
    }
    return groups;
}

bool RoomsScreenState::captioned(const std::vector<Group>& groups)
{
    // A single group with building "" needs no caption, and neither does an empty list.
    return groups.size() > 1 || (groups.size() == 1 && !groups.front().building.isEmpty());
}
