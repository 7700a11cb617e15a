/*
 * Reads CSS colour text, paints it, and lets the user change it through a dialog. A click on the
 * field opens the picker as a modal frame with the current value; the picker's hex line is the one
 * source of its state, so presets only write into that line, and each text change recomputes the
 * rings, the preview and whether the Done button is enabled. The answer comes back through a
 * coroutine and is handed to the field's callback. The field itself shows a new value only when
 * setValue is called.
 */
#include "ui/screens/hotel/color_setting.h"

#include "base/async.h"
#include "l10n/l10n.h"
#include "ui/theme.h"
#include "ui/widgets/asking_button.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/painting.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace hotel_settings_screen {

namespace {

// What cssColor returns for text it can't read; hexOf turns it into #888888, which is also one of
// the presets.
const QColor kGrey = QColor::fromRgba(0xFF888888);

// The low eight bits of a decimal number of any length: a channel written
// with more digits than any integer holds still reads, and never overflows.
int lowByte(QStringView digits)
{
    // Reducing at each digit keeps the value below 256, so the next step is at most 2559. "300"
    // goes 3, 30, then 300 % 256 = 44.
    int value = 0;
    for (const QChar c : digits)
        value = (value * 10 + c.digitValue()) % 256;
    return value;
}

// The alpha of an rgba() form as a byte: the number × 255, rounded half away
// from zero, its low eight bits; 255 when it is no finite number.
int alphaByte(const QString& text)
{
    // A group that took no part in the match is captured as a null string, so rgb(1,2,3) ends here
    // and is opaque.
    if (text.isNull())
        return 255;
    bool ok = false;
    const double alpha = text.toDouble(&ok);
    if (!ok || !std::isfinite(alpha))
        return 255;
    // The finite check is repeated because a huge but finite alpha can overflow when multiplied.
    // "0.5" gives 127.5, rounded to 128; "1.5" gives 382.5, rounded to 383, and 383 mod 256 leaves
    // 127.
    const double scaled = std::round(alpha * 255.0);
    if (!std::isfinite(scaled))
        return 255;
    return int(std::fmod(scaled, 256.0));
}

// A square of colour with rounded corners and a border.
void paintSwatch(QPainter& p, const QRectF& r, qreal radius, std::optional<QColor> fill, const QColor& edge,
                 qreal edgeWidth)
{
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the box shrinks by half the edge to keep the whole stroke
    // inside r. With a 3 px edge on a 34 px swatch the path runs from 1.5 to 32.5.
    const qreal half = edgeWidth / 2;
    const QRectF box = r.adjusted(half, half, -half, -half);
    p.setPen(QPen(edge, edgeWidth));
    p.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(box, radius, radius);
}

// A preset of the picker; the one the field holds is ringed, and read as
// selected. The field decides which, never the click.
class PresetSwatch final : public ui::AskingButton {
public:
    PresetSwatch(const QString& color, QWidget* parent) : ui::AskingButton(Face::Selects, parent), m_color(color)
    {
        setObjectName(QStringLiteral("preset_") + color.mid(1));
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(color);
        setAccessibleName(color);
        // The checked state doubles as the highlight, so there is no second flag to keep in step;
        // setChecked has no effect on a button that isn't checkable.
        setCheckable(true);
    }
    const QString& color() const { return m_color; }
    void setHighlighted(bool on)
    {
        if (on == isChecked())
            return;
        setChecked(on);
        update();
    }
    bool highlighted() const { return isChecked(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (isChecked())
            paintSwatch(p, rect(), 8, cssColor(m_color), ThemeX::cs().primary, 3);
        else
            paintSwatch(p, rect(), 8, cssColor(m_color), ThemeX::cc().hairline, 1);
        if (hasFocus())
            ui::paintFocusRing(p, QRectF(rect()), 8, ui::FocusRing::Soft);
    }

private:
    QString m_color;
};

// Shows the colour the hex line stands for. With no colour it paints just the outline, which tells
// invalid text apart from any real colour.
class PreviewSwatch final : public QWidget {
public:
    PreviewSwatch(QSize size, qreal radius, QWidget* parent) : QWidget(parent), m_radius(radius)
    {
        setFixedSize(size);
    }
    void setColor(std::optional<QColor> color)
    {
        m_color = color;
        update();
    }
    const std::optional<QColor>& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintSwatch(p, rect(), m_radius, m_color, ThemeX::cc().hairline, 1);
    }

private:
    qreal m_radius;
    std::optional<QColor> m_color;
};

} // namespace

