#pragma once
// What assistive technology is told of Qt's own controls where Qt tells it
// something else than the screen shows, and names that say which one.
//
// - A drop-down is named by its label (its accessible name, else the label
//   whose buddy it is) and tells its choice as its value and as its text,
//   while it is closed. Qt's face names a drop-down by its choice on this
//   platform, so a screen reader heard "English" where the screen says
//   "Language: English".
// - The buttons inside a text field (the clear button, a field's own action
//   such as showing the password) are named by their action's text; the
//   clear button, which Qt adds without a text, is named "Clear". A glyph
//   in a field that carries no text (a magnifier, an envelope) only
//   decorates it: it is a picture, not a button that does nothing.
// - A progress bar is read-only: it tells that it is busy and is named by
//   its accessible name, and it has no value a screen reader could set. Qt
//   gives it a value, and the platform's bridge then offers Increase and
//   Decrease on it, which change nothing.
//
// These are among the faces of faces.h, whose factory makes them; the
// drop-down's list stays as Qt makes it.
//
// A control that does one thing to one of several alike on a screen (a
// device's "End sessions", a row's "More") is named by what it does, then
// which one: a screen reader cannot tell six "End sessions" apart.
#include <QString>

class QWidget;

namespace ui {

// "End sessions, Work laptop": what, then which; what alone without a which.
QString nameOfWhich(const QString& what, const QString& which);
// Names control so. Its tooltip, when it has one, still says what alone:
// the row it stands in shows which.
void nameWhich(QWidget* control, const QString& what, const QString& which);

} // namespace ui
