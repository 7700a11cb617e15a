/*
 * Checks the theme from its raw colours up to rendered pixels: the two colour sets against a
 * literal table, then the scheme, text styles, palette and window colours derived from them, and
 * last live widgets and fonts. Most derived roles are compared with their source colour in the
 * same theme, so the exact values rest on the table. buildTheme takes a brightness and returns a
 * value, whereas the Manager and the font language are state shared by the whole process, so the
 * tests that change them finish on light and on "en".
 */
#include "kit_test_util.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Colours are 0xAARRGGBB, alpha first: 0x142F5BEA is the blue 2F5BEA at alpha 20 of 255, not an
// opaque colour.
struct PaletteRow {
    const char* name;
    QRgb light;
    QRgb dark;
};

// The palette as the application's visual language defines it.
const PaletteRow kPalette[] = {
    {"pageBg", 0xFFFFFFFF, 0xFF0C0C0C},          {"cardBg", 0xFFFFFFFF, 0xFF111111},
    {"hairline", 0xFFECEDF0, 0xFF292929},        {"fieldStroke", 0xFFE1E3E8, 0xFF333333},
    {"textStrong", 0xFF0C0C0C, 0xFFF4F4F4},      {"textBody", 0xFF4B5563, 0xFFAAAAAA},
    {"textMuted", 0xFF6B7280, 0xFF7C7C7C},       {"brandSoft", 0xFFEEF2FF, 0xFF172036},
    {"onBrandSoft", 0xFF1E3A9E, 0xFFA9C2FF},     {"guestBubble", 0xFFF5F6F8, 0xFF181818},
    {"guestBubbleText", 0xFF0C0C0C, 0xFFF4F4F4}, {"staffBubble", 0xFF2F5BEA, 0xFF2F5BEA},
    {"staffBubbleText", 0xFFFFFFFF, 0xFFFFFFFF}, {"aiBubble", 0xFFEEF2FF, 0xFF172036},
    {"aiBubbleText", 0xFF1E3A9E, 0xFFD6E2FF},    {"amberBubble", 0xFFFFF8DB, 0xFF29230F},
    {"amberBubbleText", 0xFF0C0C0C, 0xFFF4F4F4}, {"amberBubbleEdge", 0xFFF5E3A3, 0xFF4A3F17},
    {"flame", 0xFFFF6A3D, 0xFFFF6A3D},           {"nightInk", 0xFF0B1220, 0xFF0C0C0C},
    {"positiveBright", 0xFF12B76A, 0xFF32D583},  {"positive", 0xFF067647, 0xFF32D583},
    {"danger", 0xFFD92D20, 0xFFF97066},          {"onPositive", 0xFFFFFFFF, 0xFF0C0C0C},
    {"onDanger", 0xFFFFFFFF, 0xFF0C0C0C},        {"warning", 0xFFB54708, 0xFFFDB022},
    {"subtleFill", 0xFFF5F6F8, 0xFF1B1B1B},      {"filterActiveBg", 0x142F5BEA, 0xFF1B1B1B},
    {"navBg", 0xFFFFFFFF, 0xFF0C0C0C},           {"navHover", 0xFFF5F6F8, 0xFF1B1B1B},
    {"navIcon", 0xFF6B7280, 0xFFA9A9A9},         {"chipSelectedBg", 0x1A2F5BEA, 0xFF262626},
    {"chipSelectedEdge", 0x00000000, 0xFF333333}, {"chipSelectedText", 0xFF2F5BEA, 0xFFFFFFFF},
    {"navEdge", 0xFFECEDF0, 0xFF252525},         {"inputFill", 0xFFF5F6F8, 0xFF181818},
    {"chatBg", 0xFFFFFFFF, 0xFF070707},          {"headerBg", 0xFFFFFFFF, 0xFF0C0C0C},
};

TEST(ChatColorsTest, BothPalettesHoldThe38ColoursInOrder)
{
    const auto& fields = ChatColors::fields();
    // Has to stop the test rather than just fail: the loop indexes kPalette by the size of fields,
    // and a longer field list would read past the table's end.
    ASSERT_EQ(std::size(kPalette), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(kPalette[i].name);
        EXPECT_STREQ(fields[i].name, kPalette[i].name);
        // Each field carries a pointer to a ChatColors member, so one entry reads the same colour
        // from both palettes. rgba() keeps the alpha; rgb() would turn the translucent entries
        // opaque and hide a wrong one.
        EXPECT_EQ((ChatColors::light().*fields[i].member).rgba(), kPalette[i].light);
        EXPECT_EQ((ChatColors::dark().*fields[i].member).rgba(), kPalette[i].dark);
    }
}