// Tries the strict six-digit hex form first, then looks for an rgb() or rgba() form anywhere in
// the text, and falls back to grey. Channels above 255 wrap instead of being clamped, so rgb(300,
// 0, 0) has a red of 44.
QColor cssColor(const QString& text)
{
    static const QRegularExpression hash(QStringLiteral("^#([0-9a-fA-F]{6})$"));
    static const QRegularExpression functional(
        QStringLiteral(R"(rgba?\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(?:,\s*([\d.]+))?)"));
    const QRegularExpressionMatch h = hash.match(text.trimmed());
    // Six hex digits fill just the low 24 bits; the top byte is set to FF to make the colour
    // opaque.
    if (h.hasMatch())
        return QColor::fromRgb(QRgb(0xFF000000u | h.captured(1).toUInt(nullptr, 16)));
    const QRegularExpressionMatch f = functional.match(text);
    if (f.hasMatch())
        return QColor(lowByte(f.capturedView(1)), lowByte(f.capturedView(2)), lowByte(f.capturedView(3)),
                      alphaByte(f.captured(4)));
    return kGrey;
}

// Drops the alpha and pads each channel to two digits: rgba(30, 119, 85, 0.5) becomes #1E7755, and
// a channel of 14 is written 0E.
QString hexOf(const QColor& color)
{
    const QRgb rgb = color.rgba();
    return QStringLiteral("#%1%2%3")
        .arg(qRed(rgb), 2, 16, QChar(u'0'))
        .arg(qGreen(rgb), 2, 16, QChar(u'0'))
        .arg(qBlue(rgb), 2, 16, QChar(u'0'))
        .toUpper();
}

// Entries must stay in upper case with a leading #, because the picker compares them with the
// upper-cased field text; a lower-case entry would never be ringed.
const std::array<const char*, 24>& presetColors()
{
    static const std::array<const char*, 24> presets{
        "#000000", "#1A1A2E", "#1B1E23", "#0E2621", "#0F172A", "#2A0F17", "#3B2A1A", "#1E7755",
        "#0E7490", "#1D4ED8", "#7C5CBF", "#C2416F", "#B45309", "#E07A00", "#C9A54C", "#D4AF37",
        "#FF6F61", "#5B7A3A", "#F5F2EA", "#FFF5F7", "#EEF6EC", "#F3F6FA", "#FFFFFF", "#888888"};
    return presets;
}

// Text that starts with # is kept even when it isn't a full colour, so "#abc" opens as #ABC with
// the Done button disabled. Other forms are converted to hex and lose their alpha.
QString pickerStartText(const QString& initial)
{
    if (initial.startsWith(u'#'))
        return initial.toUpper();
    return hexOf(cssColor(initial));
}

