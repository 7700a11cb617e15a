// The settings section against the sample hotel on the fake server: what
// each role sees, the pages it opens, the preferences it writes, autostart
// through the desktop shell, the notification switches and the devices.
#include "settings_fixture.h"

#include "core/app_settings.h"
#include "l10n/l10n.h"
#include "state/app_state.h"
#include "ui/screens/admin/objects_screen.h"
#include "ui/screens/admin/plan_screen.h"
#include "ui/screens/admin/rooms_manage_screen.h"
#include "ui/screens/admin/services_screen.h"
#include "ui/screens/admin/staff_screen.h"
#include "ui/screens/hotel/buttons_screen.h"
#include "ui/screens/hotel/hotel_settings_screen.h"
#include "ui/screens/pages/support_screen.h"
#include "ui/screens/rooms/reviews_screen.h"
#include "ui/theme.h"
#include "ui/widgets/icon_view.h"
#include "ui/widgets/switch.h"
#include "ui/widgets/text_view.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QLabel>
#include <QPushButton>

namespace settingstest {
namespace {

QString labelText(const SettingsScreen* s, const char* name)
{
    if (auto* label = s->findChild<QLabel*>(QString::fromLatin1(name)))
        return label->text();
    if (auto* view = s->findChild<TextView*>(QString::fromLatin1(name)))
        return view->text();
    return QStringLiteral("<none>");
}

// Signing in as the owner also waits for the device list, since that account has the "settings"
// section, so the device rows can be read right after openSettings returns.
TEST_F(SettingsTest, TheOwnerSeesTheAccountTheAdministrationAndTheDevices)
{
    SettingsScreen* s = openSettings(shelltest::kOwner);
    // A staff account: the user's own name, the role and the hotel.
    EXPECT_EQ(labelText(s, "settingsUserName"), QStringLiteral("Olivia Owner"));
    EXPECT_EQ(labelText(s, "settingsUserDetail"), text("role_owner") + QStringLiteral(" · Seaside Inn"));
    EXPECT_TRUE(s->rowShown(QStringLiteral("switch"))); // two hotels
    EXPECT_TRUE(s->rowShown(QStringLiteral("plan")));
    EXPECT_TRUE(s->rowShown(QStringLiteral("reviews")));
    // The expected links come from the state's own function, so this proves only that the screen
    // shows what the state lists. The reception test below spells its links out.
    EXPECT_EQ(s->shownLinks(), SettingsScreenState::adminLinksFor(1));
    EXPECT_TRUE(s->rowShown(QStringLiteral("show_original")));
    EXPECT_TRUE(s->rowShown(QStringLiteral("push_on")));
    EXPECT_TRUE(s->rowShown(QStringLiteral("push_chat")));
    EXPECT_TRUE(s->rowShown(QStringLiteral("push_requests")));
    EXPECT_TRUE(s->rowShown(QStringLiteral("push_orders")));
    EXPECT_TRUE(s->rowShown(QStringLiteral("autostart")));

    // This session first (the desktop), then the hotel's other devices.
    EXPECT_FALSE(s->rowShown(QStringLiteral("devices_spinner")));
    const QList<qint64> ids = shownDeviceIds();
    ASSERT_EQ(ids.size(), 7);
    // The first id is left out of the comparison because it belongs to the session this test has
    // just signed in with. The other six are the sample hotel's devices, in the order the server
    // gives them.
    EXPECT_EQ(ids.mid(1), (QList<qint64>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(s->endButton(0), nullptr) << "the current device cannot be ended";
    for (int i = 1; i < ids.size(); ++i)
        EXPECT_NE(s->endButton(i), nullptr);
    const QList<QWidget*> rows = s->deviceRows();
    // Both helpers take a row number. As this session holds row 0, the row number and the sample
    // device's id are the same here: row 5 is device 5.
    const auto icon = [&](int i) { return rows[i]->findChild<IconView*>(QStringLiteral("deviceIcon"))->icon(); };
    const auto line = [&](int i, const char* name) { return rows[i]->findChild<TextView*>(QString::fromLatin1(name))->text(); };
    EXPECT_EQ(icon(0), QStringLiteral("computer"));
    EXPECT_EQ(icon(1), QStringLiteral("smartphone"));
    EXPECT_EQ(icon(6), QStringLiteral("devices"));
    EXPECT_NE(rows[0]->findChild<QWidget*>(QStringLiteral("thisDevice")), nullptr);
    // No name: the platform stands in; no staff member: the role's text.
    EXPECT_EQ(line(5, "deviceTitle"), QStringLiteral("android"));
    EXPECT_TRUE(line(5, "deviceSubtitle").startsWith(QStringLiteral("Kim Kitchen · ")));
    EXPECT_TRUE(line(6, "deviceSubtitle").startsWith(text("role_owner") + QStringLiteral(" · ")));
    // Opening the section costs exactly one fetch of the list. The tests that end a device count
    // on this when they wait for a second one.
    EXPECT_EQ(server.requestsFor(QStringLiteral("devices")).size(), 1u);
}

// The screen has to leave the list unrequested as well as hidden for a role without the settings
// section, hence the check on the server's log beside the one on the row.
TEST_F(SettingsTest, TheReceptionSeesItsThreeLinksAndNoDevices)
{
    SettingsScreen* s = openSettings(shelltest::kReception);
    EXPECT_EQ(s->shownLinks(), (QStringList{"web_rooms", "web_services", "web_support"}));
    EXPECT_FALSE(s->rowShown(QStringLiteral("plan")));
    EXPECT_TRUE(s->rowShown(QStringLiteral("reviews")));
    EXPECT_FALSE(s->rowShown(QStringLiteral("devices")));
    EXPECT_TRUE(s->rowShown(QStringLiteral("push_on")));
    EXPECT_TRUE(s->rowShown(QStringLiteral("push_orders")));
    EXPECT_TRUE(server.requestsFor(QStringLiteral("devices")).empty());
}

// The rows follow the sections the staff member has: with orders but neither chats nor requests, a
// single section switch is left, and the whole administration block goes when it has no links.
TEST_F(SettingsTest, TheKitchenSeesNoAdministrationAndOnlyItsOwnSwitches)
{
    SettingsScreen* s = openSettings(shelltest::kKitchen);
    EXPECT_TRUE(s->shownLinks().isEmpty());
    EXPECT_FALSE(s->rowShown(QStringLiteral("admin")));
    EXPECT_FALSE(s->rowShown(QStringLiteral("devices")));
    EXPECT_FALSE(s->rowShown(QStringLiteral("show_original"))); // no chats
    EXPECT_FALSE(s->rowShown(QStringLiteral("push_chat")));
    EXPECT_FALSE(s->rowShown(QStringLiteral("push_requests")));
    EXPECT_TRUE(s->rowShown(QStringLiteral("push_orders")));
}

// Holds the start-up at the point where a stored session is known but its staff record has not
// arrived. The screen must cope with that: the role's text is there already, while the name, the
// hotel and the rows that depend on the record's rights are not.
TEST_F(SettingsTest, WhileTheRecordLoadsOnlyTheAppsOwnSettingsShow)
{
    server.scriptSticky(QStringLiteral("me"), Answer::stall());
    // The session goes into the secret store by hand and boot() reads it from there, as at a
    // program start. The stalled "me" answer has to be scripted before boot(), or the record could
    // arrive.
    secrets->entries.insert(QString::fromLatin1(TokenStore::entryName), hotel.openSession(shelltest::kOwner));
    auto booting = state->boot();
    ASSERT_TRUE(test::waitUntil([&] { return state->starting(); }));
    // showSettings is used without signInAs because the session is already being restored. Its
    // wait for the devices is skipped, as there is no record with the settings section yet.
    SettingsScreen* s = showSettings();
    EXPECT_EQ(labelText(s, "settingsUserName"), QString());
    EXPECT_EQ(labelText(s, "settingsUserDetail"), text("role_owner"));
    for (const char* row : {"switch", "plan", "reviews", "admin", "push", "devices", "show_original"})
        EXPECT_FALSE(s->rowShown(QString::fromLatin1(row))) << row;
    EXPECT_TRUE(s->rowShown(QStringLiteral("sound")));
    EXPECT_TRUE(server.requestsFor(QStringLiteral("devices")).empty());
    // The "me" request is still unanswered here, so the state is disposed while the pending boot
    // is still in scope.
    state->dispose();
}

TEST_F(SettingsTest, AnOwnerWithoutSettingsSeesNoDeviceCardRatherThanASpinner)
{
    // The rights are replaced before signing in, so that the record the session loads already
    // lacks "settings". The role stays owner, which shows that the card depends on the right and
    // not on the role.
    grant(shelltest::kOwner, {"chats", "requests", "orders", "plan", "reviews"});
    SettingsScreen* s = openSettings(shelltest::kOwner);
    EXPECT_FALSE(s->rowShown(QStringLiteral("devices")));
    EXPECT_FALSE(s->rowShown(QStringLiteral("devices_spinner")));
    // Nothing in openSettings waits for the device list in this case, so the session is left to go
    // quiet first. Without that, a request still on its way would be missed and the next check
    // would pass too early.
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_TRUE(server.requestsFor(QStringLiteral("devices")).empty());
}

TEST_F(SettingsTest, EveryLinkOpensItsPage)
{
    SettingsScreen* s = openSettings(shelltest::kOwner);
    // The second argument is a null pointer that carries nothing but the expected page type. An
    // ASSERT in the lambda leaves the lambda alone, so one missing row does not keep the later
    // links from being tried.
    const auto opens = [&](QAbstractButton* row, auto* kind, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NE(row, nullptr);
        row->click();
        QCoreApplication::processEvents();
        using Expected = std::remove_pointer_t<decltype(kind)>;
        EXPECT_NE(qobject_cast<Expected*>(nav->top()), nullptr);
        // A depth of 1 means exactly one page above the settings. The return to the root
        // afterwards makes the same count valid for the next link.
        EXPECT_EQ(nav->depth(), 1);
        nav->popToRoot();
        test::drainPosted();
    };
    opens(s->linkRow(QStringLiteral("web_settings")), static_cast<HotelSettingsScreen*>(nullptr), "settings");
    opens(s->linkRow(QStringLiteral("web_buttons")), static_cast<ButtonsScreen*>(nullptr), "buttons");
    opens(s->linkRow(QStringLiteral("web_rooms")), static_cast<RoomsManageScreen*>(nullptr), "rooms");
    opens(s->linkRow(QStringLiteral("web_services")), static_cast<ServicesScreen*>(nullptr), "services");
    opens(s->linkRow(QStringLiteral("web_staff")), static_cast<StaffScreen*>(nullptr), "staff");
    opens(s->linkRow(QStringLiteral("web_objects")), static_cast<ObjectsScreen*>(nullptr), "objects");
    opens(s->linkRow(QStringLiteral("web_support")), static_cast<SupportScreen*>(nullptr), "support");
    // The plan and reviews rows are not among the administration links, so they are found by
    // object name instead of through linkRow.
    opens(s->findChild<QAbstractButton*>(QStringLiteral("planRow")), static_cast<PlanScreen*>(nullptr), "plan");
    opens(s->findChild<QAbstractButton*>(QStringLiteral("reviewsRow")), static_cast<ReviewsScreen*>(nullptr),
          "reviews");
}

TEST_F(SettingsTest, TheLanguageMenuOffersTheSystemThenEveryLanguageAndSetsIt)
{
    SettingsScreen* s = openSettings(shelltest::kOwner);
    QComboBox* box = s->languageBox();
    // Entry 0 is the system's language with empty data, so the language at index i of the codes
    // sits at i + 1 in the box.
    ASSERT_EQ(box->count(), 1 + L10n::codes().size());
    EXPECT_EQ(box->itemText(0), text("system_default"));
    EXPECT_EQ(box->itemData(0).toString(), QString());
    for (int i = 0; i < L10n::codes().size(); ++i)
        EXPECT_EQ(box->itemText(i + 1), L10n::nameOf(L10n::codes()[i]));
    EXPECT_EQ(box->currentIndex(), 0) << "a missing preference follows the system";

    const int german = box->findData(QStringLiteral("de"));
    ASSERT_GT(german, 0);
    box->setCurrentIndex(german);
    // QComboBox emits activated when the user picks an entry and not on setCurrentIndex, so the
    // test has to emit it itself for the screen to store the choice.
    emit box->activated(german);
    ASSERT_TRUE(test::waitUntil([&] { return settings.language() == QLatin1String("de"); }));
    EXPECT_EQ(s->languageBox()->currentIndex(), german);
    // The index is deliberately not moved this time. The box still stands on German, so finding it
    // at 0 afterwards shows that it follows the stored setting.
    emit box->activated(0);
    ASSERT_TRUE(test::waitUntil([&] { return settings.language().isEmpty(); }));
    EXPECT_EQ(s->languageBox()->currentIndex(), 0);
}

// Qt warns "OpenType support missing" for every face it tries ahead of one
// that can shape Bengali or Devanagari; each name leads with its own face.
QStringList s_shapingWarnings;
// Qt takes a plain function pointer as its message handler, which cannot capture anything, so the
// warnings are gathered in a variable at file level. Other messages are dropped while this handler
// is installed.
void collectShapingWarnings(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    if (msg.contains(QLatin1String("OpenType support missing")))
        s_shapingWarnings << msg;
}

TEST_F(SettingsTest, EachLanguageNameIsDrawnInItsOwnLanguagesFont)
{
    SettingsScreen* s = openSettings(shelltest::kOwner);
    QComboBox* box = s->languageBox();
    // Starts at 1 because entry 0 is the system default and has no language code of its own to
    // choose a font by.
    for (int i = 1; i < box->count(); ++i) {
        const QString code = box->itemData(i).toString();
        EXPECT_EQ(box->itemData(i, Qt::FontRole).value<QFont>().families(), theme::fontFamilies(code))
            << code.toStdString();
    }
    s_shapingWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectShapingWarnings);
    // Puts the earlier handler back however the test ends. Otherwise later tests would lose their
    // Qt messages to the collector.
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    box->updateGeometry();
    (void)box->sizeHint();
    // The warning can only come when text is really shaped, so the box is measured above and its
    // list is opened and painted here. Without this the empty list of warnings would prove
    // nothing.
    box->showPopup();
    QCoreApplication::processEvents();
    box->hidePopup();
    EXPECT_TRUE(s_shapingWarnings.isEmpty()) << s_shapingWarnings.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SettingsTest, TheThemeAndTheSwitchesReadTheirKeysWithTheirMissingValues)
{
    SettingsScreen* s = openSettings(shelltest::kOwner);
    // Nothing stored: sound, keeping awake and the tray on; show original
    // and autostart off; the theme follows the system.
    EXPECT_TRUE(s->switchFor(QStringLiteral("sound"))->isChecked());
    EXPECT_TRUE(s->switchFor(QStringLiteral("keep_awake"))->isChecked());
    EXPECT_TRUE(s->switchFor(QStringLiteral("tray_keep"))->isChecked());
    EXPECT_FALSE(s->switchFor(QStringLiteral("show_original"))->isChecked());
    EXPECT_FALSE(s->switchFor(QStringLiteral("autostart"))->isChecked());
    // The segments are in the order system, light, dark, so 0, 1 and 2 below stand for those
    // modes.
    EXPECT_TRUE(s->themeSegments()[0]->isChecked());

    s->switchFor(QStringLiteral("sound"))->click();
    // Read from the raw preferences rather than through the settings object, which ties the switch
    // to the key under which the value is stored.
    EXPECT_EQ(prefs->getBool(QStringLiteral("sound")), false);
    s->switchFor(QStringLiteral("keep_awake"))->click();
    EXPECT_EQ(prefs->getBool(QStringLiteral("keep_awake")), false);
    // The row's name and the stored key differ here: the switch is "tray_keep" and the preference
    // is "keep_in_tray".
    s->switchFor(QStringLiteral("tray_keep"))->click();
    EXPECT_EQ(prefs->getBool(QStringLiteral("keep_in_tray")), false);
    s->switchFor(QStringLiteral("show_original"))->click();
    EXPECT_TRUE(settings.showOriginal());
    s->themeSegments()[2]->click();
    EXPECT_EQ(settings.themeMode(), ThemeMode::Dark);
    EXPECT_TRUE(s->themeSegments()[2]->isChecked());
    s->themeSegments()[1]->click();
    EXPECT_EQ(settings.themeMode(), ThemeMode::Light);

    // A change made elsewhere shows at once.
    settings.setSound(true);
    EXPECT_TRUE(s->switchFor(QStringLiteral("sound"))->isChecked());
    settings.setThemeMode(ThemeMode::System);
    EXPECT_TRUE(s->themeSegments()[0]->isChecked());
}

TEST_F(SettingsTest, AThemeSegmentTakenByAScreenReaderAsksTheSettingsAsATapDoes)
{
    SettingsScreen* s = openSettings(shelltest::kOwner);
    // The theme goes back to the system's however the test ends.
    const auto back = qScopeGuard([&] { settings.setThemeMode(ThemeMode::System); });
    QAbstractButton* system = s->themeSegments()[0];
    QAbstractButton* dark = s->themeSegments()[2];
    const QString name = shelltest::englishText("theme_dark");
    EXPECT_TRUE(test::readsAsChoice(dark, name, false));
    // Goes through the accessibility interface instead of click(). The stored mode is checked
    // next, because a segment that merely looked checked without telling the settings would also
    // read as chosen.
    ASSERT_TRUE(test::takeAccessibleAction(dark));
    EXPECT_EQ(settings.themeMode(), ThemeMode::Dark);
    EXPECT_TRUE(test::readsAsChoice(dark, name, true));
    EXPECT_FALSE(system->isChecked());
    // The segment selected, taken again, stays selected.
    ASSERT_TRUE(test::takeAccessibleAction(dark));
    EXPECT_EQ(settings.themeMode(), ThemeMode::Dark);
    EXPECT_TRUE(dark->isChecked());
}

TEST_F(SettingsTest, AutostartFollowsTheDesktopsStartUpList)
{
    // One round of the autostart switch: the stored preference and the desktop's entry before,
    // what the switch then shows, and the result of one click. The switch is on only when the
    // preference is on and the desktop does not block the entry, so the preference and the switch
    // can differ.
    struct Case {
        const char* name;
        bool stored;                           // the preference before
        // No value means the desktop has no entry at all. Otherwise the first flag is whether the
        // entry is on and the second whether it is approved, so {true, false} is an entry that is
        // blocked.
        std::optional<platform::AutostartEntry> entry; // the desktop's entry before
        bool failWrite = false;
        bool failApprove = false;
        bool shownOn;      // the switch before
        bool blockedText;  // the subtitle says blocked
        bool prefAfter;    // after switching to !shownOn
        bool entryOnAfter; // the entry after
        bool snack;        // "autostart_failed"
    };
    const Case cases[] = {
        {"stored on, blocked: shows off; on again writes and enables the entry", true,
         platform::AutostartEntry{true, false}, false, false, false, true, true, true, false},
        {"stored on, allowed: off removes it", true, platform::AutostartEntry{true, true}, false, false, true, false,
         false, false, false},
        {"stored off: on writes the entry", false, std::nullopt, false, false, false, false, true, true, false},
        {"a failing write leaves the preference", false, std::nullopt, true, false, false, false, false, false, true},
        {"a failing approval leaves the preference", true, platform::AutostartEntry{true, false}, false, true, false,
         true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The desktop's entry and its failures are set before the preference, so that whatever
        // reacts to the preference already finds this case's entry.
        entries.entry = c.entry;
        entries.failAutostart = c.failWrite;
        entries.failApprove = c.failApprove;
        entries.calls.clear();
        settings.setAutostart(c.stored);
        // The first case builds the screen and the later ones reuse it, so they also check that an
        // open screen follows a change of the preference.
        if (!screen)
            openSettings(shelltest::kOwner);
        ui::Switch* sw = screen->switchFor(QStringLiteral("autostart"));
        EXPECT_EQ(sw->isChecked(), c.shownOn);
        EXPECT_EQ(screen->autostartSubtitle(), text(c.blockedText ? "autostart_blocked" : "autostart_hint"));

        sw->click();
        test::drainPosted();
        EXPECT_EQ(settings.autostart(), c.prefAfter);
        // In the last case the preference stays on but the approval failed, so the entry is still
        // blocked and the switch has to go back to off: true && !true.
        EXPECT_EQ(sw->isChecked(), c.prefAfter && !desktop->autostartBlockedByWindows());
        // Switching off leaves an entry whose on flag is false, not an empty one. Only the failing
        // write, which starts with no entry, may end without one.
        ASSERT_TRUE(entries.entry.has_value() || c.failWrite);
        if (entries.entry && !c.failWrite) {
            EXPECT_EQ(entries.entry->on, c.entryOnAfter);
        }
        // Of the cases above only the first meets this condition: a blocked entry, switched on
        // with no failure. Writing the entry is not enough there, it must be approved too.
        if (!c.shownOn && !c.failWrite && !c.failApprove && c.entry && !c.entry->approved) {
            EXPECT_TRUE(entries.calls.contains(QStringLiteral("approve")));
            EXPECT_TRUE(entries.entry->approved);
        }
        if (c.snack) {
            EXPECT_EQ(snack(), text("autostart_failed"));
        }
        // The mark that autostart has been set up is made only when the change succeeded. It is
        // removed again below, and the snack bar dismissed, so that neither carries over into the
        // next case.
        EXPECT_EQ(settings.autostartInitialized(), !c.snack);
        prefs->remove(QStringLiteral("autostart_initialized"));
        ui::SnackHost::of(window.get())->dismiss();
    }
}

TEST_F(SettingsTest, AStorePackageHasNoAutostartRow)
{
    // This must come before openSettings: the screen is given a plain pointer to the shell, and
    // makeDesktop destroys the shell it replaces.
    makeDesktop(true);
    SettingsScreen* s = openSettings(shelltest::kOwner);
    EXPECT_FALSE(s->rowShown(QStringLiteral("autostart")));
}

// The master switch has two halves, the preference on this device and the switch in the staff
// member's record on the server. Both are checked after each click, and the section rows come and
// go with them.
TEST_F(SettingsTest, TheMasterSwitchMovesThePreferenceWithTheServersSwitch)
{
    SettingsScreen* s = openSettings(shelltest::kReception);
    ui::Switch* master = s->switchFor(QStringLiteral("push_on"));
    ASSERT_TRUE(master->isChecked());

    master->click();
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("push"), 1));
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_FALSE(settings.notifications());
    EXPECT_FALSE(staffMember(shelltest::kReception).push.on);
    EXPECT_FALSE(master->isChecked());
    EXPECT_FALSE(s->rowShown(QStringLiteral("push_requests"))) << "the sections hide with the master switch";

    master->click();
    // The count covers the whole test, so the second click waits for 2 requests. Waiting for 1
    // would return at once on the first click's request.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("push"), 2));
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_TRUE(settings.notifications());
    EXPECT_TRUE(staffMember(shelltest::kReception).push.on);
    EXPECT_TRUE(s->rowShown(QStringLiteral("push_requests")));
}

TEST_F(SettingsTest, AMasterSwitchTheServerRefusesPutsThePreferenceBack)
{
    SettingsScreen* s = openSettings(shelltest::kReception);
    server.script(QStringLiteral("push"), Answer::error(500, QStringLiteral("server_error")));
    s->switchFor(QStringLiteral("push_on"))->click();
    // Checked before the event loop runs again, so no answer can have arrived: the preference
    // moves on the click itself, and the refusal then takes it back.
    EXPECT_FALSE(settings.notifications()) << "shown at once";
    ASSERT_TRUE(test::waitUntil([&] { return settings.notifications(); }));
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_TRUE(state->me()->push.on);
    EXPECT_TRUE(s->switchFor(QStringLiteral("push_on"))->isChecked());
    EXPECT_TRUE(snackIsError());
    EXPECT_TRUE(s->rowShown(QStringLiteral("push_requests")));
}

TEST_F(SettingsTest, TheServersSwitchOffShowsTheMasterOffAndOnSendsOnlyTheSwitch)
{
    // Set before signing in, so that the loaded record already has the switch off while the
    // preference on this device is still on. The master shows on only when both are.
    staffMember(shelltest::kReception).push.on = false;
    SettingsScreen* s = openSettings(shelltest::kReception);
    ui::Switch* master = s->switchFor(QStringLiteral("push_on"));
    EXPECT_TRUE(settings.notifications());
    EXPECT_FALSE(master->isChecked()) << "the server's switch wins";
    EXPECT_FALSE(s->rowShown(QStringLiteral("push_chat")));
    master->click();
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("push"), 1));
    ASSERT_TRUE(test::sessionQuiet(*state));
    // The body holds the master switch alone. Sending the section switches along would overwrite
    // what the server has for them.
    EXPECT_EQ(server.requestsFor(QStringLiteral("push")).back().json(), Json({{"on", true}}));
    EXPECT_TRUE(master->isChecked());
    EXPECT_TRUE(s->rowShown(QStringLiteral("push_chat")));
}

