#pragma once
// What the benchmarks of a section that lists the hotel's rows in columns
// share (orders, requests), so that their figures are taken the same way:
// the section's screen at 1280 x 860 on the tab of all rows against the
// sample hotel, frames scrolled page by page, and a burst of "row_push"
// frames on the data feed. What differs between sections is the screen, the
// getter of the records it lists and the section's feed:
//
//   struct Scene : bench::SectionList<OrdersScreen, &OrdersScreenState::orders> {
//       Scene() : SectionList({.tick = &AppState::ordersTick, .receiptType = 2, ...}) { ...; ready = show(2); }
//   };
#include "bench_main.h"
#include "bench_session.h"
#include "state/live_data.h"
#include "ui/widgets/lazy_list.h"

#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace bench {

// A section's row pushes on the data feed, and how its list's own loads are
// told apart from the feed's, which ask for the same rows with a limit of
// their own.
struct SectionFeed {
    int (AppState::*tick)() const; // counts the section's row pushes
    int receiptType;               // of the section's row pushes
    QStringView action;            // what the list asks for
    QStringView limit;             // the list's page size
    QStringView next;              // the query of a page after the first
};

// The list's own first-page loads the server has seen.
inline int listLoads(const test::FakeServer& server, const SectionFeed& feed)
{
    int n = 0;
    for (const test::Request& r : server.requestsFor(feed.action.toString()))
        if (r.queryValue(u"limit") == feed.limit && !r.hasQuery(feed.next))
            ++n;
    return n;
}

template <class Screen, auto records>
struct SectionList : SampleSession {
    explicit SectionList(const SectionFeed& sectionFeed) : feed(sectionFeed) {}

    const SectionFeed feed;
    std::unique_ptr<Screen> screen;
    QImage frame;
    bool ready = false;

    // Shows the screen in the session of staffId on the tab of all rows, with
    // every page listed (pageAll) or the first; false, said on stderr, when
    // something did not come.
    bool show(int staffId, bool pageAll = true)
    {
        if (!signIn(staffId))
            return fail("the session did not start");
        screen = std::make_unique<Screen>(*state);
        screen->resize(1280, 860);
        screen->show();
        auto* s = screen->state();
        if (!waitUntil([&] { return !s->loading() && screen->list(); }))
            return fail("the first page did not come");
        s->setTab(false);
        if (!waitUntil([&] { return !s->loading() && screen->list(); }))
            return fail("the all tab did not come");
        if (pageAll && !pageInByScrolling(screen->list(), [&] { return s->more(); }, [&] { return listed(); },
                                          [&] { return s->loadingMore(); }))
            return fail("a page did not come");
        screen->list()->verticalScrollBar()->setValue(0);
        frame = QImage(screen->size(), QImage::Format_ARGB32_Premultiplied);
        clock.clock.advance(1000); // the session's first feed run and counters, out of the way
        waitUntil([&] { return !state->live().feedRunning(); });
        waitUntil([&] { return !s->loadingMore(); });
        return true;
    }

    int listed() const { return int((screen->state()->*records)().size()); }

    double paint() { return bench::paint(screen.get(), frame); }

private:
    static bool fail(const char* why)
    {
        std::fprintf(stderr, "%s\n", why);
        return false;
    }
};

// Frames scrolled a page at a time through the listed rows (scrollFrames);
// with worstCpuMs, the most CPU time a frame took goes there too. False when
// the list did not fill.
template <class Screen, auto records>
bool scrollListed(benchmark::State& bench, SectionList<Screen, records>& scene, double* worstCpuMs = nullptr)
{
    if (!scene.ready) {
        bench.SkipWithError("the list did not fill");
        return false;
    }
    bench.counters["max_ms"] =
        scrollFrames(bench, scene.screen->list(), [&] { scene.paint(); }, Scroll::Down, worstCpuMs);
    bench.counters["listed"] = double(scene.listed());
    bench.counters["columns"] = double(scene.screen->columns());
    bench.SetItemsProcessed(bench.iterations());
    return true;
}

// Bursts of `ticks` row pushes of the section on the data feed of company,
// one an iteration, timed until the section's tick has counted them all.
// Reported: the longest turn of the event loop while a burst is handled
// (what a frame would wait for), the frame painted after it, and how many
// reloads of the list the server sees once the 400 ms quiet period passed.
template <class Screen, auto records>
void burstOfTicks(benchmark::State& bench, SectionList<Screen, records>& scene, int company, int ticks)
{
    if (!scene.ready) {
        bench.SkipWithError("the list did not fill");
        return;
    }
    AppState& state = *scene.state;
    const int feedLink = scene.hotel.linksOf(company, QStringLiteral("data-feed")).front();
    double longestTurn = 0;
    double frameAfter = 0;
    int reloads = 0;
    for (auto _ : bench) {
        scene.server.clearRequests();
        const int before = (state.*scene.feed.tick)();
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < ticks; ++i)
            scene.server.push(feedLink, {{"type", "row_push"}, {"section", "receipts"}, {"action", "update"},
                                         {"receipt_type", scene.feed.receiptType}});
        longestTurn = std::max(longestTurn, longestTurnUntil(
                                                [&] { return (state.*scene.feed.tick)() >= before + ticks; }, 30000));
        bench.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        frameAfter = scene.paint();
        if ((state.*scene.feed.tick)() < before + ticks) {
            bench.SkipWithError("the burst was not handled");
            return;
        }
        // The quiet period passes: the list reloads once.
        scene.clock.clock.advance(400);
        waitUntil([&] { return listLoads(scene.server, scene.feed) >= 1 && !scene.screen->state()->loading(); }, 5000);
        waitUntil([] { return false; }, 100);
        reloads = listLoads(scene.server, scene.feed);
    }
    bench.counters["longest_turn_ms"] = longestTurn;
    bench.counters["frame_after_ms"] = frameAfter;
    bench.counters["reloads"] = reloads;
}

} // namespace bench
