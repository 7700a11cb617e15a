/*
 * Runs coroutines that nobody awaits: spawnLater() queues the start, spawn() wraps the task, and
 * runLogged() awaits it and turns an exception into a warning.
 */
#include "base/async.h"

#include <QDebug>
#include <QMetaObject>
#include <QObject>

#include <exception>

namespace async {
namespace {

QCoro::Task<> runLogged(QCoro::Task<> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qWarning().noquote() << what << "failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << what << "failed: unknown error";
    }
}

} // namespace

void spawn(QCoro::Task<> task, QString what)
{
    // The wrapper catches everything, so dropping its handle loses nothing.
    runLogged(std::move(task), std::move(what));
}

// Qt drops the queued call when context is destroyed first; start() then never runs and no task is
// created.
void spawnLater(QObject* context, std::function<QCoro::Task<>()> start, QString what)
{
    QMetaObject::invokeMethod(
        context, [start = std::move(start), what = std::move(what)] { spawn(start(), what); }, Qt::QueuedConnection);
}

} // namespace async