TEST(ChatColorsTest, LerpInterpolatesEveryChannelOfEveryColour)
{
    const ChatColors& l = ChatColors::light();
    const ChatColors& d = ChatColors::dark();
    // With no target there is nothing to move towards, so the colours come back as they were even
    // at 0.7.
    EXPECT_EQ(l.lerp(nullptr, 0.7), l);
    EXPECT_EQ(l.lerp(&d, 0.0), l);
    EXPECT_EQ(l.lerp(&d, 1.0), d);
    // At the midpoint an odd channel sum lands on a half and is expected to round up: alpha 0 to
    // 255 gives 127.5, hence 128.
    const ChatColors mid = l.lerp(&d, 0.5);
    // pageBg 0xFFFFFFFF -> 0xFF0C0C0C: 255 + (12 - 255) / 2 = 133.5, rounded.
    EXPECT_EQ(mid.pageBg.rgba(), qRgba(134, 134, 134, 255));
    // Alpha interpolates too: chipSelectedEdge goes from transparent to opaque.
    EXPECT_EQ(mid.chipSelectedEdge.alpha(), 128);
    // Colours no screen reads interpolate like the others.
    EXPECT_EQ(mid.flame, l.flame);
    // Flame is the same in both palettes and cannot show a skipped colour, but these two can: the
    // blue of amberBubble goes from 219 to 15, so halfway it must be near 117.
    EXPECT_NE(mid.amberBubble, l.amberBubble);
    EXPECT_NE(mid.nightInk, l.nightInk);
}

// Two builds for one brightness must agree part by part; anything carried over from the first call
// into the second would show up as a difference.
TEST(ThemeTest, BuildThemeIsPure)
{
    for (auto b : {theme::Brightness::Light, theme::Brightness::Dark}) {
        const theme::Theme a = theme::buildTheme(b);
        const theme::Theme c = theme::buildTheme(b);
        EXPECT_EQ(a.cc, c.cc);
        EXPECT_EQ(a.cs, c.cs);
        EXPECT_EQ(a.tt, c.tt);
        EXPECT_EQ(a.styleSheet, c.styleSheet);
        EXPECT_EQ(a.palette, c.palette);
        EXPECT_EQ(a.bars, c.bars);
    }
}

TEST(ThemeTest, ColourSchemeTakesItsRolesFromThePalette)
{
    for (auto b : {theme::Brightness::Light, theme::Brightness::Dark}) {
        const theme::Theme t = theme::buildTheme(b);
        const ChatColors& cc = t.cc;
        SCOPED_TRACE(t.isDark() ? "dark" : "light");
        // Primary is checked against literals because its dark value, 4680FF, is not a colour of
        // the palette table.
        EXPECT_EQ(t.cs.primary.rgba(), t.isDark() ? 0xFF4680FFu : 0xFF2F5BEAu);
        EXPECT_EQ(t.cs.onPrimary.rgba(), 0xFFFFFFFFu);
        EXPECT_EQ(t.cs.primaryContainer, cc.brandSoft);
        EXPECT_EQ(t.cs.secondaryContainer, cc.brandSoft);
        EXPECT_EQ(t.cs.onPrimaryContainer, cc.onBrandSoft);
        EXPECT_EQ(t.cs.onSecondaryContainer, cc.onBrandSoft);
        EXPECT_EQ(t.cs.surface, cc.cardBg);
        EXPECT_EQ(t.cs.onSurface, cc.textStrong);
        EXPECT_EQ(t.cs.onSurfaceVariant, cc.textBody);
        EXPECT_EQ(t.cs.surfaceContainerHighest, cc.subtleFill);
        EXPECT_EQ(t.cs.error, cc.danger);
        EXPECT_EQ(t.cs.outline, cc.fieldStroke);
        EXPECT_EQ(t.cs.outlineVariant, cc.hairline);
        // Only the dark pass can tell these two apart: pageBg and cardBg are both white in light,
        // but 0C0C0C and 111111 in dark.
        EXPECT_EQ(t.palette.color(QPalette::Window), cc.pageBg);
        EXPECT_EQ(t.palette.color(QPalette::Base), cc.cardBg);
    }
    // The dark primary is lighter, the staff bubble keeps the brand blue.
    const theme::Theme dark = theme::buildTheme(theme::Brightness::Dark);
    EXPECT_EQ(dark.cc.staffBubble.rgba(), 0xFF2F5BEAu);
    // A selected tab chip has no visible border in light.
    EXPECT_EQ(ChatColors::light().chipSelectedEdge.alpha(), 0);
}

