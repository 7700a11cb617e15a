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
#include "bench_section_list.h"
#include "state/requests/requests_screen_state.h"
#include "ui/screens/requests/requests_screen.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRequests = 2000;
constexpr int kTicks = 200;
constexpr int kCompany = 12;

struct Scene : bench::SectionList<RequestsScreen, &RequestsScreenState::requests> {
    Scene()
        : SectionList({.tick = &AppState::requestsTick, .receiptType = 9,
                       .action = u"requests", .limit = u"40", .next = u"before_id"})
    {
        hotel.fillRequests(kCompany, kRequests);
        ready = show(2) && listed() == kRequests;
    }
};

void BM_RequestsScrolledPageByPage(benchmark::State& bench)
{
    Scene scene;
    bench::scrollListed(bench, scene);
}
BENCHMARK(BM_RequestsScrolledPageByPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_RequestsBurstOf200Ticks(benchmark::State& bench)
{
    Scene scene;
    bench::burstOfTicks(bench, scene, kCompany, kTicks);
}
BENCHMARK(BM_RequestsBurstOf200Ticks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
