// Chats: the list of conversations, their messages and read marks, guests
// and staff who write, and a guest's change of language.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <algorithm>
#include <functional>

namespace sample {

namespace {

// The hotel a link was opened for (its query's "cid").
int companyOf(const test::WsLink& link) { return link.queryValue(u"cid").value_or(QString()).toInt(); }

} // namespace

void SampleHotel::serveChats()
{
    onSignedIn("chats", std::bind_front(&SampleHotel::chatList, this));
    onSignedIn("messages", std::bind_front(&SampleHotel::messageList, this));
    onSignedIn("chat_read", std::bind_front(&SampleHotel::chatRead, this));
    onClientFrame("hotel", "message", std::bind_front(&SampleHotel::staffWrites, this));
    onClientFrame("notify", "mark_read", std::bind_front(&SampleHotel::markRead, this));
}

test::Json SampleHotel::messageJson(const Message& m) const
{
    return {{"id", m.id},
            {"from", str(m.from)},
            {"text", str(m.text)},
            {"translation", m.translation.isEmpty() ? test::Json() : test::Json(str(m.translation))},
            {"file", str(m.file)},
            {"at", str(m.at)}};
}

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

test::Answer SampleHotel::chatList(const Session& session, const test::Request& request) const
{
    const qint64 limit = std::max<qint64>(1, queryInt(request, "limit").value_or(40));
    const QString q = request.queryValue(u"q").value_or(QString()).trimmed();
    const std::optional<qint64> beforeId = queryInt(request, "before_id");
    std::vector<std::pair<qint64, test::Json>> rows; // by the last message's id
    for (const ChatThread& chat : m_chats) {
        if (chat.companyId != session.companyId)
            continue;
        if (!q.isEmpty() && !chat.title.contains(q, Qt::CaseInsensitive) && !chat.room.contains(q, Qt::CaseInsensitive))
            continue;
        test::Json json = chatJson(chat);
        const qint64 lastId = json["last"].is_object() ? json["last"]["id"].get<qint64>() : 0;
        if (beforeId && lastId >= *beforeId)
            continue;
        rows.emplace_back(lastId, std::move(json));
    }
    // Newest activity first.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    test::Json list = test::Json::array();
    for (const auto& row : rows) {
        if (qint64(list.size()) >= limit)
            break;
        list.push_back(row.second);
    }
    return test::Answer::json({{"chats", list}, {"more", qint64(rows.size()) > limit}});
}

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
    std::sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
    bool more = false;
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
    m_messages.push_back(m);
    test::Json echo = messageJson(m);
    echo["is_update"] = false;
    pushToThread(*chat, {{"type", "message"}, {"data", echo}});
}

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
        if (link.queryValue(u"mid") == QString::number(chat.monitorId) &&
            link.queryValue(u"gid").value_or(QString()) == chat.guestId)
            m_server.push(id, frame);
    }
}

ChatThread* SampleHotel::thread(int companyId, int monitorId, const QString& guestId)
{
    for (ChatThread& chat : m_chats) {
        if (chat.companyId == companyId && chat.monitorId == monitorId && chat.guestId == guestId)
            return &chat;
    }
    return nullptr;
}

int SampleHotel::unreadChats(int companyId) const
{
    return int(std::count_if(m_chats.begin(), m_chats.end(),
                             [&](const ChatThread& c) { return c.companyId == companyId && c.unread > 0; }));
}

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
