#pragma once
// What the benchmarks of a page that opens over one answer share (the live
// menu, the rooms administration), so that their figures are taken the same
// way: the page opened anew until its answer is in, with its first frame,
// and keystrokes in its search field, each with the frame after it. Scene is
// the benchmark's own; it has
//   bool ready;      whether the session started and the answer is served,
//   double open();   the page opened anew: the longest turn of the event
//                    loop until its answer is in, in ms (< 0: it never came),
//   double paint();  one frame of the page, in ms,
//   screen           the page, with its searchField().
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace bench {

// Whether the first open of the program (fonts, glyphs and styles met for
// the first time) counts among the others or is reported apart.
enum class FirstOpen { Counted, Apart };

// One iteration opens the page and paints its first frame, given as manual
// time. Reported: the longest turn while the answer is taken in, the longest
// first frame, and the longest of their sums, which is what the user waits
// for between the answer and the page on screen; with FirstOpen::Apart, the
// first open's sum alone (first_open_total_ms), out of the longest. False
// when the page did not open.
template <class Scene>
bool firstPaintsAfterTheAnswer(benchmark::State& bench, Scene& scene, const char* notCome,
                               FirstOpen first = FirstOpen::Counted)
{
    if (!scene.ready) {
        bench.SkipWithError("the session did not start");
        return false;
    }
    double worstTurn = 0;
    double worstPaint = 0;
    double worstSum = 0;
    double firstSum = -1;
    for (auto _ : bench) {
        const double turn = scene.open();
        if (turn < 0) {
            bench.SkipWithError(notCome);
            return false;
        }
        const double paint = scene.paint();
        bench.SetIterationTime((turn + paint) / 1e3);
        if (first == FirstOpen::Apart && firstSum < 0) {
            firstSum = turn + paint;
            continue;
        }
        worstTurn = std::max(worstTurn, turn);
        worstPaint = std::max(worstPaint, paint);
        worstSum = std::max(worstSum, turn + paint);
    }
    if (first == FirstOpen::Apart)
        bench.counters["first_open_total_ms"] = firstSum;
    bench.counters["max_answer_turn_ms"] = worstTurn;
    bench.counters["max_first_paint_ms"] = worstPaint;
    bench.counters["max_total_ms"] = worstSum;
    return true;
}

// One iteration is one keystroke in the opened page's search field, typing
// steps in turn (the last one empties the field), with the frame painted
// after it, given as manual time. Reported: the longest keystroke with its
// frame, the longest update and frame apart, and the widgets the page holds.
// False when the page or its field did not come.
template <class Scene>
bool searchKeystrokes(benchmark::State& bench, Scene& scene, const QStringList& steps, const char* notCome)
{
    if (!scene.ready || scene.open() < 0) {
        bench.SkipWithError(notCome);
        return false;
    }
    scene.paint();
    QLineEdit* field = scene.screen->searchField();
    if (!field) {
        bench.SkipWithError("no search field");
        return false;
    }
    double worst = 0;
    double worstUpdate = 0;
    double worstPaint = 0;
    std::int64_t keystrokes = 0;
    for (auto _ : bench) {
        QElapsedTimer t;
        t.start();
        field->setText(steps[qsizetype(keystrokes % steps.size())]);
        const double update = double(t.nsecsElapsed()) / 1e6;
        const double paint = scene.paint();
        const double ms = update + paint;
        worst = std::max(worst, ms);
        worstUpdate = std::max(worstUpdate, update);
        worstPaint = std::max(worstPaint, paint);
        bench.SetIterationTime(ms / 1e3);
        ++keystrokes;
    }
    bench.counters["max_ms"] = worst;
    bench.counters["max_update_ms"] = worstUpdate;
    bench.counters["max_paint_ms"] = worstPaint;
    bench.counters["widgets"] = double(scene.screen->template findChildren<QWidget*>().size());
    bench.SetItemsProcessed(keystrokes);
    return true;
}

} // namespace bench
