// The rooms as the front desk follows them: occupancy, the block, do not
// disturb and the open requests of each room, one room with its guest and
// the lists the user may see of it, the two switches of the room page, and
// the guests' reviews, paged.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <algorithm>

namespace sample {

namespace {

// The lists of the room page, as the user's sections grant them.
const char* const kRoomSections[] = {"chats", "requests", "orders", "reviews"};

// Decides what counts towards a room's open_requests; a request with a status other than 1 or 2
// drops out of the count.
bool openStatus(int status) { return status == 1 || status == 2; }

} // namespace

void SampleHotel::serveRoomDesk()
{
    onSignedIn("rooms", std::bind_front(&SampleHotel::roomList, this));
    onSignedIn("room", std::bind_front(&SampleHotel::roomDetail, this));
    onSignedIn("room_status", std::bind_front(&SampleHotel::roomStatus, this));
    onSignedIn("room_block", std::bind_front(&SampleHotel::roomBlock, this));
    onSignedIn("reviews", std::bind_front(&SampleHotel::reviewList, this));
}

// The fields that the list and the single room have in common; roomDetail adds the guest, the
// language and the sections to this object.
test::Json SampleHotel::roomJson(const RoomRow& r) const
{
    // A request belongs to the room through its monitorId, not through the room number it shows,
    // so one without a matching monitorId is not counted. The count is made afresh on each call
    // and needs no upkeep when a status changes.
    const auto open = std::count_if(m_requests.begin(), m_requests.end(), [&](const GuestRequestRow& q) {
        return q.companyId == r.companyId && q.monitorId == r.id && openStatus(q.status);
    });
    // An empty dndUntil is sent as null, not as an empty text.
    return {{"id", r.id},
            {"room", str(r.room)},
            {"title", str(roomTitle(r))},
            {"building", str(r.building)},
            {"occupied", r.occupied},
            {"blocked", r.blocked},
            {"demo", r.demo},
            {"dnd", r.dndUntil.isEmpty() ? test::Json() : test::Json(str(r.dndUntil))},
            {"open_requests", qint64(open)}};
}

test::Answer SampleHotel::roomList(const Session& session, const test::Request&) const
{
    test::Json list = test::Json::array();
    for (const RoomRow& r : m_rooms)
        if (r.companyId == session.companyId)
            list.push_back(roomJson(r));
    return test::Answer::json({{"rooms", list}});
}

test::Answer SampleHotel::roomDetail(const Session& session, const test::Request& request) const
{
    // The first test catches an id that is not a number, the second a missing one, so the value
    // can be dereferenced below.
    if (queryNotInt(request, "id") || !queryInt(request, "id"))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const qint64 id = *queryInt(request, "id");
    // The company is part of the search: a room of another hotel gets the same 404 as an unknown
    // id.
    const auto room = std::find_if(m_rooms.begin(), m_rooms.end(),
                                   [&](const RoomRow& r) { return r.companyId == session.companyId && r.id == id; });
    if (room == m_rooms.end())
        return test::Answer::error(404, QStringLiteral("not_found"));
    test::Json json = roomJson(*room);
    // One known detail is enough for a guest object, and the others in it are null: a room with
    // just a name gives since and until as null. With none of the three, guest itself is null.
    if (!room->guestName.isEmpty() || !room->guestSince.isEmpty() || !room->guestUntil.isEmpty()) {
        json["guest"] = {{"name", room->guestName.isEmpty() ? test::Json() : test::Json(str(room->guestName))},
                         {"since", room->guestSince.isEmpty() ? test::Json() : test::Json(str(room->guestSince))},
                         {"until", room->guestUntil.isEmpty() ? test::Json() : test::Json(str(room->guestUntil))}};
    } else {
        json["guest"] = nullptr;
    }
    json["lang"] = room->guestLang.isEmpty() ? test::Json() : test::Json(str(room->guestLang));
    test::Json sections = test::Json::array();
    // The sections come out in the order of kRoomSections, not in the order the staff member holds
    // them. A session without a staff record gets an empty list, not an error.
    if (const Staff* s = staff(session.staffId))
        for (const char* name : kRoomSections)
            if (std::find(s->sections.begin(), s->sections.end(), QString::fromLatin1(name)) != s->sections.end())
                sections.push_back(name);
    return test::Answer::json({{"room", json}, {"sections", sections}});
}

// Sets a room free (status 1) or occupied (status 2) and tells the hotel's feed; other values are
// refused before the room is looked up.
test::Answer SampleHotel::roomStatus(const Session& session, const test::Request& request)
{
    const test::Json body = request.json();
    const std::optional<qint64> id = intField(body, "id");
    const std::optional<qint64> status = intField(body, "status");
    if (!id || !status || (*status != 1 && *status != 2))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    RoomRow* room = roomOf(session.companyId, *id);
    if (!room)
        return test::Answer::error(404, QStringLiteral("not_found"));
    // Status 2 gives true and status 1 gives false. Marking a room occupied leaves the guest's
    // details as they were.
    room->occupied = *status == 2;
    // A room set free is a checked-out room: its guest and the guest's
    // do-not-disturb wish leave with them.
    if (!room->occupied) {
        room->guestName.clear();
        room->guestSince.clear();
        room->guestUntil.clear();
        room->guestLang.clear();
        room->dndUntil.clear();
    }
    // Sent after the room has changed, so that a client that reloads on it reads the new state. It
    // also goes out when the status was already the same.
    pushToFeed(session.companyId, {{"type", "row_push"}, {"section", "monitoring"}, {"action", "update"}});
    return test::Answer::json({{"ok", true}});
}

test::Answer SampleHotel::roomBlock(const Session& session, const test::Request& request)
{
    const test::Json body = request.json();
    const std::optional<qint64> id = intField(body, "id");
    // The key is tested before it is read, because a const JSON object must not be indexed with a
    // missing key. Only a real boolean passes: 1 or "true" gets 400.
    if (!id || !body.contains("blocked") || !body["blocked"].is_boolean())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    RoomRow* room = roomOf(session.companyId, *id);
    if (!room)
        return test::Answer::error(404, QStringLiteral("not_found"));
    // The role is looked up after the room, so an unknown room answers 404 for any role. A session
    // without a staff record is refused in the same way as role 5.
    const Staff* s = staff(session.staffId);
    if (!s || s->roleId == 5)
        return test::Answer::error(403, QStringLiteral("forbidden"));
    room->blocked = body["blocked"].get<bool>();
    pushToFeed(session.companyId, {{"type", "row_push"}, {"section", "monitoring"}, {"action", "update"}});
    return test::Answer::json({{"ok", true}});
}

// Pages in the same way as requestList: the newest ids first, before_id exclusive, and "more" true
// when the matches exceed the limit.
test::Answer SampleHotel::reviewList(const Session& session, const test::Request& request) const
{
    if (queryNotInt(request, "limit") || queryNotInt(request, "before_id") || queryNotInt(request, "monitor"))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    // Ten reviews unless the client asks for another number; zero and negative limits become 1.
    const qint64 limit = std::max<qint64>(1, queryInt(request, "limit").value_or(10));
    const std::optional<qint64> before = queryInt(request, "before_id");
    const std::optional<qint64> monitor = queryInt(request, "monitor");
    std::vector<const ReviewRow*> rows;
    // The monitor parameter is a room's id here and is compared with the review's roomId.
    for (const ReviewRow& r : m_reviews)
        if (r.companyId == session.companyId && (!before || r.id < *before) && (!monitor || r.roomId == *monitor))
            rows.push_back(&r);
    std::sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->id > b->id; });
    test::Json list = test::Json::array();
    for (const ReviewRow* r : rows) {
        if (qint64(list.size()) >= limit)
            break;
        // The title is looked up when the answer is made, so a renamed room shows its present
        // title. It stays empty when the review's room is no longer in m_rooms.
        QString title;
        for (const RoomRow& room : m_rooms)
            if (room.id == r->roomId && room.companyId == r->companyId)
                title = roomTitle(room);
        list.push_back({{"id", r->id},
                        {"title", str(title)},
                        {"service", r->service},
                        {"atmosphere", r->atmosphere},
                        {"kitchen", r->kitchen},
                        {"text", str(r->text)},
                        {"at", str(r->at)}});
    }
    return test::Answer::json({{"reviews", list}, {"more", qint64(rows.size()) > limit}});
}

} // namespace sample
