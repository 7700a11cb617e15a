#pragma once
// A push button that shows a spinner in place of its label while the work
// it started runs, and cannot be pressed meanwhile. It keeps its width, so
// the row around it does not move when the label goes.
#include <QPushButton>
#include <QString>

class Spinner;

namespace ui {

class BusyButton : public QPushButton {
    Q_OBJECT
public:
    // The spinner's size and stroke in logical pixels.
    BusyButton(int spinnerSize, double stroke, QWidget* parent = nullptr);

    // The text shown while not busy.
    void setLabel(const QString& label);
    QString label() const { return m_label; }

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    Spinner* spinner() const { return m_spinner; }

private:
    QString m_label;
    bool m_busy = false;
    Spinner* m_spinner;
};

} // namespace ui
