// Autostart with its first-run rule, the desktop's start-up list switch, the
// launcher entry with its marker, the installed version, and the files this
// desktop keeps them in.
#include "core/prefs_boot.h"
#include "core/updater.h"
#include "desktop_fixture.h"
#include "xdg_startup_entries.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

using desktop_test::Shell;
using platform::AutostartEntry;

namespace {

// A file that can't be opened reads as empty bytes, so a missing file fails a comparison with
// expected text instead of stopping the test.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders first, because opening a QFile for writing doesn't create them. The
// result is false when the open fails or fewer bytes are taken than given. The file closes on
// return, so its buffered bytes are written out before a test goes on.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The program path the tests expect to find registered. It has to agree with the installation path
// the fixture gives the shell, since the call log is compared as text.
QString programOf(const Shell& s) { return QDir(s.dir.path()).filePath(QStringLiteral("opt/tavio app/tavio")); }

} // namespace

// With no entry and untouched preferences, init() takes the first-run branch: it switches
// autostart on, then stores both the choice and the flag that keeps this branch from running
// again.
TEST(Autostart, FirstStartWritesTheEntryAndRemembersIt)
{
    Shell s;
    s.init();
    // The first member is the program's own on or off, the second the desktop's switch. They are
    // kept apart so that a rewrite of one can leave the other as found.
    EXPECT_EQ(s.entries.entry, (AutostartEntry{true, true}));
    EXPECT_EQ(s.entries.autostartProgram, programOf(s));
    EXPECT_TRUE(s.settings().autostart());
    EXPECT_TRUE(s.settings().autostartInitialized());
}

// Once the initialized flag is set, the stored preference decides. Off leads to no call at all, on
// to one rewrite.
TEST(Autostart, LaterStartsFollowThePreference)
{
    {
        Shell s;
        s.settings().setAutostart(false);
        s.settings().setAutostartInitialized();
        s.entries.entry = AutostartEntry{false, true};
        s.init();
        EXPECT_TRUE(s.entries.calls.isEmpty());
    }
    {
        Shell s;
        s.settings().setAutostart(true);
        s.settings().setAutostartInitialized();
        s.init();
        // Rewritten with the program's current path (it may have moved).
        EXPECT_EQ(s.entries.calls, QStringList{"autostart on " + programOf(s)});
    }
}

// The flag is set even though the write failed. The next start therefore follows the stored off,
// as a later start does, and doesn't repeat the first-run rule.
TEST(Autostart, AFailedFirstWriteLeavesThePreferenceOff)
{
    Shell s;
    s.entries.failAutostart = true;
    s.init();
    EXPECT_FALSE(s.settings().autostart());
    EXPECT_TRUE(s.settings().autostartInitialized());
}

// An off entry must outweigh the first-run rule. When the preferences are gone, the entry is the
// one remaining record of the user's choice, so init() takes the preference from it instead of
// switching autostart on again.
TEST(Autostart, TheUsersOffSurvivesLostPreferences)
{
    QTemporaryDir prefsDir;
    // Declared outside the block because the shell and its entries end there, while the later runs
    // need the entry it left.
    std::optional<AutostartEntry> entry;
    {
        Shell s(prefs_boot::openPreferences(prefsDir.path()));
        s.init();
        ASSERT_TRUE(s.settings().autostart());
        // The settings screen switches it off.
        ASSERT_TRUE(s.shell->setAutostart(false, true));
        s.settings().setAutostart(false);
        entry = s.entries.entry;
    }
    ASSERT_EQ(entry, (AutostartEntry{false, true}));
    // Text that doesn't parse as JSON makes the first run below start from empty preferences.
    ASSERT_TRUE(writeFile(QDir(prefsDir.path()).filePath(QStringLiteral("preferences.json")), "{not json"));

    // The stores are built through functions so that each is opened at its own turn in the loop. A
    // store opened while the table is built would touch the spoiled file before its run begins.
    const struct {
        const char* name;
        std::function<std::shared_ptr<PrefsStore>()> prefs;
    } runs[] = {
        {"corrupt file moved aside", [&] { return prefs_boot::openPreferences(prefsDir.path()); }},
        {"preferences in memory", [] { return PrefsStore::inMemory(); }},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        Shell s(run.prefs());
        // Makes sure the preferences really are lost. Otherwise the run would pass through the
        // later-start branch and prove nothing about the first-run rule.
        ASSERT_FALSE(s.settings().autostartInitialized());
        s.entries.entry = entry;
        s.init();
        EXPECT_EQ(s.entries.entry, (AutostartEntry{false, true}));
        // Adopting the off needs no write, since the entry already says so.
        EXPECT_TRUE(s.entries.calls.isEmpty()) << s.entries.calls.join(u';').toStdString();
        EXPECT_FALSE(s.settings().autostart());
        EXPECT_TRUE(s.settings().autostartInitialized());
    }
    // The unreadable file is kept under a new name, not deleted.
    EXPECT_TRUE(QFileInfo::exists(QDir(prefsDir.path()).filePath(QStringLiteral("preferences.json.bad"))));
}

