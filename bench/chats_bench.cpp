// The chats section against the sample hotel over real HTTP and web sockets
// on 127.0.0.1, its timers on a virtual clock.
//
// BM_ConversationFirstFrame: a conversation of 5,000 messages opens: from
// the view's construction to its first painted frame with the newest page.
// Target: under 100 ms.
// BM_ConversationPrependOlder: scrolled to its top, the older pages of 50
// come one after another until all 5,000 are listed; reported: the longest
// turn of the event loop while a page is put in front, with the frame
// painted after it. Target: within 16 ms. The sample hotel answers in this
// process (scanning the 5,000 for each older page): the client's own longest
// event with the frame after it is reported apart, and so is the hotel's.
// BM_ConversationScrollFrames: page by page through the 5,000 (layout and
// paint). Target: within 16 ms.
// BM_ChatListFirstFrame, BM_ChatListScrollFrames, BM_ChatListSearchKeystroke:
// a list of 1,000 chats: its first frame, frames scrolled page by page with
// all of them paged in, and one keystroke in the search field (the field,
// the list's debounce and the frame; the search's load comes later).
#include "bench_main.h"
#include "bench_session.h"
#include "state/chats/chat_controller.h"
#include "state/chats/chats_controller.h"
#include "state/chats/chats_pane_state.h"
#include "state/chats/conversation_state.h"
#include "ui/screens/chats/chat_message_list.h"
#include "ui/screens/chats/chat_view.h"
#include "ui/screens/chats/chats_pane.h"
#include "ui/widgets/lazy_list.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kMessages = 5000;
constexpr int kChats = 1000;
constexpr int kRoom = 204;

using bench::paint;
using bench::waitUntil;

struct Conversation : bench::SampleSession {
    std::unique_ptr<ChatView> view;
    QImage frame;
    models::Chat chat;
    bool ready = false;

    Conversation()
    {
        const char* texts[] = {"Could we get two more towels?", "Of course, right away.",
                               "Is breakfast served on the terrace tomorrow morning, even if it rains a little?",
                               "Thank you!", "The taxi is booked for 6:30, it will wait at the main entrance."};
        auto& messages = hotel.messages();
        for (int i = 0; i < kMessages; ++i) {
            sample::Message m;
            m.id = 100'000 + i;
            m.roomId = kRoom;
            m.from = i % 3 == 1 ? QStringLiteral("staff") : QStringLiteral("guest");
            m.text = QString::fromLatin1(texts[i % 5]);
            m.at = hotel.nowText();
            messages.push_back(m);
        }
        if (!signIn(2)) {
            std::fprintf(stderr, "the session did not start\n");
            return;
        }
        if (!waitUntil([&] { return state->chats() && !state->chats()->chats().isEmpty(); }))
            return;
        for (const models::Chat& c : state->chats()->chats())
            if (c.roomId == kRoom)
                chat = c;
        ready = chat.roomId == kRoom;
    }
    // Opens the view; the time to its first frame with messages, in ms.
    double open()
    {
        view.reset();
        QElapsedTimer t;
        t.start();
        view = std::make_unique<ChatView>(*state, chat, false);
        view->resize(800, 860);
        view->show();
        ChatController* c = view->state()->controller();
        if (!waitUntil([&] { return !c->loading() && view->messages()->list(); }))
            return -1;
        view->messages()->list()->layoutNow();
        paint(view.get(), frame);
        return double(t.nsecsElapsed()) / 1e6;
    }
    // Every older page listed, scrolled in at the top.
    void pageAll()
    {
        ChatController* c = view->state()->controller();
        bench::pageInByScrolling(view->messages()->list(), [&] { return c->more(); },
                                 [&] { return int(c->messages().size()); }, [&] { return c->loadingOlder(); },
                                 bench::Scroll::Up, 10000);
    }
};

