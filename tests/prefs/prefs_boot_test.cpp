// Opening the preferences at start-up: a file that no longer parses is moved
// aside, a file that could not be read is left alone, and the program always
// gets a store.
#include "core/app_settings.h"
#include "core/prefs_boot.h"
#include "prefs_test_util.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace prefs_test;

namespace {

class PrefsBootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("Tavio"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }

    QString prefsPath() const { return QDir(m_folder).filePath(QStringLiteral("preferences.json")); }
    QString badPath() const { return prefsPath() + QStringLiteral(".bad"); }

    QTemporaryDir m_dir;
    QString m_folder;
};

TEST_F(PrefsBootTest, CorruptFileIsMovedAsideAndTheProgramStartsWithDefaults)
{
    const QByteArray cases[] = {"{\"language\": \"de\"", "", "[\"language\", \"de\"]", "\"de\"", "null", "\xff\xfe{}"};
    for (const QByteArray& corrupt : cases) {
        SCOPED_TRACE(corrupt.toStdString());
        QFile::remove(badPath());
        ASSERT_TRUE(writeFile(prefsPath(), corrupt));

        LogCapture log;
        auto store = prefs_boot::openPreferences(m_folder);

        ASSERT_TRUE(store);
        EXPECT_TRUE(store->isPersistent());
        EXPECT_TRUE(log.has("preferences unreadable: "));
        EXPECT_FALSE(log.has("preferences still unreadable: "));
        EXPECT_EQ(readFile(badPath()), corrupt);
        EXPECT_FALSE(QFileInfo::exists(prefsPath()));
        AppSettings settings(store);
        EXPECT_EQ(settings.language(), QString());
        // The new store saves as usual.
        settings.setLanguage("fr");
        EXPECT_EQ(readJson(prefsPath())["language"], "fr");
    }
}

TEST_F(PrefsBootTest, SecondCorruptFileReplacesTheFirst)
{
    ASSERT_TRUE(writeFile(prefsPath(), "first {"));
    prefs_boot::openPreferences(m_folder);
    ASSERT_EQ(readFile(badPath()), "first {");

    ASSERT_TRUE(writeFile(prefsPath(), "second {"));
    prefs_boot::openPreferences(m_folder);
    EXPECT_EQ(readFile(badPath()), "second {");
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files), QStringList{"preferences.json.bad"});
}

TEST_F(PrefsBootTest, FileThatCouldNotBeReadIsKeptAndTheRunUsesMemory)
{
    // A path that exists but cannot be read as a file, as after a passing
    // read error: moving it aside would throw every preference away.
    ASSERT_TRUE(QDir().mkpath(prefsPath()));
    ASSERT_TRUE(writeFile(QDir(prefsPath()).filePath("inside"), "kept"));

    LogCapture log;
    auto store = prefs_boot::openPreferences(m_folder);

    ASSERT_TRUE(store);
    EXPECT_FALSE(store->isPersistent());
    EXPECT_TRUE(log.has("preferences unreadable: "));
    EXPECT_FALSE(QFileInfo::exists(badPath()));
    EXPECT_EQ(readFile(QDir(prefsPath()).filePath("inside")), "kept");
    AppSettings settings(store);
    EXPECT_TRUE(settings.keepInTray());
    settings.setKeepInTray(false);
    EXPECT_FALSE(settings.keepInTray());
    EXPECT_TRUE(QFileInfo(prefsPath()).isDir());
}

TEST_F(PrefsBootTest, UnopenableStoreGivesDefaultsAndLosesWritesAtExit)
{
    // The data folder's place is taken by a file: no store can be opened.
    const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(writeFile(blocked, "x"));
    {
        LogCapture log;
        auto store = prefs_boot::openPreferences(blocked);
        ASSERT_TRUE(store);
        EXPECT_FALSE(store->isPersistent());
        EXPECT_TRUE(log.has("preferences unreadable: "));
        AppSettings settings(store);
        EXPECT_TRUE(settings.notifications());
        settings.setNotifications(false);
        settings.setAnnouncedBuild(40);
        // The run itself sees its changes.
        EXPECT_FALSE(settings.notifications());
        EXPECT_EQ(settings.announcedBuild(), 40);
    }
    // The next start has nothing of them.
    AppSettings next(prefs_boot::openPreferences(blocked));
    EXPECT_TRUE(next.notifications());
    EXPECT_EQ(next.announcedBuild(), 0);
    EXPECT_EQ(readFile(blocked), "x");
}

TEST_F(PrefsBootTest, QuarantineFailureFallsBackToMemory)
{
    ASSERT_TRUE(writeFile(prefsPath(), "{ broken"));
    // An older ".bad" that cannot be removed (a folder with content) blocks the move.
    ASSERT_TRUE(QDir().mkpath(badPath()));
    ASSERT_TRUE(writeFile(QDir(badPath()).filePath("x"), "x"));

    LogCapture log;
    auto store = prefs_boot::openPreferences(m_folder);

    ASSERT_TRUE(store);
    EXPECT_FALSE(store->isPersistent());
    EXPECT_TRUE(log.has("preferences still unreadable: "));
    EXPECT_EQ(readFile(prefsPath()), "{ broken");
}

TEST_F(PrefsBootTest, QuarantineWithoutAFileChangesNothing)
{
    ASSERT_TRUE(writeFile(badPath(), "older"));
    const auto result = prefs_boot::quarantinePreferencesFile(m_folder);
    EXPECT_TRUE(result.ok());
    EXPECT_FALSE(result.moved);
    EXPECT_EQ(readFile(badPath()), "older");

    ASSERT_TRUE(writeFile(prefsPath(), "{}"));
    const auto moved = prefs_boot::quarantinePreferencesFile(m_folder);
    EXPECT_TRUE(moved.ok());
    EXPECT_TRUE(moved.moved);
    EXPECT_EQ(readFile(badPath()), "{}");
}

TEST_F(PrefsBootTest, GoodFileOpensAsIsAndKeepsUnknownKeys)
{
    ASSERT_TRUE(writeFile(prefsPath(), R"({"language": "de", "future_key": [1, 2]})"));
    auto store = prefs_boot::openPreferences(m_folder);
    AppSettings settings(store);
    EXPECT_EQ(settings.language(), "de");
    settings.setSound(false);
    const auto json = readJson(prefsPath());
    EXPECT_EQ(json["future_key"], nlohmann::ordered_json::array({1, 2}));
    EXPECT_EQ(json["sound"], false);
    EXPECT_FALSE(QFileInfo::exists(badPath()));
}

TEST(PrefsBootFolderTest, PreferencesLiveInTheApplicationDataFolder)
{
    // Test mode (set by the test main) keeps this away from the user's folders.
    ASSERT_TRUE(QStandardPaths::isTestModeEnabled());
    EXPECT_EQ(prefs_boot::preferencesFolder(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    auto store = prefs_boot::openPreferences();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->filePath(), QDir(prefs_boot::preferencesFolder()).filePath("preferences.json"));
}

} // namespace
