#pragma once
// Plain texts laid out once for a width and kept, for cards that paint their
// texts themselves: the cards of a grid rebound at every keystroke of a
// search show texts they showed a moment ago, and shaping them anew is most
// of what rebinding a card would cost.
#include <QString>
#include <Qt>

#include <memory>

class QFont;
class QTextLayout;

namespace ui {

// A text laid out for a width, to be drawn at its top-left corner: wrapped
// at word boundaries (or anywhere) into at most `lines` lines, or on one
// line cut with an ellipsis when lines is 1. Each text reads in its own
// direction; `direction` only chooses the edge it starts from.
std::shared_ptr<const QTextLayout> shapedText(const QString& text, const QFont& font, int width, int lines,
                                              Qt::LayoutDirection direction);

} // namespace ui
