/*
 * Places items in rows at their size hints, starting a new row when the next item no longer fits.
 * One walk over the items, doLayout, both answers how high a width makes the layout and sets the
 * real positions, so the two agree for the same width. Items the layout holds are its own until
 * takeAt hands them to the caller.
 */
#include "ui/widgets/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), m_hSpace(hSpacing), m_vSpace(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt gives null once the list is empty, which ends the loop. The items go here; their
    // widgets belong to the parent widget.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), true); }

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row of everything: the width it would like.
    int w = 0, h = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // The gap goes only between items: widths 40 and 60 with a gap of 8 ask for 108.
        w += item->sizeHint().width() + (w > 0 ? m_hSpace : 0);
        h = std::max(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int x = 0;
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        // The test on x keeps an item wider than the area at the start of its row, instead of
        // leaving an empty row above it. In a width of 100 with gaps of 8, items of 40 and 50 end
        // at 98 and share a row; a following 30 would end at 136 and wraps.
        if (x > 0 && x + s.width() > area.width()) {
            x = 0;
            y += lineHeight + m_vSpace;
            lineHeight = 0;
        }
        if (!testOnly) {
            // QRect's right edge is left + width - 1, hence the 1: in an area from 0, 100 wide, a
            // first item of 40 starts at 60.
            const int left = rtl ? area.right() + 1 - x - s.width() : area.x() + x;
            item->setGeometry(QRect(QPoint(left, y), s));
        }
        x += s.width() + m_hSpace;
        lineHeight = std::max(lineHeight, s.height());
    }
    // y began below the top margin, so taking off rect.y() leaves that margin in the height.
    return y + lineHeight - rect.y() + m.bottom();
}
