#include "kit_test_util.h"

#include "base/api_exception.h"
#include "test_support.h"
#include "ui/icons.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/completion.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/item_row.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/screen_header.h"
#include "ui/widgets/section_page.h"
#include "ui/widgets/skeleton.h"
#include "ui/widgets/text_view.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include <gtest/gtest.h>

namespace {

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override { kittest::loadTestCatalog(); }
};

QWidget* card(int i, int height = 60)
{
    auto* l = new QLabel(QStringLiteral("card %1").arg(i));
    l->setObjectName(QStringLiteral("card%1").arg(i));
    l->setMinimumHeight(height);
    return l;
}

int cellCount(QWidget* row) { return row->layout() ? row->layout()->count() : 0; }
int emptyCells(QWidget* row) { return int(row->findChildren<QWidget*>("emptyCell", Qt::FindDirectChildrenOnly).size()); }

TEST_F(LayoutTest, CardRowsPutsItemsInRowsOfEqualCells)
{
    CardRows rows;
    rows.resize(600, 800);
    rows.show();
    rows.setItems(5, 2, [](int i) { return card(i); });
    EXPECT_EQ(CardRows::rowCount(5, 2), 3);
    EXPECT_EQ(rows.entryCount(), 3);
    QWidget* last = rows.list()->builtWidget(2);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(cellCount(last), 2);
    EXPECT_EQ(emptyCells(last), 1);
    EXPECT_NE(last->findChild<QLabel*>("card4"), nullptr);

    rows.setItems(5, 2, [](int i) { return card(i); }, [] { return new QLabel("footer"); });
    EXPECT_EQ(rows.entryCount(), 4);
    rows.setItems(0, 2, [](int i) { return card(i); }, [] { return new QLabel("footer"); });
    EXPECT_EQ(rows.entryCount(), 1);
    rows.setItems(0, 2, [](int i) { return card(i); });
    EXPECT_EQ(rows.entryCount(), 0);
    EXPECT_EQ(CardRows::rowCount(3, 0), 3); // columns below 1 count as 1
}

TEST_F(LayoutTest, CardRowsStretchesCellsToTheTallestCard)
{
    CardRows rows;
    rows.resize(600, 800);
    rows.show();
    rows.setItems(2, 2, [](int i) { return card(i, i == 0 ? 40 : 120); });
    test::drainPosted();
    auto* a = rows.findChild<QLabel*>("card0");
    auto* b = rows.findChild<QLabel*>("card1");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->height(), b->height());
    EXPECT_EQ(a->width(), b->width());
}

TEST_F(LayoutTest, RowsLaidOutForAnotherColumnCountKeepTheFirstItemInSight)
{
    // 60 items of 100 px rows; the view starts inside the row of items 30..32
    // in three columns, 20 px below its top.
    ui::LazyList list;
    list.resize(400, 300);
    list.show();
    const auto rowOf = [](int columns) {
        return [columns](int row) {
            auto* w = new QLabel(QStringLiteral("row %1").arg(row));
            w->setFixedHeight(100);
            w->setProperty("firstItem", row * columns);
            return w;
        };
    };
    ui::relayoutRows(&list, 60, 0, 3, rowOf(3));
    EXPECT_EQ(list.count(), 20);
    list.layoutNow();
    int paged = 0;
    list.setPaging(0);
    QObject::connect(&list, &ui::LazyList::moreWanted, [&] { ++paged; });
    list.verticalScrollBar()->setValue(int(list.entryOffset(10)) + 20);
    paged = 0;

    ui::relayoutRows(&list, 60, 3, 2, rowOf(2));
    EXPECT_EQ(list.count(), 30);
    const int value = list.verticalScrollBar()->value();
    EXPECT_EQ(list.entryAt(value), 15); // item 30 in two columns
    EXPECT_EQ(value - list.entryOffset(15), 20);
    test::drainPosted();
    EXPECT_EQ(paged, 0);

    // At the top nothing moves.
    list.verticalScrollBar()->setValue(0);
    ui::relayoutRows(&list, 60, 2, 1, rowOf(1));
    EXPECT_EQ(list.count(), 60);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
}

TEST_F(LayoutTest, CardGridColumnsFollowTheWidth)
{
    struct Case {
        int width;
        int columns;
    } cases[] = {{1320, 3}, {1180, 3}, {1179, 2}, {720, 2}, {719, 1}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(CardGrid::columnsFor(c.width), c.columns);
    }
}

