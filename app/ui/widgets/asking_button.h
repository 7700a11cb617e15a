#pragma once
// A button whose owner decides its state: the switch, the tab chips, the
// shell's navigation items, the hotel switcher's rows, the switch rows of
// the sheets. A click asks (clicked, or a signal of the control's own from
// nextCheckState) and moves nothing; the owner shows what it decided with
// setChecked when it redraws.
//
// A screen reader asks the same way. Qt's accessible face of a checkable
// button answers the assistive action "Toggle" with setChecked, past
// nextCheckState and clicked: the control would flip and its owner never
// hear of it. These buttons have an accessible face of the kit's own whose
// action is the click, so every door reaches the owner and the control never
// shows a value nobody holds.
#include "ui/widgets/faces.h"

#include <QAbstractButton>

namespace ui {

class AskingButton : public QAbstractButton {
    Q_OBJECT
public:
    // What assistive technology is told the control is.
    enum class Face {
        // A switch: a check box whose checked state is the switch's position,
        // its action "Toggle".
        Switch,
        // An item that selects (a section, a tab, a hotel): a button with its
        // selected state and its label, its action "Press".
        Selects,
    };

    Face face() const { return m_face; }

protected:
    AskingButton(Face face, QWidget* parent);
    // A click asks and moves nothing. An item that selects is chosen by
    // Return or Enter too, as any button is pressed; a switch, as a check
    // box, by Space alone (faces.h).
    void nextCheckState() override {}

private:
    const Face m_face;
};

// A checkable button of Qt's own kind (a tool or push button) that selects
// for an owner who follows its clicks, as the emoji picker's tabs do: it
// takes the accessible face of an item that selects, so that a screen
// reader's action is the click and reaches the owner, instead of Qt's
// Toggle that checks the button alone. Call it once, when the button is made.
void selectsThroughClicks(QAbstractButton* button);

// What assistive technology finds inside a button that presses through
// its clicks.
enum class Inside {
    // Nothing: what it holds (labels, a picture) is its picture, told by its
    // name and description. A tile, a card.
    Picture,
    // The controls among its own children (a row's switch), each reached
    // and worked as itself; the rest is its picture, as above.
    Controls,
};

// A button of its own class or Qt's that acts on the record it shows, in a
// list that rebinds it (or the card that holds it) in place to show another
// record: an order's tile, a room's card, a request card's status buttons,
// a service's row. It takes the kit's face, so that a screen reader's Press
// is its click there and then; Qt's own face clicks 100 ms later, when the
// list may have bound it to another record. It stays a button of its kind
// to pointer and keys (the arrows move the focus on, as in a grid). Its
// accessible name and description must say what it shows; a row that holds
// a control of its own (a switch) keeps it with Inside::Controls. Call it
// once, when the button is made.
void pressesThroughClicks(QAbstractButton* button, Inside inside = Inside::Picture);

// Tells assistive technology of each change of a selecting button's (or
// row's) selected state, its checked state read as selected. The kit's own
// selecting buttons and rows call it when they are made.
void announceSelection(QAbstractButton* button);

} // namespace ui
