#pragma once
// An on/off switch: a checkable button drawn as a track with a thumb, in the
// colour scheme's primary colour when on. The tooltip, when set, is its
// accessible name as well (set it with setTip), with which one it switches
// where several stand on a screen.
//
// It shows what its record holds and nothing else: a click or the space key
// asks for the other position (asked) and moves nothing; the owner's state
// decides, and the owner shows the state's value with setOn when it redraws.
// So the switch moves at once on an accepted change, stays on one the state
// ignores (a second tap while the first is on its way) and goes back on a
// refusal, and never shows a value neither the record nor the server has.
// asked comes while the switch is still in its click: a redraw that builds
// the switch anew runs after it (a queued connection), never inside it. A
// screen reader's "Toggle" is the same click (see AskingButton).
#include "ui/widgets/asking_button.h"

#include <functional>

namespace ui {

class Switch final : public AskingButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);
    // Shows a position without telling anyone (a redraw from the data).
    void setOn(bool on);
    bool isOn() const { return isChecked(); }
    // "Available to guests", named "Available to guests, Caesar salad" (see
    // ui::nameOfWhich).
    void setTip(const QString& tip, const QString& which = {});
    QSize sizeHint() const override;

signals:
    // The user asked for this position; the switch still shows the old one.
    void asked(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    // A click asks; only setOn moves the thumb.
    void nextCheckState() override;
};

// A form row: a title with an optional muted line under it, and a switch
// at the end showing on. For a value the form itself holds until it is
// saved, which takes every position asked: the switch shows it at once and
// changed is told. (A switch whose change goes to the server wires asked to
// its state instead.) *out, when given, receives the switch.
QWidget* switchRow(const QString& title, const QString& subtitle, bool on, std::function<void(bool)> changed,
                   Switch** out = nullptr, QWidget* parent = nullptr);

} // namespace ui
