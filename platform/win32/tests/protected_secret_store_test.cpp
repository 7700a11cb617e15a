/*
 * Checks that ProtectedSecretStore seals tokens into files, reads them back and tells a missing
 * entry from a broken one. Each test gets a fresh temporary folder, and the store works in a data
 * folder below it that does not exist at first. Tests that put their own files or folders in the
 * way must therefore make that folder themselves, parent first, while the others leave it to the
 * first write. Damage is done directly to the file on disk and then seen through the store's read.
 */
#include "support.h"

#include "win32/protected_secret_store.h"

#include <gtest/gtest.h>

using namespace platform::win32;
using Found = ProtectedSecretStore::Found;

namespace {

// The members depend on their order: m_data is built from m_temp and store from m_data. They go in
// reverse, so the folder is removed last.
class ProtectedSecretStoreTest : public ::testing::Test {
protected:
    // The data folder does not exist yet: the first write makes it.
    ProtectedSecretStoreTest() : m_data(m_temp.file(L"Roaming\\Tavio")), store(m_data) {}

    std::wstring tokenFile() const { return m_data + L"\\tv_token.protected"; }

    win32test::TempFolder m_temp;
    std::wstring m_data;
    ProtectedSecretStore store;
};

} // namespace

TEST_F(ProtectedSecretStoreTest, RoundTripKeepsTheTokenOutOfTheFile)
{
    // The token mixes a two-byte UTF-8 letter, to show that bytes beyond ASCII survive, with a
    // plain tail that is searched for in the raw file below.
    const std::string token = "tok_\xC3\xBC_4f9a2c";
    ASSERT_TRUE(store.write("tv_token", token).ok());

    const ProtectedSecretStore::ReadResult read = store.read("tv_token");
    EXPECT_EQ(read.found, Found::Yes) << read.error.message();
    EXPECT_EQ(read.value, token);

    const std::optional<std::string> file = win32test::readFile(tokenFile());
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->empty());
    EXPECT_EQ(file->find("4f9a2c"), std::string::npos);
}

TEST_F(ProtectedSecretStoreTest, AnEmptyTokenIsAToken)
{
    ASSERT_TRUE(store.write("tv_token", "").ok());
    const ProtectedSecretStore::ReadResult read = store.read("tv_token");
    EXPECT_EQ(read.found, Found::Yes) << read.error.message();
    // The value alone would not tell an empty token from a missing one; found does.
    EXPECT_EQ(read.value, "");
}

TEST_F(ProtectedSecretStoreTest, AbsentIsNotAFailure)
{
    EXPECT_EQ(store.read("tv_token").found, Found::Missing); // no folder either
    win32test::makeFolder(m_temp.file(L"Roaming"));
    win32test::makeFolder(m_data);
    EXPECT_EQ(store.read("tv_token").found, Found::Missing);
}

TEST_F(ProtectedSecretStoreTest, ACorruptedFileIsAFailureNotAbsent)
{
    ASSERT_TRUE(store.write("tv_token", "tok_1").ok());
    // A copy taken before the loop, since each round overwrites the file; all the damaged versions
    // come from the same good bytes.
    std::string sealed = *win32test::readFile(tokenFile());
    const std::string broken[] = {
        sealed.substr(0, sealed.size() / 2),       // cut short
        std::string(sealed.size(), '\x5a'),        // overwritten
        std::string(),                              // emptied
        [&] { std::string s = sealed; s[s.size() - 3] ^= 0x40; return s; }(), // one bit flipped
    };
    for (const std::string& bytes : broken) {
        win32test::writeFile(tokenFile(), bytes);
        const ProtectedSecretStore::ReadResult read = store.read("tv_token");
        EXPECT_EQ(read.found, Found::Failed);
        EXPECT_FALSE(read.error.ok());
        // A failed read must not hand out partly recovered bytes.
        EXPECT_TRUE(read.value.empty());
    }
}

