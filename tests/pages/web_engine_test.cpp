// The in-app web page on the real web engine (data/browser.so): what only
// the engine decides, read from the page itself with scripts (the engine's
// load results are not to be trusted), and what a screen reader finds in it.
#include "pages_fixture.h"

#include "platform/fake_desktop_open.h"
#include "ui/media/embedded_browser.h"
#include "ui/media/embedded_web.h"
#include "ui/screens/pages/in_app_web_page.h"
#include "ui/screens/pages/payment.h"
#include "ui/widgets/completion.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <optional>

namespace pagestest {
namespace {

QByteArray html(const QString& body)
{
    return (QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><style>"
                           "body{margin:0} .b{position:absolute;left:20px;width:200px;height:40px;display:block}"
                           "</style></head><body>") +
            body + QStringLiteral("</body></html>"))
        .toUtf8();
}

// The first node below `top` (depth first) with the role and the name.
QAccessibleInterface* findNode(QAccessibleInterface* top, QAccessible::Role role, const QString& name, int depth = 0)
{
    if (!top || depth > 40)
        return nullptr;
    if (top->role() == role && top->text(QAccessible::Name) == name)
        return top;
    for (int i = 0; i < top->childCount(); ++i)
        if (QAccessibleInterface* found = findNode(top->child(i), role, name, depth + 1))
            return found;
    return nullptr;
}

// Whether a screen reader walking down from the window comes to `node`:
// on the way up to the window, each node is among its parent's children.
::testing::AssertionResult reachedFrom(QWidget* window, QAccessibleInterface* node)
{
    QAccessibleInterface* at = node;
    for (int up = 0; at && up < 80; ++up) {
        if (at->object() == window)
            return ::testing::AssertionSuccess();
        QAccessibleInterface* parent = at->parent();
        if (!parent)
            break;
        if (parent->indexOfChild(at) < 0)
            return ::testing::AssertionFailure()
                   << "'" << at->text(QAccessible::Name).toStdString() << "' (role " << int(at->role())
                   << ") is not among the children of its parent (role " << int(parent->role()) << ")";
        at = parent;
    }
    return ::testing::AssertionFailure() << "the window is not above it";
}

// Qt's accessibility switched on for a while, as when a screen reader starts.
struct ScreenReaderOn {
    ScreenReaderOn() { QAccessible::setActive(true); }
    ~ScreenReaderOn() { QAccessible::setActive(false); }
};

class WebEngineTest : public PagesTest {
protected:
    void SetUp() override
    {
        const QString path = QStringLiteral(TAVIO_DATA_DIR_FOR_TESTS) + QStringLiteral("/browser.so");
        if (!QFile::exists(path))
            GTEST_SKIP() << "browser.so was not built (no QtWebEngine)";
        embedded_web::resetForTesting();
        embedded_web::setEngineForTesting(nullptr);
        embedded_web::setLibraryPath(path);
    }
    void TearDown() override
    {
        if (nav)
            nav->popToRoot();
        test::spin(50);
        embedded_web::resetForTesting();
    }

