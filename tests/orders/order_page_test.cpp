// The order page against the sample hotel on the virtual clock: a dialog
// from 840 px and a page below, line and order changes shown at once and
// rolled back when refused, the confirmations before refunds and cancels,
// and the reloads of every orders tick in the order they were asked for.
#include "orders_fixture.h"

#include "l10n/l10n.h"
#include "state/orders/order_view_state.h"
#include "ui/screens/orders/order_page.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/snack_host.h"

#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace orderstest {
namespace {

// The line ids of order 7000 by status: it has one line in each.
struct Lines {
    // The constructor fills these by position from statuses 1, 2, 4, 6 and 9, so the order of the
    // fields matters. An id is 0 if the order has no line of that status.
    qint64 fresh, progress, done, refund, cancelled;
};

// Each test gets a shown window with a navigator and a snack host, then opens the order itself
// through openView(). The helpers look at two sides that can differ for a while: statusOf() and
// statuses() read what the view holds, hotelStatuses() what the sample hotel holds. Tests compare
// the first right after a choice and the second once the server has answered.
class OrderPageTest : public OrdersTest {
protected:
    QWidget window;
    ui::Navigator* navigator = nullptr;
    Lines lines{};

    OrderPageTest()
    {
        L10n::loadCatalogFile(QStringLiteral(TAVIO_SOURCE_DIR "/assets/i18n/app.json"));
        // The tests compare titles, questions and snack texts in English, so the language is set
        // on the window before the widgets inside it are made.
        L10n::setScope(&window, QStringLiteral("en"));
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        auto* root = new QWidget();
        navigator = new ui::Navigator(root, &window);
        col->addWidget(navigator);
        ui::SnackHost::install(&window);
        // 1000 pixels is above the 840 limit, so a test that doesn't resize the window gets the
        // dialog.
        window.resize(1000, 900);
        window.show();
        const sample::OrderRow* order = hotel.order(QStringLiteral("7000"));
        // Gives the first line with the status, or 0 when there is none.
        auto idOf = [order](int status) {
            for (const sample::OrderLineRow& l : order->lines)
                if (l.status == status)
                    return l.id;
            return qint64(0);
        };
        lines = {idOf(1), idOf(2), idOf(4), idOf(6), idOf(9)};
    }