// The opposite case to an off entry: the preference is taken as on and the entry is rewritten with
// the current path. The log holds that one write and no approval, so the desktop's switch stays
// off.
TEST(Autostart, AnOnEntryWithLostPreferencesStaysOnAndIsRewritten)
{
    Shell s;
    s.entries.entry = AutostartEntry{true, false};
    s.init();
    EXPECT_TRUE(s.settings().autostart());
    EXPECT_EQ(s.entries.calls, QStringList{"autostart on " + programOf(s)});
    EXPECT_EQ(s.entries.entry, (AutostartEntry{true, false})); // the desktop's switch is the user's
}

// Switching off records an off entry where there was none. That lets a later start with lost
// preferences tell a deliberate off from a first run.
TEST(Autostart, SwitchingOffWithoutAnEntrySucceeds)
{
    Shell s;
    EXPECT_TRUE(s.shell->setAutostart(false));
    EXPECT_EQ(s.entries.entry, (AutostartEntry{false, true}));
}

// The second argument of setAutostart asks for approval, that is, for lifting the desktop's
// switch. Left out, it counts as false.
TEST(Autostart, SwitchingOnFromTheSettingsUndoesTheDesktopsSwitchOff)
{
    Shell s;
    s.entries.entry = AutostartEntry{true, false};
    // Blocked means that the program's own part is on while the desktop's switch is off, here
    // {true, false}.
    EXPECT_TRUE(s.shell->autostartBlockedByWindows());
    // Without approve (the start-up rewrite) the desktop's switch stays.
    EXPECT_TRUE(s.shell->setAutostart(true));
    EXPECT_TRUE(s.shell->autostartBlockedByWindows());
    EXPECT_TRUE(s.shell->setAutostart(true, true));
    EXPECT_FALSE(s.shell->autostartBlockedByWindows());
    // One approval after two calls shows that the call without the argument asked for none.
    EXPECT_EQ(s.entries.calls.count(QStringLiteral("approve")), 1);

    // An approved entry is left as it is.
    s.entries.calls.clear();
    EXPECT_TRUE(s.shell->setAutostart(true, true));
    EXPECT_FALSE(s.entries.calls.contains(QStringLiteral("approve")));
}

// The write itself succeeds here, yet the result is false: with approval requested, both steps
// have to succeed.
TEST(Autostart, AnApprovalThatFailsIsReportedNotHidden)
{
    Shell s;
    s.entries.entry = AutostartEntry{true, false};
    s.entries.failApprove = true;
    EXPECT_FALSE(s.shell->setAutostart(true, true));
}

TEST(Autostart, AStorePackageWritesNothing)
{
    // The second constructor argument makes the installation a store package. init() then leaves
    // even the initialized flag unset, and switching on fails without reaching the entries.
    Shell s(PrefsStore::inMemory(), true);
    s.init();
    EXPECT_FALSE(s.shell->setAutostart(true, true));
    EXPECT_TRUE(s.entries.calls.isEmpty());
    EXPECT_FALSE(s.settings().autostartInitialized());
    s.shell->syncInstalledVersion();
    EXPECT_FALSE(s.entries.installedVersion.has_value());
}

TEST(InstalledVersion, WrittenOnlyWhereAnUninstallerLiesBesideTheProgram)
{
    Shell s;
    s.shell->syncInstalledVersion();
    EXPECT_FALSE(s.entries.installedVersion.has_value());
    // The uninstaller has to lie in the program's own folder. Its arrival is the one thing changed
    // between the two calls, so it alone accounts for the version being written.
    ASSERT_TRUE(writeFile(QFileInfo(programOf(s)).absoluteDir().filePath(QStringLiteral("uninstall.sh")), "#!/bin/sh\n"));
    s.shell->syncInstalledVersion();
    EXPECT_EQ(s.entries.installedVersion, QStringLiteral("1.0.24"));
    // No expectation follows the failing call; the check is that it returns normally.
    s.entries.failVersion = true;
    s.shell->syncInstalledVersion(); // logged, nothing else
}

