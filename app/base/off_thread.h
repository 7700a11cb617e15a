#pragma once
// Work that grows with what comes from outside (reading a large JSON text of
// the server and building records from it, reading a file the user picked)
// done on a worker thread, so that the window keeps answering. The work is a plain function of its own values: it touches no
// QObject, no widget and nothing of the session. Its result (or its
// exception) comes back on the window thread in a later turn of the event
// loop; what the work captured is destroyed on the worker, so a large JSON
// tree is also freed there.
#include <QCoroTask>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QRunnable>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace offthread {

// Texts of at least this many bytes (about a millisecond of reading and
// building) are read on a worker thread; smaller ones are read at once, where
// the hop would cost more than the reading.
inline constexpr qsizetype kInlineBytes = 64 * 1024;

// Starts a runnable on the workers (at most two threads).
void start(QRunnable* job);
// How many pieces of work have been started on the workers so far.
quint64 startedJobs();

namespace detail {

template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <class Work>
using ResultOf = std::invoke_result_t<Work&>;

template <class Work, class Done>
class Job final : public QRunnable {
public:
    Job(QPointer<QObject> context, Work work, Done done)
        : m_context(std::move(context)), m_work(std::move(work)), m_done(std::move(done))
    {
        setAutoDelete(true);
    }

    void run() override
    {
        auto outcome = std::make_shared<Outcome<ResultOf<Work>>>();
        try {
            outcome->value.emplace(m_work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        // The inputs go here, on the worker.
        { [[maybe_unused]] Work spent = std::move(m_work); }
        // Back through the application object, which outlives every context;
        // whether the context still lives is asked on its own thread.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [context = std::move(m_context), done = std::move(m_done), outcome]() mutable {
                if (context)
                    done(std::move(*outcome));
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<QObject> m_context;
    Work m_work;
    Done m_done;
};

} // namespace detail

// Runs work() on a worker thread; done(Outcome) then runs on the window
// thread, unless context (an object of that thread) is gone by then.
template <class Work, class Done>
void post(QObject* context, Work work, Done done)
{
    start(new detail::Job<Work, Done>(QPointer<QObject>(context), std::move(work), std::move(done)));
}

// Awaits work() run on a worker thread; the coroutine resumes on the
// application's thread with its result, or its exception rethrown.
template <class Work>
auto run(Work work) -> QCoro::Task<detail::ResultOf<Work>>
{
    using T = detail::ResultOf<Work>;
    struct Awaiter {
        Work work;
        detail::Outcome<T> outcome;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h)
        {
            // The frame (and this awaiter in it) waits for the resumption, so
            // the result may be written into it.
            post(QCoreApplication::instance(), std::move(work), [this, h](detail::Outcome<T> done) {
                outcome = std::move(done);
                h.resume();
            });
        }
        T await_resume()
        {
            if (outcome.error)
                std::rethrow_exception(outcome.error);
            return std::move(*outcome.value);
        }
    };
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // such temporaries twice.
    Awaiter awaiter{std::move(work), {}};
    co_return co_await awaiter;
}

} // namespace offthread
