#pragma once
// A vertical list that builds the widgets of its entries only when they come
// into view and lets go of them when they leave it, so a list of ten thousand
// records costs what a screenful does. Entries may differ in height: each is
// measured at the list's width when built, the rest are estimated from the
// ones measured, and the entry at the top of the view stays in place when
// estimates turn into measures.
//
// Only the entries that reach into the view (and a wheel step round it) are
// built in the layout that brings them; the rest of the overscan is built
// in the turns after, one entry a turn, so that a layout bringing many new
// entries at once (a page arriving, the first screenful) does not hold up a
// frame, while a view at rest still has its overscan ready.
//
// With a rebinder the widgets of entries that leave the view are not deleted
// but kept hidden in a small pool, and an entry coming into view first offers
// them to the rebinder: scrolling then costs rebinding a few widgets instead
// of building, polishing and deleting them.
//
// Assistive technology reads the rows in the order they are drawn and the
// footer after them, whether a row was built above the others or taken from
// the pool.
//
// A list screen gets from it, besides: a footer row after the entries (the
// load-more spinner), paging (moreWanted() near the end, and while a short
// first page leaves the view unfilled), and a smooth reveal of an entry on
// the injected clock. Pull to refresh: put the list in a ui::RefreshArea.
//
// A list anchored at the bottom grows from there, as a conversation does:
// a short list sits at the bottom of the view, a new one starts at its end,
// the end stays in sight while entries come at the end, and entries put in
// front (an older page) leave what is on show where it is.
#include "ui/widgets/tween.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace ui {

class LazyList final : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*(int index)>;
    // Makes a widget that showed some entry show entry `index` instead and
    // returns true, or returns false when the widget is of another kind (the
    // list then offers another pooled widget or calls the builder).
    using Rebinder = std::function<bool(QWidget* widget, int index)>;

    explicit LazyList(QWidget* parent = nullptr);

    // Replaces every entry; the builder is called for entries coming into view.
    void setEntries(int count, Builder builder);
    // Rebuilds the entries on show (after the data behind them changed),
    // keeping the scroll position.
    void rebuildVisible();
    // The same for the entries from `from` on, `count` of them, that are
    // built (the data of a few changed): the others are not touched. With
    // hold, that entry keeps its place on the screen (as an entry below
    // rows that may change height must), else the steady entry does.
    void rebuild(int from, int count = 1, int hold = -1);
    // Entries were added or taken away at the end (a page came, a reload
    // found fewer): the others keep their widgets and measured heights, so
    // nothing on show moves. The builder stays.
    void setCount(int count);
    // Entries were put in front of the others (an older page came): those
    // already there keep their widgets and measured heights, and what is on
    // show stays where it is on the screen. Their indexes grow by count;
    // the builder and the rebinder read the data as it is now. With at, the
    // entries go in before entry at (a first row that stays first, such as
    // a spinner above a conversation's oldest message).
    void prepend(int count, int at = 0);
    int count() const { return int(m_entries.size()); }
    // Lets widgets of entries that left the view be reused (none: they are
    // deleted, the pooled ones too). setEntries and rebuildVisible offer the
    // widgets in use to it as well. A new rebinder is offered the widgets
    // pooled so far: it must refuse those of a kind it does not know.
    void setRebinder(Rebinder rebinder);
    bool hasRebinder() const { return bool(m_rebinder); }
    // Hidden widgets waiting to be rebound (tests, benchmarks).
    int pooledCount() const;

    void setMargins(const QMargins& margins);
    // Entries are at most this wide, centred (0: the full width).
    void setMaxContentWidth(int width);
    int contentWidth() const;

    // The widget of an entry while it is built, else nullptr.
    QWidget* builtWidget(int index) const;
    std::vector<int> builtIndexes() const;
    int builtCount() const;
    // Scrolls so that the entry sits at alignment (0 top, 1 bottom) of the view.
    void scrollToEntry(int index, double alignment = 0.0);
    // Offset of an entry's top from the top of the content (estimated when not built).
    qint64 entryOffset(int index);
    qint64 contentHeight();
    // The entry at a content offset (the last one whose top is at or above
    // it); -1 without entries.
    int entryAt(qint64 y);
    // The entry that holds still while heights change around it: the first
    // whose top is in the view at scroll (what changes above it cannot move
    // it), else the one at the top.
    int steadyEntry(qint64 scroll);

    // A widget shown as the last row, after the entries (a spinner while the
    // next page loads, a row to retry it); the list owns it. nullptr takes
    // the one on show away.
    void setFooter(QWidget* footer);
    QWidget* footer() const { return m_footer; }
    // The kit's load-more row (a small centred spinner) as the footer while on.
    void setLoadingMore(bool on);
    bool isLoadingMore() const;

    // Paging: moreWanted() whenever the scroll position changes within
    // aheadPx of the end, and after a layout in which the rows do not fill
    // the view, once for each count of entries. So a short first page is
    // followed by the next one as long as the owner has more, and a page
    // that failed or added nothing is not asked for again until the user
    // scrolls or the list is filled anew. The owner decides whether a page
    // is due (whether there is more, whether one is on its way). Off until
    // called; a negative aheadPx turns it off.
    void setPaging(int aheadPx);
    // How far before the end a section's list asks for its next page.
    static constexpr int kPagingAheadPx = 400;

    // Glides to a scroll offset over ms (ease-out) on the injected clock.
    void animateTo(qint64 offset, int ms);
    // Brings an entry into sight at alignment (0 top, 1 bottom), smoothly:
    // an entry that is not built is first glided to at its estimated offset
    // (300 ms), then the built entry is glided to its alignment (250 ms). A
    // wheel turn or a press of the user's stops it where it is.
    void reveal(int index, double alignment);
    bool isAnimating() const { return m_tween.isRunning(); }

    // Keeps this many pixels built beyond the view at each end (default: half
    // a view), built in the turns after a layout that brings them.
    void setOverscan(int pixels) { m_overscan = pixels; }
    // Anchors the list at the bottom (see above); off by default.
    void setAnchorBottom(bool on);
    bool anchorBottom() const { return m_anchorBottom; }
    // The view shows the end of the list (also when it all fits in the view).
    bool isAtEnd() const;
    void scrollToEnd();

    // Lays out now what a scroll or resize would (tests, benchmarks).
    void layoutNow() { layoutVisible(); }

