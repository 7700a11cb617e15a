#pragma once
// Records of the signed-in user and of the hotel's account. Built from the
// server's JSON by fromJson, which accepts any value (a value that is not an
// object reads as an empty one) and never fails: every field that is missing
// or mistyped takes its default. Records are values; a change makes a copy.
#include "models/coerce.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>

namespace models {

// Notification switches of the user; a missing or null switch counts as on.
struct PushPrefs {
    bool on = true;
    bool chat = true;
    bool requests = true;
    bool orders = true;

    static PushPrefs fromJson(const Json& v);

    struct Changes {
        std::optional<bool> on{}, chat{}, requests{}, orders{};
    };
    PushPrefs copyWith(const Changes& c) const;
    // One switch changed: "on", "chat" or "requests" name theirs; any other key
    // changes orders. The keys are those of the server action "push".
    PushPrefs with(const QString& key, bool value) const;
};

struct Company {
    qint64 id = 0;
    QString name;
    QString slug;
    QString lang = QStringLiteral("en");
    QString timezone; // IANA name; empty: the hotel time is local time
    std::optional<QString> logo;

    static Company fromJson(const Json& v);
};

struct PlanInfo {
    qint64 id = 0;
    QString name;
    QString nameRu;
    std::optional<Time> until;
    bool expired = false;
    bool trial = false;
    bool translate = false; // automatic translation is part of the plan
    bool files = false;     // file messages are part of the plan
    std::optional<qint64> next;

    static PlanInfo fromJson(const Json& v);
    // Whole days from now until `until`: whole hours (toward zero) divided by 24
    // (toward zero), so 47 hours give 1 and 25 hours past give -1.
    std::optional<qint64> daysLeft(Time now) const;
    QString title(const QString& lang) const;
};

// A change of the service's terms the user must accept.
struct TermsNotice {
    QString changes;
    QString url;

    // None unless "must" is true.
    static std::optional<TermsNotice> fromJson(const Json& v);
};

// One hotel of the account the user may switch to.
struct ObjectRef {
    qint64 id = 0;
    QString name;
    std::optional<QString> logo;

    static ObjectRef fromJson(const Json& v);
};

// The unread counters.
struct Counts {
    qint64 chats = 0;
    qint64 requests = 0;
    qint64 orders = 0;

    static Counts fromJson(const Json& v);
    // Everything unread: the counters above 0 added up, stopping at the
    // largest number rather than overflowing (the server may send anything).
    qint64 total() const;
    friend bool operator==(const Counts&, const Counts&) = default;
};
std::size_t qHash(const Counts& c, std::size_t seed = 0) noexcept;

// The "role" words of users and devices, by role id - 1; each is named by the
// catalogue key "role_<word>".
inline constexpr std::array<const char*, 6> kRoleWords = {"owner",   "reception", "kitchen",
                                                          "bar",     "housemaid", "maintenance"};

// The signed-in user and the hotel currently selected ("me", "login", "switch").
struct Me {
    qint64 session = 0;
    QString role = QStringLiteral("reception");
    qint64 roleId = 2; // 1 owner, 2 reception, 3 kitchen, 4 bar, 5 housemaid, 6 maintenance
    std::optional<qint64> staffId;
    QString name;
    QString lang = QStringLiteral("en");
    PushPrefs push;
    Company company;
    PlanInfo plan;
    QStringList sections;
    QList<ObjectRef> objects;
    QString wsUrl = defaultWsUrl();
    std::optional<TermsNotice> terms;

    static Me fromJson(const Json& v);
    // The web-socket address of the build, used when the record names none.
    static QString defaultWsUrl();

    bool has(const QString& section) const { return sections.contains(section); }

    struct Changes {
        std::optional<PushPrefs> push{};
        bool termsAccepted = false;
    };
    // The same user with the given switches and, once the terms are accepted,
    // without the terms notice.
    Me copyWith(const Changes& c) const;
};

// An update the self-updater may offer.
struct Release {
    QString version;
    QString url; // never empty
    qint64 build = 0;

    // None when "url" is missing or empty.
    static std::optional<Release> fromJson(const Json& v);
};

struct Renewal {
    bool on = false;
    std::optional<Time> until;

    // None for anything but a non-empty object.
    static std::optional<Renewal> fromJson(const Json& v);
};

// One plan that can be bought.
struct PlanOption {
    qint64 id = 0;
    QString name;
    QString nameRu;
    double price = 0.0;
    double perRoom = 0.0;
    std::optional<qint64> rooms;
    bool flex = false;

    static PlanOption fromJson(const Json& v);
    QString title(const QString& lang) const;
};

// The answer of "plan" for the plan page.
struct PlanDetails {
    PlanInfo plan;
    double price = 0.0;
    qint64 rooms = 0;
    std::optional<qint64> roomLimit;
    std::optional<Renewal> renewal;
    QList<PlanOption> plans;

    static PlanDetails fromJson(const Json& v);
};

// One device signed in to the account.
struct AppDevice {
    qint64 id = 0;
    bool current = false; // the device this client runs on
    QString role;
    QString platform;
    QString device;
    std::optional<QString> staff;
    std::optional<Time> seen;

    static AppDevice fromJson(const Json& v);
};

} // namespace models
