#pragma once
// Assistive technology reads the children of a widget in the order they
// became its children (QObject's list of children), not in the order they
// are drawn. A list that builds a row above the ones it has, takes a row
// from its pool for another place, or puts a new card in a row it reuses
// leaves that row read out of place: these put the order read right.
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
// the rows of a list, it changes nothing on screen. Nothing moves when the
// order is right already.
void keepReadingOrder(std::span<QWidget* const> drawn);

} // namespace ui
