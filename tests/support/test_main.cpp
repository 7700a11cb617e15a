// The main() of every test binary that links `testsupport`: one QApplication
// for the whole binary, on the offscreen platform unless told otherwise.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEvent>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings, caches and app data go under ~/.qttest, never the user's own.
    // CTest runs many tests of one binary at once, each in its own process:
    // with one shared home they would see each other's settings, tokens and
    // web view folder, so every process gets a home of its own.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavio-test-home-XXXXXX"));
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Requests stopped when a test's objects went resume their awaiting code
    // in a later turn; let those turns run (and deferred deletions happen) so
    // the leak check at exit sees only what was really lost.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return result;
}