    // A view of order 7000 in a dialog over the window, loaded.
    OrderView* openView(const QString& id = QStringLiteral("7000"))
    {
        // The task is kept, not awaited, because it finishes when the order is closed; waiting for
        // it here would block before the test could do anything.
        opening = std::make_unique<QCoro::Task<>>(order_page::openOrder(navigator->root(), *state, id));
        // An error also ends the wait, so a test of a failed load gets its view too. A nullptr
        // means neither an order nor an error came in time.
        if (!test::waitUntil([&] { return view() && (view()->state()->order() || view()->state()->error()); }))
            return nullptr;
        return view();
    }
    // Searches the whole window, so it finds the view in a dialog and on a page alike.
    OrderView* view() const { return window.findChild<OrderView*>(); }
    // Needs a loaded order, as the optional is read unchecked. An id the order doesn't have gives
    // -1.
    qint64 statusOf(qint64 lineId) const
    {
        for (const models::OrderLine& l : view()->state()->order()->items)
            if (l.id == lineId)
                return l.status;
        return -1;
    }
    QList<qint64> statuses() const
    {
        QList<qint64> out;
        for (const models::OrderLine& l : view()->state()->order()->items)
            out.push_back(l.status);
        return out;
    }
    // The server's side of the order, in the same line order as statuses(), so the two lists can
    // be set side by side.
    QList<int> hotelStatuses()
    {
        QList<int> out;
        for (const sample::OrderLineRow& l : hotel.order(QStringLiteral("7000"))->lines)
            out.push_back(l.status);
        return out;
    }
    // Chooses a status in a line's menu, as a click on its item does.
    void choose(qint64 lineId, qint64 status)
    {
        // The action is triggered without opening the menu, so no nested event loop runs and the
        // view's immediate reaction can be checked on return. A failed assertion in here ends this
        // helper, not the test that called it.
        QToolButton* menu = view()->lineMenu(lineId);
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->menu()->actions())
            if (a->data().toLongLong() == status)
                a->trigger();
    }
    // Chooses a status the way a user does: a click on the line's status
    // opens its menu, which runs its own event loop until it closes, and a
    // click on the item, once the menu is on show, chooses it. Returns once
    // the menu is closed again. The choice redraws the order while the
    // item's click is still on its way: the item must outlive that click.
    void clickStatus(qint64 lineId, qint64 status)
    {
        QToolButton* button = view()->lineMenu(lineId);
        ASSERT_NE(button, nullptr);
        // A QPointer turns null if the menu is deleted during the click, which the assertion below
        // checks before the menu is used again.
        QPointer<QMenu> menu = button->menu();
        ASSERT_NE(menu, nullptr);
        const test::MenuClick click = test::chooseFromMenu(button, menu, QVariant(status));
        EXPECT_TRUE(click.clicked) << "the menu opened";
        EXPECT_TRUE(click.outlived) << "the item was deleted inside its own click";
        ASSERT_FALSE(menu.isNull());
        EXPECT_FALSE(menu->isVisible()) << "the click closed it";
    }
    // The status the line's menu shows as chosen, or -1.
    qint64 checkedInMenu(qint64 lineId) const
    {
        for (QAction* a : view()->lineMenu(lineId)->menu()->actions())
            if (a->isChecked())
                return a->data().toLongLong();
        return -1;
    }
    // The confirmation on show, or nullptr.
    ui::ModalFrame* confirmation() const
    {
        // The order's own dialog is a modal frame as well and must not be taken for a
        // confirmation. The object name is tested besides findChild because findChild looks at
        // descendants and would miss content that is itself the order view.
        for (ui::ModalFrame* f : ui::ModalFrame::openOn(&window))
            if (!f->content()->findChild<OrderView*>() && f->content()->objectName() != QLatin1String("orderView"))
                return f;
        return nullptr;
    }
    // Waits for the question to appear, clicks, and waits until it is gone. What the answer sets
    // off may still be running on return, so callers wait for the request or the task themselves.
    void answerConfirmation(bool yes)
    {
        ASSERT_TRUE(test::waitUntil([&] { return confirmation() != nullptr; }));
        auto* button = confirmation()->content()->findChild<QPushButton*>(yes ? "confirmOk" : "confirmCancel");
        ASSERT_NE(button, nullptr);
        button->click();
        ASSERT_TRUE(test::waitUntil([&] { return confirmation() == nullptr; }));
    }
    // False before anything was opened, and false while the view is still up.
    bool closed() const { return opening && opening->isReady(); }

    std::unique_ptr<QCoro::Task<>> opening;
};

TEST_F(OrderPageTest, ADialogFrom840PixelsAndAPageBelow)
{
    struct Case {
        const char* name;
        int width;
        bool dialog;
    };
    // The two widths sit on either side of the limit: 839 must still give a page and 840 already a
    // dialog.
    for (const Case& c : {Case{"839", 839, false}, Case{"840", 840, true}}) {
        SCOPED_TRACE(c.name);
        window.resize(c.width, 1000);
        test::spin(10);
        OrderView* v = openView();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->isDialog(), c.dialog);
        EXPECT_EQ(v->titleText(), QStringLiteral("Order \u00B7 Room 204"));
        if (c.dialog) {
            ui::ModalFrame* frame = ui::ModalFrame::of(v);
            ASSERT_NE(frame, nullptr);
            // A dialog lies over the window without adding to the navigator, while the page below
            // counts as one level.
            EXPECT_EQ(navigator->depth(), 0);
            EXPECT_LE(frame->card()->width(), 620);
            EXPECT_LE(frame->card()->height(), 760);
            EXPECT_GE(frame->card()->x(), 24);
            // The two forms are left by different buttons, yet both must complete the task from
            // openOrder, which the shared check after the branch relies on.
            frame->findChild<QToolButton*>(QStringLiteral("closeButton"))->click();
        } else {
            EXPECT_EQ(navigator->depth(), 1);
            EXPECT_TRUE(ui::ModalFrame::openOn(&window).empty());
            v->findChild<QToolButton*>(QStringLiteral("backButton"))->click();
        }
        ASSERT_TRUE(test::waitUntil([&] { return closed(); })) << "the future completes when it closes";
        EXPECT_EQ(navigator->depth(), 0);
        // Lets leftover events run before the next round: openView() takes whatever view it finds
        // in the window, so one still waiting for deletion would pass for the new one.
        test::spin(20);
    }
}

