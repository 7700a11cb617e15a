// The orders section of a hotel with 2,000 orders, all of them listed
// (paged in by scrolling, 30 at a time by the time of the last one) in
// three columns at 1280 x 860, against the sample hotel over real HTTP and
// web sockets on 127.0.0.1, its timers on a virtual clock.
//
// BM_OrdersScrolledPageByPage: one iteration is one frame — a page down
// (back to the top at the end), the layout that builds the tiles coming
// into view, and painting the screen. Target: under 16 ms.
//
// BM_OrdersPageArrives: the list paged in as a user does, scrolled to its
// end page after page; one iteration is one page: reported are the
// client's longest event while the page came (the sample hotel answers in
// this process; its events are told apart) with the frame painted after
// it, and the client's CPU time for the page from the scroll to the frame.
// Target: under 16 ms.
//
// BM_OrdersBurstOf200Ticks: 200 "row_push" frames of orders on the data
// feed while the 2,000 are listed. Reported: the longest turn of the event
// loop while the burst is handled (what a frame would wait for), the frame
// painted after it, and how many reloads of the list the server sees once
// the 400 ms quiet period has passed (one is the target).
#include "bench_section_list.h"
#include "state/orders/orders_screen_state.h"
#include "ui/screens/orders/orders_screen.h"

#include <QDateTime>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kOrders = 2000;
constexpr int kTicks = 200;
constexpr int kCompany = 12;

using bench::waitUntil;

struct Scene : bench::SectionList<OrdersScreen, &OrdersScreenState::orders> {
    // pageAll: every page listed before the measures begin (else the first).
    explicit Scene(bool pageAll = true)
        : SectionList({.tick = &AppState::ordersTick, .receiptType = 2,
                       .action = u"orders", .limit = u"30", .next = u"before"})
    {
        const char* notes[] = {"", "No onions, please.", "", "Extra ice.", ""};
        const char* sources[] = {"menu", "drink", "service"};
        auto& rows = hotel.orders();
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& o) { return o.companyId == kCompany; }),
                   rows.end());
        // Placed a minute apart, the newest last, as the hotel keeps them.
        const QDateTime first = QDateTime::currentDateTimeUtc().addDays(-3);
        for (int i = 0; i < kOrders; ++i) {
            sample::OrderRow o;
            o.id = QString::number(20'000 + i);
            o.companyId = kCompany;
            o.title = QString::number(100 + i % 300);
            o.note = QString::fromLatin1(notes[i % 5]);
            o.at = first.addSecs(60 * i).toString(Qt::ISODateWithMs);
            o.lines = {{0, 1 + (i % 3 == 0 ? 1 : 0), QStringLiteral("Club sandwich"), QString::fromLatin1(sources[i % 3]),
                        QString(), 1, 14.5},
                       {0, 4, QStringLiteral("Sparkling water"), QStringLiteral("drink"), QString(), 2, 4.5}};
            hotel.addOrder(o);
        }
        ready = show(2, pageAll) && (pageAll ? listed() == kOrders : screen->state()->more());
    }
};

void BM_OrdersScrolledPageByPage(benchmark::State& bench)
{
    Scene scene;
    double worstCpu = 0;
    if (bench::scrollListed(bench, scene, &worstCpu))
        bench.counters["max_cpu_ms"] = worstCpu;
}
BENCHMARK(BM_OrdersScrolledPageByPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_OrdersPageArrives(benchmark::State& bench)
{
    Scene scene(false);
    if (!scene.ready) {
        bench.SkipWithError("the first page did not come");
        return;
    }
    OrdersScreenState* s = scene.screen->state();
    QScrollBar* bar = scene.screen->list()->verticalScrollBar();
    bench::EventWatch watch(&scene.server);
    double worst = 0;
    double worstCpu = 0;
    double worstServer = 0;
    std::vector<double> frames;
    int pages = 0;
    for (auto _ : bench) {
        if (!s->more())
            break;
        scene.paint();
        watch.take();
        const int before = int(s->orders().size());
        const double askCpu = bench::threadCpuMs();
        // A move to the end, as a wheel makes: the next page is asked for.
        bar->setValue(bar->maximum() - 1);
        bar->setValue(bar->maximum());
        const double askCpuMs = bench::threadCpuMs() - askCpu;
        if (!waitUntil([&] { return int(s->orders().size()) > before && !s->loadingMore(); })) {
            bench.SkipWithError("a page did not come");
            return;
        }
        const bench::EventWatch::Figures page = watch.take();
        const double frameCpu = bench::threadCpuMs();
        const double frameMs = scene.paint();
        const double frameCpuMs = bench::threadCpuMs() - frameCpu;
        watch.take(); // the frame's own events are in frameMs
        worst = std::max(worst, page.longestMs + frameMs);
        worstCpu = std::max(worstCpu, askCpuMs + page.cpuMs + frameCpuMs);
        worstServer = std::max(worstServer, page.serverLongestMs);
        frames.push_back(page.longestMs + frameMs);
        bench.SetIterationTime((page.longestMs + frameMs) / 1e3);
        ++pages;
    }
    bench.counters["pages"] = pages;
    bench.counters["listed"] = double(s->orders().size());
    bench.counters["max_ms"] = worst;
    bench.counters["median_ms"] = bench::median(frames);
    bench.counters["max_cpu_per_page_ms"] = worstCpu;
    bench.counters["server_event_ms"] = worstServer;
}
BENCHMARK(BM_OrdersPageArrives)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_OrdersBurstOf200Ticks(benchmark::State& bench)
{
    Scene scene;
    bench::burstOfTicks(bench, scene, kCompany, kTicks);
}
BENCHMARK(BM_OrdersBurstOf200Ticks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
