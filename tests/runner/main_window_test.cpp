// The main window hosting a small stand-in application library in-process.
#include "bell.h"
#include "main_window.h"
#include "patience.h"
#include "platform/system_theme.h"
#include "recorded_title_bar.h"
#include "toast_stack.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

using runner::AppProject;
using runner::MainWindow;

namespace {

// The path becomes a QString of its own, so a caller may pass a pointer into a temporary byte
// array that dies at the end of the calling statement.
AppProject projectAt(const char* dataDir, QStringList args = {})
{
    AppProject p;
    p.dataDir = QString::fromUtf8(dataDir);
    p.arguments = std::move(args);
    return p;
}

// The stand-in library's test hooks.
void setVeto(bool veto)
{
    // Loading the file the window hosts reaches the same image in memory, so the flag set here is
    // the one the running application reads. QLibrary's destructor does not unload it, so the flag
    // outlasts this function.
    QLibrary lib(QString::fromUtf8(FAKE_APP_DATA) + "/app.so");
    ASSERT_TRUE(lib.load());
    auto fn = reinterpret_cast<void (*)(int)>(lib.resolve("fake_app_set_veto"));
    ASSERT_NE(fn, nullptr);
    fn(veto ? 1 : 0);
}

// A message to the application over the messenger, and its answer: whatever
// the window queued before the message has run once the answer is in. An
// application torn down meanwhile ends the wait too.
::testing::AssertionResult echoed(MainWindow& w)
{
    runner::HostMessenger* messenger = w.host().messenger();
    if (!messenger)
        return ::testing::AssertionFailure() << "no messenger";
    // The flag is shared with the callback because an answer may come after this wait has run out,
    // when a plain local would be gone.
    auto answered = std::make_shared<bool>(false);
    const auto answer = [answered](QByteArray) { *answered = true; };
    if (!messenger->send(QStringLiteral("test/echo"), QByteArray("fence"), answer))
        return ::testing::AssertionFailure() << "the message was not sent";
    // The messenger is asked for afresh on each pass, since teardown turns it to null. The wait
    // can therefore end in two ways without a timeout, and the check below tells them apart.
    if (!QTest::qWaitFor([&] { return *answered || !w.host().messenger(); }, kRunnerPatienceMs))
        return ::testing::AssertionFailure() << "no answer within " << kRunnerPatienceMs << " ms";
    if (!*answered)
        return ::testing::AssertionFailure() << "the application was torn down before it answered";
    return ::testing::AssertionSuccess();
}

TEST(MainWindow, IsNamedAndHiddenUntilTheFirstFrameThenShown)
{
    MainWindow w(projectAt(FAKE_APP_DATA), false);
    ASSERT_TRUE(w.create(QRect(10, 10, 1360, 860)));
    EXPECT_EQ(w.objectName(), QStringLiteral("TAVIO_MAIN_WINDOW"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tavio"));
    EXPECT_EQ(w.minimumSize(), QSize(720, 520));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.firstFrameSeen());
    // The spy is attached after create() but before the event loop runs again. QSignalSpy::wait()
    // only reacts to signals that arrive during the wait, so letting events run in between could
    // lose the one frame signal and time out.
    QSignalSpy frames(&w, &MainWindow::firstFrame);
    ASSERT_TRUE(frames.wait(kRunnerPatienceMs));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(frames.count(), 1);
    // The application's view fills the window.
    EXPECT_NE(w.findChild<QWidget*>(QStringLiteral("fake_root")), nullptr);
}

TEST(MainWindow, StaysHiddenAfterTheFirstFrameWhenAutostarted)
{
    MainWindow w(projectAt(FAKE_APP_DATA), true);
    ASSERT_TRUE(w.create(QRect(10, 10, 1360, 860)));
    QSignalSpy frames(&w, &MainWindow::firstFrame);
    ASSERT_TRUE(frames.wait(kRunnerPatienceMs));
    // A hidden window proves little right after the frame signal, as a show could still be queued.
    // The answered echo closes that gap before the check.
    ASSERT_TRUE(echoed(w));
    EXPECT_FALSE(w.isVisible());
}

// A bell whose player only counts how often it was made and rung.
struct CountingBell {
    int made = 0;
    int rings = 0;
    // Two nested functions: the outer one runs when the bell needs its player, the inner one at
    // each ring. Both hold a pointer to this object, so it must outlive the bell and the window
    // that is given the bell.
    std::unique_ptr<runner::Bell> make()
    {
        return runner::Bell::onDemand([this]() -> runner::Bell::Player {
            ++made;
            return [this] { ++rings; };
        });
    }
};

TEST(MainWindow, TheBellsPlayerIsMadeAtTheFirstRingAndRingsAtOnce)
{
    // Shown or started hidden: the first picture comes and goes without the
    // player; the first card with sound makes it and plays in the same call.
    for (const bool autostart : {false, true}) {
        SCOPED_TRACE(autostart ? "hidden start" : "shown");
        CountingBell bell;
        MainWindow w(projectAt(FAKE_APP_DATA), autostart);
        w.setBell(bell.make());
        ASSERT_TRUE(w.create(QRect(10, 10, 1360, 860)));
        QSignalSpy painted(&w, &MainWindow::firstPainted);
        ASSERT_TRUE(painted.wait(kRunnerPatienceMs));
        EXPECT_EQ(w.isVisible(), !autostart);
        EXPECT_EQ(bell.made, 0);
        ASSERT_NE(w.toastStack(), nullptr);
        w.toastStack()->show("a", QStringLiteral("Room 12"), QStringLiteral("Towels"), false);
        EXPECT_EQ(bell.made, 0) << "a silent card makes no player";
        w.toastStack()->show("b", QStringLiteral("Room 14"), QStringLiteral("Towels"), true);
        EXPECT_EQ(bell.made, 1);
        EXPECT_EQ(bell.rings, 1);
    }
}

TEST(MainWindow, TheWindowIconHoldsEverySizeTheProgramShips)
{
    // The stand-in library beside the program's own icon files.
    const QString shipped = QString::fromUtf8(TAVIO_DATA_DIR) + QStringLiteral("/app_assets/assets/icon/app_icons");
    QTemporaryDir data;
    ASSERT_TRUE(QDir().mkpath(data.path() + QStringLiteral("/app_assets/assets/icon")));
    ASSERT_TRUE(QFile::link(QString::fromUtf8(FAKE_APP_DATA) + QStringLiteral("/app.so"),
                            data.path() + QStringLiteral("/app.so")));
    ASSERT_TRUE(QFile::link(shipped, data.path() + QStringLiteral("/app_assets/assets/icon/app_icons")));
    QList<QSize> expected;
    for (const QString& file : QDir(shipped).entryList({QStringLiteral("*.png")}, QDir::Files)) {
        // The file name is read as the side in pixels: "48.png" gives a size of 48 by 48. A name
        // that is not a number converts to 0, and the 0 by 0 entry then shows up in the
        // comparison.
        const int side = QFileInfo(file).completeBaseName().toInt();
        expected << QSize(side, side);
    }
    ASSERT_GE(expected.size(), 2);

    MainWindow w(projectAt(data.path().toUtf8().constData()), false);
    ASSERT_TRUE(w.create(QRect(10, 10, 1360, 860)));
    QList<QSize> sizes = w.windowIcon().availableSizes();
    const auto bySide = [](const QSize& a, const QSize& b) { return a.width() < b.width(); };
    // Both lists need one order before they can be compared. The folder listing goes by name,
    // which puts "128" ahead of "16", while sorting by width gives 16, then 128.
    std::sort(sizes.begin(), sizes.end(), bySide);
    std::sort(expected.begin(), expected.end(), bySide);
    EXPECT_EQ(sizes, expected);
}

TEST(MainWindow, CannotBeMadeSmallerThanItsMinimum)
{
    MainWindow w(projectAt(FAKE_APP_DATA), false);
    ASSERT_TRUE(w.create(QRect(10, 10, 1360, 860)));
    w.resize(300, 200);
    EXPECT_GE(w.width(), 720);
    EXPECT_GE(w.height(), 520);
}

TEST(MainWindow, FailsWhenTheLibraryCannotBeHosted)
{
    struct Case {
        const char* name;
        const char* dataDir;
        runner::AppHost::Failure failure;
    };
    const Case cases[] = {
        {"missing library", "/nonexistent/tavio/data", runner::AppHost::Failure::LibraryMissing},
        {"no entry symbol", NO_ENTRY_DATA, runner::AppHost::Failure::SymbolMissing},
        {"other interface version", BAD_VERSION_DATA, runner::AppHost::Failure::WrongVersion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow w(projectAt(c.dataDir), false);
        EXPECT_FALSE(w.create(QRect(10, 10, 1360, 860)));
        EXPECT_EQ(w.host().failure(), c.failure);
        EXPECT_FALSE(w.isVisible());
    }
}

TEST(MainWindow, ApplicationCanVetoTheCloseOtherwiseTheWindowEnds)
{
    MainWindow w(projectAt(FAKE_APP_DATA), false);
    ASSERT_TRUE(w.create(QRect(10, 10, 1360, 860)));
    QSignalSpy frames(&w, &MainWindow::firstFrame);
    ASSERT_TRUE(frames.wait(kRunnerPatienceMs));
    QSignalSpy ended(&w, &MainWindow::destroyedByClose);

    setVeto(true);
    w.close();
    // The application's verdict comes after close() has returned, as the wait for destroyedByClose
    // further down also shows, so checking at once would prove nothing.
    ASSERT_TRUE(echoed(w));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ended.count(), 0);

    setVeto(false);
    w.close();
    ASSERT_TRUE(ended.wait(kRunnerPatienceMs));
    EXPECT_FALSE(w.isVisible());
    // The application is gone: its view left the window with it.
    EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("fake_root")), nullptr);
}

