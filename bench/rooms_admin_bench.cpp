// The rooms administration of a hotel with 1,000 rooms in 10 buildings,
// against the sample hotel over real HTTP on 127.0.0.1, its timers on a
// virtual clock.
//
// BM_RoomsFirstPaintAfterTheAnswer: one iteration opens the page and waits
// for its list. Reported: the longest turn of the event loop while the answer
// is taken in (the answer read, the rooms grouped and the list set up happen
// in one turn), the first frame painted after it, and their sum, which is
// what the user waits for between the answer and the list on screen. The
// answer is served ready-made, so that the server's own work (it shares the
// thread) is not counted.
//
// BM_RoomsSearchKeystroke: one iteration is one keystroke in the search
// field (typing "1", "12", "120", then clearing it, in turn) with the frame
// painted after it. Target: under 16 ms.
#include "bench_main.h"
#include "bench_opened_page.h"
#include "bench_session.h"
#include "state/admin/rooms_manage_state.h"
#include "ui/screens/admin/rooms_manage_screen.h"
#include "ui/widgets/lazy_list.h"

#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRooms = 1000;
constexpr int kBuildings = 10;
constexpr int kCompany = 12;

using bench::waitUntil;

struct Scene : bench::SampleSession {
    std::unique_ptr<RoomsManageScreen> screen;
    QImage frame;
    bool ready = false;

    Scene()
    {
        fillRooms(kCompany, kRooms, kBuildings);
        if (!signIn(1))
            { std::fprintf(stderr, "the session did not start\n"); return; }
        if (!serveAsItStands(QStringLiteral("rooms_manage")))
            { std::fprintf(stderr, "the rooms did not come\n"); return; }
        ready = true;
    }

    // Opens the page; the longest event-loop turn until its list is in.
    double open()
    {
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        screen = std::make_unique<RoomsManageScreen>(*state);
        screen->resize(1100, 860);
        screen->show();
        frame = QImage(screen->size(), QImage::Format_ARGB32_Premultiplied);
        const double longest = bench::longestTurnUntil([&] { return !screen->state()->loading(); }, 30000);
        return screen->state()->loading() ? -1 : longest;
    }

    double paint()
    {
        QElapsedTimer t;
        t.start();
        screen->list()->layoutNow();
        bench::paint(screen.get(), frame);
        return double(t.nsecsElapsed()) / 1e6;
    }
};

void BM_RoomsFirstPaintAfterTheAnswer(benchmark::State& bench)
{
    Scene scene;
    if (!bench::firstPaintsAfterTheAnswer(bench, scene, "the list did not come"))
        return;
    bench.counters["rooms"] = double(scene.screen->state()->rooms().size());
    bench.counters["groups"] = double(scene.screen->state()->groups().size());
}
BENCHMARK(BM_RoomsFirstPaintAfterTheAnswer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_RoomsSearchKeystroke(benchmark::State& bench)
{
    Scene scene;
    const QStringList steps = {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("120"), QString()};
    if (bench::searchKeystrokes(bench, scene, steps, "the list did not come"))
        bench.counters["built"] = double(scene.screen->list()->builtCount());
}
BENCHMARK(BM_RoomsSearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
