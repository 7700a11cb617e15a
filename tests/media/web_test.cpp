/*
 * Follows the stored data of embedded pages through its life: the environment is created once,
 * signing out empties the sessions, a marker file puts an unfinished wipe off to the next run, and
 * quitting closes live browsers. The state behind the embedded_web functions outlasts a test, so
 * the fixture resets it, puts in a fake engine and removes the folder and the marker before and
 * after. Captured Qt messages show failures that are not thrown to the caller. The last two tests
 * load the real engine library, and skip themselves if it was not built.
 */
#include "fake_browser.h"
#include "test_support.h"
#include "ui/media/embedded_web.h"

#include "core/api.h"
#include "platform/fake_clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Global because Qt takes a plain function as message handler, which cannot carry a fixture with
// it. SetUp empties it for each test.
QStringList g_log;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) { g_log << message; }

class EmbeddedWebTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        embedded_web::resetForTesting();
        embedded_web::setEngineForTesting(&engine);
        QDir(embedded_web::webViewDataDir()).removeRecursively();
        QFile::remove(embedded_web::wipeMarker());
        g_log.clear();
        previous = qInstallMessageHandler(capture);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous);
        // The engine is a member of the fixture and dies with it, so the pointer to it is
        // withdrawn here.
        embedded_web::setEngineForTesting(nullptr);
        embedded_web::resetForTesting();
        QDir(embedded_web::webViewDataDir()).removeRecursively();
        QFile::remove(embedded_web::wipeMarker());
    }

    // Leaves something in the folder whose disappearance proves a wipe. It returns void because
    // ASSERT_TRUE needs that; a failure there leaves this helper, not the calling test.
    static void putFileInDataDir()
    {
        QDir().mkpath(embedded_web::webViewDataDir());
        QFile f(embedded_web::webViewDataDir() + "/Cookies");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("session=abc");
    }
    bool logged(const QString& prefix) const
    {
        return std::any_of(g_log.begin(), g_log.end(), [&](const QString& l) { return l.startsWith(prefix); });
    }

    test::FakeBrowserEngine engine;
    QtMessageHandler previous = nullptr;
};

// With no environment started, the folder can be deleted directly, so neither a browser nor a
// marker is needed.
TEST_F(EmbeddedWebTest, SigningOutBeforeAnyPageDeletesTheFolderWithoutABrowser)
{
    putFileInDataDir();
    test::await(embedded_web::clearEmbeddedSessions());
    EXPECT_FALSE(QDir(embedded_web::webViewDataDir()).exists());
    EXPECT_EQ(engine.browsersCreated, 0);
    EXPECT_FALSE(QFile::exists(embedded_web::wipeMarker()));
}

TEST_F(EmbeddedWebTest, TheEnvironmentIsCreatedOnceOnTheDataFolder)
{
    test::await(embedded_web::ensureWebViewEnvironment());
    test::await(embedded_web::ensureWebViewEnvironment());
    EXPECT_TRUE(embedded_web::environmentStarted());
    EXPECT_EQ(engine.environmentsCreated, 1);
    EXPECT_EQ(engine.dataFolder, embedded_web::webViewDataDir());
    EXPECT_TRUE(embedded_web::webViewDataDir().endsWith("/Tavio/webview"));
}

TEST_F(EmbeddedWebTest, AFailingEnvironmentIsIgnored)
{
    engine.failEnvironment = true;
    EXPECT_NO_THROW(test::await(embedded_web::ensureWebViewEnvironment()));
    // Tells that the start was attempted, not that it succeeded: the fake engine still has no
    // environment here.
    EXPECT_TRUE(embedded_web::environmentStarted());
}

TEST_F(EmbeddedWebTest, ClearingLoadsTheWebAppAndEmptiesItsStorage)
{
    // This call makes the difference from the sign-out test above: once the environment has
    // started, clearing goes through a hidden browser.
    test::await(embedded_web::ensureWebViewEnvironment());
    test::await(embedded_web::clearEmbeddedSessions());
    ASSERT_EQ(engine.browsersCreated, 1);
    EXPECT_EQ(engine.closed, 1);
    EXPECT_EQ(embedded_web::liveWebviewCount(), 0);
    EXPECT_FALSE(QFile::exists(embedded_web::wipeMarker()));
    EXPECT_EQ(embedded_web::clearingPage(), Api::serviceOrigin() + "/app/?embed=1");
    EXPECT_FALSE(logged("clear embedded"));
}

