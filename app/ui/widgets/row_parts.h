#pragma once
// The parts of a pressable row in a list or a card of a section page (a
// room, a dish, a setting, a link): a title over a muted text (a subtitle, a
// hint) in one column beside the row's glyphs and switches, and the fill
// under the pointer. The rows all build them the same way, with their own
// fonts and insets.
#include <QFont>
#include <QRectF>

class QAbstractButton;
class QBoxLayout;
class QWidget;
class TextView;

namespace ui {

struct RowTexts {
    TextView* title = nullptr;
    TextView* text = nullptr;
};

struct RowTextsLook {
    QFont titleFont;
    QFont textFont;
    // Lines each may take: 1 is one line cut with an ellipsis; more, the
    // text wraps to at most that many.
    int titleLines = 1;
    int textLines = 2;
    // Between the title and the text.
    int spacing = 2;
};

// Adds the column to row with stretch 1; the texts are children of owner,
// empty until set. The muted text has the colour role "textMuted".
RowTexts addRowTexts(QBoxLayout* row, QWidget* owner, const RowTextsLook& look);

// The fill a row draws over rect while it is hovered, focused or pressed
// (stronger while pressed), and nothing otherwise: its paintEvent.
void paintRowHighlight(QAbstractButton& row, const QRectF& rect, qreal radius);

} // namespace ui
