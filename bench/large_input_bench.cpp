// A 50 MB answer and a 20 MB web-socket frame, read by the client while a
// 1-millisecond timer runs on the window thread: the longest gap between two
// of its ticks (how long the window could not answer), the processor time the
// window thread spent within one gap at most (the same without the waits for
// a processor of a loaded machine), and the time until the records are in. The fake server runs on a thread of its own, so that its
// writing of the bytes counts against neither figure.
//
// Side by side in one run: "worker" 1 is the client as it reads (the answer
// over HTTP through Api::actRead into request records, the frame through a
// WsLink; "worker" 2 the frame through the hub, as the session gets it);
// "worker" 0 reads the same bytes, already in memory, on the window thread,
// as a reference. The answer is larger than the default limit of an
// answer (32 MiB): configure the build with -DTAVIO_INPUT_LIMIT_BYTES=67108864
// to have it read; with the default the figures are those of its refusal
// ("records" 0).
#include "bench_main.h"
#include "bench_wait.h"
#include "core/api.h"
#include "core/realtime.h"
#include "fake_server.h"
#include "models/coerce.h"
#include "models/work.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

namespace {

using models::Json;

constexpr qsizetype kAnswerBytes = 50 * 1000 * 1000;
constexpr qsizetype kFrameBytes = 20 * 1000 * 1000;

bool waitUntil(const std::function<bool()>& done) { return bench::waitUntil(done, 120'000); }

// Guest requests as the service lists them, about `bytes` bytes in all.
QByteArray requestsAnswer(qsizetype bytes)
{
    QByteArray out = R"({"requests":[)";
    for (int id = 1; out.size() < bytes; ++id) {
        if (id > 1)
            out += ',';
        out += R"({"id":)" + QByteArray::number(id) +
               R"(,"type":1,"status":"open","room":"204","title":"204","text":"Two more towels and a bottle of water, please. )"
               R"(The shower drains slowly.","label":"","created_at":"2026-03-01T10:00:00.000Z","seen":false})";
    }
    return out + "]}";
}

QList<models::GuestRequest> readRequests(Json&& answer)
{
    return models::recordList<models::GuestRequest>(models::member(answer, "requests"));
}

// A "row_push" with one member of `bytes` bytes.
QByteArray rowPush(qsizetype bytes)
{
    return R"({"type":"row_push","section":"receipts","action":"new","receipt_type":1,"note":")" +
           QByteArray(bytes, 'n') + R"("})";
}

// The fake server on its own thread; everything asked of it goes there.
struct ServerThread {
    QThread thread;
    QObject anchor;
    test::FakeServer* server = nullptr;

    ServerThread()
    {
        thread.start();
        anchor.moveToThread(&thread);
        on([this] { server = new test::FakeServer(); });
    }
    ~ServerThread()
    {
        on([this] { delete server; });
        thread.quit();
        thread.wait();
    }
    void on(std::function<void()> fn) { QMetaObject::invokeMethod(&anchor, fn, Qt::BlockingQueuedConnection); }
    void later(std::function<void()> fn) { QMetaObject::invokeMethod(&anchor, fn, Qt::QueuedConnection); }
};

// The window thread's own processor time so far: unlike the time on the
// wall, it does not grow while the thread waits for a processor of a busy
// machine.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The longest gap between ticks of a 1-ms timer of the window thread: on the
// wall, and in processor time the thread spent within one gap (how long it
// was busy with the input, whatever the machine's load).
struct GapWatch {
    QTimer timer;
    QElapsedTimer since;
    qint64 cpuSince = 0;
    qint64 longestNs = 0;
    qint64 longestBusyNs = 0;

    GapWatch()
    {
        timer.setInterval(1);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    }
    void tick()
    {
        longestNs = std::max(longestNs, since.nsecsElapsed());
        since.restart();
        const qint64 cpu = threadCpuNs();
        longestBusyNs = std::max(longestBusyNs, cpu - cpuSince);
        cpuSince = cpu;
    }
    void start()
    {
        longestNs = 0;
        longestBusyNs = 0;
        since.start();
        cpuSince = threadCpuNs();
        timer.start();
    }
    double stopMs()
    {
        timer.stop();
        tick();
        return double(longestNs) / 1e6;
    }
    double busyMs() const { return double(longestBusyNs) / 1e6; }
};

// The figures of the iterations of one benchmark.
struct Figures {
    double gapSum = 0, longestGap = 0, busySum = 0, longestBusy = 0, inSum = 0;

