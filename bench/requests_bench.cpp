// The requests section of a hotel with 2,000 requests, all of them listed
// (paged in by scrolling) in three columns, against the sample hotel over
// real HTTP and web sockets on 127.0.0.1, its timers on a virtual clock.
//
// BM_RequestsScrolledPageByPage: one iteration is one frame — a page down
// (back to the top at the end), the layout that builds the cards coming
// into view, and painting the screen. Target: under 16 ms.
//
// BM_RequestsBurstOf200Ticks: 200 "row_push" frames on the data feed while
// the 2,000 are listed. Reported: the longest turn of the event loop while
// the burst is handled (what a frame would wait for), the frame painted
// after it, and how many reloads of the list the server sees once the
// 400 ms quiet period has passed (one is the target).
#include "bench_main.h"
#include "bench_session.h"
#include "state/live_data.h"
#include "state/requests/requests_screen_state.h"
#include "ui/screens/requests/requests_screen.h"
#include "ui/widgets/lazy_list.h"

#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kRequests = 2000;
constexpr int kTicks = 200;
constexpr int kCompany = 12;

using bench::waitUntil;

// The list's own loads: the data feed asks for "requests" too, with a
// limit of its own.
int listLoads(const test::FakeServer& server)
{
    int n = 0;
    for (const test::Request& r : server.requestsFor(QStringLiteral("requests")))
        if (r.queryValue(u"limit") == QStringLiteral("40") && !r.hasQuery(u"before_id"))
            ++n;
    return n;
}

struct Scene : bench::SampleSession {
    std::unique_ptr<RequestsScreen> screen;
    QImage frame;
    bool ready = false;

    Scene()
    {
        hotel.fillRequests(kCompany, kRequests);
        if (!signIn(2))
            { fail("the session did not start"); return; }
        screen = std::make_unique<RequestsScreen>(*state);
        screen->resize(1280, 860);
        screen->show();
        RequestsScreenState* s = screen->state();
        if (!waitUntil([&] { return !s->loading() && screen->list(); }))
            { fail("the first page did not come"); return; }
        s->setTab(false);
        if (!waitUntil([&] { return !s->loading() && screen->list(); }))
            { fail("the all tab did not come"); return; }
        if (!bench::pageInByScrolling(screen->list(), [&] { return s->more(); },
                                      [&] { return int(s->requests().size()); }, [&] { return s->loadingMore(); }))
            { fail("a page did not come"); return; }
        screen->list()->verticalScrollBar()->setValue(0);
        frame = QImage(screen->size(), QImage::Format_ARGB32_Premultiplied);
        clock.clock.advance(1000); // the session's first feed run and counters, out of the way
        waitUntil([&] { return !state->live().feedRunning(); });
        ready = int(s->requests().size()) == kRequests;
    }

    void fail(const char* why) { std::fprintf(stderr, "%s\n", why); }

    double paint() { return bench::paint(screen.get(), frame); }
};

void BM_RequestsScrolledPageByPage(benchmark::State& bench)
{
    Scene scene;
    if (!scene.ready) {
        bench.SkipWithError("the list did not fill");
        return;
    }
    bench.counters["max_ms"] = bench::scrollFrames(bench, scene.screen->list(), [&] { scene.paint(); });
    bench.counters["listed"] = double(scene.screen->state()->requests().size());
    bench.counters["columns"] = double(scene.screen->columns());
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_RequestsScrolledPageByPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_RequestsBurstOf200Ticks(benchmark::State& bench)
{
    Scene scene;
    if (!scene.ready) {
        bench.SkipWithError("the list did not fill");
        return;
    }
    AppState& state = *scene.state;
    const int feed = scene.hotel.linksOf(kCompany, QStringLiteral("data-feed")).front();
    double longestTurn = 0;
    double frameAfter = 0;
    int reloads = 0;
    for (auto _ : bench) {
        scene.server.clearRequests();
        const int ticks = state.requestsTick();
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < kTicks; ++i)
            scene.server.push(feed, {{"type", "row_push"}, {"section", "receipts"}, {"action", "update"},
                                     {"receipt_type", 9}});
        longestTurn = std::max(longestTurn, bench::longestTurnUntil(
                                                 [&] { return state.requestsTick() >= ticks + kTicks; }, 30000));
        bench.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        frameAfter = scene.paint();
        if (state.requestsTick() < ticks + kTicks) {
            bench.SkipWithError("the burst was not handled");
            return;
        }
        // The quiet period passes: the list reloads once.
        scene.clock.clock.advance(400);
        waitUntil([&] { return listLoads(scene.server) >= 1 && !scene.screen->state()->loading(); }, 5000);
        waitUntil([] { return false; }, 100);
        reloads = listLoads(scene.server);
    }
    bench.counters["longest_turn_ms"] = longestTurn;
    bench.counters["frame_after_ms"] = frameAfter;
    bench.counters["reloads"] = reloads;
}
BENCHMARK(BM_RequestsBurstOf200Ticks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
