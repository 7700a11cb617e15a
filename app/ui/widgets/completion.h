#pragma once
// A result that arrives later (a dialog's answer, a page's result), awaited
// by a coroutine without a nested event loop. The awaiting coroutine is
// resumed on a later turn of the event loop, never inside the call that
// completes it, so the widget that answered can finish closing first.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QMetaObject>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

template <typename T>
class Completion {
    struct State {
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
        std::vector<std::function<void(const T&)>> callbacks;
    };

public:
    Completion() : m_state(std::make_shared<State>()) {}

    bool isDone() const { return m_state->value.has_value(); }
    const std::optional<T>& value() const { return m_state->value; }

    // The first completion wins; later ones are ignored.
    void complete(T value) const
    {
        if (m_state->value)
            return;
        m_state->value = std::move(value);
        auto waiters = std::move(m_state->waiters);
        auto callbacks = std::move(m_state->callbacks);
        m_state->waiters.clear();
        m_state->callbacks.clear();
        if (waiters.empty() && callbacks.empty())
            return;
        auto state = m_state;
        auto resume = [state, waiters = std::move(waiters), callbacks = std::move(callbacks)] {
            for (const auto& cb : callbacks)
                cb(*state->value);
            for (auto h : waiters)
                h.resume();
        };
        if (QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), resume, Qt::QueuedConnection);
        else
            resume();
    }

    // A callback run (on a later turn) once the value is there.
    void then(std::function<void(const T&)> fn) const
    {
        if (m_state->value) {
            auto state = m_state;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [state, fn = std::move(fn)] { fn(*state->value); },
                Qt::QueuedConnection);
            return;
        }
        m_state->callbacks.push_back(std::move(fn));
    }

    auto operator co_await() const
    {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->value.has_value(); }
            void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
            T await_resume() { return *state->value; }
        };
        return Awaiter{m_state};
    }

    // The same as a task, for callers that keep or combine tasks.
    QCoro::Task<T> task() const { co_return co_await *this; }

private:
    std::shared_ptr<State> m_state;
};

} // namespace ui
