/*
 * Checks how the program learns about itself: package identity, its own path, the folder of a path
 * and environment variables. Most answers come from fakes passed in place of the system calls,
 * which lets the tests play systems and failures the machine does not have. The path with blanks
 * and foreign letters is real: the probe is copied there, started, and its answer read back from a
 * file.
 */
#include "support.h"

#include "win32/process.h"
#include "win32/program.h"

#include <gtest/gtest.h>

using namespace platform::win32;

namespace {

LONG WINAPI noPackage(UINT32*, PWSTR) { return 15700; }
LONG WINAPI packaged(UINT32*, PWSTR) { return ERROR_INSUFFICIENT_BUFFER; }
LONG WINAPI oddAnswer(UINT32*, PWSTR) { return ERROR_INVALID_PARAMETER; }

// Copies the probe to folder and asks it for its own path.
std::string probePathFrom(const std::wstring& folder, const std::wstring& answerFile)
{
    // The name matters to the caller, which expects the probe to answer with exactly this path.
    const std::wstring copy = folder + L"\\tavio_probe.exe";
    if (!CopyFileW(win32test::probeProgram().c_str(), copy.c_str(), FALSE)) {
        ADD_FAILURE() << "copy failed: " << GetLastError();
        return {};
    }
    Result<Process> probe = Process::start(copy, {L"path", answerFile});
    if (!probe) {
        ADD_FAILURE() << probe.status().message();
        return {};
    }
    // The wait must come before the read: the probe has finished writing the answer once it has
    // ended, and 0 means it wrote all of it.
    EXPECT_EQ(probe.value().wait(60000), 0u);
    return win32test::readFile(answerFile).value_or("");
}

} // namespace

TEST(Program, PackageIdentityFromTheQuery)
{
    EXPECT_FALSE(hasPackageIdentity(noPackage));
    EXPECT_TRUE(hasPackageIdentity(packaged));
    EXPECT_TRUE(hasPackageIdentity(oddAnswer)); // anything but "no package" is a package
    EXPECT_FALSE(hasPackageIdentity(nullptr));  // a system without the query has no packages
}

TEST(Program, NoPackageIdentityHere)
{
    // With the real query present, the next check rests on its answer and not on the case of a
    // system without it.
    EXPECT_NE(systemPackageQuery(), nullptr);
    EXPECT_FALSE(storePackage());
}

TEST(Program, PathWithBlanksAndLettersBeyondAscii)
{
    win32test::TempFolder temp;
    const std::wstring folder = temp.file(L"Program Files \u00E9t\u00E9 \u6771\u4EAC");
    win32test::makeFolder(folder);
    EXPECT_EQ(probePathFrom(folder, temp.file(L"answer.txt")), win32test::utf8(folder + L"\\tavio_probe.exe"));
}

// Wine cannot start a program from a path longer than MAX_PATH, so the
// system's answers for one are played by a fake of GetModuleFileNameW.
TEST(Program, PathLongerThanMaxPathIsNotCut)
{
    std::wstring longPath = L"C:\\Programs";
    // MAX_PATH is 260, so the loop runs until 780 characters: 11 at the start plus 30 times 26
    // gives 791, and the program name makes it 801.
    while (longPath.size() < 3 * MAX_PATH)
        longPath += L"\\a-rather-long-folder-name";
    longPath += L"\\Tavio.exe";

    const struct {
        const char* name;
        bool setsError; // newer systems say ERROR_INSUFFICIENT_BUFFER, older ones only fill the buffer
    } systems[] = {{"current", true}, {"older", false}};
    for (const auto& system : systems) {
        SCOPED_TRACE(system.name);
        std::vector<DWORD> sizes;
        const auto fake = [&](HMODULE, LPWSTR buffer, DWORD size) -> DWORD {
            sizes.push_back(size);
            // Clears the error first, so that in the older case a cut path leaves no error behind
            // and can be told only by the returned size.
            SetLastError(ERROR_SUCCESS);
            // Strictly less, because the terminating zero needs a place too: a path of 801
            // characters fits from a size of 802.
            if (longPath.size() < size) {
                longPath.copy(buffer, longPath.size());
                buffer[longPath.size()] = L'\0';
                return static_cast<DWORD>(longPath.size());
            }
            longPath.copy(buffer, size - 1);
            buffer[size - 1] = L'\0';
            if (system.setsError)
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
            // A cut path returns the full buffer size, while one that fits returns its length
            // without the zero, which is always smaller.
            return size;
        };
        const Result<std::wstring> path = programPath(fake);
        ASSERT_TRUE(path.ok());
        EXPECT_EQ(path.value(), longPath);
        EXPECT_EQ(sizes.front(), static_cast<DWORD>(MAX_PATH));
        // The last buffer asked for must have been big enough for the path and its zero.
        EXPECT_GT(sizes.back(), longPath.size());
    }
}

TEST(Program, PathFailures)
{
    const Result<std::wstring> failed = programPath([](HMODULE, LPWSTR, DWORD) -> DWORD {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    });
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.status().code(), static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));

    // A path that never fits ends the search instead of growing for ever.
    const Result<std::wstring> endless = programPath([](HMODULE, LPWSTR buffer, DWORD size) -> DWORD {
        // Each call claims to be cut, whatever the size, so programPath needs a limit of its own
        // to come back at all.
        buffer[size - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    });
    EXPECT_FALSE(endless.ok());
}

TEST(Program, FolderOfAPath)
{
    EXPECT_EQ(folderOf(L"C:\\Program Files\\Tavio\\Tavio.exe"), L"C:\\Program Files\\Tavio");
    EXPECT_EQ(folderOf(L"C:/Tavio/Tavio.exe"), L"C:/Tavio");
    // A bare file name has no folder part, and the answer is empty rather than a dot.
    EXPECT_EQ(folderOf(L"Tavio.exe"), L"");
}

TEST(Program, EnvironmentVariablesOfAnyLength)
{
    // 5000 characters are far more than a MAX_PATH buffer holds, so a fixed buffer of that size
    // would fail here.
    const std::wstring longValue(5000, L'x');
    {
        win32test::ScopedEnvironment variable(L"TAVIO_TEST_LONG", longValue.c_str());
        EXPECT_EQ(environmentVariable(L"TAVIO_TEST_LONG"), longValue);
    }
    // The scope has ended and put back the earlier state, which is no variable; that is nullopt,
    // not an empty string.
    EXPECT_EQ(environmentVariable(L"TAVIO_TEST_LONG"), std::nullopt);
}
