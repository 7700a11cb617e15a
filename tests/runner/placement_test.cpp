#include "placement.h"
#include "runner_main.h"

#include <gtest/gtest.h>

#include <vector>

using runner::initialPlacement;
using runner::Placement;

namespace {

struct PlacementCase {
    const char* name;
    std::optional<QRect> workArea; // device pixels
    int dpi;
    Placement expected;
};

// The placement is computed from the work area in device pixels, as the
// table gives it. In the program the work area comes from Qt in logical
// pixels and is turned back into device pixels; at fractional scales Qt has
// already rounded that logical geometry (2560 at 1.5 reads as 1707, where
// truncation gives 1706), so the window there may sit or measure one pixel
// off the table's figures.
TEST(Placement, FollowsTheWorkAreaTable)
{
    const std::vector<PlacementCase> cases = {
        {"no screen", std::nullopt, 96, {10, 10, 1360, 860}},
        {"large 96 dpi", QRect(0, 0, 2560, 1400), 96, {600, 270, 1360, 860}},
        // 2560x1400 at 1.5: workW 1706, workH 933 → centred at (173, 36).
        {"2560x1400 at 144 dpi", QRect(0, 0, 2560, 1400), 144, {173, 36, 1360, 860}},
        {"origin is scaled too", QRect(300, 150, 2560, 1400), 144, {373, 136, 1360, 860}},
        {"1024x728 logical", QRect(0, 0, 1024, 728), 96, {16, 16, 992, 696}},
        {"narrower than 752", QRect(0, 0, 740, 900), 96, {10, 20, 720, 860}},
        {"narrower than 720", QRect(0, 0, 700, 900), 96, {0, 20, 720, 860}},
        {"lower than 552", QRect(0, 0, 1600, 540), 96, {120, 10, 1360, 520}},
        {"lower than 520", QRect(0, 0, 1600, 500), 96, {120, 0, 1360, 520}},
        {"dpi 0 counts as 96", QRect(0, 0, 2560, 1400), 0, {600, 270, 1360, 860}},
        // Truncation toward zero: -2560 / 1.5 = -1706.67 → -1706, not -1707.
        {"work area left of the origin", QRect(-2560, 0, 2560, 1400), 144, {-1706 + 173, 36, 1360, 860}},
        {"120 dpi", QRect(0, 0, 1920, 1040), 120, {88, 16, 1360, 800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement p = initialPlacement(c.workArea, c.dpi);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
    }
}

TEST(Placement, DpiScaleTreatsZeroAs96)
{
    EXPECT_DOUBLE_EQ(runner::dpiScale(0), 1.0);
    EXPECT_DOUBLE_EQ(runner::dpiScale(96), 1.0);
    EXPECT_DOUBLE_EQ(runner::dpiScale(120), 1.25);
    EXPECT_DOUBLE_EQ(runner::dpiScale(144), 1.5);
}

TEST(CommandLine, ArgumentsAreHandedOnWithoutTheProgramPath)
{
    char prog[] = "/opt/tavio/tavio";
    char a1[] = "--autostart";
    char a2[] = "h\xc3\xa9llo";
    char a3[] = "bad\xff";
    char a4[] = "last";
    char* argv[] = {prog, a1, a2, a3, a4};
    const QStringList args = runner::argumentsForApp(5, argv);
    ASSERT_EQ(args.size(), 4);
    EXPECT_EQ(args[0], QStringLiteral("--autostart"));
    EXPECT_EQ(args[1], QString::fromUtf8("h\xc3\xa9llo"));
    EXPECT_EQ(args[2], QString()); // not UTF-8: handed on empty, keeping positions
    EXPECT_EQ(args[3], QStringLiteral("last"));
}

TEST(CommandLine, AutostartIsAnyCaseSensitivePieceOfTheCommandLine)
{
    struct Case {
        std::vector<std::string> argv;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{"tavio"}, false},
        {{"tavio", "--autostart"}, true},
        {{"tavio", "x", "--autostart=1"}, true},
        {{"tavio", "--Autostart"}, false},
        {{"/opt/--autostart/tavio"}, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> copy = c.argv;
        std::vector<char*> argv;
        for (auto& s : copy)
            argv.push_back(s.data());
        EXPECT_EQ(runner::commandLineHasAutostart(static_cast<int>(argv.size()), argv.data()), c.expected)
            << c.argv.back();
    }
}

} // namespace

#include "portal_system_theme.h"

TEST(SystemTheme, PortalColourSchemeOneIsDarkOthersLightUnreadableUnknown)
{
    using platform::PortalSystemTheme;
    EXPECT_EQ(PortalSystemTheme::fromColorScheme(1u), std::optional<bool>(true));
    EXPECT_EQ(PortalSystemTheme::fromColorScheme(2u), std::optional<bool>(false));
    EXPECT_EQ(PortalSystemTheme::fromColorScheme(0u), std::optional<bool>(false));
    EXPECT_EQ(PortalSystemTheme::fromColorScheme(std::nullopt), std::nullopt);
}
