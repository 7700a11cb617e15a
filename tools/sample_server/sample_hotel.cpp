#include "sample_hotel.h"

#include "platform/clock.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

namespace sample {

namespace {

QString roleName(int roleId)
{
    switch (roleId) {
    case 1: return QStringLiteral("owner");
    case 3: return QStringLiteral("kitchen");
    case 4: return QStringLiteral("bar");
    case 5: return QStringLiteral("housemaid");
    case 6: return QStringLiteral("maintenance");
    default: return QStringLiteral("reception");
    }
}

std::string str(const QString& s) { return s.toStdString(); }

// A stored file's name: letters, digits, ".", "-" and "_" only.
QString safeFileName(const QByteArray& name)
{
    QString out;
    for (const QChar c : QString::fromUtf8(name)) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'.' || c == u'-' || c == u'_';
        out += plain ? c : QChar(u'_');
    }
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    return out.isEmpty() ? QStringLiteral("file") : out;
}

// The fields of a form as the service reads them: "key[i]" parts gathered
// into arrays of texts, other text parts as texts; file parts are left out.
test::Json formFields(const std::vector<test::MultipartPart>& parts)
{
    test::Json fields = test::Json::object();
    for (const test::MultipartPart& part : parts) {
        if (part.filename)
            continue;
        const std::string name = part.name.toStdString();
        const std::string value = part.data.toStdString();
        const auto open = name.find('[');
        if (open != std::string::npos && name.back() == ']') {
            test::Json& list = fields[name.substr(0, open)];
            if (!list.is_array())
                list = test::Json::array();
            list.push_back(value);
        } else {
            fields[name] = value;
        }
    }
    return fields;
}

// A query value as an integer; nullopt when absent or not a number.
std::optional<qint64> queryInt(const test::Request& request, const char* key)
{
    const std::optional<QString> text = request.queryValue(QString::fromLatin1(key));
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 n = text->toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// A query value that is there but is no integer.
bool notAnInt(const test::Request& request, const char* key)
{
    return request.queryValue(QString::fromLatin1(key)).has_value() && !queryInt(request, key).has_value();
}

// The statuses a request can be in: new, in progress, done, refund, cancelled.
bool knownStatus(qint64 status)
{
    return status == 1 || status == 2 || status == 4 || status == 6 || status == 9;
}

// What guests of the sample hotel ask for, in turn: varied types, rooms and
// wordings; the ones with an original were written in the guest's language.
struct SampleRequest {
    int type;
    const char* room;
    const char* label;
    const char* text;
    const char* original;
};

const SampleRequest kSampleRequests[] = {
    {9, "305", "", "Could the room be cleaned while we are at breakfast?", ""},
    {2, "204", "", "Two coffees and a croissant, please.", ""},
    {7, "412", "", "The air conditioning makes a loud noise.", "La climatisation fait un bruit tr\u00E8s fort."},
    {8, "102", "", "A taxi to the station at 9:30, please.", ""},
    {11, "101", "Extra pillows", "Extra pillows", ""},
    {6, "305", "", "A wake-up call at 6:45 tomorrow, please.", ""},
    {1, "204", "", "Is a late check-out possible?", "Ist ein sp\u00E4ter Check-out m\u00F6glich?"},
    {12, "412", "", "Please call the room when you have a moment.", ""},
    {3, "102", "", "A bottle of sparkling water to the room.", ""},
    {10, "101", "", "Please do not disturb until noon.", ""},
    {5, "305", "", "Lovely stay, thank you for the flowers!", "Estancia preciosa, \u00A1gracias por las flores!"},
    {9, "102", "", "Fresh towels, please.", ""},
};

// "open": new or in progress; a number: that status; anything else: all.
bool statusMatches(const std::optional<QString>& wanted, int status)
{
    if (!wanted || wanted->isEmpty())
        return true;
    if (*wanted == QLatin1String("open"))
        return status == 1 || status == 2;
    return wanted->toInt() == status;
}

QString isoAt(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace

SampleHotel::SampleHotel(test::FakeServer& server) : m_server(server)
{
    m_companies = {
        {12, "Seaside Inn", "seaside-inn", "en", "Europe/Lisbon", "EUR"},
        {14, "Harbour Lodge", "harbour-lodge", "en", "Europe/Lisbon", "EUR"},
    };
    m_plan = {3, "Business", QString::fromUtf8("Бизнес"), false, true, true};
    // Every sample user signs in with the password "sample".
    m_staff = {
        {1, "Olivia Owner", "owner@seaside.example", 1, "en",
         {"chats", "requests", "orders", "menu", "rooms", "stats", "settings", "plan", "reviews", "tips"}, "sample",
         {}, true},
        {2, "Ravi Reception", "desk@seaside.example", 2, "en", {"chats", "requests", "orders", "rooms", "reviews"},
         "sample", {}, true},
        {3, "Kim Kitchen", "kitchen@seaside.example", 3, "en", {"orders", "menu"}, "sample", {}, true},
    };
    server.on("me", [this](const test::Request& r) { return me(r); });
    server.on("cabinet", [this](const test::Request& r) { return cabinet(r); });
    server.on("upload", [this](const test::Request& r) { return upload(r); });
    server.on("login", [this](const test::Request& r) { return login(r); });
    server.on("logout", [this](const test::Request& r) { return logout(r); });
    server.on("switch", [this](const test::Request& r) { return switchHotel(r); });
    server.on("terms_accept", [this](const test::Request& r) { return acceptTerms(r); });
    server.on("push", [this](const test::Request& r) { return push(r); });
    server.on("password_reset", [this](const test::Request& r) { return passwordReset(r); });
    server.on("counters", [this](const test::Request& r) { return counters(r); });
    server.on("requests", [this](const test::Request& r) { return requestList(r); });
    server.on("request_status", [this](const test::Request& r) { return requestStatus(r); });
    server.on("request_seen", [this](const test::Request& r) { return requestSeen(r); });
    server.on("seen_all", [this](const test::Request& r) { return seenAll(r); });
    server.on("orders", [this](const test::Request& r) { return orderList(r); });
    server.on("chats", [this](const test::Request& r) { return chatList(r); });
    server.on("messages", [this](const test::Request& r) { return messageList(r); });
    server.on("chat_read", [this](const test::Request& r) { return chatRead(r); });
    QObject::connect(&server, &test::FakeServer::frameReceived, &server,
                     [this](int id, int index) { onFrame(id, index); });

    // The reception's day in the first hotel: three conversations (one of
    // them a guest's own chat beside the room's shared one), open requests
    // and orders. Times lie in the hour before the server started.
    const qint64 start = std::chrono::duration_cast<std::chrono::milliseconds>(
                             platform::Clock::current().now().time_since_epoch())
                             .count() -
                         3'600'000;
    m_chats = {
        {12, 101, 501, "101", "101", "", "en", 1},
        {12, 101, 501, "101", QString::fromUtf8("101 \u00B7 Anna"), "g-anna", "de", 2},
        {12, 204, 504, "204", "204", "", "fr", 0},
    };
    m_messages = {
        {4001, 101, "", "guest", "Could we get two more towels?", "", "", isoAt(start)},
        {4002, 101, "", "staff", "Of course, they are on their way.", "", "", isoAt(start + 60'000)},
        {4003, 101, "", "guest", "Thank you!", "", "", isoAt(start + 120'000)},
        {4004, 101, "g-anna", "guest", "Ist das Fr\u00FChst\u00FCck inklusive?", "Is breakfast included?", "",
         isoAt(start + 600'000)},
        {4005, 101, "g-anna", "guest", "Bis wann?", "Until when?", "", isoAt(start + 660'000)},
        {4006, 204, "", "guest", "The air conditioning is loud.", "", "", isoAt(start + 300'000)},
        {4007, 204, "", "staff", "A technician will come by at 3 pm.", "", "", isoAt(start + 360'000)},
    };
    m_requests = {
        {201, 12, 9, 1, "", "101", "101", "Please clean the room after 2 pm.", "", 501, false, false,
         isoAt(start + 900'000), ""},
        {202, 12, 7, 2, "", "204", "204", "The shower drains slowly.", "", 504, true, false, isoAt(start + 1'200'000), ""},
        {203, 12, 8, 1, "", "101", QString::fromUtf8("101 \u00B7 Anna"), "A taxi to the airport at 6 am.", "g-anna", 501, false, false, isoAt(start + 1'500'000), ""},
    };
    m_orders = {
        {"7000", 12, "204", "No onions, please.", 2, 24.5, 1, isoAt(start + 1'800'000)},
    };
}

void SampleHotel::onCabinet(const QString& op, CabinetOp handler) { m_cabinetOps[op] = std::move(handler); }

QString SampleHotel::openSession(int staffId)
{
    QString token;
    for (int i = 0; i < 4; ++i)
        token += QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
    m_sessions[token] = Session{m_nextSession++, staffId, m_companies.front().id};
    return token;
}

void SampleHotel::closeSession(const QString& token)
{
    m_sessions.erase(token);
    for (auto it = m_linkTokens.begin(); it != m_linkTokens.end();) {
        if (it->second == token) {
            m_server.closeLink(it->first, 4401, QStringLiteral("session ended"));
            it = m_linkTokens.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<Session> SampleHotel::sessionFor(const QString& token) const
{
    const auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return std::nullopt;
    return it->second;
}

Staff* SampleHotel::staffOf(const Session& session)
{
    for (Staff& s : m_staff) {
        if (s.id == session.staffId)
            return &s;
    }
    return nullptr;
}

const Staff* SampleHotel::staff(int id) const
{
    for (const Staff& s : m_staff) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

const Company* SampleHotel::company(int id) const
{
    for (const Company& c : m_companies) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

std::optional<Session> SampleHotel::authorise(const test::Request& request) const
{
    const QString token = request.bearer();
    if (token.isEmpty())
        return std::nullopt;
    std::optional<Session> session = sessionFor(token);
    if (!session || !staff(session->staffId) || !company(session->companyId))
        return std::nullopt;
    return session;
}

test::Answer SampleHotel::me(const test::Request& request) const
{
    const std::optional<Session> session = authorise(request);
    if (!session)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    return test::Answer::json(mePayload(*session));
}

test::Answer SampleHotel::cabinet(const test::Request& request) const
{
    const std::optional<Session> session = authorise(request);
    if (!session)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    test::Json params = test::Json::object();
    std::vector<test::MultipartPart> files;
    if (const auto parts = request.parts()) {
        params = formFields(*parts);
        for (const test::MultipartPart& part : *parts) {
            if (part.filename)
                files.push_back(part);
        }
    } else {
        const test::Json body = request.json();
        if (!body.is_object())
            return test::Answer::error(400, QStringLiteral("bad_request"));
        params = body;
    }
    const auto op = params.find("op");
    const QString name = op != params.end() && op->is_string() ? QString::fromStdString(op->get<std::string>()) : QString();
    const auto handler = m_cabinetOps.find(name);
    if (handler == m_cabinetOps.end())
        return test::Answer::json({{"status", "error"}, {"message", str(QStringLiteral("Unknown operation: ") + name)}});
    return handler->second(*session, params, files);
}

test::Answer SampleHotel::upload(const test::Request& request)
{
    if (!authorise(request))
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    const auto parts = request.parts();
    if (parts) {
        for (const test::MultipartPart& part : *parts) {
            if (part.name != "file" || !part.filename)
                continue;
            const QString path =
                QStringLiteral("/storage/uploads/%1/%2").arg(m_nextUpload++).arg(safeFileName(*part.filename));
            m_server.putFile(path, part.data,
                             part.contentType.isEmpty() ? QByteArray("application/octet-stream") : part.contentType);
            return test::Answer::json({{"url", str(path)}});
        }
    }
    return test::Answer::error(422, QStringLiteral("file_required"));
}

test::Answer SampleHotel::login(const test::Request& request)
{
    const test::Json body = request.json();
    const auto text = [&](const char* key) -> QString {
        if (!body.is_object() || !body.contains(key) || !body[key].is_string())
            return {};
        return QString::fromStdString(body[key].get<std::string>());
    };
    const QString email = text("email").trimmed();
    const QString password = text("password");
    for (const Staff& s : m_staff) {
        if (!email.isEmpty() && s.email.compare(email, Qt::CaseInsensitive) == 0 && s.password == password) {
            const QString token = openSession(s.id);
            test::Json answer = {{"token", str(token)}};
            const test::Json record = mePayload(m_sessions[token]);
            for (const auto& [key, value] : record.items())
                answer[key] = value;
            return test::Answer::json(answer);
        }
    }
    return test::Answer::error(401, QStringLiteral("bad_credentials"));
}

test::Answer SampleHotel::logout(const test::Request& request)
{
    if (!authorise(request))
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    closeSession(request.bearer());
    return test::Answer::json(test::Json::object());
}

test::Answer SampleHotel::switchHotel(const test::Request& request)
{
    const std::optional<Session> session = authorise(request);
    if (!session)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    const test::Json body = request.json();
    if (!body.is_object() || !body.contains("company_id") || !body["company_id"].is_number_integer())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const int companyId = body["company_id"].get<int>();
    if (!company(companyId))
        return test::Answer::error(403, QStringLiteral("forbidden"), QStringLiteral("Not a hotel of this account"));
    Session& live = m_sessions[request.bearer()];
    live.companyId = companyId;
    return test::Answer::json(mePayload(live));
}

test::Answer SampleHotel::acceptTerms(const test::Request& request)
{
    const std::optional<Session> session = authorise(request);
    if (!session)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    staffOf(*session)->termsAccepted = true;
    return test::Answer::json({{"ok", true}});
}

test::Answer SampleHotel::push(const test::Request& request)
{
    const std::optional<Session> session = authorise(request);
    if (!session)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    const test::Json body = request.json();
    if (!body.is_object())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const auto isSwitch = [](const std::string& key) {
        return key == "on" || key == "chat" || key == "requests" || key == "orders";
    };
    // The whole body is checked before anything changes.
    for (const auto& [key, value] : body.items()) {
        const bool known = ((key == "lang" || key == "token") && value.is_string()) || (isSwitch(key) && value.is_boolean());
        if (!known)
            return test::Answer::error(400, QStringLiteral("bad_request"));
    }
    Staff& user = *staffOf(*session);
    for (const auto& [key, value] : body.items()) {
        if (key == "lang")
            user.lang = QString::fromStdString(value.get<std::string>());
        else if (key == "on")
            user.push.on = value.get<bool>();
        else if (key == "chat")
            user.push.chat = value.get<bool>();
        else if (key == "requests")
            user.push.requests = value.get<bool>();
        else if (key == "orders")
            user.push.orders = value.get<bool>();
        // "token": a device's push token; nothing to keep for the sample hotel.
    }
    return test::Answer::json(test::Json::object());
}

test::Answer SampleHotel::passwordReset(const test::Request& request)
{
    const test::Json body = request.json();
    const auto text = [&](const char* key) -> std::optional<QString> {
        if (!body.is_object() || !body.contains(key) || !body[key].is_string())
            return std::nullopt;
        return QString::fromStdString(body[key].get<std::string>());
    };
    const std::optional<QString> step = text("step");
    const std::optional<QString> email = text("email");
    if (!step || !email || email->trimmed().isEmpty())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const QString address = email->trimmed().toLower();
    if (*step == QLatin1String("request")) {
        m_resetCodes[address] = QString::fromLatin1(kResetCode);
        return test::Answer::json({{"ok", true}});
    }
    if (*step != QLatin1String("confirm"))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const std::optional<QString> code = text("code");
    const std::optional<QString> password = text("password");
    const auto issued = m_resetCodes.find(address);
    if (!code || issued == m_resetCodes.end() || issued->second != code->trimmed())
        return test::Answer::error(400, QStringLiteral("reset_refused"),
                                   QStringLiteral("The code is wrong or has expired."));
    static const QRegularExpression rule(QStringLiteral("^[\\x{21}-\\x{7E}]{5,}$"));
    if (!password || !rule.match(*password).hasMatch())
        return test::Answer::error(400, QStringLiteral("reset_refused"),
                                   QStringLiteral("The password needs at least 5 characters without spaces."));
    m_resetCodes.erase(issued);
    for (Staff& s : m_staff) {
        if (s.email.compare(address, Qt::CaseInsensitive) == 0)
            s.password = *password;
    }
    return test::Answer::json({{"ok", true}});
}

void SampleHotel::onFrame(int linkId, int index)
{
    const test::WsLink link = m_server.link(linkId);
    if (index != 0) {
        if (m_linkTokens.count(linkId) && index < int(link.frames.size()))
            onClientFrame(linkId, link.frames[std::size_t(index)].json());
        return;
    }
    const test::Json frame = link.frames.front().json();
    QString token;
    if (frame.is_object() && frame.value("type", test::Json()) == "auth" && frame.contains("token") &&
        frame["token"].is_string())
        token = QString::fromStdString(frame["token"].get<std::string>());
    if (token.isEmpty() || !sessionFor(token)) {
        m_server.closeLink(linkId, 4401, QStringLiteral("unauthorized"));
        return;
    }
    m_linkTokens[linkId] = token;
}

// --- Live data: counters, lists, chats and the pushed events --------------------------

QString SampleHotel::nowText() const
{
    return isoAt(std::chrono::duration_cast<std::chrono::milliseconds>(
                     platform::Clock::current().now().time_since_epoch())
                     .count());
}

int SampleHotel::unreadChats(int companyId) const
{
    return int(std::count_if(m_chats.begin(), m_chats.end(),
                             [&](const ChatThread& c) { return c.companyId == companyId && c.unread > 0; }));
}

test::Answer SampleHotel::counters(const test::Request& request) const
{
    const std::optional<Session> session = authorise(request);
    if (!session)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    const int cid = session->companyId;
    const auto requests = std::count_if(m_requests.begin(), m_requests.end(), [&](const GuestRequestRow& r) {
        return r.companyId == cid && !r.seen && (r.status == 1 || r.status == 2);
    });
    const auto orders = std::count_if(m_orders.begin(), m_orders.end(), [&](const OrderRow& o) {
        return o.companyId == cid && (o.status == 1 || o.status == 2);
    });
    return test::Answer::json({{"chats", unreadChats(cid)}, {"requests", requests}, {"orders", orders}});
}

test::Answer SampleHotel::requestList(const test::Request& request) const
{
    const std::optional<Session> session = authorise(request);
    if (!session)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    const std::optional<QString> status = request.queryValue(u"status");
    const bool statusOk = !status || status->isEmpty() || *status == QLatin1String("open") || !notAnInt(request, "status");
    if (!statusOk || notAnInt(request, "limit") || notAnInt(request, "before_id") || notAnInt(request, "type"))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const qint64 limit = std::max<qint64>(1, queryInt(request, "limit").value_or(20));
    const std::optional<qint64> before = queryInt(request, "before_id");
    const std::optional<qint64> type = queryInt(request, "type");
    std::vector<const GuestRequestRow*> rows;
    for (const GuestRequestRow& r : m_requests) {
        if (r.companyId == session->companyId && statusMatches(status, r.status) && (!before || r.id < *before) &&
            (!type || r.type == *type))
            rows.push_back(&r);
    }
    // Newest first.
    std::sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->id > b->id; });
    test::Json list = test::Json::array();
    for (const GuestRequestRow* r : rows) {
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

test::Answer SampleHotel::requestStatus(const test::Request& request)
{
    const std::optional<Session> session = authorise(request);
    if (!session)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    const test::Json body = request.json();
    if (!body.is_object() || !body.contains("id") || !body["id"].is_number_integer() || !body.contains("status") ||
        !body["status"].is_number_integer())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const qint64 id = body["id"].get<qint64>();
    const qint64 status = body["status"].get<qint64>();
    if (!knownStatus(status))
        return test::Answer::error(400, QStringLiteral("bad_request"), QStringLiteral("Unknown status"));
    const auto row = std::find_if(m_requests.begin(), m_requests.end(), [&](const GuestRequestRow& r) {
        return r.id == id && r.companyId == session->companyId;
    });
    if (row == m_requests.end())
        return test::Answer::error(404, QStringLiteral("not_found"));
    setRequestStatus(id, int(status));
    return test::Answer::json({{"ok", true}});
}

test::Answer SampleHotel::requestSeen(const test::Request& request)
{
    const std::optional<Session> session = authorise(request);
    if (!session)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    const test::Json body = request.json();
    if (!body.is_object() || body.contains("id") == body.contains("ids"))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const test::Json ids = body.contains("ids") ? body["ids"] : test::Json::array({body["id"]});
    if (!ids.is_array() || ids.empty())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    // The whole list is checked before anything changes.
    for (const test::Json& id : ids) {
        if (!id.is_number_integer())
            return test::Answer::error(400, QStringLiteral("bad_request"));
    }
    for (const test::Json& id : ids) {
        for (GuestRequestRow& r : m_requests) {
            if (r.id == id.get<qint64>() && r.companyId == session->companyId)
                r.seen = true;
        }
    }
    return test::Answer::json({{"ok", true}});
}

test::Answer SampleHotel::seenAll(const test::Request& request)
{
    const std::optional<Session> session = authorise(request);
    if (!session)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    const test::Json body = request.json();
    if (!body.is_object())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    std::string scope = "requests";
    if (body.contains("scope")) {
        if (!body["scope"].is_string())
            return test::Answer::error(400, QStringLiteral("bad_request"));
        scope = body["scope"].get<std::string>();
    }
    if (scope == "orders")
        return test::Answer::json({{"ok", true}});
    if (scope != "requests")
        return test::Answer::error(400, QStringLiteral("bad_request"));
    for (GuestRequestRow& r : m_requests) {
        if (r.companyId == session->companyId)
            r.seen = true;
    }
    return test::Answer::json({{"ok", true}});
}

test::Answer SampleHotel::orderList(const test::Request& request) const
{
    const std::optional<Session> session = authorise(request);
    if (!session)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    const std::optional<QString> status = request.queryValue(u"status");
    const qint64 limit = std::max<qint64>(1, queryInt(request, "limit").value_or(20));
    std::vector<const OrderRow*> rows;
    for (const OrderRow& o : m_orders) {
        if (o.companyId == session->companyId && statusMatches(status, o.status))
            rows.push_back(&o);
    }
    // Newest first: the last one placed heads the list.
    std::reverse(rows.begin(), rows.end());
    test::Json list = test::Json::array();
    for (const OrderRow* o : rows) {
        if (qint64(list.size()) >= limit)
            break;
        list.push_back({{"id", str(o->id)},
                        {"title", str(o->title)},
                        {"note", str(o->note)},
                        {"at", o->at.isEmpty() ? test::Json() : test::Json(str(o->at))},
                        {"for", nullptr},
                        {"total", o->total},
                        {"items", o->items},
                        {"status", o->status},
                        {"open", o->status == 1 || o->status == 2},
                        {"sources", {"menu"}}});
    }
    return test::Answer::json({{"orders", list}, {"more", qint64(rows.size()) > limit}});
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

test::Answer SampleHotel::chatList(const test::Request& request) const
{
    const std::optional<Session> session = authorise(request);
    if (!session)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    const qint64 limit = std::max<qint64>(1, queryInt(request, "limit").value_or(40));
    const QString q = request.queryValue(u"q").value_or(QString()).trimmed();
    const std::optional<qint64> beforeId = queryInt(request, "before_id");
    std::vector<std::pair<qint64, test::Json>> rows; // by the last message's id
    for (const ChatThread& chat : m_chats) {
        if (chat.companyId != session->companyId)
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

test::Answer SampleHotel::messageList(const test::Request& request) const
{
    const std::optional<Session> session = authorise(request);
    if (!session)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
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

test::Answer SampleHotel::chatRead(const test::Request& request)
{
    const std::optional<Session> session = authorise(request);
    if (!session)
        return test::Answer::error(401, QStringLiteral("unauthorized"));
    const test::Json body = request.json();
    if (!body.is_object() || !body.contains("room_id") || !body["room_id"].is_number_integer())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const qint64 roomId = body["room_id"].get<qint64>();
    for (ChatThread& chat : m_chats) {
        if (chat.companyId == session->companyId && chat.roomId == roomId)
            chat.unread = 0;
    }
    return test::Answer::json({{"ok", true}});
}

std::vector<int> SampleHotel::linksOf(int companyId, const QString& platform) const
{
    std::vector<int> out;
    for (const int id : m_server.openLinks()) {
        if (!m_linkTokens.count(id))
            continue;
        const test::WsLink link = m_server.link(id);
        if (link.queryValue(u"platform") == platform && link.queryValue(u"cid") == QString::number(companyId))
            out.push_back(id);
    }
    return out;
}

int SampleHotel::pushToFeed(int companyId, const test::Json& frame)
{
    int sent = 0;
    for (const int id : linksOf(companyId, QStringLiteral("data-feed")))
        sent += m_server.push(id, frame) ? 1 : 0;
    return sent;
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

qint64 SampleHotel::addRequest(GuestRequestRow request)
{
    if (request.id == 0)
        request.id = m_nextRequest++;
    if (request.companyId == 0)
        request.companyId = m_companies.front().id;
    if (request.at.isEmpty())
        request.at = nowText();
    m_requests.push_back(request);
    pushToFeed(request.companyId,
               {{"type", "row_push"}, {"section", "receipts"}, {"action", "new"}, {"receipt_type", request.type}});
    return request.id;
}

QString SampleHotel::addOrder(OrderRow order)
{
    if (order.id.isEmpty())
        order.id = QString::number(m_nextOrder++);
    if (order.companyId == 0)
        order.companyId = m_companies.front().id;
    if (order.at.isEmpty())
        order.at = nowText();
    m_orders.push_back(order);
    pushToFeed(order.companyId, {{"type", "row_push"}, {"section", "receipts"}, {"action", "new"}, {"receipt_type", 2}});
    return order.id;
}

void SampleHotel::setRequestStatus(qint64 id, int status)
{
    for (GuestRequestRow& r : m_requests) {
        if (r.id != id)
            continue;
        r.status = status;
        r.seen = true;
        pushToFeed(r.companyId,
                   {{"type", "row_push"}, {"section", "receipts"}, {"action", "update"}, {"receipt_type", r.type}});
    }
}

qint64 SampleHotel::addGuestRequest()
{
    const SampleRequest& sample = kSampleRequests[m_nextGuestRequest];
    m_nextGuestRequest = (m_nextGuestRequest + 1) % int(std::size(kSampleRequests));
    GuestRequestRow row;
    row.type = sample.type;
    row.room = QString::fromUtf8(sample.room);
    row.title = row.room;
    row.label = QString::fromUtf8(sample.label);
    row.text = QString::fromUtf8(sample.text);
    row.original = QString::fromUtf8(sample.original);
    // The room's conversation, when the hotel has one for it.
    for (const ChatThread& chat : m_chats) {
        if (chat.companyId == m_companies.front().id && chat.room == row.room && chat.guestId.isEmpty())
            row.monitorId = chat.monitorId;
    }
    return addRequest(row);
}

void SampleHotel::sendGuestRequestsEvery(std::int64_t periodMs)
{
    if (periodMs <= 0) {
        m_guestTimer.stop();
        return;
    }
    m_guestTimer.start(periodMs, [this, periodMs] {
        addGuestRequest();
        sendGuestRequestsEvery(periodMs);
    });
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

void SampleHotel::onClientFrame(int linkId, const test::Json& frame)
{
    if (!frame.is_object() || !frame.contains("type") || !frame["type"].is_string())
        return;
    const test::WsLink link = m_server.link(linkId);
    const int companyId = link.queryValue(u"cid").value_or(QString()).toInt();
    const std::string type = frame["type"].get<std::string>();
    const auto text = [](const test::Json& object, const char* key) {
        return object.is_object() && object.contains(key) && object[key].is_string()
                   ? QString::fromStdString(object[key].get<std::string>())
                   : QString();
    };
    if (type == "message" && link.queryValue(u"platform") == QLatin1String("hotel")) {
        // A staff member writes: stored, then echoed to the conversation's
        // links with the id the service gave it.
        const int monitorId = link.queryValue(u"mid").value_or(QString()).toInt();
        const QString guestId = link.queryValue(u"gid").value_or(QString());
        ChatThread* chat = thread(companyId, monitorId, guestId);
        if (!chat)
            return;
        const test::Json data = frame.contains("data") ? frame["data"] : test::Json();
        Message m{m_nextMessage++, chat->roomId, guestId, QStringLiteral("staff"), text(data, "message_text"),
                  QString(), text(data, "image_url"), nowText()};
        m_messages.push_back(m);
        test::Json echo = messageJson(m);
        echo["is_update"] = false;
        pushToThread(*chat, {{"type", "message"}, {"data", echo}});
    } else if (type == "mark_read" && link.queryValue(u"platform") == QLatin1String("notify")) {
        const int monitorId = frame.contains("mid") && frame["mid"].is_number_integer() ? frame["mid"].get<int>() : 0;
        if (ChatThread* chat = thread(companyId, monitorId, text(frame, "guest_id")))
            chat->unread = 0;
    }
}

test::Json SampleHotel::mePayload(const Session& session) const
{
    const Staff& user = *staff(session.staffId);
    const Company& hotel = *company(session.companyId);
    test::Json sections = test::Json::array();
    for (const QString& s : user.sections)
        sections.push_back(str(s));
    test::Json objects = test::Json::array();
    for (const Company& c : m_companies)
        objects.push_back({{"id", c.id}, {"name", str(c.name)}, {"logo", nullptr}});
    return {
        {"user",
         {{"session", session.number},
          {"role", str(roleName(user.roleId))},
          {"role_id", user.roleId},
          {"staff_id", user.id},
          {"name", str(user.name)},
          {"lang", str(user.lang)},
          {"push",
           {{"on", user.push.on},
            {"chat", user.push.chat},
            {"requests", user.push.requests},
            {"orders", user.push.orders}}}}},
        {"company",
         {{"id", hotel.id},
          {"name", str(hotel.name)},
          {"slug", str(hotel.slug)},
          {"lang", str(hotel.lang)},
          {"timezone", str(hotel.timezone)},
          {"logo", nullptr},
          {"currency", str(hotel.currency)}}},
        {"plan",
         {{"id", m_plan.id},
          {"name", str(m_plan.name)},
          {"name_ru", str(m_plan.nameRu)},
          {"until", nullptr},
          {"expired", false},
          {"trial", m_plan.trial},
          {"translate", m_plan.translate},
          {"files", m_plan.files},
          {"next", nullptr},
          {"ai", false}}},
        {"ws", {{"url", str(m_server.wsUrl())}}},
        {"terms",
         user.termsAccepted ? test::Json{{"must", false}}
                            : test::Json{{"must", true},
                                         {"changes", "New terms of service"},
                                         {"url", str(m_server.origin() + QStringLiteral("/terms"))},
                                         {"version", 2},
                                         {"date", "2026-01-01"}}},
        {"sections", sections},
        {"objects", objects},
    };
}

} // namespace sample
