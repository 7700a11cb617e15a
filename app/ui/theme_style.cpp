/*
 * Dresses the standard Qt widgets in two layers. A proxy over the Fusion style settles what a
 * style sheet cannot, such as tooltip delays, text placement in right-to-left windows and
 * see-through pop-up windows; it holds no colours, so one installation serves both brightnesses.
 * The style sheet is built as one long string from the palette and scheme passed in, and applying
 * it is left to the caller. Widgets choose their look through the dynamic properties tvColor,
 * tvKind and tvError, which the selectors test. Rules are appended in a deliberate order, because
 * between selectors of equal weight the later one wins.
 */
#include "ui/theme_style.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>

namespace theme {
namespace {

// Changes a few answers of Fusion and forwards the rest to it. Colours belong in the style sheet,
// not here, since this object is not rebuilt when the brightness changes.
class KitStyle final : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion instance, so nothing here deletes it.
    KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Hints not listed in the switch must go on to the base class; returning a constant for them
    // would switch off unrelated Fusion behaviour. The two tooltip delays are in milliseconds.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override
    {
        switch (hint) {
        case SH_ToolTip_WakeUpDelay:
            return 500;
        case SH_ToolTip_FallAsleepDelay:
            return 2000;
        case SH_Menu_Scrollable:
            // A menu taller than the screen scrolls instead of breaking into several columns.
            return 1;
        case SH_ComboBox_Popup:
            return 0; // a plain list below the field, not a menu over it
        case SH_DialogButtonBox_ButtonsHaveIcons:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, ret);
        }
    }

    // A label places its text by the text's own direction, so a Latin
    // name in a right-to-left window would sit at the left while every other
    // text sits at the right. The kit's texts read in their own direction
    // but sit at the leading edge of their widget, as TextView's do.
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                      const QString& text, QPalette::ColorRole textRole) const override
    {
        // The painter knows only its paint device, and QPaintDevice is not a QObject, so
        // qobject_cast cannot be used here. The cast gives null when the drawing goes to a pixmap
        // or another kind of widget, and the flags then pass through untouched.
        const auto* label = painter && painter->device() ? dynamic_cast<const QLabel*>(painter->device()) : nullptr;
        const Qt::Alignment own = label ? label->alignment() : Qt::Alignment();
        // Only labels aligned left or right take part; centred and justified ones, and those
        // already marked absolute, keep their flags. Example: AlignLeft in a right-to-left label
        // becomes AlignRight with AlignAbsolute, and the absolute bit stops the painter from
        // mirroring it again by the text's direction. The mask clears the old horizontal bits
        // first, while vertical alignment and word wrap survive.
        if (label && (own & (Qt::AlignLeft | Qt::AlignRight)) && !(own & Qt::AlignAbsolute))
            flags = (flags & ~int(Qt::AlignHorizontal_Mask))
                | int(QStyle::visualAlignment(label->layoutDirection(), own & Qt::AlignHorizontal_Mask));
        // A push button with an icon asks for its text at the right, next to
        // the icon, when it runs right to left; the painter would flip that
        // alignment once more and put the text at the far edge of a wide button.
        const auto* button = painter && painter->device() ? dynamic_cast<const QPushButton*>(painter->device()) : nullptr;
        // Adding AlignAbsolute makes the right side mean the physical right, so the text stays
        // beside the icon. Buttons without an icon, or running left to right, are not touched.
        if (button && button->isRightToLeft() && !button->icon().isNull() && (flags & Qt::AlignRight)
            && !(flags & Qt::AlignAbsolute))
            flags |= Qt::AlignAbsolute;
        QProxyStyle::drawItemText(painter, rect, flags, pal, enabled, text, textRole);
    }

    // Qt calls this when a widget receives the style. Overriding one overload hides the others of
    // the same name, so the using-declaration after it brings back the ones for the palette and
    // the application.
    void polish(QWidget* widget) override
    {
        // Pop-ups with round corners need a see-through window behind them.
        if (qobject_cast<QMenu*>(widget) || widget->inherits("QComboBoxPrivateContainer")) {
            // The combo box's pop-up container is a private Qt class, so it is recognised by its
            // class name through inherits(). Without the translucent window, the corners outside
            // the sheet's 12 px radius would show as filled squares; the frame and the system
            // shadow are dropped because they follow the rectangle, not the rounded shape.
            widget->setAttribute(Qt::WA_TranslucentBackground);
            widget->setWindowFlag(Qt::FramelessWindowHint);
            widget->setWindowFlag(Qt::NoDropShadowWindowHint);
        }
        QProxyStyle::polish(widget);
    }

    using QProxyStyle::polish;
};

