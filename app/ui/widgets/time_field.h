#pragma once
// A time of day ("07:05") chosen in a 24-hour picker, or none.
#include "ui/widgets/form_field.h"

#include <QTime>

#include <functional>

class QLineEdit;
class QToolButton;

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
    QLineEdit* display() const { return m_display; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QString m_value;
    std::function<void(QString)> m_onChanged;
    QLineEdit* m_display;
    QToolButton* m_end;
};
