// The main() of every test binary that links `testsupport`: one QApplication
// for the whole binary, on the offscreen platform unless told otherwise.
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Restarts the quiet timer at every event but its own ticks.
class QuietWatch final : public QObject {
public:
    explicit QuietWatch(QTimer* quiet) : m_quiet(quiet) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_quiet)
            m_quiet->start();
        return QObject::eventFilter(watched, event);
    }

private:
    QTimer* m_quiet;
};

// Gives every check a home of its own: settings, caches and app data go under
// ~/.qttest, and the checks of one suite share a process. The homes are
// removed when the process ends, since a check's last writes may come after
// it has ended.
class FreshHome final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        auto home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavio-test-home-XXXXXX"));
        if (home->isValid())
            qputenv("HOME", QFile::encodeName(home->path()));
        m_homes.push_back(std::move(home));
    }

private:
    std::vector<std::unique_ptr<QTemporaryDir>> m_homes;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings, caches and app data go under ~/.qttest, never the user's own.
    // CTest runs many suites of one binary at once, each in its own process:
    // with one shared home they would see each other's settings, tokens and
    // web view folder, so every process, and every check in it, gets a home
    // of its own.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavio-test-home-XXXXXX"));
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHome);
    QApplication app(argc, argv);
    // What the libraries queued while the application was made runs before
    // the first check, as it does before the program's first event: the
    // kit's accessible faces take their place ahead of Qt's own then.
    QCoreApplication::sendPostedEvents();
    const int result = RUN_ALL_TESTS();
    // Requests stopped when a test's objects went resume their awaiting code
    // in a later turn; let those turns run (and deferred deletions happen), so
    // that a resumption touching a dead object is caught here and the leak
    // check at exit sees only what was really lost. The wait ends once the
    // loop has been quiet for a while (at most 200 ms): a fixed wait,
    // spinning, took a fifth of each process when every check had its own.
    QEventLoop loop;
    QTimer quiet;
    quiet.setSingleShot(true);
    quiet.setInterval(25);
    QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    QuietWatch watch(&quiet);
    app.installEventFilter(&watch);
    quiet.start();
    loop.exec();
    app.removeEventFilter(&watch);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