TEST_F(OrderPageTest, TheOrderWithALineInEveryStatus)
{
    OrderView* v = openView();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->lineText(lines.progress), QStringLiteral("1.5 \u00D7 Fresh orange juice"));
    EXPECT_EQ(v->lineText(lines.done), QStringLiteral("2 \u00D7 Sparkling water"));
    // Refunded and cancelled lines are struck through, while finished ones are not.
    for (const qint64 id : {lines.refund, lines.cancelled})
        EXPECT_TRUE(v->lineStruck(id));
    for (const qint64 id : {lines.fresh, lines.progress, lines.done})
        EXPECT_FALSE(v->lineStruck(id));
    ASSERT_NE(v->acceptButton(), nullptr) << "a line is new";
    ASSERT_NE(v->readyButton(), nullptr);
    EXPECT_TRUE(v->readyButton()->isEnabled());
}

TEST_F(OrderPageTest, ChoosingTheCurrentStatusSendsNothing)
{
    ASSERT_NE(openView(), nullptr);
    choose(lines.progress, 2);
    choose(lines.refund, 6); // no confirmation for the status a line already has
    // Waits until traffic has settled; counting at once would miss a request that was still on its
    // way.
    ASSERT_TRUE(quiet());
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_EQ(calls(QStringLiteral("order_item_status")), 0);
}

// Through the menu as a user's click goes: the choice redraws the line
// while the menu's click is still on its way, and the menu works again after.
TEST_F(OrderPageTest, AStatusClickedInTheLineMenuIsShownAndSent)
{
    OrderView* v = openView();
    ASSERT_NE(v, nullptr);
    // Each change's reload comes with the feed's tick.
    ASSERT_TRUE(feedOpen());
    // Requests are counted over the whole test, so the expected number grows with each pass.
    int sent = 0;
    for (const qint64 status : {qint64(2), qint64(4)}) {
        SCOPED_TRACE(status);
        // Taken before the click, so the reload that the click causes is sure to be counted on
        // top.
        const int loads = calls(QStringLiteral("order"));
        clickStatus(lines.fresh, status);
        // Nothing is awaited between the click and this check, so the new status must come from
        // the view and not from the server.
        EXPECT_EQ(statusOf(lines.fresh), status) << "at once";
        EXPECT_EQ(checkedInMenu(lines.fresh), status);
        ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("order_item_status"), ++sent));
        EXPECT_EQ(bodies(QStringLiteral("order_item_status")).back(), (Json{{"id", lines.fresh}, {"status", status}}));
        // And the reload the change's tick brings: none lands during the next click.
        ASSERT_TRUE(test::waitUntil([&] { return v->state()->pendingLines().isEmpty(); }));
        ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("order"), loads + 1));
        ASSERT_TRUE(test::quiet(state->api()));
        // Checked again after the reload, which replaces the shown order and must neither undo the
        // change nor leave the menu on another status.
        EXPECT_EQ(statusOf(lines.fresh), status);
        EXPECT_EQ(checkedInMenu(lines.fresh), status);
        EXPECT_TRUE(v->lineMenu(lines.fresh)->isEnabled());
    }
    // The first line went from 1 to 2 to 4; the other four are as they were.
    EXPECT_EQ(hotelStatuses(), (QList<int>{4, 2, 4, 6, 9}));
}

