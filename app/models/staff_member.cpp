#include "models/staff_member.h"

namespace models {

StaffMember StaffMember::fromJson(const Json& v)
{
    StaffMember m;
    m.id = intOr(member(v, "id"));
    if (const std::optional<qint64> role = asInt(member(v, "role")))
        m.role = *role;
    m.name = strOr(member(v, "name"));
    // A language the record cannot name (missing, null, blank) reads as English.
    const QString lang = strOr(member(v, "lang")).trimmed();
    if (!lang.isEmpty())
        m.lang = lang;
    m.on = asBool(member(v, "on"));
    return m;
}

} // namespace models
