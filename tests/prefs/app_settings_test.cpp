// The settings over the preferences store: defaults, what is written, and
// which setters tell their listeners.
#include "core/app_settings.h"
#include "core/prefs_store.h"
#include "platform/fake_clock.h"
#include "prefs_test_util.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace prefs_test;

namespace {

// Checks the settings against a preferences store that is either a file in a fresh temporary
// folder or held in memory. Tests write through the settings and look at the store or the file, or
// change these underneath and read back through the settings. Calling openStore again on the same
// folder plays the program's next start. expectDefaults is shared by the tests in which nothing
// usable is stored, and signal spies tell the setters that notify from the silent ones.
class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A folder inside the temporary one that does not exist yet, so a test can see that
        // opening the store creates it.
        m_folder = m_dir.filePath(QStringLiteral("Tavio"));
    }

    // Uses EXPECT because gtest's ASSERT macros work only in functions that return void. After a
    // failed open the caller gets a null store.
    std::shared_ptr<PrefsStore> openStore()
    {
        auto opened = PrefsStore::open(m_folder);
        EXPECT_TRUE(opened.store) << opened.message.toStdString();
        return opened.store;
    }

    QString filePath() const { return QDir(m_folder).filePath(QStringLiteral("preferences.json")); }

    QTemporaryDir m_dir;
    QString m_folder;
};

// Each default is checked here, so a setting added later needs a line here and a changed default
// needs an edit.
void expectDefaults(const AppSettings& s)
{
    EXPECT_TRUE(s.notifications());
    EXPECT_EQ(s.language(), QString());
    EXPECT_FALSE(s.showOriginal());
    EXPECT_EQ(s.themeMode(), ThemeMode::System);
    EXPECT_TRUE(s.keepAwake());
    EXPECT_TRUE(s.keepInTray());
    EXPECT_FALSE(s.trayHintShown());
    EXPECT_FALSE(s.autostart());
    EXPECT_FALSE(s.autostartInitialized());
    EXPECT_TRUE(s.sound());
    EXPECT_EQ(s.skippedBuild(), 0);
    // With nothing skipped there is no time at all, rather than a time of zero.
    EXPECT_FALSE(s.skippedAt().has_value());
    EXPECT_EQ(s.announcedBuild(), 0);
}

TEST_F(AppSettingsTest, FreshStoreGivesTheDefaults)
{
    {
        SCOPED_TRACE("fresh file");
        auto settings = AppSettings::from(openStore());
        expectDefaults(*settings);
        // Opening alone writes nothing.
        EXPECT_FALSE(QFileInfo::exists(filePath()));
        // Opening makes the folder but not the file, which has to wait for the first write.
        EXPECT_TRUE(QFileInfo(m_folder).isDir());
    }
    {
        SCOPED_TRACE("in memory");
        expectDefaults(*AppSettings::from(PrefsStore::inMemory()));
    }
}

TEST_F(AppSettingsTest, ValuesOfAnotherKindReadAsTheirDefaults)
{
    // The store has not been opened yet, so the folder must be made before a file can be put in
    // it.
    ASSERT_TRUE(QDir().mkpath(m_folder));
    // The JSON itself is valid; only the kinds are wrong, and nothing may be converted. A 0 for
    // keep_awake must not turn it off, the string "true" must not turn autostart on, 2.5 must not
    // become build 2, and true must not become build 1.
    ASSERT_TRUE(writeFile(filePath(), R"({"notifications": "no", "language": 5, "keep_awake": 0,
        "keep_in_tray": null, "sound": [false], "skipped_build": 2.5, "skipped_at": "yesterday",
        "announced_build": true, "autostart": "true"})"));
    expectDefaults(*AppSettings::from(openStore()));
}

TEST_F(AppSettingsTest, GettersReadTheStoreOnEveryCall)
{
    auto store = openStore();
    auto settings = AppSettings::from(store);
    EXPECT_TRUE(settings->sound());
    // Written past the settings object, so a value it had kept from the earlier sound() call would
    // show as stale.
    store->setBool(prefs_keys::sound, false);
    store->setString(prefs_keys::language, "de");
    EXPECT_FALSE(settings->sound());
    EXPECT_EQ(settings->language(), "de");
}

