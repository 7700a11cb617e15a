#include "ui/widgets/lazy_list.h"

#include <QEvent>
#include <QLayout>
#include <QScrollBar>

namespace ui {
namespace {
constexpr int kDefaultEstimate = 80;
const char* const kIndexProperty = "_tavio_lazy_index";
} // namespace

LazyList::LazyList(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(48);
}

void LazyList::setEntries(int count, Builder builder)
{
    for (int i = 0; i < int(m_entries.size()); ++i)
        destroyEntry(i);
    m_entries.assign(std::max(0, count), Entry{});
    m_builder = std::move(builder);
    m_measuredSum = 0;
    m_measuredCount = 0;
    m_offsetsDirty = true;
    m_nearEndSent = false;
    layoutVisible();
}

void LazyList::rebuildVisible()
{
    for (int i = 0; i < int(m_entries.size()); ++i) {
        if (m_entries[i].widget) {
            destroyEntry(i);
            m_entries[i].height = -1;
        }
    }
    m_offsetsDirty = true;
    layoutVisible();
}

void LazyList::setMargins(const QMargins& margins)
{
    m_margins = margins;
    m_offsetsDirty = true;
    scheduleLayout();
}

void LazyList::setMaxContentWidth(int width)
{
    m_maxWidth = width;
    scheduleLayout();
}

int LazyList::contentWidth() const
{
    const int area = std::max(0, viewport()->width() - m_margins.left() - m_margins.right());
    return m_maxWidth > 0 ? std::min(area, m_maxWidth) : area;
}

QWidget* LazyList::builtWidget(int index) const
{
    if (index < 0 || index >= int(m_entries.size()))
        return nullptr;
    return m_entries[index].widget;
}

std::vector<int> LazyList::builtIndexes() const
{
    std::vector<int> out;
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (m_entries[i].widget)
            out.push_back(i);
    return out;
}

int LazyList::builtCount() const { return int(builtIndexes().size()); }

int LazyList::heightOf(int i) const
{
    const int h = m_entries[i].height;
    if (h >= 0)
        return h;
    return m_measuredCount > 0 ? int(m_measuredSum / m_measuredCount) : kDefaultEstimate;
}

void LazyList::ensureOffsets()
{
    if (!m_offsetsDirty && m_offsets.size() == m_entries.size() + 1)
        return;
    m_offsets.resize(m_entries.size() + 1);
    qint64 y = m_margins.top();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_offsets[i] = y;
        y += heightOf(int(i));
    }
    m_offsets.back() = y;
    m_offsetsDirty = false;
}

qint64 LazyList::entryOffset(int index)
{
    ensureOffsets();
    return m_offsets[std::clamp<std::size_t>(index, 0, m_entries.size())];
}

qint64 LazyList::contentHeight()
{
    ensureOffsets();
    return m_offsets.back() + m_margins.bottom();
}

int LazyList::entryAt(qint64 y)
{
    ensureOffsets();
    if (m_entries.empty())
        return -1;
    // The last entry whose top is at or above y.
    auto it = std::upper_bound(m_offsets.begin(), m_offsets.end() - 1, y);
    const int i = int(it - m_offsets.begin()) - 1;
    return std::clamp(i, 0, int(m_entries.size()) - 1);
}

int LazyList::measure(QWidget* w) const
{
    const int width = contentWidth();
    w->ensurePolished();
    if (QLayout* l = w->layout())
        l->activate();
    int h = w->hasHeightForWidth() ? w->heightForWidth(width) : -1;
    if (h < 0)
        h = w->sizeHint().height();
    return std::max(h, w->minimumHeight());
}

void LazyList::destroyEntry(int i)
{
    if (QWidget* w = m_entries[i].widget) {
        w->removeEventFilter(this);
        w->hide();
        w->deleteLater();
        m_entries[i].widget = nullptr;
    }
}

void LazyList::scheduleLayout()
{
    if (m_layoutQueued)
        return;
    m_layoutQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_layoutQueued = false;
            layoutVisible();
        },
        Qt::QueuedConnection);
}

