#include "ui/widgets/lazy_list.h"

#include "ui/widgets/reading_order.h"
#include "ui/widgets/spinner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QScrollBar>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ui {
namespace {
constexpr int kDefaultEstimate = 80;
const char* const kIndexProperty = "_tavio_lazy_index";
// The pool holds at least this many widgets, else as many as the view uses.
constexpr std::size_t kMinPool = 4;
constexpr int kGlideMs = 300;
constexpr int kAlignMs = 250;
const char* const kMoreSpinnerName = "moreSpinner";

// A rebound widget's size caches (its layouts' and those its parents' layouts
// keep of it) still describe what it showed before: drop them, so that it is
// measured as what it shows now.
void invalidateSizes(QWidget* w)
{
    const QList<QWidget*> children = w->findChildren<QWidget*>();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        (*it)->updateGeometry();
    if (QLayout* l = w->layout())
        l->invalidate();
}

// Lays a rebound widget out at its place now, parents before children: a
// widget whose size did not change gets no resize to do it, and its posted
// layout requests come only after what is on show now.
void activateLayouts(QWidget* w)
{
    if (QLayout* l = w->layout())
        l->activate();
    for (QWidget* child : w->findChildren<QWidget*>())
        if (QLayout* l = child->layout())
            l->activate();
}
} // namespace

LazyList::LazyList(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(48);
    // Moves of the list's own (keeping the top entry in place) are made with
    // the bar's signals blocked: only the user's and the glides' come here.
    // A range the list narrows while it measures may still pull the value
    // back: that is not a move of the user's either.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_inLayout)
            return;
        if (m_pagingAhead >= 0 && !m_entries.empty() && value > verticalScrollBar()->maximum() - m_pagingAhead)
            emit moreWanted();
    });
}

void LazyList::setFooter(QWidget* footer)
{
    if (footer == m_footer)
        return;
    if (m_footer) {
        m_footer->hide();
        m_footer->deleteLater();
    }
    m_footer = footer;
    m_loadingMore = false;
    m_footerHeight = -1;
    if (footer) {
        footer->setParent(viewport());
        footer->hide(); // shown at its place by the layout
        m_readingOrderStale = true;
    }
    m_offsetsDirty = true;
    layoutVisible();
}

void LazyList::setLoadingMore(bool on)
{
    if (on == isLoadingMore())
        return;
    if (!on) {
        setFooter(nullptr);
        return;
    }
    auto* row = new QWidget();
    row->setObjectName(QString::fromLatin1(kMoreSpinnerName));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 8);
    line->addWidget(new Spinner(20, 2.0, row), 0, Qt::AlignHCenter);
    setFooter(row);
    m_loadingMore = true;
}

bool LazyList::isLoadingMore() const { return m_footer && m_loadingMore; }

void LazyList::setPaging(int aheadPx)
{
    m_pagingAhead = aheadPx;
    m_fillAsked = -1;
    scheduleLayout();
}

void LazyList::setEntries(int count, Builder builder)
{
    for (int i = 0; i < int(m_entries.size()); ++i)
        releaseEntry(i);
    m_entries.assign(std::max(0, count), Entry{});
    m_hold = -1;
    m_builder = std::move(builder);
    m_measuredSum = 0;
    m_measuredCount = 0;
    m_offsetsDirty = true;
    m_nearEndSent = false;
    m_fillAsked = -1;
    m_tween.stop();
    m_stickToEnd = m_anchorBottom;
    layoutVisible();
}

void LazyList::setCount(int count)
{
    count = std::max(0, count);
    for (int i = count; i < int(m_entries.size()); ++i) {
        releaseEntry(i);
        forgetHeight(m_entries[i]);
    }
    m_entries.resize(count);
    m_offsetsDirty = true;
    m_nearEndSent = false;
    layoutVisible();
}

