#include "test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace test {

namespace {

// One turn of the event loop that sleeps until something happens, woken at
// least every few milliseconds so predicates on plain values are seen too.
void turn()
{
    QTimer wake;
    wake.start(5);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Objects handed to deleteLater() are not deleted outside exec() otherwise.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

::testing::AssertionResult waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (predicate())
            return ::testing::AssertionSuccess();
        if (deadline.hasExpired())
            return ::testing::AssertionFailure() << "condition not met within " << timeoutMs << " ms";
        turn();
    }
}

::testing::AssertionResult waitQuiet(const std::function<bool()>& idle, int timeoutMs)
{
    // A chain of posted calls (a reply's continuation starting the next
    // request) takes a turn a link.
    constexpr int kQuietTurns = 5;
    QDeadlineTimer deadline(timeoutMs);
    int quiet = 0;
    while (quiet < kQuietTurns) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (idle()) {
            ++quiet;
            continue;
        }
        quiet = 0;
        if (deadline.hasExpired())
            return ::testing::AssertionFailure() << "still busy after " << timeoutMs << " ms";
        turn();
    }
    return ::testing::AssertionSuccess();
}

void drainPosted()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        turn();
}

QString shotsDir()
{
    const QString fromEnv = qEnvironmentVariable("TAVIO_SHOTS");
    return fromEnv.isEmpty() ? QStringLiteral(TAVIO_SHOTS_DEFAULT) : fromEnv;
}

::testing::AssertionResult grabToPng(QWidget* widget, const QString& path)
{
    if (!widget)
        return ::testing::AssertionFailure() << "no widget to grab";
    const QString file = QDir::isAbsolutePath(path) ? path : QDir(shotsDir()).filePath(path);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return ::testing::AssertionFailure() << "cannot create the folder of " << file.toStdString();
    // A widget that was never shown has not laid out its children yet.
    widget->ensurePolished();
    if (QLayout* layout = widget->layout())
        layout->activate();
    const QPixmap pixmap = widget->grab();
    if (pixmap.isNull())
        return ::testing::AssertionFailure() << "the widget rendered nothing (size "
                                             << widget->width() << "x" << widget->height() << ")";
    if (!pixmap.save(file, "PNG"))
        return ::testing::AssertionFailure() << "cannot write " << file.toStdString();
    return ::testing::AssertionSuccess() << file.toStdString();
}

MenuClick chooseFromMenu(QWidget* opener, QMenu* menu, const QVariant& data)
{
    MenuClick result;
    auto clickItem = [menu, data, &result] {
        QPointer<QAction> item;
        for (QAction* a : menu->actions())
            if (a->data() == data)
                item = a;
        if (!item) {
            menu->close();
            return;
        }
        const QPoint at = menu->actionGeometry(item).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        result.clicked = true;
        result.outlived = !item.isNull();
    };
    const QMetaObject::Connection once =
        QObject::connect(menu, &QMenu::aboutToShow, menu, clickItem,
                         static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTest::mouseClick(opener, Qt::LeftButton);
    // A menu that did not open must not click later, into a result gone.
    QObject::disconnect(once);
    return result;
}

} // namespace test
