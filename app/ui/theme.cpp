/*
 * Turns two fixed colour tables into complete light and dark themes and puts one of them on the
 * application. Data flows one way: the colour table gives ChatColors, which feeds the colour
 * scheme, text styles, palette and style sheet in buildTheme(). The Manager builds both themes
 * once and applies the chosen one, while ThemeX and roleColor() read whichever is current. Fonts
 * follow a separate path: setFontLanguage() stores the language and font() derives the family list
 * from it. Widgets name a colour role or kind as a dynamic property that the style sheet matches.
 */
#include "ui/theme.h"

#include "base/assets.h"
#include "ui/theme_style.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// ChatColors

namespace {

using F = ChatColors::Field;

// Paired with kValues by index, so a field must be added or moved at the same place in both
// tables. std::array accepts too few entries and zero-fills the rest, which would leave a null
// name and member here. The names are also what roleColor() looks up.
const std::array<F, ChatColors::kCount> kFields{{
    {"pageBg", &ChatColors::pageBg},
    {"cardBg", &ChatColors::cardBg},
    {"hairline", &ChatColors::hairline},
    {"fieldStroke", &ChatColors::fieldStroke},
    {"textStrong", &ChatColors::textStrong},
    {"textBody", &ChatColors::textBody},
    {"textMuted", &ChatColors::textMuted},
    {"brandSoft", &ChatColors::brandSoft},
    {"onBrandSoft", &ChatColors::onBrandSoft},
    {"guestBubble", &ChatColors::guestBubble},
    {"guestBubbleText", &ChatColors::guestBubbleText},
    {"staffBubble", &ChatColors::staffBubble},
    {"staffBubbleText", &ChatColors::staffBubbleText},
    {"aiBubble", &ChatColors::aiBubble},
    {"aiBubbleText", &ChatColors::aiBubbleText},
    {"amberBubble", &ChatColors::amberBubble},
    {"amberBubbleText", &ChatColors::amberBubbleText},
    {"amberBubbleEdge", &ChatColors::amberBubbleEdge},
    {"flame", &ChatColors::flame},
    {"nightInk", &ChatColors::nightInk},
    {"positiveBright", &ChatColors::positiveBright},
    {"positive", &ChatColors::positive},
    {"danger", &ChatColors::danger},
    {"onPositive", &ChatColors::onPositive},
    {"onDanger", &ChatColors::onDanger},
    {"warning", &ChatColors::warning},
    {"subtleFill", &ChatColors::subtleFill},
    {"filterActiveBg", &ChatColors::filterActiveBg},
    {"navBg", &ChatColors::navBg},
    {"navHover", &ChatColors::navHover},
    {"navIcon", &ChatColors::navIcon},
    {"chipSelectedBg", &ChatColors::chipSelectedBg},
    {"chipSelectedEdge", &ChatColors::chipSelectedEdge},
    {"chipSelectedText", &ChatColors::chipSelectedText},
    {"navEdge", &ChatColors::navEdge},
    {"inputFill", &ChatColors::inputFill},
    {"chatBg", &ChatColors::chatBg},
    {"headerBg", &ChatColors::headerBg},
}};

// Light and dark values in field order.
constexpr std::array<std::pair<QRgb, QRgb>, ChatColors::kCount> kValues{{
    {0xFFFFFFFF, 0xFF0C0C0C}, // pageBg
    {0xFFFFFFFF, 0xFF111111}, // cardBg
    {0xFFECEDF0, 0xFF292929}, // hairline
    {0xFFE1E3E8, 0xFF333333}, // fieldStroke
    {0xFF0C0C0C, 0xFFF4F4F4}, // textStrong
    {0xFF4B5563, 0xFFAAAAAA}, // textBody
    {0xFF6B7280, 0xFF7C7C7C}, // textMuted
    {0xFFEEF2FF, 0xFF172036}, // brandSoft
    {0xFF1E3A9E, 0xFFA9C2FF}, // onBrandSoft
    {0xFFF5F6F8, 0xFF181818}, // guestBubble
    {0xFF0C0C0C, 0xFFF4F4F4}, // guestBubbleText
    {0xFF2F5BEA, 0xFF2F5BEA}, // staffBubble
    {0xFFFFFFFF, 0xFFFFFFFF}, // staffBubbleText
    {0xFFEEF2FF, 0xFF172036}, // aiBubble
    {0xFF1E3A9E, 0xFFD6E2FF}, // aiBubbleText
    {0xFFFFF8DB, 0xFF29230F}, // amberBubble
    {0xFF0C0C0C, 0xFFF4F4F4}, // amberBubbleText
    {0xFFF5E3A3, 0xFF4A3F17}, // amberBubbleEdge
    {0xFFFF6A3D, 0xFFFF6A3D}, // flame
    {0xFF0B1220, 0xFF0C0C0C}, // nightInk
    {0xFF12B76A, 0xFF32D583}, // positiveBright
    {0xFF067647, 0xFF32D583}, // positive
    {0xFFD92D20, 0xFFF97066}, // danger
    {0xFFFFFFFF, 0xFF0C0C0C}, // onPositive
    {0xFFFFFFFF, 0xFF0C0C0C}, // onDanger
    {0xFFB54708, 0xFFFDB022}, // warning
    {0xFFF5F6F8, 0xFF1B1B1B}, // subtleFill
    {0x142F5BEA, 0xFF1B1B1B}, // filterActiveBg
    {0xFFFFFFFF, 0xFF0C0C0C}, // navBg
    {0xFFF5F6F8, 0xFF1B1B1B}, // navHover
    {0xFF6B7280, 0xFFA9A9A9}, // navIcon
    {0x1A2F5BEA, 0xFF262626}, // chipSelectedBg
    {0x00000000, 0xFF333333}, // chipSelectedEdge
    {0xFF2F5BEA, 0xFFFFFFFF}, // chipSelectedText
    {0xFFECEDF0, 0xFF252525}, // navEdge
    {0xFFF5F6F8, 0xFF181818}, // inputFill
    {0xFFFFFFFF, 0xFF070707}, // chatBg
    {0xFFFFFFFF, 0xFF0C0C0C}, // headerBg
}};

// fromRgba() keeps the alpha byte, which a QColor built straight from a QRgb would drop. The light
// filterActiveBg, 0x142F5BEA, therefore stays a tint with alpha 20 of 255.
ChatColors makePalette(bool dark)
{
    ChatColors cc;
    for (int i = 0; i < ChatColors::kCount; ++i)
        cc.*(kFields[i].member) = QColor::fromRgba(dark ? kValues[i].second : kValues[i].first);
    return cc;
}

int lerpChannel(int a, int b, double t)
{
    // Rounds to the nearest step: from 0 to 255 at 0.5 gives 127.5 and so 128. The clamp keeps a t
    // outside 0 to 1 from leaving the channel's range; at 1.2 the same pair gives 306, held at
    // 255.
    return std::clamp(int(std::lround(a + (b - a) * t)), 0, 255);
}

} // namespace

