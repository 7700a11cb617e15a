// The orders section inside the home shell: the "orders" route of an opened
// notification, and seen marks only while the section is current.
#include "shell_fixture.h"

#include "core/push.h"
#include "l10n/l10n.h"
#include "state/orders/order_view_state.h"
#include "state/orders/orders_screen_state.h"
#include "ui/screens/orders/order_page.h"
#include "ui/screens/orders/orders_screen.h"
#include "ui/screens/shell/home_shell.h"
#include "ui/widgets/modal.h"
#include "ui/widgets/navigator.h"

namespace shelltest {
namespace {

// Runs the orders section inside a complete home shell, from the request to open an order down to
// the view and the server calls that follow. A test signs in, then builds the shell, then either
// hands the state a PushOpen through open or selects a section through the shell's scope. The
// shell reacts in its own time, so the tests wait for the section, the view or the request before
// they check. The screen and the order view are looked up afresh on each use, as they come and go.
class OrdersSectionTest : public ShellTest {
protected:
    HomeShell* shell = nullptr;

    // At the default of 1200 an order opens as a dialog; the narrow test passes 700 to get a page.
    void build(int width = 1200)
    {
        shell = new HomeShell(*state);
        show(shell, QSize(width, 800));
    }
    OrdersScreen* screen() const { return qobject_cast<OrdersScreen*>(shell->sectionScreen(QStringLiteral("orders"))); }
    OrderView* orderView() const { return window->findChild<OrderView*>(); }
    void open(std::optional<QString> orderId)
    {
        PushOpen o;
        o.type = QStringLiteral("orders");
        o.orderId = std::move(orderId);
        state->requestOpen(o);
    }
};

TEST_F(OrdersSectionTest, TheOrdersRouteSelectsTheSectionAndOpensTheOrderItNames)
{
    struct Case {
        const char* name;
        std::optional<QString> orderId;
        bool opens;
    };
    for (const Case& c : {Case{"without_an_id", std::nullopt, false}, Case{"with_an_id", QStringLiteral("7000"), true}}) {
        SCOPED_TRACE(c.name);
        // Replacing the window drops the shell of the former round, so the next one starts on
        // "chats" again. The language scope is tied to the window and has to be set anew.
        window = std::make_unique<QWidget>();
        L10n::setScope(window.get(), QStringLiteral("en"));
        // The state outlives the window, so the session of the first round is still there in the
        // second.
        if (!state->me())
            signInAs(kReception);
        build();
        ASSERT_EQ(shell->section(), QStringLiteral("chats"));
        open(c.orderId);
        ASSERT_TRUE(test::waitUntil([&] { return shell->section() == QStringLiteral("orders"); }));
        ASSERT_NE(screen(), nullptr);
        if (c.opens) {
            // Waits for the loaded order and not just for the view, which exists before its data
            // has come.
            ASSERT_TRUE(test::waitUntil([&] { return orderView() && orderView()->state()->order(); }));
            EXPECT_EQ(orderView()->state()->orderId(), QStringLiteral("7000"));
            EXPECT_TRUE(orderView()->isDialog()) << "the shell is 1200 px wide";
            const int loads = int(server.requestsFor(QStringLiteral("orders")).size());
            ui::ModalFrame::of(orderView())->finish();
            ASSERT_TRUE(test::waitUntil([&] { return int(server.requestsFor(QStringLiteral("orders")).size()) > loads; }))
                << "the list reloads when the order closes";
        } else {
            ASSERT_TRUE(quiet());
            EXPECT_EQ(orderView(), nullptr);
            // "order" fetches a single order and is counted apart from "orders", the list that the
            // section loads anyway.
            EXPECT_EQ(server.countFor(QStringLiteral("order")), 0);
        }
    }
}

TEST_F(OrdersSectionTest, WithoutTheOrdersSectionTheRouteDoesNothing)
{
    // Granted before signing in, so that the shell is built for a user who has no orders section.
    grant(kReception, {"chats", "requests"});
    signInAs(kReception);
    build();
    open(QStringLiteral("7000"));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(shell->section(), QStringLiteral("chats"));
    EXPECT_EQ(orderView(), nullptr);
    EXPECT_EQ(server.countFor(QStringLiteral("order")), 0);
    // The request must not stay behind, or it could open the order at some later time.
    EXPECT_FALSE(state->pendingOpen()) << "taken all the same";
}

TEST_F(OrdersSectionTest, ANarrowShellOpensTheOrderAsAPage)
{
    signInAs(kReception);
    build(700);
    open(QStringLiteral("7000"));
    ASSERT_TRUE(test::waitUntil([&] { return orderView() && orderView()->state()->order(); }));
    EXPECT_FALSE(orderView()->isDialog());
    EXPECT_EQ(shell->navigator()->depth(), 1);
}

TEST_F(OrdersSectionTest, SeenMarksGoOutOnlyWhileTheOrdersSectionIsCurrent)
{
    signInAs(kReception);
    // Focus is set by hand and left alone, so that the current section is the only condition that
    // changes.
    state->setWindowFocused(true);
    build();
    shell->scope()->selectSection(QStringLiteral("orders"));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("seen_all"), 1));
    EXPECT_EQ(server.requestsFor(QStringLiteral("seen_all")).front().json(), (Json{{"scope", "orders"}}));

    shell->scope()->selectSection(QStringLiteral("chats"));
    ASSERT_TRUE(test::waitUntil([&] { return shell->scope()->section() == QStringLiteral("chats"); }));
    const QString fresh = hotel.addOrder(sample::OrderRow{});
    OrdersScreenState* s = screen()->state();
    s->quiet();
    clock.clock.advance(400);
    // The new order has to be in the list before the count is read; otherwise a count of 1 could
    // simply mean that nothing new had arrived.
    ASSERT_TRUE(test::waitUntil([&] { return !s->orders().isEmpty() && s->orders().front().id == fresh; }));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(server.countFor(QStringLiteral("seen_all")), 1);

    // Coming back sends the second mark, for the order that arrived in the meantime.
    shell->scope()->selectSection(QStringLiteral("orders"));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("seen_all"), 2));
}

} // namespace
} // namespace shelltest
