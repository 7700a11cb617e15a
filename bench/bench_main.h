#pragma once
// What every benchmark program repeats around its measures: main() is one
// call, and a frame is painted the same way in each, so that the figures of
// two programs compare.
//
//   int main(int argc, char** argv) { return bench::run(argc, argv); }
//
// run() makes the application (QApplication with widgets, set up as the
// tests have it: offscreen unless QT_QPA_PLATFORM says otherwise, the source
// tree's assets and English texts, animations off, the light theme; else
// QCoreApplication) and runs the benchmarks the command line names.
#include "bench_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

#ifdef QT_WIDGETS_LIB
#include "base/assets.h"
#include "l10n/l10n.h"
#include "ui/theme.h"
#include "ui/widgets/lazy_list.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#endif

namespace bench {

// Runs the benchmarks the command line names, in the application made.
inline int runBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// CPU time of the calling thread, in ms: on a machine shared with other
// work the wall time of a frame also counts the waits for a core.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The events the window thread handles, one by one, split between the
// sample hotel (which answers in the same process, and whose work a real
// server does elsewhere) and the client: what a frame of the client waits
// for is the client's own longest event, not a turn of the loop that also
// ran the server. An event belongs to the server when its receiver is the
// server object or one of its descendants (its sockets and connections).
// One watch at a time; it sees events only while it exists, in a program
// made by run() below.
class EventWatch {
public:
    struct Figures {
        double longestMs = 0;    // the client's longest event, wall time
        double longestCpuMs = 0; // the CPU time of that event
        double cpuMs = 0;        // the client's CPU time over all its events
        double serverLongestMs = 0;
        double serverCpuMs = 0;
        int events = 0;
    };

    explicit EventWatch(const QObject* server) : m_server(server) { s_active = this; }
    ~EventWatch() { s_active = nullptr; }
    EventWatch(const EventWatch&) = delete;
    EventWatch& operator=(const EventWatch&) = delete;

    // What was seen since the last call.
    Figures take() { return std::exchange(m_figures, Figures{}); }

    static EventWatch* active() { return s_active; }

    void record(const QObject* receiver, double ms, double cpuMs)
    {
        if (ofServer(receiver)) {
            m_figures.serverLongestMs = std::max(m_figures.serverLongestMs, ms);
            m_figures.serverCpuMs += cpuMs;
            return;
        }
        ++m_figures.events;
        m_figures.cpuMs += cpuMs;
        if (ms > m_figures.longestMs) {
            m_figures.longestMs = ms;
            m_figures.longestCpuMs = cpuMs;
        }
    }

private:
    bool ofServer(const QObject* o) const
    {
        for (; o; o = o->parent())
            if (o == m_server)
                return true;
        return false;
    }

    const QObject* m_server;
    Figures m_figures;
    static inline EventWatch* s_active = nullptr;
};

// The middle of some figures (0 for none).
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The longest turn of the event loop until done() holds or timeoutMs pass,
// in ms: what a frame waits for while work runs in turns.
inline double longestTurnUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer wall;
    wall.start();
    double longest = 0;
    while (!done() && wall.elapsed() < timeoutMs) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
    }
    return longest;
}

#ifdef QT_WIDGETS_LIB

// What the program loads besides the assets.
enum class Texts { English, None };

// The application, timing each event the window thread's loop hands out
// while an EventWatch exists (events sent from inside an event are part of
// the outer one).
class Application final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        EventWatch* watch = EventWatch::active();
        if (!watch || m_depth > 0 || QThread::currentThread() != thread())
            return nested(receiver, event);
        QElapsedTimer wall;
        wall.start();
        const double cpu = threadCpuMs();
        // The receiver may be gone after its event (a deferred delete).
        const QPointer<QObject> alive(receiver);
        const QPointer<QObject> parentBefore(receiver->parent());
        const bool handled = nested(receiver, event);
        watch->record(alive ? alive.data() : parentBefore.data(), double(wall.nsecsElapsed()) / 1e6, threadCpuMs() - cpu);
        return handled;
    }

private:
    bool nested(QObject* receiver, QEvent* event)
    {
        const bool mine = QThread::currentThread() == thread();
        if (mine)
            ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        if (mine)
            --m_depth;
        return handled;
    }

    int m_depth = 0;
};

inline int run(int argc, char** argv, Texts texts = Texts::English)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    assets::setRoot(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT));
    if (texts == Texts::English)
        L10n::loadCatalogFile(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT "/assets/i18n/app.json"));
    theme::setAnimationsEnabled(false);
    theme::Manager::I().setBrightness(theme::Brightness::Light);
    return runBenchmarks(argc, argv);
}

// One frame of w, in ms: what is posted delivered (layout requests, deferred
// deletes, and the update request on which a shown window paints what
// changed, as it does on screen). A widget not shown is rendered into frame
// instead, made w's size when it is not: rendering a shown one as well would
// count a second paint the user never sees.
inline double paint(QWidget* w, QImage& frame)
{
    QElapsedTimer t;
    t.start();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (w->isVisible())
        return double(t.nsecsElapsed()) / 1e6;
    if (frame.size() != w->size())
        frame = QImage(w->size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    w->render(&p);
    return double(t.nsecsElapsed()) / 1e6;
}

enum class Scroll { Down, Up };

// Pages a whole list in the way the user does, scrolling to its end (Down)
// or its top (Up) until more() no longer holds: true once every page came,
// each within timeoutMs. count() is what is listed, loadingMore() whether a
// page is on its way.
inline bool pageInByScrolling(ui::LazyList* list, const std::function<bool()>& more, const std::function<int()>& count,
                              const std::function<bool()>& loadingMore, Scroll way = Scroll::Down,
                              int timeoutMs = 30000)
{
    while (more()) {
        const int before = count();
        QScrollBar* bar = list->verticalScrollBar();
        // A move, as a wheel makes: a value equal to the last one is none.
        if (way == Scroll::Down) {
            bar->setValue(bar->maximum() - 1);
            bar->setValue(bar->maximum());
        } else {
            bar->setValue(1);
            bar->setValue(0);
        }
        if (!waitUntil([&] { return count() > before && !loadingMore(); }, timeoutMs))
            return false;
    }
    return true;
}

// Frames scrolled a page at a time through list; one iteration is one frame
// (the move, the layout of what comes into view, and paint()), given as
// manual time. Down, back to the top past the end; or up, back to the
// bottom past the top. Returns the longest frame in ms; with worstCpuMs, the
// most CPU time a frame took goes there too.
inline double scrollFrames(benchmark::State& bench, ui::LazyList* list, const std::function<void()>& paint,
                           Scroll way = Scroll::Down, double* worstCpuMs = nullptr)
{
    QScrollBar* bar = list->verticalScrollBar();
    double worst = 0;
    for (auto _ : bench) {
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        if (way == Scroll::Down) {
            const int next = bar->value() + bar->pageStep();
            bar->setValue(next > bar->maximum() ? 0 : next);
        } else {
            const int next = bar->value() - bar->pageStep();
            bar->setValue(next < 0 ? bar->maximum() : next);
        }
        list->layoutNow();
        paint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        if (worstCpuMs)
            *worstCpuMs = std::max(*worstCpuMs, threadCpuMs() - cpu);
        bench.SetIterationTime(ms / 1e3);
    }
    return worst;
}

#else

inline int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}

#endif

} // namespace bench