TEST_F(LayoutTest, CardGridEntriesBySection)
{
    CardGrid grid;
    grid.resize(1200, 800);
    grid.show();
    test::drainPosted();
    grid.setSections({{[] { return new QLabel("Breakfast"); }, 4}, {{}, 2}},
                     [](int s, int i) { return card(s * 100 + i); });
    ASSERT_EQ(grid.columns(), 3);
    const auto& e = grid.entries();
    ASSERT_EQ(e.size(), 4u); // header, 3 items, 1 item; the second section has no header: 2 items
    EXPECT_TRUE(e[0].header);
    EXPECT_EQ(e[1].size, 3);
    EXPECT_EQ(e[2].size, 1);
    EXPECT_FALSE(e[3].header);
    EXPECT_EQ(e[3].section, 1);
    EXPECT_EQ(e[3].size, 2);
    QWidget* shortRow = grid.list()->builtWidget(2);
    ASSERT_NE(shortRow, nullptr);
    EXPECT_EQ(cellCount(shortRow), 3);
    EXPECT_EQ(emptyCells(shortRow), 2);

    // Narrower: two columns, then one.
    grid.resize(760, 800);
    test::drainPosted();
    EXPECT_EQ(grid.columns(), 2);
    grid.resize(500, 800);
    test::drainPosted();
    EXPECT_EQ(grid.columns(), 1);
    EXPECT_EQ(grid.entries().size(), 1u + 4u + 2u);
}

TEST_F(LayoutTest, CardGridTakesRecordsOfOneType)
{
    CardGrid grid;
    grid.resize(800, 600);
    grid.show();
    test::drainPosted();
    std::vector<std::pair<std::function<QWidget*()>, std::vector<QString>>> sections = {
        {{}, {QStringLiteral("Tea"), QStringLiteral("Coffee"), QStringLiteral("Juice")}}};
    grid.setRecords<QString>(std::move(sections), [](const QString& name) {
        auto* l = new QLabel(name);
        l->setObjectName(name);
        return l;
    });
    EXPECT_EQ(grid.columns(), 2);
    EXPECT_EQ(grid.entries().size(), 2u);
    EXPECT_NE(grid.findChild<QLabel*>("Juice"), nullptr);
}