TEST(ThemeTest, TextStyles)
{
    const theme::TextTheme tt = theme::buildTheme(theme::Brightness::Light).tt;
    struct Case {
        const char* name;
        theme::TextStyle style;
        int weight;
        double spacing;
    } cases[] = {
        {"titleLarge", tt.titleLarge, 700, -0.3}, {"titleMedium", tt.titleMedium, 600, -0.1},
        {"titleSmall", tt.titleSmall, 600, 0.1},  {"labelLarge", tt.labelLarge, 600, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.style.weight, c.weight);
        // Compares within a few rounding steps of a double, as -0.3 and 0.1 have no exact binary
        // form.
        EXPECT_DOUBLE_EQ(c.style.letterSpacing, c.spacing);
    }
    EXPECT_DOUBLE_EQ(tt.bodyMedium.height, 1.38);
    EXPECT_DOUBLE_EQ(tt.bodyLarge.height, 1.4);
    EXPECT_EQ(tt.bodyMedium.color, ChatColors::light().textStrong);
    EXPECT_EQ(tt.displayLarge.color, ChatColors::light().textStrong);
    // Text styles carry a colour, so they depend on the brightness: textStrong is 0C0C0C in light
    // and F4F4F4 in dark.
    EXPECT_EQ(theme::buildTheme(theme::Brightness::Dark).tt.bodyMedium.color, ChatColors::dark().textStrong);
}

TEST(ThemeTest, SystemBarsAndDesktopColours)
{
    const auto light = theme::systemBars(false);
    const auto dark = theme::systemBars(true);
    EXPECT_EQ(light.statusBarColor.alpha(), 0);
    EXPECT_TRUE(light.statusBarIconsDark);
    EXPECT_EQ(light.navigationBarColor.rgba(), 0xFFFFFFFFu);
    EXPECT_FALSE(dark.navigationBarIconsDark);
    EXPECT_EQ(dark.navigationBarColor.rgba(), 0xFF0C0C0Cu);
    EXPECT_EQ(dark.navigationBarDividerColor.alpha(), 0);
    EXPECT_FALSE(dark.enforceContrast);

    // Dark is the telling case: navBg and cardBg are both white in light, so a title bar and card
    // swapped there would go unnoticed.
    const theme::Theme t = theme::buildTheme(theme::Brightness::Dark);
    const theme::DesktopColors d = theme::desktopColors(t);
    EXPECT_TRUE(d.dark);
    EXPECT_EQ(d.titleBar, t.cc.navBg);
    EXPECT_EQ(d.captionText, t.cc.textStrong);
    EXPECT_EQ(d.card, t.cc.cardBg);
    EXPECT_EQ(d.border, t.cc.hairline);
    EXPECT_EQ(d.title, t.cc.textStrong);
    EXPECT_EQ(d.body, t.cc.textBody);
    EXPECT_EQ(d.muted, t.cc.textMuted);
    // The pill inverts the card: it is filled with the strong text colour and lettered in the
    // card's, F4F4F4 under 111111 in dark.
    EXPECT_EQ(d.pill, t.cc.textStrong);
    EXPECT_EQ(d.pillText, t.cc.cardBg);
}

// Renders the widget into an image, so nothing covering it on screen matters. The point is in
// image pixels, which match widget coordinates at a device pixel ratio of 1.
QRgb pixelAt(QWidget& w, QPoint p) { return w.grab().toImage().pixel(p); }