// First frames of a view opened anew, one an iteration: from its
// construction to its first painted frame with its first page.
template <class Scene>
void firstFrames(benchmark::State& bench, const char* notReady)
{
    Scene scene;
    if (!scene.ready) {
        bench.SkipWithError(notReady);
        return;
    }
    double worst = 0;
    for (auto _ : bench) {
        const double ms = scene.open();
        if (ms < 0) {
            bench.SkipWithError("the first page did not come");
            return;
        }
        worst = std::max(worst, ms);
        bench.SetIterationTime(ms / 1e3);
    }
    bench.counters["max_ms"] = worst;
}

void BM_ConversationFirstFrame(benchmark::State& bench) { firstFrames<Conversation>(bench, "no conversation"); }
BENCHMARK(BM_ConversationFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ConversationPrependOlder(benchmark::State& bench)
{
    Conversation scene;
    if (!scene.ready || scene.open() < 0) {
        bench.SkipWithError("no conversation");
        return;
    }
    ChatController* c = scene.view->state()->controller();
    ui::LazyList* list = scene.view->messages()->list();
    // The sample hotel answers in this process: its events are told apart.
    bench::EventWatch watch(&scene.server);
    double worstTurn = 0;
    double worstFrame = 0;
    double worstClient = 0;
    double worstClientFrame = 0;
    double worstClientCpu = 0;
    double worstServer = 0;
    std::vector<double> clientFrames;
    int pages = 0;
    for (auto _ : bench) {
        if (!c->more())
            break;
        const int before = int(c->messages().size());
        watch.take();
        // At the top: the next older page is asked for.
        const double scrollCpu = bench::threadCpuMs();
        list->verticalScrollBar()->setValue(1);
        list->verticalScrollBar()->setValue(0);
        const double askCpu = bench::threadCpuMs() - scrollCpu;
        const double pageTurn = bench::longestTurnUntil(
            [&] { return int(c->messages().size()) != before && !c->loadingOlder(); }, 10000);
        const bench::EventWatch::Figures page = watch.take();
        const double frameCpu = bench::threadCpuMs();
        const double frameMs = paint(scene.view.get(), scene.frame);
        const double frameCpuMs = bench::threadCpuMs() - frameCpu;
        watch.take(); // the frame's own events are in frameMs
        worstTurn = std::max(worstTurn, pageTurn);
        worstFrame = std::max(worstFrame, pageTurn + frameMs);
        worstClient = std::max(worstClient, page.longestMs);
        worstClientFrame = std::max(worstClientFrame, page.longestMs + frameMs);
        worstClientCpu = std::max(worstClientCpu, askCpu + page.cpuMs + frameCpuMs);
        worstServer = std::max(worstServer, page.serverLongestMs);
        clientFrames.push_back(page.longestMs + frameMs);
        bench.SetIterationTime((pageTurn + frameMs) / 1e3);
        ++pages;
    }
    bench.counters["pages"] = pages;
    bench.counters["listed"] = double(c->messages().size());
    // Turns of the loop, the sample hotel's answers included.
    bench.counters["longest_turn_ms"] = worstTurn;
    bench.counters["turn_and_frame_ms"] = worstFrame;
    // The client's own: its longest event while a page came, with the frame
    // after it; and all the CPU time the client spent on one page, from the
    // scroll that asked for it to its frame.
    bench.counters["client_event_ms"] = worstClient;
    bench.counters["client_event_and_frame_ms"] = worstClientFrame;
    bench.counters["client_event_and_frame_median_ms"] = bench::median(clientFrames);
    bench.counters["client_cpu_per_page_ms"] = worstClientCpu;
    bench.counters["server_event_ms"] = worstServer;
}
BENCHMARK(BM_ConversationPrependOlder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kMessages / 50);

void BM_ConversationScrollFrames(benchmark::State& bench)
{
    Conversation scene;
    if (!scene.ready || scene.open() < 0) {
        bench.SkipWithError("no conversation");
        return;
    }
    scene.pageAll();
    ui::LazyList* list = scene.view->messages()->list();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    bench.counters["max_ms"] =
        bench::scrollFrames(bench, list, [&] { paint(scene.view.get(), scene.frame); }, bench::Scroll::Up);
    bench.counters["listed"] = double(scene.view->state()->controller()->messages().size());
}
BENCHMARK(BM_ConversationScrollFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

struct ChatList : bench::SampleSession {
    std::unique_ptr<ChatsPane> pane;
    QImage frame;
    bool ready = false;

    ChatList()
    {
        for (int i = 0; i < kChats; ++i) {
            sample::ChatThread t;
            t.companyId = 12;
            t.roomId = 1000 + i;
            t.monitorId = 5000 + i;
            t.room = QString::number(1000 + i);
            t.title = t.room;
            t.guestId = i % 4 == 0 ? QStringLiteral("g-%1").arg(i) : QString();
            t.lang = i % 3 == 0 ? QStringLiteral("de") : QStringLiteral("en");
            t.unread = i % 5;
            hotel.chats().push_back(t);
            sample::Message m;
            m.id = 200'000 + i;
            m.roomId = t.roomId;
            m.guestId = t.guestId;
            m.from = i % 2 ? QStringLiteral("guest") : QStringLiteral("staff");
            m.text = QStringLiteral("Could we have a late check-out tomorrow, around 14:00?");
            m.at = hotel.nowText();
            hotel.messages().push_back(m);
        }
        ready = signIn(2);
    }
    double open()
    {
        pane.reset();
        QElapsedTimer t;
        t.start();
        pane = std::make_unique<ChatsPane>(*state);
        pane->resize(380, 860);
        pane->show();
        ChatsController* c = pane->state()->chats();
        if (!c || !waitUntil([&] { return !c->loading() && pane->list(); }))
            return -1;
        pane->list()->layoutNow();
        paint(pane.get(), frame);
        return double(t.nsecsElapsed()) / 1e6;
    }
    bool pageAll()
    {
        ChatsController* c = pane->state()->chats();
        return bench::pageInByScrolling(pane->list(), [&] { return c->more(); }, [&] { return int(c->chats().size()); },
                                        [&] { return c->loadingMore(); }, bench::Scroll::Down, 10000) &&
               int(c->chats().size()) >= kChats;
    }
};

void BM_ChatListFirstFrame(benchmark::State& bench) { firstFrames<ChatList>(bench, "the session did not start"); }
BENCHMARK(BM_ChatListFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ChatListScrollFrames(benchmark::State& bench)
{
    ChatList scene;
    if (!scene.ready || scene.open() < 0 || !scene.pageAll()) {
        bench.SkipWithError("the list did not fill");
        return;
    }
    scene.pane->list()->verticalScrollBar()->setValue(0);
    bench.counters["max_ms"] = bench::scrollFrames(bench, scene.pane->list(), [&] { paint(scene.pane.get(), scene.frame); });
    bench.counters["listed"] = double(scene.pane->state()->chats()->chats().size());
}
BENCHMARK(BM_ChatListScrollFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ChatListSearchKeystroke(benchmark::State& bench)
{
    ChatList scene;
    if (!scene.ready || scene.open() < 0 || !scene.pageAll()) {
        bench.SkipWithError("the list did not fill");
        return;
    }
    QLineEdit* field = scene.pane->searchField();
    const QString typed = QStringLiteral("10");
    double worst = 0;
    int i = 0;
    for (auto _ : bench) {
        QElapsedTimer t;
        t.start();
        // One character more, or the field emptied again.
        field->setText(i % 3 == 2 ? QString() : typed.left(i % 3 + 1));
        paint(scene.pane.get(), scene.frame);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        worst = std::max(worst, ms);
        bench.SetIterationTime(ms / 1e3);
        ++i;
    }
    bench.counters["max_ms"] = worst;
}
BENCHMARK(BM_ChatListSearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

int main(int argc, char** argv) { return bench::run(argc, argv); }
