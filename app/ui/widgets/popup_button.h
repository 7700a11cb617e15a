#pragma once
// A control that opens a pop-up: a menu (a tool button's own, or one that
// its click pops up) or a window of its own that pops up (the emoji picker).
//
// Qt shows assistive technology a pop-up as a part of nobody: the pop-up
// names the application as its parent, but the application does not list
// it, so a screen reader that walks the tree never finds it. A tool button
// with an instant menu answers "ShowMenu" with nothing, and one with a
// split menu opens it in an event loop of its own, so the screen reader's
// call does not return until the menu has closed.
//
// A pop-up told who opens it is a part of its opener: the opener is its
// parent and, for a button, holds it as its one part (hidden while it is
// closed). A menu is named by its title, else as its opener is; its items
// are named, checked where the menu checks them, and an item's Press picks
// it as a click does: the menu closes, then the item triggers. A pop-up
// window is named likewise and holds its own controls.
//
// A button that opens a pop-up tells that it has one, and its Press and
// ShowMenu open it at once and return: its click, or, for a tool button's
// own menu, the menu shown below the button.
class QWidget;

namespace ui {

// Tells that opener opens popup: a QMenu, or a widget of window type
// Qt::Popup. A button calls it when it is made (before a screen reader
// could press it), with its menu, or with none when its click makes a new
// pop-up each time; then again with each new pop-up, before it shows. A
// context menu names the widget it is the menu of.
void opensPopup(QWidget* opener, QWidget* popup = nullptr);

} // namespace ui
