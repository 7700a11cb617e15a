// Support tickets: the hotel's conversations with the platform's support
// staff, their replies and their ratings.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <algorithm>

namespace sample {

namespace {

// The accepted ticket types. A new ticket with another type is refused, so a type offered to users
// has to be listed here too.
const char* const kTypes[] = {"general", "bug",    "feature", "billing",       "setup",  "integration",
                              "rooms",   "chat",   "qr",      "menu",          "guests", "notifications",
                              "design",  "translation", "security", "exclusive"};

bool knownTicketType(const QString& type)
{
    // The comparison is exact, including case: "bug" is known and "Bug" is not.
    return std::any_of(std::begin(kTypes), std::end(kTypes),
                       [&](const char* t) { return type == QLatin1String(t); });
}

} // namespace

// Finds a ticket by number within one hotel. Another hotel's ticket gives null just like a missing
// one, so callers cannot tell the two apart. The pointer leads into m_supportTickets, so changes
// through it are stored.
SupportTicketRow* SampleHotel::supportTicket(int companyId, qint64 id)
{
    for (SupportTicketRow& row : m_supportTickets)
        if (row.companyId == companyId && row.id == id)
            return &row;
    return nullptr;
}

test::Json SampleHotel::supportTicketJson(const SupportTicketRow& row, bool withRating) const
{
    test::Json t = {{"id", row.id},          {"subject", str(row.subject)}, {"type", str(row.type)},
                    {"status", str(row.status)}, {"unread", row.unread},   {"updated", str(row.updated)}};
    // A stored rating of 0 means not rated yet and is sent as null, so it is not taken for a
    // score.
    if (withRating)
        t["rating"] = row.rating > 0 ? test::Json(row.rating) : test::Json(nullptr);
    return t;
}

void SampleHotel::serveSupport()
{
    onSignedIn("support", [this](const Session& session, const test::Request&) {
        // Pointers are sorted instead of rows, which leaves the stored order untouched; they are
        // used only within this handler, while the ticket list does not change.
        std::vector<const SupportTicketRow*> rows;
        for (const SupportTicketRow& row : m_supportTickets)
            if (row.companyId == session.companyId)
                rows.push_back(&row);
        // Newest first. The times are compared as texts, which works as long as all are written in
        // one format that sorts by time. Tickets with equal times keep their stored order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const SupportTicketRow* a, const SupportTicketRow* b) { return a->updated > b->updated; });
        test::Json list = test::Json::array();
        for (const SupportTicketRow* row : rows)
            list.push_back(supportTicketJson(*row, true));
        return test::Answer::json({{"tickets", list}});
    });

    onSignedIn("support_ticket", [this](const Session& session, const test::Request& request) {
        const std::optional<qint64> id = queryInt(request, "id");
        if (!id)
            return test::Answer::error(400, QStringLiteral("bad_request"));
        SupportTicketRow* row = supportTicket(session.companyId, *id);
        if (!row)
            return test::Answer::error(404, QStringLiteral("not_found"));
        // Opening a ticket marks it as read. This comes before the answer is built, so the ticket
        // is already sent with 0 unread.
        row->unread = 0;
        test::Json messages = test::Json::array();
        // Messages come out in stored order. New ones are appended at the end, so a conversation
        // reads from its first message to its latest.
        for (const SupportMessageRow& m : m_supportMessages)
            if (m.ticketId == row->id)
                messages.push_back({{"from", str(m.from)}, {"text", str(m.text)}, {"at", str(m.at)}});
        return test::Answer::json({{"ticket", supportTicketJson(*row, true)}, {"messages", messages}});
    });

    onCabinet("create-support-ticket", [this](const Session& session, const test::Json& p, const auto&) {
        const std::optional<QString> subject = textField(p, "subject");
        const std::optional<QString> type = textField(p, "type");
        const std::optional<QString> message = textField(p, "message");
        // All three fields must be present before any is read, which the order of these tests
        // ensures. The length limit applies to the subject as sent, before the spaces around it
        // are cut off.
        if (!subject || !type || !message || !knownTicketType(*type) || subject->size() > 255)
            return refused("Bad ticket");
        if (message->trimmed().isEmpty())
            return refused("Message required");
        const int id = m_nextSupportTicket++;
        // One time is taken for both rows, so a new ticket's last update equals the time of its
        // first message.
        const QString now = nowText();
        // The values follow the order of the row's fields. A new ticket is open, has nothing
        // unread and is not rated. Its number ties the message below to it.
        m_supportTickets.push_back({id, session.companyId, subject->trimmed(), *type, "open", 0, 0, now});
        m_supportMessages.push_back({id, "hotel", message->trimmed(), now});
        return test::Answer::json({{"status", "ok"}, {"ticket_id", id}});
    });

    onCabinet("reply-support-ticket", [this](const Session& session, const test::Json& p, const auto&) {
        const std::optional<qint64> id = intField(p, "ticket_id");
        const std::optional<QString> message = textField(p, "message");
        if (!id || !message || message->trimmed().isEmpty())
            return refused("Bad reply");
        SupportTicketRow* row = supportTicket(session.companyId, *id);
        if (!row)
            return refused("No such ticket");
        // A closed ticket takes no more replies. Other statuses do, and a reply leaves the status
        // unchanged, so a resolved ticket can still be rated after it.
        if (row->status == QLatin1String("closed"))
            return refused("The ticket is closed");
        // The new time moves the ticket to the top of the list, and the message reuses it so that
        // both agree.
        row->updated = nowText();
        m_supportMessages.push_back({row->id, "hotel", message->trimmed(), row->updated});
        return test::Answer::json({{"status", "ok"}});
    });

    onCabinet("rate-support-ticket", [this](const Session& session, const test::Json& p, const auto&) {
        const std::optional<qint64> id = intField(p, "ticket_id");
        const std::optional<qint64> rating = intField(p, "rating");
        if (!id || !rating || *rating < 1 || *rating > 5)
            return refused("Bad rating");
        SupportTicketRow* row = supportTicket(session.companyId, *id);
        if (!row)
            return refused("No such ticket");
        // A rating is given once, and only while the ticket is resolved. As accepted ratings are 1
        // to 5, a stored value above 0 proves that one was already given.
        if (row->status != QLatin1String("resolved") || row->rating > 0)
            return refused("The ticket cannot be rated");
        row->rating = int(*rating);
        return test::Answer::json({{"status", "ok"}});
    });
}

} // namespace sample