TEST_F(SettingsTest, ASectionSwitchTheServerRefusesComesBackWithAMessage)
{
    SettingsScreen* s = openSettings(shelltest::kReception);
    server.script(QStringLiteral("push"), Answer::error(500, QStringLiteral("server_error")));
    s->switchFor(QStringLiteral("push_orders"))->click();
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("push"), 1));
    ASSERT_TRUE(test::sessionQuiet(*state));
    // Only the section that was clicked is sent, with its new value. The record and the switch are
    // both expected to be on again after the refusal.
    EXPECT_EQ(server.requestsFor(QStringLiteral("push")).back().json(), Json({{"orders", false}}));
    EXPECT_TRUE(state->me()->push.orders);
    EXPECT_TRUE(s->switchFor(QStringLiteral("push_orders"))->isChecked());
    EXPECT_TRUE(snackIsError());
}

TEST_F(SettingsTest, EndingAnotherDeviceAsksThenReloadsTheList)
{
    SettingsScreen* s = openSettings(shelltest::kOwner);
    // value(1) gives 0 when the list is too short, so a missing row fails this check instead of
    // reading past the end.
    ASSERT_EQ(shownDeviceIds().value(1), 1);

    // Cancelled: nothing is sent.
    s->endButton(1)->click();
    ASSERT_TRUE(answerConfirm(false));
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_TRUE(server.requestsFor(QStringLiteral("device_end")).empty());

    s->endButton(1)->click();
    ASSERT_TRUE(answerConfirm(true));
    // The first request came from opening the section, the second is the reload after the device
    // was ended. The list then goes from 7 rows to 6.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("devices"), 2));
    ASSERT_TRUE(test::sessionQuiet(*state));
    test::drainPosted();
    ASSERT_EQ(server.requestsFor(QStringLiteral("device_end")).size(), 1u);
    EXPECT_EQ(server.requestsFor(QStringLiteral("device_end")).front().json(), Json({{"id", 1}}));
    EXPECT_FALSE(shownDeviceIds().contains(1));
    EXPECT_EQ(shownDeviceIds().size(), 6);
}

