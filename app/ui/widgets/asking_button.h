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
#include <QAbstractButton>

class QAccessibleInterface;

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
    // A click asks and moves nothing.
    void nextCheckState() override {}
    // An item that selects is chosen by Return or Enter too, as a row is
    // opened; a switch, as a check box, by Space alone.
    void keyPressEvent(QKeyEvent* event) override;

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

// What the kit's accessible faces share. A label as a screen reader reads
// it: without its mnemonic marks ("&&" stays one "&").
QString withoutMnemonics(const QString& text);
// Whether a control is on show: visible, with an area, as is every widget
// it lies in up to its window. A row a list has put away (0 × 0) is not.
bool isOnShow(const QWidget* control);
// Whether a control acts on a screen reader's action, as on a click or a
// key: enabled (nothing covers it: what lies beneath an open dialog is
// disabled) and on show.
bool acts(const QWidget* control);
// A screen reader's Press or Toggle on a button of the kit's faces: the
// button's click, there and then, while it acts (else nothing). False for
// any other action, which the face passes on to Qt's.
bool clickOnAction(QAbstractButton* button, const QString& action);
// Gives face's object that face, in place of any Qt or the kit made for it
// before. Never for an object whose face may be working an action right
// then: the old face is deleted.
void putFace(QAccessibleInterface* face);
// Tells assistive technology of each change of a selecting button's (or
// row's) selected state, its checked state read as selected. The kit's own
// selecting buttons and rows call it when they are made.
void announceSelection(QAbstractButton* button);

// Installs the accessible face of the kit's own buttons (these, and the
// tappable rows of tappable_row.h); each calls it when it is made.
void installButtonFaces();

} // namespace ui