void LazyList::prepend(int count, int at)
{
    if (count <= 0)
        return;
    at = std::clamp(at, 0, int(m_entries.size()));
    ensureOffsets();
    QScrollBar* bar = verticalScrollBar();
    const qint64 scroll = bar->value();
    int anchor = steadyEntry(scroll);
    // An entry before the new ones does not move: the first behind them is what must hold still.
    if (anchor >= 0 && anchor < at)
        anchor = at < int(m_entries.size()) ? at : -1;
    const qint64 anchorShift = anchor >= 0 ? m_offsets[anchor] - scroll : 0;
    m_entries.insert(m_entries.begin() + at, std::size_t(count), Entry{});
    for (int i = at + count; i < int(m_entries.size()); ++i)
        if (QWidget* w = m_entries[i].widget)
            w->setProperty(kIndexProperty, i);
    m_offsetsDirty = true;
    // That entry keeps its place on the screen, also while the new entries
    // coming into view are measured; a view held at the end stays there by
    // itself.
    if (anchor >= 0 && !m_inLayout)
        m_hold = anchor + count;
    if (anchor >= 0 && !(m_anchorBottom && m_stickToEnd) && !m_inLayout) {
        ensureOffsets();
        m_inLayout = true; // the range change below must not lay out yet
        updateScrollBar();
        {
            const QSignalBlocker block(bar);
            bar->setValue(int(std::clamp<qint64>(m_offsets[anchor + count] - anchorShift, 0, bar->maximum())));
        }
        m_inLayout = false;
    }
    layoutVisible();
}

void LazyList::setAnchorBottom(bool on)
{
    if (on == m_anchorBottom)
        return;
    m_anchorBottom = on;
    m_stickToEnd = on && isAtEnd();
    scheduleLayout();
}

bool LazyList::isAtEnd() const
{
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum();
}

void LazyList::scrollToEnd()
{
    if (m_anchorBottom) {
        m_stickToEnd = true;
        layoutVisible();
        return;
    }
    if (!m_entries.empty())
        scrollToEntry(int(m_entries.size()) - 1, 1.0);
}

void LazyList::rebuildVisible()
{
    if (m_entries.empty())
        layoutVisible();
    else
        rebuild(0, int(m_entries.size()));
}

void LazyList::rebuild(int from, int count, int hold)
{
    from = std::max(0, from);
    const int end = int(std::min<qint64>(qint64(from) + std::max(0, count), qint64(m_entries.size())));
    if (from >= end)
        return;
    // The entry at the top stays where it is while the ones on show are
    // measured again (forgetting their heights changes the estimates above).
    ensureOffsets();
    QScrollBar* bar = verticalScrollBar();
    const qint64 scroll = bar->value();
    const bool held = hold >= 0 && hold < int(m_entries.size());
    const int anchor = held ? hold : steadyEntry(scroll);
    const qint64 anchorShift = anchor >= 0 ? m_offsets[anchor] - scroll : 0;
    if (held && !m_inLayout)
        m_hold = hold;
    for (int i = from; i < end; ++i) {
        Entry& e = m_entries[i];
        if (!e.widget)
            continue;
        forgetHeight(e);
        if (m_rebinder && m_rebinder(e.widget, i)) {
            // Rebound in place: measured again below like a new one; a
            // control it made for its new record comes last in the focus
            // chain until put in its place.
            invalidateSizes(e.widget);
            e.settling = true;
            e.rebound = true;
            m_readingOrderStale = true;
            continue;
        }
        releaseEntry(i);
    }
    m_offsetsDirty = true;
    // A view held at the end finds the end again when laid out.
    if (anchor >= 0 && !m_inLayout && !(m_anchorBottom && m_stickToEnd)) {
        ensureOffsets();
        m_inLayout = true; // the range change below must not lay out yet
        updateScrollBar();
        {
            const QSignalBlocker block(bar);
            bar->setValue(int(std::clamp<qint64>(m_offsets[anchor] - anchorShift, 0, bar->maximum())));
        }
        m_inLayout = false;
    }
    layoutVisible();
}

void LazyList::setRebinder(Rebinder rebinder)
{
    m_rebinder = std::move(rebinder);
    if (!m_rebinder) {
        m_poolCap = 0;
        trimPool(0);
    }
}

int LazyList::pooledCount() const
{
    return int(std::count_if(m_pool.begin(), m_pool.end(), [](const QPointer<QWidget>& w) { return !w.isNull(); }));
}