TEST_F(ProtectedSecretStoreTest, AnUnreadableEntryIsAFailure)
{
    win32test::makeFolder(m_temp.file(L"Roaming"));
    win32test::makeFolder(m_data);
    // The entry exists but cannot be read as a file, so the answer must be Failed and not Missing.
    win32test::makeFolder(tokenFile()); // a folder where the file should be
    EXPECT_EQ(store.read("tv_token").found, Found::Failed);

    win32test::TempFolder other;
    // One byte over the limit. It needs another folder because the name in the first is already
    // taken by a folder.
    win32test::writeFile(other.file(L"tv_token.protected"), std::string(kMostProtectedBytes + 1, 'x'));
    EXPECT_EQ(ProtectedSecretStore(other.path()).read("tv_token").found, Found::Failed);
}

TEST_F(ProtectedSecretStoreTest, AWriteReplacesTheOldEntryAndLeavesNoTemporaryFile)
{
    ASSERT_TRUE(store.write("tv_token", "tok_old").ok());
    ASSERT_TRUE(store.write("tv_token", "tok_new").ok());
    EXPECT_EQ(store.read("tv_token").value, "tok_new");
    // The listing shows the whole data folder, so a leftover under any name would fail the
    // comparison.
    EXPECT_EQ(win32test::folderEntries(m_data), std::vector<std::wstring>{L"tv_token.protected"});
}

TEST_F(ProtectedSecretStoreTest, AFailedWriteLeavesNoTemporaryFile)
{
    win32test::makeFolder(m_temp.file(L"Roaming"));
    win32test::makeFolder(m_data);
    win32test::makeFolder(tokenFile()); // cannot be replaced by a file
    EXPECT_FALSE(store.write("tv_token", "tok_1").ok());
    // The one entry left is the folder made above, so the failed write neither replaced it nor
    // left anything beside it.
    EXPECT_EQ(win32test::folderEntries(m_data), std::vector<std::wstring>{L"tv_token.protected"});
}

TEST_F(ProtectedSecretStoreTest, RemoveAndRemoveAgain)
{
    ASSERT_TRUE(store.write("tv_token", "tok_1").ok());
    ASSERT_TRUE(store.remove("tv_token").ok());
    EXPECT_EQ(store.read("tv_token").found, Found::Missing);
    // The second call finds nothing to delete and still succeeds, because the wanted state is
    // reached.
    EXPECT_TRUE(store.remove("tv_token").ok());
}

TEST_F(ProtectedSecretStoreTest, KeysArePlainNames)
{
    // The keys would leave the folder or make odd file names: parent steps with either slash, a
    // subfolder, a drive prefix, a leading dot, a blank and no name at all.
    for (const char* key : {"", "..\\tv_token", "../tv_token", "a\\b", "C:tv", ".hidden", "tv token"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store.write(key, "tok").code(), static_cast<std::uint32_t>(ERROR_INVALID_NAME));
        EXPECT_EQ(store.read(key).found, Found::Failed);
        EXPECT_FALSE(store.remove(key).ok());
    }
    // A successful write would have made the data folder, so its absence shows that the bad keys
    // were turned away before anything touched the disk.
    EXPECT_FALSE(win32test::exists(m_data));
}

TEST_F(ProtectedSecretStoreTest, FolderGivenInUtf8)
{
    const std::wstring folder = m_temp.file(L"H\u00F4tel");
    const Result<ProtectedSecretStore> utf8Store = ProtectedSecretStore::inFolder(win32test::utf8(folder));
    ASSERT_TRUE(utf8Store.ok());
    EXPECT_EQ(utf8Store.value().filePath("tv_token"), folder + L"\\tv_token.protected");
    // The byte 0xFF never occurs in UTF-8, so the folder name cannot be converted.
    EXPECT_FALSE(ProtectedSecretStore::inFolder("\xFF").ok());
    EXPECT_FALSE(ProtectedSecretStore::inFolder("").ok());
}
