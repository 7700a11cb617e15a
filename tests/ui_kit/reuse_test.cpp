// Widgets reused while scrolling: LazyList with a rebinder, and CardRows and
// CardGrid rebinding the cards of rows that scrolled off. What must hold: few
// widgets are ever made however far one scrolls, and every entry on show
// shows its own data at its own height, whichever widget it got.
#include "kit_test_util.h"

#include "test_support.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/reading_order.h"
#include "ui/widgets/section_page.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

class ReuseTest : public ::testing::Test {
protected:
    void SetUp() override { kittest::loadTestCatalog(); }
};

// Keeps the most entries the list has had in use after any layout.
void watchPeak(ui::LazyList& list)
{
    QObject::connect(&list, &ui::LazyList::laidOut, &list, [&list] {
        list.setProperty("testPeak", std::max(list.property("testPeak").toInt(), list.builtCount()));
    });
}

// Every widget showing in the viewport is the widget of an entry in use: no
// pooled widget shows through. The pool holds at most what the view has used.
void expectOnlyEntriesShow(ui::LazyList& list)
{
    EXPECT_LE(list.pooledCount(), std::max(4, list.property("testPeak").toInt()));
    std::set<QWidget*> inUse;
    for (int i : list.builtIndexes())
        inUse.insert(list.builtWidget(i));
    for (QWidget* w : list.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(list.viewport())) {
            EXPECT_TRUE(inUse.count(w)) << w->objectName().toStdString();
        }
}

// Page by page to the end and back to the top, calling check after each page.
template <typename Check>
void scrollDownAndUp(ui::LazyList& list, Check check)
{
    QScrollBar* bar = list.verticalScrollBar();
    int pages = 0;
    while (bar->value() < bar->maximum() && pages < 5000) {
        bar->setValue(bar->value() + bar->pageStep());
        check();
        ++pages;
    }
    while (bar->value() > 0 && pages < 10000) {
        bar->setValue(bar->value() - bar->pageStep());
        check();
        ++pages;
    }
    EXPECT_GT(pages, 10);
}

// --- LazyList ---------------------------------------------------------------

struct Row {
    QString text;
    int height;
};

std::vector<Row> makeRows(int n, const QString& prefix)
{
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({prefix + QString::number(i), 30 + (i * 7 % 5) * 10});
    return rows;
}

// A label as tall as its row says (QLabel keeps size hints that a smaller
// minimum height leaves behind).
class RowLabel final : public QLabel {
public:
    QSize sizeHint() const override { return {100, m_height}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    void setRowHeight(int h)
    {
        m_height = h;
        updateGeometry();
    }

private:
    int m_height = 0;
};

void bindRow(QLabel* l, const Row& r)
{
    l->setText(r.text);
    static_cast<RowLabel*>(l)->setRowHeight(r.height);
}

// Entries of row labels showing rows, rebound in place when rebind holds;
// built, when given, counts the labels made.
void setRowEntries(ui::LazyList& list, const std::vector<Row>& rows, int count, bool rebind, int* built = nullptr)
{
    auto bind = [&rows](QWidget* w, int i) {
        bindRow(static_cast<QLabel*>(w), rows[i]);
        return true;
    };
    if (rebind)
        list.setRebinder(bind);
    list.setEntries(count, [bind, built](int i) {
        if (built)
            ++*built;
        auto* l = new RowLabel();
        bind(l, i);
        return l;
    });
}

void expectRowsShown(ui::LazyList& list, const std::vector<Row>& rows)
{
    for (int i : list.builtIndexes()) {
        auto* l = qobject_cast<QLabel*>(list.builtWidget(i));
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->text(), rows[i].text);
        EXPECT_EQ(l->height(), rows[i].height) << i;
        EXPECT_TRUE(l->isVisible());
    }
    expectOnlyEntriesShow(list);
}