TEST(MainWindow, MessagesReachTheApplicationAndRepliesComeBackLater)
{
    MainWindow w(projectAt(FAKE_APP_DATA), true);
    ASSERT_TRUE(w.create(QRect(10, 10, 1360, 860)));
    ASSERT_NE(w.host().messenger(), nullptr);
    QByteArray reply;
    bool replied = false;
    w.host().messenger()->send(QStringLiteral("test/echo"), QByteArray("ping"), [&](QByteArray r) {
        reply = r;
        replied = true;
    });
    EXPECT_FALSE(replied); // never inside the sender's call
    ASSERT_TRUE(QTest::qWaitFor([&] { return replied; }, kRunnerPatienceMs));
    EXPECT_EQ(reply, QByteArray("ping"));

    bool unknownReplied = false;
    // Filled beforehand, so that the emptiness checked below can only come from the reply itself.
    QByteArray unknown("x");
    w.host().messenger()->send(QStringLiteral("no/such/channel"), QByteArray("ping"), [&](QByteArray r) {
        unknown = r;
        unknownReplied = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return unknownReplied; }, kRunnerPatienceMs));
    EXPECT_TRUE(unknown.isEmpty()); // not implemented
}

TEST(MainWindow, ARaiseRestoresAMinimisedWindow)
{
    MainWindow w(projectAt(FAKE_APP_DATA), true);
    ASSERT_TRUE(w.create(QRect(10, 10, 1360, 860)));
    QSignalSpy frames(&w, &MainWindow::firstFrame);
    ASSERT_TRUE(frames.wait(kRunnerPatienceMs));
    EXPECT_FALSE(w.isVisible());
    w.raiseFromSecondInstance();
    EXPECT_TRUE(w.isVisible());
    // Qt counts a minimised window as visible, so isVisible() cannot tell the two apart and the
    // checks from here on ask isMinimized(). The raise before this covered the other case, a
    // window not shown so far.
    w.showMinimized();
    EXPECT_TRUE(w.isMinimized());
    w.raiseFromSecondInstance();
    EXPECT_FALSE(w.isMinimized());
}

} // namespace