TEST(ThemeTest, SwitchingTheBrightnessRestylesOpenWidgets)
{
    // Sets a known start, since the manager is shared with other tests: were dark already in
    // force, the switch below would be no change and would not be counted.
    theme::Manager::I().setBrightness(theme::Brightness::Light);
    QLineEdit edit;
    edit.resize(200, 44);
    edit.show();
    QPushButton button("Save");
    button.resize(120, 42);
    button.show();
    // The point is the middle of the 200 by 44 field, which is empty, so the fill is read and no
    // glyph.
    EXPECT_EQ(pixelAt(edit, {100, 22}), ChatColors::light().inputFill.rgb());
    EXPECT_EQ(pixelAt(button, {60, 21}), QColor(theme::kBrandBlue).rgb());

    int changes = 0;
    QObject::connect(&theme::Manager::I(), &theme::Manager::changed, [&] { ++changes; });
    {
        // Dark holds for this block and light returns at its closing brace. Each is a change of
        // its own, so the count is 1 inside and 2 after. The widgets are not touched in between;
        // their new colours come from the switch alone.
        kittest::ScopedBrightness dark(theme::Brightness::Dark);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(ThemeX::cc(), ChatColors::dark());
        EXPECT_EQ(ThemeX::cs().primary.rgba(), 0xFF4680FFu);
        EXPECT_EQ(pixelAt(edit, {100, 22}), ChatColors::dark().inputFill.rgb());
        EXPECT_EQ(pixelAt(button, {60, 21}), QColor(0xFF4680FF).rgb());
    }
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(ThemeX::cc(), ChatColors::light());
    // Putting the brightness in force again changes nothing.
    theme::Manager::I().setBrightness(theme::Brightness::Light);
    EXPECT_EQ(changes, 2);
}

TEST(ThemeTest, InterIsLoadedFromTheAssets)
{
    EXPECT_TRUE(theme::loadFonts());
    EXPECT_EQ(theme::fontFamily(), QStringLiteral("Inter"));
    const QFont f = theme::font(13, 600, 0.4);
    EXPECT_EQ(f.family(), QStringLiteral("Inter"));
    EXPECT_EQ(f.weight(), QFont::DemiBold);
    // The size passed in becomes three quarters of it in points: 13 gives 9.75.
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 13 * 0.75);
}

TEST(ThemeTest, FontsNameTheFacesOfEveryScriptWithTheLanguagesOwnFirst)
{
    struct Case {
        const char* lang;
        const char* first;
        const char* cjk;
    };
    // Bengali and Hindi put their own script's face ahead of Inter. Japanese and Korean keep Inter
    // first and change the CJK face instead, because Han characters share code points across
    // languages but differ in shape.
    const Case cases[] = {
        {"en", "Inter", "Noto Sans CJK SC"},           {"ar", "Inter", "Noto Sans CJK SC"},
        {"zh", "Inter", "Noto Sans CJK SC"},           {"ja", "Inter", "Noto Sans CJK JP"},
        {"ko", "Inter", "Noto Sans CJK KR"},           {"bn", "Noto Sans Bengali", "Noto Sans CJK SC"},
        {"hi", "Noto Sans Devanagari", "Noto Sans CJK SC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        const QStringList families = theme::fontFamilies(QString::fromLatin1(c.lang));
        EXPECT_EQ(families.first(), QString::fromLatin1(c.first));
        EXPECT_TRUE(families.contains(QString::fromLatin1(c.cjk)));
        // A face brought to the front must be moved, not copied: for "bn" the Bengali face leads
        // the list and still occurs once.
        for (const char* face : {"Inter", "Noto Sans Arabic", "Noto Sans Hebrew", "Noto Sans Bengali",
                                 "Noto Sans Devanagari", "Noto Sans Thai", "Noto Color Emoji"})
            EXPECT_EQ(families.count(QString::fromLatin1(face)), 1) << face;
        // List equality includes the order, so a font made earlier must end up with exactly the
        // language's own fallback sequence.
        EXPECT_EQ(theme::fontForLanguage(theme::font(12, 700), QString::fromLatin1(c.lang)).families(), families);
    }
    // The application's fonts follow the language put in force.
    theme::setFontLanguage("ja");
    // font() is given no language here, so the Japanese face can only come from the setting made
    // just before.
    EXPECT_TRUE(theme::font(14).families().contains("Noto Sans CJK JP"));
    EXPECT_EQ(QApplication::font().families(), theme::fontFamilies("ja"));
    // The language is process-wide and would outlive this test, so it is set back to "en", which
    // also shows that a second switch takes effect.
    theme::setFontLanguage("en");
    EXPECT_EQ(theme::font(14).families(), theme::fontFamilies("en"));
}

} // namespace
