#pragma once
// What assistive technology is told of the program's controls, and what
// acts from its door and from the keys: one place for both.
//
// Every accessible face the program has comes from one factory, asked
// before Qt's own: the kit's own faces for the kit's controls (asking
// buttons and rows, dialogs, drop-downs, menus and the buttons that open
// them, progress bars, pictures), and for every other widget Qt's own face,
// wrapped. The wrapper reads as Qt's face reads, and mends three things in
// every kind of control at once:
// - a control acts only while a pointer could reach it: enabled, on show,
//   and not beneath an open dialog or inside one that is closing; otherwise
//   it offers no action, takes none, and reads as unavailable;
// - a text takes a screen reader's text (set, insert, delete, paste) only
//   while it takes keys: not read-only as well;
// - no query of a text hangs: Qt 6.4's faces of line edits, spin boxes and
//   date and time edits look for the end of a word or sentence past the end
//   of their text forever (at the end of it, or in a text of spaces and
//   marks alone).
// Qt's face of a push or tool button clicks 100 ms after a Press and answers
// Toggle past the click; here either is the click, there and then.
//
// The keys follow the same rule (see installDoors): a key or a shortcut
// meant for a control beneath an open dialog goes nowhere, the focus never
// stays beneath one, and Return and Enter press a focused button as Space
// does.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QVariant>

#include <functional>

class QAbstractButton;
class QWidget;

namespace ui {

// A label as a screen reader reads it: without its mnemonic marks ("&&"
// stays one "&").
QString withoutMnemonics(const QString& text);
// Whether a control is on show: visible, with an area, as is every widget
// it lies in up to its window. A row a list has put away (0 x 0) is not.
bool isOnShow(const QWidget* control);
// Whether a control acts on a click, a key or a screen reader's action:
// enabled, on show, and not covered (see ModalFrame::covers).
bool acts(const QWidget* control);
// The first control after from in the focus chain, before the chain comes
// round to from's window, that acts, takes the focus by Tab and is one
// within accepts: where the focus goes when what it should go back to has
// gone. Nullptr for none.
QWidget* firstControlAfter(const QWidget* from, const std::function<bool(const QWidget*)>& within);

// What a screen reader's Press on a button does, and Return, Enter and
// Space on a focused one: its click there and then, or, for a tool button
// with a menu of its own, that menu opened (without the nested loop the
// button runs). Nothing when the button does not act. The button is noted
// as what opened whatever it opens (see pressedLast).
void pressButton(QAbstractButton* button);
// The control last pressed, by the pointer, the keys or a screen reader,
// since the last press of a key or a mouse button elsewhere: what opened a
// dialog, a sheet, a menu or a page, where the focus goes back to when that
// closes. Nullptr when nothing was pressed since.
QWidget* pressedLast();

// The face of an object is made again, by the factory, the next time it is
// asked for: for an object whose face depends on what the kit was told of
// it since (a button that presses through its clicks, a pop-up's opener).
// Tells assistive technology that the node is a new one. Never for an
// object whose face may be working an action right then: the old face is
// deleted.
void faceAgain(QObject* object);
// The widget reads as a part of this role (a picture, a plain part) with
// its accessible name, and offers nothing to act on.
void readAs(QWidget* widget, QAccessible::Role role);

// The mark the kit put on object as the dynamic property name, invalid for
// none. Only the dynamic properties are searched: a look-up by name goes
// through every declared property of the class first, and Qt asks for a
// face of each widget that is shown or named.
QVariant markOn(const QObject* object, const char* name);

// Names control "what, which" (as nameWhich of control_faces.h does), the
// which made only when assistive technology asks for the name: for a which
// that costs to make (a time formatted for the locale) on a row or card a
// list rebinds to another record with every step it scrolls. Call it again
// at each rebind; a screen reader running is told that the name changed.
void nameWhichWhenAsked(QWidget* control, const QString& what, std::function<QString()> which);
// The name a control is given that way, empty for none: what its face reads
// when the control has no accessible name of its own.
QString askedName(const QWidget* control);

// The base of the kit's own faces of a control: it offers its own actions
// and Qt's (such as SetFocus) only while the control acts, reads offscreen
// while it is not on show and unavailable while it does not act, and is
// named by its accessible name, else by its text without mnemonic marks,
// else, an icon alone, by its tooltip.
class ControlFace : public QAccessibleWidget {
public:
    explicit ControlFace(QWidget* widget, QAccessible::Role role = QAccessible::Client);

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;

protected:
    // The actions of the control's own kind (Press, Toggle, ShowMenu).
    virtual QStringList ownActions() const { return {}; }
    virtual void act(const QString&) {}
};

// The state a face of a control reads, whatever its kind: offscreen while it
// is not on show, unavailable while it does not act.
QAccessible::State withActing(const QWidget* control, QAccessible::State state);

// Installs the program's faces and its guard of the keys, once. It runs by
// itself with the application (a start-up function of the kit): at once
// when the kit is loaded into a running application, else on the first
// turn of its event loop, after Qt's own factory, which it must come
// before. Calling it again does nothing.
void installDoors();
// The factory installDoors installs, for a check that compares a face with
// Qt's own made without it.
QAccessibleInterface* programFace(const QString& className, QObject* object);

} // namespace ui
