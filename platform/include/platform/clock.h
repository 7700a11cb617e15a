#pragma once
// The one source of time for logic that tests must be able to drive.
// Production runs on QTimer and the system clock; tests install a virtual
// clock and advance it, so no test waits in real time for a retry or a
// debounce.
#include <QObject>
#include <QPointer>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>

namespace platform {

using Micros = std::chrono::sys_time<std::chrono::microseconds>;
using TimerId = std::uint64_t;

class Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock time (UTC), to the microsecond.
    virtual Micros now() const = 0;
    // Monotonic milliseconds; only differences are meaningful.
    virtual std::int64_t monotonicMs() const = 0;
    // Runs fn once after ms milliseconds on the GUI thread. When context is
    // given and destroyed before then, fn never runs. Returns an id for cancel().
    virtual TimerId schedule(std::int64_t ms, QObject* context, std::function<void()> fn) = 0;
    // Cancels a pending callback; unknown or already-run ids are ignored.
    virtual void cancel(TimerId id) = 0;

    // The clock in effect: the system clock unless a test installed another.
    static Clock& current();
    // Installs a clock (nullptr restores the system clock). Tests only.
    static void install(Clock* clock);
    static Clock& system();
};

// Awaitable pause on a clock: co_await platform::sleepFor(clock, 2000).
// A coroutine that awaits this must re-check its owner afterwards.
struct SleepAwaiter {
    Clock& clock;
    std::int64_t ms;
    bool await_ready() const noexcept { return ms <= 0; }
    void await_suspend(std::coroutine_handle<> h) const
    {
        clock.schedule(ms, nullptr, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};
inline SleepAwaiter sleepFor(Clock& clock, std::int64_t ms) { return SleepAwaiter{clock, ms}; }
inline SleepAwaiter sleepFor(std::int64_t ms) { return SleepAwaiter{Clock::current(), ms}; }

// One pending callback at a time: start() replaces the pending one. Owned by
// the object whose timer it is; destruction cancels.
class SingleTimer {
public:
    explicit SingleTimer(Clock& clock = Clock::current()) : m_clock(&clock) {}
    ~SingleTimer() { stop(); }
    SingleTimer(const SingleTimer&) = delete;
    SingleTimer& operator=(const SingleTimer&) = delete;

    void start(std::int64_t ms, std::function<void()> fn);
    // Starts only when nothing is pending (a debounce that does not move).
    bool startIfIdle(std::int64_t ms, std::function<void()> fn);
    void stop();
    bool isActive() const { return m_id != 0; }

private:
    Clock* m_clock;
    TimerId m_id = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace platform