TEST(StartMenuShortcut, WrittenWithItsMarkerAndRewrittenWhenTheyDisagree)
{
    QTemporaryDir dir;
    platform::FakeStartupEntries entries(QDir(dir.path()).filePath(QStringLiteral("apps")));
    Installation installation;
    installation.programPath = QStringLiteral("/opt/tavio/tavio");
    // The marker lies next to the entry and records what the entry was written for.
    const QString marker = entries.shortcutPath() + QStringLiteral(".target");

    Updater::ensureStartMenuShortcut(entries, installation);
    // The second path is the program's folder, handed over as the working directory.
    EXPECT_EQ(entries.calls, QStringList{"shortcut /opt/tavio/tavio /opt/tavio"});
    // The marker joins its parts with a bar and starts with the program path, so a moved program
    // no longer matches it and the entry is written again.
    EXPECT_EQ(readFile(marker), QByteArray("/opt/tavio/tavio|Tavio.App|icon2"));

    // Both there and matching: nothing to do.
    Updater::ensureStartMenuShortcut(entries, installation);
    EXPECT_EQ(entries.calls.size(), 1);

    // The program moved.
    installation.programPath = QStringLiteral("/home/me/tavio/tavio");
    Updater::ensureStartMenuShortcut(entries, installation);
    EXPECT_EQ(entries.calls.size(), 2);
    EXPECT_EQ(readFile(marker), QByteArray("/home/me/tavio/tavio|Tavio.App|icon2"));

    // The user deleted the entry.
    QFile::remove(entries.shortcutPath());
    // The marker still matches at this point, so the missing entry file alone has to cause the
    // write.
    Updater::ensureStartMenuShortcut(entries, installation);
    EXPECT_EQ(entries.calls.size(), 3);

    // A failed write leaves no marker, so the next start tries again.
    QFile::remove(entries.shortcutPath());
    // The old marker must go first, or the check below would find the one left by the earlier
    // success.
    QFile::remove(marker);
    entries.failShortcut = true;
    Updater::ensureStartMenuShortcut(entries, installation);
    EXPECT_FALSE(QFileInfo::exists(marker));

    installation.storePackage = true;
    entries.failShortcut = false;
    Updater::ensureStartMenuShortcut(entries, installation);
    // The fourth call is the failed attempt above, which is logged too. The store package adds
    // none, although entry and marker are both missing.
    EXPECT_EQ(entries.calls.size(), 4);
}

// Two layers of escaping apply. Inside the quotes a backslash goes before a double quote,
// backtick, dollar sign or backslash; then each backslash is doubled for the file's string format.
// So $ becomes \\$ in the file, and one backslash becomes four. A percent sign is doubled because
// Exec uses it for field codes.
TEST(XdgEntries, ExecArgumentQuotingAndEscaping)
{
    const struct {
        const char* path;
        // No value means the path can't be put into an Exec line, as with a line break or a tab.
        std::optional<QString> exec;
    } cases[] = {
        {"/opt/tavio/tavio", QStringLiteral("\"/opt/tavio/tavio\"")},
        {"/home/a b/tavio", QStringLiteral("\"/home/a b/tavio\"")},
        {"/x/\"q\"/t", QStringLiteral("\"/x/\\\\\"q\\\\\"/t\"")},
        {"/x/$HOME/t", QStringLiteral("\"/x/\\\\$HOME/t\"")},
        {"/x/`id`/t", QStringLiteral("\"/x/\\\\`id\\\\`/t\"")},
        {"/x/100%/t", QStringLiteral("\"/x/100%%/t\"")},
        {"/x/back\\slash", QStringLiteral("\"/x/back\\\\\\\\slash\"")},
        {"/x/it's", QStringLiteral("\"/x/it's\"")},
        {"/x/line\nbreak", std::nullopt},
        {"/x/tab\there", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::xdg::execArgument(QString::fromUtf8(c.path)), c.exec);
    }
}

TEST(XdgEntries, AutostartEntryText)
{
    const auto text = platform::xdg::autostartEntryText(QStringLiteral("/home/a b/Tavio $1/tavio"), {true, true});
    ASSERT_TRUE(text);
    // The whole text is compared, so the order of the keys counts too. The --autostart switch
    // stands outside the quotes and is therefore an argument of its own.
    EXPECT_EQ(*text, QByteArray("[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Tavio\n"
                                "Exec=\"/home/a b/Tavio \\\\$1/tavio\" --autostart\n"
                                "Terminal=false\n"
                                "X-GNOME-Autostart-enabled=true\n"
                                "Hidden=false\n"));
    const auto off = platform::xdg::autostartEntryText(QStringLiteral("/t"), {false, false});
    ASSERT_TRUE(off);
    // Hidden is the reverse of the first member. The line breaks on both sides make the match
    // cover a whole line.
    EXPECT_TRUE(off->contains("\nHidden=true\n"));
    EXPECT_TRUE(off->contains("\nX-GNOME-Autostart-enabled=false\n"));
}

