#pragma once
// Optimistic changes with one change on its way per target.
//
// A screen that lets staff flip something the server keeps (a line's
// status, an item's availability, a switch) shows the new value at once and
// sends it; this helper holds the rules every such screen shares:
// - one change per target (a line, an order, a switch) is on its way at a
//   time; targets are independent of each other;
// - a change asked for while its target has one on the way is dropped,
//   waits for its turn with only the newest waiting one kept, or waits in
//   line behind every other, as the caller chooses for the whole set of
//   targets (WhileBusy);
// - a refused change rolls back to what the server is taken to hold, but
//   only while the target still shows the value this change set: newer data
//   from the server (a reload after a live tick) that replaced it stays.
//
// The caller owns the values and says how to read and show them: read(key)
// gives the value shown now (none when the target is not shown), write(key,
// value) shows a value (the caller redraws there). A change is sent by the
// closure the caller passes with it, which raises when the server refuses.
// Values are compared with ==.
//
//   OptimisticChanges<qint64, qint64> lines(changes::WhileBusy::Drop, readStatus, showStatus);
//   OptimisticChanges<qint64, qint64>::Send send = [=] { return sendStatus(lineId, 4); };
//   QCoro::Task<changes::Result> change = lines.change(lineId, 4, std::move(send));
//   const changes::Result r = co_await std::move(change);
//   if (r.failed()) ... tell the user
//
// (The closure and the task are named before the co_await: GCC 12 destroys
// twice a temporary with a destructor made inside a co_await expression
// that finishes without suspending, as a dropped change does.)
//
// Everything runs on the event loop's thread. A change's task may outlive
// the helper (and its owner): after the helper is gone nothing is read,
// shown or rolled back, changes waiting for their turn end Abandoned, and
// the one on its way ends with the server's answer. Callers still check
// their own lifetime after awaiting change(), as after any await.
#include <QCoreApplication>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSet>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace changes {

// What a change asked for while its target has one on its way does.
enum class WhileBusy {
    // Refused at once: nothing is shown or sent (a status menu whose choice
    // must not race the one before).
    Drop,
    // Shown at once and sent when the change before it has its answer; a
    // newer one replaces it unsent (a switch flipped twice sends its last
    // position).
    KeepNewest,
    // Shown at once and sent in its turn, after every change of its target
    // asked for before it; none is replaced or skipped, not even one that
    // sets the value already shown (a setting the user saves always reaches
    // the server, and each save has its own answer to tell).
    Queue,
};

enum class Outcome {
    Done,       // the server took it
    Failed,     // the server refused it: error is set, rolledBack tells what came back
    Dropped,    // its target had a change on its way (WhileBusy::Drop): nothing shown or sent
    Superseded, // a newer change of its target replaced it before it was sent (not with Queue)
    Unchanged,  // the target already held the value: nothing sent (not with Queue)
    Gone,       // the target is not shown: nothing sent
    Abandoned,  // the helper went away before this change's turn came
};

struct Result {
    Outcome outcome = Outcome::Done;
    std::exception_ptr error;
    // The value from before came back on screen (only with Failed).
    bool rolledBack = false;

    bool ok() const { return outcome == Outcome::Done; }
    bool failed() const { return outcome == Outcome::Failed; }

    static Result of(Outcome outcome, std::exception_ptr error = nullptr)
    {
        Result r;
        r.outcome = outcome;
        r.error = std::move(error);
        return r;
    }
};

} // namespace changes

template <typename Key, typename Value>
class OptimisticChanges final {
public:
    using Read = std::function<std::optional<Value>(const Key& key)>;
    using Write = std::function<void(const Key& key, const Value& value)>;
    using Send = std::function<QCoro::Task<void>()>;

    OptimisticChanges(changes::WhileBusy whileBusy, Read read, Write write)
        : m_core(std::make_shared<Core>(whileBusy, std::move(read), std::move(write)))
    {
    }
    ~OptimisticChanges()
    {
        m_core->gone = true;
        for (Lane& lane : m_core->lanes)
            for (std::shared_ptr<Turn>& turn : std::exchange(lane.waiting, {}))
                settle(std::move(turn), changes::Outcome::Abandoned);
    }
    OptimisticChanges(const OptimisticChanges&) = delete;
    OptimisticChanges& operator=(const OptimisticChanges&) = delete;

    // Shows value for key at once and sends it with send, or drops or queues
    // it while key has a change on its way. The task ends when this change's
    // fate is known; it never raises.
    QCoro::Task<changes::Result> change(Key key, Value value, Send send)
    {
        return run(m_core, std::move(key), std::move(value), std::move(send));
    }