TEST_F(LayoutTest, LazyListBuildsOnlyWhatIsOnShow)
{
    ui::LazyList list;
    list.resize(400, 600);
    list.show();
    int built = 0;
    int nearEnd = 0;
    QObject::connect(&list, &ui::LazyList::nearEnd, [&] { ++nearEnd; });
    list.setEntries(10'000, [&](int i) {
        ++built;
        return card(i, 50);
    });
    EXPECT_LT(list.builtCount(), 40);
    EXPECT_LT(built, 40);
    EXPECT_EQ(list.builtWidget(0)->geometry().top(), 0);
    EXPECT_EQ(nearEnd, 0);
    list.scrollToEntry(9'999, 1.0);
    ASSERT_NE(list.builtWidget(9'999), nullptr);
    EXPECT_EQ(list.builtWidget(0), nullptr);
    EXPECT_LT(list.builtCount(), 40);
    EXPECT_EQ(list.builtWidget(9'999)->geometry().bottom() + 1, list.viewport()->height());
    EXPECT_EQ(nearEnd, 1);
    EXPECT_EQ(list.contentHeight(), 10'000LL * 50);
}

TEST_F(LayoutTest, LazyListKeepsTheTopEntryInPlaceWhenHeightsBecomeKnown)
{
    ui::LazyList list;
    list.resize(400, 600);
    list.show();
    // Entries are 50 or 150 high; the list cannot know before it builds them.
    list.setEntries(2'000, [](int i) { return card(i, i % 2 ? 150 : 50); });
    list.scrollToEntry(1'000, 0.0);
    QWidget* anchor = list.builtWidget(1'000);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->geometry().top(), 0);
    // Scroll up a little into entries not measured yet: the one on top moves
    // by exactly the scrolled distance.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() - 30);
    EXPECT_EQ(list.builtWidget(1'000)->geometry().top(), 30);
}

TEST_F(LayoutTest, CardSliceRoundsOnlyTheOuterCorners)
{
    struct Case {
        bool first, last;
        bool topRounded, bottomRounded;
    } cases[] = {{true, true, true, true}, {true, false, true, false}, {false, true, false, true}, {false, false, false, false}};
    for (const Case& c : cases) {
        CardSlice slice(c.first, c.last, new QLabel("x"));
        slice.resize(200, 60);
        const QPainterPath path = slice.clipPath();
        // A point 1 px inside a corner is outside a rounded corner of 12.
        EXPECT_EQ(!path.contains(QPointF(1, 1)), c.topRounded);
        EXPECT_EQ(!path.contains(QPointF(198.5, 1)), c.topRounded);
        EXPECT_EQ(!path.contains(QPointF(1, 58.5)), c.bottomRounded);
        EXPECT_TRUE(path.contains(QPointF(100, 30)));
    }
}

TEST_F(LayoutTest, ListSkeletonLooksTheSameEveryTime)
{
    ListSkeleton a(8, 44), b(8, 44);
    ASSERT_EQ(a.rows().size(), 8u);
    bool varied = false;
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(a.rows()[i].firstBar, b.rows()[i].firstBar);
        EXPECT_EQ(a.rows()[i].secondBar, b.rows()[i].secondBar);
        EXPECT_GE(a.rows()[i].firstBar, 90);
        EXPECT_LT(a.rows()[i].firstBar, 170);
        EXPECT_GE(a.rows()[i].secondBar, 140);
        EXPECT_LT(a.rows()[i].secondBar, 240);
        varied |= a.rows()[i].firstBar != a.rows()[0].firstBar;
    }
    EXPECT_TRUE(varied);
    EXPECT_EQ(a.rowHeight(), 64);
}

TEST_F(LayoutTest, EmptyStateWithoutBodyAndAction)
{
    EmptyState bare(QStringLiteral("chat"), QStringLiteral("No chats"));
    EXPECT_EQ(bare.title(), QStringLiteral("No chats"));
    EXPECT_EQ(bare.body(), QString());
    EXPECT_EQ(bare.action(), nullptr);
    EXPECT_EQ(bare.findChildren<QPushButton*>().size(), 0);
    int retried = 0;
    EmptyState full(QStringLiteral("chat"), QStringLiteral("No chats"), QStringLiteral("Pull to refresh"),
                    EmptyState::retryButton(nullptr, [&] { ++retried; }));
    full.show();
    EXPECT_EQ(full.body(), QStringLiteral("Pull to refresh"));
    full.findChild<QPushButton*>("retryButton")->click();
    EXPECT_EQ(retried, 1);
}

TEST_F(LayoutTest, LoadMoreFailedRetries)
{
    int retried = 0;
    LoadMoreFailed row([&] { ++retried; });
    row.retryButton()->click();
    EXPECT_EQ(retried, 1);
    EXPECT_EQ(row.retryButton()->text(), QStringLiteral("retry"));
}

TEST_F(LayoutTest, RefreshableEmptyRefreshesOnceAtATime)
{
    int calls = 0;
    ui::Completion<bool> gate;
    auto* empty = new EmptyState(QStringLiteral("chat"), QStringLiteral("No chats"));
    RefreshableEmpty view(
        [&]() -> QCoro::Task<void> {
            ++calls;
            co_await gate;
        },
        empty);
    view.resize(400, 500);
    view.show();
    view.refreshArea()->refresh();
    view.refreshArea()->refresh(); // ignored while the first runs
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(view.refreshArea()->isRefreshing());
    gate.complete(true);
    EXPECT_TRUE(test::waitUntil([&] { return !view.refreshArea()->isRefreshing(); }));
    view.refreshArea()->refresh();
    EXPECT_EQ(calls, 2);
    // An area 360 px high at the top of a list that scrolls when the view is
    // shorter and can be pulled when it is taller.
    EXPECT_EQ(empty->height(), RefreshableEmpty::kAreaHeight);
    EXPECT_EQ(empty->mapTo(&view, QPoint(0, 0)).y(), 0);
    auto* scroller = view.refreshArea()->scroller();
    EXPECT_EQ(scroller->verticalScrollBar()->maximum(), 0);
    view.resize(400, 200);
    EXPECT_TRUE(test::waitUntil([&] { return scroller->verticalScrollBar()->maximum() == 360 - 200; }));
}

// --- header -------------------------------------------------------------------

TEST_F(LayoutTest, ScreenHeaderSpacingAndHotelName)
{
    HotelName::I().setName(QString());
    ScreenHeader h("Requests");
    EXPECT_EQ(h.titleRowBottom(), 12);
    EXPECT_EQ(h.hotelName(), QString());
    h.setTabs({{"Open", true, {}, 3}});
    EXPECT_EQ(h.titleRowBottom(), 8);
    h.setTabs({});
    EXPECT_EQ(h.titleRowBottom(), 12);
    h.setBottom(new QLabel("search"));
    EXPECT_EQ(h.titleRowBottom(), 8);
    HotelName::I().setName(QStringLiteral("Grand Palace"));
    EXPECT_EQ(h.hotelName(), QStringLiteral("Grand Palace"));
    HotelName::I().setName(QString());
}

TEST_F(LayoutTest, TabChipsShowCountsAndCallTheirTab)
{
    int tapped = -1;
    ScreenHeader h("Requests");
    h.setTabs({{"Open", true, [&] { tapped = 0; }, 0},
               {"Done", false, [&] { tapped = 1; }, std::nullopt},
               {"All", false, [&] { tapped = 2; }, 150}});
    ASSERT_EQ(h.chips().size(), 3);
    EXPECT_EQ(h.chips()[0]->countText(), QString());
    EXPECT_EQ(h.chips()[1]->countText(), QString());
    EXPECT_EQ(h.chips()[2]->countText(), QStringLiteral("150"));
    EXPECT_EQ(h.chips()[2]->accessibleName(), QStringLiteral("All 150"));
    h.chips()[1]->click();
    EXPECT_EQ(tapped, 1);
    // Updating the tabs keeps the chip widgets.
    TabChip* first = h.chips()[0];
    h.setTabs({{"Open", false, {}, 2}, {"Done", true, {}, {}}, {"All", false, {}, 150}});
    EXPECT_EQ(h.chips()[0], first);
    EXPECT_FALSE(first->data().selected);
}

TEST_F(LayoutTest, FilterBoxShowsItsLabelOnlyWhenActive)
{
    FilterBox box(false, QStringLiteral("filter_list"), QStringLiteral("Housekeeping"));
    EXPECT_EQ(box.shownLabel(), QString());
    EXPECT_EQ(box.sizeHint(), QSize(40, 40));
    box.setState(true, QStringLiteral("Housekeeping"));
    EXPECT_EQ(box.shownLabel(), QStringLiteral("Housekeeping"));
    EXPECT_GT(box.sizeHint().width(), 40);
    box.setState(true, QStringLiteral("A very long label that goes on and on and on"));
    EXPECT_LE(box.sizeHint().width(), 10 + 19 + 6 + 140 + 12);
}

TEST_F(LayoutTest, HeaderBackAsksThePage)
{
    ui::Navigator nav(new QLabel("root"));
    auto* page = new ui::Page();
    auto* col = new QVBoxLayout(page);
    auto* header = new ScreenHeader("Room 204", page);
    header->setBack(true);
    col->addWidget(header);
    bool dirty = true;
    page->setLeaveGuard([&] { return !dirty; });
    QCoro::Task<QVariant> result = nav.push(page);
    header->findChild<QToolButton*>("backButton")->click();
    EXPECT_EQ(nav.top(), page);
    dirty = false;
    header->findChild<QToolButton*>("backButton")->click();
    EXPECT_EQ(nav.top(), nullptr);
    EXPECT_FALSE(test::await(std::move(result)).isValid());
}

// --- section page ----------------------------------------------------------------

TEST_F(LayoutTest, SectionPageStates)
{
    SectionPage page("Staff");
    int refreshed = 0;
    page.setOnRefresh([&]() -> QCoro::Task<void> {
        ++refreshed;
        co_return;
    });
    page.resize(900, 600);
    page.show();
    EXPECT_EQ(page.state(), SectionPage::State::Content);
    page.setFailure(std::make_exception_ptr(ApiException(0, "network")));
    page.setLoading(true);
    EXPECT_EQ(page.state(), SectionPage::State::Loading); // loading wins over an earlier failure
    page.setLoading(false);
    EXPECT_EQ(page.state(), SectionPage::State::Failed);
    ASSERT_NE(page.failureView(), nullptr);
    EXPECT_EQ(page.failureView()->title(), QStringLiteral("load_failed"));
    EXPECT_EQ(page.failureView()->body(), QStringLiteral("Text of err_network"));
    page.failureView()->findChild<QPushButton*>("retryButton")->click();
    EXPECT_TRUE(test::waitUntil([&] { return refreshed == 1; }));
    page.setFailure(nullptr);
    EXPECT_EQ(page.state(), SectionPage::State::Content);
}

TEST_F(LayoutTest, SectionPageBlocksTakeTheContentWidthOrTheWindowLessSides)
{
    SectionPage page("Hotel settings", 760);
    auto* a = new QLabel("a");
    auto* b = new QLineEdit();
    page.setChildren({a, b});
    page.resize(1200, 700);
    page.show();
    test::drainPosted();
    EXPECT_EQ(a->width(), 760);
    page.resize(500, 700);
    test::drainPosted();
    EXPECT_EQ(a->width(), page.scrollArea()->viewport()->width() - 24);
    // Blocks keep their widgets (and what is typed in them) across a new list.
    b->setText("typed");
    page.setChildren({b, a});
    test::drainPosted();
    EXPECT_EQ(b->text(), QStringLiteral("typed"));
    EXPECT_EQ(page.children(), (QList<QWidget*>{b, a}));
}

// The scroll area asks the content its height at the viewport's width;
// each block is asked at the width it gets, so a block that wraps (a flow of
// chips, a long text) has all its lines, and the next block comes after them.
TEST_F(LayoutTest, SectionPageGivesABlockThatWrapsTheHeightOfItsLinesAtEveryWidth)
{
    SectionPage page("Hotel settings", 760);
    auto* chips = new QWidget();
    auto* flow = new FlowLayout(chips, 8, 8);
    for (int i = 0; i < 30; ++i) {
        auto* chip = new QWidget();
        chip->setFixedSize(90, 34);
        flow->addWidget(chip);
    }
    auto* text = new QLabel(QString("Buttons of the guest page. ").repeated(12));
    text->setWordWrap(true);
    auto* after = new QLabel("after");
    page.setChildren({chips, text, after});
    page.show();
    for (const int width : {1400, 1000, 760, 500}) {
        SCOPED_TRACE(width);
        page.resize(width, 700);
        test::drainPosted();
        for (QWidget* block : {chips, static_cast<QWidget*>(text)})
            EXPECT_GE(block->height(), block->heightForWidth(block->width()));
        EXPECT_GE(text->y(), chips->geometry().bottom() + 1);
        EXPECT_GE(after->y(), text->geometry().bottom() + 1);
        EXPECT_EQ(chips->width(), std::min(760, page.scrollArea()->viewport()->width() - 24));
        EXPECT_TRUE(test::showsAllItHolds(&page));
    }
}

TEST_F(LayoutTest, SectionPageLeavesRoomForTheFloatingButton)
{
    SectionPage page("Rooms");
    const auto bottom = [&] { return page.scrollArea()->widget()->layout()->contentsMargins().bottom(); };
    EXPECT_EQ(bottom(), 32);
    page.setFloatingButton(new QPushButton("Add"));
    EXPECT_EQ(bottom(), 96);
    page.setFloatingButton(nullptr);
    EXPECT_EQ(bottom(), 32);
}

TEST_F(LayoutTest, FlowLayoutWraps)
{
    QWidget host;
    auto* flow = new FlowLayout(&host, 8, 8);
    for (int i = 0; i < 5; ++i) {
        auto* b = new QWidget();
        b->setFixedSize(100, 30);
        flow->addWidget(b);
    }
    EXPECT_EQ(flow->heightForWidth(600), 30);
    EXPECT_EQ(flow->heightForWidth(330), 30 + 8 + 30);
    EXPECT_EQ(flow->heightForWidth(100), 5 * 30 + 4 * 8);
    host.setLayoutDirection(Qt::RightToLeft);
    host.resize(330, 100);
    host.show();
    test::drainPosted();
    EXPECT_EQ(flow->itemAt(0)->geometry().right(), 329); // the first item starts at the right
}

} // namespace

namespace {

TEST(TextViewTest, WrapsKeepsItsLayoutAndCutsOneLine)
{
    TextView wrapped(QStringLiteral("The air conditioner makes a loud noise at night and the guest asks for a new room."));
    wrapped.setFont(theme::font(14));
    const int narrow = wrapped.heightForWidth(120);
    const int wide = wrapped.heightForWidth(2000);
    EXPECT_GT(narrow, 2 * wide);
    EXPECT_EQ(wrapped.heightForWidth(120), narrow);
    wrapped.setMaxLines(2);
    EXPECT_LT(wrapped.heightForWidth(120), narrow);
    TextView line(QStringLiteral("<b>not bold</b>"));
    line.setWrap(false);
    EXPECT_FALSE(line.hasHeightForWidth());
    EXPECT_EQ(line.accessibleName(), QStringLiteral("<b>not bold</b>"));
}

// A line of Arabic or Thai, whose letters may come from a fallback font
// standing taller than the view's own, asks for the height of its text, so
// no letter is cut at the top or the bottom; a Latin line keeps the font's.
TEST(TextViewTest, OneLineIsAsTallAsItsText)
{
    for (const char* text : {"الغرفة 108 · قبل لحظات", "ห้อง 108 · เมื่อสักครู่", "Room 108 · just now"}) {
        SCOPED_TRACE(text);
        TextView line(QString::fromUtf8(text));
        line.setWrap(false);
        line.setFont(theme::font(12.5));
        line.resize(300, 10);
        QTextLayout layout(line.text(), line.font());
        QTextOption option;
        option.setTextDirection(Qt::LayoutDirectionAuto);
        layout.setTextOption(option);
        layout.beginLayout();
        const double height = layout.createLine().height();
        layout.endLayout();
        EXPECT_GE(line.sizeHint().height(), std::ceil(height));
        EXPECT_GE(line.minimumSizeHint().height(), std::ceil(height));
        EXPECT_GE(line.sizeHint().height(), QFontMetrics(line.font()).height());
    }
}

// A card builds its lines empty and before it has a width, and gets its
// texts later: the height its layout keeps for each line from then on is
// the height of the Arabic text, not of the ellipsis the line was cut to
// while it had no width, so no letter of the laid-out card is cut.
TEST(TextViewTest, OneLineLaidOutBeforeItsWidthKeepsTheHeightOfItsText)
{
    QWidget list;
    list.resize(900, 400);
    auto* card = new QWidget(&list);
    auto* col = new QVBoxLayout(card);
    auto* title = new TextView(QString(), card);
    title->setWrap(false);
    title->setFont(theme::font(14, 700));
    col->addWidget(title);
    card->setGeometry(0, 0, 0, 0);
    list.show();
    QCoreApplication::processEvents();
    ASSERT_LT(title->width(), 20) << "the line has no width yet";
    title->setText(QString::fromUtf8("غرفة ⁨412⁩ · الأصناف: ⁨2⁩ · EUR 26.50"));
    card->setGeometry(0, 0, 900, card->sizeHint().height());
    test::drainPosted();
    ASSERT_GT(title->width(), 400);
    QTextLayout layout(title->text(), title->font());
    QTextOption option;
    option.setTextDirection(Qt::LayoutDirectionAuto);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(title->width());
    const double height = line.height();
    layout.endLayout();
    EXPECT_GE(title->height(), int(std::ceil(height)));
}

// A guest's English in an Arabic window keeps its own reading order (the
// question mark at its end) and sits at the window's leading edge, the right.
TEST(TextViewTest, TextReadsInItsOwnDirectionAtTheWindowsEdge)
{
    const QString english = QStringLiteral("Could we have two more towels, please?");
    for (const bool wrap : {true, false}) {
        SCOPED_TRACE(wrap);
        auto draw = [&](Qt::LayoutDirection direction, Qt::Alignment align) {
            TextView view(english);
            view.setWrap(wrap);
            view.setFont(theme::font(14));
            view.setLayoutDirection(direction);
            view.setAlignment(align);
            view.resize(420, 40);
            QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            view.render(&image);
            return image;
        };
        const QImage inArabic = draw(Qt::RightToLeft, Qt::AlignLeading | Qt::AlignTop);
        const QImage rightAligned = draw(Qt::LeftToRight, Qt::AlignRight | Qt::AlignTop);
        EXPECT_EQ(inArabic, rightAligned);
        EXPECT_NE(inArabic, draw(Qt::LeftToRight, Qt::AlignLeading | Qt::AlignTop));
    }
}

// The columns a widget's ink covers, drawn on white.
std::pair<int, int> inkColumns(const QImage& image)
{
    int first = image.width(), last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 160) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// A text that fits on one line is drawn from the line it was measured with,
// moved to its edge: it sits where a layout made at the view's width puts
// it, for either direction of text and window and at every edge; and a view
// drawn narrow, wrapped, and then wide draws as one made wide.
TEST(TextViewTest, ALineThatFitsSitsWhereALayoutAtItsWidthPutsIt)
{
    theme::Manager::I().setBrightness(theme::Brightness::Light);
    const QFont font = theme::font(14);
    auto render = [](QWidget& w) {
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        w.render(&image);
        return image;
    };
    for (const char* text : {"Room 108, two towels", "الغرفة 108، منشفتان"})
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
            for (const Qt::Alignment align : {Qt::AlignLeading, Qt::AlignTrailing, Qt::AlignHCenter})
                for (const bool wrap : {true, false}) {
                    SCOPED_TRACE(testing::Message() << text << " direction " << direction << " align " << int(align)
                                                    << " wrap " << wrap);
                    TextView view(QString::fromUtf8(text));
                    view.setFont(font);
                    view.setWrap(wrap);
                    view.setLayoutDirection(direction);
                    view.setAlignment(align | Qt::AlignTop);
                    view.resize(320, 30);
                    QTextLayout layout(view.text(), font);
                    QTextOption option;
                    option.setTextDirection(Qt::LayoutDirectionAuto);
                    option.setAlignment(QStyle::visualAlignment(direction, align));
                    layout.setTextOption(option);
                    layout.beginLayout();
                    layout.createLine().setLineWidth(320);
                    layout.endLayout();
                    QImage expected(view.size(), QImage::Format_ARGB32_Premultiplied);
                    expected.fill(Qt::white);
                    {
                        QPainter p(&expected);
                        p.setPen(Qt::black);
                        layout.draw(&p, QPointF(0, 0));
                    }
                    const auto [first, last] = inkColumns(expected);
                    ASSERT_LT(last - first, 300) << "the text fits";
                    const auto drawn = inkColumns(render(view));
                    EXPECT_NEAR(drawn.first, first, 1);
                    EXPECT_NEAR(drawn.second, last, 1);
                }
    TextView resized(QStringLiteral("Could we have two more towels, please?"));
    resized.setFont(font);
    resized.resize(90, 200);
    render(resized);
    TextView wide(resized.text());
    wide.setFont(font);
    ASSERT_GT(resized.heightForWidth(90), wide.heightForWidth(420)) << "wrapped when narrow";
    resized.resize(420, 40);
    wide.resize(420, 40);
    EXPECT_EQ(render(resized), render(wide));
}

// A layout asking a wrapped view its height at a width the text fits in
// leaves the lines it draws at its own width as they were.
TEST(TextViewTest, AHeightAskedAtAnotherWidthLeavesTheDrawnLines)
{
    theme::Manager::I().setBrightness(theme::Brightness::Light);
    TextView view(QStringLiteral("Could we have two more towels, please?"));
    view.setFont(theme::font(14));
    view.resize(120, 80);
    auto render = [&view] {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        view.render(&image);
        return image;
    };
    const QImage wrapped = render();
    ASSERT_GT(view.heightForWidth(120), view.heightForWidth(2000)) << "wraps at its own width";
    EXPECT_EQ(render(), wrapped);
}

// The ink rows of a widget drawn on white: the first and the last.
std::pair<int, int> inkRows(const QImage& image)
{
    int first = image.height(), last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                first = std::min(first, y);
                last = std::max(last, y);
                break;
            }
    return {first, last};
}

// A line height makes every line that many times the font's size high, the
// room shared above and below the letters; a factor under the letters' own
// height leaves the font's lines.
TEST(TextViewTest, ALineHeightSetsEveryLinesHeight)
{
    theme::Manager::I().setBrightness(theme::Brightness::Light);
    const QString text = QStringLiteral("The air conditioner makes a loud noise at night and the guest asks for a new room.");
    TextView plain(text);
    plain.setFont(theme::font(14));
    TextView spaced(text);
    spaced.setFont(theme::font(14));
    spaced.setLineHeight(1.4);
    const double px = spaced.font().pointSizeF() * spaced.logicalDpiY() / 72.0;
    ASSERT_NEAR(px, 14, 0.01);
    struct Case {
        const char* name;
        int width;
    };
    for (const Case c : {Case{"one line", 2000}, Case{"wrapped", 120}}) {
        SCOPED_TRACE(c.name);
        // As many lines as without the line height, each 19.6 px high.
        const double natural = QFontMetricsF(plain.font()).height();
        const int lines = int(std::lround(plain.heightForWidth(c.width) / natural));
        ASSERT_GE(lines, 1);
        EXPECT_EQ(spaced.heightForWidth(c.width), int(std::ceil(lines * px * 1.4)));
        EXPECT_GT(spaced.heightForWidth(c.width), plain.heightForWidth(c.width));
    }
    EXPECT_EQ(spaced.sizeHint().height(), int(std::ceil(px * 1.4)));
    // The letters move down by their share of the added room, not to the top.
    auto render = [](TextView& view) {
        view.resize(2000, 40);
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        view.render(&image);
        return image;
    };
    const auto [plainTop, plainBottom] = inkRows(render(plain));
    const auto [spacedTop, spacedBottom] = inkRows(render(spaced));
    EXPECT_GT(spacedTop, plainTop);
    EXPECT_EQ(spacedBottom - spacedTop, plainBottom - plainTop);
    // Lower than its letters: each line keeps the letters' height.
    TextView tight(text);
    tight.setFont(theme::font(14));
    tight.setLineHeight(0.5);
    for (const int width : {2000, 120})
        EXPECT_EQ(tight.heightForWidth(width), plain.heightForWidth(width)) << width;
}

// A label in the kit's style sits where a TextView sits: a Latin name in a
// right-to-left window at the right, an Arabic one in a left-to-right window
// at the left; a centred label stays centred.
TEST(LabelTest, TextSitsAtTheLeadingEdgeOfTheLayoutDirection)
{
    theme::Manager::I().setBrightness(theme::Brightness::Light);
    // The columns of the label's ink.
    struct Ink {
        int first;
        int last;
    };
    auto ink = [](const QString& text, Qt::LayoutDirection direction, Qt::Alignment align, bool wrap) {
        QLabel label(text);
        label.setWordWrap(wrap);
        label.setAlignment(align);
        label.setLayoutDirection(direction);
        label.resize(400, 40);
        QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const auto [first, last] = inkColumns(image);
        return Ink{first, last};
    };
    const QString latin = QStringLiteral("GARDEN");
    const QString arabic = QString::fromUtf8("المبنى الرئيسي");
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        const Qt::Alignment leading = Qt::AlignLeft | Qt::AlignVCenter;
        EXPECT_GT(ink(latin, Qt::RightToLeft, leading, wrap).first, 200);
        EXPECT_LT(ink(latin, Qt::LeftToRight, leading, wrap).last, 200);
        EXPECT_LT(ink(arabic, Qt::LeftToRight, leading, wrap).last, 200);
        EXPECT_GT(ink(arabic, Qt::RightToLeft, leading, wrap).first, 200);
        // Trailing is the other edge; centred and absolute alignments stay as set.
        EXPECT_LT(ink(latin, Qt::RightToLeft, Qt::AlignRight | Qt::AlignVCenter, wrap).last, 200);
        const auto centred = ink(latin, Qt::RightToLeft, Qt::AlignCenter, wrap);
        EXPECT_LT(centred.first, 200);
        EXPECT_GT(centred.last, 200);
        EXPECT_LT(ink(latin, Qt::RightToLeft, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter, wrap).last, 200);
    }
}

// A wide button's icon and text stay together in the middle in both
// directions: right to left the text sits just left of the icon, not at the
// button's far edge.
TEST(ButtonTest, IconAndTextStayTogetherInAWideButton)
{
    theme::Manager::I().setBrightness(theme::Brightness::Light);
    struct Case {
        Qt::LayoutDirection direction;
        QString text;
    };
    const Case cases[] = {{Qt::LeftToRight, QStringLiteral("Ready")},
                          {Qt::RightToLeft, QString::fromUtf8("جاهزة")},
                          {Qt::RightToLeft, QString::fromUtf8("מוכנה")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // On screen a widget's painter takes the application's direction,
        // which the toolkit's texts of a right-to-left language give it.
        const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
        QGuiApplication::setLayoutDirection(c.direction);
        const auto restore = qScopeGuard([before] { QGuiApplication::setLayoutDirection(before); });
        QWidget window;
        window.setLayoutDirection(c.direction);
        auto* button = new QPushButton(icons::icon(QStringLiteral("check"), QColor(255, 0, 0), 18), c.text, &window);
        theme::setKind(button, "outlined");
        window.resize(420, 44);
        button->setGeometry(window.rect());
        window.setStyleSheet(QStringLiteral("background: white;"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.repaint();
        const QImage image = window.screen()->grabWindow(window.winId()).toImage();
        ASSERT_EQ(image.size(), window.size());
        // The icon is the red ink, the text every other dark ink; the
        // border's columns at both ends are left out.
        int iconFirst = image.width(), iconLast = -1, textFirst = image.width(), textLast = -1;
        for (int x = 6; x < image.width() - 6; ++x)
            for (int y = 8; y < image.height() - 8; ++y) {
                const QColor px = image.pixelColor(x, y);
                if (px.red() > 150 && px.red() - px.green() > 80 && px.red() - px.blue() > 80) {
                    iconFirst = std::min(iconFirst, x);
                    iconLast = std::max(iconLast, x);
                } else if (qGray(px.rgb()) < 200) {
                    textFirst = std::min(textFirst, x);
                    textLast = std::max(textLast, x);
                }
            }
        ASSERT_GE(iconLast, 0);
        ASSERT_GE(textLast, 0);
        if (c.direction == Qt::RightToLeft) {
            EXPECT_LT(textLast, iconFirst);
            EXPECT_LT(iconFirst - textLast, 16);
        } else {
            EXPECT_GT(textFirst, iconLast);
            EXPECT_LT(textFirst - iconLast, 16);
        }
        const int first = std::min(iconFirst, textFirst), last = std::max(iconLast, textLast);
        EXPECT_LT(std::abs(first - (image.width() - 1 - last)), 12) << first << ".." << last;
    }
}

// A settings row's line wraps (at most two lines) when its card is narrow;
// a long one must not make the card, and the page with it, wider than the window.
TEST(ItemRowTest, ALongLineWrapsInsteadOfWideningItsCard)
{
    QWidget card;
    auto* column = new QVBoxLayout(&card);
    auto* row = new ui::ItemRow(QStringLiteral("spa"), QStringLiteral("primary"), true, &card);
    row->setTexts(QStringLiteral("Fizetős szolgáltatások"),
                  QStringLiteral("Wellness, transzfer és egyéb szolgáltatások, amelyeket a vendégek megrendelhetnek"));
    column->addWidget(row);
    ASSERT_GT(row->sizeHint().width(), 500);
    EXPECT_LT(card.minimumSizeHint().width(), 360);
    card.resize(360, card.heightForWidth(360));
    card.show();
    test::drainPosted();
    EXPECT_LE(row->width(), 360);
    // And the row is as tall as its wrapped line needs.
    EXPECT_GE(row->height(), row->heightForWidth(row->width()));
    EXPECT_TRUE(test::showsAllItHolds(&card));
}

} // namespace
