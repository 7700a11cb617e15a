/*
 * Checks the registry values StartupEntries writes for starting with Windows and for the installed
 * version, and how it reads the user's own switch in the start-up list. The fixture redirects
 * HKEY_CURRENT_USER to a throwaway key, so both the code under test and the raw helpers work there
 * and not on the real settings. Tests write through StartupEntries and compare the stored type and
 * bytes with rawValue, or plant raw values first and ask StartupEntries what it makes of them. The
 * program path lies in a temporary folder, where a file can play the uninstaller.
 */
#include "support.h"

#include "win32/program.h"
#include "win32/startup_entries.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform::win32;
using win32test::RawValue;
using win32test::rawValue;

namespace {

// The bytes of a REG_SZ value as stored: two per character, with the terminating zero included.
// "1.0.24" has 6 characters and gives 14 bytes.
std::vector<BYTE> bytesOf(const std::wstring& text)
{
    std::vector<BYTE> bytes((text.size() + 1) * sizeof(wchar_t));
    std::memcpy(bytes.data(), text.c_str(), bytes.size());
    return bytes;
}

// Fills up with zeros behind the given first bytes: {0x03} with size 12 gives 0x03 and 11 zero
// bytes. The head must not be longer than size.
std::vector<BYTE> approvalData(std::initializer_list<BYTE> head, std::size_t size)
{
    std::vector<BYTE> data(size, 0);
    std::copy(head.begin(), head.end(), data.begin());
    return data;
}

// m_registry comes first, so the redirection is in force before entries exists and is lifted only
// after it is gone. m_folder needs m_temp, and entries needs m_folder.
class StartupEntriesTest : public ::testing::Test {
protected:
    StartupEntriesTest()
        : m_folder(m_temp.file(L"Program Files \u00E9t\u00E9 \u6771\u4EAC")),
          entries(m_folder + L"\\Tavio.exe", false)
    {
        win32test::makeFolder(m_folder);
    }

    // Two bytes are enough, since the tests depend on a file of this name being there and never
    // run it.
    void putUninstaller() { win32test::writeFile(m_folder + L"\\uninstall.exe", "MZ"); }

    win32test::RegistrySandbox m_registry;
    win32test::TempFolder m_temp;
    std::wstring m_folder;
    StartupEntries entries;
};

} // namespace

TEST_F(StartupEntriesTest, RunValueIsTheQuotedProgramAndTheSwitch)
{
    ASSERT_TRUE(entries.writeAutostart(true).ok());

    // The path holds blanks, so it needs the quotes; without them Windows could take the part up
    // to the first blank for the program.
    const std::wstring expected = L"\"" + m_folder + L"\\Tavio.exe\" --autostart";
    const std::optional<RawValue> value = rawValue(kRunKey, L"Tavio");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
    // Twice the characters plus 2: the terminating zero is part of the data.
    EXPECT_EQ(value->data.size(), expected.size() * 2 + 2);
    EXPECT_EQ(value->data, bytesOf(expected));
    // The two flags are the entry being there as this program writes it, and not being blocked by
    // the user's switch.
    EXPECT_EQ(entries.autostart(), (AutostartEntry{true, true}));
}

TEST_F(StartupEntriesTest, RewritingTakesTheCurrentProgramPath)
{
    // Stands for the program before it was moved: its value names another path, and the second
    // write must replace it.
    StartupEntries before(L"C:\\Old Place\\Tavio.exe", false);
    ASSERT_TRUE(before.writeAutostart(true).ok());
    ASSERT_TRUE(entries.writeAutostart(true).ok());
    EXPECT_EQ(rawValue(kRunKey, L"Tavio")->data, bytesOf(StartupEntries::runValueText(entries.programPath())));
}

TEST_F(StartupEntriesTest, OffDeletesTheValueAndAMissingOneCountsAsDeleted)
{
    // Neither the value nor its key exists yet.
    EXPECT_TRUE(entries.writeAutostart(false).ok());

    ASSERT_TRUE(entries.writeAutostart(true).ok());
    ASSERT_TRUE(entries.writeAutostart(false).ok());
    EXPECT_FALSE(rawValue(kRunKey, L"Tavio"));
    EXPECT_EQ(entries.autostart(), std::nullopt);

    // Here the key exists but the value does not, unlike the first call, where both are missing.
    EXPECT_TRUE(entries.writeAutostart(false).ok());
}

TEST_F(StartupEntriesTest, OffLeavesTheUsersSwitchAlone)
{
    // 0x03 is the user's "off". Removing the Run value must not reset it, or the user's choice
    // would be lost when autostart is turned on again.
    win32test::setRawValue(kStartupApprovedKey, L"Tavio", REG_BINARY, approvalData({0x03}, 12));
    ASSERT_TRUE(entries.writeAutostart(true).ok());
    ASSERT_TRUE(entries.writeAutostart(false).ok());
    EXPECT_EQ(rawValue(kStartupApprovedKey, L"Tavio")->data, approvalData({0x03}, 12));
}