void LazyList::layoutVisible()
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    const int width = contentWidth();
    if (width != m_measuredWidth) {
        // Heights depend on the width: measure again as entries show.
        for (Entry& e : m_entries)
            e.height = -1;
        m_measuredSum = 0;
        m_measuredCount = 0;
        m_measuredWidth = width;
        m_offsetsDirty = true;
    }
    ensureOffsets();
    const int vh = viewport()->height();
    const int overscan = m_overscan >= 0 ? m_overscan : vh / 2;
    const qint64 scroll = verticalScrollBar()->value();
    const int anchor = entryAt(scroll);
    const qint64 anchorShift = anchor >= 0 ? m_offsets[anchor] - scroll : 0;

    // Build and measure what is (or is about to be) on show.
    std::vector<char> keep(m_entries.size(), 0);
    if (!m_entries.empty() && width > 0 && vh > 0) {
        int i = entryAt(std::max<qint64>(0, scroll - overscan));
        while (i < int(m_entries.size())) {
            ensureOffsets();
            if (m_offsets[i] > scroll + vh + overscan)
                break;
            Entry& e = m_entries[i];
            if (!e.widget && m_builder) {
                QWidget* w = m_builder(i);
                if (w) {
                    w->setParent(viewport());
                    w->setProperty(kIndexProperty, i);
                    w->installEventFilter(this);
                    e.widget = w;
                    e.settling = true;
                }
            }
            if (e.widget && e.height < 0) {
                e.height = measure(e.widget);
                m_measuredSum += e.height;
                ++m_measuredCount;
                m_offsetsDirty = true;
            } else if (!e.widget && e.height < 0) {
                e.height = 0;
                m_offsetsDirty = true;
            }
            keep[i] = 1;
            ++i;
        }
    }
    ensureOffsets();
    updateScrollBar();
    // The entry at the top keeps its place when heights above it became known.
    qint64 newScroll = scroll;
    if (anchor >= 0 && anchor < int(m_entries.size()))
        newScroll = std::clamp<qint64>(m_offsets[anchor] - anchorShift, 0, verticalScrollBar()->maximum());
    if (newScroll != scroll) {
        const QSignalBlocker block(verticalScrollBar());
        verticalScrollBar()->setValue(int(newScroll));
    }
    const int x = m_margins.left() + (viewport()->width() - m_margins.left() - m_margins.right() - width) / 2;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        Entry& e = m_entries[i];
        if (!e.widget)
            continue;
        if (!keep[i]) {
            destroyEntry(i);
            continue;
        }
        e.widget->setGeometry(x, int(m_offsets[i] - newScroll), width, e.height);
        if (!e.widget->isVisible())
            e.widget->show();
    }
    m_inLayout = false;
    if (!m_settleQueued) {
        // Runs after the layout requests posted while building and showing.
        m_settleQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_settleQueued = false;
                for (Entry& e : m_entries)
                    e.settling = false;
            },
            Qt::QueuedConnection);
    }
    const bool atEnd = newScroll + vh >= contentHeight() - vh;
    if (atEnd && !m_nearEndSent && !m_entries.empty()) {
        m_nearEndSent = true;
        emit nearEnd();
    } else if (!atEnd) {
        m_nearEndSent = false;
    }
    emit laidOut();
}

void LazyList::updateScrollBar()
{
    const int vh = viewport()->height();
    const qint64 total = contentHeight();
    QScrollBar* bar = verticalScrollBar();
    // Not blocked: the scroll area hides an unneeded bar on rangeChanged. A
    // value change it causes comes back here while m_inLayout holds.
    bar->setRange(0, int(std::max<qint64>(0, total - vh)));
    bar->setPageStep(vh);
}

void LazyList::scrollToEntry(int index, double alignment)
{
    if (index < 0 || index >= int(m_entries.size()))
        return;
    for (int pass = 0; pass < 3; ++pass) {
        ensureOffsets();
        const int vh = viewport()->height();
        const qint64 target = m_offsets[index] - qint64(alignment * (vh - heightOf(index)));
        updateScrollBar();
        {
            const QSignalBlocker block(verticalScrollBar());
            verticalScrollBar()->setValue(int(std::clamp<qint64>(target, 0, verticalScrollBar()->maximum())));
        }
        layoutVisible();
    }
}

void LazyList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutVisible();
}

void LazyList::scrollContentsBy(int, int)
{
    layoutVisible();
}

bool LazyList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && !m_inLayout) {
        // A built entry changed its size (text wrapped, an image came): measure it again.
        bool ok = false;
        const int i = watched->property(kIndexProperty).toInt(&ok);
        if (ok && i >= 0 && i < int(m_entries.size()) && m_entries[i].widget == watched && m_entries[i].height >= 0
            && !m_entries[i].settling) {
            Entry& e = m_entries[i];
            const int h = measure(e.widget);
            if (h != e.height) {
                m_measuredSum += h - e.height;
                e.height = h;
                m_offsetsDirty = true;
                scheduleLayout();
            }
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool LazyList::viewportEvent(QEvent* event)
{
    return QAbstractScrollArea::viewportEvent(event);
}

void LazyList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        scheduleLayout();
    QAbstractScrollArea::changeEvent(event);
}

} // namespace ui
