#pragma once
// A time of day ("07:05") chosen in a 24-hour picker, or none. The field is
// a button that opens the picker, named by its label, the time its
// description; a button at its end clears the time, or opens the picker
// when there is none.
#include "ui/widgets/form_field.h"

#include <QTime>

#include <functional>

class QLabel;
class QToolButton;
namespace ui {
class TappableRow;
}

class TimeField final : public FormField {
    Q_OBJECT
public:
    TimeField(const QString& label, QString value, std::function<void(QString)> onChanged, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const { return m_value; }
    // Where the picker starts for a value: "7:5" -> 07:05, "x:30" -> 12:30,
    // anything else (and hours or minutes out of range) -> 12:00.
    static QTime pickerStart(const QString& value);
    // "07:05".
    static QString format(QTime time);
    // Opens the 24-hour picker; a confirmed time is reported, a cancelled one not.
    void openPicker();
    QToolButton* endButton() const { return m_end; }
    // The button that opens the picker, and what it shows: the time, or a
    // dash for none.
    ui::TappableRow* box() const { return m_box; }
    QString shownText() const;
    // Names the field more fully than its label, for a screen reader that
    // reads it alone ("Breakfast · to"); the end button and the picker are
    // named after it.
    void setName(const QString& name);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QString m_value;
    std::function<void(QString)> m_onChanged;
    ui::TappableRow* m_box;
    QLabel* m_shown;
    QToolButton* m_end;
};
