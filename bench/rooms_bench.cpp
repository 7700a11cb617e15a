// The rooms overview of a hotel with 1,000 rooms in 10 buildings, against
// the sample hotel over real HTTP on 127.0.0.1, its timers on a virtual
// clock.
//
// BM_RoomsGridSearchKeystroke: one iteration is one keystroke in the search
// field (typing "1", "12", "120", then clearing it, in turn) with the frame
// painted after it: the grid narrowed, regrouped and redrawn. Target: one
// 16 ms frame.
#include "bench_main.h"
#include "bench_session.h"
#include "state/rooms/rooms_screen_state.h"
#include "ui/screens/rooms/rooms_screen.h"
#include "ui/widgets/lazy_list.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kCompany = 12;

using bench::waitUntil;

void BM_RoomsGridSearchKeystroke(benchmark::State& bench)
{
    bench::SampleSession session;
    session.fillRooms(kCompany, 1000, 10);
    if (!session.signIn(1)) {
        bench.SkipWithError("the session did not start");
        return;
    }
    auto screen = std::make_unique<RoomsScreen>(*session.state);
    screen->resize(1280, 860);
    screen->show();
    // The grid is made before the first answer (the spinner's place): wait
    // for the rooms themselves.
    if (!waitUntil([&] { return screen->list() != nullptr && screen->state()->rooms().size() >= 1000; })) {
        bench.SkipWithError("the rooms did not come");
        return;
    }
    QImage frame;
    // A search that finds nothing shows the empty state instead of the grid.
    const auto paint = [&] {
        if (ui::LazyList* list = screen->list())
            list->layoutNow();
        bench::paint(screen.get(), frame);
    };
    paint();
    const QString steps[] = {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("120"), QString()};
    double worst = 0;
    std::int64_t keystrokes = 0;
    for (auto _ : bench) {
        QElapsedTimer t;
        t.start();
        screen->searchField()->setText(steps[keystrokes % 4]);
        paint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        bench.SetIterationTime(ms / 1e3);
        ++keystrokes;
    }
    bench.counters["max_ms"] = worst;
    bench.counters["rooms"] = double(screen->state()->rooms().size());
    bench.counters["built"] = double(screen->list() ? screen->list()->builtCount() : 0);
    bench.SetItemsProcessed(keystrokes);
    screen.reset();
}
BENCHMARK(BM_RoomsGridSearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
