// A burst of live events into a running session: 1,000 "row_push" events on
// the data feed and 1,000 guest "message" frames on the link of an open
// conversation that already lists 5,000 messages, over real web sockets on
// 127.0.0.1 against the sample hotel. One iteration is one burst, timed from
// the first frame pushed to the last event handled (the fake server's writing
// of the frames included, so the figure is an upper bound of the client's
// work). Reported besides: the thread's CPU time for the burst, and how many
// "counters" requests, feed runs and read marks the burst cost once the
// timers ran. Argument 0: the user is away from the window (no read mark);
// 1: the user looks at the conversation, so the guest's messages are marked
// read once, and that read mark refreshes the counters once more.
#include "bench_main.h"
#include "bench_session.h"
#include "core/desktop_popups.h"
#include "state/chats/chat_controller.h"
#include "state/live_data.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using models::Json;

constexpr int kBurst = 1000;
constexpr int kConversation = 5000;
constexpr int kRoom = 204;

using bench::waitUntil;

// A signed-in session of the reception with the conversation of room 204
// open on screen, its 5,000 messages listed.
struct Session : bench::SampleSession {
    std::unique_ptr<ChatController> chat;
    int feedLink = -1;
    int chatLink = -1;
    qint64 nextId = 100000;
    bool ready = false;

    explicit Session(bool looking)
    {
        Json messages = Json::array();
        for (int i = 0; i < kConversation; ++i)
            messages.push_back({{"id", 10 + i},
                                {"from", i % 2 ? "guest" : "staff"},
                                {"text", "Message number " + std::to_string(i) + " about towels and breakfast"},
                                {"at", "2026-03-01T10:00:00.000Z"}});
        server.script(QStringLiteral("messages"), test::Answer::json({{"messages", messages}, {"more", false}}));

        if (!signIn(2))
            return;
        if (!waitUntil([&] { return state->chats() && !state->chats()->chats().isEmpty(); }))
            return;
        state->setWindowFocused(looking, !looking);
        models::Chat room;
        for (const models::Chat& c : state->chats()->chats()) {
            if (c.roomId == kRoom)
                room = c;
        }
        state->setOpenChat(ChatKey::of(room));
        chat = std::make_unique<ChatController>(*state, room);
        chat->open();
        if (!waitUntil([&] {
                return chat->messages().size() == kConversation && chat->linkStatus() == RtStatus::online &&
                       !hotel.linksOf(12, QStringLiteral("hotel")).empty();
            }))
            return;
        feedLink = hotel.linksOf(12, QStringLiteral("data-feed")).front();
        chatLink = hotel.linksOf(12, QStringLiteral("hotel")).front();
        // The first feed run and read mark of the session, out of the way.
        clock.clock.advance(1000);
        waitUntil([&] { return !state->live().feedRunning(); });
        ready = true;
    }

    // The timers of a burst run out: one counters request, the feed
    // coalesced into one run and at most one more.
    void runOutTimers()
    {
        clock.clock.advance(AppState::kCountsDelayMs);
        waitUntil([&] { return server.countFor(QStringLiteral("counters")) >= 1; }, 2000);
        for (int i = 0; i < 4; ++i) {
            clock.clock.advance(AppState::kFeedDelayMs);
            waitUntil([&] { return !state->live().feedRunning(); }, 500);
        }
        QCoreApplication::processEvents();
    }
};

void BM_LiveBurst(benchmark::State& bench)
{
    Session session(bench.range(0) != 0);
    if (!session.ready) {
        bench.SkipWithError("the session did not start");
        return;
    }
    AppState& state = *session.state;
    double cpuTotal = 0;
    int countersTotal = 0;
    int feedRunsTotal = 0;
    int readMarksTotal = 0;
    for (auto _ : bench) {
        session.server.clearRequests();
        const int rooms = state.roomsTick();
        const qsizetype listed = session.chat->messages().size();

        QElapsedTimer wall;
        const double cpuStart = bench::threadCpuMs();
        wall.start();
        for (int i = 0; i < kBurst; ++i) {
            session.server.push(session.feedLink,
                                {{"type", "row_push"}, {"section", "receipts"}, {"action", "new"}, {"receipt_type", 9}});
            session.server.push(session.chatLink, {{"type", "message"},
                                                   {"data",
                                                    {{"id", session.nextId++},
                                                     {"from", "guest"},
                                                     {"text", "Could we get more towels?"},
                                                     {"at", "2026-03-01T11:00:00.000Z"}}}});
        }
        const bool handled = waitUntil([&] {
            return state.roomsTick() == rooms + kBurst && session.chat->messages().size() == listed + kBurst;
        });
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        cpuTotal += bench::threadCpuMs() - cpuStart;
        if (!handled) {
            bench.SkipWithError("the burst was not handled");
            return;
        }
        bench.SetIterationTime(seconds);

        bench.PauseTiming();
        session.runOutTimers();
        countersTotal += session.server.countFor(QStringLiteral("counters"));
        feedRunsTotal += session.server.countFor(QStringLiteral("requests"));
        readMarksTotal += session.server.countFor(QStringLiteral("chat_read"));
        bench.ResumeTiming();
    }
    const double n = double(bench.iterations());
    bench.counters["cpu_ms_per_burst"] = cpuTotal / n;
    bench.counters["counters_requests_per_burst"] = countersTotal / n;
    bench.counters["feed_runs_per_burst"] = feedRunsTotal / n;
    bench.counters["read_marks_per_burst"] = readMarksTotal / n;
    bench.counters["messages_listed"] = double(session.chat->messages().size());
}
BENCHMARK(BM_LiveBurst)->ArgName("looking")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The session's own share: the same 1,000 row pushes handed to the hub's
// event stream directly (no sockets, no server), each through the session's
// event handler. Reports the counters requests the burst cost.
void BM_SessionRowPushes(benchmark::State& bench)
{
    Session session(false);
    if (!session.ready) {
        bench.SkipWithError("the session did not start");
        return;
    }
    AppState& state = *session.state;
    const RtEvent event{QStringLiteral("feed"),
                        Json{{"type", "row_push"}, {"section", "receipts"}, {"action", "new"}, {"receipt_type", 9}}};
    int countersTotal = 0;
    for (auto _ : bench) {
        session.server.clearRequests();
        for (int i = 0; i < kBurst; ++i)
            emit state.realtime().stream(event);
        bench.PauseTiming();
        session.runOutTimers();
        countersTotal += session.server.countFor(QStringLiteral("counters"));
        bench.ResumeTiming();
    }
    bench.counters["counters_requests_per_burst"] = countersTotal / double(bench.iterations());
}
BENCHMARK(BM_SessionRowPushes)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
