#pragma once
// Tooltips placed where the toolkit does not put them: Qt shows a tooltip
// below the pointer, over whatever lies beneath a button; a button at the
// edge of a column (the navigation rail) shows its tooltip above itself.
#include <QString>

class QWidget;

namespace ui {

// Shows text as the tooltip of anchor, centred above it (below it when
// there is no room above on its screen); it goes when the pointer leaves the
// anchor. Empty text hides the tooltip on show. The tooltip window itself
// is returned (nullptr when none shows).
QWidget* showTipAbove(QWidget* anchor, const QString& text);

} // namespace ui
