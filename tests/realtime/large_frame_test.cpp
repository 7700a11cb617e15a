// Frames too large to read on the window thread: decoded and parsed on the
// links' I/O thread while the window's timers run, each in its place among
// the others; frames beyond the size limit are dropped unread, and the link
// comes back for the next event; a link that goes while its frame is read
// leaves nothing behind that could fault.
#include "realtime_fixture.h"

#include "core/ws_socket.h"
#include "log_capture.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <pthread.h>
#include <ctime>

namespace rttest {
namespace {

QByteArray rowPushOf(qsizetype blobBytes, int n)
{
    return R"({"type":"row_push","n":)" + QByteArray::number(n) + R"(,"blob":")" + QByteArray(blobBytes, 'b') + R"("})";
}

// A thread's own processor time: unlike the time on the wall, it does not
// grow while the thread waits for a processor of a busy machine.
qint64 cpuNs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID)
{
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The processor-time clock of the links' I/O thread, asked on that thread.
clockid_t ioThreadClock()
{
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    auto* anchor = new QObject;
    anchor->moveToThread(WsSocket::ioThread());
    QMetaObject::invokeMethod(
        anchor, [&clock] { pthread_getcpuclockid(pthread_self(), &clock); }, Qt::BlockingQueuedConnection);
    anchor->deleteLater();
    return clock;
}

// A 1-ms timer of the window thread: how often it fired, and the most
// processor time the thread spent between two of its ticks.
struct TimerWatch {
    QTimer timer;
    int ticks = 0;
    qint64 cpuSince = 0;
    qint64 longestBusyNs = 0;

    TimerWatch()
    {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        cpuSince = cpuNs();
        timer.start();
    }
    void tick()
    {
        ++ticks;
        const qint64 now = cpuNs();
        longestBusyNs = std::max(longestBusyNs, now - cpuSince);
        cpuSince = now;
    }
    double longestBusyMs() const { return double(longestBusyNs) / 1e6; }
};

TEST_F(RealtimeTest, ALargeFrameIsReadWhileTheWindowsTimerKeepsFiringAndKeepsItsPlace)
{
    // What came, in order: each message's "n" and the size of its "blob"
    // (a copy of a large message here would cost the window thread more than
    // the link's own part).
    std::vector<std::pair<int, std::size_t>> seen;
    WsLink link([this] { return QUrl(server.wsUrl()); },
                [&](const Json& m) {
                    seen.emplace_back(m["n"].get<int>(), m["blob"].get_ref<const std::string&>().size());
                },
                nullptr, nullptr, [] { return QString(); });
    link.open();
    ASSERT_TRUE(test::waitForOpenLinks(server, 1));
    ASSERT_TRUE(online(link));

    const clockid_t ioClock = ioThreadClock();
    ASSERT_NE(ioClock, CLOCK_THREAD_CPUTIME_ID);
    const qint64 ioBefore = cpuNs(ioClock);
    constexpr std::size_t kLarge = 12 * 1024 * 1024;
    server.pushText(0, rowPushOf(10, 1));
    server.pushText(0, rowPushOf(qsizetype(kLarge), 2));
    server.pushBinary(0, rowPushOf(600 * 1024, 3));
    server.pushText(0, rowPushOf(10, 4));
    TimerWatch watch;
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 4; }));
    watch.timer.stop();
    const double ioMs = double(cpuNs(ioClock) - ioBefore) / 1e6;
    const std::vector<std::pair<int, std::size_t>> expected = {{1, 10}, {2, kLarge}, {3, 600 * 1024}, {4, 10}};
    EXPECT_EQ(seen, expected) << "each whole, in the order sent";
    EXPECT_GT(watch.ticks, 0);
    // Both threads' processor time, in the same run: a loaded machine slows
    // both alike, where a bound in milliseconds failed there. Parsed on the
    // window thread, the large frame kept it busy in one stretch for about as
    // long as the I/O thread worked (0.6 to 1 times); parsed on the I/O
    // thread, the window's longest stretch is a tenth of that or less.
    RecordProperty("longest_busy_ms", int(watch.longestBusyMs()));
    RecordProperty("io_thread_ms", int(ioMs));
    EXPECT_LT(watch.longestBusyMs(), ioMs / 4)
        << "the window thread was busy between two ticks of its timer for " << watch.longestBusyMs()
        << " ms; the I/O thread worked " << ioMs << " ms";
}

TEST_F(RealtimeTest, AFrameBeyondTheLimitIsDroppedWithALogLineAndTheNextEventIsHandled)
{
    auto link = makeLink();
    link->open();
    ASSERT_TRUE(test::waitForOpenLinks(server, 1));
    ASSERT_TRUE(online(*link));

    test::LogCapture log;
    server.pushText(0, rowPushOf(WsLink::kFrameLimitBytes, 1));
    // The socket gives up on the frame unread and ends the connection; the
    // link waits for its retry as after any drop.
    ASSERT_TRUE(waiting(*link));
    EXPECT_TRUE(probe.messages.empty());
    EXPECT_TRUE(log.contains(QStringLiteral("web-socket frame over the size limit"))) << log.lines.join('\n').toStdString();
    advance(1400);
    ASSERT_TRUE(attempts(2));
    ASSERT_TRUE(online(*link));
    ASSERT_TRUE(test::waitUntil([&] { return server.link(1).isOpen(); }));
    server.pushText(1, rowPushOf(10, 2));
    ASSERT_TRUE(test::waitUntil([&] { return probe.messages.size() == 1; }));
    EXPECT_EQ(probe.messages[0]["n"], 2);
}

// The link goes at different points of the frame's way (bytes on the wire,
// being decoded or parsed, parsed and waiting for the window thread): nothing
// reaches its owner after that, and the sanitizers see no fault.
TEST_F(RealtimeTest, ALinkThatGoesWhileItsFrameIsReadLeavesNothingBehind)
{
    for (const bool closeFirst : {false, true}) {
        for (const int turns : {0, 1, 2, 4, 8, 16, 32, 64, 128}) {
            SCOPED_TRACE(testing::Message() << (closeFirst ? "closed" : "destroyed") << " after " << turns << " turns");
            const int id = server.linkCount();
            auto link = makeLink();
            link->open();
            ASSERT_TRUE(test::waitForOpenLinks(server, 1));
            ASSERT_TRUE(online(*link));
            probe.messages.clear();
            server.pushText(id, rowPushOf(4 * 1024 * 1024, 1));
            server.pushText(id, rowPushOf(10, 2));
            for (int i = 0; i < turns; ++i)
                QCoreApplication::processEvents();
            if (closeFirst)
                link->close();
            else
                link.reset();
            const std::size_t seen = probe.messages.size();
            // The I/O thread lets the socket go only after the frame it was
            // reading; by then whatever it sent on is posted.
            ASSERT_TRUE(test::waitUntil([&] { return server.openLinks().empty(); }));
            test::drainPosted();
            EXPECT_EQ(probe.messages.size(), seen) << "nothing after the link went";
            link.reset();
        }
    }
}

} // namespace
} // namespace rttest
