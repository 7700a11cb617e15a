// The in-app web page on a scriptable browser: its states, the finish test,
// what pages may load and open, and how its browser is closed.
#include "pages_fixture.h"

#include "fake_browser.h"
#include "platform/fake_desktop_open.h"
#include "ui/icons.h"
#include "ui/media/embedded_web.h"
#include "ui/screens/pages/in_app_web_page.h"
#include "ui/theme.h"
#include "ui/widgets/empty_state.h"
#include "ui/widgets/linear_progress.h"
#include "ui/widgets/section_page.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace pagestest {
namespace {

// Runs the in-app web page against a fake browser engine and checks what it loads, refuses, shows
// and returns. SetUp installs the engine, openPage pushes a page, and opened waits for its
// browser, which does not exist right after the push. A test then plays the browser's side through
// browserOf: navigations, frame loads, window requests and address reports. The value a page
// closes with is read from result, and the engine's counters tell whether a browser was made or
// closed. Closing and error views arrive on later event loop turns, so tests wait for them before
// checking.
class WebPageTest : public PagesTest {
protected:
    void SetUp() override
    {
        // The embedded_web state is shared by the whole process, so each test begins from a reset
        // and then puts in its own engine.
        embedded_web::resetForTesting();
        embedded_web::setEngineForTesting(&engine);
    }
    void TearDown() override
    {
        // Pages go first, while the fake engine is still installed. nav is null when a test ended
        // before anything opened a window.
        if (nav)
            nav->popToRoot();
        // Gives work left over from closing the pages a few turns of the event loop before the
        // engine is taken away.
        test::spin(10);
        // The engine is a member of the fixture and dies with it, so the global pointer to it must
        // be cleared here.
        embedded_web::setEngineForTesting(nullptr);
        embedded_web::resetForTesting();
    }

    // Opens the window on the first call only, so a second call stacks another page on the same
    // navigator. An empty finish means no address ends the page. The returned pointer dangles once
    // the page has closed and been deleted; hold it in a QPointer to look at it after that.
    InAppWebPage* openPage(const QString& url, web_page::Finish finish = {})
    {
        if (!nav)
            open();
        auto* page = push(new InAppWebPage(QStringLiteral("Guest page"), url, std::move(finish)));
        return page;
    }
    // The cast is unchecked: it holds only while the fake engine is the one installed. Before
    // opened() has passed the result is null.
    test::FakeBrowser* browserOf(InAppWebPage* page) { return static_cast<test::FakeBrowser*>(page->browser()); }
    ::testing::AssertionResult opened(InAppWebPage* page)
    {
        // Returned as an assertion result so that ASSERT_TRUE can stop the test before it goes
        // through a null browser.
        return test::waitUntil([&] { return page->browser() != nullptr; });
    }

    test::FakeBrowserEngine engine;
    // Stands in for the desktop during the test: addresses handed outside are listed in
    // desktop.fake.
    platform::ScopedFakeDesktopOpen desktop;
};

TEST_F(WebPageTest, OpensAfterTheFirstFrameAndShowsTheBarUntilTheFirstLoadEnds)
{
    // Holds the load open, so the state between the browser's creation and finishLoad can be
    // looked at.
    engine.loadsFinish = false;
    InAppWebPage* page = openPage(QStringLiteral("https://pay.example.com/c/1"));
    // Loading before the browser exists: the bar shows, the body is empty.
    EXPECT_TRUE(page->loading());
    EXPECT_TRUE(page->progressBar()->isActive());
    ASSERT_TRUE(opened(page));
    test::FakeBrowser* browser = browserOf(page);
    EXPECT_EQ(engine.environmentsCreated, 1);
    // The whole list is compared, so a second load of the same address would fail here too.
    EXPECT_EQ(browser->loads, QStringList{QStringLiteral("https://pay.example.com/c/1")});
    EXPECT_EQ(browser->background, ThemeX::cc().pageBg);
    EXPECT_TRUE(browser->documentScripts.isEmpty()); // no bridge into the program
    // Once the browser is there, its own widget is the body, even though the load has not ended
    // and the bar still runs.
    EXPECT_EQ(page->bodyView(), browser->widget());
    EXPECT_EQ(embedded_web::liveWebviewCount(), 1);
    EXPECT_TRUE(page->progressBar()->isActive());
    browser->finishLoad();
    EXPECT_FALSE(page->loading());
    EXPECT_FALSE(page->progressBar()->isActive());
    // A later navigation inside the page shows no bar again.
    EXPECT_TRUE(browser->navigate(QUrl(QStringLiteral("https://pay.example.com/c/1/step2"))));
    EXPECT_FALSE(page->progressBar()->isActive());

    // The back button closes the page without a value, and its browser with it.
    page->appBar()->backButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return result.isDone(); }));
    // An invalid QVariant is how a caller tells a page that was backed out of from one that its
    // finish test ended with a value.
    EXPECT_FALSE(result.value()->isValid());
    // The browser's closing is waited for separately, as the page's result may be done before it.
    ASSERT_TRUE(test::waitUntil([&] { return engine.closed == 1; }));
    EXPECT_EQ(embedded_web::liveWebviewCount(), 0);
}

