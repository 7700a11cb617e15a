#pragma once
// A wait that runs the event loop until something is done, bounded in real
// time (the tests have their own in tests/support, which needs GoogleTest).
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace bench {

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace bench
