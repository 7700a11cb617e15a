// Requests: the list, status changes and seen marks, and guests who send new
// ones.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace sample {

namespace {

// What guests of the sample hotel ask for, in turn: varied types, rooms and
// wordings; the ones with an original were written in the guest's language.
// None is of an order's type (room service, bar, restaurant): the feed
// announces those as orders, so the requests list would not reload for
// them; guests order those through the orders (addGuestOrder).
struct SampleRequest {
    int type;
    const char* room;
    const char* label;
    const char* text;
    // Empty when there is no separate wording; requestList then sends text in its place.
    const char* original;
};

// addGuestRequest walks the rows in this order and starts again after the last. A row's room is
// also the key for finding a chat of the first company, from which the request takes its
// monitorId.
const SampleRequest kSampleRequests[] = {
    {9, "305", "", "Could the room be cleaned while we are at breakfast?", ""},
    {7, "412", "", "The air conditioning makes a loud noise.", "La climatisation fait un bruit tr\u00E8s fort."},
    {8, "102", "", "A taxi to the station at 9:30, please.", ""},
    {11, "101", "Extra pillows", "Extra pillows", ""},
    {6, "305", "", "A wake-up call at 6:45 tomorrow, please.", ""},
    {1, "204", "", "Is a late check-out possible?", "Ist ein sp\u00E4ter Check-out m\u00F6glich?"},
    {12, "412", "", "Please call the room when you have a moment.", ""},
    {10, "101", "", "Please do not disturb until noon.", ""},
    {5, "305", "", "Lovely stay, thank you for the flowers!", "Estancia preciosa, \u00A1gracias por las flores!"},
    {9, "102", "", "Fresh towels, please.", ""},
};

// The types of requests; 2, 3 and 4 are orders' (see kSampleRequests).
constexpr int kRequestTypes[] = {1, 5, 6, 7, 8, 9, 10, 11, 12};

} // namespace

// The handlers hold a plain this pointer, so the hotel has to outlive whatever they are registered
// with.
void SampleHotel::serveRequests()
{
    onSignedIn("requests", std::bind_front(&SampleHotel::requestList, this));
    onSignedIn("request_status", std::bind_front(&SampleHotel::requestStatus, this));
    onSignedIn("request_seen", std::bind_front(&SampleHotel::requestSeen, this));
    onSignedIn("seen_all", std::bind_front(&SampleHotel::seenAll, this));
}

// Collects pointers to the matching rows, sorts them by id and cuts the answer at the limit. A
// client gets the next page by passing the smallest id it holds as before_id, which is exclusive.
test::Answer SampleHotel::requestList(const Session& session, const test::Request& request) const
{
    const std::optional<QString> status = request.queryValue(u"status");
    // The word "open" is tried before the number check, since it is no number; an absent or empty
    // status is accepted too.
    const bool statusOk =
        !status || status->isEmpty() || *status == QLatin1String("open") || !queryNotInt(request, "status");
    // Checked before the values are read, so that a malformed number is refused and does not pass
    // for a missing filter.
    if (!statusOk || queryNotInt(request, "limit") || queryNotInt(request, "before_id") || queryNotInt(request, "type") ||
        queryNotInt(request, "monitor"))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    // One room's requests (its room page).
    const std::optional<qint64> monitor = queryInt(request, "monitor");
    // A missing limit means 20; zero or a negative number is raised to 1.
    const qint64 limit = std::max<qint64>(1, queryInt(request, "limit").value_or(20));
    const std::optional<qint64> before = queryInt(request, "before_id");
    const std::optional<qint64> type = queryInt(request, "type");
    std::vector<const GuestRequestRow*> rows;
    for (const GuestRequestRow& r : m_requests) {
        // The filters add up: a row has to belong to the session's company and pass each filter
        // that was given. With before_id 40, row 39 passes and row 40 does not.
        if (r.companyId == session.companyId && statusMatches(status, r.status) && (!before || r.id < *before) &&
            (!type || r.type == *type) && (!monitor || r.monitorId == *monitor))
            rows.push_back(&r);
    }
    // Newest first.
    std::sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->id > b->id; });
    test::Json list = test::Json::array();
    for (const GuestRequestRow* r : rows) {
        // Ends the output but leaves rows whole, because "more" is worked out from its size: 25
        // matches with a limit of 20 give 20 entries and true, 20 matches give false.
        if (qint64(list.size()) >= limit)
            break;
        list.push_back({{"id", r->id},
                        {"type", r->type},
                        {"status", r->status},
                        {"label", str(r->label)},
                        {"room", str(r->room)},
                        {"title", str(r->title)},
                        {"text", str(r->text)},
                        {"original", str(r->original.isEmpty() ? r->text : r->original)},
                        {"guest_id", str(r->guestId)},
                        {"monitor_id", r->monitorId},
                        {"seen", r->seen},
                        {"locked", r->locked},
                        {"at", str(r->at)},
                        {"updated", nullptr},
                        {"for", nullptr},
                        {"order_id", nullptr}});
    }
    return test::Answer::json({{"requests", list}, {"more", qint64(rows.size()) > limit}});
}

