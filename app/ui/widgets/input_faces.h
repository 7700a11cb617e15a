#pragma once
// The faces assistive technology is given for the text inputs and the time
// edits of the program, Qt's classes and the kit's alike, in place of the
// faces Qt makes for them.
//
// A text input takes text from assistive technology only while it takes
// it from the keys: enabled and not read-only. Qt's faces of a line edit
// and of a plain or rich text edit write whatever they are given into the
// input all the same (only a plain text edit's whole value checks read-only
// first), so a field that is read-only while its page saves, or disabled
// behind an open dialog, would show a text nobody holds and its owner might
// save it. To assistive technology these faces read as Qt's do.
//
// A time edit tells its time: Qt's face reads a "value" property that a
// time edit lacks, so its value reads 0, from 0 to 0, and stepping it from
// there does nothing. Its value here is the time it shows in minutes since
// midnight, from its earliest to its latest time, stepped as the section
// the Up key steps (an hour, a minute); Increase and Decrease are the Up
// and Down keys.
class QAccessibleInterface;
class QObject;
class QString;

namespace ui {

// Qt keeps the face it made for an input for the input's whole life, and
// makes one at the input's first text whether or not assistive technology
// runs. So the faces are installed before any input is made: at the
// program's start and by the kit's fields; later calls find them there.
void installInputFaces();

// The factory installInputFaces installs: a face for a QLineEdit, a
// QPlainTextEdit, a QTextEdit or a QTimeEdit (or a class derived from one),
// none for anything else.
QAccessibleInterface* inputFace(const QString& className, QObject* object);

} // namespace ui
