/*
 * Paints a rounded, outlined ground behind a column layout, which the constructor strips of the
 * style's default margins and spacing.
 */
#include "ui/widgets/card.h"

#include "ui/theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace ui {

Card::Card(qreal radius, int gapBelow, QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)), m_radius(radius), m_gapBelow(gapBelow)
{
    // The gap is the card's own margin, outside the column's padding.
    setContentsMargins(0, 0, 0, gapBelow);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ChatColors& cc = ThemeX::cc();
    p.setPen(QPen(cc.hairline, 1));
    p.setBrush(cc.cardBg);
    // Half a pixel inwards keeps the 1 px line whole inside the widget; the bottom edge also rises
    // by the gap.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - m_gapBelow), m_radius, m_radius);
}

} // namespace ui
