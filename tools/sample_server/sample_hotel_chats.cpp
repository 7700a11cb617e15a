// Chats: the list of conversations, their messages and read marks, guests
// and staff who write, a guest's change of language, and the picture and
// the document the sample messages carry.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <functional>

namespace sample {

namespace {

// The hotel a link was opened for (its query's "cid").
int companyOf(const test::WsLink& link) { return link.queryValue(u"cid").value_or(QString()).toInt(); }

// The checksum PNG asks for at the end of a chunk: reflected polynomial, a start value of all ones
// and a final inversion.
quint32 crc32(const QByteArray& data)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data) {
        // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and
        // would spoil the upper 24 bits.
        c ^= quint8(byte);
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Lays out length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data, so an empty IEND is 12 bytes long with a length of 0. The type must have
// four characters, since that many are read.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return out + crc;
}

// A picture of a pool at dusk (sky, water, a few lanes), as a PNG made here
// so that the sample server needs no image library.
QByteArray poolPicture()
{
    constexpr int w = 480;
    constexpr int h = 320;
    QByteArray raw;
    // One filter byte and 480 RGB pixels per line, 1441 bytes, times 320 lines: 461120 bytes.
    raw.reserve((w * 3 + 1) * h);
    for (int y = 0; y < h; ++y) {
        raw += char(0); // no filter
        for (int x = 0; x < w; ++x) {
            int r, g, b;
            if (y < 120) { // the sky, orange into violet
                // Runs from 0 at the top to just under 1 at row 119, taking the colour from (250,
                // 170, 110) to (160, 90, 179).
                const double t = y / 120.0;
                r = int(250 - 90 * t);
                g = int(170 - 80 * t);
                b = int(110 + 70 * t);
            } else { // the water with its ripples and lane lines
                const double t = (y - 120) / 200.0;
                // Swings between -12 and 12; red takes half of it, so the ripples show mostly in
                // green and blue.
                const double ripple = std::sin(x / 9.0 + y / 4.0) * 12;
                r = int(20 + 30 * t + ripple / 2);
                g = int(130 + 60 * t + ripple);
                b = int(190 + 40 * t + ripple);
                // Lines four pixels wide, 120 apart, that move one pixel left every three rows. In
                // row 120 the first covers x 80 to 83, in row 123 it covers 79 to 82.
                if ((x + y / 3) % 120 < 4) {
                    r = 235;
                    g = 235;
                    b = 245;
                }
            }
            // The present colours stay within 14 to 250, so the clamp matters only if they are
            // changed; without it, a value out of range would wrap to a wrong shade.
            raw += char(std::clamp(r, 0, 255));
            raw += char(std::clamp(g, 0, 255));
            raw += char(std::clamp(b, 0, 255));
        }
    }
    // The last three bytes stay zero from the fill, which stands for deflate, the standard filter
    // set and no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(w, header.data());
    qToBigEndian<quint32>(h, header.data() + 4);
    header[8] = 8;  // bits per channel
    header[9] = 2;  // RGB
    // qCompress writes a zlib stream after four bytes of length.
    const QByteArray deflated = qCompress(raw, 6).mid(4);
    // The signature's length is given outright, and the chunk order matters: IHDR has to come
    // first and IEND last.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", deflated)
        + pngChunk("IEND", QByteArray());
}

// A one-page invoice as a PDF, its cross-reference table counted here.
QByteArray invoicePdf()
{
    // The drawing commands are kept apart from the object list because the stream's /Length must
    // be their exact byte count.
    const QByteArray text = "BT /F1 20 Tf 60 760 Td (Seaside Inn - Invoice) Tj ET\n"
                            "BT /F1 12 Tf 60 720 Td (Room 204, 2 nights: 240.00 EUR) Tj ET\n";
    // An object's number is its place in this list plus one, and references such as "4 0 R" depend
    // on it. Moving or inserting an object means renumbering them.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is the byte where "N 0 obj" begins. The first
        // is 9, the length of the header line.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The count is one more than the objects because entry 0, the head of the free list, is part
    // of the table: five objects give "0 6".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Entries must be exactly 20 bytes, which is why the offset is padded to ten digits and a
    // space stands before the newline. Offset 9 becomes "0000000009 00000 n ".
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// What the guests of the sample hotel write, in turn: the room, the guest
// (empty: the room's shared chat), their words and the translation the
// service adds for a guest who does not write English.
struct SampleMessage {
    int roomId;
    const char* guestId;
    const char* text;
    const char* translation;
};
// Room and guest must match a chat in m_chats; otherwise guestWrites stores and sends nothing for
// that entry. The words are read as UTF-8, the guest ids as Latin-1.
const SampleMessage kSampleMessages[] = {
    {101, "", "Could you bring a phone charger to the room?", ""},
    {101, "g-anna", "K\u00F6nnen wir morgen sp\u00E4ter auschecken?", "Can we check out later tomorrow?"},
    {204, "", "Merci, le technicien est pass\u00E9.", "Thank you, the technician came by."},
    {305, "g-omar",
     "\u0647\u0644 \u064A\u0648\u062C\u062F \u0645\u0648\u0642\u0641 \u0644\u0644\u0633\u064A\u0627\u0631\u0627\u062A\u061F",
     "Is there a car park?"},
    {101, "", "We found the spa, thanks! \U0001F60A", ""},
};

} // namespace

// Lists, history and one way of marking as read are requests. Live traffic comes in as frames on
// two kinds of link: "hotel" carries what staff write, "notify" carries read marks.
void SampleHotel::serveChats()
{
    onSignedIn("chats", std::bind_front(&SampleHotel::chatList, this));
    onSignedIn("messages", std::bind_front(&SampleHotel::messageList, this));
    onSignedIn("chat_read", std::bind_front(&SampleHotel::chatRead, this));
    onClientFrame("hotel", "message", std::bind_front(&SampleHotel::staffWrites, this));
    onClientFrame("notify", "mark_read", std::bind_front(&SampleHotel::markRead, this));
    putChatFiles();
}

void SampleHotel::putChatFiles()
{
    m_server.putFile(QString::fromLatin1(kPoolPicture), poolPicture(), "image/png");
    m_server.putFile(QString::fromLatin1(kInvoicePdf), invoicePdf(), "application/pdf");
}

// Returns the new message's id, or 0 if the entry's chat doesn't exist. The index moves on in both
// cases and wraps to the first entry after the last.
qint64 SampleHotel::addGuestMessage()
{
    const SampleMessage& sample = kSampleMessages[m_nextGuestMessage];
    m_nextGuestMessage = (m_nextGuestMessage + 1) % int(std::size(kSampleMessages));
    return guestWrites(sample.roomId, QString::fromLatin1(sample.guestId), QString::fromUtf8(sample.text),
                       QString::fromUtf8(sample.translation));
}

void SampleHotel::sendGuestMessagesEvery(std::int64_t periodMs)
{
    if (periodMs <= 0) {
        m_guestMessageTimer.stop();
        return;
    }
    // Each tick adds one message and calls this method again with the same period, which starts
    // the timer for the next. A call with zero or less ends the chain.
    m_guestMessageTimer.start(periodMs, [this, periodMs] {
        addGuestMessage();
        sendGuestMessagesEvery(periodMs);
    });
}

// Shared by history and live frames, so both show a message alike. A missing translation is null,
// but a missing text or file is an empty string.
test::Json SampleHotel::messageJson(const Message& m) const
{
    return {{"id", m.id},
            {"from", str(m.from)},
            {"text", str(m.text)},
            {"translation", m.translation.isEmpty() ? test::Json() : test::Json(str(m.translation))},
            {"file", str(m.file)},
            {"at", str(m.at)}};
}

// Searches from the back, as new messages are appended, and stops at the thread's latest one. A
// chat without messages has a null "last". The preview prefers the translation, and the file goes
// under "image" here, not "file" as in messageJson.
test::Json SampleHotel::chatJson(const ChatThread& chat) const
{
    test::Json last = nullptr;
    for (auto it = m_messages.rbegin(); it != m_messages.rend(); ++it) {
        if (it->roomId == chat.roomId && it->guestId == chat.guestId) {
            last = {{"id", it->id},
                    {"from", str(it->from)},
                    {"text", str(it->translation.isEmpty() ? it->text : it->translation)},
                    {"image", str(it->file)},
                    {"at", str(it->at)}};
            break;
        }
    }
    return {{"room_id", chat.roomId},  {"monitor_id", chat.monitorId}, {"room", str(chat.room)},
            {"title", str(chat.title)}, {"guest_id", str(chat.guestId)},  {"lang", str(chat.lang)},
            {"last", last},             {"unread", chat.unread}};
}

// Pages through the chats by the id of their last message. With last ids 9, 7 and 4 and a limit of
// 2, the answer holds 9 and 7 with "more" true; asking again with before_id 7 gives 4 with "more"
// false. The limit is 40 if absent and at least 1.
test::Answer SampleHotel::chatList(const Session& session, const test::Request& request) const
{
    const qint64 limit = std::max<qint64>(1, queryInt(request, "limit").value_or(40));
    const QString q = request.queryValue(u"q").value_or(QString()).trimmed();
    const std::optional<qint64> beforeId = queryInt(request, "before_id");
    // One room's conversations (its room page).
    if (queryNotInt(request, "monitor"))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const std::optional<qint64> monitor = queryInt(request, "monitor");
    std::vector<std::pair<qint64, test::Json>> rows; // by the last message's id
    for (const ChatThread& chat : m_chats) {
        if (chat.companyId != session.companyId || (monitor && chat.monitorId != *monitor))
            continue;
        if (!q.isEmpty() && !chat.title.contains(q, Qt::CaseInsensitive) && !chat.room.contains(q, Qt::CaseInsensitive))
            continue;
        test::Json json = chatJson(chat);
        // A chat without messages counts as 0, which puts it below the chats whose last message
        // has a positive id.
        const qint64 lastId = json["last"].is_object() ? json["last"]["id"].get<qint64>() : 0;
        if (beforeId && lastId >= *beforeId)
            continue;
        rows.emplace_back(lastId, std::move(json));
    }
    // Newest activity first.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    test::Json list = test::Json::array();
    for (const auto& row : rows) {
        // All matching rows were gathered first so that "more" can be told from their number; the
        // ones past the limit are left out only here.
        if (qint64(list.size()) >= limit)
            break;
        list.push_back(row.second);
    }
    return test::Answer::json({{"chats", list}, {"more", qint64(rows.size()) > limit}});
}

// Both bounds are exclusive, so a client can pass the oldest or newest id it holds without getting
// that message again. With ids 1 to 5 and a limit of 2 it gets 4 and 5, then 2 and 3 for before_id
// 4, then 1 with "more" false.
test::Answer SampleHotel::messageList(const Session&, const test::Request& request) const
{
    const std::optional<qint64> roomId = queryInt(request, "room_id");
    if (!roomId)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const std::optional<qint64> before = queryInt(request, "before_id");
    const std::optional<qint64> after = queryInt(request, "after_id");
    const std::optional<qint64> limit = queryInt(request, "limit");
    std::vector<const Message*> rows;
    for (const Message& m : m_messages) {
        if (m.roomId != *roomId)
            continue;
        if (before && m.id >= *before)
            continue;
        if (after && m.id <= *after)
            continue;
        rows.push_back(&m);
    }
    // The cut below drops rows from the front, so they must be in id order first or newer messages
    // could be lost.
    std::sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
    bool more = false;
    // A missing, zero or negative limit means no cut.
    if (limit && *limit > 0 && qint64(rows.size()) > *limit) {
        // The newest `limit` of them, oldest first.
        rows.erase(rows.begin(), rows.end() - *limit);
        more = true;
    }
    test::Json list = test::Json::array();
    for (const Message* m : rows)
        list.push_back(messageJson(*m));
    QString lang;
    for (const ChatThread& chat : m_chats) {
        if (chat.roomId == *roomId) {
            lang = chat.lang;
            break;
        }
    }
    return test::Answer::json({{"messages", list}, {"more", more}, {"chat", {{"lang", str(lang)}}}});
}

// Clears the count of every chat in the room, guests' own ones included, whereas markRead clears a
// single thread.
test::Answer SampleHotel::chatRead(const Session& session, const test::Request& request)
{
    const std::optional<qint64> roomId = intField(request.json(), "room_id");
    if (!roomId)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    for (ChatThread& chat : m_chats) {
        if (chat.companyId == session.companyId && chat.roomId == *roomId)
            chat.unread = 0;
    }
    return test::Answer::json({{"ok", true}});
}

// The thread comes from the link's own query, not from the frame, so a link writes only to the
// chat it was opened for. If no such chat exists, the frame is dropped without an answer.
void SampleHotel::staffWrites(const test::WsLink& link, const test::Json& frame)
{
    const int monitorId = link.queryValue(u"mid").value_or(QString()).toInt();
    const QString guestId = link.queryValue(u"gid").value_or(QString());
    ChatThread* chat = thread(companyOf(link), monitorId, guestId);
    if (!chat)
        return;
    const test::Json data = frame.contains("data") ? frame["data"] : test::Json();
    Message m{m_nextMessage++,
              chat->roomId,
              guestId,
              QStringLiteral("staff"),
              textField(data, "message_text").value_or(QString()),
              QString(),
              textField(data, "image_url").value_or(QString()),
              nowText()};
    // The unread count stays as it is, because it counts what guests wrote.
    m_messages.push_back(m);
    test::Json echo = messageJson(m);
    echo["is_update"] = false;
    // The sender isn't left out: its link gets the echo like any other open on this thread, with
    // the id the server gave the message.
    pushToThread(*chat, {{"type", "message"}, {"data", echo}});
}

// A notify link isn't tied to one chat, so the monitor and guest come from the frame and only the
// company from the link. Nothing is sent back.
void SampleHotel::markRead(const test::WsLink& link, const test::Json& frame)
{
    const int monitorId = int(intField(frame, "mid").value_or(0));
    if (ChatThread* chat = thread(companyOf(link), monitorId, textField(frame, "guest_id").value_or(QString())))
        chat->unread = 0;
}

void SampleHotel::pushToThread(const ChatThread& chat, const test::Json& frame)
{
    for (const int id : linksOf(chat.companyId, QStringLiteral("hotel"))) {
        const test::WsLink link = m_server.link(id);
        // The monitor id is compared as text, and a link without one never matches. A link without
        // "gid" counts as open on the room's shared chat, whose guest id is empty.
        if (link.queryValue(u"mid") == QString::number(chat.monitorId) &&
            link.queryValue(u"gid").value_or(QString()) == chat.guestId)
            m_server.push(id, frame);
    }
}

// Finds a chat by monitor, as the links name it, while guestWrites searches by room id. The guest
// id must match exactly, and an empty one means the shared chat.
ChatThread* SampleHotel::thread(int companyId, int monitorId, const QString& guestId)
{
    for (ChatThread& chat : m_chats) {
        if (chat.companyId == companyId && chat.monitorId == monitorId && chat.guestId == guestId)
            return &chat;
    }
    return nullptr;
}

// Counts chats, not messages: two chats with 3 and 1 unread messages give 2.
int SampleHotel::unreadChats(int companyId) const
{
    return int(std::count_if(m_chats.begin(), m_chats.end(),
                             [&](const ChatThread& c) { return c.companyId == companyId && c.unread > 0; }));
}

// Stores a guest's message, then tells the links open on the thread and after them the hotel's
// notify links. Without a matching chat it returns 0 and uses no message id.
qint64 SampleHotel::guestWrites(int roomId, const QString& guestId, const QString& text, const QString& translation)
{
    ChatThread* chat = nullptr;
    for (ChatThread& c : m_chats) {
        if (c.roomId == roomId && c.guestId == guestId)
            chat = &c;
    }
    if (!chat)
        return 0;
    Message m{m_nextMessage++, roomId, guestId, QStringLiteral("guest"), text, translation, QString(), nowText()};
    m_messages.push_back(m);
    // Must come before the notification is built, as both "count" and "total_unread" have to
    // include this message.
    ++chat->unread;
    test::Json data = messageJson(m);
    data["is_update"] = false;
    pushToThread(*chat, {{"type", "message"}, {"data", data}});
    const test::Json news = {{"type", "notification"},
                             {"mid", chat->monitorId},
                             {"guest_id", str(chat->guestId)},
                             {"count", chat->unread},
                             {"last_msg", str(translation.isEmpty() ? text : translation)},
                             {"total_unread", unreadChats(chat->companyId)}};
    for (const int id : linksOf(chat->companyId, QStringLiteral("notify")))
        m_server.push(id, news);
    return m.id;
}

// Updates the stored language, which chatList and messageList report, and tells only the links
// open on that thread. The frame names the guest for a guest's own chat and omits the key for the
// shared one.
void SampleHotel::changeLanguage(int roomId, const QString& guestId, const QString& lang)
{
    for (ChatThread& chat : m_chats) {
        if (chat.roomId != roomId || chat.guestId != guestId)
            continue;
        chat.lang = lang;
        test::Json frame = {{"type", "lang_changed"}, {"lang", str(lang)}};
        if (!guestId.isEmpty())
            frame["guest_id"] = str(guestId);
        pushToThread(chat, frame);
    }
}

} // namespace sample
