// The rooms overview of a hotel with 1,000 rooms in 10 buildings, against
// the sample hotel over real HTTP on 127.0.0.1, its timers on a virtual
// clock.
//
// BM_RoomsGridSearchKeystroke: one iteration is one keystroke in the search
// field (typing "1", "12", "120", then clearing it, in turn) with the frame
// painted after it: the grid narrowed, regrouped and redrawn. Target: one
// 16 ms frame.
#include "bench_session.h"
#include "base/assets.h"
#include "l10n/l10n.h"
#include "state/rooms_screen_state.h"
#include "ui/screens/rooms_screen.h"
#include "ui/theme.h"
#include "ui/widgets/lazy_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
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
    if (!waitUntil([&] { return screen->list() != nullptr; })) {
        bench.SkipWithError("the rooms did not come");
        return;
    }
    QImage frame(screen->size(), QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
        screen->list()->layoutNow();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        screen->render(&p);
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
    session.state.reset();
    waitUntil([] { return false; }, 50);
}
BENCHMARK(BM_RoomsGridSearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    assets::setRoot(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT));
    L10n::loadCatalogFile(QStringLiteral(TAVIO_SOURCE_ASSETS_ROOT "/assets/i18n/app.json"));
    theme::setAnimationsEnabled(false);
    theme::Manager::I().setBrightness(theme::Brightness::Light);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
