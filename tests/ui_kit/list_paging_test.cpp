// What every list screen gets from the kit's LazyList: the load-more spinner
// as the list's last row, paging that goes on while a short first page
// leaves the view unfilled, a smooth reveal of an entry on the injected
// clock, and pull to refresh over a filled list.
#include "kit_test_util.h"

#include "platform/fake_clock.h"
#include "test_support.h"
#include "ui/widgets/completion.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/refresh_area.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

QWidget* entry(int i, int height = 50)
{
    auto* l = new QLabel(QStringLiteral("entry %1").arg(i));
    l->setObjectName(QStringLiteral("entry%1").arg(i));
    l->setFixedHeight(height);
    return l;
}

// Delivers what the list posted to itself (its queued asks and layouts);
// nothing waits in real time.
void deliverPosted(QObject* to)
{
    QCoreApplication::sendPostedEvents(to, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(to, QEvent::MetaCall);
}

// A wheel turn over the list's viewport, where a turn over any entry ends up.
void wheel(ui::LazyList& list, int dy)
{
    const QPointF at(list.viewport()->width() / 2.0, 10);
    QWheelEvent event(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list.viewport(), &event);
}

class ListPagingTest : public ::testing::Test {
protected:
    void SetUp() override { kittest::loadTestCatalog(); }
    void TearDown() override { theme::setAnimationsEnabled(false); }
    platform::ScopedFakeClock clock;
};

TEST_F(ListPagingTest, TheLoadMoreSpinnerIsTheLastRowOfTheList)
{
    ui::LazyList list;
    list.resize(400, 600);
    list.show();
    list.setEntries(3, [](int i) { return entry(i); });
    EXPECT_EQ(list.contentHeight(), 150);
    EXPECT_FALSE(list.isLoadingMore());

    list.setLoadingMore(true);
    QWidget* row = list.footer();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->objectName(), QStringLiteral("moreSpinner"));
    EXPECT_TRUE(row->isVisible());
    // Right after the last entry, across the list, and part of what scrolls.
    EXPECT_EQ(row->geometry().top(), 150);
    EXPECT_EQ(row->width(), 400);
    EXPECT_EQ(row->height(), 20 + 4 + 8);
    EXPECT_EQ(list.contentHeight(), 150 + 32);

    // A page came: the row follows the new last entry, nothing above it moved.
    list.setCount(5);
    EXPECT_EQ(list.builtWidget(0)->geometry().top(), 0);
    EXPECT_EQ(list.footer()->geometry().top(), 250);

    list.setLoadingMore(false);
    EXPECT_EQ(list.footer(), nullptr);
    EXPECT_EQ(list.contentHeight(), 250);
}

TEST_F(ListPagingTest, TheSpinnerRowShowsAtTheEndOfALongList)
{
    ui::LazyList list;
    list.resize(400, 600);
    list.show();
    list.setEntries(100, [](int i) { return entry(i); });
    list.setLoadingMore(true);
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    ASSERT_NE(list.builtWidget(99), nullptr);
    EXPECT_EQ(list.builtWidget(99)->geometry().bottom() + 1, list.footer()->geometry().top());
    EXPECT_EQ(list.footer()->geometry().bottom() + 1, list.viewport()->height());
}