test::Answer SampleHotel::requestStatus(const Session& session, const test::Request& request)
{
    const test::Json body = request.json();
    const std::optional<qint64> id = intField(body, "id");
    const std::optional<qint64> status = intField(body, "status");
    if (!id || !status)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    // The status is judged before the row is looked up, so an unknown status gets 400 even when
    // the id does not exist.
    if (!knownStatus(*status))
        return test::Answer::error(400, QStringLiteral("bad_request"), QStringLiteral("Unknown status"));
    // setRequestStatus finds rows by id alone, so the company has to be checked here. Another
    // hotel's request gets the same 404 as a missing one.
    const auto row = std::find_if(m_requests.begin(), m_requests.end(), [&](const GuestRequestRow& r) {
        return r.id == *id && r.companyId == session.companyId;
    });
    if (row == m_requests.end())
        return test::Answer::error(404, QStringLiteral("not_found"));
    setRequestStatus(*id, int(*status));
    return test::Answer::json({{"ok", true}});
}

test::Answer SampleHotel::requestSeen(const Session& session, const test::Request& request)
{
    const test::Json body = request.json();
    // The two sides are equal when both keys are present or both are missing; the body has to name
    // exactly one of them.
    if (!body.is_object() || body.contains("id") == body.contains("ids"))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    // A single id becomes a list of one, so that the checks and the loop below serve both forms.
    const test::Json ids = body.contains("ids") ? body["ids"] : test::Json::array({body["id"]});
    if (!ids.is_array() || ids.empty())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    // The whole list is checked before anything changes.
    for (const test::Json& id : ids) {
        if (!id.is_number_integer())
            return test::Answer::error(400, QStringLiteral("bad_request"));
    }
    for (const test::Json& id : ids) {
        // An id that matches no row of the company is passed over and the answer is still ok; a
        // repeated id has no further effect.
        for (GuestRequestRow& r : m_requests) {
            if (r.id == id.get<qint64>() && r.companyId == session.companyId)
                r.seen = true;
        }
    }
    return test::Answer::json({{"ok", true}});
}

// For requests this changes the seen marks alone: the statuses stay as they are and nothing is
// pushed to the feed.
test::Answer SampleHotel::seenAll(const Session& session, const test::Request& request)
{
    const test::Json body = request.json();
    if (!body.is_object())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    QString scope = QStringLiteral("requests");
    // A body without a scope means the requests, while a scope that is present but is not text is
    // refused.
    if (body.contains("scope")) {
        const std::optional<QString> named = textField(body, "scope");
        if (!named)
            return test::Answer::error(400, QStringLiteral("bad_request"));
        scope = *named;
    }
    if (scope == QLatin1String("orders")) {
        markOrdersSeen(session.companyId);
        return test::Answer::json({{"ok", true}});
    }
    if (scope != QLatin1String("requests"))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    for (GuestRequestRow& r : m_requests) {
        if (r.companyId == session.companyId)
            r.seen = true;
    }
    return test::Answer::json({{"ok", true}});
}

