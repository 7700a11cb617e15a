#pragma once
// Menu items the style sheet cannot draw: it gives every item of a menu the
// same text colour, and an item that cancels or deletes is drawn in the
// danger colour.
#include <QString>

class QAction;
class QMenu;

namespace ui {

// Adds an item whose text is drawn in a colour role of the theme ("danger"),
// with the menu's own padding, highlight and keys. Its widget (the action's
// default widget, object name "menuItem_<role>") takes no pointer or key
// events: the menu tracks, highlights and triggers it like any other item.
QAction* addColoredAction(QMenu* menu, const QString& text, const QString& role);

} // namespace ui
