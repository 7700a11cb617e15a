// The orders section's view against the sample hotel: the tiles, a first
// page that does not fill the view, the columns, and an order opened from
// its tile and the quiet reload once it closes.
#include "orders_fixture.h"

#include "l10n/l10n.h"
#include "state/orders/order_view_state.h"
#include "state/orders/orders_screen_state.h"
#include "ui/screens/orders/order_page.h"
#include "ui/screens/orders/order_tile.h"
#include "ui/screens/orders/orders_screen.h"
#include "ui/screens/section_frame.h"
#include "ui/theme.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/lazy_list.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/screen_header.h"

#include <QAccessible>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace orderstest {
namespace {

// Drives the orders screen in a window of its own through the list requests it makes and the
// widgets it shows for the answers. A test calls answerList first if the first load needs an
// answer of its own, then build, which creates the screen and waits for that load. Later calls of
// answerList change what the next loads get. The tests then act through tiles, chips, buttons or
// the window's size, and compare the widgets with the screen's state and the number of list
// requests.
class OrdersScreenTest : public OrdersTest {
protected:
    // Belongs to the derived fixture, so it is destroyed, with the widgets under it, before the
    // base fixture that holds the state the screen was built on.
    QWidget window;
    // Null until build has run; the test of the empty and failed bodies relies on that to build
    // just once across its cases.
    OrdersScreen* screen = nullptr;

    OrdersScreenTest()
    {
        L10n::loadCatalogFile(QStringLiteral(TAVIO_SOURCE_DIR "/assets/i18n/app.json"));
        L10n::setScope(&window, QStringLiteral("en"));
        theme::setAnimationsEnabled(false);
    }
    // The animation switch is global and not part of the fixture, so it has to be put back for the
    // tests that run later in the same process.
    ~OrdersScreenTest() override { theme::setAnimationsEnabled(true); }

    // Has to return void, because ASSERT_TRUE leaves the function it stands in with a bare return.
    void build(QSize size = {1000, 800})
    {
        auto* col = new QVBoxLayout(&window);
        // Without margins the screen gets the full width of the window, which the column test
        // needs: it resizes the window and expects the column count for that same width.
        col->setContentsMargins(0, 0, 0, 0);
        screen = new OrdersScreen(*state);
        col->addWidget(new ui::Navigator(screen, &window));
        window.resize(size);
        window.show();
        ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->loading(); }));
        test::spin(30);
    }
    // The handler is moved into the override and outlives this call, so the lambdas passed in
    // capture by value what they need. A later call puts a new handler in place of the old one.
    void answerList(std::function<test::Answer(const test::Request&)> answer)
    {
        server.setOverride([answer = std::move(answer)](const test::Request& r) -> std::optional<test::Answer> {
            // Both the action and the page size must match. Anything else gets nullopt, no answer
            // from here, so the other requests of the session are not disturbed.
            if (r.queryValue(u"a") != QStringLiteral("orders") || r.queryValue(u"limit") != QStringLiteral("30"))
                return std::nullopt;
            return answer(r);
        });
    }
};

TEST_F(OrdersScreenTest, AFirstPageThatDoesNotFillTheViewBringsTheNextOnes)
{
    // Pages of three short tiles in a tall window: nothing to scroll, so no
    // move of the user's could ask for the next page.
    answerList([](const test::Request& r) {
        // The first request has no "before". The next one carries a time from the end of the first
        // page, 11:28, and any other time gets the last page. The pages start at 90, 87 and 84, so
        // three orders each make nine with none repeated.
        const std::optional<QString> before = r.queryValue(u"before");
        if (!before)
            return test::Answer::json(orderPage(90, 3, true));
        if (before->startsWith(QStringLiteral("2025-02-11T11:28")))
            return test::Answer::json(orderPage(87, 3, true));
        return test::Answer::json(orderPage(84, 3, false));
    });
    build({600, 2000});
    ASSERT_TRUE(test::waitUntil([&] { return screen->state()->orders().size() == 9; }));
    // Waiting for quiet before counting gives an unwanted fourth request the time to show up; the
    // third page said there is no more, so three is the final count.
    ASSERT_TRUE(quiet());
    EXPECT_EQ(listCount(), 3);
    EXPECT_FALSE(screen->state()->more());
}

