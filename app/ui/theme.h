#pragma once
// The application's one visual language in two brightnesses: the 38 named
// colours of ChatColors, the colour scheme and text styles built from them,
// and the Qt palette plus generated style sheet that dress the standard
// controls. Screens never keep a colour of their own for a role the palette
// names: they read ThemeX::cc() when they paint or style.
#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>

#include <array>
#include <memory>

class QWidget;
class QLabel;

namespace theme {

enum class Brightness { Light, Dark };

} // namespace theme

// The palette of the application. Fields in declaration order; the order is
// part of the contract (tables, interpolation, the runner's toast colours).
struct ChatColors {
    QColor pageBg;
    QColor cardBg;
    QColor hairline;
    QColor fieldStroke;
    QColor textStrong;
    QColor textBody;
    QColor textMuted;
    QColor brandSoft;
    QColor onBrandSoft;
    QColor guestBubble;
    QColor guestBubbleText;
    QColor staffBubble;
    QColor staffBubbleText;
    QColor aiBubble;
    QColor aiBubbleText;
    QColor amberBubble;
    QColor amberBubbleText;
    QColor amberBubbleEdge;
    QColor flame;
    QColor nightInk;
    QColor positiveBright;
    QColor positive;
    QColor danger;
    QColor onPositive;
    QColor onDanger;
    QColor warning;
    QColor subtleFill;
    QColor filterActiveBg;
    QColor navBg;
    QColor navHover;
    QColor navIcon;
    QColor chipSelectedBg;
    QColor chipSelectedEdge;
    QColor chipSelectedText;
    QColor navEdge;
    QColor inputFill;
    QColor chatBg;
    QColor headerBg;

    static constexpr int kCount = 38;
    struct Field {
        const char* name;
        QColor ChatColors::*member;
    };
    // The 38 fields with their names, in declaration order.
    static const std::array<Field, kCount>& fields();

    static const ChatColors& light();
    static const ChatColors& dark();

    // Channel-wise linear interpolation towards other at t; with no other
    // palette this palette is returned unchanged.
    ChatColors lerp(const ChatColors* other, double t) const;

    bool operator==(const ChatColors& other) const;
    bool operator!=(const ChatColors& other) const { return !(*this == other); }
};

namespace theme {

// The brand blue: seed of the colour scheme, light primary, fallback colour.
inline constexpr QRgb kBrandBlue = 0xFF2F5BEA;

// The roles of the colour scheme that the application reads.
struct ColorScheme {
    Brightness brightness = Brightness::Light;
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor surfaceContainerHighest;
    QColor outline;
    QColor outlineVariant;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor shadow;
    QColor scrim;

    bool operator==(const ColorScheme& other) const;
};

// A text style in logical pixels: size, weight, letter spacing, line height
// as a multiple of the size (0 = the font's own), and colour.
struct TextStyle {
    double size = 14;
    int weight = 400; // 100..900, as CSS
    double letterSpacing = 0;
    double height = 0;
    QColor color;

    QFont font() const;
    TextStyle withSize(double px) const;
    TextStyle withWeight(int w) const;
    TextStyle withColor(QColor c) const;
    TextStyle withLetterSpacing(double ls) const;
    bool operator==(const TextStyle& other) const;
};

struct TextTheme {
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;

    bool operator==(const TextTheme& other) const;
};

// What platforms that draw system bars would take; desktops draw none, so
// it is carried for completeness of the theme only.
struct SystemBarStyle {
    QColor statusBarColor;
    bool statusBarIconsDark = true;
    QColor navigationBarColor;
    bool navigationBarIconsDark = true;
    QColor navigationBarDividerColor;
    bool enforceContrast = false;

    bool operator==(const SystemBarStyle& other) const = default;
};

SystemBarStyle systemBars(bool dark);

// The complete theme of one brightness.
struct Theme {
    Brightness brightness = Brightness::Light;
    ChatColors cc;
    ColorScheme cs;
    TextTheme tt;
    SystemBarStyle bars;
    QPalette palette;
    QString styleSheet;