// Gives the colour as CSS text with its opacity replaced, not multiplied, by a, which runs from 0
// to 1. The colour is taken by value, so the caller's palette entry does not change.
QString alpha(QColor c, double a)
{
    c.setAlphaF(a);
    return css(c);
}

// Converts pixels to points at 96 pixels and 72 points to the inch, hence 0.75: 12 gives "9.000pt"
// and 14.5 gives "10.875pt". Three decimals keep such fractions, and QString::number always writes
// a dot, as CSS needs, whatever the locale.
QString pt(double px) { return QString::number(px * 0.75, 'f', 3) + QStringLiteral("pt"); }

} // namespace

// Installs the style at most once. A call made before a QApplication exists, or in a program with
// only a core application, does nothing and leaves the flag unset, so a later call can still
// succeed.
void installKitStyle()
{
    static bool done = false;
    if (done || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    done = true;
    // The application takes ownership of the style object.
    QApplication::setStyle(new KitStyle());
}

// Each block states the resting look first and its states after it. Keep that order when adding
// rules: a type with a pseudo-state weighs the same as a type with a property test, so position
// alone decides between them.
QString styleSheetFor(const ChatColors& cc, const ColorScheme& cs)
{
    const bool dark = cs.brightness == Brightness::Dark;
    QString s;
    auto add = [&s](const QString& rule) { s += rule + QLatin1Char('\n'); };
    // Fills the placeholders one value at a time; each pass replaces every occurrence of the
    // lowest number left, so %4 may appear twice and still take one value. Values must follow the
    // numbering, and a value must not itself contain something like %2, or the next pass would
    // replace that too.
    auto arg = [](QString t, std::initializer_list<QString> values) {
        for (const QString& v : values)
            t = t.arg(v);
        return t;
    };

    const QString primary = css(cs.primary);
    // States move away from the resting colour in opposite directions: lighter on dark, darker on
    // light. The factors are percentages of the HSV value: darker(108) divides it by 1.08, so the
    // brand blue's 234 becomes about 217, while lighter(112) multiplies by 1.12.
    const QString primaryHover = css(dark ? cs.primary.lighter(112) : cs.primary.darker(108));
    const QString primaryPressed = css(dark ? cs.primary.lighter(122) : cs.primary.darker(118));
    // Dark in both brightnesses, because the tooltip rule writes its text in fixed white.
    const QString tooltipBg = dark ? QStringLiteral("#262626") : QStringLiteral("#0b1220");
    // Style sheets load images by file and cannot recolour them, so each icon is requested already
    // tinted. An empty path is possible, and the rules using these two check for it.
    const QString arrow = icons::tintedFile(QStringLiteral("expand_more"), cc.textBody);
    const QString check = icons::tintedFile(QStringLiteral("check"), cs.onPrimary);

    // Text colour roles: any widget marked with tvColor takes that palette colour.
    for (const char* role : kColorRoles) {
        const QString name = QString::fromLatin1(role);
        // Starting from primary covers the role "primary", which is not a ChatColors field and so
        // finds no match in the loop. A role added to kColorRoles under a name the palette lacks
        // would also come out as primary.
        QColor color = cs.primary;
        for (const auto& f : ChatColors::fields())
            if (name == QLatin1String(f.name))
                color = cc.*f.member;
        add(arg(QStringLiteral("*[tvColor=\"%1\"] { color: %2; }"), {name, css(color)}));
    }

    add(arg(QStringLiteral("QToolTip { background: %1; color: #ffffff; border: none; border-radius: 8px;"
                           " padding: 6px 10px; font-size: %2; }"),
            {tooltipBg, pt(12)}));

    // Filled button (the default), and its variants.
    // A transparent 2 px border that only changes colour with the focus, so
    // a focused button keeps its size.
    add(arg(QStringLiteral("QPushButton { min-height: 38px; padding: 0px 14px; border: 2px solid transparent;"
                           " border-radius: 8px;"
                           " background: %1; color: %2; font-size: %3; font-weight: 600; outline: none; }"),
            {primary, css(cs.onPrimary), pt(14.5)}));
    // Hover, pressed, focus and disabled weigh the same, so pressed has to follow hover: a button
    // held down is usually under the mouse too, and the later background wins.
    add(arg(QStringLiteral("QPushButton:hover { background: %1; }"), {primaryHover}));
    add(arg(QStringLiteral("QPushButton:pressed { background: %1; }"), {primaryPressed}));
    add(QStringLiteral("QPushButton:focus { border: 2px solid rgba(255,255,255,150); }"));
    add(arg(QStringLiteral("QPushButton:disabled { background: %1; color: %2; }"),
            {alpha(cc.textStrong, 0.10), alpha(cc.textStrong, 0.38)}));

    // The thinner border is made up for by wider padding: 1 + 15 equals the default button's 2 +
    // 14, so both start their text 16 px from the edge. This rule weighs as much as
    // QPushButton:hover and comes later, so it also overrides the default button's state colours;
    // that is why the variant brings its own states.
    add(arg(QStringLiteral("QPushButton[tvKind=\"outlined\"] { min-height: 38px; padding: 0px 15px;"
                           " background: transparent; border: 1px solid %1; color: %2; }"),
            {css(cc.fieldStroke), css(cc.textStrong)}));
    add(arg(QStringLiteral("QPushButton[tvKind=\"outlined\"]:hover { background: %1; }"), {css(cc.subtleFill)}));
    add(arg(QStringLiteral("QPushButton[tvKind=\"outlined\"]:pressed { background: %1; }"), {css(cc.hairline)}));
    add(arg(QStringLiteral("QPushButton[tvKind=\"outlined\"]:focus { border: 1px solid %1; }"), {primary}));
    add(arg(QStringLiteral("QPushButton[tvKind=\"outlined\"]:disabled { background: transparent; color: %1; }"),
            {alpha(cc.textStrong, 0.38)}));

    add(arg(QStringLiteral("QPushButton[tvKind=\"text\"] { min-height: 32px; padding: 0px 10px; background: transparent;"
                           " color: %1; }"),
            {primary}));
    add(arg(QStringLiteral("QPushButton[tvKind=\"text\"]:hover { background: %1; }"), {alpha(cs.primary, 0.08)}));
    add(arg(QStringLiteral("QPushButton[tvKind=\"text\"]:pressed { background: %1; }"), {alpha(cs.primary, 0.14)}));
    // The text variant sets no border of its own, so the default button's white focus ring would
    // show here. A transparent border of the same 2 px hides it without changing the size, and the
    // tint marks the focus instead.
    add(arg(QStringLiteral("QPushButton[tvKind=\"text\"]:focus { border: 2px solid transparent; background: %1; }"),
            {alpha(cs.primary, 0.08)}));
    add(arg(QStringLiteral("QPushButton[tvKind=\"text\"]:disabled { background: transparent; color: %1; }"),
            {alpha(cc.textStrong, 0.38)}));
    // Coloured with the palette's textBody, not with its textMuted.
    add(arg(QStringLiteral("QPushButton[tvKind=\"textMuted\"] { min-height: 32px; padding: 0px 10px; background: transparent;"
                           " color: %1; }"),
            {css(cc.textBody)}));
    add(arg(QStringLiteral("QPushButton[tvKind=\"textMuted\"]:hover { background: %1; }"), {css(cc.subtleFill)}));

    add(arg(QStringLiteral("QPushButton[tvKind=\"tonal\"] { background: %1; color: %2; }"),
            {css(cc.brandSoft), css(cc.onBrandSoft)}));
    add(arg(QStringLiteral("QPushButton[tvKind=\"tonal\"]:hover { background: %1; }"),
            {css(dark ? cc.brandSoft.lighter(125) : cc.brandSoft.darker(104))}));
    add(arg(QStringLiteral("QPushButton[tvKind=\"tonal\"]:pressed { background: %1; }"),
            {css(dark ? cc.brandSoft.lighter(140) : cc.brandSoft.darker(110))}));

    // The tuples copy their colours, and both must have the same element types to form one list.
    // Here %1 is the kind inside the selector, so another filled variant needs only one more
    // tuple.
    for (auto [kind, bg, fg] : {std::tuple{"danger", cc.danger, cc.onDanger},
                                std::tuple{"positive", cc.positive, cc.onPositive}}) {
        add(arg(QStringLiteral("QPushButton[tvKind=\"%1\"] { background: %2; color: %3; }"),
                {QString::fromLatin1(kind), css(bg), css(fg)}));
        add(arg(QStringLiteral("QPushButton[tvKind=\"%1\"]:hover { background: %2; }"),
                {QString::fromLatin1(kind), css(dark ? bg.lighter(110) : bg.darker(108))}));
        add(arg(QStringLiteral("QPushButton[tvKind=\"%1\"]:pressed { background: %2; }"),
                {QString::fromLatin1(kind), css(dark ? bg.lighter(120) : bg.darker(118))}));
    }

    // Icon buttons.
    add(arg(QStringLiteral("QToolButton { border: none; border-radius: 8px; background: transparent; color: %1;"
                           " padding: 6px; outline: none; }"),
            {css(cc.textBody)}));
    add(arg(QStringLiteral("QToolButton:hover { background: %1; }"), {css(cc.subtleFill)}));
    add(arg(QStringLiteral("QToolButton:pressed, QToolButton:checked { background: %1; }"), {css(cc.hairline)}));
    add(arg(QStringLiteral("QToolButton:focus { background: %1; }"), {css(cc.subtleFill)}));
    // A tool button with a menu shows no arrow and reserves no room for one.
    add(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));

    // Text inputs: filled, 8 px corners, 1 px stroke; the focused border is
    // thicker, with the padding reduced so the text does not move.
    const QString inputs = QStringLiteral(
        "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QTimeEdit, QDateEdit, QComboBox");
    // No font in the sheet: inputs take the application's font (or their own).
    add(arg(QStringLiteral("%1 { background: %2; border: 1px solid %3; border-radius: 8px; color: %4;"
                           " selection-background-color: %5; selection-color: %4; }"),
            {inputs, css(cc.inputFill), css(cc.fieldStroke), css(cc.textStrong), alpha(cs.primary, 0.28)}));
    add(QStringLiteral("QLineEdit, QSpinBox, QDoubleSpinBox, QTimeEdit, QDateEdit, QComboBox { padding: 11px 12px; }"));
    add(QStringLiteral("QPlainTextEdit, QTextEdit { padding: 6px 8px; }"));
    // Border and padding add up to the same in both states: 1 + 11 and 2 + 10 are 12 at the top, 1
    // + 12 and 2 + 11 are 13 at the left. Change one number only together with its partner.
    add(arg(QStringLiteral("QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QTimeEdit:focus, QDateEdit:focus,"
                           " QComboBox:focus { border: 2px solid %1; padding: 10px 11px; }"),
            {primary}));
    add(arg(QStringLiteral("QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid %1; padding: 5px 7px; }"),
            {primary}));
    // A property test outweighs a bare type name, so this replaces the resting border of an input.
    // It weighs less than a type with :focus, so a field in error shows the focus border while it
    // is being edited. A change of the property shows once the widget is polished again.
    add(arg(QStringLiteral("*[tvError=\"true\"] { border: 1px solid %1; }"), {css(cc.danger)}));
    add(arg(QStringLiteral("QLineEdit:disabled, QComboBox:disabled, QPlainTextEdit:disabled, QTextEdit:disabled"
                           " { color: %1; }"),
            {alpha(cc.textStrong, 0.38)}));
    add(QStringLiteral("QLineEdit[readOnly=\"true\"] { }"));
    add(QStringLiteral("QComboBox { padding-right: 36px; }"));
    add(QStringLiteral("QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
                       " border: none; width: 28px; }"));
    // With no icon file the rule is left out, so the sheet never holds an empty url().
    if (!arrow.isEmpty())
        add(arg(QStringLiteral("QComboBox::down-arrow { image: url(%1); width: 20px; height: 20px; }"), {arrow}));
    // Two type names outweigh the single-type rules for lists and scroll areas further down, so
    // the pop-up keeps its border although those say none. Its round corners rely on the
    // see-through container set up in KitStyle::polish.
    add(arg(QStringLiteral("QComboBox QAbstractItemView { background: %1; border: 1px solid %2; border-radius: 12px;"
                           " padding: 6px; outline: none; color: %3; selection-background-color: %4;"
                           " selection-color: %3; }"),
            {css(cc.cardBg), css(cc.hairline), css(cc.textStrong), css(cc.subtleFill)}));
    add(QStringLiteral("QComboBox QAbstractItemView::item { min-height: 36px; padding: 0px 10px; border-radius: 8px; }"));
    // The step buttons shrink to nothing; values are still changed by typing, the arrow keys or
    // the wheel.
    add(QStringLiteral("QSpinBox::up-button, QSpinBox::down-button, QDoubleSpinBox::up-button,"
                       " QDoubleSpinBox::down-button, QTimeEdit::up-button, QTimeEdit::down-button"
                       " { width: 0px; border: none; }"));

    // Check boxes and radio buttons.
    add(arg(QStringLiteral("QCheckBox, QRadioButton { spacing: 10px; color: %1; }"), {css(cc.textStrong)}));
    add(arg(QStringLiteral("QCheckBox::indicator { width: 16px; height: 16px; border-radius: 5px;"
                           " border: 2px solid %1; background: %2; }"),
            {css(cc.textMuted), css(cc.cardBg)}));
    // The image part is completed first and then inserted as %2. Without an icon file it is empty,
    // and a checked box is simply a filled square.
    add(arg(QStringLiteral("QCheckBox::indicator:checked { background: %1; border: 2px solid %1;%2 }"),
            {primary, check.isEmpty() ? QString() : QStringLiteral(" image: url(%1);").arg(check)}));
    // Indicator sizes exclude the border: 14 + 2 * 2 and 8 + 2 * 5 are both 18.
    add(arg(QStringLiteral("QRadioButton::indicator { width: 14px; height: 14px; border-radius: 9px;"
                           " border: 2px solid %1; background: %2; }"),
            {css(cc.textMuted), css(cc.cardBg)}));
    // The dot is the 8 px centre left open by a 5 px ring. The radius of 9 px still comes from the
    // unchecked rule and is half of the full 18 px, which keeps the outline a circle.
    add(arg(QStringLiteral("QRadioButton::indicator:checked { width: 8px; height: 8px; border: 5px solid %1;"
                           " background: %2; }"),
            {primary, css(cc.cardBg)}));

    // Menus: card surface, 12 px corners with a hairline side.
    add(arg(QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 12px; padding: 6px;"
                           " color: %3; }"),
            {css(cc.cardBg), css(cc.hairline), css(cc.textStrong)}));
    add(QStringLiteral("QMenu::item { padding: 9px 16px 9px 12px; border-radius: 8px; background: transparent; }"));
    add(arg(QStringLiteral("QMenu::item:selected { background: %1; }"), {css(cc.subtleFill)}));
    add(arg(QStringLiteral("QMenu::item:disabled { color: %1; }"), {alpha(cc.textStrong, 0.38)}));
    add(QStringLiteral("QMenu::icon { padding-left: 8px; }"));
    add(arg(QStringLiteral("QMenu::separator { height: 1px; background: %1; margin: 6px 4px; }"), {css(cc.hairline)}));

    // Scroll areas are see-through; scroll bars are slim and quiet.
    add(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    // The first child is the viewport and the second is the content widget, which would otherwise
    // paint its own ground. The child selectors stop there, so widgets deeper inside keep their
    // backgrounds.
    add(QStringLiteral("QScrollArea > QWidget > QWidget { background: transparent; }"));
    add(QStringLiteral("QAbstractScrollArea { border: none; }"));
    add(QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0px; }"));
    add(QStringLiteral("QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px 2px 2px 2px; }"));
    // The 4 px radius is half of the 8 px thickness set in the next two rules, which gives round
    // ends; change them together.
    add(arg(QStringLiteral("QScrollBar::handle { background: %1; border-radius: 4px; }"), {alpha(cc.textMuted, 0.35)}));
    // The minimum length keeps the handle easy to grab when the content is very long.
    add(QStringLiteral("QScrollBar::handle:vertical { min-height: 36px; width: 8px; }"));
    add(QStringLiteral("QScrollBar::handle:horizontal { min-width: 36px; height: 8px; }"));
    add(arg(QStringLiteral("QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %1; }"),
            {alpha(cc.textMuted, 0.6)}));
    add(QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none;"
                       " background: none; }"));
    add(QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));

    // Lists and the progress bar.
    add(arg(QStringLiteral("QListView, QTreeView, QTableView { background: %1; color: %2; border: none;"
                           " outline: none; selection-background-color: %3; selection-color: %2; }"),
            {css(cc.cardBg), css(cc.textStrong), css(cc.subtleFill)}));
    // The percentage text is made transparent because a bar 4 px high has no room for it.
    add(arg(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; max-height: 4px;"
                           " text-align: center; color: transparent; }"),
            {css(cc.subtleFill)}));
    add(arg(QStringLiteral("QProgressBar::chunk { background: %1; border-radius: 2px; }"), {primary}));
    add(arg(QStringLiteral("QDialog { background: %1; }"), {css(cc.cardBg)}));
    // The numbers 4 and 5 are QFrame::HLine and QFrame::VLine, so this reaches separator lines and
    // no other frames. The line is painted as background, since the border is switched off.
    add(arg(QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { color: %1; background: %1;"
                           " border: none; }"),
            {css(cc.hairline)}));
    return s;
}

} // namespace theme
