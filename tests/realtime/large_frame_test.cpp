// Frames too large to read on the window thread: read on a worker while the
// window's timers run, each in its place among the others; frames beyond the
// size limit are dropped unread, and the link comes back for the next event.
#include "realtime_fixture.h"

#include "core/off_thread.h"

#include <QTimer>

namespace rttest {
namespace {

QByteArray rowPushOf(qsizetype blobBytes, int n)
{
    return R"({"type":"row_push","n":)" + QByteArray::number(n) + R"(,"blob":")" + QByteArray(blobBytes, 'b') + R"("})";
}

TEST_F(RealtimeTest, ALargeFrameIsReadOnAWorkerAndKeepsItsPlace)
{
    auto link = makeLink();
    link->open();
    ASSERT_TRUE(test::waitForOpenLinks(server, 1));
    ASSERT_TRUE(online(*link));

    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    const quint64 before = offthread::startedJobs();

    server.pushText(0, rowPushOf(10, 1));
    server.pushText(0, rowPushOf(4 * 1024 * 1024, 2));
    server.pushBinary(0, rowPushOf(600 * 1024, 3));
    server.pushText(0, rowPushOf(10, 4));
    timer.start();
    ASSERT_TRUE(test::waitUntil([&] { return probe.messages.size() == 4; }, 30'000));
    timer.stop();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(probe.messages[std::size_t(i)]["n"], i + 1) << "in the order sent";
    EXPECT_EQ(probe.messages[1]["blob"].get_ref<const std::string&>().size(), 4u * 1024 * 1024);
    EXPECT_EQ(offthread::startedJobs(), before + 2) << "the two large frames, and only they, went to a worker";
    EXPECT_GT(ticks, 0) << "the window's timer kept firing";
}

TEST_F(RealtimeTest, AFrameBeyondTheLimitIsDroppedAndTheNextEventIsHandled)
{
    auto link = makeLink();
    link->open();
    ASSERT_TRUE(test::waitForOpenLinks(server, 1));
    ASSERT_TRUE(online(*link));

    server.pushText(0, rowPushOf(WsLink::kFrameLimitBytes, 1));
    // The socket gives up on the frame unread and ends the connection; the
    // link waits for its retry as after any drop.
    ASSERT_TRUE(waiting(*link));
    EXPECT_TRUE(probe.messages.empty());
    advance(1400);
    ASSERT_TRUE(attempts(2));
    ASSERT_TRUE(online(*link));
    ASSERT_TRUE(test::waitUntil([&] { return server.link(1).isOpen(); }));
    server.pushText(1, rowPushOf(10, 2));
    ASSERT_TRUE(test::waitUntil([&] { return probe.messages.size() == 1; }));
    EXPECT_EQ(probe.messages[0]["n"], 2);
}

} // namespace
} // namespace rttest