TEST_F(OrdersScreenTest, TheColumnsFollowTheWidth)
{
    struct Case {
        int width;
        int columns;
    };
    build();
    // 1099 and 1100 lie on either side of the step to three columns; the step to two lies above
    // 700 and no higher than 720.
    for (const Case& c : {Case{700, 1}, Case{720, 2}, Case{1099, 2}, Case{1100, 3}}) {
        SCOPED_TRACE(c.width);
        window.resize(c.width, 800);
        EXPECT_TRUE(test::waitUntil([&] { return screen->columns() == c.columns; }));
        EXPECT_EQ(screen->columns(), SectionFrame::columnsFor(c.width));
    }
}

TEST_F(OrdersScreenTest, TilesShowTheirOrder)
{
    // Each row varies what the tile derives its look from. Order 1 has no sources and falls back
    // to the restaurant glyph; order 2 has a drink beside a menu item and gets the bar glyph;
    // order 3 is a service.
    Json list = Json::array();
    Json plain = orderRow("1", 1, "2025-02-11T09:00:00Z");
    plain["sources"] = Json::array();
    list.push_back(plain);
    Json drinks = orderRow("2", 2, "2025-02-11T09:00:00Z");
    drinks["sources"] = {"drink", "menu"};
    drinks["note"] = "No ice, please";
    drinks["for"] = "2026-12-15T09:30:00Z";
    list.push_back(drinks);
    Json service = orderRow("3", 1, "2025-02-11T09:00:00Z");
    service["sources"] = {"service"};
    // Orders 1 and 3 share status 1, but only the first is outlined: a new order that is no longer
    // open gets the plain hairline, as does order 2 with status 2.
    service["open"] = false;
    list.push_back(service);
    // No currency in the answer: amounts without one.
    answerList([list](const test::Request&) { return test::Answer::json(Json{{"orders", list}, {"more", false}}); });
    build();
    struct Case {
        const char* id;
        const char* glyph;
        bool outlined;
        bool note;
        bool forTime;
    };
    for (const Case& c : {Case{"1", "restaurant", true, false, false}, Case{"2", "local_bar", false, true, true},
                          Case{"3", "room_service", false, false, false}}) {
        SCOPED_TRACE(c.id);
        OrderTile* tile = screen->tileOf(QString::fromLatin1(c.id));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->sourceGlyph(), QString::fromLatin1(c.glyph));
        EXPECT_EQ(tile->outlineColor() != ThemeX::cc().hairline, c.outlined);
        EXPECT_EQ(tile->showsNote(), c.note);
        EXPECT_EQ(tile->showsForTime(), c.forTime);
        EXPECT_EQ(tile->roomText(), QStringLiteral("Room 204"));
        // The same text for each row, since they differ in neither item count nor sum. With no
        // currency in the answer, the amount stands alone after the dot.
        EXPECT_EQ(tile->summaryText(), QStringLiteral("Items: 2 \u00B7 12.50"));
    }
    EXPECT_EQ(screen->tileOf(QStringLiteral("2"))->statusText(), QStringLiteral("In progress"));
}