TEST_F(SettingsTest, EndingAnotherSessionSignsThatSessionOut)
{
    // The reception is signed in elsewhere: its session is one of the devices.
    const QString other = hotel.openSession(shelltest::kReception);
    SettingsScreen* s = openSettings(shelltest::kOwner);
    // The session's number on the server is the id its device row carries, which is how the row is
    // found. The session is opened before the screen so that the one fetch of the list already
    // includes it.
    const qint64 otherId = hotel.sessionFor(other)->number;
    const int row = int(shownDeviceIds().indexOf(otherId));
    ASSERT_GE(row, 0);
    s->endButton(row)->click();
    ASSERT_TRUE(answerConfirm(true));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("devices"), 2));
    ASSERT_TRUE(test::sessionQuiet(*state));
    // Looks at the server's sessions and not just at the card: the other token must have stopped
    // working, beyond its row being gone.
    EXPECT_FALSE(hotel.sessionFor(other).has_value());
    EXPECT_FALSE(shownDeviceIds().contains(otherId));
}

TEST_F(SettingsTest, AFailedEndTellsAndKeepsTheList)
{
    SettingsScreen* s = openSettings(shelltest::kOwner);
    const QList<qint64> before = shownDeviceIds();
    server.script(QStringLiteral("device_end"), Answer::error(500, QStringLiteral("server_error")));
    s->endButton(2)->click();
    ASSERT_TRUE(answerConfirm(true));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("device_end"), 1));
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_TRUE(snackIsError());
    EXPECT_EQ(shownDeviceIds(), before);
    // Still the single request from opening the section: a refused end does not reload the list,
    // and the rows stay as they were.
    EXPECT_EQ(server.requestsFor(QStringLiteral("devices")).size(), 1u);
}