const std::array<ChatColors::Field, ChatColors::kCount>& ChatColors::fields() { return kFields; }

// Built on first use and kept for the run, so the reference stays valid and later calls cost
// nothing.
const ChatColors& ChatColors::light()
{
    static const ChatColors palette = makePalette(false);
    return palette;
}

const ChatColors& ChatColors::dark()
{
    static const ChatColors palette = makePalette(true);
    return palette;
}

ChatColors ChatColors::lerp(const ChatColors* other, double t) const
{
    // With nothing to blend towards, the palette comes back unchanged whatever t is.
    if (!other)
        return *this;
    ChatColors out;
    for (const auto& f : kFields) {
        const QRgb a = (this->*f.member).rgba();
        const QRgb b = (other->*f.member).rgba();
        // Alpha is blended like the other channels and the colours are not premultiplied. Halfway
        // from the light chipSelectedEdge (0x00000000) to the dark one (0xFF333333) is a grey of
        // 26 with alpha 128.
        out.*f.member = QColor(lerpChannel(qRed(a), qRed(b), t), lerpChannel(qGreen(a), qGreen(b), t),
                               lerpChannel(qBlue(a), qBlue(b), t), lerpChannel(qAlpha(a), qAlpha(b), t));
    }
    return out;
}

bool ChatColors::operator==(const ChatColors& other) const
{
    // Compares 8-bit channel values, because QColor's own comparison also looks at how the colour
    // is stored and could tell apart two that paint alike.
    return std::all_of(kFields.begin(), kFields.end(),
                       [&](const Field& f) { return (this->*f.member).rgba() == (other.*f.member).rgba(); });
}

