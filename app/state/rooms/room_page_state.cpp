/*
 * Loads one room with its guest and up to four lists, and switches the room between occupied and
 * free or blocked and not. load() asks for the room first, because its answer names the sections
 * that decide which lists are fetched, and replaces the room and the lists only once everything
 * has arrived. change() goes through m_switches, which reads and writes m_room by two callbacks;
 * m_loaded and m_loadedRoom let it tell whether a load landed while a change was under way.
 */
#include "state/rooms/room_page_state.h"

#include "core/api.h"
#include "models/coerce.h"
#include "state/app_state.h"

#include <QPointer>

using models::Json;

RoomPageState::RoomPageState(AppState& app, models::Room room, QObject* parent)
    : QObject(parent), m_app(app), m_id(room.id), m_room(std::move(room)),
      m_switches(
          changes::WhileBusy::Drop,
          [this](const int& which) -> std::optional<bool> {
              return which == occupancy ? m_room.occupied : m_room.blocked;
          },
          [this](const int& which, const bool& value) {
              // Just the one field is filled in, so that a change of one switch leaves the other
              // as it is.
              models::Room::Changes c;
              (which == occupancy ? c.occupied : c.blocked) = value;
              m_room = m_room.copyWith(c);
              emit changed();
          })
{
}

RoomPageState::~RoomPageState() = default;

bool RoomPageState::mayBlock() const
{
    // Until the user is known the role counts as 1, which gives true; only role 5 gives false.
    const auto& me = m_app.me();
    return (me ? me->roleId : 1) != 5;
}

QCoro::Task<Json> RoomPageState::fetchList(ListSpec list, QSet<QString> granted, qint64 monitor)
{
    const QString name = QString::fromLatin1(list.name);
    // A section that is not granted costs no call: an empty object takes the place of the answer.
    if (!granted.contains(name))
        co_return Json::object();
    Json q = Json::object();
    q["monitor"] = monitor;
    q["limit"] = list.limit;
    co_return models::asMap(co_await m_app.api().act(name, std::nullopt, q));
}

QCoro::Task<> RoomPageState::load()
{
    QPointer<RoomPageState> self(this);
    const int g = ++m_generation;
    m_error = nullptr;
    emit changed();
    try {
        Json q = Json::object();
        q["id"] = m_id;
        const QString action = QStringLiteral("room");
        const Json answer = models::asMap(co_await m_app.api().act(action, std::nullopt, q));
        if (!self || m_generation != g)
            co_return;
        QSet<QString> granted;
        for (const Json& entry : models::asList(models::member(answer, "sections")))
            if (const std::optional<QString> name = models::asStr(entry))
                granted.insert(*name);
        // All four on their way at once; each is awaited, so that none runs
        // on unwatched, and the first failure fails the load.
        QCoro::Task<Json> chats = fetchList(kLists[0], granted, m_id);
        QCoro::Task<Json> requests = fetchList(kLists[1], granted, m_id);
        QCoro::Task<Json> orders = fetchList(kLists[2], granted, m_id);
        QCoro::Task<Json> reviews = fetchList(kLists[3], granted, m_id);
        std::exception_ptr failure;
        Json lists[4];
        // The order matches kLists and the reads from lists[0] to lists[3] below, so all of them
        // must be changed together.
        QCoro::Task<Json>* tasks[4] = {&chats, &requests, &orders, &reviews};
        for (int i = 0; i < 4; ++i) {
            try {
                lists[i] = co_await std::move(*tasks[i]);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        // Thrown only now, with all four finished, into the catch below; the room and the lists
        // are not assigned yet, so the page keeps what it had before.
        if (failure)
            std::rethrow_exception(failure);
        if (!self || m_generation != g)
            co_return;
        const Json& room = models::member(answer, "room");
        m_room = models::Room::fromJson(room.is_object() ? room : Json::object());
        // The server's own values, kept apart because the switches alter m_room; change() may go
        // back to them.
        m_loadedRoom = m_room;
        const Json& guest = models::member(room, "guest");
        m_guest = guest.is_object() ? std::optional<Json>(guest) : std::nullopt;
        m_lang = models::asStr(models::member(room, "lang")).value_or(QString());
        m_sections = granted;
        m_chats = models::recordList<models::Chat>(models::member(lists[0], "chats"));
        m_requests = models::recordList<models::GuestRequest>(models::member(lists[1], "requests"));
        m_orders = models::recordList<models::OrderSummary>(models::member(lists[2], "orders"));
        m_reviews = models::recordList<models::Review>(models::member(lists[3], "reviews"));
        m_currency = models::asStr(models::member(lists[2], "currency")).value_or(QString());
        m_loading = false;
        ++m_loaded;
        emit changed();
    } catch (...) {
        if (!self || m_generation != g)
            co_return;
        m_error = std::current_exception();
        m_loading = false;
        emit changed();
    }
}

QCoro::Task<> RoomPageState::setOccupied(bool occupied) { return change(occupancy, occupied); }

QCoro::Task<> RoomPageState::setBlocked(bool blocked) { return change(block, blocked); }

QCoro::Task<> RoomPageState::change(Switch which, bool value)
{
    if (busy())
        co_return;
    QPointer<RoomPageState> self(this);
    // Taken out here so that the sending reads nothing from the page and can go on after it is
    // gone.
    Api& api = m_app.api();
    const qint64 id = m_id;
    OptimisticChanges<int, bool>::Send send = [&api, id, which, value]() -> QCoro::Task<void> {
        Json body = Json::object();
        body["id"] = id;
        // Occupied is sent as status 2 and free as 1, to room_status; the block goes to room_block
        // as a plain boolean.
        if (which == occupancy)
            body["status"] = value ? 2 : 1;
        else
            body["blocked"] = value;
        const QString action = which == occupancy ? QStringLiteral("room_status") : QStringLiteral("room_block");
        co_await api.act(action, body);
    };
    // Read before the send: if it is 3 here and 4 after a refusal, a load landed in between.
    const int loadedBefore = m_loaded;
    QCoro::Task<changes::Result> sent = m_switches.change(int(which), value, std::move(send));
    emit changed(); // the switches wait now
    const changes::Result result = co_await std::move(sent);
    if (!self)
        co_return;
    if (result.ok()) {
        m_changed = true;
        // The guest left with the room set free.
        if (which == occupancy && !value)
            m_guest.reset();
    } else if (result.failed()) {
        // A load that landed while the change was on its way holds what the
        // server had then: that stays, not the value from before the change
        // (a colleague may have made the same change meanwhile).
        if (result.rolledBack && m_loaded != loadedBefore) {
            // Only the refused switch is taken from m_loadedRoom; the rest of m_room stays.
            models::Room::Changes c;
            (which == occupancy ? c.occupied : c.blocked) = which == occupancy ? m_loadedRoom.occupied
                                                                               : m_loadedRoom.blocked;
            m_room = m_room.copyWith(c);
        }
        // Told after m_room has its final value, so a view that reads it in answer finds the right
        // one.
        emit failed(result.error);
    }
    emit changed();
}
