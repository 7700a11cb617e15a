// A dialog opened and closed over a page of rows: what opening and closing
// a frame costs as the page beneath grows. One iteration opens a dialog
// over the window, lets the events it posted run, answers it and lets those
// run too. Arguments: the rows of the page (each a label, a field and a
// button), and whether assistive technology is active (1), as it is while a
// screen reader runs and every change of a widget's state is told to it.
#include "bench_main.h"
#include "ui/widgets/modal.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<QWidget> pageOfRows(int rows)
{
    auto window = std::make_unique<QWidget>();
    window->resize(900, 700);
    auto* outer = new QVBoxLayout(window.get());
    auto* scroll = new QScrollArea(window.get());
    scroll->setWidgetResizable(true);
    auto* page = new QWidget();
    auto* col = new QVBoxLayout(page);
    for (int i = 0; i < rows; ++i) {
        auto* row = new QWidget(page);
        auto* line = new QHBoxLayout(row);
        line->addWidget(new QLabel(QStringLiteral("Room %1").arg(100 + i), row));
        line->addWidget(new QLineEdit(QStringLiteral("Two towels"), row));
        line->addWidget(new QPushButton(QStringLiteral("Done"), row));
        col->addWidget(row);
    }
    scroll->setWidget(page);
    outer->addWidget(scroll);
    window->show();
    return window;
}

void drain()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_DialogOpenedAndClosedOverAPage(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const bool accessible = state.range(1) != 0;
    const std::unique_ptr<QWidget> window = pageOfRows(rows);
    drain();
    QAccessible::setActive(accessible);
    for (auto _ : state) {
        const double cpu = bench::threadCpuMs();
        auto* content = new QPushButton(QStringLiteral("OK"));
        ui::ModalFrame* frame = ui::ModalFrame::open(window.get(), content, ui::ModalFrame::Kind::Dialog, 300);
        drain();
        frame->finish();
        drain();
        state.SetIterationTime((bench::threadCpuMs() - cpu) / 1e3);
    }
    QAccessible::setActive(false);
}
BENCHMARK(BM_DialogOpenedAndClosedOverAPage)
    ->ArgsProduct({{10, 1000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

} // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