    bool isDark() const { return brightness == Brightness::Dark; }
};

// Pure: the same brightness always gives an equal theme.
Theme buildTheme(Brightness brightness);

// What the desktop integration takes from the theme in force: the main
// window's title bar and the runner's toast cards.
struct DesktopColors {
    bool dark = false;
    QColor titleBar;    // navBg
    QColor captionText; // textStrong
    QColor card;        // cardBg
    QColor border;      // hairline
    QColor title;       // textStrong
    QColor body;        // textBody
    QColor muted;       // textMuted
    QColor pill;        // textStrong
    QColor pillText;    // cardBg
};
DesktopColors desktopColors(const Theme& theme);

// The style sheet that dresses the standard controls for a palette.
QString styleSheetFor(const ChatColors& cc, const ColorScheme& cs);

// The base font of the application: "Inter" when it is available.
QString fontFamily();
// The families a font of the application looks a letter up in, in order:
// the base font, then the faces of the scripts it lacks (Noto Sans Arabic, a
// Naskh-based sans, for Arabic, Persian and Urdu; Hebrew; Bengali; Devanagari;
// Thai; one CJK face: Japanese for "ja", Korean for "ko", else Simplified
// Chinese, so each language gets its own forms of the shared characters),
// then colour emoji. Bengali and Hindi put their own script's face first.
// Named so that the face drawing a letter never depends on the system's font
// configuration; tools/deps.sh installs them.
QStringList fontFamilies(const QString& lang);
// A font as base with the families of a language, for a text written in
// that language whatever the application's (a language's native name).
QFont fontForLanguage(QFont base, const QString& lang);
// The language whose families font() uses; setting another one gives the
// application its new base font.
void setFontLanguage(const QString& lang);
// A font of the application at a size in logical pixels.
QFont font(double px, int weight = 400, double letterSpacing = 0);

// Loads the bundled Inter faces from the assets folder (assets::root());
// returns false when none could be loaded (the platform's font stands in).
bool loadFonts();

// Animations of the kit can be switched off (tests, reduced motion).
bool animationsEnabled();
void setAnimationsEnabled(bool on);
// A duration scaled by the animation switch (0 when off).
int animMs(int ms);

// The theme in force for the whole application. Switching the brightness
// installs the other palette and style sheet on the application, which
// restyles every open widget, and tells custom-painted widgets to repaint.
class Manager final : public QObject {
    Q_OBJECT
public:
    static Manager& I();

    const Theme& current() const { return m_dark && m_isDark ? *m_dark : *m_light; }
    const Theme& lightTheme() const { return *m_light; }
    const Theme& darkTheme() const { return *m_dark; }
    Brightness brightness() const { return m_isDark ? Brightness::Dark : Brightness::Light; }
    bool isDark() const { return m_isDark; }

    // Puts a brightness in force; applies it to the application even when it
    // is already in force the first time (so the first call dresses the app).
    void setBrightness(Brightness brightness);

signals:
    void changed();

private:
    Manager();
    void apply();

    std::unique_ptr<Theme> m_light;
    std::unique_ptr<Theme> m_dark;
    bool m_isDark = false;
    bool m_applied = false;
};

// The colour roles a widget can be marked with. The style sheet has a rule
// for each, and such a rule, which names no kind of widget, is tried against
// every widget the sheet styles: a grid of new cards pays for each one.
inline constexpr std::array<const char*, 9> kColorRoles = {"textStrong", "textBody",    "textMuted",
                                                          "danger",     "warning",     "positive",
                                                          "primary",    "onBrandSoft", "chipSelectedText"};
// Marks a widget with a colour role that the generated style sheet colours
// (text colour of labels, buttons); the role is one of kColorRoles. The
// widget is re-polished so it takes effect.
void setColorRole(QWidget* widget, const char* role);
// Marks a widget with a style-sheet variant ("tvKind": outlined, text,
// tonal, danger, positive, icon, chip ...).
void setKind(QWidget* widget, const char* kind);
// Applies a text style's font to a widget (its colour through setColorRole).
void setTextStyle(QWidget* widget, const TextStyle& style);

// The colour of a role in the theme in force: a ChatColors field name,
// "primary" or "onPrimary"; textBody for an unknown role.
QColor roleColor(const QString& role);

// Colour in "#AARRGGBB"-free CSS form: "#rrggbb" or "rgba(r,g,b,a)".
QString css(const QColor& c);

} // namespace theme

// The accessors through which every view reads the theme in force.
namespace ThemeX {
const ChatColors& cc();
const theme::ColorScheme& cs();
const theme::TextTheme& tt();
} // namespace ThemeX
