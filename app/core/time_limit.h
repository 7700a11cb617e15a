#pragma once
// A task raced against a time limit on platform::Clock: whichever ends first
// decides, and the awaiting coroutine resumes exactly once. The task keeps
// running when the limit wins; what it delivers then is dropped.
#include "platform/clock.h"

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace time_limit {
namespace detail {

// Shared by the task, the timer and the awaiting coroutine, so that the one
// that comes last still finds it valid (and settled).
template <typename T>
struct Race {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool settled = false;
    std::coroutine_handle<> waiter;

    void settle()
    {
        settled = true;
        if (auto waiting = std::exchange(waiter, nullptr))
            waiting.resume();
    }
};

template <typename T>
struct RaceAwaiter {
    std::shared_ptr<Race<T>> race;
    bool await_ready() const noexcept { return race->settled; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { race->waiter = waiting; }
    void await_resume() const noexcept {}
    ~RaceAwaiter() { race->waiter = nullptr; }
};

template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<Race<T>> race)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            if (!race->settled)
                race->settle();
        } else {
            T value = co_await std::move(task);
            if (!race->settled) {
                race->value = std::move(value);
                race->settle();
            }
        }
    } catch (...) {
        if (!race->settled) {
            race->error = std::current_exception();
            race->settle();
        }
    }
}

} // namespace detail

// The task's result, or the exception timedOut() makes when limitMs pass first.
template <typename T>
QCoro::Task<T> within(QCoro::Task<T> task, std::int64_t limitMs, std::function<std::exception_ptr()> timedOut)
{
    auto race = std::make_shared<detail::Race<T>>();
    platform::Clock& clock = platform::Clock::current();
    const platform::TimerId timer = clock.schedule(limitMs, nullptr, [race, timedOut] {
        if (race->settled)
            return;
        race->error = timedOut();
        race->settle();
    });
    detail::runInto<T>(std::move(task), race);
    // Named: GCC 12 destroys a brace-initialised temporary awaiter twice.
    detail::RaceAwaiter<T> awaiter{race};
    co_await awaiter;
    clock.cancel(timer);
    if (race->error)
        std::rethrow_exception(race->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*race->value);
}

} // namespace time_limit
