// The live menu of a hotel with 1,000 dishes in 30 categories, against the
// sample hotel over real HTTP on 127.0.0.1, its timers on a virtual clock.
//
// BM_MenuFirstPaintAfterTheAnswer: one iteration opens the screen in a
// window shown once and waits for its menu. Reported: the longest turn of the
// event loop while the answer is taken in (the menu is read on a worker; the
// records grouped and the grid set up happen in one turn), the first frame
// painted after it, and their sum, for the first open apart (the first in the
// program: fonts, glyphs and styles are met for the first time) and the
// longest of the others. The answer is served ready-made, so that the
// server's own work (it shares the thread) is not counted.
//
// With --after-requests, the requests screen is shown with its first page
// before the menu, as the shell's usual first section is: the menu's first
// open then meets the fonts that section has drawn.
//
// BM_MenuSearchKeystroke: one iteration is one keystroke in the search field
// (typing "s", "so", "sou", then clearing it, in turn) with the frame painted
// after it. Target: under 16 ms.
#include "base/assets.h"
#include "bench_main.h"
#include "bench_opened_page.h"
#include "bench_session.h"
#include "l10n/l10n.h"
#include "state/menu/menu_screen_state.h"
#include "state/requests/requests_screen_state.h"
#include "ui/screens/menu/menu_screen.h"
#include "ui/screens/requests/requests_screen.h"
#include "ui/theme.h"
#include "ui/widgets/card_layouts.h"
#include "ui/widgets/lazy_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kDishes = 1000;
constexpr int kCategories = 30;
constexpr int kCompany = 12;

using bench::waitUntil;

bool g_afterRequests = false;

struct Scene : bench::SampleSession {
    // The window the screen opens in, as the section opens in the main
    // window: a new window per open would count the first paint of a fresh
    // window's pixels, which the program pays once at start.
    QWidget window;
    std::unique_ptr<MenuScreen> screen;
    QImage frame;
    bool ready = false;

    Scene()
    {
        auto& cats = hotel.menuCategories();
        auto& items = hotel.menuItems();
        std::erase_if(cats, [](const auto& c) { return c.companyId == kCompany; });
        std::erase_if(items, [](const auto& r) { return r.companyId == kCompany && r.kind == QLatin1String("menu"); });
        for (int c = 0; c < kCategories; ++c)
            cats.push_back({500 + c, kCompany, QStringLiteral("Category %1").arg(c + 1), c % 7 != 3, false});
        const char* names[] = {"Soup", "Salad", "Steak", "Pasta", "Pizza", "Curry", "Tart", "Cake"};
        for (int i = 0; i < kDishes; ++i) {
            sample::MenuItemRow r;
            r.id = 10'000 + i;
            r.companyId = kCompany;
            r.name = QStringLiteral("%1 number %2").arg(QLatin1String(names[i % 8])).arg(i);
            r.description = QStringLiteral("House recipe with seasonal sides, %1").arg(i);
            r.price = 5 + (i % 40) * 0.5;
            r.category = 500 + i % kCategories;
            r.on = i % 9 != 0;
            items.push_back(r);
        }
        window.resize(1100, 860);
        window.show();
        if (!signIn(1))
            { std::fprintf(stderr, "the session did not start\n"); return; }
        if (g_afterRequests && !showRequestsFirst())
            { std::fprintf(stderr, "the requests did not come\n"); return; }
        if (!serveAsItStands(QStringLiteral("menu")))
            { std::fprintf(stderr, "the menu did not come\n"); return; }
        ready = true;
    }

    ~Scene()
    {
        screen.reset();
        state.reset();
        waitUntil([] { return false; }, 50);
    }

    bool showRequestsFirst()
    {
        RequestsScreen first(*state, &window);
        first.resize(window.size());
        first.show();
        if (!waitUntil([&] { return !first.state()->loading() && first.list(); }))
            return false;
        bench::paint(&first, frame);
        return true;
    }

    // Opens the screen; the longest event-loop turn until its menu is in.
    double open()
    {
        screen.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        screen = std::make_unique<MenuScreen>(*state, &window);
        screen->resize(window.size());
        screen->show();
        const double longest = bench::longestTurnUntil([&] { return screen->state()->menu().has_value(); }, 30000);
        return screen->state()->menu() ? longest : -1;
    }

    double paint()
    {
        QElapsedTimer t;
        t.start();
        if (screen->grid())
            screen->grid()->list()->layoutNow();
        bench::paint(screen.get(), frame);
        return double(t.nsecsElapsed()) / 1e6;
    }
};

void BM_MenuFirstPaintAfterTheAnswer(benchmark::State& bench)
{
    Scene scene;
    if (!bench::firstPaintsAfterTheAnswer(bench, scene, "the menu did not come", bench::FirstOpen::Apart))
        return;
    bench.counters["dishes"] = double(scene.screen->state()->menu()->items.size());
    bench.counters["sections"] = double(scene.screen->state()->sections().size());
}
BENCHMARK(BM_MenuFirstPaintAfterTheAnswer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_MenuSearchKeystroke(benchmark::State& bench)
{
    Scene scene;
    const QStringList steps = {QStringLiteral("s"), QStringLiteral("so"), QStringLiteral("sou"), QString()};
    if (bench::searchKeystrokes(bench, scene, steps, "the menu did not come"))
        bench.counters["built"] = double(scene.screen->grid() ? scene.screen->grid()->list()->builtCount() : 0);
}
BENCHMARK(BM_MenuSearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace

int main(int argc, char** argv)
{
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--after-requests") == 0)
            g_afterRequests = true;
        else
            argv[kept++] = argv[i];
    }
    return bench::run(kept, argv);
}
