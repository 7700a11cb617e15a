/*
 * Checks the text conversions and the Status messages with fixed inputs and exact expectations.
 * One table drives both conversion directions, so a row must hold the same text in UTF-8 and
 * UTF-16. The remaining tests cover input that must be refused, the parts of a failure message,
 * and wiping a string. They share no state and can run in any order.
 */
#include "win32/status.h"
#include "win32/text.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace platform::win32;

TEST(Text, Utf8AndUtf16RoundTrip)
{
    const struct {
        const char* utf8;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"Tavio", L"Tavio"},
        {"Z\xC3\xBCrich H\xC3\xB4tel", L"Z\u00FCrich H\u00F4tel"},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", L"\u6771\u4EAC"},
        {"bell \xF0\x9F\x94\x94", L"bell \xD83D\xDD14"}, // outside the basic plane: a surrogate pair
    };
    // In the bell row, F0 9F 94 94 is U+1F514; less 0x10000 that leaves 0xF514, which splits into
    // D83D and DD14.
    for (const auto& c : cases) {
        EXPECT_EQ(wideFromUtf8(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(utf8FromWide(c.wide), std::string(c.utf8)) << c.utf8;
    }
}

TEST(Text, RejectsBrokenTextInsteadOfGuessing)
{
    EXPECT_EQ(wideFromUtf8("caf\xC3"), std::nullopt);         // cut in the middle of a letter
    EXPECT_EQ(wideFromUtf8("\xFF\xFE"), std::nullopt);        // not UTF-8 at all
    // These three bytes would decode to U+D800, which UTF-8 does not allow.
    EXPECT_EQ(wideFromUtf8("\xED\xA0\x80"), std::nullopt);    // an encoded surrogate
    EXPECT_EQ(utf8FromWide(std::wstring(L"a\xD800z")), std::nullopt); // unpaired surrogate
}

TEST(Text, FailureMessagesNameTheStepTheSystemTextAndTheCode)
{
    const Status denied = Status::failure(ERROR_ACCESS_DENIED, "open token file");
    EXPECT_FALSE(denied.ok());
    const std::string message = denied.message();
    // rfind with position 0 matches at the start alone, so this is a prefix check.
    EXPECT_EQ(message.rfind("open token file: ", 0), 0u) << message;
    EXPECT_NE(message.find("(5)"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;

    // HRESULTs read in hexadecimal.
    const std::string hr = Status::failure(static_cast<std::uint32_t>(E_FAIL), "save shortcut").message();
    EXPECT_NE(hr.find("(0x80004005)"), std::string::npos) << hr;

    EXPECT_TRUE(Status().ok());
    EXPECT_EQ(Status().message(), "");
}

TEST(Text, WipeClearsTheSecret)
{
    std::string secret = "tok_123";
    wipe(secret);
    EXPECT_TRUE(secret.empty());
}
