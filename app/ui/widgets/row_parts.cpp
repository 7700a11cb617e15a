/*
 * Builds the title and muted text column of a row and paints the row's highlight, with fonts, line
 * limits, rectangle and radius all coming from the caller.
 */
#include "ui/widgets/row_parts.h"

#include "ui/theme.h"
#include "ui/widgets/text_view.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {
namespace {

TextView* textOf(QWidget* owner, const QFont& font, int lines)
{
    TextView* view = lines == 1 ? TextView::line({}, owner) : new TextView({}, owner);
    view->setTextFont(font);
    if (lines > 1)
        view->setMaxLines(lines);
    return view;
}

} // namespace

RowTexts addRowTexts(QBoxLayout* row, QWidget* owner, const RowTextsLook& look)
{
    auto* texts = new QVBoxLayout();
    texts->setSpacing(look.spacing);
    RowTexts out;
    out.title = textOf(owner, look.titleFont, look.titleLines);
    texts->addWidget(out.title);
    out.text = textOf(owner, look.textFont, look.textLines);
    out.text->setRole(QStringLiteral("textMuted"));
    texts->addWidget(out.text);
    // The stretch gives the texts the spare width, so what follows them sits at the row's far end.
    row->addLayout(texts, 1);
    return out;
}

void paintRowHighlight(QAbstractButton& row, const QRectF& rect, qreal radius)
{
    if (!(row.underMouse() || row.hasFocus() || row.isDown()))
        return;
    // Opens a painter of its own on the row: call it from the row's paintEvent while no other
    // painter is active there, and before drawing what should lie above the fill.
    QPainter p(&row);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(row.isDown() ? ThemeX::cc().hairline : ThemeX::cc().subtleFill);
    p.drawRoundedRect(rect, radius, radius);
}

} // namespace ui