// The list rebinds tiles in place as orders come and go: a screen reader's
// Press opens the order the tile shows there and then, as a click does, not
// a moment later, when the tile may show another order.
TEST_F(OrdersScreenTest, AScreenReadersPressOpensTheOrderTheTileShowsAtOnce)
{
    build({1000, 800});
    OrderTile* tile = screen->tileOf(QStringLiteral("7000"));
    ASSERT_NE(tile, nullptr);
    const QString comma = QStringLiteral(", ");
    EXPECT_TRUE(test::readsAsButton(tile, tile->roomText() + comma + tile->summaryText() + comma + tile->statusText()));
    ASSERT_TRUE(test::takeAccessibleAction(tile, QAccessibleActionInterface::pressAction()));
    // Looked up straight after the press with no wait between. A waitUntil here would also accept
    // an order opened a moment later, which is what the test must rule out.
    auto* view = window.findChild<OrderView*>();
    ASSERT_NE(view, nullptr) << "opened by the Press itself";
    EXPECT_EQ(view->state()->orderId(), QStringLiteral("7000"));
}

TEST_F(OrdersScreenTest, ATappedTileOpensItsOrderAndTheListReloadsQuietlyWhenItCloses)
{
    build({1000, 800});
    OrderTile* tile = screen->tileOf(QStringLiteral("7000"));
    ASSERT_NE(tile, nullptr);
    // Taken before the click, so that the load caused by closing the order can be told from the
    // first one.
    const int loads = listCount();
    tile->click();
    OrderView* view = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (view = window.findChild<OrderView*>()) != nullptr; }));
    EXPECT_TRUE(view->isDialog());
    // A failing reload after the page is quiet: the list stays, no snack.
    answerList([](const test::Request&) { return test::Answer::error(500, QStringLiteral("server_error")); });
    std::vector<std::exception_ptr> told;
    QObject::connect(screen->state(), &OrdersScreenState::failed, [&](std::exception_ptr e) { told.push_back(e); });
    ui::ModalFrame::of(view)->finish();
    ASSERT_TRUE(listCalled(loads + 1));
    // The error is stored even though nobody is told. Waiting for it proves that the reload has
    // failed by now, so an empty list of signals below means silence and not an unfinished
    // request.
    ASSERT_TRUE(test::waitUntil([&] { return screen->state()->error() != nullptr; }));
    EXPECT_TRUE(told.empty());
    // The open tab is on show, and 7000 is the one open order of the sample; the failed reload
    // must not clear it.
    EXPECT_EQ(screen->state()->orders().size(), 1);

    // The refresh button's load is loud.
    screen->header()->findChild<QToolButton*>(QStringLiteral("ordersRefresh"))->click();
    // The server still answers 500, so this load fails as well, and now the failure is signalled:
    // the first entry in told.
    ASSERT_TRUE(test::waitUntil([&] { return told.size() == 1; }));
}

TEST_F(OrdersScreenTest, TheOpenTabCountsTheOpenOrders)
{
    struct Case {
        const char* name;
        qint64 orders;
        const char* shown;
    };
    // Counts beyond an int stop at the largest one: cut to 32 bits, 2^32
    // would read 0 and 2^31 a negative number, and the count would vanish.
    const Case cases[] = {
        {"four", 4, "4"},
        {"two_to_the_32", qint64(1) << 32, "2147483647"},
        {"two_to_the_31", qint64(1) << 31, "2147483647"},
        {"largest", std::numeric_limits<qint64>::max(), "2147483647"},
        {"none", 0, ""},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripted before refreshCounts in each round, because that call is what fetches the
        // counters.
        server.scriptSticky(QStringLiteral("counters"),
                            test::Answer::json({{"chats", 0}, {"requests", 0}, {"orders", c.orders}}));
        test::await(state->refreshCounts());
        ASSERT_TRUE(quiet());
        const QList<TabChip*> chips = screen->header()->chips();
        // The open tab's chip comes first and the one for all orders second. Only the first
        // carries a count, and a count of 0 leaves its text empty.
        ASSERT_EQ(chips.size(), 2);
        EXPECT_EQ(chips[0]->countText(), QString::fromLatin1(c.shown));
        EXPECT_TRUE(chips[1]->countText().isEmpty());
    }
    screen->header()->chips()[1]->click();
    // Both conditions are needed: the tab must have changed and its load must have ended, or the
    // size below could still be that of the open tab.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->state()->openTab() && !screen->state()->loading(); }));
    // One full page of 30, while the sample hotel holds more orders than that.
    EXPECT_EQ(screen->state()->orders().size(), 30);
}