TEST_F(SettingsTest, AMissingOrFailedDeviceListLeavesTheCardEmptyWithoutAMessage)
{
    const std::pair<const char*, Answer> cases[] = {
        {"no list", Answer::json({{"ok", true}})},
        {"not a list", Answer::json({{"devices", "none"}})},
        {"refused", Answer::error(500, QStringLiteral("server_error"))},
    };
    // The first case arrives while the section opens, the other two through a reload on the same
    // screen. openSettings waits until the devices have a value, so an answer without a list has
    // to count as an empty list, or the spinner would stay.
    for (const auto& [name, answer] : cases) {
        SCOPED_TRACE(name);
        server.script(QStringLiteral("devices"), answer);
        if (!screen) {
            openSettings(shelltest::kOwner);
        } else {
            test::await(screen->state()->loadDevices());
            test::drainPosted();
        }
        EXPECT_TRUE(screen->rowShown(QStringLiteral("devices")));
        EXPECT_FALSE(screen->rowShown(QStringLiteral("devices_spinner")));
        EXPECT_TRUE(screen->deviceRows().isEmpty());
        EXPECT_EQ(snack(), QString());
    }
    // Entries that are not objects still make rows, with every default.
    server.script(QStringLiteral("devices"), Answer::json({{"devices", Json::array({7, Json{{"id", 9}, {"platform", "ios"}}})}}));
    test::await(screen->state()->loadDevices());
    test::drainPosted();
    // The bare 7 is not an object, so its row gets the default id 0 and the 7 itself is not used.
    // The second entry keeps its id, which gives 0 and 9 in the order of the answer.
    EXPECT_EQ(shownDeviceIds(), (QList<qint64>{0, 9}));
}