TEST_F(OrderPageTest, AcceptMovesEveryLineButRefundedAndCancelledOnes)
{
    OrderView* v = openView();
    ASSERT_NE(v, nullptr);
    v->acceptButton()->click();
    // The finished line goes back from 4 to 2 along with the new one, while 6 and 9 stay.
    EXPECT_EQ(statuses(), (QList<qint64>{2, 2, 2, 6, 9})) << "at once";
    EXPECT_TRUE(v->state()->busy());
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("order_status"), 1));
    EXPECT_EQ(bodies(QStringLiteral("order_status")).front(), (Json{{"id", "7000"}, {"status", 2}}));
    ASSERT_TRUE(test::waitUntil([&] { return !v->state()->busy(); }));
    EXPECT_EQ(hotelStatuses(), (QList<int>{2, 2, 2, 6, 9}));
    // The button exists as long as some line has status 1; accepting moved the last of them.
    EXPECT_EQ(v->acceptButton(), nullptr) << "no new line left";
    ASSERT_NE(v->readyButton(), nullptr) << "the order is still open";
    EXPECT_FALSE(closed());
}

TEST_F(OrderPageTest, ReadyClosesOnlyOnceTheServerTookIt)
{
    // Puts the server's delayed answers on the virtual clock: an answer marked after(500) is held
    // until the test advances by that much, which gives a stable moment to look at the view in
    // between.
    server.setClock(&clock.clock);
    struct Case {
        const char* name;
        bool refused;
    };
    // The refused case must come first, since it leaves the view open for the second one, and the
    // accepted case closes it.
    for (const Case& c : {Case{"refused", true}, Case{"taken", false}}) {
        SCOPED_TRACE(c.name);
        if (c.refused)
            server.script(QStringLiteral("order_status"),
                          test::Answer::error(409, QStringLiteral("conflict")).after(500));
        else
            server.script(QStringLiteral("order_status"), test::Answer::json(Json{{"ok", true}}).after(500));
        // The second round goes on with the view that the refusal left open.
        OrderView* v = view() ? view() : openView();
        ASSERT_NE(v, nullptr);
        const QList<qint64> before = statuses();
        v->readyButton()->click();
        // From 1, 2, 4, 6, 9 the first three lines show 4 before the server has said anything.
        EXPECT_EQ(statuses(), (QList<qint64>{4, 4, 4, 6, 9}));
        ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("order_status"), c.refused ? 1 : 2));
        // Handles events already queued, so a view that closed too early would be noticed by the
        // next check.
        test::drainPosted();
        EXPECT_FALSE(closed()) << "not before the answer";
        advance(500);
        if (c.refused) {
            ASSERT_TRUE(test::waitUntil([&] { return !v->state()->busy(); }));
            // Compared with the list taken before the click: the lines must return to their
            // different statuses, not to one common value.
            EXPECT_EQ(statuses(), before) << "the lines come back";
            EXPECT_FALSE(closed());
            EXPECT_TRUE(v->readyButton()->isEnabled());
        } else {
            ASSERT_TRUE(test::waitUntil([&] { return closed(); }));
        }
    }
}

TEST_F(OrderPageTest, CancelAsksFirstAndKeepsTheViewOpen)
{
    OrderView* v = openView();
    ASSERT_NE(v, nullptr);
    // The task is held while the question is answered and awaited afterwards. Awaiting it first
    // would never end, because the task itself waits for that answer.
    auto declined = v->cancelOrder();
    answerConfirmation(false);
    test::await(std::move(declined));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(calls(QStringLiteral("order_status")), 0);
    EXPECT_EQ(statuses(), (QList<qint64>{1, 2, 4, 6, 9}));

    auto taken = v->cancelOrder();
    ASSERT_TRUE(test::waitUntil([&] { return confirmation() != nullptr; }));
    EXPECT_EQ(confirmation()->content()->accessibleName(), QStringLiteral("Cancel the whole order?"));
    answerConfirmation(true);
    test::await(std::move(taken));
    // The front entry is this request because the declined attempt was shown to have sent none.
    EXPECT_EQ(bodies(QStringLiteral("order_status")).front(), (Json{{"id", "7000"}, {"status", 9}}));
    // The refunded line keeps 6 although the whole order is cancelled; the others end at 9.
    EXPECT_EQ(statuses(), (QList<qint64>{9, 9, 9, 6, 9}));
    for (const qint64 id : {lines.fresh, lines.progress, lines.done, lines.refund})
        EXPECT_TRUE(v->lineStruck(id));
    EXPECT_EQ(v->readyButton(), nullptr) << "no footer once nothing is open";
    EXPECT_FALSE(closed());
}