TEST_F(ReuseTest, LazyListRebindsWhileScrollingThroughThousands)
{
    ui::LazyList list;
    watchPeak(list);
    list.resize(400, 600);
    list.show();
    const std::vector<Row> rows = makeRows(5'000, QStringLiteral("entry "));
    int built = 0;
    int rebound = 0;
    int nearEnd = 0;
    QObject::connect(&list, &ui::LazyList::nearEnd, [&] { ++nearEnd; });
    list.setRebinder([&](QWidget* w, int i) {
        auto* l = qobject_cast<QLabel*>(w);
        if (!l)
            return false;
        bindRow(l, rows[i]);
        ++rebound;
        return true;
    });
    list.setEntries(int(rows.size()), [&](int i) {
        ++built;
        auto* l = new RowLabel();
        bindRow(l, rows[i]);
        return l;
    });
    const int firstView = built;
    ASSERT_GT(firstView, 0);
    expectRowsShown(list, rows);

    scrollDownAndUp(list, [&] { expectRowsShown(list, rows); });
    // Through 5,000 entries and back with widgets for about two views.
    EXPECT_LE(built, 2 * firstView);
    EXPECT_GT(rebound, 4'000);
    EXPECT_EQ(nearEnd, 1);
    EXPECT_EQ(list.builtWidget(0)->geometry().top(), 0);
    // Widgets alive: the ones in use and the pool, nothing piling up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LE(int(list.viewport()->findChildren<QLabel*>().size()), list.builtCount() + list.pooledCount());
}

// Only what reaches into the view (and a wheel step round it) is built in
// the layout that brings it, the first screenful or a page come at the end;
// the rest of the overscan follows in the turns after, an entry a turn.
TEST_F(ReuseTest, LazyListBuildsTheOverscanInTheTurnsAfterALayout)
{
    for (bool rebind : {false, true}) {
        SCOPED_TRACE(rebind);
        const std::vector<Row> rows(200, Row{QStringLiteral("row"), 50});
        ui::LazyList list;
        list.resize(400, 600);
        list.setOverscan(300);
        list.show();
        setRowEntries(list, rows, 100, rebind);
        const int vh = list.viewport()->height();
        const int step = list.verticalScrollBar()->singleStep();
        // Entries of 50 px from the top: those that start within the view
        // and a step are built, the overscan below them is not yet.
        const int inSight = (vh + step) / 50 + 1;
        EXPECT_EQ(list.builtCount(), inSight);
        EXPECT_EQ(list.builtWidget(inSight), nullptr);
        // The turns after build the overscan, never more than one entry a turn.
        const auto settle = [&] {
            for (int turn = 0; turn < 100; ++turn) {
                const int before = list.builtCount();
                QCoreApplication::processEvents();
                EXPECT_LE(list.builtCount(), before + 1);
                if (list.builtCount() == before)
                    break;
            }
        };
        settle();
        EXPECT_EQ(list.builtCount(), (vh + 300) / 50 + 1);
        expectRowsShown(list, rows);

        // At the end with its overscan built, a page comes: in its layout only
        // the entries that reach into the view and a step below it are built.
        list.scrollToEntry(99, 1.0);
        settle();
        QWidget* last = list.builtWidget(99);
        ASSERT_NE(last, nullptr);
        const int bottom = list.verticalScrollBar()->value() + vh;
        list.setCount(200);
        EXPECT_EQ(list.builtWidget(99), last);
        for (int i = 100; i < 200; ++i)
            EXPECT_EQ(list.builtWidget(i) != nullptr, list.entryOffset(i) <= bottom + step) << i;
        settle();
        EXPECT_NE(list.builtWidget(100 + 300 / 50 - 1), nullptr);
        expectRowsShown(list, rows);
    }
}

TEST_F(ReuseTest, LazyListRebindsInPlaceWhenTheDataChanges)
{
    ui::LazyList list;
    watchPeak(list);
    list.resize(400, 600);
    list.show();
    std::vector<Row> rows = makeRows(3'000, QStringLiteral("old "));
    int built = 0;
    list.setRebinder([&](QWidget* w, int i) {
        auto* l = qobject_cast<QLabel*>(w);
        if (l)
            bindRow(l, rows[i]);
        return l != nullptr;
    });
    auto builder = [&](int i) {
        ++built;
        auto* l = new RowLabel();
        bindRow(l, rows[i]);
        return l;
    };
    list.setEntries(int(rows.size()), builder);
    list.scrollToEntry(1'500);
    QWidget* top = list.builtWidget(1'500);
    ASSERT_NE(top, nullptr);
    const int builtBefore = built;

    // Other texts and heights behind the same entries.
    rows = makeRows(3'000, QStringLiteral("new "));
    for (Row& r : rows)
        r.height += 25;
    list.rebuildVisible();
    expectRowsShown(list, rows);
    EXPECT_EQ(list.builtWidget(1'500), top); // the same widget, rebound
    EXPECT_EQ(built, builtBefore);

    // A new set of entries takes over the widgets of the old one.
    rows = makeRows(200, QStringLiteral("other "));
    list.setEntries(int(rows.size()), builder);
    list.scrollToEntry(0);
    expectRowsShown(list, rows);
    EXPECT_EQ(built, builtBefore);
    scrollDownAndUp(list, [&] { expectRowsShown(list, rows); });
}

// The heights behind the entries change: after rebuildVisible the view is
// filled edge to edge, the entry at the top still at the top.
TEST_F(ReuseTest, LazyListFillsTheViewAfterARebuildWithOtherHeights)
{
    for (bool rebind : {false, true}) {
        SCOPED_TRACE(rebind);
        ui::LazyList list;
        watchPeak(list);
        list.resize(400, 600);
        list.show();
        std::vector<Row> rows = makeRows(3'000, QStringLiteral("old "));
        if (rebind)
            list.setRebinder([&](QWidget* w, int i) {
                bindRow(static_cast<QLabel*>(w), rows[i]);
                return true;
            });
        list.setEntries(int(rows.size()), [&](int i) {
            auto* l = new RowLabel();
            bindRow(l, rows[i]);
            return l;
        });
        list.scrollToEntry(1'500);
        for (int extra : {25, 60, -10}) {
            SCOPED_TRACE(extra);
            rows = makeRows(3'000, QStringLiteral("new "));
            for (Row& r : rows)
                r.height += extra;
            list.rebuildVisible();
            ASSERT_NE(list.builtWidget(1'500), nullptr);
            EXPECT_EQ(list.builtWidget(1'500)->geometry().top(), 0);
            const std::vector<int> built = list.builtIndexes();
            ASSERT_FALSE(built.empty());
            EXPECT_LE(list.builtWidget(built.front())->geometry().top(), 0);
            EXPECT_GE(list.builtWidget(built.back())->geometry().bottom() + 1, list.viewport()->height());
            for (std::size_t k = 1; k < built.size(); ++k) {
                EXPECT_EQ(built[k], built[k - 1] + 1); // no gap in what is built
                EXPECT_EQ(list.builtWidget(built[k])->geometry().top(),
                          list.builtWidget(built[k - 1])->geometry().bottom() + 1);
            }
            expectRowsShown(list, rows);
        }
    }
}

// Entries of two kinds: a rebinder takes only widgets of the entry's kind, or
// refuses everything; either way each entry shows as its own kind and text.
TEST_F(ReuseTest, LazyListFallsBackToTheBuilderWhenTheRebinderRefuses)
{
    struct Case {
        const char* name;
        bool refuseAll;
    } cases[] = {{"by kind", false}, {"refuses all", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::LazyList list;
        watchPeak(list);
        list.resize(400, 600);
        list.show();
        auto isButton = [](int i) { return i % 3 == 0; };
        auto text = [](int i) { return QStringLiteral("entry %1").arg(i); };
        int built = 0;
        int rebound = 0;
        list.setRebinder([&](QWidget* w, int i) {
            if (c.refuseAll)
                return false;
            if (auto* b = qobject_cast<QPushButton*>(w); b && isButton(i))
                b->setText(text(i));
            else if (auto* l = qobject_cast<QLabel*>(w); l && !isButton(i))
                l->setText(text(i));
            else
                return false;
            ++rebound;
            return true;
        });
        list.setEntries(2'000, [&](int i) -> QWidget* {
            ++built;
            if (isButton(i))
                return new QPushButton(text(i));
            auto* l = new QLabel(text(i));
            l->setMinimumHeight(40);
            return l;
        });
        const int firstView = built;
        scrollDownAndUp(list, [&] {
            for (int i : list.builtIndexes()) {
                QWidget* w = list.builtWidget(i);
                if (isButton(i)) {
                    auto* b = qobject_cast<QPushButton*>(w);
                    ASSERT_NE(b, nullptr) << i;
                    EXPECT_EQ(b->text(), text(i));
                } else {
                    auto* l = qobject_cast<QLabel*>(w);
                    ASSERT_NE(l, nullptr) << i;
                    EXPECT_EQ(l->text(), text(i));
                }
            }
            expectOnlyEntriesShow(list);
        });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_LE(int(list.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size()),
                  list.builtCount() + list.pooledCount());
        if (c.refuseAll) {
            EXPECT_EQ(rebound, 0);
            EXPECT_GT(built, 1'000); // every entry shown was built
        } else {
            EXPECT_GT(rebound, 300);
            EXPECT_LE(built, 3 * firstView);
        }
    }
}

TEST_F(ReuseTest, LazyListKeepsTheTopEntryInPlaceWithOrWithoutARebinder)
{
    for (bool rebind : {false, true}) {
        SCOPED_TRACE(rebind);
        ui::LazyList list;
        list.resize(400, 600);
        list.show();
        auto height = [](int i) { return i % 2 ? 150 : 50; };
        auto bind = [&](QWidget* w, int i) {
            bindRow(static_cast<QLabel*>(w), {QString::number(i), height(i)});
            return true;
        };
        if (rebind)
            list.setRebinder(bind);
        list.setEntries(2'000, [&](int i) {
            auto* l = new RowLabel();
            bind(l, i);
            return l;
        });
        list.scrollToEntry(1'000, 0.0);
        ASSERT_NE(list.builtWidget(1'000), nullptr);
        EXPECT_EQ(list.builtWidget(1'000)->geometry().top(), 0);
        // Up a little into entries not measured yet: the top one moves by the
        // scrolled distance.
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() - 30);
        EXPECT_EQ(list.builtWidget(1'000)->geometry().top(), 30);
        EXPECT_EQ(list.builtWidget(1'000)->height(), 50);
    }
}

TEST_F(ReuseTest, LazyListKeepsWhatIsOnShowWhenEntriesComeOrGoAtTheEnd)
{
    for (bool rebind : {false, true}) {
        SCOPED_TRACE(rebind);
        std::vector<Row> rows = makeRows(200, QStringLiteral("row "));
        ui::LazyList list;
        watchPeak(list);
        list.resize(400, 600);
        list.show();
        setRowEntries(list, rows, 100, rebind);
        list.scrollToEntry(95, 1.0); // the end of the first page
        QWidget* top = list.builtWidget(list.builtIndexes().front());
        const int topIndex = list.builtIndexes().front();
        const QRect before = top->geometry();
        const int value = list.verticalScrollBar()->value();

        list.setCount(200); // the next page came
        EXPECT_EQ(list.builtWidget(topIndex), top) << "nothing on show was built again";
        EXPECT_EQ(top->geometry(), before);
        EXPECT_EQ(list.verticalScrollBar()->value(), value);
        EXPECT_GT(list.verticalScrollBar()->maximum(), value + 1'000);
        expectRowsShown(list, rows);

        list.setCount(10); // a reload found fewer
        ASSERT_FALSE(list.builtIndexes().empty());
        EXPECT_LT(list.builtIndexes().back(), 10);
        expectRowsShown(list, rows);
    }
}

// Anchored at the bottom, as a conversation: the list grows from there, and
// older entries put in front leave what is on show in place.
TEST_F(ReuseTest, LazyListAnchoredAtTheBottomStartsAtTheEndAndSitsThereWhenShort)
{
    for (bool rebind : {false, true}) {
        SCOPED_TRACE(rebind);
        std::vector<Row> rows = makeRows(300, QStringLiteral("message "));
        ui::LazyList list;
        list.setAnchorBottom(true);
        list.setMargins(QMargins(0, 12, 0, 12));
        list.resize(400, 600);
        list.show();
        auto bind = [&](QWidget* w, int i) {
            bindRow(static_cast<QLabel*>(w), rows[i]);
            return true;
        };
        if (rebind)
            list.setRebinder(bind);
        const auto build = [&](int i) {
            auto* l = new RowLabel();
            bind(l, i);
            return l;
        };
        // Three short entries sit at the bottom of the view, in order.
        list.setEntries(3, build);
        ASSERT_EQ(list.builtCount(), 3);
        EXPECT_TRUE(list.isAtEnd());
        EXPECT_EQ(list.builtWidget(2)->geometry().bottom() + 1, 600 - 12);
        EXPECT_EQ(list.builtWidget(1)->geometry().bottom() + 1, list.builtWidget(2)->geometry().top());
        EXPECT_EQ(list.builtWidget(0)->geometry().top(), 600 - 12 - rows[0].height - rows[1].height - rows[2].height);

        // A long list starts at its end: the last entry at the bottom, the
        // first ones not built at all.
        list.setEntries(int(rows.size()), build);
        EXPECT_TRUE(list.isAtEnd());
        ASSERT_NE(list.builtWidget(299), nullptr);
        EXPECT_EQ(list.builtWidget(299)->geometry().bottom() + 1, 600 - 12);
        EXPECT_EQ(list.builtWidget(0), nullptr);
        expectRowsShown(list, rows);

        // New entries at the end keep the end in sight.
        rows.push_back({QStringLiteral("new"), 70});
        list.setCount(301);
        EXPECT_TRUE(list.isAtEnd());
        ASSERT_NE(list.builtWidget(300), nullptr);
        EXPECT_EQ(list.builtWidget(300)->geometry().bottom() + 1, 600 - 12);
        // So does the last entry growing (a picture came in).
        rows[300].height = 160;
        bindRow(static_cast<QLabel*>(list.builtWidget(300)), rows[300]);
        ASSERT_TRUE(test::waitUntil([&] { return list.builtWidget(300)->height() == 160; }));
        EXPECT_TRUE(list.isAtEnd());
        EXPECT_EQ(list.builtWidget(300)->geometry().bottom() + 1, 600 - 12);

        // Scrolled up by the user, the view stays put when more come.
        QScrollBar* bar = list.verticalScrollBar();
        bar->setValue(bar->value() - 1000);
        const int top = list.builtIndexes().front() + 1;
        const QRect before = list.builtWidget(top)->geometry();
        rows.push_back({QStringLiteral("newer"), 40});
        list.setCount(302);
        EXPECT_FALSE(list.isAtEnd());
        EXPECT_EQ(list.builtWidget(top)->geometry(), before);
        expectRowsShown(list, rows);
        list.scrollToEnd();
        EXPECT_TRUE(list.isAtEnd());
        EXPECT_EQ(list.builtWidget(301)->geometry().bottom() + 1, 600 - 12);
    }
}

TEST_F(ReuseTest, LazyListPrependKeepsWhatIsOnShowInPlace)
{
    struct Case {
        const char* name;
        bool rebind;
        bool anchorBottom;
        bool atEnd; // where the view is when the older entries come
    };
    const Case cases[] = {
        {"plain list, middle", false, false, false},
        {"rebinder, middle", true, false, false},
        {"anchored, middle", true, true, false},
        {"anchored, at the end", true, true, true},
        {"anchored without rebinder, at the end", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Row> rows = makeRows(100, QStringLiteral("newer "));
        ui::LazyList list;
        watchPeak(list);
        list.setAnchorBottom(c.anchorBottom);
        list.resize(400, 600);
        list.show();
        int built = 0;
        setRowEntries(list, rows, 100, c.rebind, &built);
        if (!c.atEnd)
            list.scrollToEntry(40, 0.0);
        // The entry in the middle of the view and where it stands.
        const std::vector<int> shown = list.builtIndexes();
        const int watched = shown[shown.size() / 2];
        QWidget* widget = list.builtWidget(watched);
        const QRect before = widget->geometry();
        const int builtBefore = built;

        // An older page of 50 comes in front.
        std::vector<Row> older = makeRows(50, QStringLiteral("older "));
        rows.insert(rows.begin(), older.begin(), older.end());
        list.prepend(50);
        EXPECT_EQ(list.count(), 150);
        EXPECT_EQ(list.builtWidget(watched + 50), widget) << "nothing on show was built again";
        EXPECT_EQ(widget->geometry(), before);
        EXPECT_EQ(built, builtBefore);
        EXPECT_EQ(list.isAtEnd(), c.atEnd);
        expectRowsShown(list, rows);

        // Scrolling up reaches the older entries, each at its own height.
        list.scrollToEntry(0, 0.0);
        ASSERT_NE(list.builtWidget(0), nullptr);
        EXPECT_EQ(static_cast<QLabel*>(list.builtWidget(0))->text(), QStringLiteral("older 0"));
        expectRowsShown(list, rows);
    }
}

TEST_F(ReuseTest, LazyListPrependBehindAFirstRowThatShrinksKeepsWhatIsOnShow)
{
    // A conversation: a spinner row first (tall while older entries load,
    // nothing after), the older entries put in behind it.
    std::vector<Row> rows = makeRows(60, QStringLiteral("newer "));
    rows.insert(rows.begin(), Row{QStringLiteral("spinner"), 40});
    ui::LazyList list;
    list.setAnchorBottom(true);
    list.resize(400, 600);
    list.show();
    auto bind = [&](QWidget* w, int i) {
        bindRow(static_cast<QLabel*>(w), rows[i]);
        return true;
    };
    list.setRebinder(bind);
    list.setEntries(int(rows.size()), [&](int i) {
        auto* l = new RowLabel();
        bind(l, i);
        return l;
    });
    // At the top, the spinner and the first entries on show.
    list.verticalScrollBar()->setValue(0);
    list.layoutNow();
    QWidget* watched = list.builtWidget(3);
    ASSERT_NE(watched, nullptr);
    const QRect before = watched->geometry();

    std::vector<Row> older = makeRows(20, QStringLiteral("older "));
    rows.insert(rows.begin() + 1, older.begin(), older.end());
    rows[0].height = 0; // no more to load
    list.prepend(20, 1);
    list.rebuildVisible();
    EXPECT_EQ(list.builtWidget(23), watched);
    EXPECT_EQ(watched->geometry(), before);
    expectRowsShown(list, rows);
}

// What keeps the order read: of the widgets given, it moves as few as it
// can, and the other children keep their places.
TEST_F(ReuseTest, KeepReadingOrderMovesOnlyWhatIsOutOfPlace)
{
    struct Case {
        const char* name;
        const char* children; // in the order they became children
        const char* drawn;    // the widgets given
        const char* after;    // the children's order after
        int moved;
    };
    const Case cases[] = {
        {"in order, among others", "axbyc", "abc", "axbyc", 0},
        {"one built above the others", "bcda", "abcd", "abcd", 1},
        {"one taken from the pool for the end", "dabc", "abcd", "abcd", 1},
        {"reversed", "dcba", "abcd", "abcd", 3},
        {"an overlay after them stays after them", "bax", "ab", "abx", 1},
        {"the others keep their places", "axbyc", "cab", "caxby", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        std::map<char, QWidget*> widgets;
        int moved = 0;
        struct Counter : QObject {
            int* moved;
            explicit Counter(int* m) : moved(m) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::ZOrderChange)
                    ++*moved;
                return false;
            }
        } counter(&moved);
        for (const char* k = c.children; *k; ++k) {
            auto* w = new QLabel(QString(QLatin1Char(*k)), &parent);
            w->installEventFilter(&counter);
            widgets[*k] = w;
        }
        std::vector<QWidget*> drawn;
        for (const char* k = c.drawn; *k; ++k)
            drawn.push_back(widgets[*k]);
        EXPECT_EQ(ui::inReadingOrder(drawn), c.moved == 0);
        ui::keepReadingOrder(drawn);
        QString after;
        for (QObject* child : parent.children())
            after += static_cast<QLabel*>(child)->text();
        EXPECT_EQ(after, QString::fromLatin1(c.after));
        EXPECT_EQ(moved, c.moved);
        EXPECT_TRUE(ui::inReadingOrder(drawn));
    }
}

// --- CardRows and CardGrid ----------------------------------------------------

struct Dish {
    int id;
    QString name;
    int lines; // of the description: cards differ in height
};

std::vector<Dish> makeDishes(int n, int firstId, const QString& prefix)
{
    std::vector<Dish> out;
    for (int i = 0; i < n; ++i)
        out.push_back({firstId + i, prefix + QString::number(firstId + i), 1 + (i * 5 % 4)});
    return out;
}

QString description(const Dish& d)
{
    QStringList lines;
    for (int i = 0; i < d.lines; ++i)
        lines << QStringLiteral("line %1 of %2").arg(i + 1).arg(d.name);
    return lines.join(QLatin1Char('\n'));
}

// A card as screens make them: labels in a content widget in a slice.
QWidget* dishCard(const Dish& d)
{
    auto* content = new QWidget();
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(12, 10, 12, 10);
    auto* name = new QLabel(d.name);
    name->setObjectName(QStringLiteral("name"));
    col->addWidget(name);
    auto* body = new QLabel(description(d));
    body->setObjectName(QStringLiteral("body"));
    col->addWidget(body);
    auto* card = new CardSlice(true, true, content);
    card->setObjectName(QStringLiteral("dish"));
    return card;
}

bool rebindDish(QWidget* w, const Dish& d)
{
    auto* card = qobject_cast<CardSlice*>(w);
    if (!card || card->objectName() != QStringLiteral("dish"))
        return false;
    card->findChild<QLabel*>(QStringLiteral("name"))->setText(d.name);
    card->findChild<QLabel*>(QStringLiteral("body"))->setText(description(d));
    return true;
}

// The cards and the empty cells a row shows, in order.
struct RowLook {
    QStringList names;
    int emptyCells = 0;
};

RowLook lookOf(QWidget* row)
{
    RowLook look;
    QLayout* l = row->layout();
    if (!l)
        return look;
    for (int k = 0; k < l->count(); ++k) {
        QWidget* w = l->itemAt(k)->widget();
        if (!w || w->isHidden())
            continue;
        if (w->objectName() == QStringLiteral("emptyCell"))
            ++look.emptyCells;
        else if (auto* name = w->findChild<QLabel*>(QStringLiteral("name")))
            look.names << name->text();
        else
            look.names << QStringLiteral("?");
    }
    return look;
}

// Every card is laid out tall enough for what it shows now.
void expectCardsFit(QWidget* row)
{
    for (auto* body : row->findChildren<QLabel*>(QStringLiteral("body")))
        if (body->isVisibleTo(row)) {
            EXPECT_GE(body->height(), body->sizeHint().height()) << body->text().toStdString();
        }
}

using Sections = std::vector<std::vector<Dish>>;

void expectGridShows(CardGrid& grid, const Sections& data)
{
    ui::LazyList& list = *grid.list();
    for (int e : list.builtIndexes()) {
        const CardGrid::EntryRef ref = grid.entries()[e];
        QWidget* w = list.builtWidget(e);
        if (ref.header) {
            auto* title = qobject_cast<SectionTitle*>(w);
            ASSERT_NE(title, nullptr) << e;
            EXPECT_EQ(title->text(), QStringLiteral("SECTION %1").arg(ref.section));
            continue;
        }
        const RowLook look = lookOf(w);
        QStringList expected;
        for (int i = 0; i < ref.size; ++i)
            expected << data[ref.section][ref.first + i].name;
        EXPECT_EQ(look.names, expected) << e;
        EXPECT_EQ(look.emptyCells, grid.columns() - ref.size) << e;
        expectCardsFit(w);
    }
    expectOnlyEntriesShow(list);
}

std::vector<std::pair<std::function<QWidget*()>, std::vector<Dish>>> withHeaders(const Sections& data)
{
    std::vector<std::pair<std::function<QWidget*()>, std::vector<Dish>>> out;
    for (int s = 0; s < int(data.size()); ++s)
        out.push_back({[s] { return new SectionTitle(QStringLiteral("Section %1").arg(s)); }, data[s]});
    return out;
}

TEST_F(ReuseTest, CardGridRebindsCardsOfRowsThatScrolledOff)
{
    // A rebinder that takes every card, and one that refuses the cards of odd
    // dishes (those are built anew in a reused row).
    struct Case {
        const char* name;
        bool refuseOdd;
    } cases[] = {{"takes all", false}, {"refuses odd dishes", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardGrid grid;
        watchPeak(*grid.list());
        grid.resize(1240, 800);
        grid.show();
        test::drainPosted();
        // Section sizes leave the last row of each short.
        Sections data = {makeDishes(150, 0, QStringLiteral("dish ")), makeDishes(151, 1'000, QStringLiteral("dish ")),
                         makeDishes(152, 3'000, QStringLiteral("dish "))};
        int built = 0;
        int rebound = 0;
        auto build = [&](const Dish& d) {
            ++built;
            return dishCard(d);
        };
        auto rebind = [&](QWidget* w, const Dish& d) {
            if (c.refuseOdd && d.id % 2)
                return false;
            ++rebound;
            return rebindDish(w, d);
        };
        grid.setRecords<Dish>(withHeaders(data), build, rebind);
        ASSERT_EQ(grid.columns(), 3);
        test::drainPosted(); // the overscan is built in the turns after
        const int firstView = built;
        expectGridShows(grid, data);

        scrollDownAndUp(*grid.list(), [&] { expectGridShows(grid, data); });
        EXPECT_GT(rebound, 300);
        if (!c.refuseOdd) {
            EXPECT_LE(built, 2 * firstView);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int cardsAlive = int(grid.list()->viewport()->findChildren<CardSlice*>().size());
        EXPECT_LE(cardsAlive, 3 * (grid.list()->builtCount() + grid.list()->pooledCount()));

        // Fewer columns: rows of the old width are not taken for the new one.
        for (int width : {800, 500}) {
            SCOPED_TRACE(width);
            grid.resize(width, 800);
            test::drainPosted();
            grid.list()->scrollToEntry(int(grid.entries().size()) / 2);
            expectGridShows(grid, data);
            scrollDownAndUp(*grid.list(), [&] { expectGridShows(grid, data); });
        }

        // New records, fewer and differently cut, in the widgets on show.
        grid.resize(1240, 800);
        test::drainPosted();
        grid.list()->scrollToEntry(100);
        test::drainPosted();
        data = {makeDishes(50, 0, QStringLiteral("soup ")), makeDishes(600, 100, QStringLiteral("tea "))};
        built = 0;
        grid.setRecords<Dish>(withHeaders(data), build, rebind);
        test::drainPosted();
        expectGridShows(grid, data);
        if (!c.refuseOdd) {
            EXPECT_LT(built, firstView / 3); // most cards on show were rebound
        grid.list()->scrollToEntry(150, 0.5);
        }
        test::drainPosted();
        expectGridShows(grid, data);
        if (!c.refuseOdd) {
            EXPECT_TRUE(test::grabToPng(&grid, QStringLiteral("ui_kit/card-grid-rebound.png")));
        }
    }
}

// --- The order read and the order Tab walks --------------------------------

// A check of a place after a change: its widget, and how many levels below
// it are drawn in order.
using PlaceCheck = std::function<void(QWidget*, int)>;

// A lazy list's rows, each a stop of the Tab key, and a footer: rows built
// above the others (scrolling up, older entries put in front) or taken from
// the pool for another place.
void walkLazyList(bool rebind, const PlaceCheck& check)
{
    std::vector<Row> rows = makeRows(300, QStringLiteral("entry "));
    ui::LazyList list;
    list.resize(400, 600);
    list.show();
    auto bind = [&rows](QWidget* w, int i) {
        bindRow(static_cast<QLabel*>(w), rows[std::size_t(i)]);
        return true;
    };
    if (rebind)
        list.setRebinder(bind);
    list.setEntries(int(rows.size()), [bind](int i) {
        auto* l = new RowLabel();
        l->setFocusPolicy(Qt::StrongFocus);
        bind(l, i);
        return l;
    });
    auto* footer = new QLabel(QStringLiteral("footer"));
    footer->setFocusPolicy(Qt::StrongFocus);
    list.setFooter(footer);
    QWidget* viewport = list.viewport();
    const auto checkList = [&] {
        // Rows let go of are gone by the next turn (the walks read every
        // child of the viewport).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        check(viewport, 1);
        const QStringList read = test::readOut(viewport);
        ASSERT_GT(read.size(), 1);
        ASSERT_EQ(read.last(), QStringLiteral("footer"));
    };
    checkList();
    scrollDownAndUp(list, checkList);

    // An older page comes in front, the view in the middle; then up
    // through it a little at a time.
    list.scrollToEntry(20);
    const std::vector<Row> older = makeRows(60, QStringLiteral("older "));
    rows.insert(rows.begin(), older.begin(), older.end());
    list.prepend(60);
    checkList();
    QScrollBar* bar = list.verticalScrollBar();
    while (bar->value() > 0) {
        bar->setValue(bar->value() - 100);
        checkList();
    }
    EXPECT_EQ(test::readOut(viewport).first(), QStringLiteral("older 0"));
}

// A card, and its name inside it, each a stop of the Tab key.
QWidget* tabbedDishCard(const Dish& d)
{
    QWidget* card = dishCard(d);
    card->setFocusPolicy(Qt::StrongFocus);
    card->findChild<QLabel*>(QStringLiteral("name"))->setFocusPolicy(Qt::StrongFocus);
    return card;
}

// A card grid's rows taken for other places, and cards built anew in a row
// that is reused (the rebinder refuses odd dishes): each row in its place,
// each card in its place in the row, the captions before their sections.
void walkCardGrid(const PlaceCheck& check)
{
    CardGrid grid;
    grid.resize(1240, 800);
    grid.show();
    test::drainPosted();
    const auto rebind = [](QWidget* w, const Dish& d) { return d.id % 2 == 0 && rebindDish(w, d); };
    Sections data = {makeDishes(150, 0, QStringLiteral("dish ")), makeDishes(151, 1'000, QStringLiteral("dish "))};
    grid.setRecords<Dish>(withHeaders(data), tabbedDishCard, rebind);
    QWidget* viewport = grid.list()->viewport();
    const auto checkGrid = [&] { check(viewport, 2); };
    checkGrid();
    scrollDownAndUp(*grid.list(), checkGrid);

    // Other records, cut otherwise, in the widgets on show; then two columns.
    grid.list()->scrollToEntry(40);
    data = {makeDishes(7, 0, QStringLiteral("soup ")), makeDishes(300, 101, QStringLiteral("tea "))};
    grid.setRecords<Dish>(withHeaders(data), tabbedDishCard, rebind);
    test::drainPosted();
    checkGrid();
    grid.resize(800, 800);
    test::drainPosted();
    ASSERT_EQ(grid.columns(), 2);
    checkGrid();
    scrollDownAndUp(*grid.list(), checkGrid);
}

// A section page's blocks kept across a new list keep their widgets, and so
// their places among the content's children and in the focus chain.
void walkSectionPage(const PlaceCheck& check)
{
    const auto block = [](const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text));
        l->setFocusPolicy(Qt::StrongFocus);
        return l;
    };
    SectionPage page(QStringLiteral("Hotel settings"));
    QLabel* a = block("a");
    QLabel* b = block("b");
    page.setChildren({a, b, block("c")});
    page.resize(900, 700);
    page.show();
    page.setChildren({block("new"), b, a, block("last")});
    test::drainPosted();
    QWidget* content = page.scrollArea()->widget();
    check(content, 1);
    EXPECT_EQ(test::readOut(content).join(u' '), QStringLiteral("new b a last"));
}

// A screen reader reads a parent's children in the order they became its
// children, and the Tab key walks a window's widgets in the order they were
// made. Where the kit's lists build, reuse or keep rows, both follow the
// order the rows are drawn in all the same: read, Tab forward and Shift+Tab
// back, after every change.
TEST_F(ReuseTest, ListsAreReadAndWalkedByTabAsTheyAreDrawn)
{
    const struct {
        const char* name;
        std::function<::testing::AssertionResult(QWidget*, int)> walk;
    } walks[] = {
        {"read", [](QWidget* w, int levels) { return test::readsAsDrawn(w, levels); }},
        {"Tab", [](QWidget* w, int levels) { return test::tabsAsDrawn(w, levels, true); }},
        {"Shift+Tab", [](QWidget* w, int levels) { return test::tabsAsDrawn(w, levels, false); }},
    };
    const struct {
        const char* name;
        std::function<void(const PlaceCheck&)> run;
    } places[] = {
        {"lazy list, built", [](const PlaceCheck& check) { walkLazyList(false, check); }},
        {"lazy list, rebound", [](const PlaceCheck& check) { walkLazyList(true, check); }},
        {"card grid", walkCardGrid},
        {"section page", walkSectionPage},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        // The first walk that goes astray is told; the ones after it would
        // only repeat it.
        bool astray = false;
        place.run([&](QWidget* w, int levels) {
            for (const auto& walk : walks) {
                if (astray)
                    return;
                SCOPED_TRACE(walk.name);
                const ::testing::AssertionResult walked = walk.walk(w, levels);
                EXPECT_TRUE(walked);
                astray = !walked;
            }
        });
    }
}

TEST_F(ReuseTest, CardRowsRebindsRowsButNotTheFooter)
{
    CardRows rows;
    watchPeak(*rows.list());
    rows.resize(600, 700);
    rows.show();
    std::vector<Dish> data = makeDishes(2'001, 0, QStringLiteral("order "));
    int built = 0;
    rows.setRebinder([&](QWidget* w, int i) { return rebindDish(w, data[i]); });
    rows.setItems(
        int(data.size()), 2,
        [&](int i) {
            ++built;
            return dishCard(data[i]);
        },
        [] {
            auto* footer = new QLabel(QStringLiteral("footer"));
            footer->setObjectName(QStringLiteral("footer"));
            return footer;
        });
    const int firstView = built;
    ui::LazyList& list = *rows.list();
    auto check = [&] {
        for (int r : list.builtIndexes()) {
            QWidget* w = list.builtWidget(r);
            if (r == CardRows::rowCount(int(data.size()), 2)) {
                EXPECT_EQ(w->objectName(), QStringLiteral("footer"));
                continue;
            }
            QStringList expected;
            for (int i = 2 * r; i < std::min(2 * r + 2, int(data.size())); ++i)
                expected << data[i].name;
            const RowLook look = lookOf(w);
            EXPECT_EQ(look.names, expected) << r;
            EXPECT_EQ(look.emptyCells, 2 - expected.size()) << r;
            expectCardsFit(w);
        }
        expectOnlyEntriesShow(list);
    };
    scrollDownAndUp(list, check);
    EXPECT_LE(built, 2 * firstView);

    // The same rows, other items: rebound in place.
    list.scrollToEntry(list.count() - 1, 1.0);
    data = makeDishes(2'001, 0, QStringLiteral("paid "));
    list.rebuildVisible();
    check();
    ASSERT_NE(list.builtWidget(list.count() - 1), nullptr);
}

} // namespace