// Works on its own copy of the row and fills the gaps in it: a zero id, a zero company and an
// empty time count as unset. Returns the id the row is stored under.
qint64 SampleHotel::addRequest(GuestRequestRow request)
{
    if (request.id == 0)
        request.id = m_nextRequest++;
    // Falls back to the first company, so m_companies must not be empty here.
    if (request.companyId == 0)
        request.companyId = m_companies.front().id;
    if (request.at.isEmpty())
        request.at = nowText();
    // Stored before the push, so that a client that reloads on the message can find the row.
    m_requests.push_back(request);
    pushToFeed(request.companyId,
               {{"type", "row_push"}, {"section", "receipts"}, {"action", "new"}, {"receipt_type", request.type}});
    return request.id;
}

void SampleHotel::setRequestStatus(qint64 id, int status)
{
    // An id without a row changes nothing and pushes nothing.
    for (GuestRequestRow& r : m_requests) {
        if (r.id != id)
            continue;
        r.status = status;
        // A change of status also counts as having seen the request.
        r.seen = true;
        pushToFeed(r.companyId,
                   {{"type", "row_push"}, {"section", "receipts"}, {"action", "update"}, {"receipt_type", r.type}});
    }
}

// Replaces the company's requests with count generated ones and pushes nothing to the feed; a
// count of 0 just clears them.
void SampleHotel::fillRequests(int companyId, int count)
{
    const char* texts[] = {"Two more towels, please.", "Please clean the room after 14:00.",
                           "A taxi to the airport at 6:30 tomorrow morning, with space for three suitcases.",
                           "The air conditioner makes a loud noise at night.", "Wake-up call at 7:00."};
    std::erase_if(m_requests, [companyId](const GuestRequestRow& r) { return r.companyId == companyId; });
    for (int i = 0; i < count; ++i) {
        GuestRequestRow r;
        r.id = 10'000 + i;
        r.companyId = companyId;
        // The patterns repeat at different lengths: i = 9 gives type 1 again, status 2 and room
        // 109, and the rooms start over at 100 when i reaches 300.
        r.type = kRequestTypes[std::size_t(i) % std::size(kRequestTypes)];
        r.status = 1 + i % 2;
        r.room = QString::number(100 + i % 300);
        r.title = QStringLiteral("Room ") + r.room;
        r.text = QString::fromLatin1(texts[i % 5]);
        r.seen = true;
        r.at = nowText();
        m_requests.push_back(r);
    }
}

qint64 SampleHotel::addGuestRequest()
{
    const SampleRequest& sample = kSampleRequests[m_nextGuestRequest];
    // The index moves on before the request is built and wraps around: with ten rows, 9 is
    // followed by 0.
    m_nextGuestRequest = (m_nextGuestRequest + 1) % int(std::size(kSampleRequests));
    // The id, the company and the time are left for addRequest to fill in.
    GuestRequestRow row;
    row.type = sample.type;
    row.room = QString::fromUtf8(sample.room);
    row.title = row.room;
    row.label = QString::fromUtf8(sample.label);
    row.text = QString::fromUtf8(sample.text);
    row.original = QString::fromUtf8(sample.original);
    // The room's conversation, when the hotel has one for it.
    for (const ChatThread& chat : m_chats) {
        // Searches the first company, the one addRequest falls back to. Chats that carry a guestId
        // are passed over; if several match, the last one wins, and if none does, monitorId keeps
        // its default.
        if (chat.companyId == m_companies.front().id && chat.room == row.room && chat.guestId.isEmpty())
            row.monitorId = chat.monitorId;
    }
    return addRequest(row);
}

void SampleHotel::sendGuestRequestsEvery(std::int64_t periodMs)
{
    // Zero or a negative period switches the sending off.
    if (periodMs <= 0) {
        m_guestTimer.stop();
        return;
    }
    // The callback adds one request and then calls this method again with the same period, which
    // starts the timer for the next one.
    m_guestTimer.start(periodMs, [this, periodMs] {
        addGuestRequest();
        sendGuestRequestsEvery(periodMs);
    });
}

} // namespace sample