namespace {

// A theme whose answer the test sets by hand, in three states: dark, light, or empty when the
// setting cannot be read. It starts out empty.
class ScriptedSystemTheme final : public platform::SystemTheme {
public:
    std::optional<bool> dark;
    std::optional<bool> prefersDark() const override { return dark; }
    void change(std::optional<bool> value)
    {
        // The value is stored before the signal goes out, because a listener that asks
        // prefersDark() from its slot must get the new answer.
        dark = value;
        emit changed();
    }
};

TEST(MainWindow, TitleBarFollowsTheUsersAppThemeWhenItCanBeRead)
{
    MainWindow w(projectAt(FAKE_APP_DATA), true);
    auto theme = std::make_unique<ScriptedSystemTheme>();
    // Ownership moves to the window on the next line, so this plain pointer is the test's
    // remaining way to script the theme and is good only while the window keeps it.
    ScriptedSystemTheme* system = theme.get();
    w.setSystemTheme(std::move(theme));
    ASSERT_TRUE(w.create(QRect(10, 10, 1360, 860)));
    // Unreadable at creation: the title bar keeps the desktop's default.
    EXPECT_FALSE(w.property(platform::kDarkTitleBarProperty).isValid());

    system->change(true);
    EXPECT_EQ(w.property(platform::kDarkTitleBarProperty), QVariant(true));
    system->change(false);
    EXPECT_EQ(w.property(platform::kDarkTitleBarProperty), QVariant(false));
    // An unreadable setting after a known one keeps the last value: false stays false, rather than
    // going back to the unset property that an unreadable start leaves.
    system->change(std::nullopt);
    EXPECT_EQ(w.property(platform::kDarkTitleBarProperty), QVariant(false));
}

} // namespace
