#pragma once
// The load of a screen that shows one answer of the server at a time (the
// menu, the rooms, a settings page), not a list paged through: that is
// PagedList, beside this file. Screens copy a load more often than anything
// else, and the copies go wrong in the same few places, so those live here:
// - every load raises a generation; an answer (or failure) that comes back
//   after a newer load began is dropped, and so is one that comes back after
//   the screen's state is gone (the QPointer to the owner is what is checked
//   after the await: the load itself is a member of the owner);
// - loading() holds only until the first answer or failure: a reload keeps
//   what is shown and runs without a spinner (Start::Afresh, for a page that
//   shows nothing while it loads, brings the spinner back and hides the old
//   failure at every load);
// - a failure keeps the last answer in place and is kept as error() until an
//   answer comes; the view decides how to show it (most show it only while
//   there is nothing else to show). It is told through Hooks::failed, when
//   set, only for a load that is not quiet while an earlier answer is shown:
//   an empty screen shows the failure itself, and a reload after a tick fails
//   quietly.
//
// The screen's state owns one, forwards loading() and error(), and keeps its
// own rules in the hooks: what it asks (request), what it takes from an
// answer (apply), and what follows a load that went through (loaded).
//
// The request may outlive the state (the user leaves while it is on its way):
// it must touch nothing of the state after its first await. Write it as a
// call of a coroutine that takes what it needs by value (and the session's
// Api, which outlives every screen), or read the state's fields before the
// first await; read the answer into its record inside the request, so that a
// malformed one fails the load instead of escaping it.
#include "base/async.h"
#include "platform/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

template <typename Answer>
class OneShotLoad {
public:
    enum class Start {
        // A load keeps what is shown, its failure too, until its own answer.
        Keep,
        // A load shows the spinner again and no failure until its answer.
        Afresh,
    };
    struct Hooks {
        // Asks the server and reads the answer; raises when either fails.
        std::function<QCoro::Task<Answer>()> request;
        // Takes in the answer of the newest load, before changed().
        std::function<void(Answer&& answer)> apply;
        // After each whole update.
        std::function<void()> changed;
        // After changed() of a load that went through.
        std::function<void()> loaded = [] {};
        // A failure the user must hear of (see above); none: never told.
        std::function<void(std::exception_ptr)> failed = nullptr;
    };

    OneShotLoad(QObject* owner, Hooks hooks, Start start = Start::Keep)
        : m_owner(owner), m_hooks(std::move(hooks)), m_start(start)
    {
    }

    // Until the first answer or failure (with Start::Afresh: of each load).
    bool loading() const { return m_loading; }
    // The failure of the last load, or null; an answer clears it.
    std::exception_ptr error() const { return m_error; }
    // An answer was taken in once.
    bool answered() const { return m_answered; }
    // Raised by every load; work begun for an older one compares it.
    int generation() const { return m_generation; }
    // Drops the answer of the load on its way (the user changed what it
    // would overwrite); the next load starts afresh.
    void supersede() { ++m_generation; }

    // quiet: a failure is not told (a reload after a tick). Never raises.
    QCoro::Task<> load(bool quiet = false)
    {
        QPointer<QObject> owner(m_owner);
        const int g = ++m_generation;
        if (m_start == Start::Afresh) {
            m_loading = true;
            m_error = nullptr;
            m_hooks.changed();
        }
        // A copy in this frame: the request's own frame refers to it, and
        // the state (with m_hooks) may be gone when the answer comes.
        const std::function<QCoro::Task<Answer>()> request = m_hooks.request;
        std::optional<Answer> answer;
        try {
            answer.emplace(co_await request());
        } catch (...) {
            if (!owner || m_generation != g)
                co_return;
            m_error = std::current_exception();
            m_loading = false;
            m_hooks.changed();
            if (!quiet && m_answered && m_hooks.failed)
                m_hooks.failed(m_error);
            co_return;
        }
        if (!owner || m_generation != g)
            co_return;
        m_error = nullptr;
        m_loading = false;
        m_answered = true;
        m_hooks.apply(std::move(*answer));
        m_hooks.changed();
        m_hooks.loaded();
    }

    // A quiet load `ms` after the last call of a burst; `name` is the load
    // as the log names it when it fails.
    void reloadQuietly(int ms, QString name)
    {
        m_reloadTimer.start(ms, [this, name = std::move(name)] { async::spawn(load(true), name); });
    }

private:
    QObject* m_owner;
    Hooks m_hooks;
    Start m_start;
    platform::SingleTimer m_reloadTimer;

    bool m_loading = true;
    bool m_answered = false;
    std::exception_ptr m_error;
    int m_generation = 0;
};
