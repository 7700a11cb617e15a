/*
 * Supplies the real clock on top of QTimer, a process-wide pointer that selects the clock in
 * effect, and a timer holding at most one pending callback. Timer ids start at 1, which lets
 * SingleTimer use 0 for idle.
 */
#include "platform/clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

namespace platform {
namespace {

class SystemClock final : public Clock {
public:
    Micros now() const override
    {
        return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    }
    std::int64_t monotonicMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    TimerId schedule(std::int64_t ms, QObject* context, std::function<void()> fn) override
    {
        const TimerId id = ++m_next;
        auto* timer = new QTimer();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QPointer<QObject> ctx = context;
        // A null QPointer alone cannot tell "no context given" from "context destroyed"; only the
        // latter suppresses fn.
        const bool hasContext = context != nullptr;
        m_timers.insert(id, timer);
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, ctx, hasContext, fn = std::move(fn)] {
            // Forgotten before fn runs, so cancelling this id from inside fn does nothing.
            // Deletion is deferred because the timer is still emitting its signal.
            m_timers.remove(id);
            timer->deleteLater();
            if (hasContext && !ctx)
                return;
            fn();
        });
        // QTimer takes an int: negative delays become 0, and longer ones are capped at 2147483647
        // ms, about 24.8 days.
        timer->start(static_cast<int>(std::clamp<std::int64_t>(ms, 0, INT32_MAX)));
        return id;
    }
    void cancel(TimerId id) override
    {
        if (auto* timer = m_timers.take(id)) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    TimerId m_next = 0;
    QHash<TimerId, QTimer*> m_timers;
};

Clock* g_installedClock = nullptr;

} // namespace

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

Clock& Clock::current() { return g_installedClock ? *g_installedClock : system(); }

void Clock::install(Clock* clock) { g_installedClock = clock; }

void SingleTimer::start(std::int64_t ms, std::function<void()> fn)
{
    stop();
    std::weak_ptr<bool> alive = m_alive;
    m_id = m_clock->schedule(ms, nullptr, [this, alive, fn = std::move(fn)] {
        // The weak pointer is checked before any member is touched, in case the callback outlives
        // this timer.
        if (alive.expired())
            return;
        // Cleared first, so fn sees an idle timer and may start it again.
        m_id = 0;
        fn();
    });
}

bool SingleTimer::startIfIdle(std::int64_t ms, std::function<void()> fn)
{
    if (isActive())
        return false;
    start(ms, std::move(fn));
    return true;
}

void SingleTimer::stop()
{
    if (m_id != 0) {
        m_clock->cancel(m_id);
        m_id = 0;
    }
}

} // namespace platform