TEST_F(OrderPageTest, RefundingOrCancellingALineAsksFirst)
{
    OrderView* v = openView();
    ASSERT_NE(v, nullptr);
    struct Case {
        const char* name;
        qint64 line;
        qint64 status;
        const char* question;
    };
    // The refund takes the finished line and the cancel the new one, so neither case depends on
    // what the other did.
    for (const Case& c : {Case{"refund", lines.done, 6, "Refund \"Sparkling water\"?"},
                          Case{"cancel", lines.fresh, 9, "Cancel \"Club sandwich\"?"}}) {
        SCOPED_TRACE(c.name);
        const int sent = calls(QStringLiteral("order_item_status"));
        choose(c.line, c.status);
        ASSERT_TRUE(test::waitUntil([&] { return confirmation() != nullptr; }));
        EXPECT_EQ(confirmation()->content()->accessibleName(), QString::fromUtf8(c.question));
        answerConfirmation(false);
        ASSERT_TRUE(quiet());
        EXPECT_EQ(calls(QStringLiteral("order_item_status")), sent) << "declined: nothing sent";
        // Triggering a checkable action checks it before the program reacts, so after a refusal in
        // the dialog the mark has to be set back to the line's real status.
        EXPECT_EQ(checkedInMenu(c.line), statusOf(c.line)) << "the menu shows the status the line kept";
        choose(c.line, c.status);
        answerConfirmation(true);
        ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("order_item_status"), sent + 1));
        EXPECT_EQ(bodies(QStringLiteral("order_item_status")).back(), (Json{{"id", c.line}, {"status", c.status}}));
        // A reload of the case before may land meanwhile with the line as it
        // was; the tick of this change brings the server's view.
        ASSERT_TRUE(test::waitUntil([&] { return v->state()->pendingLines().isEmpty() && v->lineStruck(c.line); }));
    }
}

