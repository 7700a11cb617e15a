#pragma once
// A value moved from one number to another over a time with an easing
// curve, its frames timed by platform::Clock: a test drives it with the
// virtual clock like any other timer, and sees every frame. With the kit's
// animations off it reaches its end at once.
//
// The target may move while it runs (a list whose rows get measured on the
// way): `to` is asked again at every frame, so the last frame lands on where
// the target is then.
#include "platform/clock.h"

#include <QEasingCurve>

#include <functional>

namespace ui {

class Tween final {
public:
    using Target = std::function<double()>;
    using Step = std::function<void(double value)>;

    // Frames come at this interval (about the screen's refresh).
    static constexpr int kFrameMs = 16;

    explicit Tween(platform::Clock& clock = platform::Clock::current()) : m_clock(&clock), m_timer(clock) {}
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Stops a run on its way (without its done) and starts anew: step gets
    // the first frame now, the last one (with the target's value) when ms
    // have passed, and done runs after it.
    void start(double from, Target to, int ms, QEasingCurve curve, Step step, std::function<void()> done = {});
    void start(double from, double to, int ms, QEasingCurve curve, Step step, std::function<void()> done = {})
    {
        start(from, Target([to] { return to; }), ms, std::move(curve), std::move(step), std::move(done));
    }
    // Leaves the value where it is; done does not run.
    void stop();
    bool isRunning() const { return m_running; }
    // How far the run has come, 0..1 (1 when none runs).
    double progress() const;

private:
    void frame();

    platform::Clock* m_clock;
    platform::SingleTimer m_timer;
    bool m_running = false;
    double m_from = 0;
    Target m_to;
    int m_ms = 0;
    std::int64_t m_startMs = 0;
    QEasingCurve m_curve;
    Step m_step;
    std::function<void()> m_done;
    // Bumped by every start and stop: a step that starts or stops the tween
    // ends the frame that called it.
    int m_run = 0;
};

} // namespace ui
