/*
 * Draws and arranges the building blocks of the statistics page: a rounded card, a grid that wraps
 * its cells, and a line of text that shrinks to its width. The grid has no QLayout: arrange() both
 * measures and places, so the height told to the parent and the rows on screen come from the same
 * arithmetic. New cells, resizes and layout requests run it again. The text line takes its scale
 * from the current width at each paint.
 */
#include "ui/screens/admin/stats_parts.h"

#include "ui/theme.h"
#include "ui/widgets/painting.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace stats {

Box::Box(QWidget* parent) : QWidget(parent)
{
    setContentsMargins(14, 14, 14, 14);
    setAttribute(Qt::WA_StyledBackground, false);
}

void Box::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ChatColors& cc = ThemeX::cc();
    ui::paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, cc.cardBg, cc.hairline);
}

WrapGrid::WrapGrid(std::function<int(int)> columns, int gap, int rowHeight, QWidget* parent)
    : QWidget(parent), m_columns(std::move(columns)), m_gap(gap), m_rowHeight(rowHeight)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrapGrid::setCells(const QList<QWidget*>& cells)
{
    // Cells also in the new list are kept; the rest are deleted at once, so pointers to them must
    // not be used afterwards.
    for (QWidget* old : m_cells)
        if (!cells.contains(old))
            delete old;
    m_cells = cells;
    for (QWidget* cell : m_cells) {
        cell->setParent(this);
        cell->show();
    }
    arrange(width(), true);
    updateGeometry();
}

int WrapGrid::arrange(int width, bool apply) const
{
    if (m_cells.isEmpty() || width <= 0)
        return 0;
    // At least one column, or the division below and the loop's step would break on 0.
    const int columns = std::max(1, m_columns(width));
    // Width 500 with 3 columns and gap 12 gives (500 - 24) / 3 = 158; the 2 pixels left over stay
    // free at the row's end.
    const int cellWidth = std::max(1, (width - (columns - 1) * m_gap) / columns);
    int y = 0;
    for (int start = 0; start < m_cells.size(); start += columns) {
        const int end = std::min(int(m_cells.size()), start + columns);
        int rowHeight = m_rowHeight;
        if (rowHeight <= 0)
            for (int i = start; i < end; ++i) {
                const QWidget* c = m_cells[i];
                rowHeight = std::max(rowHeight, c->hasHeightForWidth() ? c->heightForWidth(cellWidth)
                                                                       : c->sizeHint().height());
            }
        if (apply)
            for (int i = start; i < end; ++i) {
                const int column = i - start;
                QRect r(column * (cellWidth + m_gap), y, cellWidth, rowHeight);
                // Mirrored within rect() for right-to-left, so applying is right only for the
                // widget's real width.
                m_cells[i]->setGeometry(QStyle::visualRect(layoutDirection(), rect(), r));
            }
        // No gap after the last row: two rows of 100 with gap 12 take 212.
        y += rowHeight + (end < m_cells.size() ? m_gap : 0);
    }
    return y;
}

int WrapGrid::heightForWidth(int width) const { return arrange(width, false); }

QSize WrapGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

QSize WrapGrid::minimumSizeHint() const { return {0, 0}; }

void WrapGrid::resizeEvent(QResizeEvent*) { arrange(width(), true); }

bool WrapGrid::event(QEvent* event)
{
    // A cell that changed what it wants (a text set) changes the rows.
    if (event->type() == QEvent::LayoutRequest) {
        arrange(width(), true);
        updateGeometry();
    }
    return QWidget::event(event);
}

FitText::FitText(const QFont& font, QString role, QWidget* parent)
    : QWidget(parent), m_font(font), m_role(std::move(role))
{
    // The text's width must not widen the parent, and the height stays that of the full-size font
    // when the text shrinks.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(QFontMetrics(m_font).height());
}

void FitText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void FitText::setRole(const QString& role)
{
    m_role = role;
    update();
}

double FitText::scale() const
{
    const double natural = QFontMetricsF(m_font).horizontalAdvance(m_text);
    if (natural <= 0 || natural <= width())
        return 1.0;
    // Text 400 wide in 200 pixels gives 0.5; the floor keeps the scale above 0 at width 0.
    return std::max(0.05, width() / natural);
}

QSize FitText::sizeHint() const
{
    return {int(QFontMetricsF(m_font).horizontalAdvance(m_text)) + 1, QFontMetrics(m_font).height()};
}

QSize FitText::minimumSizeHint() const { return {0, QFontMetrics(m_font).height()}; }

void FitText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The text runs its own way: "0 s" and "120 EUR" stay so in Arabic.
    p.setLayoutDirection(Qt::LayoutDirectionAuto);
    p.setFont(m_font);
    p.setPen(theme::roleColor(m_role));
    const double s = scale();
    const QFontMetricsF fm(m_font);
    const double textWidth = fm.horizontalAdvance(m_text) * s;
    // Scaled about the baseline, so a smaller figure sits on the same line.
    const double baseline = fm.ascent();
    const double x = layoutDirection() == Qt::RightToLeft ? width() - textWidth : 0.0;
    // Move first, then scale, so that x and baseline stay in widget pixels.
    p.translate(x, baseline);
    p.scale(s, s);
    p.drawText(QPointF(0, 0), m_text);
}

} // namespace stats