TEST_F(StartupEntriesTest, TheUsersSwitchInTheStartUpList)
{
    const std::vector<BYTE> approved = approvalData({0x02}, 12);
    // An entry counts as blocked only if it is binary, has 1 to 64 bytes and its first byte is
    // odd. So 0x03 in 64 bytes blocks, while the same in 65 bytes or as a REG_DWORD does not.
    const struct {
        const char* name;
        std::optional<DWORD> type; // none: no value at all
        std::vector<BYTE> data;
        bool blocked;
    } cases[] = {
        {"switched off (odd first byte)", REG_BINARY, approvalData({0x03, 0x00, 0x00, 0x00, 0x5c, 0x1a}, 12), true},
        {"a single odd byte", REG_BINARY, {0x01}, true},
        {"switched on", REG_BINARY, approvalData({0x02}, 12), false},
        {"longer than 64 bytes", REG_BINARY, approvalData({0x03}, 65), false},
        {"64 bytes exactly", REG_BINARY, approvalData({0x03}, 64), true},
        {"empty", REG_BINARY, {}, false},
        {"a number, not binary data", REG_DWORD, {0x03, 0x00, 0x00, 0x00}, false},
        {"no value", std::nullopt, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the last round left. The result is not checked, because in the first round
        // there is nothing to delete.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kStartupApprovedKey, L"Tavio");
        if (c.type)
            win32test::setRawValue(kStartupApprovedKey, L"Tavio", *c.type, c.data);
        ASSERT_TRUE(entries.writeAutostart(true).ok());

        EXPECT_EQ(entries.autostartBlocked(), c.blocked);
        // The Run value is there in each case; the user's switch changes just the second flag.
        EXPECT_EQ(entries.autostart(), (AutostartEntry{true, !c.blocked}));

        // Approving writes only when the entry is blocked; otherwise the old value, even an odd
        // one, must stay as it was, and a missing one must not be made.
        ASSERT_TRUE(entries.approveAutostart().ok());
        const std::optional<RawValue> after = rawValue(kStartupApprovedKey, L"Tavio");
        if (c.blocked) {
            // 0x02 and 11 zero bytes, as the start-up list writes it.
            ASSERT_TRUE(after);
            EXPECT_EQ(after->type, static_cast<DWORD>(REG_BINARY));
            EXPECT_EQ(after->data, approved);
            EXPECT_FALSE(entries.autostartBlocked());
        } else if (c.type) {
            ASSERT_TRUE(after);
            EXPECT_EQ(after->type, *c.type);
            EXPECT_EQ(after->data, c.data);
        } else {
            EXPECT_FALSE(after);
        }
    }
}

TEST_F(StartupEntriesTest, InstalledVersionOnlyBesideTheUninstaller)
{
    ASSERT_TRUE(entries.syncInstalledVersion("1.0.24").ok());
    // Success without a value: a copy with no uninstaller beside it has no installed version to
    // keep up to date, which is no error.
    EXPECT_FALSE(rawValue(kUninstallKey, L"DisplayVersion"));

    putUninstaller();
    ASSERT_TRUE(entries.syncInstalledVersion("1.0.24").ok());
    const std::optional<RawValue> value = rawValue(kUninstallKey, L"DisplayVersion");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(value->data, bytesOf(L"1.0.24"));
}

TEST_F(StartupEntriesTest, AFolderNamedLikeTheUninstallerIsNotOne)
{
    // The name exists but is a folder, so a check for mere existence would go wrong here.
    win32test::makeFolder(m_folder + L"\\uninstall.exe");
    ASSERT_TRUE(entries.syncInstalledVersion("1.0.24").ok());
    EXPECT_FALSE(rawValue(kUninstallKey, L"DisplayVersion"));
}

TEST_F(StartupEntriesTest, AStorePackageWritesNothing)
{
    // The same program path as entries, differing only in the store flag, so any difference in
    // behaviour comes from that flag.
    StartupEntries packaged(entries.programPath(), true);
    putUninstaller();
    win32test::setRawValue(kStartupApprovedKey, L"Tavio", REG_BINARY, approvalData({0x03}, 12));
    const std::wstring appData = m_temp.file(L"AppData");
    win32test::makeFolder(appData);
    // Points APPDATA at an empty folder, so that anything written below it would show in the
    // listing further down.
    win32test::ScopedEnvironment appDataVariable(L"APPDATA", appData.c_str());

    const Status results[] = {packaged.writeAutostart(true), packaged.approveAutostart(),
                              packaged.syncInstalledVersion("1.0.24"), packaged.writeShortcut()};
    for (const Status& s : results) {
        EXPECT_FALSE(s.ok());
        // The same error from all four calls lets a caller tell "not possible in a package" from a
        // real failure.
        EXPECT_EQ(s.code(), static_cast<std::uint32_t>(ERROR_NOT_SUPPORTED));
    }
    EXPECT_FALSE(rawValue(kRunKey, L"Tavio"));
    EXPECT_EQ(rawValue(kStartupApprovedKey, L"Tavio")->data, approvalData({0x03}, 12));
    EXPECT_FALSE(rawValue(kUninstallKey, L"DisplayVersion"));
    EXPECT_TRUE(win32test::folderEntries(appData).empty());

    // Nor does it delete an entry an archive installation left.
    ASSERT_TRUE(entries.writeAutostart(true).ok());
    EXPECT_FALSE(packaged.writeAutostart(false).ok());
    EXPECT_TRUE(rawValue(kRunKey, L"Tavio"));
}

TEST_F(StartupEntriesTest, ForThisProgramNamesTheRunningProgram)
{
    const Result<StartupEntries> running = StartupEntries::forThisProgram();
    ASSERT_TRUE(running.ok()) << running.status().message();
    EXPECT_EQ(running.value().programPath(), programPath().value());
    EXPECT_FALSE(running.value().storePackage());
    EXPECT_EQ(running.value().programPathUtf8(), win32test::utf8(programPath().value()));
}
