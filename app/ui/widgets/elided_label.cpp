/*
 * Keeps the whole text and cuts it anew for the current width at each paint, so a widened label
 * shows more again and the accessible name stays complete. Text and font determine the size hint,
 * so a change of either asks for a new layout; role and alignment only need a repaint.
 */
#include "ui/widgets/elided_label.h"

#include "ui/theme.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

ElidedLabel::ElidedLabel(QString text, QWidget* parent) : QWidget(parent), m_text(std::move(text))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setRole(const QString& role)
{
    m_role = role;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment a)
{
    m_align = a;
    update();
}

bool ElidedLabel::isElided() const { return fontMetrics().horizontalAdvance(m_text) > width(); }

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    // Slightly wider than the text, so that at its hinted width the label is not cut.
    return {fm.horizontalAdvance(m_text) + 2, fm.height()};
}

// No minimum width: a layout may squeeze the label below its text, which is when the ellipsis
// appears.
QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void ElidedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    p.setPen(theme::roleColor(m_role));
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
    // Turns the leading edge into right for a right-to-left layout.
    const Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), m_align);
    p.drawText(rect(), int(a) | Qt::TextSingleLine, shown);
}