TEST_F(WebPageTest, PagesGoToWebAddressesOnly)
{
    // The page itself, and a frame inside it (a payment provider's card
    // form may be a document the page made: about:srcdoc, blob:, data:).
    const struct {
        const char* url;
        bool page;
        bool frame;
    } cases[] = {
        {"https://pay.example.com/c/1", true, true},
        {"about:blank", true, true},
        {"http://127.0.0.1:8080/page", true, true},
        {"http://localhost/page", true, true},
        {"http://[::1]:9000/", true, true},
        {"http://pay.example.com/c/1", false, false},
        {"file:///etc/passwd", false, false},
        {"ftp://example.com/file", false, false},
        {"javascript:alert(1)", false, false},
        {"data:text/html,<b>x</b>", false, true},
        {"blob:https://pay.example.com/0f6c2b1e-7d3a-4c55-9a8e-2f1b3c4d5e6f", false, true},
        {"about:srcdoc", false, true},
        {"mailto:desk@example.com", false, false},
        {"tavio://open", false, false},
        {"about:config", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(web_page::allowedAddress(url), c.page);
        EXPECT_EQ(web_page::allowedFrameAddress(url), c.frame);
    }
    // A page whose own address is not one of them is not opened.
    InAppWebPage* page = openPage(QStringLiteral("file:///etc/passwd"));
    ASSERT_TRUE(test::waitUntil([&] { return page->error() != nullptr; }));
    // The refusal comes before any browser is made, and the user sees the error view instead of an
    // empty page.
    EXPECT_EQ(engine.browsersCreated, 0);
    EXPECT_EQ(page->bodyView(), page->errorView());
}

// The page's browser applies the page's rule to the page and the frames'
// rule to its frames; the finish test watches the page's own address only.
TEST_F(WebPageTest, FramesMayHoldThePagesOwnDocumentsButThePageMayNot)
{
    // Counts the calls of the finish test, to show below that frame loads do not reach it.
    int asked = 0;
    InAppWebPage* page = openPage(QStringLiteral("https://pay.example.com/c/1"), [&](const QUrl& url) -> std::optional<QVariant> {
        ++asked;
        if (url.path().startsWith(QLatin1String("/done")))
            return QVariant(true);
        return std::nullopt;
    });
    ASSERT_TRUE(opened(page));
    test::FakeBrowser* browser = browserOf(page);
    // Opening has already asked about the first address, so the frames are measured against this
    // count and not against zero.
    const int askedAtStart = asked;
    // The last address, /done/frame, would end the page if the finish test were asked about it. It
    // must load like the other four.
    for (const char* frame : {"about:srcdoc", "data:text/html,<form></form>",
                              "blob:https://pay.example.com/0f6c2b1e-7d3a-4c55-9a8e-2f1b3c4d5e6f",
                              "https://cards.example.net/form", "https://pay.example.com/done/frame"}) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(browser->navigateFrame(QUrl(QString::fromLatin1(frame))));
    }
    for (const char* frame : {"file:///etc/passwd", "javascript:alert(1)", "tavio://open"}) {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(browser->navigateFrame(QUrl(QString::fromLatin1(frame))));
    }
    // Only the five accepted frames are recorded; the three refused ones leave no trace.
    EXPECT_EQ(browser->frameLoads.size(), 5);
    EXPECT_EQ(asked, askedAtStart) << "a frame's address does not end the page";
    EXPECT_FALSE(page->hasFinished());
    // The page itself still goes to web addresses only.
    for (const char* address : {"about:srcdoc", "data:text/html,<b>x</b>", "blob:https://pay.example.com/1"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(browser->navigate(QUrl(QString::fromLatin1(address))));
    }
    // The refused navigations left the page on its first address.
    EXPECT_EQ(browser->loads, QStringList{QStringLiteral("https://pay.example.com/c/1")});
    EXPECT_FALSE(result.isDone());
}

TEST_F(WebPageTest, OnlyWindowsTheUserAskedForOpenOutside)
{
    InAppWebPage* page = openPage(QStringLiteral("https://pay.example.com/c/1"));
    ASSERT_TRUE(opened(page));
    test::FakeBrowser* browser = browserOf(page);
    // The second argument says whether the user asked for the window. Only this first request has
    // both a web address and the user behind it; the next lacks the user, and the last has a file
    // address.
    browser->requestWindow(QUrl(QStringLiteral("https://pay.example.com/terms")), true);
    browser->requestWindow(QUrl(QStringLiteral("https://ads.example.com/")), false);
    browser->requestWindow(QUrl(QStringLiteral("file:///etc/passwd")), true);
    // The page hands a window on as it is asked for, or in a call it posts.
    test::drainPosted();
    // Comparing the full list shows both that the terms page was opened and that the other two
    // requests were dropped.
    EXPECT_EQ(desktop.fake.opened(), QList<QUrl>{QUrl(QStringLiteral("https://pay.example.com/terms"))});
    EXPECT_EQ(browser->loads.size(), 1); // the page itself stays where it was
}

TEST_F(WebPageTest, TheFirstAcceptedAddressClosesThePageOnceAndStopsEveryLaterOne)
{
    int asked = 0;
    InAppWebPage* page = openPage(QStringLiteral("https://pay.example.com/c/1"), [&](const QUrl& url) -> std::optional<QVariant> {
        ++asked;
        // The path is the value, so the result tells which address ended the page: /done/1 or the
        // later /done/2.
        if (url.path().startsWith(QLatin1String("/done")))
            return QVariant(url.path());
        return std::nullopt;
    });
    ASSERT_TRUE(opened(page));
    test::FakeBrowser* browser = browserOf(page);
    EXPECT_EQ(asked, 1); // the first address too
    EXPECT_TRUE(browser->navigate(QUrl(QStringLiteral("https://pay.example.com/c/1/card"))));
    EXPECT_FALSE(result.isDone());
    // Refused before it leaves: the address that ends the page is not loaded in it.
    EXPECT_FALSE(browser->navigate(QUrl(QStringLiteral("https://pay.example.com/done/1"))));
    EXPECT_EQ(browser->loads.last(), QStringLiteral("https://pay.example.com/c/1/card"));
    // The page counts as finished at once, inside the refused navigation, while its result is
    // still to come.
    EXPECT_TRUE(page->hasFinished());
    // An address change the browser reports anyway (a change inside the
    // document) is stopped, and gives no second value.
    browser->events().urlChanged(QUrl(QStringLiteral("https://pay.example.com/done/2")));
    EXPECT_GE(browser->stops, 1);
    // This address does not match the finish test and was an allowed one before; it is refused
    // because the page has finished.
    EXPECT_FALSE(browser->navigate(QUrl(QStringLiteral("https://pay.example.com/anything"))));
    ASSERT_TRUE(test::waitUntil([&] { return result.isDone(); }));
    // The first match wins: /done/2 was reported before the result was read and did not replace
    // it.
    EXPECT_EQ(result.value()->toString(), QStringLiteral("/done/1"));
    ASSERT_TRUE(test::waitUntil([&] { return engine.closed == 1; }));
}

TEST_F(WebPageTest, AnAddressChangeEndsThePageToo)
{
    InAppWebPage* page = openPage(QStringLiteral("https://pay.example.com/c/1"),
                                  [](const QUrl& url) -> std::optional<QVariant> {
                                      // The fragment is missing from the first address, so the
                                      // page opens normally. Adding #paid changes the address
                                      // without loading a new document, so the test reports it
                                      // through urlChanged and not through navigate.
                                      if (url.fragment() == QLatin1String("paid"))
                                          return QVariant(true);
                                      return std::nullopt;
                                  });
    ASSERT_TRUE(opened(page));
    test::FakeBrowser* browser = browserOf(page);
    browser->events().urlChanged(QUrl(QStringLiteral("https://pay.example.com/c/1#paid")));
    // The change has already happened by the time it is reported, so it cannot be refused; the
    // page stops the browser instead.
    EXPECT_EQ(browser->stops, 1);
    ASSERT_TRUE(test::waitUntil([&] { return result.isDone(); }));
    EXPECT_TRUE(result.value()->toBool());
}

TEST_F(WebPageTest, ClosingWhileLoadingClosesTheBrowserSilently)
{
    engine.loadsFinish = false;
    InAppWebPage* page = openPage(QStringLiteral("https://pay.example.com/c/1"));
    ASSERT_TRUE(opened(page));
    // Goes back with the load still open, since loadsFinish is off and finishLoad is never called.
    page->requestBack();
    ASSERT_TRUE(test::waitUntil([&] { return engine.closed == 1; }));
    EXPECT_EQ(embedded_web::liveWebviewCount(), 0);
    // Leaving early is the user's choice and not a failed load, so no message may appear.
    EXPECT_EQ(snack(), QString());
    EXPECT_EQ(nav->top(), nullptr);
}

TEST_F(WebPageTest, QuittingClosesThePagesBrowser)
{
    InAppWebPage* first = openPage(QStringLiteral("https://pay.example.com/c/1"));
    ASSERT_TRUE(opened(first));
    InAppWebPage* second = openPage(QStringLiteral("https://pay.example.com/c/2"));
    ASSERT_TRUE(opened(second));
    EXPECT_EQ(embedded_web::liveWebviewCount(), 2);
    // Closes the browsers of both pages, the covered one included, while the pages themselves stay
    // on the navigator.
    test::await(embedded_web::disposeLiveWebviews());
    EXPECT_EQ(engine.closed, 2);
    // The page must let go of its closed browser and put a blank view in place of the browser's
    // widget.
    EXPECT_EQ(second->browser(), nullptr);
    ASSERT_NE(second->bodyView(), nullptr);
    EXPECT_EQ(second->bodyView()->objectName(), QStringLiteral("webPageBlank"));
    // Both pages are deleted after going back, so the raw pointers cannot tell when they are gone.
    const QPointer<InAppWebPage> firstGone(first), secondGone(second);
    // The second page lies on top, so it goes back first.
    second->requestBack();
    first->requestBack();
    // A page that closed its browser again would have done it by its end.
    ASSERT_TRUE(test::waitUntil([&] { return !firstGone && !secondGone; }));
    // Runs whatever the pages posted while ending, so that a late second close would still be
    // counted below.
    test::drainPosted();
    EXPECT_EQ(engine.closed, 2); // each closed once
}

TEST_F(WebPageTest, AFailedSetUpOffersRetry)
{
    engine.failEnvironment = true;
    InAppWebPage* page = openPage(QStringLiteral("https://pay.example.com/c/1"));
    ASSERT_TRUE(test::waitUntil([&] { return page->error() != nullptr; }));
    EXPECT_FALSE(page->loading());
    EXPECT_FALSE(page->progressBar()->isActive());
    ASSERT_EQ(page->bodyView(), page->errorView());
    EXPECT_EQ(page->errorView()->title(), text("load_failed"));
    engine.failEnvironment = false;
    // Makes sure the engine can set up again before the retry is clicked, so a failure after the
    // click would be the page's own.
    ASSERT_TRUE(engine.createEnvironment(embedded_web::webViewDataDir(), nullptr));
    static_cast<QPushButton*>(page->errorView()->action())->click();
    ASSERT_TRUE(opened(page));
    EXPECT_EQ(page->error(), nullptr);
    EXPECT_EQ(page->bodyView(), page->browser()->widget());
}

// The retry's click starts the opening, which can fail again before the
// click has returned: the view the button belongs to must outlive it, and
// a new error view takes its place.
TEST_F(WebPageTest, ARetryThatFailsAgainShowsTheErrorOnceMore)
{
    engine.failEnvironment = true;
    InAppWebPage* page = openPage(QStringLiteral("https://pay.example.com/c/1"));
    ASSERT_TRUE(test::waitUntil([&] { return page->error() != nullptr; }));
    // A QPointer turns null when its object is deleted, which is how the test sees when the old
    // view goes.
    QPointer<EmptyState> first = page->errorView();
    ASSERT_FALSE(first.isNull());
    QPointer<QPushButton> retry = qobject_cast<QPushButton*>(first->action());
    ASSERT_FALSE(retry.isNull());
    bool outlived = false;
    // Qt calls slots in the order they were connected, so this one runs after the page's own
    // handler. The button is also the context object: if that handler deleted it, the connection
    // would go with it and outlived would stay false.
    QObject::connect(retry, &QPushButton::clicked, retry, [&] { outlived = true; });
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_TRUE(outlived) << "the error view was deleted inside its own button's click";
    // An error alone would not prove a second attempt, as the first one left an error too. The
    // view must be a different object.
    ASSERT_TRUE(test::waitUntil([&] { return page->error() != nullptr && page->errorView() != first; }));
    EXPECT_EQ(engine.browsersCreated, 0);
    EXPECT_FALSE(page->loading());
    EXPECT_FALSE(page->progressBar()->isActive());
    ASSERT_EQ(page->bodyView(), page->errorView());
    EXPECT_EQ(page->errorView()->title(), text("load_failed"));
    // Asks whether the view would show if the page did, so a new view that was added but left
    // hidden is caught.
    EXPECT_TRUE(page->errorView()->isVisibleTo(page));
    ASSERT_TRUE(test::waitUntil([&] { return first.isNull(); })) << "the old view goes on a later turn";

    // And the retry of the new view still works.
    engine.failEnvironment = false;
    ASSERT_TRUE(engine.createEnvironment(embedded_web::webViewDataDir(), nullptr));
    QTest::mouseClick(static_cast<QPushButton*>(page->errorView()->action()), Qt::LeftButton);
    ASSERT_TRUE(opened(page));
    EXPECT_EQ(page->bodyView(), page->browser()->widget());
}

TEST_F(WebPageTest, WithoutTheBrowserLibraryThePageSaysSoAndOffersTheDownload)
{
    // With no fake engine the page depends on the library path, which points at a file that does
    // not exist.
    embedded_web::setEngineForTesting(nullptr);
    embedded_web::setLibraryPath(QStringLiteral("/nonexistent/browser.so"));
    open();
    // Pushed directly because openPage does not take the fourth argument, the download address.
    auto* page = push(new InAppWebPage(QStringLiteral("Guest page"), QStringLiteral("https://pay.example.com/c/1"), {},
                                       QStringLiteral("https://downloads.example.com/tavio")));
    ASSERT_TRUE(test::waitUntil([&] { return page->missing(); }));
    EXPECT_FALSE(page->loading());
    EXPECT_FALSE(page->progressBar()->isActive());
    ASSERT_EQ(page->bodyView(), page->missingView());
    EXPECT_EQ(page->missingView()->title(), QStringLiteral("Guest page"));
    EXPECT_EQ(page->missingView()->body(), text("webview_missing"));
    auto* emblem = page->missingView()->findChild<EmptyEmblem*>();
    ASSERT_NE(emblem, nullptr);
    EXPECT_EQ(emblem->icon(), QStringLiteral("web_asset_off")) << "a web page crossed out";
    EXPECT_TRUE(icons::exists(emblem->icon())) << "the glyph ships, so the emblem draws it";
    auto* download = qobject_cast<QPushButton*>(page->missingView()->action());
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->text(), text("webview_download"));
    download->click();
    // The button hands the address to the desktop; with no browser library the page could not show
    // it itself.
    ASSERT_TRUE(test::waitUntil([&] { return !desktop.fake.opened().isEmpty(); }));
    EXPECT_EQ(desktop.fake.opened().value(0), QUrl(QStringLiteral("https://downloads.example.com/tavio")));

    // Without a download address the page has no button.
    auto* bare = push(new InAppWebPage(QStringLiteral("Guest page"), QStringLiteral("https://pay.example.com/c/1"), {},
                                       QString()));
    ASSERT_TRUE(test::waitUntil([&] { return bare->missing(); }));
    // An empty download address must leave out the button altogether, so action() is null.
    EXPECT_EQ(bare->missingView()->action(), nullptr);
}

} // namespace
} // namespace pagestest
