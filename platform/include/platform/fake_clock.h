#pragma once
// A virtual clock for tests: time stands still until advance() moves it, and
// due callbacks then run in time order (including ones scheduled meanwhile).
#include "platform/clock.h"

#include <map>
#include <utility>

namespace platform {

class FakeClock final : public Clock {
public:
    explicit FakeClock(Micros start = Micros{std::chrono::seconds{1'800'000'000}});

    Micros now() const override { return m_now; }
    std::int64_t monotonicMs() const override { return m_mono; }
    TimerId schedule(std::int64_t ms, QObject* context, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    // Moves time forward by ms, running every callback that falls due, in order.
    void advance(std::int64_t ms);
    // Sets the wall clock without running timers (a system clock jump).
    void setWallTime(Micros t) { m_now = t; }
    std::size_t pending() const { return m_queue.size(); }
    // Milliseconds until the next callback, or -1 when none is pending.
    std::int64_t nextDueIn() const;

private:
    struct Entry {
        TimerId id;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> fn;
    };
    Micros m_now;
    std::int64_t m_mono = 1'000'000;
    TimerId m_next = 0;
    std::multimap<std::pair<std::int64_t, TimerId>, Entry> m_queue;
};

// Installs a FakeClock as Clock::current() for the scope of a test.
class ScopedFakeClock {
public:
    ScopedFakeClock() { Clock::install(&clock); }
    ~ScopedFakeClock() { Clock::install(nullptr); }
    FakeClock clock;
};

} // namespace platform