TEST_F(ListPagingTest, AShortListAsksForMoreOncePerCountUntilTheViewIsFilled)
{
    ui::LazyList list;
    list.resize(400, 600);
    list.show();
    QSignalSpy wanted(&list, &ui::LazyList::moreWanted);
    list.setPaging(400);
    list.setEntries(3, [](int i) { return entry(i); });
    deliverPosted(&list);
    EXPECT_EQ(wanted.count(), 1) << "a first page of 150 px in a view of 600";

    // Laid out again without a new entry (a page that failed, a redraw):
    // not asked again, so a failing page is not asked for in a loop.
    list.setLoadingMore(true);
    list.setLoadingMore(false);
    list.rebuildVisible();
    list.resize(400, 620);
    deliverPosted(&list);
    EXPECT_EQ(wanted.count(), 1);

    // The page came and the list is still short: the next one.
    list.setCount(8);
    deliverPosted(&list);
    EXPECT_EQ(wanted.count(), 2);

    // Filled: no more until the user scrolls near the end.
    list.setCount(40);
    deliverPosted(&list);
    EXPECT_EQ(wanted.count(), 2);
    QScrollBar* bar = list.verticalScrollBar();
    bar->setValue(bar->maximum() - 500);
    EXPECT_EQ(wanted.count(), 2) << "500 px before the end";
    bar->setValue(bar->maximum() - 399);
    EXPECT_EQ(wanted.count(), 3);

    // A list filled anew asks again when it is short.
    bar->setValue(0);
    list.setEntries(2, [](int i) { return entry(i); });
    deliverPosted(&list);
    EXPECT_EQ(wanted.count(), 4);
}

TEST_F(ListPagingTest, WithoutPagingOrOutOfSightNothingIsAsked)
{
    ui::LazyList list;
    list.resize(400, 600);
    QSignalSpy wanted(&list, &ui::LazyList::moreWanted);
    list.setEntries(3, [](int i) { return entry(i); });
    list.show();
    deliverPosted(&list);
    EXPECT_EQ(wanted.count(), 0) << "paging is off";

    list.hide();
    list.setPaging(400);
    deliverPosted(&list);
    EXPECT_EQ(wanted.count(), 0) << "a list out of sight does not page";
    list.show();
    deliverPosted(&list);
    EXPECT_EQ(wanted.count(), 1) << "once it is on show";
}

