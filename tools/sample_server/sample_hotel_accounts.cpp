// Accounts: signing in and out, the user's record, switching hotels, terms,
// notification switches and password resets.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <QDateTime>
#include <QRegularExpression>

#include <functional>

namespace sample {

// Handlers for onOpen take just the request, while those for onSignedIn also receive the caller's
// session. Each bound handler keeps a raw pointer to this object, so the object must outlive the
// routes.
void SampleHotel::serveAccounts()
{
    onOpen("login", std::bind_front(&SampleHotel::login, this));
    onOpen("password_reset", std::bind_front(&SampleHotel::passwordReset, this));
    onSignedIn("me", std::bind_front(&SampleHotel::me, this));
    onSignedIn("logout", std::bind_front(&SampleHotel::logout, this));
    onSignedIn("switch", std::bind_front(&SampleHotel::switchHotel, this));
    onSignedIn("terms_accept", std::bind_front(&SampleHotel::acceptTerms, this));
    onSignedIn("push", std::bind_front(&SampleHotel::push, this));
}

test::Answer SampleHotel::me(const Session& session, const test::Request&) const
{
    return test::Answer::json(mePayload(session));
}

// Scans the staff for a record that matches email and password and is switched on, then opens a
// session for it. An unknown email, a wrong password and a switched-off record all end in the same
// 401, so the client can't tell them apart.
test::Answer SampleHotel::login(const test::Request& request)
{
    const test::Json body = request.json();
    // A missing field becomes an empty string, which the isEmpty test below rejects, so a record
    // with a blank email can't be matched. The email is trimmed and compared without case; the
    // password is taken exactly as sent.
    const QString email = textField(body, "email").value_or(QString()).trimmed();
    const QString password = textField(body, "password").value_or(QString());
    for (const Staff& s : m_staff) {
        if (!email.isEmpty() && s.email.compare(email, Qt::CaseInsensitive) == 0 && s.password == password && s.on) {
            const QString token = openSession(s.id);
            test::Json answer = {{"token", str(token)}};
            // openSession must run first: mePayload needs the stored session with its staff and
            // company ids, and indexing an unknown token would create an empty one.
            const test::Json record = mePayload(m_sessions[token]);
            // The record is merged in at the top level, so a login answer is the "me" answer plus
            // "token", and the client needs no second request.
            for (const auto& [key, value] : record.items())
                answer[key] = value;
            return test::Answer::json(answer);
        }
    }
    return test::Answer::error(401, QStringLiteral("bad_credentials"));
}

test::Answer SampleHotel::logout(const Session&, const test::Request& request)
{
    closeSession(request.bearer());
    return test::Answer::json(test::Json::object());
}

// Moves the caller's session to another hotel and answers with the refreshed record. A missing id
// gives 400 and an id that company() can't find gives 403, both before the session is touched.
test::Answer SampleHotel::switchHotel(const Session&, const test::Request& request)
{
    const std::optional<qint64> companyId = intField(request.json(), "company_id");
    if (!companyId)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    if (!company(int(*companyId)))
        return test::Answer::error(403, QStringLiteral("forbidden"), QStringLiteral("Not a hotel of this account"));
    // The session passed in is const, so the change goes through the stored one, found by the
    // request's token. Later requests with that token then see the new hotel.
    Session& live = m_sessions[request.bearer()];
    live.companyId = int(*companyId);
    return test::Answer::json(mePayload(live));
}

// The flag sits on the staff record, not the session, so it holds for all of the user's sessions
// and later sign-ins. From then on mePayload reports "must" as false.
test::Answer SampleHotel::acceptTerms(const Session& session, const test::Request&)
{
    staffOf(session)->termsAccepted = true;
    return test::Answer::json({{"ok", true}});
}

// Updates only the keys that are sent; an empty object is accepted and changes nothing.
test::Answer SampleHotel::push(const Session& session, const test::Request& request)
{
    const test::Json body = request.json();
    if (!body.is_object())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const auto isSwitch = [](const std::string& key) {
        return key == "on" || key == "chat" || key == "requests" || key == "orders";
    };
    // The whole body is checked before anything changes.
    for (const auto& [key, value] : body.items()) {
        // An unknown key or a wrong type refuses the whole body. With {"lang": "de", "chat": 1},
        // the number 1 is not a boolean, so the answer is 400 and lang keeps its old value.
        const bool known = ((key == "lang" || key == "token") && value.is_string()) || (isSwitch(key) && value.is_boolean());
        if (!known)
            return test::Answer::error(400, QStringLiteral("bad_request"));
    }
    Staff& user = *staffOf(session);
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
    const std::optional<QString> step = textField(body, "step");
    const std::optional<QString> email = textField(body, "email");
    if (!step || !email || email->trimmed().isEmpty())
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const QString address = email->trimmed().toLower();
    if (*step == QLatin1String("request")) {
        // No staff lookup happens here, so an unknown address gets the same ok. A repeated request
        // just overwrites the entry.
        m_resetCodes[address] = QString::fromLatin1(kResetCode);
        return test::Answer::json({{"ok", true}});
    }
    if (*step != QLatin1String("confirm"))
        return test::Answer::error(400, QStringLiteral("bad_request"));
    const std::optional<QString> code = textField(body, "code");
    const std::optional<QString> password = textField(body, "password");
    const auto issued = m_resetCodes.find(address);
    // The test against end() must come before issued is dereferenced. Confirming without an
    // earlier request fails here, even with the right code.
    if (!code || issued == m_resetCodes.end() || issued->second != code->trimmed())
        return test::Answer::error(400, QStringLiteral("reset_refused"),
                                   QStringLiteral("The code is wrong or has expired."));
    // The range is printable ASCII without the space (x20), five characters or more: "abcd" is too
    // short, and "abc de" fails on its space. Being static, the pattern is built once.
    static const QRegularExpression rule(QStringLiteral("^[\\x{21}-\\x{7E}]{5,}$"));
    if (!password || !rule.match(*password).hasMatch())
        return test::Answer::error(400, QStringLiteral("reset_refused"),
                                   QStringLiteral("The password needs at least 5 characters without spaces."));
    // The code is used up only after the password passes, so a refused password can be corrected
    // and sent again with the same code. A second confirm after success is refused.
    m_resetCodes.erase(issued);
    // There is no early exit, so every record with this email gets the new password. If none
    // matches, the answer is still ok.
    for (Staff& s : m_staff) {
        if (s.email.compare(address, Qt::CaseInsensitive) == 0)
            s.password = *password;
    }
    return test::Answer::json({{"ok", true}});
}

// Builds the record shared by "me", login and switchHotel. The session must name an existing staff
// member and company, because both lookups are dereferenced without a check.
test::Json SampleHotel::mePayload(const Session& session) const
{
    const Staff& user = *staff(session.staffId);
    const Company& hotel = *company(session.companyId);
    // Starting from array() makes an empty list come out as [] rather than null; the same goes for
    // objects below.
    test::Json sections = test::Json::array();
    for (const QString& s : user.sections)
        sections.push_back(str(s));
    test::Json objects = test::Json::array();
    // Lists every company, not just the session's current one, which gives the client the ids it
    // can send to "switch".
    for (const Company& c : m_companies)
        objects.push_back({{"id", c.id}, {"name", str(c.name)}, {"logo", nullptr}});
    // "until" is null when the plan has no end, otherwise UTC text with milliseconds: 86400000
    // becomes "1970-01-02T00:00:00.000Z". The details under "terms" are sent only while the user
    // still has to accept them.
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
          {"until", m_plan.untilMs ? test::Json(str(QDateTime::fromMSecsSinceEpoch(*m_plan.untilMs, Qt::UTC).toString(Qt::ISODateWithMs))) : test::Json(nullptr)},
          {"expired", m_plan.expired},
          {"trial", m_plan.trial},
          {"translate", m_plan.translate},
          {"files", m_plan.files},
          {"next", nullptr},
          {"ai", false}}},
        {"ws", {{"url", str(m_server.wsUrl())}}},
        {"terms",
         user.termsAccepted ? test::Json{{"must", false}}
                            : test::Json{{"must", true},
                                         {"changes", str(m_terms.changes)},
                                         {"url", str(m_terms.url)},
                                         {"version", 2},
                                         {"date", "2026-01-01"}}},
        {"sections", sections},
        {"objects", objects},
    };
}

} // namespace sample