void LazyList::forgetHeight(Entry& e)
{
    if (e.height < 0)
        return;
    if (e.counted) {
        m_measuredSum -= e.height;
        --m_measuredCount;
        e.counted = false;
    }
    e.height = -1;
    m_offsetsDirty = true;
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
    const int footer = m_footer ? std::max(0, m_footerHeight) : 0;
    return m_offsets.back() + footer + m_margins.bottom();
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

int LazyList::steadyEntry(qint64 scroll)
{
    const int top = entryAt(scroll);
    if (top < 0 || m_offsets[top] >= scroll)
        return top;
    const int next = top + 1;
    return next < int(m_entries.size()) && m_offsets[next] < scroll + viewport()->height() ? next : top;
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

void LazyList::releaseEntry(int i)
{
    if (!m_rebinder) {
        destroyEntry(i);
        return;
    }
    if (QWidget* w = m_entries[i].widget) {
        // Stays a child of the viewport with its filter; the filter ignores
        // it while no entry holds it. Every release is followed by a layout,
        // which hides it if no entry took it over by then (hiding it and
        // showing it again at once would cost).
        m_entries[i].widget = nullptr;
        m_entries[i].rebound = false;
        m_pool.push_back(w);
    }
}

QWidget* LazyList::takeFromPool(int index)
{
    // The most recently released first: the likeliest to be of the same kind.
    for (int k = int(m_pool.size()) - 1; k >= 0 && k < int(m_pool.size()); --k) {
        QWidget* w = m_pool[k];
        if (!w) {
            m_pool.erase(m_pool.begin() + k);
            continue;
        }
        if (m_rebinder(w, index)) {
            m_pool.erase(m_pool.begin() + k);
            return w;
        }
    }
    return nullptr;
}

void LazyList::trimPool(std::size_t cap)
{
    std::erase_if(m_pool, [](const QPointer<QWidget>& w) { return w.isNull(); });
    while (m_pool.size() > cap) {
        QWidget* w = m_pool.front();
        m_pool.erase(m_pool.begin());
        w->removeEventFilter(this);
        w->deleteLater();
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

void LazyList::buildAndMeasure(int i)
{
    Entry& e = m_entries[i];
    if (!e.widget) {
        QWidget* w = m_rebinder ? takeFromPool(i) : nullptr;
        if (w) {
            invalidateSizes(w);
            e.rebound = true;
        } else if (m_builder && (w = m_builder(i))) {
            // A builder may make it in the viewport already (moving a built
            // widget works out the style of each of its children again).
            if (w->parentWidget() != viewport())
                w->setParent(viewport());
            w->installEventFilter(this);
        }
        if (w) {
            // Measured afresh below: a height remembered from an earlier
            // widget may predate a change of the data.
            forgetHeight(e);
            w->setProperty(kIndexProperty, i);
            e.widget = w;
            e.settling = true;
            m_readingOrderStale = true;
        }
    }
    if (e.widget && e.height < 0) {
        e.height = measure(e.widget);
        m_measuredSum += e.height;
        ++m_measuredCount;
        e.counted = true;
        m_offsetsDirty = true;
    } else if (!e.widget && e.height < 0) {
        e.height = 0;
        m_offsetsDirty = true;
    }
}

void LazyList::layoutVisible()
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    const int width = contentWidth();
    if (width != m_measuredWidth) {
        // Heights depend on the width: measure again as entries show.
        for (Entry& e : m_entries) {
            e.height = -1;
            e.counted = false;
        }
        m_measuredSum = 0;
        m_measuredCount = 0;
        m_measuredWidth = width;
        m_offsetsDirty = true;
        m_footerHeight = -1;
    }
    if (m_footer && m_footerHeight < 0)
        m_footerHeight = measure(m_footer);
    ensureOffsets();
    const int vh = viewport()->height();
    const int overscan = m_overscan >= 0 ? m_overscan : vh / 2;
    // Held at the end: the end is what shows, whatever the heights turn out to be.
    const bool toEnd = m_anchorBottom && m_stickToEnd;
    const qint64 scroll = toEnd ? std::max<qint64>(0, contentHeight() - vh) : verticalScrollBar()->value();
    const int hold = std::exchange(m_hold, -1);
    const int anchor = toEnd ? -1 : hold >= 0 && hold < int(m_entries.size()) ? hold : steadyEntry(scroll);
    const qint64 anchorShift = anchor >= 0 ? m_offsets[anchor] - scroll : 0;

    const bool showing = !m_entries.empty() && width > 0 && vh > 0;
    const int first = showing ? entryAt(std::max<qint64>(0, scroll - overscan)) : 0;
    if (m_rebinder) {
        // What leaves the view goes to the pool first, so that what comes in
        // can take it over. (An entry released here that the measures below
        // bring back in is simply rebound again.)
        for (int i = 0; i < int(m_entries.size()); ++i)
            if (m_entries[i].widget && (!showing || i < first || m_offsets[i] > scroll + vh + overscan))
                releaseEntry(i);
    }

    // Build and measure what is (or is about to be) on show; what is built
    // already in the overscan stays.
    std::vector<char> keep(m_entries.size(), 0);
    const int margin = std::min(overscan, verticalScrollBar()->singleStep());
    // A list out of sight holds up no frame: it builds its overscan at once.
    int spare = isVisible() ? m_overscanSpare : std::numeric_limits<int>::max();
    m_overscanSpare = 0;
    bool deferred = false;
    if (showing && toEnd) {
        // From the last entry up until the view and the overscan are covered.
        qint64 covered = m_margins.bottom();
        for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
            // Its bottom is `covered` above the end of the content, which is
            // the bottom of the view.
            if (m_entries[i].widget || covered < vh + margin || spare-- > 0) {
                buildAndMeasure(i);
                keep[i] = 1;
            } else {
                deferred = true;
            }
            covered += heightOf(i);
            if (covered > vh + overscan)
                break;
        }
    } else if (showing) {
        int i = first;
        while (i < int(m_entries.size())) {
            ensureOffsets();
            // Where the view's top will be: each measure changes the
            // estimates, and so the offsets, of the entries above.
            const qint64 top = anchor >= 0 ? m_offsets[anchor] - anchorShift : scroll;
            if (m_offsets[i] > top + vh + overscan)
                break;
            // The view as it will be: a top past the end (fewer entries now)
            // comes back to the end.
            const qint64 viewTop = std::clamp<qint64>(top, 0, std::max<qint64>(0, contentHeight() - vh));
            if (buildsNow(i, viewTop, viewTop + vh, margin, spare)) {
                buildAndMeasure(i);
                keep[i] = 1;
            } else {
                deferred = true;
            }
            ++i;
        }
    }
    if (deferred)
        m_overscanTimer.start(0, this);
    else
        m_overscanTimer.stop();
    ensureOffsets();
    updateScrollBar();
    qint64 newScroll = scroll;
    if (toEnd) {
        newScroll = verticalScrollBar()->maximum();
    } else if (anchor >= 0 && anchor < int(m_entries.size())) {
        // The entry at the top keeps its place when heights above it became known.
        newScroll = std::clamp<qint64>(m_offsets[anchor] - anchorShift, 0, verticalScrollBar()->maximum());
    }
    if (newScroll != verticalScrollBar()->value()) {
        const QSignalBlocker block(verticalScrollBar());
        verticalScrollBar()->setValue(int(newScroll));
    }
    // A list anchored at the bottom that is shorter than the view sits at its bottom.
    const qint64 gap = m_anchorBottom ? std::max<qint64>(0, vh - contentHeight()) : 0;
    const int x = m_margins.left() + (viewport()->width() - m_margins.left() - m_margins.right() - width) / 2;
    std::size_t inUse = 0;
    const bool ordering = std::exchange(m_readingOrderStale, false);
    m_placed.clear();
    for (int i = 0; i < int(m_entries.size()); ++i) {
        Entry& e = m_entries[i];
        if (!e.widget)
            continue;
        if (!keep[i]) {
            releaseEntry(i);
            continue;
        }
        ++inUse;
        e.widget->setGeometry(x, int(m_offsets[i] - newScroll + gap), width, e.height);
        if (!e.widget->isVisible())
            e.widget->show();
        if (e.rebound) {
            activateLayouts(e.widget);
            e.rebound = false;
        }
        if (ordering)
            m_placed.push_back(e.widget);
    }
    placeFooter(x, width, newScroll);
    if (ordering) {
        // A screen reader reads the viewport's children in the order they
        // became its children: a row built above the others, or taken from
        // the pool, would be read out of its place.
        if (m_footer && m_footer->isVisibleTo(viewport()))
            m_placed.push_back(m_footer);
        keepReadingOrder(m_placed);
    }
    if (m_rebinder) {
        // About a view's worth with the overscan: the most the view has used.
        m_poolCap = std::max(m_poolCap, inUse);
        trimPool(std::max(kMinPool, m_poolCap));
        for (const QPointer<QWidget>& w : m_pool)
            if (!w->isHidden())
                w->hide();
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
    if (showing && contentHeight() <= vh)
        askForMoreIfShort();
    emit laidOut();
}

bool LazyList::buildsNow(int i, qint64 top, qint64 bottom, int margin, int& spare) const
{
    if (m_entries[i].widget)
        return true;
    const qint64 y = m_offsets[i];
    if (y <= bottom + margin && y + heightOf(i) >= top - margin)
        return true;
    return spare-- > 0;
}

void LazyList::placeFooter(int x, int width, qint64 scroll)
{
    if (!m_footer)
        return;
    const bool showing = width > 0 && viewport()->height() > 0;
    if (!showing) {
        m_footer->hide();
        return;
    }
    m_footer->setGeometry(x, int(m_offsets.back() - scroll), width, std::max(0, m_footerHeight));
    if (!m_footer->isVisible())
        m_footer->show();
}

void LazyList::askForMoreIfShort()
{
    if (m_pagingAhead < 0 || !isVisible() || int(m_entries.size()) == m_fillAsked || m_fillQueued)
        return;
    m_fillAsked = int(m_entries.size());
    // Not from inside the layout: the owner's answer lays the list out again.
    m_fillQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_fillQueued = false;
            emit moreWanted();
        },
        Qt::QueuedConnection);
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
    m_stickToEnd = false;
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
    if (m_anchorBottom && isAtEnd()) {
        m_stickToEnd = true;
        layoutVisible();
    }
}

qint64 LazyList::alignedOffset(int index, double alignment)
{
    if (index < 0 || index >= int(m_entries.size()))
        return verticalScrollBar()->value();
    ensureOffsets();
    updateScrollBar();
    const qint64 target = m_offsets[index] - qint64(alignment * (viewport()->height() - heightOf(index)));
    return std::clamp<qint64>(target, 0, verticalScrollBar()->maximum());
}

void LazyList::glide(Tween::Target target, int ms, std::function<void()> done)
{
    const double from = verticalScrollBar()->value();
    m_tween.start(
        from, std::move(target), ms, QEasingCurve(QEasingCurve::OutCubic),
        [this](double value) { verticalScrollBar()->setValue(int(std::lround(value))); }, std::move(done));
}

void LazyList::animateTo(qint64 offset, int ms)
{
    glide([this, offset] { return double(std::clamp<qint64>(offset, 0, verticalScrollBar()->maximum())); }, ms);
}

void LazyList::reveal(int index, double alignment)
{
    if (index < 0 || index >= int(m_entries.size()))
        return;
    auto align = [this, index, alignment] {
        glide([this, index, alignment] { return double(alignedOffset(index, alignment)); }, kAlignMs);
    };
    if (builtWidget(index)) {
        align();
        return;
    }
    // Its offset is an estimate until the rows above it are measured; the
    // glide follows the estimate as it improves, and lands with the entry
    // at the top of the view, built.
    glide([this, index] { return double(alignedOffset(index, 0.0)); }, kGlideMs, [this, index, align] {
        if (builtWidget(index))
            align();
    });
}

void LazyList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutVisible();
}

void LazyList::scrollContentsBy(int, int)
{
    // A move of the user's (or of code setting the bar) decides whether the
    // view is held at the end; the list's own corrections come with m_inLayout.
    if (m_anchorBottom && !m_inLayout)
        m_stickToEnd = isAtEnd();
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
    // The user takes over from a glide.
    if (event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress)
        m_tween.stop();
    return QAbstractScrollArea::viewportEvent(event);
}

void LazyList::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    scheduleLayout();
}

void LazyList::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_overscanTimer.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_overscanTimer.stop();
    m_overscanSpare = 1;
    layoutVisible();
    m_overscanSpare = 0;
}

void LazyList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        scheduleLayout();
    QAbstractScrollArea::changeEvent(event);
}

} // namespace ui
