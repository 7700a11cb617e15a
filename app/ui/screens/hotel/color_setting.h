#pragma once
// Colours of the guest web page as the server keeps them: texts in the hash
// form ("#1E7755", written by this program) or in the rgb()/rgba() forms
// that the server's own themes may carry. Reading such a text never fails
// (what cannot be read is grey); the picker and the colour field write the
// hash form in upper case.
#include "ui/widgets/form_field.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace hotel_settings_screen {

// The colour of a colour text: the trimmed hash form, else the first
// rgb()/rgba() form found anywhere in the text as it stands (case counts; no
// closing parenthesis needed), else grey 0xFF888888. Each channel and the
// alpha (× 255, rounded half away from zero) enter with their low eight bits.
QColor cssColor(const QString& text);

// "#" and the red, green and blue bytes as six upper-case hexadecimal
// digits; the alpha is dropped.
QString hexOf(const QColor& color);

// The picker's presets, in the order they are shown.
const std::array<const char*, 24>& presetColors();

// The text the picker's field starts with: a hash text in upper case as it
// stands (valid or not), anything else as hexOf(cssColor(...)).
QString pickerStartText(const QString& initial);

// The picker's field holds a colour it can return: trimmed, "#" and six
// hexadecimal digits.
bool isHexText(const QString& text);

// The content of the colour dialog: the presets, a preview of the typed
// colour and the field; its answer is the trimmed text in upper case, or
// none.
class ColorPicker final : public QWidget {
    Q_OBJECT
public:
    ColorPicker(const QString& title, const QString& initial, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* cancelButton() const { return m_cancel; }
    const QList<QAbstractButton*>& swatches() const { return m_swatches; }
    QWidget* preview() const { return m_preview; }
    // The preset whose swatch is highlighted, empty for none.
    QString highlighted() const;
    // The colour the preview shows, none when the text is not valid.
    std::optional<QColor> previewColor() const;
    // What Done returns now.
    QString answer() const;

private:
    void refresh();

    QLineEdit* m_field;
    QPushButton* m_done;
    QPushButton* m_cancel;
    QList<QAbstractButton*> m_swatches;
    QWidget* m_preview;
};

// Opens the colour dialog over context's window: the chosen colour text, or
// none when the user cancels or dismisses it.
QCoro::Task<std::optional<QString>> pickColor(QWidget* context, QString title, QString initial);

} // namespace hotel_settings_screen

// A colour that looks like an input field: the label, a swatch of the value
// and the value in upper case; a click opens the picker, and a chosen colour
// goes to onChanged. It keeps no value of its own: its owner sets the next.
class ColorSetting final : public FormField {
    Q_OBJECT
public:
    ColorSetting(const QString& label, const QString& value, std::function<void(QString)> onChanged,
                 QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const { return m_value; }
    QAbstractButton* button() const { return m_button; }
    // Opens the picker (what a click does).
    QCoro::Task<> open();

private:
    QString m_label;
    QString m_value;
    std::function<void(QString)> m_onChanged;
    QAbstractButton* m_button;
};
