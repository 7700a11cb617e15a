#include "sample_hotel.h"

#include <QRandomGenerator>
#include <QRegularExpression>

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
    QObject::connect(&server, &test::FakeServer::frameReceived, &server,
                     [this](int id, int index) { onFrame(id, index); });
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
    if (index != 0)
        return;
    const test::WsLink link = m_server.link(linkId);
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