TEST(XdgEntries, ParseAndSetAKey)
{
    using platform::xdg::parseAutostartEntry;
    // Missing keys count as on for both members.
    EXPECT_EQ(parseAutostartEntry("[Desktop Entry]\nExec=x\n"), (AutostartEntry{true, true}));
    EXPECT_EQ(parseAutostartEntry("[Desktop Entry]\nHidden = true\n"), (AutostartEntry{false, true}));
    EXPECT_EQ(parseAutostartEntry("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n"), (AutostartEntry{true, false}));
    // Keys of another group do not count.
    EXPECT_EQ(parseAutostartEntry("[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n"),
              (AutostartEntry{true, true}));

    using platform::xdg::withKey;
    // An existing key is changed in place and its neighbours keep their order.
    EXPECT_EQ(withKey("[Desktop Entry]\nA=1\nX-GNOME-Autostart-enabled=false\nB=2\n", "X-GNOME-Autostart-enabled", "true"),
              QByteArray("[Desktop Entry]\nA=1\nX-GNOME-Autostart-enabled=true\nB=2\n"));
    // A missing key goes to the end of the [Desktop Entry] group, not of the file. After [Other]
    // it would belong to that group and be ignored when read.
    EXPECT_EQ(withKey("[Desktop Entry]\nA=1\n[Other]\nX=1\n", "K", "v"),
              QByteArray("[Desktop Entry]\nA=1\nK=v\n[Other]\nX=1\n"));
}

TEST(XdgEntries, FilesOnDisk)
{
    QTemporaryDir dir;
    platform::XdgStartupEntries::Folders folders;
    folders.autostart = QDir(dir.path()).filePath(QStringLiteral("config/autostart"));
    folders.applications = QDir(dir.path()).filePath(QStringLiteral("share/applications"));
    folders.data = QDir(dir.path()).filePath(QStringLiteral("data"));
    platform::XdgStartupEntries entries(folders);
    const QString program = QStringLiteral("/opt/My \"Tavio\"/tavio");

    // No file gives no value, which is different from an entry that is off.
    EXPECT_EQ(entries.autostart(), std::nullopt);
    ASSERT_TRUE(entries.writeAutostart(program, true));
    EXPECT_EQ(entries.autostart(), (AutostartEntry{true, true}));
    EXPECT_EQ(readFile(entries.autostartPath()), *platform::xdg::autostartEntryText(program, {true, true}));

    // The user turns it off in the desktop's start-up list; the program's own
    // writes keep that switch as found until it approves the entry.
    const QByteArray switchedOff =
        platform::xdg::withKey(readFile(entries.autostartPath()), "X-GNOME-Autostart-enabled", "false");
    ASSERT_TRUE(writeFile(entries.autostartPath(), switchedOff));
    // writeAutostart changes the first member and carries over the second from the file: {true,
    // false} becomes {false, false}, then {true, false} again. approveAutostart is what turns the
    // second back on.
    ASSERT_TRUE(entries.writeAutostart(program, false));
    EXPECT_EQ(entries.autostart(), (AutostartEntry{false, false}));
    ASSERT_TRUE(entries.writeAutostart(program, true));
    EXPECT_EQ(entries.autostart(), (AutostartEntry{true, false}));
    ASSERT_TRUE(entries.approveAutostart());
    EXPECT_EQ(entries.autostart(), (AutostartEntry{true, true}));

    // The line break has no Exec form, so the write is refused and the earlier entry stays intact.
    EXPECT_FALSE(entries.writeAutostart(QStringLiteral("/opt/a\nb/tavio"), true));
    EXPECT_EQ(entries.autostart(), (AutostartEntry{true, true}));

    ASSERT_TRUE(entries.writeShortcut(program, QStringLiteral("/opt/My \"Tavio\"")));
    const QByteArray shortcut = readFile(entries.shortcutPath());
    EXPECT_TRUE(shortcut.contains("\nExec=\"/opt/My \\\\\"Tavio\\\\\"/tavio\"\n")) << shortcut.toStdString();
    // Path takes the folder without quotes or added backslashes, unlike Exec above.
    EXPECT_TRUE(shortcut.contains("\nPath=/opt/My \"Tavio\"\n"));
    EXPECT_TRUE(shortcut.contains("\nX-Tavio-AppUserModelId=Tavio.App\n"));

    ASSERT_TRUE(entries.writeInstalledVersion(QStringLiteral("1.0.24")));
    EXPECT_EQ(QJsonDocument::fromJson(readFile(entries.installedRecordPath()))[QStringLiteral("DisplayVersion")].toString(),
              QStringLiteral("1.0.24"));
}
