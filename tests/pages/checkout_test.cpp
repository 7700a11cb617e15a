// The checkout against the sample hotel, its hosted page on a scriptable
// browser: what ends a checkout, what each end tells, and the confirmation.
#include "pages_fixture.h"

#include "fake_browser.h"
#include "ui/media/embedded_web.h"
#include "ui/screens/pages/in_app_web_page.h"
#include "ui/screens/pages/payment.h"

namespace pagestest {
namespace {

// Drives payment::payCheckout from its request to its outcome, with a fake server for the service
// and a fake browser for the hosted page. A test starts the task with pay(), waits in
// checkoutBrowser() until the page has opened its browser, steers that browser to an address or
// leaves the page, and then awaits the task for paid or not paid. The snack bar and the requests
// the server recorded show what was told to the user and to the service. The fake engine is
// registered in embedded_web's shared state, so it has to be installed before a page opens and
// taken out again after each test.
class CheckoutTest : public PagesTest {
protected:
    void SetUp() override
    {
        embedded_web::resetForTesting();
        embedded_web::setEngineForTesting(&engine);
        open();
    }
    void TearDown() override
    {
        // Pages close and the event loop runs while the engine is still registered. The engine is
        // a member of this fixture, so its pointer must be out of embedded_web before the member
        // is destroyed.
        nav->popToRoot();
        test::spin(10);
        embedded_web::setEngineForTesting(nullptr);
        embedded_web::resetForTesting();
    }

