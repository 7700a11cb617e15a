/*
 * Keeps callbacks in a queue sorted by due time and runs them only from advance(), which moves
 * wall and monotonic time together.
 */
#include "platform/fake_clock.h"

namespace platform {

FakeClock::FakeClock(Micros start) : m_now(start) {}

TimerId FakeClock::schedule(std::int64_t ms, QObject* context, std::function<void()> fn)
{
    const TimerId id = ++m_next;
    const std::int64_t due = m_mono + std::max<std::int64_t>(ms, 0);
    // The id breaks ties, so callbacks due at the same moment run in the order they were
    // scheduled.
    m_queue.emplace(std::make_pair(due, id), Entry{id, context, context != nullptr, std::move(fn)});
    return id;
}

void FakeClock::cancel(TimerId id)
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->second.id == id) {
            m_queue.erase(it);
            return;
        }
    }
}

void FakeClock::advance(std::int64_t ms)
{
    const std::int64_t target = m_mono + std::max<std::int64_t>(ms, 0);
    while (!m_queue.empty() && m_queue.begin()->first.first <= target) {
        // Taken out before it runs, so the callback can freely schedule or cancel others.
        auto node = m_queue.extract(m_queue.begin());
        const std::int64_t due = node.key().first;
        // Each callback sees its own due time: in advance(100), one due after 30 ms runs at +30,
        // and the last 70 are added after the loop.
        m_now += std::chrono::milliseconds(due - m_mono);
        m_mono = due;
        Entry& e = node.mapped();
        if (e.hasContext && !e.context)
            continue;
        e.fn();
    }
    m_now += std::chrono::milliseconds(target - m_mono);
    m_mono = target;
}

std::int64_t FakeClock::nextDueIn() const
{
    if (m_queue.empty())
        return -1;
    return m_queue.begin()->first.first - m_mono;
}

} // namespace platform