signals:
    // The view reached the last screenful (to load the next page).
    void nearEnd();
    void laidOut();
    // A page should follow (see setPaging).
    void moreWanted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Entry {
        int height = -1; // measured at m_measuredWidth; -1 while unknown
        bool counted = false; // height is part of the average the estimates use
        QPointer<QWidget> widget;
        // Built in this turn: the layout requests its showing posts carry
        // nothing the measure at build did not see.
        bool settling = false;
        // Rebound since the last layout: laid out at once when placed.
        bool rebound = false;
    };

    void layoutVisible();
    // Builds (or rebinds) the entry's widget when it has none and measures it
    // when its height is unknown.
    void buildAndMeasure(int i);
    void scheduleLayout();
    void ensureOffsets();
    int heightOf(int i) const;
    int measure(QWidget* w) const;
    void destroyEntry(int i);
    // Lets go of an entry's widget: into the pool with a rebinder, else deleted.
    void releaseEntry(int i);
    void forgetHeight(Entry& e);
    QWidget* takeFromPool(int index);
    void trimPool(std::size_t cap);
    void updateScrollBar();
    void placeFooter(int x, int width, qint64 scroll);
    // The offset that shows entry index at alignment, within the range.
    qint64 alignedOffset(int index, double alignment);
    void glide(Tween::Target target, int ms, std::function<void()> done = {});
    void askForMoreIfShort();
    // Whether an entry not built yet is built in this layout: it reaches into
    // [top - margin, bottom + margin], or the turn may build one more.
    bool buildsNow(int i, qint64 top, qint64 bottom, int margin, int& spare) const;

    std::vector<Entry> m_entries;
    Builder m_builder;
    Rebinder m_rebinder;
    std::vector<QPointer<QWidget>> m_pool; // oldest first
    std::size_t m_poolCap = 0;
    QMargins m_margins;
    int m_maxWidth = 0;
    int m_measuredWidth = -1;
    int m_overscan = -1;
    std::vector<qint64> m_offsets; // m_offsets[i]: top of entry i; back(): end of the last
    bool m_offsetsDirty = true;
    qint64 m_measuredSum = 0;
    int m_measuredCount = 0;
    bool m_inLayout = false;
    bool m_layoutQueued = false;
    bool m_nearEndSent = false;
    bool m_settleQueued = false;
    QPointer<QWidget> m_footer;
    int m_footerHeight = -1; // measured at m_measuredWidth; -1 while unknown
    bool m_loadingMore = false;
    int m_pagingAhead = -1;
    int m_fillAsked = -1; // the count at the last moreWanted() for a short list
    bool m_fillQueued = false;
    Tween m_tween;
    bool m_anchorBottom = false;
    // Anchored at the bottom and the view at the end: it stays there.
    bool m_stickToEnd = false;
    // Builds the overscan left unbuilt, an entry a turn.
    QBasicTimer m_overscanTimer;
    // Entries of the overscan the running layout may build (1 in a turn of
    // the timer above, else none).
    int m_overscanSpare = 0;
    // The entry the next layout holds in place instead of the steady one
    // (after a prepend or a rebuild told which); -1: none.
    int m_hold = -1;
    // A widget came to an entry (built, taken from the pool) or a footer
    // came since the last layout: the order assistive technology reads the
    // rows in may no longer be the order they are drawn in.
    bool m_readingOrderStale = false;
    // The widgets the last such layout placed, in order (kept to spare an
    // allocation).
    std::vector<QWidget*> m_placed;
};

} // namespace ui