TEST_F(AppSettingsTest, SettersWriteTheFileThatTheNextStartReads)
{
    {
        // Each setter gets a value other than its default, so a write that was lost cannot pass as
        // a default later. The block ends the settings and their store before the file is opened
        // again.
        auto settings = AppSettings::from(openStore());
        settings->setNotifications(false);
        settings->setLanguage("uz");
        settings->setShowOriginal(true);
        settings->setThemeMode(ThemeMode::Dark);
        settings->setKeepAwake(false);
        settings->setKeepInTray(false);
        settings->setTrayHintShown();
        settings->setAutostart(true);
        settings->setAutostartInitialized();
        settings->setSound(false);
        settings->setSkippedBuild(31);
        settings->setAnnouncedBuild(32);
    }
    // The file is this user's alone and a plain JSON object of the keys.
    const QFileInfo info(filePath());
    ASSERT_TRUE(info.exists());
    // Qt reports the rights of the current user beside those of the owner. The user bits are
    // masked out, and what remains must be exactly the owner's read and write: any group, other or
    // execute right fails.
    EXPECT_EQ(info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto json = readJson(filePath());
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["theme"], "dark");
    EXPECT_EQ(json["language"], "uz");
    EXPECT_EQ(json["announced_build"], 32);
    // No temporary files are left beside it.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList{"preferences.json"});

    auto settings = AppSettings::from(openStore());
    EXPECT_FALSE(settings->notifications());
    EXPECT_EQ(settings->language(), "uz");
    EXPECT_TRUE(settings->showOriginal());
    EXPECT_EQ(settings->themeMode(), ThemeMode::Dark);
    EXPECT_FALSE(settings->keepAwake());
    EXPECT_FALSE(settings->keepInTray());
    EXPECT_TRUE(settings->trayHintShown());
    EXPECT_TRUE(settings->autostart());
    EXPECT_TRUE(settings->autostartInitialized());
    EXPECT_FALSE(settings->sound());
    EXPECT_EQ(settings->skippedBuild(), 31);
    // No setter was called for the time: setSkippedBuild(31) recorded it along with the build.
    EXPECT_TRUE(settings->skippedAt().has_value());
    EXPECT_EQ(settings->announcedBuild(), 32);
}

