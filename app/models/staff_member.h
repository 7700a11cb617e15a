#pragma once
// One staff account of the hotel as "staff" lists it: its id, role, name,
// language and whether it may sign in. Built from one JSON object; every
// field that is missing or mistyped takes its default.
#include "models/coerce.h"

#include <QString>

namespace models {

struct StaffMember {
    // The roles a staff account can have: reception, kitchen, bar,
    // housemaid, maintenance (the owner's own account is not listed).
    static constexpr qint64 kFirstRole = 2;
    static constexpr qint64 kLastRole = 6;

    qint64 id = 0;
    qint64 role = kFirstRole;
    QString name;
    QString lang = QStringLiteral("en");
    bool on = false;

    // Reads any value: one that is not an object gives a member with every
    // field at its default.
    static StaffMember fromJson(const Json& v);

    // The role the lists show: one outside the known roles counts as the
    // reception.
    qint64 shownRole() const { return role >= kFirstRole && role <= kLastRole ? role : kFirstRole; }

    bool operator==(const StaffMember&) const = default;
};

} // namespace models