// Decides whether the picker may finish. Exactly six digits are needed after the #; three-digit
// and eight-digit forms are refused, while spaces around the text are ignored.
bool isHexText(const QString& text)
{
    static const QRegularExpression valid(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    return valid.match(text.trimmed()).hasMatch();
}

ColorPicker::ColorPicker(const QString& title, const QString& initial, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("colorPicker"));
    setAccessibleName(title);
    const L10n texts = L10n::of(parent ? parent : this);
    QVBoxLayout* col = ui::dialogColumn(this, 0);
    col->addWidget(ui::dialogTitle(title, this));
    col->addSpacing(16);

    auto* presets = new QWidget(this);
    presets->setObjectName(QStringLiteral("colorPresets"));
    auto* flow = new FlowLayout(presets, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const char* preset : presetColors()) {
        auto* swatch = new PresetSwatch(QString::fromLatin1(preset), presets);
        flow->addWidget(swatch);
        m_swatches.append(swatch);
        // The field doesn't exist yet at this point; the lambda reads m_field when clicked, by
        // which time the constructor has set it. The click changes just the text, and refresh
        // moves the ring.
        connect(swatch, &QAbstractButton::clicked, this, [this, swatch] { m_field->setText(swatch->color()); });
    }
    col->addWidget(presets);
    col->addSpacing(16);

    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    auto* preview = new PreviewSwatch(QSize(38, 38), 8, this);
    preview->setObjectName(QStringLiteral("colorPreview"));
    m_preview = preview;
    row->addWidget(preview, 0, Qt::AlignBottom);
    auto* field = new FormField(QStringLiteral("HEX"), std::nullopt, 1, this);
    m_field = new QLineEdit(pickerStartText(initial), field);
    m_field->setObjectName(QStringLiteral("colorHex"));
    m_field->setPlaceholderText(QStringLiteral("#1E7755"));
    m_field->setAccessibleName(QStringLiteral("HEX"));
    field->setControl(m_field);
    row->addWidget(field, 1);
    col->addLayout(row);
    col->addSpacing(22);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    actions->addStretch(1);
    m_cancel = new QPushButton(texts.t(QStringLiteral("cancel")), this);
    m_cancel->setObjectName(QStringLiteral("colorCancel"));
    theme::setKind(m_cancel, "text");
    m_done = new QPushButton(texts.t(QStringLiteral("done")), this);
    m_done->setObjectName(QStringLiteral("colorDone"));
    m_done->setDefault(true);
    actions->addWidget(m_cancel);
    actions->addWidget(m_done);
    col->addLayout(actions);

    connect(m_field, &QLineEdit::textChanged, this, [this] { refresh(); });
    // Enter goes through the Done button's own click, so it ends the dialog by the same path as
    // the mouse and does nothing while the text is invalid.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (m_done->isEnabled())
            m_done->click();
    });
    // The starting text was set before textChanged was connected, so the first ring, preview and
    // Done state must be worked out by hand.
    refresh();
}

// Gives the ringed preset's colour, or a null string when the field holds a colour outside the
// presets. The presets are all different, so no more than one can be ringed.
QString ColorPicker::highlighted() const
{
    for (QAbstractButton* b : m_swatches) {
        auto* swatch = static_cast<PresetSwatch*>(b);
        if (swatch->highlighted())
            return swatch->color();
    }
    return {};
}

std::optional<QColor> ColorPicker::previewColor() const { return static_cast<PreviewSwatch*>(m_preview)->color(); }

// Trims and upper-cases but doesn't validate: it is a proper colour only while the Done button is
// enabled.
QString ColorPicker::answer() const { return m_field->text().trimmed().toUpper(); }

// Derives everything shown from the field's text. It doesn't write to the field, so it can't
// trigger itself through textChanged.
void ColorPicker::refresh()
{
    const QString text = m_field->text();
    const QString upper = text.toUpper();
    for (QAbstractButton* b : m_swatches) {
        // The cast holds because the constructor puts nothing but PresetSwatch objects into the
        // list.
        auto* swatch = static_cast<PresetSwatch*>(b);
        swatch->setHighlighted(swatch->color() == upper);
    }
    const bool valid = isHexText(text);
    static_cast<PreviewSwatch*>(m_preview)->setColor(valid ? std::optional<QColor>(cssColor(text.trimmed()))
                                                           : std::nullopt);
    m_done->setEnabled(valid);
}