TEST_F(AppSettingsTest, OnlyTheUsersOnScreenChoicesNotify)
{
    struct Case {
        const char* key;
        std::function<void(AppSettings&)> set;
        bool notifies;
        const char* keySignal; // the key's own signal, when it notifies
    };
    // The first eight are choices the user makes and must notify; the last four are the program's
    // own notes and must stay silent. A new setter needs a row here.
    const Case cases[] = {
        {"notifications", [](AppSettings& s) { s.setNotifications(false); }, true,
         SIGNAL(notificationsChanged(bool))},
        {"language", [](AppSettings& s) { s.setLanguage("fa"); }, true, SIGNAL(languageChanged(QString))},
        {"show_original", [](AppSettings& s) { s.setShowOriginal(true); }, true, SIGNAL(showOriginalChanged(bool))},
        {"theme", [](AppSettings& s) { s.setThemeMode(ThemeMode::Light); }, true,
         SIGNAL(themeModeChanged(ThemeMode))},
        {"keep_awake", [](AppSettings& s) { s.setKeepAwake(false); }, true, SIGNAL(keepAwakeChanged(bool))},
        {"keep_in_tray", [](AppSettings& s) { s.setKeepInTray(false); }, true, SIGNAL(keepInTrayChanged(bool))},
        {"autostart", [](AppSettings& s) { s.setAutostart(true); }, true, SIGNAL(autostartChanged(bool))},
        {"sound", [](AppSettings& s) { s.setSound(false); }, true, SIGNAL(soundChanged(bool))},
        {"tray_hint_shown", [](AppSettings& s) { s.setTrayHintShown(); }, false, nullptr},
        {"autostart_initialized", [](AppSettings& s) { s.setAutostartInitialized(); }, false, nullptr},
        {"skipped_build", [](AppSettings& s) { s.setSkippedBuild(7); }, false, nullptr},
        {"announced_build", [](AppSettings& s) { s.setAnnouncedBuild(8); }, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new store for each case, so the key is known to be missing until the setter runs.
        auto store = PrefsStore::inMemory();
        AppSettings settings(store);
        QSignalSpy changed(&settings, &AppSettings::changed);
        std::unique_ptr<QSignalSpy> own;
        if (c.keySignal)
            own = std::make_unique<QSignalSpy>(&settings, c.keySignal);
        // The listener runs after the key is written: it reads the new value.
        bool writtenWhenNotified = false;
        QObject::connect(&settings, &AppSettings::changed, &settings,
                         [&] { writtenWhenNotified = store->contains(QString::fromLatin1(c.key)); });
        c.set(settings);
        EXPECT_TRUE(store->contains(QString::fromLatin1(c.key)));
        EXPECT_EQ(changed.count(), c.notifies ? 1 : 0);
        if (own) {
            EXPECT_EQ(own->count(), 1);
        }
        // For a silent key the listener never runs and the flag stays false, although the key was
        // written.
        EXPECT_EQ(writtenWhenNotified, c.notifies);
    }
}

TEST_F(AppSettingsTest, ThemeFollowsTheSystemUnlessLightOrDark)
{
    struct Case {
        const char* stored; // JSON of the stored value; nullptr for a missing key
        ThemeMode expected;
    };
    // The match is exact: "Dark" with a capital falls back to the system theme, just as an unknown
    // name, an empty string or a value that is not a string does.
    const Case cases[] = {
        {R"("light")", ThemeMode::Light}, {R"("dark")", ThemeMode::Dark},   {R"("system")", ThemeMode::System},
        {R"("Dark")", ThemeMode::System}, {R"("")", ThemeMode::System},     {R"("sepia")", ThemeMode::System},
        {"true", ThemeMode::System},      {nullptr, ThemeMode::System},
    };
    ASSERT_TRUE(QDir().mkpath(m_folder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        // Builds the whole file, for example {"theme": "dark"}, or an empty object when the key is
        // to be missing.
        const QByteArray file = c.stored ? QByteArray(R"({"theme": )") + c.stored + "}" : QByteArray("{}");
        ASSERT_TRUE(writeFile(filePath(), file));
        EXPECT_EQ(AppSettings::from(openStore())->themeMode(), c.expected);
    }

    auto store = PrefsStore::inMemory();
    AppSettings settings(store);
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark, ThemeMode::System}) {
        settings.setThemeMode(mode);
        EXPECT_EQ(settings.themeMode(), mode);
    }
    // System came last in the loop and is stored by name, not by removing the key.
    EXPECT_EQ(store->getString("theme"), QString("system"));
}

TEST_F(AppSettingsTest, SkippingABuildRecordsTheTimeInWholeMilliseconds)
{
    platform::ScopedFakeClock fake;
    // In microseconds, with 999 below the millisecond: dividing by 1000 gives 1'700'000'000'123
    // and drops the rest, while rounding would give a last digit of 4.
    const auto at = platform::Micros{std::chrono::microseconds{1'700'000'000'123'999}};
    fake.clock.setWallTime(at);
    auto store = PrefsStore::inMemory();
    AppSettings settings(store);
    QSignalSpy changed(&settings, &AppSettings::changed);

    settings.setSkippedBuild(26);

    EXPECT_EQ(settings.skippedBuild(), 26);
    EXPECT_EQ(store->getInt("skipped_at"), 1'700'000'000'123);
    ASSERT_TRUE(settings.skippedAt().has_value());
    EXPECT_EQ(settings.skippedAt()->toMSecsSinceEpoch(), 1'700'000'000'123);
    // The stored number counts from the epoch and has no zone; the getter hands it out in local
    // time.
    EXPECT_EQ(settings.skippedAt()->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(AppSettingsTest, WriteThatCannotReachTheDiskHoldsForTheRun)
{
    // Opened while the folder is still good, so it is the later write that fails and not the
    // opening.
    auto store = openStore();
    AppSettings settings(store);
    // The folder disappears and a file takes its name: nothing can be saved.
    ASSERT_TRUE(QDir(m_folder).removeRecursively());
    // A file under the folder's name also keeps the store from simply making the folder again.
    ASSERT_TRUE(writeFile(m_folder, "not a folder"));

    LogCapture log;
    settings.setLanguage("ko");
    EXPECT_TRUE(log.has("preferences not saved: "));
    // The failed write is logged but the new value stays in memory, so the choice holds until the
    // program ends.
    EXPECT_EQ(settings.language(), "ko");
    EXPECT_EQ(readFile(m_folder), "not a folder");
}

} // namespace
