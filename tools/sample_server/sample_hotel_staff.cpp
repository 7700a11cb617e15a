// The hotel's staff accounts as the owner manages them: "staff" lists them
// with the owner's address, the messenger bot and the two hotel settings
// that go with staff; configuration operations add, rename, switch off and
// on, and delete members, give members and the owner new passwords, and
// show their messenger linking keys. Passwords and keys are made here and
// given only in the answer of the operation that made or shows them.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

namespace sample {

namespace {

// Letters and digits that cannot be mistaken for each other when read out.
QString randomText(int length)
{
    static const QString alphabet = QStringLiteral("abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString out;
    // Each character is an independent draw from the system's random source. The bound is
    // exclusive, so the index runs from 0 to the alphabet's size minus one. A length of zero or
    // less gives an empty text.
    for (int i = 0; i < length; ++i)
        out += alphabet[int(QRandomGenerator::system()->bounded(quint32(alphabet.size())))];
    return out;
}

// Role 1 is the owner and stays outside this range. Adding, listing and finding members all use
// this test, so none of them can create, show or return an owner account.
bool isStaffRole(qint64 role) { return role >= 2 && role <= 6; }

// The languages a staff account can have.
bool isLanguage(const QString& code)
{
    static const QStringList codes{"en", "ru", "ar", "bn", "ca", "cs", "da", "de", "el", "es", "fa", "fi",
                                   "fr", "he", "hi", "hu", "id", "it", "ja", "kk", "ko", "ms", "nl", "pl",
                                   "pt", "ro", "sv", "tg", "th", "tl", "tr", "uk", "ur", "uz", "vi", "zh"};
    return codes.contains(code);
}

} // namespace

// Registers the handlers at start-up. The listing checks for the owner itself and refuses with
// status 403, while the operations are wrapped in "owner" below, so their bodies can rely on the
// session being the owner's. The handlers keep "this", so the hotel object has to outlive them.
void SampleHotel::serveStaff()
{
    onSignedIn("staff", [this](const Session& session, const test::Request&) {
        if (!signedInAsOwner(session))
            return test::Answer::error(403, QStringLiteral("forbidden"));
        return test::Answer::json(staffPayload(session));
    });
    // Every operation is the owner's; each checks its whole request first.
    const auto owner = [this](CabinetOp op) {
        // The operation is moved into the returned handler because the parameter is gone once
        // "owner" returns, while the handler is called much later.
        return [this, op = std::move(op)](const Session& session, const test::Json& params,
                                          const std::vector<test::MultipartPart>& files) {
            if (!signedInAsOwner(session))
                return refusedAs(QStringLiteral("Forbidden"));
            return op(session, params, files);
        };
    };
    onCabinet("add-receptionist", owner([this](const Session& session, const test::Json& params, const auto&) {
        const QString name = textField(params, "name").value_or(QString()).trimmed();
        const std::optional<qint64> role = intField(params, "rec_role");
        const std::optional<QString> lang = textField(params, "rec_lang");
        if (name.isEmpty())
            return refusedAs(QStringLiteral("error"), QStringLiteral("The member needs a name."));
        // The role must be tested for presence before it is read, and its range before the cast to
        // int below. Role 1 or 7 is refused here, and so is a language outside the list.
        if (!role || !isStaffRole(*role) || !lang || !isLanguage(*lang))
            return refusedAs(QStringLiteral("Invalid value"));
        Staff member;
        member.id = m_nextStaff++;
        member.name = name;
        member.email = QStringLiteral("staff%1@%2.example").arg(member.id).arg(company(session.companyId)->slug);
        member.roleId = int(*role);
        member.lang = *lang;
        member.password = randomText(10);
        member.tgKey = randomText(16);
        // The hotel comes from the session and not from the request, so a new member belongs to
        // the owner's own hotel.
        member.companyId = session.companyId;
        m_staff.push_back(member);
        return test::Answer::json(
            {{"status", "success"}, {"password", str(member.password)}, {"tg_key", str(member.tgKey)}});
    }));
    onCabinet("update-receptionist", owner([this](const Session& session, const test::Json& params, const auto&) {
        Staff* member = memberOf(session, params);
        const QString name = textField(params, "name").value_or(QString()).trimmed();
        const std::optional<QString> lang = textField(params, "rec_lang");
        // An unknown member is reported before a bad name or language, whatever else the request
        // holds. The role is not read here, so an update leaves it as it was.
        if (!member)
            return refusedAs(QStringLiteral("not_found"));
        if (name.isEmpty())
            return refusedAs(QStringLiteral("error"), QStringLiteral("The member needs a name."));
        if (!lang || !isLanguage(*lang))
            return refusedAs(QStringLiteral("Invalid value"));
        member->name = name;
        member->lang = *lang;
        return test::Answer::json({{"status", "success"}});
    }));
    onCabinet("regen-receptionist-pw", owner([this](const Session& session, const test::Json& params, const auto&) {
        Staff* member = memberOf(session, params);
        if (!member)
            return refusedAs(QStringLiteral("not_found"));
        member->password = randomText(10);
        return test::Answer::json({{"status", "success"}, {"password", str(member->password)}});
    }));
    onCabinet("show-receptionist-tg", owner([this](const Session& session, const test::Json& params, const auto&) {
        Staff* member = memberOf(session, params);
        if (!member)
            return refusedAs(QStringLiteral("not_found"));
        // The key is made on first demand and then kept, so asking again shows the same key and a
        // link that uses it goes on matching.
        if (member->tgKey.isEmpty())
            member->tgKey = randomText(16);
        return test::Answer::json({{"status", "success"}, {"tg_key", str(member->tgKey)}});
    }));
    onCabinet("toggle-receptionist", owner([this](const Session& session, const test::Json& params, const auto&) {
        Staff* member = memberOf(session, params);
        const std::optional<qint64> status = intField(params, "status");
        if (!member)
            return refusedAs(QStringLiteral("not_found"));
        // 2 switches the account off, 1 on.
        if (!status || (*status != 1 && *status != 2))
            return refusedAs(QStringLiteral("Invalid value"));
        // The flag is set before the sessions are ended. Repeating the same status is harmless:
        // the flag keeps its value, and a second switch-off ends whatever sessions are found,
        // possibly none.
        member->on = *status == 1;
        if (!member->on)
            endSessionsOf(member->id);
        return test::Answer::json({{"status", "success"}});
    }));
    onCabinet("delete-receptionist", owner([this](const Session& session, const test::Json& params, const auto&) {
        Staff* member = memberOf(session, params);
        if (!member)
            return refusedAs(QStringLiteral("not_found"));
        // The number is copied out first because "member" points into m_staff, and the erase below
        // makes that pointer unusable.
        const int id = member->id;
        // Sessions refer to staff by number, so they are closed before the account goes; otherwise
        // they would name an account that no longer exists.
        endSessionsOf(id);
        std::erase_if(m_staff, [id](const Staff& s) { return s.id == id; });
        return test::Answer::json({{"status", "success"}});
    }));
    onCabinet("regen-owner-pw", owner([this](const Session& session, const test::Json&, const auto&) {
        // No null check is needed: the wrapper has just found this session's account and seen that
        // it has role 1.
        Staff* me = staffOf(session);
        me->password = randomText(10);
        return test::Answer::json({{"status", "success"}, {"password", str(me->password)}});
    }));
    onCabinet("show-owner-tg", owner([this](const Session& session, const test::Json&, const auto&) {
        Staff* me = staffOf(session);
        if (me->tgKey.isEmpty())
            me->tgKey = randomText(16);
        return test::Answer::json({{"status", "success"}, {"tg_key", str(me->tgKey)}});
    }));
}

// The role is looked up afresh on each call instead of being kept in the session. A session whose
// account cannot be found counts as not the owner.
bool SampleHotel::signedInAsOwner(const Session& session) const
{
    const Staff* me = staff(session.staffId);
    return me && me->roleId == 1;
}

// Finds the member named by "id" in the request. A missing id, another hotel's member and the
// owner's own number all give null, which the callers answer with "not_found". The pointer leads
// into m_staff, so changes made through it are stored at once.
Staff* SampleHotel::memberOf(const Session& session, const test::Json& params)
{
    const std::optional<qint64> id = intField(params, "id");
    if (!id)
        return nullptr;
    for (Staff& s : m_staff)
        if (s.id == *id && s.companyId == session.companyId && isStaffRole(s.roleId))
            return &s;
    return nullptr;
}

void SampleHotel::endSessionsOf(int staffId)
{
    // The tokens are gathered before the first session is closed, so whatever closeSession does to
    // m_sessions cannot disturb the loop over it.
    QStringList tokens;
    for (const auto& [token, session] : m_sessions)
        if (session.staffId == staffId)
            tokens << token;
    for (const QString& token : tokens)
        closeSession(token);
}

// Builds the answer of "staff": the members of the session's hotel in stored order, without the
// owner, and without passwords or linking keys.
test::Json SampleHotel::staffPayload(const Session& session)
{
    test::Json members = test::Json::array();
    for (const Staff& s : m_staff) {
        if (s.companyId != session.companyId || !isStaffRole(s.roleId))
            continue;
        members.push_back({{"id", s.id}, {"role", s.roleId}, {"name", str(s.name)}, {"lang", str(s.lang)}, {"on", s.on}});
    }
    const test::Json& values = hotelSettings(session.companyId).values;
    const auto isOn = [&values](const char* name) {
        const auto it = values.find(name);
        // A setting that was never stored counts as on. A stored number is on unless it is 0, a
        // boolean speaks for itself, and a value of another kind, such as the text "1", counts as
        // off.
        return it == values.end() || (it->is_number() ? it->get<double>() != 0 : it->is_boolean() && it->get<bool>());
    };
    const Staff* me = staff(session.staffId);
    return {{"staff", members},
            {"email", str(me ? me->email : QString())},
            {"bot", str(m_staffBot)},
            {"daily_report", isOn("daily_report")},
            {"reception_copy", isOn("reception_copy")}};
}

} // namespace sample
