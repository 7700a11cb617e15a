#pragma once
// What assistive technology is told of Qt's own controls where Qt tells it
// something else than the screen shows, and names that say which one.
//
// - A drop-down is named by its label (its accessible name, else the label
//   whose buddy it is) and tells its choice as its value. Qt's face names a
//   drop-down by its choice on this platform, so a screen reader heard
//   "English" where the screen says "Language: English".
// - The buttons inside a text field (the clear button, a field's own action
//   such as showing the password) are named by their action's text; the
//   clear button, which Qt adds without a text, is named "Clear". A glyph
//   in a field that carries no text (a magnifier, an envelope) only
//   decorates it: it is a picture, not a button that does nothing.
// - A progress bar is read-only: it tells that it is busy and is named by
//   its accessible name, and it has no value a screen reader could set. Qt
//   gives it a value, and the platform's bridge then offers Increase and
//   Decrease on it, which change nothing.
// - A push or tool button, a check box or a radio reads as Qt reads it, but
//   takes a screen reader's Press or Toggle only while it acts (on show and
//   enabled), and that action is its click, there and then. Qt's face takes
//   it on a hidden button too, clicks a push button 100 ms later, and
//   answers Toggle past the click. A button that opens a menu keeps its
//   face (Qt's, or the kit's of popup_button.h).
//
// Everything else stays as Qt makes it, the drop-down's list among it.
//
// A control that does one thing to one of several alike on a screen (a
// device's "End sessions", a row's "More") is named by what it does, then
// which one: a screen reader cannot tell six "End sessions" apart.
#include <QString>

class QWidget;

namespace ui {

// Installs these faces; the program does it once at start, and every kit
// control that holds such a control does it when it is made (later calls
// find it there). A face Qt made before stays, so it must come before any
// screen is built.
void installControlFaces();

// "End sessions, Work laptop": what, then which; what alone without a which.
QString nameOfWhich(const QString& what, const QString& which);
// Names control so. Its tooltip, when it has one, still says what alone:
// the row it stands in shows which.
void nameWhich(QWidget* control, const QString& what, const QString& which);

} // namespace ui
