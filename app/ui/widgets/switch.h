#pragma once
// An on/off switch: a checkable button drawn as a track with a thumb, in the
// colour scheme's primary colour when on. Toggled by a click or the space
// key; toggled(bool) tells the new position. The tooltip, when set, is its
// accessible name as well (set it with setTip).
#include <QAbstractButton>

#include <functional>

namespace ui {

class Switch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);
    // Shows a position without telling anyone (a redraw from the data).
    void setOn(bool on);
    void setTip(const QString& tip);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A form row: a title with an optional muted line under it, and a switch
// at the end showing on; changed is told each new position. *out, when
// given, receives the switch.
QWidget* switchRow(const QString& title, const QString& subtitle, bool on, std::function<void(bool)> changed,
                   Switch** out = nullptr, QWidget* parent = nullptr);

} // namespace ui
