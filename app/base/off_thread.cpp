#include "base/off_thread.h"

#include <QThreadPool>

#include <atomic>

namespace offthread {
namespace {

std::atomic<quint64> g_started{0};

} // namespace

quint64 startedJobs() { return g_started.load(); }

void start(QRunnable* job)
{
    // A pool of our own, owned by the application: its end waits for the
    // work still running, whose results then find no receiver.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(2);
    }
    ++g_started;
    pool->start(job);
}

} // namespace offthread
