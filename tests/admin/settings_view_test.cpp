// What the settings section shows for a record: a table over the role, a
// record or none, the sections "settings", "plan", "reviews" and "chats",
// and the number of hotels; the device icons.
#include "state/admin/settings_screen_state.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace {

using models::Me;
using View = SettingsScreenState::View;

// The lists are compared with their order, so a link moved in the view has to move here too. In
// the table role 1 gets these seven, role 2 the three below, and the other roles none.
const QStringList kOwnerLinks = {"web_settings", "web_buttons", "web_rooms",  "web_services",
                                 "web_staff",    "web_objects", "web_support"};
const QStringList kReceptionLinks = {"web_rooms", "web_services", "web_support"};

// Builds a record with just the fields the view is tested on. Hotel ids count up from 12: two
// hotels are 12 "Hotel 0" and 13 "Hotel 1", and 0 leaves the list empty.
std::optional<Me> record(qint64 roleId, QStringList sections, int hotels)
{
    Me me;
    me.roleId = roleId;
    me.sections = std::move(sections);
    for (int i = 0; i < hotels; ++i)
        me.objects.append(models::ObjectRef{12 + i, QStringLiteral("Hotel %1").arg(i), std::nullopt});
    return me;
}

// The rows fill these fields by position, so changing the order of the five flags would shift the
// expectations without a compile error.
struct Case {
    const char* name;
    std::optional<Me> me;
    // Expected: the switch button, plan, reviews, show original, devices.
    bool switchButton, plan, reviews, showOriginal, devices;
    QStringList links;
};

TEST(SettingsView, FollowsTheRoleTheRecordTheSectionsAndTheHotels)
{
    const QStringList all = {"settings", "plan", "reviews", "chats"};
    // The plan, reviews and chats rows follow their sections whatever the role, even for the
    // unknown role 9. The switch button is expected with two hotels or more: "maintenance" has
    // three and gets it, "bar" has one and does not. The device list needs both role 1 and
    // "settings", which is why reception with everything granted has none.
    const Case cases[] = {
        {"no record yet", std::nullopt, false, false, false, false, false, {}},
        {"owner, everything, two hotels", record(1, all, 2), true, true, true, true, true, kOwnerLinks},
        {"owner, everything, one hotel", record(1, all, 1), false, true, true, true, true, kOwnerLinks},
        {"owner, no hotel listed", record(1, all, 0), false, true, true, true, true, kOwnerLinks},
        // The list is fetched only with "settings": no card rather than a
        // spinner that never ends.
        {"owner without settings", record(1, {"plan", "reviews", "chats"}, 2), true, true, true, true, false,
         kOwnerLinks},
        {"owner without plan", record(1, {"settings", "reviews", "chats"}, 1), false, false, true, true, true,
         kOwnerLinks},
        {"owner without reviews", record(1, {"settings", "plan", "chats"}, 1), false, true, false, true, true,
         kOwnerLinks},
        {"owner without chats", record(1, {"settings", "plan", "reviews"}, 1), false, true, true, false, true,
         kOwnerLinks},
        {"owner, nothing granted", record(1, {}, 1), false, false, false, false, false, kOwnerLinks},
        {"reception, everything, two hotels", record(2, all, 2), true, true, true, true, false, kReceptionLinks},
        {"reception, chats and reviews", record(2, {"chats", "reviews"}, 1), false, false, true, true, false,
         kReceptionLinks},
        {"kitchen, everything", record(3, all, 2), true, true, true, true, false, {}},
        {"bar", record(4, {"chats"}, 1), false, false, false, true, false, {}},
        {"housemaid", record(5, {"reviews"}, 1), false, false, true, false, false, {}},
        {"maintenance", record(6, {"plan"}, 3), true, true, false, false, false, {}},
        {"an unknown role", record(9, all, 1), false, true, true, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each record is tried with the preference on and off against the same expectations: the
        // preference must not change these fields, and "notifications" depends on there being a
        // record at all.
        for (bool pref : {true, false}) {
            SCOPED_TRACE(pref ? "notifications on" : "notifications off");
            const View v = SettingsScreenState::viewFor(c.me, pref);
            EXPECT_EQ(v.switchButton, c.switchButton);
            EXPECT_EQ(v.planRow, c.plan);
            EXPECT_EQ(v.reviewsRow, c.reviews);
            EXPECT_EQ(v.showOriginal, c.showOriginal);
            EXPECT_EQ(v.devices, c.devices);
            EXPECT_EQ(v.adminLinks, c.links);
            EXPECT_EQ(v.notifications, c.me.has_value());
        }
    }
}

TEST(SettingsView, NotificationSwitchesFollowTheMasterSwitchAndTheGrantedSections)
{
    // serverOn goes into the record's push.on and pref is the preference passed beside it. The
    // master value is true when both are true, and without it no single switch is shown.
    struct PushCase {
        const char* name;
        QStringList sections;
        bool serverOn;
        bool pref;
        bool master;
        QStringList switches;
    };
    // The section "chats" gives the switch "chat", and "menu" gives none. The switches keep a
    // fixed order, whatever the order of the sections: "orders" before "chats" still yields
    // "chat", "orders".
    const PushCase cases[] = {
        {"all granted", {"chats", "requests", "orders"}, true, true, true, {"chat", "requests", "orders"}},
        {"requests only", {"requests", "menu"}, true, true, true, {"requests"}},
        {"orders and chats", {"orders", "chats"}, true, true, true, {"chat", "orders"}},
        {"none granted", {"menu"}, true, true, true, {}},
        {"preference off", {"chats", "requests", "orders"}, true, false, false, {}},
        // The server's switch off wins over the preference.
        {"server switch off", {"chats", "requests", "orders"}, false, true, false, {}},
        {"both off", {"chats"}, false, false, false, {}},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Reception is used throughout, as these cases vary the sections and the two switches, not
        // the role.
        std::optional<Me> me = record(2, c.sections, 1);
        me->push.on = c.serverOn;
        EXPECT_EQ(SettingsScreenState::masterValue(me->push, c.pref), c.master);
        EXPECT_EQ(SettingsScreenState::viewFor(me, c.pref).pushSwitches, c.switches);
    }
}

TEST(SettingsView, DeviceIconsCompareThePlatformExactly)
{
    // No case folding and no trimming: "Android" and " linux" get the general icon, as do the
    // empty string and platforms without an entry of their own.
    const std::pair<const char*, const char*> cases[] = {
        {"android", "smartphone"}, {"ios", "smartphone"},  {"windows", "computer"}, {"macos", "computer"},
        {"linux", "computer"},     {"Android", "devices"}, {"iOS", "devices"},      {"Windows", "devices"},
        {" linux", "devices"},     {"web", "devices"},     {"", "devices"},         {"ipados", "devices"},
    };
    for (const auto& [platform, icon] : cases) {
        SCOPED_TRACE(platform);
        EXPECT_EQ(SettingsScreenState::deviceIcon(QString::fromLatin1(platform)), QString::fromLatin1(icon));
    }
}

} // namespace