    // Runs a script in the page and returns its result.
    QVariant run(web::EmbeddedBrowser* browser, const QString& script)
    {
        ui::Completion<QVariant> done;
        browser->runScript(script, [done](QVariant v, QString) { done.complete(v); });
        return test::await(done.task());
    }
    ::testing::AssertionResult ready(InAppWebPage* page)
    {
        if (!test::waitUntil([&] { return page->browser() != nullptr; }))
            return ::testing::AssertionFailure() << "no browser";
        // The page's own document, not the blank one before it.
        const QString state = QStringLiteral("location.protocol.indexOf('http') === 0 && document.readyState");
        if (!test::waitUntil([&] { return run(page->browser(), state).toString() == "complete"; }))
            return ::testing::AssertionFailure() << "the page did not load";
        return ::testing::AssertionSuccess();
    }
    // The text of the element that has the page's focus.
    QString focusIn(InAppWebPage* page)
    {
        return run(page->browser(), "document.activeElement ? document.activeElement.textContent : ''").toString();
    }
    // The name of what a screen reader says has the focus inside the view.
    static QString heard(QAccessibleInterface* view)
    {
        QAccessibleInterface* focused = view->focusChild();
        return focused && focused != view ? focused->text(QAccessible::Name) : QString();
    }
    // Presses Tab where the keyboard's focus is until the reader says `name`;
    // after each Tab, waits until the reader tells what the page focused.
    ::testing::AssertionResult tabUntilHeard(InAppWebPage* page, QAccessibleInterface* view, const QString& name)
    {
        QWidget* keys = page->browser()->widget();
        for (int tab = 0; tab < 10; ++tab) {
            QWidget* at = QApplication::focusWidget();
            QTest::keyClick(at ? at : window.get(), Qt::Key_Tab);
            const auto inView = [&] {
                return QApplication::focusWidget() && keys->isAncestorOf(QApplication::focusWidget());
            };
            const auto told = [&] { return !focusIn(page).isEmpty() && heard(view) == focusIn(page); };
            if (!test::waitUntil([&] { return !inView() || told(); }))
                return ::testing::AssertionFailure() << "the page focused '" << focusIn(page).toStdString()
                                                     << "', the reader says '" << heard(view).toStdString() << "'";
            if (inView() && heard(view) == name)
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "ten Tabs never came to '" << name.toStdString() << "'";
    }
    // A real click of the mouse at a point of the page (a user's gesture).
    void click(InAppWebPage* page, QPoint at)
    {
        QWidget* view = page->browser()->widget();
        QWidget* target = view->focusProxy() ? view->focusProxy() : view;
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        test::spin(100);
    }
};

TEST_F(WebEngineTest, OnlyAClickOpensANewWindowOutside)
{
    platform::ScopedFakeDesktopOpen desktop;
    open();
    server.route("/page", Answer::raw(html(
        "<a id=a class=b style='top:20px' href='https://example.com/blank' target='_blank'>blank</a>"
        "<button id=b class=b style='top:80px' onclick=\"window.open('/opened')\">open</button>"
        "<a id=c class=b style='top:140px' href='ftp://example.com/file'>ftp</a>"
        "<script>setTimeout(function(){window.open('https://example.com/timer'); window.timerRan = true}, 10)</script>"),
        200, "text/html"));
    auto* page = push(new InAppWebPage(QStringLiteral("Page"), server.origin() + "/page"));
    ASSERT_TRUE(ready(page));
    // The page asks for its windows in order: the timer's, had it gone
    // outside, would come before the click's.
    ASSERT_TRUE(test::waitUntil([&] { return run(page->browser(), "window.timerRan === true").toBool(); }));
    click(page, {60, 40});
    ASSERT_TRUE(test::waitUntil([&] { return desktop.fake.opened().size() >= 1; }));
    EXPECT_EQ(desktop.fake.opened().value(0), QUrl("https://example.com/blank"));
    click(page, {60, 100});
    ASSERT_TRUE(test::waitUntil([&] { return desktop.fake.opened().size() >= 2; }));
    EXPECT_EQ(desktop.fake.opened().value(1), QUrl(server.origin() + "/opened"));
    click(page, {60, 160});
    // The button once more: the ftp link, had it gone outside, would come before it.
    click(page, {60, 100});
    ASSERT_TRUE(test::waitUntil([&] { return desktop.fake.opened().size() >= 3; }));
    EXPECT_EQ(desktop.fake.opened(),
              (QList<QUrl>{QUrl("https://example.com/blank"), QUrl(server.origin() + "/opened"),
                           QUrl(server.origin() + "/opened")}));
    EXPECT_EQ(run(page->browser(), "location.href").toString(), server.origin() + "/page");
}

// A provider's page may build its card form in frames of its own making:
// a document written into the frame, a data: or a blob: address.
TEST_F(WebEngineTest, FramesThePageMakesItselfLoad)
{
    open();
    server.route("/frames", Answer::raw(html(
        "<script>window.got = []; addEventListener('message', function (e) { got.push(String(e.data)); });</script>"
        "<iframe srcdoc=\"<script>parent.postMessage('srcdoc', '*')</script>\"></iframe>"
        "<iframe src=\"data:text/html,<script>parent.postMessage('data', '*')</script>\"></iframe>"
        "<script>var f = document.createElement('iframe');"
        "f.src = URL.createObjectURL(new Blob([\"<script>parent.postMessage('blob', '*')<\\/script>\"], {type: 'text/html'}));"
        "document.body.appendChild(f);</script>"), 200, "text/html"));
    auto* page = push(new InAppWebPage(QStringLiteral("Page"), server.origin() + "/frames"));
    ASSERT_TRUE(ready(page));
    const QString got = QStringLiteral("got.slice().sort().join(',')");
    EXPECT_TRUE(test::waitUntil([&] { return run(page->browser(), got).toString() == "blob,data,srcdoc"; }))
        << run(page->browser(), got).toString().toStdString();
}

TEST_F(WebEngineTest, ACheckoutRedirectedToTheSuccessAddressIsPaidAndConfirmedOnce)
{
    open();
    QCoro::Task<bool> paying = payment::payCheckout(root, *state, Json{{"kind", "plan"}, {"period", 6}});
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<InAppWebPage*>(nav->top()) != nullptr; }));
    auto* page = qobject_cast<InAppWebPage*>(nav->top());
    ASSERT_TRUE(ready(page));
    // The hosted page on the provider's own port: its success address there is not the service's.
    const QPointer<InAppWebPage> shown(page);
    run(page->browser(), "location.href = location.origin + '/payment-success'");
    const QString there = QStringLiteral("location.pathname === '/payment-success' && document.readyState");
    ASSERT_TRUE(test::waitUntil(
        [&] { return !shown || shown->hasFinished() || run(shown->browser(), there).toString() == "complete"; }));
    ASSERT_TRUE(shown && !shown->hasFinished()) << "the provider's own success address ends nothing";
    run(page->browser(), "location.href = '/pay/1'");
    ASSERT_TRUE(test::waitUntil([&] { return run(page->browser(), "!!document.getElementById('pay')").toBool(); }));
    // "Pay" goes through the provider, which sends the browser back to the
    // service's success address: the page ends before that address loads.
    run(page->browser(), "document.getElementById('pay').click()");
    EXPECT_TRUE(test::await(std::move(paying)));
    EXPECT_EQ(snack(), text("payment_done"));
    std::vector<test::Request> confirmations;
    for (const test::Request& r : server.requests())
        if (r.path == "/payment-success")
            confirmations.push_back(r);
    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].rawQuery, "session=1");
    EXPECT_FALSE(confirmations[0].hasHeader("Authorization"));
    // The browser asks the provider for other things too (its icon).
    const std::vector<test::Request> onSite = hotel.checkoutSite().requests();
    EXPECT_TRUE(std::any_of(onSite.begin(), onSite.end(),
                            [](const test::Request& r) { return r.path == "/pay/1/confirm"; }));
}