    // key has a change on its way (or waiting for its turn).
    bool busy(const Key& key) const { return m_core->lanes.contains(key); }
    bool anyBusy() const { return !m_core->lanes.isEmpty(); }
    QSet<Key> busyKeys() const
    {
        QSet<Key> keys;
        for (auto it = m_core->lanes.cbegin(); it != m_core->lanes.cend(); ++it)
            keys.insert(it.key());
        return keys;
    }

private:
    // A change waiting for its target's lane: resumed with Done when its
    // turn comes (it then sends), else with why it never will.
    struct Turn {
        Value value;
        Send send;
        std::optional<changes::Outcome> verdict;
        std::coroutine_handle<> waiter;
    };
    struct Lane {
        // What the server is taken to hold: the value shown before the
        // lane's first change, then each accepted one. Refusals go back to it.
        Value confirmed;
        // The value of the change on its way.
        Value sending;
        // The changes waiting for their turn, oldest first (more than one
        // only with Queue).
        QList<std::shared_ptr<Turn>> waiting;
    };
    struct Core {
        Core(changes::WhileBusy w, Read r, Write wr) : whileBusy(w), read(std::move(r)), write(std::move(wr)) {}
        changes::WhileBusy whileBusy;
        Read read;
        Write write;
        QHash<Key, Lane> lanes; // a key is here while it is busy
        bool gone = false;
    };

    // The turn by plain pointer (the caller's shared one keeps it alive): a
    // temporary with a destructor inside a co_await expression is destroyed
    // twice by this compiler (GCC 12).
    struct TurnAwaiter {
        Turn* turn;
        bool await_ready() const noexcept { return turn->verdict.has_value(); }
        void await_suspend(std::coroutine_handle<> h) { turn->waiter = h; }
        changes::Outcome await_resume() const { return *turn->verdict; }
    };

    // The waiting change learns its verdict on a later turn of the event
    // loop, never inside the call that settles it: that call is still in
    // the middle of its own lane's bookkeeping.
    static void settle(std::shared_ptr<Turn> turn, changes::Outcome verdict)
    {
        if (turn->verdict)
            return;
        turn->verdict = verdict;
        const std::coroutine_handle<> waiter = std::exchange(turn->waiter, nullptr);
        if (!waiter)
            return;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        else
            waiter.resume();
    }

    // By value throughout: the helper may be gone when an await returns.
    static QCoro::Task<changes::Result> run(std::shared_ptr<Core> core, Key key, Value value, Send send)
    {
        using changes::Outcome;
        if (core->gone)
            co_return changes::Result::of(Outcome::Abandoned);
        if (core->lanes.contains(key)) {
            if (core->whileBusy == changes::WhileBusy::Drop)
                co_return changes::Result::of(Outcome::Dropped);
            Lane& lane = core->lanes[key];
            if (core->whileBusy != changes::WhileBusy::Queue)
                for (std::shared_ptr<Turn>& older : std::exchange(lane.waiting, {}))
                    settle(std::move(older), Outcome::Superseded);
            auto turn = std::make_shared<Turn>(Turn{value, std::move(send), std::nullopt, {}});
            lane.waiting.append(turn);
            core->write(key, value);
            const Outcome verdict = co_await TurnAwaiter{turn.get()};
            if (verdict != Outcome::Done)
                co_return changes::Result::of(verdict);
            if (core->gone)
                co_return changes::Result::of(Outcome::Abandoned);
            send = std::move(turn->send);
            Lane& mine = core->lanes[key];
            mine.sending = value;
            // The change before took this very value: nothing left to send.
            if (core->whileBusy != changes::WhileBusy::Queue && mine.confirmed == value) {
                handOver(*core, key);
                co_return changes::Result::of(Outcome::Unchanged);
            }
        } else {
            const std::optional<Value> before = core->read(key);
            if (!before)
                co_return changes::Result::of(Outcome::Gone);
            if (*before == value && core->whileBusy != changes::WhileBusy::Queue)
                co_return changes::Result::of(Outcome::Unchanged);
            // In the lanes before it is shown: a change asked for from inside
            // write() finds the target busy.
            core->lanes.insert(key, Lane{*before, value, {}});
            core->write(key, value);
        }

        std::exception_ptr failure;
        try {
            co_await send();
        } catch (...) {
            failure = std::current_exception();
        }
        changes::Result result = changes::Result::of(failure ? Outcome::Failed : Outcome::Done, failure);
        if (core->gone)
            co_return result;
        Lane& lane = core->lanes[key];
        if (!failure) {
            lane.confirmed = value;
        } else if (lane.waiting.isEmpty()) {
            // A waiting change shows its own value and carries the user's
            // newest wish; without one, only this change's own value goes
            // back, never data that replaced it meanwhile.
            const std::optional<Value> shown = core->read(key);
            const Value confirmed = lane.confirmed; // write() may add lanes and move this one
            if (shown && *shown == value && !(confirmed == value)) {
                core->write(key, confirmed);
                result.rolledBack = true;
            }
        }
        handOver(*core, key);
        co_return result;
    }

    // The lane passes to its waiting change, or is free again.
    static void handOver(Core& core, const Key& key)
    {
        Lane& lane = core.lanes[key];
        if (!lane.waiting.isEmpty())
            settle(lane.waiting.takeFirst(), changes::Outcome::Done);
        else
            core.lanes.remove(key);
    }

    std::shared_ptr<Core> m_core;
};