TEST_F(ListPagingTest, RevealGlidesToAnEntryNotBuiltAndThenAlignsIt)
{
    theme::setAnimationsEnabled(true);
    ui::LazyList list;
    list.resize(400, 600);
    list.show();
    list.setEntries(1000, [](int i) { return entry(i); });
    ASSERT_EQ(list.builtWidget(500), nullptr);
    QScrollBar* bar = list.verticalScrollBar();

    list.reveal(500, 0.2);
    EXPECT_TRUE(list.isAnimating());
    EXPECT_EQ(bar->value(), 0) << "starts where it is";
    clock.clock.advance(150);
    // Ease-out: well past half way at half the time, not there yet.
    EXPECT_GT(bar->value(), 25'000 / 2);
    EXPECT_LT(bar->value(), 25'000);
    clock.clock.advance(150);
    ASSERT_NE(list.builtWidget(500), nullptr);
    EXPECT_EQ(list.builtWidget(500)->geometry().top(), 0) << "the glide lands with the entry at the top";

    // Then 250 ms to the alignment: its top 0.2 of the free height down.
    EXPECT_TRUE(list.isAnimating());
    clock.clock.advance(125);
    EXPECT_GT(list.builtWidget(500)->geometry().top(), 0);
    EXPECT_LT(list.builtWidget(500)->geometry().top(), 110);
    clock.clock.advance(125);
    EXPECT_EQ(list.builtWidget(500)->geometry().top(), int(0.2 * (600 - 50)));
    EXPECT_FALSE(list.isAnimating());
    EXPECT_EQ(clock.clock.pending(), 0u) << "no frame is left behind";
}

TEST_F(ListPagingTest, RevealOfABuiltEntryOnlyAligns)
{
    theme::setAnimationsEnabled(true);
    ui::LazyList list;
    list.resize(400, 600);
    list.show();
    list.setEntries(1000, [](int i) { return entry(i); });
    list.scrollToEntry(40, 0.0);
    ASSERT_NE(list.builtWidget(45), nullptr);
    list.reveal(45, 0.2);
    clock.clock.advance(250);
    EXPECT_EQ(list.builtWidget(45)->geometry().top(), 110);
    EXPECT_FALSE(list.isAnimating());
}

TEST_F(ListPagingTest, AWheelTurnTakesOverFromAGlide)
{
    theme::setAnimationsEnabled(true);
    ui::LazyList list;
    list.resize(400, 600);
    list.show();
    list.setEntries(1000, [](int i) { return entry(i); });
    list.reveal(500, 0.2);
    clock.clock.advance(100);
    const int reached = list.verticalScrollBar()->value();
    wheel(list, -120);
    EXPECT_FALSE(list.isAnimating());
    clock.clock.advance(500);
    EXPECT_EQ(list.verticalScrollBar()->value(), reached + 48 * 3) << "only the wheel's own step";
}

TEST_F(ListPagingTest, WithAnimationsOffRevealIsImmediate)
{
    ui::LazyList list;
    list.resize(400, 600);
    list.show();
    list.setEntries(1000, [](int i) { return entry(i); });
    list.reveal(500, 0.2);
    EXPECT_FALSE(list.isAnimating());
    ASSERT_NE(list.builtWidget(500), nullptr);
    EXPECT_EQ(list.builtWidget(500)->geometry().top(), 110);
}

// --- pull to refresh over a filled list ---------------------------------------

struct Refreshable {
    ui::LazyList* list = new ui::LazyList();
    ui::RefreshArea area{list};
    int calls = 0;
    ui::Completion<bool> gate;

    Refreshable()
    {
        area.setOnRefresh([this]() -> QCoro::Task<void> {
            ++calls;
            co_await gate;
        });
        area.resize(400, 600);
        area.show();
        list->setEntries(100, [](int i) { return entry(i); });
    }
};

TEST_F(ListPagingTest, AFilledListIsPulledPastItsTopWithTheWheel)
{
    Refreshable r;
    wheel(*r.list, 120);
    wheel(*r.list, 120);
    EXPECT_EQ(r.calls, 0) << "two notches are not enough";
    EXPECT_EQ(r.list->verticalScrollBar()->value(), 0);
    wheel(*r.list, 120);
    EXPECT_EQ(r.calls, 1);
    EXPECT_TRUE(r.area.isRefreshing());
    wheel(*r.list, 360);
    EXPECT_EQ(r.calls, 1) << "once at a time";
    r.gate.complete(true);
    EXPECT_TRUE(test::waitUntil([&] { return !r.area.isRefreshing(); }));
}

TEST_F(ListPagingTest, AWheelTurnUpInTheMiddleOfTheListOnlyScrolls)
{
    Refreshable r;
    r.list->verticalScrollBar()->setValue(1000);
    wheel(*r.list, 360);
    EXPECT_EQ(r.calls, 0);
    EXPECT_LT(r.list->verticalScrollBar()->value(), 1000);
}

TEST_F(ListPagingTest, AFilledListIsPulledByDraggingAnEntryDown)
{
    Refreshable r;
    QWidget* first = r.list->builtWidget(0);
    ASSERT_NE(first, nullptr);
    QTest::mousePress(first, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QTest::mouseMove(first, QPoint(20, 60));
    EXPECT_EQ(r.calls, 0) << "not before the release";
    QTest::mouseMove(first, QPoint(20, 110));
    QTest::mouseRelease(first, Qt::LeftButton, Qt::NoModifier, QPoint(20, 110));
    EXPECT_EQ(r.calls, 1);
    r.gate.complete(true);
}

TEST_F(ListPagingTest, AFilledListIsRefreshedByF5AndCtrlR)
{
    Refreshable r;
    QTest::keyClick(r.list, Qt::Key_F5);
    EXPECT_EQ(r.calls, 1);
    r.gate.complete(true);
    EXPECT_TRUE(test::waitUntil([&] { return !r.area.isRefreshing(); }));
    QTest::keyClick(r.list->builtWidget(2), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(r.calls, 2) << "also with the focus on an entry";
}

} // namespace