    QCoro::Task<bool> pay(Json params = {{"kind", "plan"}, {"period", 3}})
    {
        return payment::payCheckout(root, *state, std::move(params));
    }
    // The hosted page's browser, once the page is open.
    test::FakeBrowser* checkoutBrowser()
    {
        // Gives nullptr when no browser appears in time, so callers assert on it. It returns the
        // oldest open browser, which is why tests that loop over cases clear engine.open first.
        if (!test::waitUntil([&] { return !engine.open.empty(); }))
            return nullptr;
        return engine.open.front();
    }
    QUrl onService(const QString& pathAndQuery) const { return QUrl(server.origin() + pathAndQuery); }
    std::vector<test::Request> visits(const QString& path) const
    {
        // Matches the whole path without its query: "/payment-success/plan?x=2" counts for
        // "/payment-success/plan" but not for "/payment-success".
        std::vector<test::Request> out;
        for (const test::Request& r : server.requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }

    test::FakeBrowserEngine engine;
};

TEST(CheckoutEndTest, OnlyTheServiceOriginsOwnEndAddressesEndACheckout)
{
    const QUrl origin(QStringLiteral("https://app.tavio.example"));
    using payment::CheckoutEnd;
    // An empty end means that browsing goes on. Scheme, host and port must all agree with the
    // origin: capitals in the host and an explicit :443 change nothing for https, while :8443,
    // http and wss differ. The end must also start the path, so "/checkout/payment-success" is no
    // end, yet "/payment-success/plan" and "/payment-cancelled" are.
    const struct {
        const char* address;
        std::optional<CheckoutEnd> end;
    } cases[] = {
        {"https://app.tavio.example/payment-success", CheckoutEnd::Paid},
        {"https://app.tavio.example/payment-success/plan?session=cs_1&x=%20y", CheckoutEnd::Paid},
        {"https://APP.tavio.example:443/payment-success", CheckoutEnd::Paid},
        {"https://app.tavio.example/payment-cancel", CheckoutEnd::Cancelled},
        {"https://app.tavio.example/payment-cancelled?session=2", CheckoutEnd::Cancelled},
        {"https://app.tavio.example/checkout/payment-success", std::nullopt},
        {"https://app.tavio.example/", std::nullopt},
        {"https://pay.example.com/payment-success", std::nullopt},
        {"https://app.tavio.example.evil.com/payment-success", std::nullopt},
        {"https://app.tavio.example:8443/payment-success", std::nullopt},
        {"http://app.tavio.example/payment-success", std::nullopt},
        {"wss://app.tavio.example/payment-success", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(payment::checkoutEnd(QUrl(QString::fromLatin1(c.address)), origin), c.end);
    }
}

TEST_F(CheckoutTest, FailuresBeforeThePageTellOnceAndOpenNothing)
{
    const struct {
        const char* name;
        Answer answer;
        const char* snackKey; // nullptr: the refusal's own message
        const char* message;
    } cases[] = {
        {"no url", Answer::json({{"url", ""}}), "err_generic", nullptr},
        {"url missing", Answer::json({{"status", "ok"}}), "err_generic", nullptr},
        {"refused", Answer::json({{"status", false}, {"message", "The card was declined."}}), nullptr,
         "The card was declined."},
        {"script address", Answer::json({{"url", "javascript:alert(1)"}}), "err_generic", nullptr},
        {"local file", Answer::json({{"url", "file:///etc/passwd"}}), "err_generic", nullptr},
        {"plain http", Answer::json({{"url", "http://pay.example.com/c/1"}}), "err_generic", nullptr},
        {"relative", Answer::json({{"url", "/c/1"}}), "err_generic", nullptr},
        {"server error", Answer::empty(500), "err_http_500", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A scripted answer serves one request, so each round sets its own.
        server.script(QStringLiteral("checkout"), c.answer);
        EXPECT_FALSE(test::await(pay()));
        EXPECT_TRUE(snackIsError());
        EXPECT_EQ(snack(), c.snackKey ? text(c.snackKey) : QString::fromUtf8(c.message));
        // The counter is not reset between cases, so it must still be 0 after the last one.
        EXPECT_EQ(engine.browsersCreated, 0);
        EXPECT_EQ(nav->top(), nullptr);
    }
}

TEST_F(CheckoutTest, TheRequestIsTheCallersWithTheSessionFlag)
{
    // The page stays in its loading state, so the test sees it as it was first opened.
    engine.loadsFinish = false;
    QCoro::Task<bool> paying = pay({{"kind", "group"}, {"period", 12}, {"cids", {12, 14}}});
    test::FakeBrowser* browser = checkoutBrowser();
    ASSERT_NE(browser, nullptr);
    const auto sent = server.requestsFor(QStringLiteral("checkout"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    // Compared as raw text, which also fixes the order: the caller's keys as given, then the
    // session flag.
    EXPECT_EQ(sent[0].body, R"({"kind":"group","period":12,"cids":[12,14],"createCheckoutSession":1})");
    ASSERT_EQ(hotel.checkouts().size(), 1u);
    EXPECT_EQ(browser->loads, QStringList{hotel.checkouts().front().page});
    auto* page = qobject_cast<InAppWebPage*>(nav->top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), text("payment"));
    // Leaving the page is what ends the task here; without it the await below would have nothing
    // to finish it.
    page->requestBack();
    EXPECT_FALSE(test::await(std::move(paying)));
}

TEST_F(CheckoutTest, EachEndOfThePageGivesItsOutcome)
{
    const struct {
        const char* name;
        const char* to; // on the service origin; nullptr: the user leaves by the back button
        bool paid;
        const char* snackKey;
    } cases[] = {
        {"cancelled", "/payment-cancel?session=1", false, "payment_cancelled"},
        {"back button", nullptr, false, nullptr},
        {"paid", "/payment-success/plan?session=1&x=2", true, "payment_done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers of the previous case would mislead this one: checkoutBrowser() would return
        // the old browser, the counts would add up, and "back button" would still read the
        // "payment_cancelled" snack.
        engine.open.clear();
        server.clearRequests();
        ui::SnackHost::of(window.get())->dismiss();
        QCoro::Task<bool> paying = pay();
        test::FakeBrowser* browser = checkoutBrowser();
        ASSERT_NE(browser, nullptr);
        // Another host's, another port's or plain http's end address is not the end.
        const QString site = QUrl(browser->loads.first()).adjusted(QUrl::RemovePath).toString();
        // navigate() tells whether the page lets the browser go on: true for these look-alike
        // addresses, false below for a real end, which is caught before it loads.
        EXPECT_TRUE(browser->navigate(QUrl(site + QStringLiteral("/payment-success"))));
        EXPECT_TRUE(browser->navigate(QUrl(QStringLiteral("https://pay.example.com/payment-success"))));
        ASSERT_NE(nav->top(), nullptr);
        if (c.to)
            EXPECT_FALSE(browser->navigate(onService(QString::fromLatin1(c.to))));
        else
            nav->top()->requestBack();
        EXPECT_EQ(test::await(std::move(paying)), c.paid);
        EXPECT_EQ(nav->top(), nullptr);
        EXPECT_EQ(snack(), c.snackKey ? text(c.snackKey) : QString());
        EXPECT_FALSE(snackIsError());
        // Only a success is confirmed to the service, once, with the address
        // as it was, and without the session's token; the user's record follows.
        const auto confirmations = visits(QStringLiteral("/payment-success/plan"));
        EXPECT_EQ(confirmations.size(), c.paid ? 1u : 0u);
        if (c.paid) {
            // The confirmation repeats the path and the query of the end address, so the service
            // gets the parameters it put there.
            EXPECT_EQ(confirmations[0].rawQuery, "session=1&x=2");
            EXPECT_FALSE(confirmations[0].hasHeader("Authorization"));
            EXPECT_TRUE(test::waitForRequests(server, QStringLiteral("me"), 1));
        } else {
            EXPECT_EQ(server.countFor(QStringLiteral("me")), 0);
        }
        // The cancel address is only recognised, not requested from the service.
        EXPECT_TRUE(visits(QStringLiteral("/payment-cancel")).empty());
    }
}

TEST_F(CheckoutTest, AConfirmationThatFailsOrTakesTooLongStillCountsAsPaid)
{
    const struct {
        const char* name;
        Answer answer;
        // How far the virtual clock must move before the checkout gives up waiting; 0 when the
        // answer comes by itself.
        int advanceMs;
    } cases[] = {
        {"server error", Answer::error(500, QStringLiteral("server_error")), 0},
        {"slower than 40 s", Answer::empty(200).after(60'000), payment::kConfirmTimeoutMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.open.clear();
        server.route(QStringLiteral("/payment-success"), c.answer);
        QCoro::Task<bool> paying = pay();
        test::FakeBrowser* browser = checkoutBrowser();
        ASSERT_NE(browser, nullptr);
        EXPECT_FALSE(browser->navigate(onService(QStringLiteral("/payment-success?session=1"))));
        // The clock may move only once the confirmation has reached the server, otherwise the wait
        // being measured might not have begun.
        ASSERT_TRUE(test::waitUntil([&] { return !visits(QStringLiteral("/payment-success")).empty(); }));
        if (c.advanceMs) {
            // One millisecond short of the limit nothing is told yet; the last millisecond ends
            // the wait, long before the answer due at 60'000.
            advance(c.advanceMs - 1);
            test::drainPosted();
            EXPECT_EQ(snack(), QString());
            advance(1);
        }
        EXPECT_TRUE(test::await(std::move(paying)));
        EXPECT_EQ(snack(), text("payment_done"));
        server.clearRequests();
        ui::SnackHost::of(window.get())->dismiss();
    }
}

TEST_F(CheckoutTest, AViewThatWentAwayHearsNothingButGetsTheOutcome)
{
    // The checkout is started for a page of its own instead of the root, so that this page can
    // close while the hosted one stays open.
    auto* caller = push(new ui::Page());
    QCoro::Task<bool> paying = payment::payCheckout(caller, *state, Json{{"kind", "ai"}, {"amount", 20}});
    test::FakeBrowser* browser = checkoutBrowser();
    ASSERT_NE(browser, nullptr);
    caller->finish(); // the plan page closed meanwhile
    EXPECT_FALSE(browser->navigate(onService(QStringLiteral("/payment-success"))));
    // The payment still counts although nobody is left to tell: the result is true and no snack
    // appears.
    EXPECT_TRUE(test::await(std::move(paying)));
    EXPECT_EQ(snack(), QString());
}

} // namespace
} // namespace pagestest