TEST_F(EmbeddedWebTest, APageThatDoesNotLoadIn8SecondsLeavesTheWipeMarker)
{
    platform::ScopedFakeClock clock;
    test::await(embedded_web::ensureWebViewEnvironment());
    // Has to be set before the clearing starts, since createBrowser() copies it into the new
    // browser.
    engine.loadsFinish = false;
    putFileInDataDir();
    // Runs up to the wait for the page before it returns, because the fake answers the cookie and
    // cache calls at once. That is why the hidden browser can be examined right below.
    QCoro::Task<void> clearing = embedded_web::clearEmbeddedSessions();
    ASSERT_EQ(engine.open.size(), 1u);
    test::FakeBrowser* hidden = engine.open.front();
    EXPECT_EQ(hidden->cookiesCleared, 1);
    EXPECT_EQ(hidden->cacheCleared, 1);
    EXPECT_EQ(hidden->loads, QStringList{embedded_web::clearingPage()});
    EXPECT_EQ(embedded_web::liveWebviewCount(), 1); // a quit meanwhile would close it
    // One millisecond short of the limit the browser is still open; the single millisecond that
    // follows reaches the limit.
    clock.clock.advance(embedded_web::kClearLoadLimitMs - 1);
    EXPECT_EQ(engine.closed, 0);
    clock.clock.advance(1);
    // Closing deletes the fake browser, so `hidden` must not be used from here on.
    test::await(std::move(clearing));
    EXPECT_TRUE(logged("clear embedded storage: "));
    EXPECT_EQ(engine.closed, 1);
    QFile marker(embedded_web::wipeMarker());
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), QByteArray("1"));

    // The next run wipes the folder before it creates the environment.
    embedded_web::resetForTesting();
    // Stands for the engine of a new process. Its counters start at zero, so the one environment
    // counted below is its own.
    test::FakeBrowserEngine nextRun;
    embedded_web::setEngineForTesting(&nextRun);
    test::await(embedded_web::ensureWebViewEnvironment());
    EXPECT_FALSE(QFile::exists(embedded_web::webViewDataDir() + "/Cookies"));
    EXPECT_FALSE(QFile::exists(embedded_web::wipeMarker()));
    EXPECT_EQ(nextRun.environmentsCreated, 1);
    // nextRun is destroyed when this body ends, before TearDown runs, so the pointer must go back
    // to the fixture's engine.
    embedded_web::setEngineForTesting(&engine);
}

TEST_F(EmbeddedWebTest, AScriptThatFailsAlsoLeavesTheMarker)
{
    test::await(embedded_web::ensureWebViewEnvironment());
    engine.loadsFinish = true;
    QCoro::Task<void> clearing = embedded_web::clearEmbeddedSessions();
    // The end of the load is only queued and cannot run before the await below, so the error is in
    // place by the time the script is run.
    engine.open.front()->scriptError = QStringLiteral("page crashed");
    test::await(std::move(clearing));
    EXPECT_TRUE(QFile::exists(embedded_web::wipeMarker()));
    EXPECT_TRUE(logged("clear embedded storage: page crashed"));
}

TEST_F(EmbeddedWebTest, AMarkerWithoutAFolderIsRemovedAndTheEnvironmentCreated)
{
    // Nothing has created the parent folder yet in this test, and opening the marker for writing
    // would fail without it.
    QDir().mkpath(QFileInfo(embedded_web::wipeMarker()).absolutePath());
    QFile marker(embedded_web::wipeMarker());
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("1");
    marker.close();
    test::await(embedded_web::ensureWebViewEnvironment());
    // With no folder to wipe, the wipe counts as done; a marker left here would cause another one
    // at the next start.
    EXPECT_FALSE(QFile::exists(embedded_web::wipeMarker()));
    EXPECT_EQ(engine.environmentsCreated, 1);
}

TEST_F(EmbeddedWebTest, QuittingClosesEveryBrowserEvenWhenOneFails)
{
    std::vector<int> closedOrder;
    embedded_web::addLiveWebview([&]() -> QCoro::Task<void> {
        closedOrder.push_back(1);
        throw std::runtime_error("close failed");
        // Never reached, but its presence makes the lambda a coroutine, so the exception is kept
        // in the task and surfaces when that is awaited, not at the call.
        co_return;
    });
    embedded_web::addLiveWebview([&]() -> QCoro::Task<void> {
        closedOrder.push_back(2);
        co_return;
    });
    test::await(embedded_web::disposeLiveWebviews());
    // Browsers are closed in the order they were added, and the second gets its turn although the
    // first threw.
    EXPECT_EQ(closedOrder, (std::vector<int>{1, 2}));
    EXPECT_EQ(embedded_web::liveWebviewCount(), 0);
}