    // One iteration: its longest gap (on the wall and busy) and the time
    // until its records were in.
    void add(benchmark::State& bench, const GapWatch& gaps, double gapMs, double inMs)
    {
        bench.SetIterationTime(inMs / 1000.0);
        gapSum += gapMs;
        longestGap = std::max(longestGap, gapMs);
        busySum += gaps.busyMs();
        longestBusy = std::max(longestBusy, gaps.busyMs());
        inSum += inMs;
    }
    void report(benchmark::State& bench) const
    {
        const double n = double(bench.iterations());
        bench.counters["longest_gap_ms"] = longestGap;
        bench.counters["mean_longest_gap_ms"] = gapSum / n;
        bench.counters["longest_busy_ms"] = longestBusy;
        bench.counters["mean_longest_busy_ms"] = busySum / n;
        bench.counters["records_in_ms"] = inSum / n;
    }
};

void BM_LargeAnswer(benchmark::State& bench)
{
    const bool worker = bench.range(0) == 1;
    ServerThread host;
    const QByteArray body = requestsAnswer(kAnswerBytes);
    host.on([&] { host.server->scriptSticky(QStringLiteral("requests"), test::Answer::raw(body, 200, "application/json")); });
    QString origin;
    host.on([&] { origin = host.server->origin(); });
    Api api(origin);
    Figures figures;
    GapWatch gaps;
    for (auto _ : bench) {
        QElapsedTimer took;
        took.start();
        gaps.start();
        qsizetype records = -1;
        if (worker) {
            [](Api& a, qsizetype& out) -> QCoro::Task<> {
                try {
                    const QString action = QStringLiteral("requests");
                    const QList<models::GuestRequest> list = co_await a.actRead(action, readRequests);
                    out = list.size();
                } catch (const ApiException&) {
                    out = 0; // refused: beyond the build's limit
                }
            }(api, records);
        } else {
            // The same bytes read here, on the window thread.
            std::optional<Json> data = models::parseJson(std::string_view(body.constData(), std::size_t(body.size())));
            records = data ? readRequests(std::move(*data)).size() : 0;
        }
        if (!waitUntil([&] { return records >= 0; })) {
            bench.SkipWithError("the answer did not come");
            return;
        }
        const double inMs = double(took.nsecsElapsed()) / 1e6;
        const double gapMs = gaps.stopMs();
        figures.add(bench, gaps, gapMs, inMs);
        bench.counters["records"] = double(records);
    }
    figures.report(bench);
}
BENCHMARK(BM_LargeAnswer)->ArgName("worker")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// "worker" 0: the frame's bytes parsed on the window thread (the reference);
// 1: through a WsLink; 2: through the hub (Realtime), as the session gets it.
void BM_LargeFrame(benchmark::State& bench)
{
    const int way = int(bench.range(0));
    ServerThread host;
    QString url;
    host.on([&] { url = host.server->wsUrl(); });
    int received = 0;
    WsLink link([url] { return QUrl(url); },
                [&](const Json& m) { received += m.is_object() ? 1 : 0; }, [](RtStatus) {}, [] {},
                [] { return QString(); });
    Realtime hub(QStringLiteral("http://127.0.0.1"));
    QObject::connect(&hub, &Realtime::stream, [&](const RtEvent& event) { received += event.data.is_object() ? 1 : 0; });
    if (way == 1)
        link.open();
    else if (way == 2)
        hub.connect(false, 1, QStringLiteral("tok"), url);
    if (way != 0 && !waitUntil([&] { return way == 1 ? link.status() == RtStatus::online : hub.status() == RtStatus::online; })) {
        bench.SkipWithError("the link did not come online");
        return;
    }
    const QByteArray frame = rowPush(kFrameBytes);
    Figures figures;
    GapWatch gaps;
    for (auto _ : bench) {
        const int before = received;
        QElapsedTimer took;
        gaps.start();
        took.start();
        if (way != 0) {
            host.later([&] { host.server->pushText(0, frame); });
            if (!waitUntil([&] { return received == before + 1; })) {
                bench.SkipWithError("the frame did not come");
                return;
            }
        } else {
            std::optional<Json> data = models::parseJson(std::string_view(frame.constData(), std::size_t(frame.size())));
            received += data ? 1 : 0;
        }
        const double inMs = double(took.nsecsElapsed()) / 1e6;
        const double gapMs = gaps.stopMs();
        figures.add(bench, gaps, gapMs, inMs);
    }
    figures.report(bench);
}
BENCHMARK(BM_LargeFrame)->ArgName("worker")->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
