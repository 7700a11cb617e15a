/*
 * Checks that arguments reach a started program unchanged and that Process starts exactly the path
 * it is given. Quoting is checked without a process, by splitting the built line again; the last
 * two tests start a real probe program and a file that does not exist.
 */
#include "support.h"

#include "win32/process.h"

#include <gtest/gtest.h>

#include <shellapi.h>

using namespace platform::win32;

namespace {

// CommandLineToArgvW serves as the reference parser, so the quoting is measured against the
// system's own rules.
std::vector<std::wstring> splitBack(const std::wstring& line)
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> split(args, args + count);
    LocalFree(args);
    return split;
}

} // namespace

TEST(Process, ArgumentsSurviveTheCommandLine)
{
    // The hard cases are backslashes before a quote: in a quoted argument ending with one, a
    // single backslash would escape the closing quote and swallow what follows.
    const std::vector<std::wstring> arguments = {
        L"-show",
        L"",
        L"two words",
        L"quote\"inside",
        L"ends with a backslash\\",
        L"C:\\Program Files\\Tavio\\",
        L"back\\\\slashes\\\"and a quote",
        L"tab\there",
        L"\u00FCml\u00E4ut",
    };
    const std::wstring program = L"C:\\Program Files\\Tavio\\Tavio.exe";
    const std::vector<std::wstring> split = splitBack(commandLine(program, arguments));
    ASSERT_EQ(split.size(), arguments.size() + 1);
    EXPECT_EQ(split[0], program);
    for (std::size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(split[i + 1], arguments[i]) << i;
}

TEST(Process, PlainArgumentsStayUnquoted)
{
    EXPECT_EQ(quoteArgument(L"-show"), L"-show");
    // Without the quotes an empty argument would vanish from the line and shift the later ones.
    EXPECT_EQ(quoteArgument(L""), L"\"\"");
    EXPECT_EQ(quoteArgument(L"a b"), L"\"a b\"");
}

TEST(Process, StartsAProgramByItsPathAndReadsItsExitCode)
{
    // The probe ends with 2 for a mode it does not know.
    Result<Process> probe = Process::start(win32test::probeProgram(), {L"no such mode"});
    ASSERT_TRUE(probe.ok()) << probe.status().message();
    EXPECT_EQ(probe.value().wait(60000), 2u);
}

TEST(Process, AMissingProgramIsAFailureNotASearch)
{
    win32test::TempFolder folder;
    const Result<Process> missing = Process::start(folder.file(L"no-such-program.exe"), {});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.status().code(), static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
}
