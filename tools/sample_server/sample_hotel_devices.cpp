// The devices signed in to a hotel's account, as the settings list them,
// and ending one of them.
#include "sample_hotel.h"
#include "sample_hotel_params.h"

#include <algorithm>
#include <functional>

namespace sample {

// Lists and ends the sign-ins of one company, which come from two stores: live sessions in
// m_sessions and the rows of m_devices. Both requests answer 403 unless the caller's staff entry
// has the settings section. The id in the list is a session's number or a row's own id, and the
// ending request takes that id back, looking among the sessions first and then among the rows.
void SampleHotel::serveDevices()
{
    onSignedIn("devices", std::bind_front(&SampleHotel::deviceList, this));
    onSignedIn("device_end", std::bind_front(&SampleHotel::deviceEnd, this));
}

test::Answer SampleHotel::deviceList(const Session& session, const test::Request& request) const
{
    const Staff* user = staff(session.staffId);
    if (!user || std::find(user->sections.begin(), user->sections.end(), QStringLiteral("settings")) ==
                     user->sections.end())
        return test::Answer::error(403, QStringLiteral("forbidden"));
    test::Json list = test::Json::array();
    // Fills in who a sign-in belongs to. With a staff id of 0, or one that finds nobody, the role
    // text passed in is used and staff becomes null.
    const auto person = [this](int staffId, test::Json& entry, const QString& role) {
        const Staff* s = staffId ? staff(staffId) : nullptr;
        entry["role"] = str(s ? roleName(s->roleId) : role);
        entry["staff"] = s ? test::Json(str(s->name)) : test::Json(nullptr);
    };
    for (const auto& [token, live] : m_sessions) {
        if (live.companyId != session.companyId)
            continue;
        test::Json entry = {{"id", live.number},
                            {"current", token == request.bearer()},
                            {"platform", "linux"},
                            {"device", "Tavio desktop"},
                            {"seen", str(nowText())}};
        // A session has no role text of its own, so an unknown staff member leaves the role empty.
        person(live.staffId, entry, QString());
        list.push_back(std::move(entry));
    }
    for (const DeviceRow& d : m_devices) {
        if (d.companyId != session.companyId)
            continue;
        test::Json entry = {{"id", d.id},
                            {"current", false},
                            {"platform", str(d.platform)},
                            {"device", str(d.device)},
                            {"seen", d.seen.isEmpty() ? test::Json(nullptr) : test::Json(str(d.seen))}};
        person(d.staffId, entry, d.role);
        list.push_back(std::move(entry));
    }
    return test::Answer::json({{"devices", list}});
}

test::Answer SampleHotel::deviceEnd(const Session& session, const test::Request& request)
{
    const Staff* user = staff(session.staffId);
    if (!user || std::find(user->sections.begin(), user->sections.end(), QStringLiteral("settings")) ==
                     user->sections.end())
        return test::Answer::error(403, QStringLiteral("forbidden"));
    const std::optional<qint64> id = intField(request.json(), "id");
    // The caller's own session cannot be ended here; its number is refused like a missing id.
    if (!id || *id == session.number)
        return test::Answer::error(400, QStringLiteral("bad_request"));
    for (const auto& [token, live] : m_sessions) {
        if (live.companyId == session.companyId && live.number == *id) {
            const QString ended = token; // closeSession erases the entry
            closeSession(ended);
            // The loop has to be left at once, because the entry it stands on is gone and stepping
            // on from it would be undefined.
            return test::Answer::json({{"ok", true}});
        }
    }
    // Reached when no live session of the company has this id. The company is compared too, so
    // another hotel's row gives 404.
    const auto it = std::find_if(m_devices.begin(), m_devices.end(), [&](const DeviceRow& d) {
        return d.companyId == session.companyId && d.id == *id;
    });
    if (it == m_devices.end())
        return test::Answer::error(404, QStringLiteral("not_found"));
    m_devices.erase(it);
    return test::Answer::json({{"ok", true}});
}

} // namespace sample