// With nothing listed, each tab's body: the empty list that can be pulled,
// or the failure with its retry, which loads the tab again loudly.
TEST_F(OrdersScreenTest, EachTabsBodyWhenEmptyOrFailed)
{
    struct Case {
        const char* name;
        bool openTab;
        bool failed;
        const char* title;
    };
    // The order of the cases matters. The screen starts on the open tab, so the first case loads
    // again in place, and each later one switches tabs. The last also follows a retry that listed
    // two orders, which must not remain when the other tab fails.
    const Case cases[] = {
        {"open_empty", true, false, "orders_empty_open"},
        {"all_empty", false, false, "orders_empty"},
        {"open_failed", true, true, "err_network"},
        {"all_failed", false, true, "err_network"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied out of the case because the handler captures it by value and stays installed
        // after this round.
        const bool failing = c.failed;
        // Set before the screen is built, so that in the first round the very first load gets this
        // answer too.
        answerList([failing](const test::Request&) {
            if (failing)
                return test::Answer::error(500, QStringLiteral("server_error"));
            return test::Answer::json(Json{{"orders", Json::array()}, {"currency", "EUR"}, {"more", false}});
        });
        if (!screen)
            build();
        if (screen->state()->openTab() != c.openTab) {
            const QList<TabChip*> chips = screen->header()->chips();
            ASSERT_EQ(chips.size(), 2);
            chips[c.openTab ? 0 : 1]->click();
        } else {
            test::await(screen->state()->load());
        }
        ASSERT_TRUE(test::waitUntil([&] { return screen->state()->openTab() == c.openTab && !screen->state()->loading(); }));
        ASSERT_TRUE(quiet());
        EXPECT_EQ(screen->list(), nullptr);
        auto* empty = screen->findChild<EmptyState*>();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->title(), L10n::of(screen).t(QString::fromLatin1(c.title)));
        auto* emblem = empty->findChild<EmptyEmblem*>();
        ASSERT_NE(emblem, nullptr);
        EXPECT_EQ(emblem->icon(), c.failed ? QStringLiteral("cloud_off") : QStringLiteral("receipt_long"));
        // Only the empty list sits in a widget that can be pulled; the failure offers its button
        // instead, so the two bodies are told apart by this lookup.
        auto* pulled = screen->findChild<RefreshableEmpty*>();
        if (c.failed) {
            EXPECT_EQ(pulled, nullptr) << "the error state is not pulled";
            EXPECT_TRUE(empty->body().isEmpty());
            auto* retry = qobject_cast<QPushButton*>(empty->action());
            ASSERT_NE(retry, nullptr);
            // The retry's load is loud and asks for the tab on show.
            answerList([](const test::Request&) { return test::Answer::json(orderPage(40, 2, false)); });
            const int before = listCount();
            retry->click();
            ASSERT_TRUE(listCalled(before + 1));
            // The open tab asks with status=open, while the tab of all orders sends no status at
            // all.
            EXPECT_EQ(listCalls().back().queryValue(u"status"),
                      c.openTab ? std::optional<QString>(QStringLiteral("open")) : std::nullopt);
            ASSERT_TRUE(test::waitUntil([&] { return screen->list() != nullptr; }));
            EXPECT_EQ(screen->state()->orders().size(), 2);
        } else {
            ASSERT_NE(pulled, nullptr);
            EXPECT_EQ(pulled->emptyState(), empty);
            EXPECT_EQ(empty->body(), L10n::of(screen).t(QStringLiteral("orders_empty_hint")));
            EXPECT_EQ(empty->action(), nullptr);
        }
    }
}

} // namespace
} // namespace orderstest