// The hosted checkout as a screen reader meets it: its text, "Pay" and
// "Cancel" are in the page's view, named, in the window's tree. The links
// offer the reader the focus (the engine gives them no press), and the
// reader tells where the focus is as the user tabs through the page; Return
// there pays or cancels as a click does. The first row's reader starts while
// the page is open, the second's was running when the page was made.
TEST_F(WebEngineTest, TheCheckoutReadsToAScreenReaderAndIsPaidOrCancelledFromIt)
{
    const struct {
        const char* place;
        Json params;
        const char* text; // what the hosted page says it is for
        const char* link;
        bool readerBefore;
        bool paid;
        const char* snackKey;
    } cases[] = {
        {"a plan's period", {{"kind", "plan"}, {"period", 6}}, "The plan for 6 month(s)", "Pay", false, true,
         "payment_done"},
        {"the hotels' group payment", {{"kind", "group"}, {"period", 12}, {"cids", {12, 14}}},
         "Several hotels for 12 month(s)", "Cancel", true, false, "payment_cancelled"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        ui::SnackHost::of(window.get())->dismiss();
        std::optional<ScreenReaderOn> reader;
        if (c.readerBefore)
            reader.emplace();
        QCoro::Task<bool> paying = payment::payCheckout(root, *state, c.params);
        ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<InAppWebPage*>(nav->top()) != nullptr; }));
        auto* page = qobject_cast<InAppWebPage*>(nav->top());
        ASSERT_TRUE(ready(page));
        ASSERT_TRUE(test::waitUntil([&] { return run(page->browser(), "!!document.getElementById('pay')").toBool(); }));
        if (!reader)
            reader.emplace();
        QWidget* view = page->browser()->widget();
        QAccessibleInterface* viewNode = QAccessible::queryAccessibleInterface(view);
        ASSERT_NE(viewNode, nullptr);
        const auto node = [&](QAccessible::Role role, const char* name) {
            return findNode(viewNode, role, QString::fromUtf8(name));
        };
        ASSERT_TRUE(test::waitUntil([&] {
            return node(QAccessible::Link, "Pay") && node(QAccessible::Link, "Cancel") &&
                   node(QAccessible::StaticText, c.text);
        })) << "the page's document holds " << (viewNode->child(0) ? viewNode->child(0)->childCount() : 0)
            << " node(s)";
        EXPECT_TRUE(reachedFrom(window.get(), node(QAccessible::StaticText, c.text)));
        for (const char* name : {"Pay", "Cancel"}) {
            SCOPED_TRACE(name);
            QAccessibleInterface* link = node(QAccessible::Link, name);
            EXPECT_EQ(link->text(QAccessible::Name), QString::fromUtf8(name));
            EXPECT_TRUE(link->state().focusable);
            EXPECT_FALSE(link->state().invisible);
            ASSERT_NE(link->actionInterface(), nullptr);
            EXPECT_TRUE(link->actionInterface()->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
            EXPECT_TRUE(reachedFrom(window.get(), link));
        }
        // The reader's own action on the link moves the page's focus there,
        // and the reader hears it.
        node(QAccessible::Link, c.link)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        EXPECT_TRUE(test::waitUntil([&] { return focusIn(page) == c.link && heard(viewNode) == c.link; }));
        // The keys a reader's user presses: Tab from the page's bar into the
        // page, on until the reader says the link, then Return.
        ASSERT_TRUE(tabUntilHeard(page, viewNode, QString::fromUtf8(c.link)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(test::await(std::move(paying)), c.paid);
        EXPECT_EQ(snack(), text(c.snackKey));
        EXPECT_EQ(nav->top(), nullptr);
    }
}

} // namespace
} // namespace pagestest
