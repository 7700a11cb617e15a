/*
 * Moves a value to its target in timed frames: start() records the run and steps at once, then
 * frame() re-arms the single timer until progress() reaches 1.
 */
#include "ui/widgets/tween.h"

#include "ui/theme.h"

#include <algorithm>
#include <utility>

namespace ui {

void Tween::start(double from, Target to, int ms, QEasingCurve curve, Step step, std::function<void()> done)
{
    stop();
    m_from = from;
    m_to = std::move(to);
    m_ms = theme::animMs(ms);
    m_curve = std::move(curve);
    m_step = std::move(step);
    m_done = std::move(done);
    m_startMs = m_clock->monotonicMs();
    // Set before frame(), because progress() answers 1 for an idle tween and the run would end on
    // its first step.
    m_running = true;
    frame();
}

void Tween::stop()
{
    ++m_run;
    m_timer.stop();
    m_running = false;
}

double Tween::progress() const
{
    if (!m_running || m_ms <= 0)
        return 1.0;
    return std::clamp(double(m_clock->monotonicMs() - m_startMs) / m_ms, 0.0, 1.0);
}

void Tween::frame()
{
    const double p = progress();
    const double to = m_to();
    const int run = m_run;
    if (m_step)
        m_step(m_from + (to - m_from) * m_curve.valueForProgress(p));
    if (run != m_run)
        return;
    if (p < 1.0) {
        // The last frame falls on the end itself.
        const std::int64_t left = m_startMs + m_ms - m_clock->monotonicMs();
        // With 5 ms left it waits 5, not 16; at least 1 when the step itself outlasted the run.
        m_timer.start(std::clamp<std::int64_t>(left, 1, kFrameMs), [this] { frame(); });
        return;
    }
    m_running = false;
    // Taken out first: done may start the next run.
    if (auto done = std::exchange(m_done, {}))
        done();
}

} // namespace ui