namespace theme {

// ---------------------------------------------------------------------------
// Colour scheme, text styles, system bars

bool ColorScheme::operator==(const ColorScheme& o) const
{
    // The colours that count in the comparison. One added to the scheme must be listed here too,
    // or two schemes differing in it alone would compare equal.
    const QColor ColorScheme::*all[] = {
        &ColorScheme::primary, &ColorScheme::onPrimary, &ColorScheme::primaryContainer,
        &ColorScheme::onPrimaryContainer, &ColorScheme::secondary, &ColorScheme::onSecondary,
        &ColorScheme::secondaryContainer, &ColorScheme::onSecondaryContainer, &ColorScheme::tertiary,
        &ColorScheme::onTertiary, &ColorScheme::error, &ColorScheme::onError, &ColorScheme::errorContainer,
        &ColorScheme::onErrorContainer, &ColorScheme::surface, &ColorScheme::onSurface,
        &ColorScheme::onSurfaceVariant, &ColorScheme::surfaceContainerHighest, &ColorScheme::outline,
        &ColorScheme::outlineVariant, &ColorScheme::inverseSurface, &ColorScheme::onInverseSurface,
        &ColorScheme::inversePrimary, &ColorScheme::shadow, &ColorScheme::scrim};
    if (brightness != o.brightness)
        return false;
    for (auto m : all)
        if ((this->*m).rgba() != (o.*m).rgba())
            return false;
    return true;
}

// A QFont has no place for the colour or the line height, so whoever uses the style must apply
// those two separately.
QFont TextStyle::font() const { return theme::font(size, weight, letterSpacing); }

// This and the following three return a changed copy and leave the original alone, so they can be
// chained and used on the shared styles of the current theme.
TextStyle TextStyle::withSize(double px) const
{
    TextStyle s = *this;
    s.size = px;
    return s;
}

TextStyle TextStyle::withWeight(int w) const
{
    TextStyle s = *this;
    s.weight = w;
    return s;
}

TextStyle TextStyle::withColor(QColor c) const
{
    TextStyle s = *this;
    s.color = c;
    return s;
}

TextStyle TextStyle::withLetterSpacing(double ls) const
{
    TextStyle s = *this;
    s.letterSpacing = ls;
    return s;
}

bool TextStyle::operator==(const TextStyle& o) const
{
    // Sizes, spacing and height are compared exactly, with no tolerance, so a value reached by
    // arithmetic may differ from the same value written out.
    return size == o.size && weight == o.weight && letterSpacing == o.letterSpacing && height == o.height
        && color.rgba() == o.color.rgba();
}

bool TextTheme::operator==(const TextTheme& o) const
{
    return displayLarge == o.displayLarge && displayMedium == o.displayMedium && displaySmall == o.displaySmall
        && headlineLarge == o.headlineLarge && headlineMedium == o.headlineMedium
        && headlineSmall == o.headlineSmall && titleLarge == o.titleLarge && titleMedium == o.titleMedium
        && titleSmall == o.titleSmall && bodyLarge == o.bodyLarge && bodyMedium == o.bodyMedium
        && bodySmall == o.bodySmall && labelLarge == o.labelLarge && labelMedium == o.labelMedium
        && labelSmall == o.labelSmall;
}

// Dark icons go with the light theme and the reverse. The navigation bar's two colours equal the
// palette's navBg values and are written out again here, so a change to one needs the other.
SystemBarStyle systemBars(bool dark)
{
    SystemBarStyle s;
    s.statusBarColor = QColor(Qt::transparent);
    s.statusBarIconsDark = !dark;
    s.navigationBarColor = QColor::fromRgba(dark ? 0xFF0C0C0C : 0xFFFFFFFF);
    s.navigationBarIconsDark = !dark;
    s.navigationBarDividerColor = QColor(Qt::transparent);
    s.enforceContrast = false;
    return s;
}

namespace {

// cc must be the palette of the same brightness, since the roles below come partly from b and
// partly from cc; a mismatched pair would mix light and dark colours.
ColorScheme makeScheme(Brightness b, const ChatColors& cc)
{
    const bool dark = b == Brightness::Dark;
    auto c = [](QRgb v) { return QColor::fromRgba(v); };
    ColorScheme s;
    s.brightness = b;
    // The roles that the tonal generation from the brand seed gives and that
    // the palette does not override.
    s.secondary = c(dark ? 0xFFC1C5DD : 0xFF595E72);
    s.onSecondary = c(dark ? 0xFF2B3042 : 0xFFFFFFFF);
    s.tertiary = c(dark ? 0xFFE3BADA : 0xFF75546F);
    s.onTertiary = c(dark ? 0xFF43273F : 0xFFFFFFFF);
    s.onError = c(dark ? 0xFF690005 : 0xFFFFFFFF);
    s.errorContainer = c(dark ? 0xFF93000A : 0xFFFFDAD6);
    s.onErrorContainer = c(dark ? 0xFFFFDAD6 : 0xFF410002);
    s.inverseSurface = c(dark ? 0xFFE3E1E9 : 0xFF2F3036);
    s.onInverseSurface = c(dark ? 0xFF2F3036 : 0xFFF1F0F7);
    s.inversePrimary = c(dark ? 0xFF2C54D3 : 0xFFB5C4FF);
    s.shadow = c(0xFF000000);
    s.scrim = c(0xFF000000);
    // Overrides from the palette.
    s.primary = c(dark ? 0xFF4680FF : kBrandBlue);
    s.onPrimary = c(0xFFFFFFFF);
    s.primaryContainer = cc.brandSoft;
    s.secondaryContainer = cc.brandSoft;
    s.onPrimaryContainer = cc.onBrandSoft;
    s.onSecondaryContainer = cc.onBrandSoft;
    s.surface = cc.cardBg;
    s.onSurface = cc.textStrong;
    s.onSurfaceVariant = cc.textBody;
    s.surfaceContainerHighest = cc.subtleFill;
    s.error = cc.danger;
    s.outline = cc.fieldStroke;
    s.outlineVariant = cc.hairline;
    return s;
}

// The bodyLarge and bodyMedium styles pass a line height; the rest of the scale leaves it at 0.
TextStyle ts(double size, int weight, double ls, QColor color, double height = 0)
{
    TextStyle t;
    t.size = size;
    t.weight = weight;
    t.letterSpacing = ls;
    t.color = color;
    t.height = height;
    return t;
}

// The whole scale is in the strong text colour. A quieter text takes its colour from withColor()
// or from a colour role on the widget.
TextTheme makeTextTheme(const ChatColors& cc)
{
    // The Material 3 type scale with the application's weights and spacing.
    const QColor c = cc.textStrong;
    TextTheme t;
    t.displayLarge = ts(57, 400, -0.25, c);
    t.displayMedium = ts(45, 400, 0, c);
    t.displaySmall = ts(36, 400, 0, c);
    t.headlineLarge = ts(32, 400, 0, c);
    t.headlineMedium = ts(28, 400, 0, c);
    t.headlineSmall = ts(24, 400, 0, c);
    t.titleLarge = ts(22, 700, -0.3, c);
    t.titleMedium = ts(16, 600, -0.1, c);
    t.titleSmall = ts(14, 600, 0.1, c);
    t.bodyLarge = ts(16, 400, 0.5, c, 1.4);
    t.bodyMedium = ts(14, 400, 0.25, c, 1.38);
    t.bodySmall = ts(12, 400, 0.4, c);
    t.labelLarge = ts(14, 600, 0.1, c);
    t.labelMedium = ts(12, 500, 0.5, c);
    t.labelSmall = ts(11, 500, 0.5, c);
    return t;
}

// Unlike the function of the same name above, this one fills Qt's own palette, which serves
// widgets and parts that the style sheet has no rule for.
QPalette makePalette(const ChatColors& cc, const ColorScheme& cs, bool dark)
{
    QPalette p;
    // Setting a role without a group sets it for the active, inactive and disabled states at once,
    // so the disabled colours further down must come after these calls.
    auto all = [&p](QPalette::ColorRole role, const QColor& c) { p.setColor(role, c); };
    all(QPalette::Window, cc.pageBg);
    all(QPalette::WindowText, cc.textStrong);
    all(QPalette::Base, cc.cardBg);
    all(QPalette::AlternateBase, cc.subtleFill);
    all(QPalette::Text, cc.textStrong);
    all(QPalette::Button, cc.cardBg);
    all(QPalette::ButtonText, cc.textStrong);
    all(QPalette::BrightText, cc.danger);
    all(QPalette::Highlight, cs.primary);
    all(QPalette::HighlightedText, cs.onPrimary);
    // Tooltips are dark in both themes, which is why their text can be plain white in both.
    all(QPalette::ToolTipBase, QColor::fromRgba(dark ? 0xFF262626 : 0xFF0B1220));
    all(QPalette::ToolTipText, QColor(Qt::white));
    all(QPalette::PlaceholderText, cc.textMuted);
    all(QPalette::Link, cs.primary);
    all(QPalette::LinkVisited, cs.primary);
    all(QPalette::Light, cc.cardBg);
    all(QPalette::Midlight, cc.subtleFill);
    all(QPalette::Mid, cc.fieldStroke);
    all(QPalette::Dark, cc.hairline);
    // Black with an alpha of 128 is about half opaque, and with 20 about 8 percent, so shadows are
    // much fainter on light surfaces.
    all(QPalette::Shadow, QColor(0, 0, 0, dark ? 128 : 20));
    QColor disabledText = cc.textStrong;
    // Disabled text is the strong text at 38 percent opacity, so it takes on some of whatever
    // background it lies on.
    disabledText.setAlphaF(0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

bool g_animations = true;

} // namespace

// The order matters: the scheme and the text styles need the palette colours, and the Qt palette
// and the style sheet need both colours and scheme. The application itself is not touched;
// Manager::apply() does that.
Theme buildTheme(Brightness brightness)
{
    const bool dark = brightness == Brightness::Dark;
    Theme t;
    t.brightness = brightness;
    t.cc = dark ? ChatColors::dark() : ChatColors::light();
    t.cs = makeScheme(brightness, t.cc);
    t.tt = makeTextTheme(t.cc);
    t.bars = systemBars(dark);
    t.palette = makePalette(t.cc, t.cs, dark);
    t.styleSheet = styleSheetFor(t.cc, t.cs);
    return t;
}

DesktopColors desktopColors(const Theme& t)
{
    DesktopColors d;
    d.dark = t.cs.brightness == Brightness::Dark;
    d.titleBar = t.cc.navBg;
    d.captionText = t.cc.textStrong;
    d.card = t.cc.cardBg;
    d.border = t.cc.hairline;
    d.title = t.cc.textStrong;
    d.body = t.cc.textBody;
    d.muted = t.cc.textMuted;
    // The pill swaps text and card colours to stand out: near black with white text in the light
    // theme, near white with dark text in the dark one.
    d.pill = t.cc.textStrong;
    d.pillText = t.cc.cardBg;
    return d;
}

// ---------------------------------------------------------------------------
// Fonts

namespace {
bool g_fontsLoaded = false;
}

// One attempt is made per run, and later calls return its result even if it failed. The first call
// needs the application object, without which Qt's font database cannot be used. True means that
// at least one face loaded, not that all four did.
bool loadFonts()
{
    static bool tried = false;
    if (tried)
        return g_fontsLoaded;
    tried = true;
    for (const char* face : {"Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf"}) {
        const QString file = assets::path(QStringLiteral("assets/fonts/") + QLatin1String(face));
        if (QFontDatabase::addApplicationFont(file) >= 0)
            g_fontsLoaded = true;
    }
    return g_fontsLoaded;
}

QString fontFamily()
{
    // Settled once: later changes of the application's font, including those made in this file, do
    // not alter the fallback family.
    static const QString family = [] {
        loadFonts();
        return QFontDatabase::families().contains(QStringLiteral("Inter")) ? QStringLiteral("Inter")
                                                                           : QApplication::font().family();
    }();
    return family;
}

namespace {
QString g_fontLanguage = QStringLiteral("en");
}

QStringList fontFamilies(const QString& lang)
{
    // Chinese, Japanese and Korean share code points for characters they draw differently, so the
    // language picks the face. Languages other than "ja" and "ko" get the simplified Chinese one.
    QString cjk = QStringLiteral("Noto Sans CJK SC");
    if (lang == QLatin1String("ja"))
        cjk = QStringLiteral("Noto Sans CJK JP");
    else if (lang == QLatin1String("ko"))
        cjk = QStringLiteral("Noto Sans CJK KR");
    QStringList families{fontFamily(),
                         QStringLiteral("Noto Sans Arabic"),
                         QStringLiteral("Noto Sans Hebrew"),
                         QStringLiteral("Noto Sans Bengali"),
                         QStringLiteral("Noto Sans Devanagari"),
                         QStringLiteral("Noto Sans Thai"),
                         cjk,
                         QStringLiteral("Noto Color Emoji")};
    // Bengali and Devanagari are shaped only by a face with their OpenType
    // tables, and Qt tries the listed faces in order for them, warning
    // ("OpenType support missing") for each one ahead that lacks the tables.
    // Their own face goes first: their texts and line heights come from it,
    // the Latin letters it lacks still from the base font.
    const QString own = lang == QLatin1String("bn")   ? QStringLiteral("Noto Sans Bengali")
                        : lang == QLatin1String("hi") ? QStringLiteral("Noto Sans Devanagari")
                                                      : QString();
    // For "hi" the Devanagari face moves from index 4 to the front and the base font becomes
    // second. For languages other than "bn" and "hi" the name is empty and the base font stays
    // first.
    if (!own.isEmpty())
        families.move(families.indexOf(own), 0);
    return families;
}

QFont fontForLanguage(QFont base, const QString& lang)
{
    // Replaces just the family list; the size, weight and spacing of the given font stay as they
    // were.
    base.setFamilies(fontFamilies(lang));
    return base;
}

void setFontLanguage(const QString& lang)
{
    if (lang == g_fontLanguage)
        return;
    // Stored before font() is called, which rebuilds its family list from this value. Without a
    // widget application the language is still remembered for fonts made later. Fonts already
    // handed out keep their old families.
    g_fontLanguage = lang;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setFont(font(14));
}

QFont font(double px, int weight, double letterSpacing)
{
    // Kept for the language in use: every label a list builds as it scrolls
    // asks for a font.
    static QString familiesLanguage;
    static QStringList families;
    // The list is rebuilt on the first call and after a change of language; other calls share the
    // stored one.
    if (families.isEmpty() || familiesLanguage != g_fontLanguage) {
        familiesLanguage = g_fontLanguage;
        families = fontFamilies(familiesLanguage);
    }
    QFont f;
    f.setFamilies(families);
    // Sizes are logical pixels; a point is 4/3 of a pixel at the logical 96 dpi.
    f.setPointSizeF(px * 0.75);
    // The cast needs a sensible number, so a weight outside 100 to 900 is pulled to the nearer
    // end: 950 becomes 900. The size above works out as 14 px times 0.75, or 10.5 points.
    f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    // Spacing is in pixels and may be negative, as in the large title style. Zero leaves the
    // font's own spacing untouched.
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

bool animationsEnabled() { return g_animations; }
void setAnimationsEnabled(bool on) { g_animations = on; }
// Durations passed through here drop to 0 when animations are off, so callers need no branch of
// their own: 200 stays 200 or becomes 0.
int animMs(int ms) { return g_animations ? ms : 0; }

// ---------------------------------------------------------------------------
// Manager

Manager& Manager::I()
{
    static Manager* m = new Manager(); // lives for the whole run, like the application
    return *m;
}

// Both themes are built up front, so a switch of brightness merely applies a finished one.
Manager::Manager()
    : m_light(std::make_unique<Theme>(buildTheme(Brightness::Light)))
    , m_dark(std::make_unique<Theme>(buildTheme(Brightness::Dark)))
{
}

void Manager::setBrightness(Brightness brightness)
{
    const bool dark = brightness == Brightness::Dark;
    // m_applied lets the first call through even when the brightness asked for equals the initial
    // value of m_isDark; otherwise the theme would never reach the application.
    if (m_applied && dark == m_isDark)
        return;
    // Set before apply(), which works from current(). The signal comes last, so its listeners find
    // the new palette and style sheet in place.
    m_isDark = dark;
    apply();
    emit changed();
}

void Manager::apply()
{
    m_applied = true;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    installKitStyle();
    const Theme& t = current();
    QApplication::setFont(font(14));
    QApplication::setPalette(t.palette);
    app->setStyleSheet(t.styleSheet);
    // Custom-painted widgets read the palette when they paint.
    for (QWidget* w : QApplication::allWidgets())
        w->update();
}

// ---------------------------------------------------------------------------
// Roles on widgets

namespace {
void repolish(QWidget* w)
{
    // A widget not polished yet takes the property at its first polish; only
    // one already on show needs its style worked out again.
    if (!w->testAttribute(Qt::WA_WState_Polished))
        return;
    // Qt does not match style sheet rules again when a dynamic property changes. Taking the style
    // off and putting it back makes it do so.
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}
} // namespace

void setColorRole(QWidget* widget, const char* role)
{
    Q_ASSERT_X(std::any_of(kColorRoles.begin(), kColorRoles.end(),
                           [role](const char* known) { return std::strcmp(known, role) == 0; }),
               "setColorRole, a role with no rule in the style sheet", role);
    // Setting the same role again returns early and saves the costly repolish. A widget without a
    // role yields an empty value here, which differs from a role's name. The check against known
    // roles above is an assertion, so release builds skip it.
    if (widget->property("tvColor").toByteArray() == role)
        return;
    widget->setProperty("tvColor", QByteArray(role));
    repolish(widget);
}

// Works like setColorRole() on a property of its own, so a widget can have both. The kind is not
// checked against a list, and a name that no rule mentions changes nothing.
void setKind(QWidget* widget, const char* kind)
{
    if (widget->property("tvKind").toByteArray() == kind)
        return;
    widget->setProperty("tvKind", QByteArray(kind));
    repolish(widget);
}

// Carries over the font part alone; the style's colour and line height are not applied to the
// widget.
void setTextStyle(QWidget* widget, const TextStyle& style) { widget->setFont(style.font()); }

QColor roleColor(const QString& role)
{
    // Reads the theme in force now, so a stored result goes stale when the brightness changes. The
    // two scheme names are tried first, then the palette's field names; an unknown name gives the
    // body text colour instead of an error.
    const Theme& t = Manager::I().current();
    if (role == QLatin1String("primary"))
        return t.cs.primary;
    if (role == QLatin1String("onPrimary"))
        return t.cs.onPrimary;
    for (const auto& f : ChatColors::fields())
        if (role == QLatin1String(f.name))
            return t.cc.*f.member;
    return t.cc.textBody;
}

QString css(const QColor& c)
{
    // An opaque colour is written as #rrggbb. Otherwise alpha goes out as a number from 0 to 255,
    // as Qt's style sheets accept, not as the fraction used on the web: the light filterActiveBg
    // becomes rgba(47,91,234,20).
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace theme

namespace ThemeX {
// These return references into the theme current at the time of the call. Ask again at each paint,
// since a reference kept across a switch still shows the former theme's values.
const ChatColors& cc() { return theme::Manager::I().current().cc; }
const theme::ColorScheme& cs() { return theme::Manager::I().current().cs; }
const theme::TextTheme& tt() { return theme::Manager::I().current().tt; }
} // namespace ThemeX
