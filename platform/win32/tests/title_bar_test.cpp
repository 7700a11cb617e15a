#include "support.h"

#include "win32/title_bar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace platform::win32;

namespace {

struct Call {
    DWORD attribute;
    DWORD size;
    DWORD value;
    friend bool operator==(const Call&, const Call&) = default;
};

// Records every attribute set and fails the one numbered failAt (1-based).
struct Dwm {
    // The call is stored before its result is chosen, so a failing call appears in the list too.
    // With failAt left at 0 nothing fails, since the count is at least 1 by then.
    std::vector<Call> calls;
    int failAt = 0;
    SetWindowAttribute seam()
    {
        // The returned function captures this, so the Dwm must outlive it.
        return [this](HWND, DWORD attribute, const void* value, DWORD size) -> HRESULT {
            DWORD v = 0;
            // Copies at most four bytes; the recorded size still shows what the caller passed.
            std::memcpy(&v, value, size < sizeof v ? size : sizeof v);
            calls.push_back({attribute, size, v});
            return static_cast<int>(calls.size()) == failAt ? E_INVALIDARG : S_OK;
        };
    }
};

const HWND kWindow = reinterpret_cast<HWND>(0x1234);


} // namespace

static void PrintTo(const Call& c, std::ostream* os) { *os << "{" << c.attribute << ", " << c.size << ", 0x" << std::hex << c.value << "}"; }

TEST(TitleBar, ColorRefIsBlueGreenRedWithoutAlpha)
{
    // Red 0x11 moves to the low byte, green 0x22 stays, and blue 0x33 moves up to bits 16 to 23.
    EXPECT_EQ(colorRef(0xFF112233), 0x00332211u);
    EXPECT_EQ(colorRef(0x80FF0000), 0x000000FFu); // red lands in the low byte; alpha is dropped
    EXPECT_EQ(colorRef(0x0000FF00), 0x0000FF00u);
    EXPECT_EQ(colorRef(0xFF0000FF), 0x00FF0000u);
    EXPECT_EQ(colorRef(0xFFFFFFFF), 0x00FFFFFFu);
    EXPECT_EQ(colorRef(0x00000000), 0u);
}

TEST(TitleBar, EachFailureEndsWhatComesAfterIt)
{
    // The expected colours are the arguments below with red and blue swapped: 0xFFD0E0F0 becomes
    // 0x00F0E0D0.
    const Call dark{20, 4, 1}, caption{35, 4, 0x00332211}, text{36, 4, 0x00F0E0D0};
    const struct {
        int failAt;
        std::vector<Call> calls;
        bool logged;
    } cases[] = {
        {0, {dark, caption, text}, false},
        {1, {dark}, true},                 // the dark mode: logged, nothing more tried
        {2, {dark, caption}, false},       // no caption colour: no text colour, silently
        {3, {dark, caption, text}, false}, // older systems lack the text colour: silent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failAt);
        Dwm dwm;
        dwm.failAt = c.failAt;
        std::vector<std::string> log;
        applyTitleBar(kWindow, true, 0xFF112233, 0xFFD0E0F0, dwm.seam(),
                      [&](std::string_view line) { log.emplace_back(line); });
        EXPECT_EQ(dwm.calls, c.calls);
        if (c.logged) {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].rfind("title bar theme failed: ", 0), 0u) << log[0];
            // 0x80070057 is E_INVALIDARG, the result the recorder returns for the failing call.
            EXPECT_NE(log[0].find("0x80070057"), std::string::npos) << log[0];
        } else {
            EXPECT_TRUE(log.empty());
        }
    }
}

TEST(TitleBar, LightIsAFourByteFalse)
{
    Dwm dwm;
    applyTitleBar(kWindow, false, 0xFFFFFFFF, 0xFF0C0C0C, dwm.seam(), {});
    ASSERT_EQ(dwm.calls.size(), 3u);
    // The size of 4 matters as much as the value: a one-byte C++ bool would be recorded with size
    // 1.
    EXPECT_EQ(dwm.calls[0], (Call{20, 4, 0}));
    EXPECT_EQ(dwm.calls[1], (Call{35, 4, 0x00FFFFFF}));
    EXPECT_EQ(dwm.calls[2], (Call{36, 4, 0x000C0C0C}));
}

TEST(TitleBar, NoWindowNoCalls)
{
    Dwm dwm;
    applyTitleBar(nullptr, true, 0xFF000000, 0xFFFFFFFF, dwm.seam(), {});
    updateTheme(nullptr, dwm.seam());
    EXPECT_TRUE(dwm.calls.empty());
}

TEST(TitleBar, ThemeFollowsTheUsersAppSetting)
{
    const struct {
        const char* name;
        std::optional<DWORD> type;
        std::vector<BYTE> data;
        std::optional<DWORD> dark; // the BOOL set, none: nothing set
    } cases[] = {
        {"dark apps", REG_DWORD, {0, 0, 0, 0}, 1},
        {"light apps", REG_DWORD, {1, 0, 0, 0}, 0},
        {"any other number is light", REG_DWORD, {2, 0, 0, 0}, 0},
        {"not a number", REG_SZ, {'0', 0, 0, 0}, std::nullopt},
        {"no value", std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the "no value" case cannot see what an earlier one wrote.
        win32test::RegistrySandbox registry;
        if (c.type)
            win32test::setRawValue(kPersonalizeKey, L"AppsUseLightTheme", *c.type, c.data);
        Dwm dwm;
        updateTheme(kWindow, dwm.seam());
        if (c.dark) {
            // Exactly one call is expected: following the theme sets the dark mode and leaves the
            // colours alone.
            EXPECT_EQ(dwm.calls, (std::vector<Call>{{20, 4, *c.dark}}));
        } else {
            EXPECT_TRUE(dwm.calls.empty());
        }
    }
}
