#pragma once
// Assistive technology reads the children of a widget in the order they
// became its children (QObject's list of children), not in the order they
// are drawn; and the Tab key walks a window's widgets in the order they were
// made (Qt's focus chain). A list that builds a row above the ones it has,
// takes a row from its pool for another place, or puts a new card in a row
// it reuses leaves that row read and reached out of place: these put the
// order read, and the one Tab walks, right.
#include <span>

class QWidget;

namespace ui {

// Whether the widgets (children of one parent, none twice) come in this
// order among the parent's children: one walk over them.
bool inReadingOrder(std::span<QWidget* const> drawn);

// Puts the widgets (children of one parent, none twice, in the order they
// are drawn) in that order among the parent's children, moving as few as
// it can, each next to its neighbour: the children not given keep their
// places, so an overlay after them stays above them. The stacking among the
// widgets follows the same order: for widgets that do not overlap, such as
// the rows of a list, it changes nothing on screen. Tab and Shift+Tab then
// walk the widgets that take the focus in them (each one's own, and those
// inside it in the order read) in that order too, from where the first of
// them stood in the focus chain. Nothing moves when the orders are right
// already.
void keepReadingOrder(std::span<QWidget* const> drawn);

} // namespace ui
