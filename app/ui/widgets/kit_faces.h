#pragma once
// The faces the one factory of faces.cpp makes, each kind where its
// control is made. Not for the screens: they see faces.h.
class QAccessibleInterface;
class QObject;
class QWidget;

namespace ui {

class ModalFrame;

// A dialog or sheet (modal.cpp).
QAccessibleInterface* frameFace(ModalFrame* frame);
// A button that opens a pop-up, a pop-up told who opens it, an item of a
// menu (popup_button.cpp); nullptr for anything else.
QAccessibleInterface* popupFace(QObject* object);
// An asking button, a tappable row, a button that presses through its
// clicks (asking_button.cpp); nullptr for anything else.
QAccessibleInterface* askingFace(QWidget* widget);
// A drop-down, a button inside a text field, a progress bar
// (control_faces.cpp); nullptr for anything else.
QAccessibleInterface* controlFace(QWidget* widget);
// Qt's own face of a widget, made by Qt's factory and held by the one
// returned (qt_faces.cpp).
QAccessibleInterface* wrappedFace(QWidget* widget, QAccessibleInterface* qts);

} // namespace ui