TEST_F(OrderPageTest, APendingLineHoldsItsMenuAndTheWholeOrder)
{
    server.setClock(&clock.clock);
    // Holds the answer until the clock has moved by 1'000, which keeps the line pending through
    // all the checks up to the advance.
    server.script(QStringLiteral("order_item_status"), test::Answer::json(Json{{"ok", true}}).after(1'000));
    OrderView* v = openView();
    ASSERT_NE(v, nullptr);
    choose(lines.fresh, 2);
    EXPECT_EQ(statusOf(lines.fresh), 2) << "at once";
    EXPECT_EQ(v->state()->pendingLines(), QSet<qint64>{lines.fresh});
    EXPECT_FALSE(v->lineMenu(lines.fresh)->isEnabled());
    EXPECT_TRUE(v->lineMenu(lines.done)->isEnabled()) << "other lines may change meanwhile";
    ASSERT_NE(v->readyButton(), nullptr);
    // A change to the whole order would overlap with the line still in flight, so its button is
    // off although other lines' menus stay usable.
    EXPECT_FALSE(v->readyButton()->isEnabled());
    // A second choice for the same line, and a cancel of the order, are dropped.
    test::await(v->state()->setLine(lines.fresh, 4));
    // The question still appears and is answered with yes; the cancel is dropped after that,
    // because a line is pending.
    auto cancel = v->cancelOrder();
    answerConfirmation(true);
    test::await(std::move(cancel));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("order_item_status"), 1));
    advance(1'000);
    ASSERT_TRUE(test::waitUntil([&] { return v->state()->pendingLines().isEmpty(); }));
    ASSERT_TRUE(quiet());
    // Still 1 after things have settled: the second choice was dropped for good and not kept for
    // later.
    EXPECT_EQ(calls(QStringLiteral("order_item_status")), 1);
    EXPECT_EQ(calls(QStringLiteral("order_status")), 0);
    EXPECT_TRUE(v->readyButton()->isEnabled());
}

TEST_F(OrderPageTest, ARefusalRollsBackOnlyWhatTheReloadDidNotReplace)
{
    server.setClock(&clock.clock);
    OrderView* v = openView();
    ASSERT_NE(v, nullptr);
    struct Case {
        const char* name;
        // What another desk does to the line meanwhile (0: nothing); a
        // tick's reload then brings it.
        int elsewhere;
        qint64 after;
    };
    int sent = 0;
    // In the first case the line shows 1 and the refusal restores 2. In the second a reload brings
    // 4 while the change is pending, and the refusal must leave 4, as restoring 2 would wipe out
    // newer data. That case comes last because it ends on 4, and each round has to start from 2.
    for (const Case& c : {Case{"nothing_else", 0, 2}, Case{"changed_elsewhere", 4, 4}}) {
        SCOPED_TRACE(c.name);
        server.script(QStringLiteral("order_item_status"),
                      test::Answer::error(409, QStringLiteral("conflict")).after(1'000));
        ASSERT_EQ(statusOf(lines.progress), 2);
        choose(lines.progress, 1);
        EXPECT_EQ(statusOf(lines.progress), 1);
        ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("order_item_status"), ++sent));
        if (c.elsewhere) {
            // Index 1 is the line in progress, the second of 1, 2, 4, 6, 9.
            hotel.order(QStringLiteral("7000"))->lines[1].status = c.elsewhere;
            test::await(v->state()->load());
            EXPECT_EQ(statusOf(lines.progress), c.elsewhere);
        }
        // Releases the refusal, which in the second case comes after the reload.
        advance(1'000);
        ASSERT_TRUE(test::waitUntil([&] { return v->state()->pendingLines().isEmpty(); }));
        EXPECT_EQ(statusOf(lines.progress), c.after);
    }
}

TEST_F(OrderPageTest, AnOlderLoadNeverOverwritesANewerOne)
{
    server.setClock(&clock.clock);
    OrderView* v = openView();
    ASSERT_NE(v, nullptr);
    // The first reload is held with the order as it is; the second answers
    // at once, after another desk accepted the order.
    server.script(QStringLiteral("order"), test::Answer::json(Json{{"order", {{"id", "7000"}, {"title", "204"}, {"items", Json::array({{{"id", lines.fresh}, {"status", 1}, {"name", "Club sandwich"}}})}}}}).after(1'000));
    // Started but not awaited, since its answer is held until the clock moves.
    auto held = v->state()->load();
    // The opening load was the first request and the held one is the second. Waiting for it to
    // arrive makes sure that it, and not the next load, takes the scripted answer.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("order"), 2));
    for (sample::OrderLineRow& l : hotel.order(QStringLiteral("7000"))->lines)
        if (l.status == 1)
            l.status = 2;
    test::await(v->state()->load());
    EXPECT_EQ(statusOf(lines.fresh), 2);
    // Lets the held answer through after the newer one is already on show.
    advance(1'000);
    test::await(std::move(held));
    EXPECT_EQ(statusOf(lines.fresh), 2) << "the older answer is dropped";
    // The held answer has a single line, so five lines show that no part of it replaced the newer
    // order.
    EXPECT_EQ(v->state()->order()->items.size(), 5);
}

TEST_F(OrderPageTest, AnOrdersTickReloadsAtOnce)
{
    OrderView* v = openView();
    ASSERT_NE(v, nullptr);
    // The feed has to be open before the push, or the tick would reach nobody.
    ASSERT_TRUE(feedOpen());
    const int before = calls(QStringLiteral("order"));
    // Changed before the tick is sent, so that the reload it causes finds the new status.
    hotel.order(QStringLiteral("7000"))->lines[0].status = 2;
    ASSERT_EQ(hotel.pushToFeed(12, {{"type", "row_push"}, {"section", "receipts"}, {"action", "update"}, {"receipt_type", 2}}), 1);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("order"), before + 1)) << "no virtual time passed";
    ASSERT_TRUE(test::waitUntil([&] { return statusOf(lines.fresh) == 2; }));
    // The changed line was the one new line, so there is nothing left to accept.
    EXPECT_EQ(v->acceptButton(), nullptr);
}

TEST_F(OrderPageTest, AnAnswerWithoutAnOrderShowsNoLinesAndNoFooter)
{
    server.scriptSticky(QStringLiteral("order"), test::Answer::json(Json::object()));
    OrderView* v = openView();
    ASSERT_NE(v, nullptr);
    // An empty object is read as an order without lines and with a total of 0, not as a failure,
    // so there is an order but no button for it.
    ASSERT_TRUE(v->state()->order().has_value());
    EXPECT_TRUE(v->state()->order()->items.isEmpty());
    EXPECT_EQ(v->state()->order()->total, 0.0);
    EXPECT_EQ(v->readyButton(), nullptr);
}

TEST_F(OrderPageTest, AFailedFirstLoadShowsTheErrorStateUntilARetryAnswers)
{
    // Refuses the opening load; the retry further down gets the sample hotel's answer.
    server.script(QStringLiteral("order"), test::Answer::error(500, QStringLiteral("server_error")));
    OrderView* v = openView();
    ASSERT_NE(v, nullptr);
    // No order and an error set is the state that puts up the retry button.
    EXPECT_FALSE(v->state()->order().has_value());
    ASSERT_TRUE(v->state()->error());
    auto* retry = v->findChild<QPushButton*>(QStringLiteral("retryButton"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(test::waitUntil([&] { return v->state()->order().has_value(); }));
    EXPECT_FALSE(v->state()->error());
    // A failed later load is silent: the order stays.
    server.script(QStringLiteral("order"), test::Answer::error(500, QStringLiteral("server_error")));
    test::await(v->state()->load());
    // Unlike the first load, this one has an order to fall back on, and a failure must not clear
    // it.
    EXPECT_TRUE(v->state()->order().has_value());
}

// A refused change puts back what the user saw and says why in an error
// snack; an accepted one refreshes the counters at once, without waiting
// for the orders tick's (the virtual clock stands still here).
TEST_F(OrderPageTest, ARefusedChangeIsToldAndAnAcceptedOneRefreshesTheCounters)
{
    OrderView* v = openView();
    ASSERT_NE(v, nullptr);
    // Loads the counters once, so that there is a starting number to compare with at the end.
    test::await(state->refreshCounts());
    const qint64 openOrders = state->counts().orders;
    ASSERT_GT(openOrders, 0);
    std::vector<std::pair<QString, bool>> snacks;
    // The view is the connection's context, so recording stops when the view is destroyed.
    QObject::connect(ui::SnackHost::of(&window), &ui::SnackHost::shown, v,
                     [&](const QString& text, bool error) { snacks.push_back({text, error}); });
    struct Case {
        const char* name;
        bool wholeOrder;
        bool refused;
    };
    // The order of the cases matters: refused ones leave the statuses alone, the accepted line
    // keeps the order open, and the accepted order closes the view, so it has to be last.
    const Case cases[] = {
        {"line_refused", false, true},
        {"line_taken", false, false},
        {"order_refused", true, true},
        {"order_taken", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lets the requests of the case before finish, as a late counter refresh would spoil the
        // numbers taken next.
        ASSERT_TRUE(test::quiet(state->api()));
        snacks.clear();
        const int counters = calls(QStringLiteral("counters"));
        const QString action = c.wholeOrder ? QStringLiteral("order_status") : QStringLiteral("order_item_status");
        const int sent = calls(action);
        if (c.refused)
            server.script(action, test::Answer::error(403, QStringLiteral("http_403")));
        const QList<qint64> before = statuses();
        if (c.wholeOrder) {
            ASSERT_NE(v->readyButton(), nullptr);
            v->readyButton()->click();
        } else {
            // Picks a status the line doesn't have, because choosing the current one sends
            // nothing. Both line cases go from 1 to 2, as the refusal puts the first one back to
            // 1.
            clickStatus(lines.fresh, statusOf(lines.fresh) == 1 ? 2 : 1);
        }
        ASSERT_TRUE(test::waitForRequests(server, action, sent + 1));
        if (c.refused) {
            ASSERT_TRUE(test::waitUntil([&] { return !snacks.empty(); }));
            EXPECT_EQ(snacks.front().first, QStringLiteral("You don't have access to this."));
            EXPECT_TRUE(snacks.front().second) << "as an error";
            EXPECT_EQ(statuses(), before) << "what the user saw comes back";
            ASSERT_TRUE(test::quiet(state->api()));
            EXPECT_EQ(calls(QStringLiteral("counters")), counters) << "nothing changed to count";
            EXPECT_FALSE(closed());
        } else {
            // One more request than before, with the clock standing still, so it comes from the
            // accepted change itself.
            ASSERT_TRUE(test::waitUntil([&] { return calls(QStringLiteral("counters")) == counters + 1; }));
            ASSERT_TRUE(test::quiet(state->api()));
            EXPECT_TRUE(snacks.empty());
            if (c.wholeOrder) {
                ASSERT_TRUE(test::waitUntil([&] { return closed(); })) << "ready closes the view";
                // Compared with the number from the start of the test: the accepted line change
                // left the order open, so one less in total is right.
                EXPECT_EQ(state->counts().orders, openOrders - 1) << "the ready order is no longer open";
            }
        }
    }
}

// Redraws rebind a line's menu in place: its items and their group are
// made once with the row, not again at every redraw while the page is open.
TEST_F(OrderPageTest, RedrawsMakeNoNewStatusMenuItems)
{
    OrderView* v = openView();
    ASSERT_NE(v, nullptr);
    // Counts the groups anywhere below the view, so new ones made by a redraw would show even if
    // the old ones were still around.
    const auto groups = [&] { return v->findChildren<QActionGroup*>().size(); };
    const auto items = [&] {
        qsizetype n = 0;
        for (QToolButton* b : v->findChildren<QToolButton*>(QStringLiteral("lineStatus")))
            n += b->menu()->actions().size();
        return n;
    };
    ASSERT_EQ(groups(), 5) << "one per line";
    ASSERT_EQ(items(), 25) << "five statuses per line";
    // The line's status goes 4, 2, 4, 2, so each load brings a real difference to draw, and the
    // last pass leaves it at the 2 it began with.
    for (int i = 0; i < 4; ++i) {
        hotel.order(QStringLiteral("7000"))->lines[1].status = i % 2 ? 2 : 4;
        test::await(v->state()->load());
        ASSERT_TRUE(quiet());
    }
    // Shows that the reloads did reach the view; without that, unchanged counts would say nothing.
    EXPECT_EQ(statusOf(lines.progress), 2);
    EXPECT_EQ(groups(), 5);
    EXPECT_EQ(items(), 25);
}

TEST(OrderQuantity, WholeDigitsOrTheShortestDecimal)
{
    struct Case {
        double qty;
        const char* text;
    };
    // The text is the shortest one that reads back as the same double. 0.1 + 0.2 is not exactly
    // 0.3 in binary, so it needs all 17 digits, while 1.5 and 0.25 are exact. Whole numbers have
    // no decimal point, zero included.
    for (const Case& c : {Case{2.0, "2"}, Case{1.5, "1.5"}, Case{0.25, "0.25"}, Case{0.1 + 0.2, "0.30000000000000004"},
                          Case{0.0, "0"}, Case{12.0, "12"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(order_page::quantityText(c.qty), QString::fromLatin1(c.text));
    }
}

} // namespace
} // namespace orderstest