TEST_F(SettingsTest, SigningOutAsksFirst)
{
    SettingsScreen* s = openSettings(shelltest::kOwner);
    s->logoutButton()->click();
    ASSERT_TRUE(answerConfirm(false));
    // Dismissing the question leaves the session signed in. The same button is then pressed again
    // and confirmed, and since signing out takes its time the status is waited for.
    EXPECT_EQ(state->status(), AuthStatus::loggedIn);
    s->logoutButton()->click();
    ASSERT_TRUE(answerConfirm(true));
    ASSERT_TRUE(test::waitUntil([&] { return state->status() == AuthStatus::loggedOut; }));
}

TEST_F(SettingsTest, TheSwitchButtonOpensTheHotelSwitcher)
{
    SettingsScreen* s = openSettings(shelltest::kOwner);
    // Outside a shell the switcher takes the running program's session.
    AppState::I = state.get();
    // The global pointer is cleared however the test ends, because the state it points to belongs
    // to this fixture and goes away with it.
    const auto restore = qScopeGuard([] { AppState::I = nullptr; });
    ASSERT_TRUE(s->rowShown(QStringLiteral("switch")));
    s->switchButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return openFrame() != nullptr; }));
    openFrame()->dismiss();
    test::drainPosted();
    EXPECT_EQ(state->me()->company.id, 12) << "dismissed: no switch";
}

TEST_F(SettingsTest, TheAboutCardNamesTheVersion)
{
    // The kitchen has no administration rows, so this also shows that the about card does not
    // depend on such rights. The version is spelled out below and has to change together with the
    // program's.
    SettingsScreen* s = openSettings(shelltest::kKitchen);
    EXPECT_EQ(labelText(s, "aboutTitle"), QStringLiteral("Tavio 1.0.24"));
    EXPECT_NE(s->updateButton(), nullptr);
}

} // namespace
} // namespace settingstest