// Resolves to an upper-case #RRGGBB string, or to none when there is no context or no choice was
// made. The strings are taken by value so that they live in the coroutine while the dialog is
// open.
QCoro::Task<std::optional<QString>> pickColor(QWidget* context, QString title, QString initial)
{
    if (!context)
        co_return std::nullopt;
    auto* picker = new ColorPicker(title, initial, context);
    ui::ModalFrame* frame = ui::ModalFrame::open(context, picker, ui::ModalFrame::Kind::Dialog, 340);
    ui::finishOnClick(picker->cancelButton(), frame);
    // The lambda runs at a later click and guards against the picker being gone; the invalid
    // variant it then gives counts as no choice.
    QPointer<ColorPicker> held(picker);
    ui::finishOnClick(picker->doneButton(), frame, [held] { return held ? QVariant(held->answer()) : QVariant(); });
    picker->field()->setFocus(Qt::OtherFocusReason);
    // Taken before the wait, so nothing after co_await touches the frame or the picker.
    const ui::Completion<QVariant> result = frame->result();
    const QVariant answer = co_await result;
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

} // namespace hotel_settings_screen

namespace {

// The face of the colour field: a swatch and the value in a monospace font,
// inside an input's outline.
class ColorButton final : public QAbstractButton {
public:
    explicit ColorButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("colorSettingButton"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the button when the pointer enters or leaves, which the underMouse test
        // in paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(44);
    }
    QSize sizeHint() const override { return {200, 44}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ChatColors& cc = ThemeX::cc();
        // Half a pixel in on each side puts the 1 px outline on whole pixels.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(hasFocus() ? ThemeX::cs().primary : cc.fieldStroke, 1));
        p.setBrush(underMouse() ? cc.subtleFill : cc.inputFill);
        p.drawRoundedRect(r, 12, 12);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF swatch(rtl ? r.right() - 12 - 22 : r.left() + 12, r.center().y() - 11, 22, 22);
        p.setPen(QPen(cc.hairline, 1));
        p.setBrush(hotel_settings_screen::cssColor(text()));
        p.drawRoundedRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(14);
        p.setFont(mono);
        p.setPen(cc.textStrong);
        // The text fills what the swatch leaves, with a 10 px gap and a 12 px margin. At a width
        // of 200, left to right, the swatch spans 12.5 to 34.5 and the text starts at 44.5 and is
        // 143 wide; right to left mirrors this with the same width.
        const QRectF textRect = rtl ? QRectF(r.left() + 12, r.top(), swatch.left() - 10 - r.left() - 12, r.height())
                                    : QRectF(swatch.right() + 10, r.top(), r.right() - 12 - swatch.right() - 10,
                                             r.height());
        p.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text().toUpper());
    }
};

} // namespace

ColorSetting::ColorSetting(const QString& label, const QString& value, std::function<void(QString)> onChanged,
                           QWidget* parent)
    : FormField(label, std::nullopt, 1, parent), m_label(label), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("colorSetting"));
    m_button = new ColorButton(this);
    m_button->setAccessibleName(label);
    setControl(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [this] { async::spawn(open(), QStringLiteral("color pick")); });
    // Must come after m_button is created, since setValue writes to it.
    setValue(value);
}

// Changes what is shown and what the next pick starts from, without calling m_onChanged, so the
// owner can call it from that callback without a loop.
void ColorSetting::setValue(const QString& value)
{
    m_value = value;
    m_button->setText(value);
    m_button->setAccessibleDescription(value.toUpper());
    m_button->update();
}

QCoro::Task<> ColorSetting::open()
{
    // The field may be destroyed while the dialog is open, so no member is read after the wait
    // until this pointer has been checked.
    QPointer<ColorSetting> self(this);
    QCoro::Task<std::optional<QString>> pick = hotel_settings_screen::pickColor(this, m_label, m_value);
    const std::optional<QString> picked = co_await std::move(pick);
    if (!self || !picked)
        co_return;
    // The pick is only reported here; m_value and the button keep the old colour until setValue is
    // called.
    if (m_onChanged)
        m_onChanged(*picked);
}