TEST_F(EmbeddedWebTest, AQuitDuringClearingClosesTheHiddenBrowser)
{
    platform::ScopedFakeClock clock;
    test::await(embedded_web::ensureWebViewEnvironment());
    engine.loadsFinish = false;
    QCoro::Task<void> clearing = embedded_web::clearEmbeddedSessions();
    // The clearing is still waiting for its page here, and its browser is registered as live, so
    // the quit closes it.
    test::await(embedded_web::disposeLiveWebviews());
    EXPECT_EQ(engine.closed, 1);
    // The fake clock has to be moved by hand, so this ends the time limit for a clearing that
    // still waits on the page.
    clock.clock.advance(embedded_web::kClearLoadLimitMs);
    test::await(std::move(clearing));
    // The browser deleted itself when the quit closed it, so a second close by the clearing would
    // touch a dead object.
    EXPECT_EQ(engine.closed, 1); // closed once only
    EXPECT_TRUE(QFile::exists(embedded_web::wipeMarker()));
}

TEST(BrowserLibraryTest, TheWebEngineLibraryLoadsOnDemand)
{
    const QString path = QStringLiteral(TAVIO_DATA_DIR_FOR_TESTS) + QStringLiteral("/browser.so");
    if (!QFile::exists(path))
        GTEST_SKIP() << "browser.so was not built (no QtWebEngine)";
    // Without a test engine, engine() turns to the library, so the path must be set before it is
    // called.
    embedded_web::setEngineForTesting(nullptr);
    embedded_web::setLibraryPath(path);
    web::BrowserEngine* engine = embedded_web::engine();
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(engine->version().isEmpty());
    // Loading the library does not create an environment; that remains a separate step.
    EXPECT_FALSE(engine->hasEnvironment());
}

// The web engine's library is loaded while the program's window is already
// on screen, and only then gets its shared OpenGL context; its page must
// still reach the screen. Needs a real X server (the offscreen platform has
// no OpenGL): the test "media_web_x11" runs it under Xvfb.
TEST(BrowserLibraryTest, APageRendersInAShownWindowWhenTheLibraryLoadsLate)
{
    const QString path = QStringLiteral(TAVIO_DATA_DIR_FOR_TESTS) + QStringLiteral("/browser.so");
    if (!QFile::exists(path))
        GTEST_SKIP() << "browser.so was not built (no QtWebEngine)";
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X server; runs as media_web_x11";
    EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr); // nothing made it at start

    QWidget window;
    window.setWindowTitle(QStringLiteral("late web engine"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(320, 240);
    window.show();
    // The window must really be on screen before the library is loaded, or the late case would not
    // be tested.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    embedded_web::setEngineForTesting(nullptr);
    embedded_web::setLibraryPath(path);
    web::BrowserEngine* engine = embedded_web::engine();
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(QOpenGLContext::globalShareContext(), nullptr);

    QTemporaryDir data;
    QString error;
    // An environment that already exists in this process is reused; createEnvironment() is called
    // only if there is none.
    ASSERT_TRUE(engine->hasEnvironment() || engine->createEnvironment(data.path(), &error)) << error.toStdString();
    web::EmbeddedBrowser* browser = engine->createBrowser();
    ASSERT_NE(browser, nullptr);
    bool loaded = false;
    web::EmbeddedBrowser::Events events;
    // Once a load has ended, the flag stays true even if another one starts. The events are set
    // before load(), so no report is missed.
    events.loadingChanged = [&](bool loading) { loaded = loaded || !loading; };
    browser->setEvents(events);
    layout->addWidget(browser->widget());
    browser->widget()->show();
    // %23 stands for #, which unescaped would cut the address off as a fragment. The colour is the
    // one looked for below.
    browser->load(QUrl(QStringLiteral("data:text/html,<html><body style='margin:0;background:%2300c040'></body></html>")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return loaded; }, 60000));

    // What the window shows on the X server, not what the view believes.
    const QColor green(0x00, 0xc0, 0x40);
    QColor seen;
    const bool rendered = QTest::qWaitFor(
        [&] {
            // Reads the middle pixel, (160, 120) in a 320 by 240 shot; the layout has no margins,
            // so the page covers it. A null shot gives an invalid colour, which is not green, so
            // the wait goes on.
            const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
            seen = shot.isNull() ? QColor() : shot.pixelColor(shot.width() / 2, shot.height() / 2);
            return seen == green;
        },
        60000);
    EXPECT_TRUE(rendered) << "the window showed " << seen.name().toStdString();

    bool closed = false;
    browser->close([&] { closed = true; });
    // The callback writes to a local variable, so the test waits for it before leaving the scope.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 10000));
}

} // namespace
