// One self-reconnecting link: authentication first, the outbox, decoding,
// back-off, refusals, restarts, the connect limit and dead peers.
#include "realtime_fixture.h"

#include "core/ws_socket.h"

namespace rttest {
namespace {

// Messages sent before open() must reach the server after the auth frame and in their old order.
// The order is read from the frames the server recorded, while send() and queued() show what the
// link itself kept.
TEST_F(RealtimeTest, AuthenticatesFirstThenSendsWhatWaited)
{
    auto link = makeLink();
    Json mark = Json::object();
    mark["type"] = "mark_read";
    mark["mid"] = 7;
    mark["room"] = "101";
    // False means "not sent now", not "lost": with the default second argument the message joins
    // the outbox. Of the three sends here, two wait and the one passing false is discarded, hence
    // a queue of 2.
    EXPECT_FALSE(link->send(mark));
    Json second = mark;
    second["mid"] = 8;
    EXPECT_FALSE(link->send(second));
    EXPECT_FALSE(link->send(second, false)) << "not queued";
    EXPECT_EQ(link->queued(), 2);

    link->open();
    ASSERT_TRUE(online(*link));
    // The link can be online before its frames have crossed the socket, so the server's record is
    // read only once three have arrived.
    ASSERT_TRUE(test::waitForFrames(server, 0, 3));
    // A copy taken at this moment. The later checks call server.link(0) again because this one
    // does not grow.
    const test::WsLink seen = server.link(0);
    EXPECT_EQ(seen.frames[0].data, R"({"type":"auth","token":"tok-1"})") << "compact, keys in order";
    EXPECT_EQ(seen.frames[1].data, R"({"type":"mark_read","mid":7,"room":"101"})");
    EXPECT_EQ(frame(seen, 2)["mid"], 8);
    EXPECT_EQ(link->queued(), 0);
    EXPECT_EQ(probe.statuses, (std::vector<RtStatus>{RtStatus::connecting, RtStatus::online}));

    EXPECT_TRUE(link->send(second));
    // Frames arrive in order: a marker sent now comes right after the fourth.
    Json marker = Json::object();
    marker["type"] = "marker";
    EXPECT_TRUE(link->send(marker));
    ASSERT_TRUE(test::waitForFrames(server, 0, 5));
    EXPECT_EQ(frame(server.link(0), 3)["mid"], 8);
    // Had the discarded send gone out after all, every later frame would sit one place further on
    // and index 4 would hold a mark_read.
    EXPECT_EQ(frame(server.link(0), 4)["type"], "marker");
    EXPECT_TRUE(server.link(0).headers.size() > 0);
    EXPECT_TRUE(server.link(0).header("Sec-WebSocket-Protocol").isEmpty()) << "no sub-protocol";
}

TEST_F(RealtimeTest, AnEmptyTokenSendsNoAuthFrame)
{
    // makeLink's token callback reads this member when it is called, so it has to be cleared
    // before the link opens.
    token.clear();
    auto link = makeLink();
    link->open();
    ASSERT_TRUE(online(*link));
    Json hello = Json::object();
    hello["type"] = "hello";
    EXPECT_TRUE(link->send(hello));
    ASSERT_TRUE(test::waitForFrames(server, 0, 1));
    EXPECT_EQ(frame(server.link(0), 0)["type"], "hello");
}

TEST_F(RealtimeTest, TheOutboxKeepsFiftyInOrderAndDropsTheRest)
{
    auto link = makeLink();
    // This sends n = 0 to 50, one more than the outbox holds. The newest message is the one
    // dropped: 0 must arrive and 50 must not.
    for (int i = 0; i < 51; ++i) {
        Json m = Json::object();
        m["n"] = i;
        link->send(m);
    }
    EXPECT_EQ(link->queued(), 50);
    link->open();
    ASSERT_TRUE(online(*link));
    Json marker = Json::object();
    marker["type"] = "marker";
    EXPECT_TRUE(link->send(marker));
    // The marker travels last on an ordered connection. Once frame 52 is in, a fifty-first queued
    // message would have arrived before it, so the exact count below is conclusive.
    ASSERT_TRUE(test::waitForFrames(server, 0, 52));
    const test::WsLink seen = server.link(0);
    ASSERT_EQ(seen.frames.size(), 52u) << "auth, fifty, then the marker sent after them";
    EXPECT_EQ(frame(seen, 51)["type"], "marker");
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(frame(seen, std::size_t(i) + 1)["n"], i);
}

TEST_F(RealtimeTest, DecodesObjectsAndDropsEverythingElse)
{
    auto link = makeLink();
    link->open();
    // Both ends have to be ready: the server needs link 0 to push to, and the client has to have
    // finished its handshake.
    ASSERT_TRUE(test::waitForOpenLinks(server, 1));
    ASSERT_TRUE(online(*link));
    server.pushText(0, R"({"type":"notification","mid":3})");
    server.pushBinary(0, R"({"type":"row_push","section":"alarm","title":"Café"})");
    // An array and, further down, a bare number are valid JSON but not objects; the text between
    // them is cut off in the middle.
    server.pushText(0, "[1,2]");
    server.pushText(0, "{\"type\":");
    server.pushText(0, "42");
    // The byte C3 opens a two-byte UTF-8 sequence and 28 cannot continue one, so this frame is
    // refused for its encoding although its braces and quotes are in order.
    server.pushBinary(0, QByteArray("{\"type\":\"bad\",\"t\":\"\xC3\x28\"}"));
    server.pushText(0, R"({"type":"last"})");
    // The last frame pushed is the third message: nothing in between got through.
    ASSERT_TRUE(test::waitUntil([&] { return probe.messages.size() >= 3 && probe.messages.back()["type"] == "last"; }));
    ASSERT_EQ(probe.messages.size(), 3u);
    EXPECT_EQ(probe.messages[0]["mid"], 3);
    EXPECT_EQ(probe.messages[1]["title"], "Café") << "a binary frame of UTF-8 JSON reads like text";
    EXPECT_EQ(probe.messages[2]["type"], "last") << "the link goes on after bad frames";
    EXPECT_EQ(link->status(), RtStatus::online);
}

TEST_F(RealtimeTest, AHandlerThatThrowsDoesNotStopTheLink)
{
    int seen = 0;
    // Built by hand because makeLink's handler only records. The status and refusal callbacks are
    // null, which the link has to accept, and the empty token keeps the auth frame away.
    WsLink link([this] { return QUrl(server.wsUrl()); },
                [&](const Json&) {
                    ++seen;
                    throw std::runtime_error("handler broke");
                },
                nullptr, nullptr, [] { return QString(); });
    link.open();
    ASSERT_TRUE(test::waitForOpenLinks(server, 1));
    ASSERT_TRUE(online(link));
    server.pushText(0, R"({"type":"a"})");
    server.pushText(0, R"({"type":"b"})");
    // The handler counts before it throws, so reaching 2 proves that the second frame was
    // delivered after the first one's exception.
    ASSERT_TRUE(test::waitUntil([&] { return seen == 2; }));
    EXPECT_EQ(link.status(), RtStatus::online);
}

TEST_F(RealtimeTest, RetriesWithBackOffAndStartsOverAfterASuccess)
{
    // The decision stays in force until the next setWsDecision, so every attempt in the loop is
    // refused.
    server.setWsDecision(WsDecision::refuse(503));
    auto link = makeLink();
    link->open();
    ASSERT_TRUE(attempts(1));
    // 1, 2, 4, 8, then 15 seconds, each plus up to 399 ms.
    const int expectedSeconds[] = {1, 2, 4, 8, 15, 15};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(waiting(*link));
        EXPECT_EQ(link->status(), RtStatus::connecting);
        EXPECT_EQ(link->attempts(), i + 1);
        // Stops one millisecond short of the least delay; the 400 ms that follow cover the largest
        // random part. In the first round 999 + 400 = 1399, the latest moment at which the retry
        // may start.
        advance(expectedSeconds[i] * 1000 - 1);
        EXPECT_TRUE(link->isWaiting()) << "not before the delay";
        EXPECT_FALSE(link->isConnecting());
        advance(400);
        ASSERT_TRUE(attempts(i + 2));
    }
    // The seventh attempt has already been refused, so the new decision serves the eighth. Its
    // wait is at the 15 second cap, at most 15 399 ms.
    server.setWsDecision(WsDecision::accept());
    ASSERT_TRUE(waiting(*link));
    advance(15'400);
    ASSERT_TRUE(online(*link));
    EXPECT_EQ(link->attempts(), 0);

    // A drop after a success waits about one second again.
    const int before = server.linkCount();
    // Links are numbered from 0 in order of arrival, refused ones included, so the newest is the
    // count less one.
    server.dropLink(before - 1);
    ASSERT_TRUE(waiting(*link));
    advance(999);
    EXPECT_TRUE(link->isWaiting());
    EXPECT_FALSE(link->isConnecting());
    advance(400);
    ASSERT_TRUE(attempts(before + 1));
    ASSERT_TRUE(online(*link));
}

TEST_F(RealtimeTest, RetryDelaysFollowTheSchedule)
{
    struct Row {
        int n;
        bool restart;
        std::int64_t min, max;
    };
    // A step past the end of the schedule stays at 15 seconds and a negative one counts as the
    // first. With restart set the step does not matter: 0 and 7 share one range.
    const Row rows[] = {{0, false, 1000, 1399},  {1, false, 2000, 2399},  {2, false, 4000, 4399},
                        {3, false, 8000, 8399},  {4, false, 15000, 15399}, {9, false, 15000, 15399},
                        {-1, false, 1000, 1399}, {0, true, 5000, 29999},   {7, true, 5000, 29999}};
    for (const Row& row : rows) {
        // The delay has a random part, so each row is drawn many times to give a value outside its
        // range a chance to show.
        for (int i = 0; i < 200; ++i) {
            const std::int64_t d = WsLink::retryDelay(row.n, row.restart);
            ASSERT_GE(d, row.min) << row.n << " " << row.restart;
            ASSERT_LE(d, row.max) << row.n << " " << row.restart;
        }
    }
}

TEST_F(RealtimeTest, RefusalCodesCloseTheLinkForGood)
{
    for (const int code : {4401, 1008}) {
        SCOPED_TRACE(code);
        // The fixture's probe outlives the round; without the reset the second code would start
        // with one refusal already counted.
        probe = {};
        // Server link numbers run on through the loop. Each round uses two, so the first code
        // starts at 0 and the second at 2.
        const int first = server.linkCount();
        auto link = makeLink();
        link->open();
        ASSERT_TRUE(test::waitForOpenLinks(server, 1));
        ASSERT_TRUE(online(*link));
        server.closeLink(first, code);
        ASSERT_TRUE(test::waitUntil([&] { return probe.refusals == 1; }));
        EXPECT_TRUE(link->isClosed());
        EXPECT_EQ(link->status(), RtStatus::offline);
        Json m = Json::object();
        m["n"] = 1;
        EXPECT_FALSE(link->send(m));
        EXPECT_EQ(link->queued(), 1) << "a refused link keeps what waits";
        // Two minutes is far beyond the longest retry delay of 29 999 ms, so a retry timer left
        // running would have fired by now.
        advance(120'000);
        link->wake();
        EXPECT_FALSE(link->isConnecting()) << "no attempt until the owner opens it again";
        EXPECT_FALSE(link->isWaiting());
        link->open();
        ASSERT_TRUE(attempts(first + 2));
        ASSERT_TRUE(online(*link));
        // The reopened link sends auth as frame 0 and the message kept during the refusal as frame
        // 1.
        ASSERT_TRUE(test::waitForFrames(server, first + 1, 2));
        EXPECT_EQ(frame(server.link(first + 1), 1)["n"], 1);
        link->close();
        // The next round waits for one open link, and a leftover from this round would satisfy
        // that wait too early.
        ASSERT_TRUE(test::waitUntil([&] { return server.openLinks().empty(); }));
    }
}

TEST_F(RealtimeTest, CloseCodesDecideTheWait)
{
    struct Row {
        int code;
        const char* reason;
        bool restart; // 5 to 30 s without raising the step; else back-off from 1 s
    };
    const Row rows[] = {
        {1012, "", true},           // the service restarts
        {1013, "", true},           // try again later: also a state of the service
        {1002, "bad frame", false}, // a protocol error of the server's own
        {1000, "", false},
        {1001, "going away", false},
        {4000, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const int first = server.linkCount();
        auto link = makeLink();
        link->open();
        ASSERT_TRUE(attempts(first + 1));
        ASSERT_TRUE(online(*link));
        server.closeLink(first, row.code, QString::fromLatin1(row.reason));
        ASSERT_TRUE(waiting(*link));
        // A restart code leaves the step at 0, while an ordinary close counts as a first failure
        // and raises it to 1.
        EXPECT_EQ(link->attempts(), row.restart ? 0 : 1);
        // Up to the least wait, then a millisecond at a time until the retry
        // starts: advancing past it in one step could also run out the next
        // attempt's connect limit before its socket had a turn to connect.
        const int least = row.restart ? 5000 : 1000;
        const int most = row.restart ? 29'999 : 1399;
        advance(least - 1);
        EXPECT_TRUE(link->isWaiting()) << "not before the least wait";
        EXPECT_FALSE(link->isConnecting());
        int waited = least - 1;
        // For an ordinary close with a delay of 1200 ms, waited starts at 999 and the loop ends
        // after 201 steps at 1200. If no retry comes, it stops at most + 1 and the checks below
        // fail instead of the test hanging.
        while (!link->isConnecting() && waited <= most) {
            advance(1);
            ++waited;
        }
        EXPECT_TRUE(link->isConnecting());
        EXPECT_GE(waited, least);
        EXPECT_LE(waited, most);
        ASSERT_TRUE(attempts(first + 2));
        ASSERT_TRUE(online(*link));
        // The probe is not reset between rounds, so zero here covers all the codes tried so far.
        EXPECT_EQ(probe.refusals, 0);
        link->close();
        ASSERT_TRUE(test::waitUntil([&] { return server.openLinks().empty(); }));
    }
}

TEST_F(RealtimeTest, AHandshakeThatNeverEndsFailsAfterTwelveSeconds)
{
    server.setWsDecision(WsDecision::neverUpgrade());
    auto link = makeLink();
    link->open();
    ASSERT_TRUE(attempts(1));
    EXPECT_TRUE(link->isConnecting());
    // Virtual time stands still while attempts(1) waits on the real socket, so the limit can be
    // checked to the millisecond: 11 999 is still connecting, one more fails.
    advance(11'999);
    EXPECT_TRUE(link->isConnecting());
    EXPECT_FALSE(link->isWaiting());
    advance(1);
    ASSERT_TRUE(waiting(*link));
    EXPECT_FALSE(link->isConnecting());
    server.setWsDecision(WsDecision::accept());
    // Enough for any first delay (1000 to 1399 ms), yet far below the next attempt's own twelve
    // second limit.
    advance(1400);
    ASSERT_TRUE(attempts(2));
    ASSERT_TRUE(online(*link));
}

TEST_F(RealtimeTest, ADeafPeerIsDroppedAndReconnected)
{
    auto link = makeLink();
    link->open();
    ASSERT_TRUE(online(*link));
    ASSERT_TRUE(test::waitForFrames(server, 0, 1));

    // A live peer answers every ping: the link stays. The link's socket tells
    // of each pong to the link first, then to the test.
    auto* socket = link->findChild<WsSocket*>();
    ASSERT_NE(socket, nullptr);
    int pongs = 0;
    QObject::connect(socket, &WsSocket::pong, socket, [&] { ++pongs; });
    // Each pong has to be in before the clock moves again. Two intervals in one go would make a
    // live peer look dead, because the real socket had no turn to answer.
    for (int round = 1; round <= 3; ++round) {
        advance(WsLink::kPingIntervalMs);
        ASSERT_TRUE(test::waitUntil([&] { return pongs == round; }));
    }
    EXPECT_EQ(link->status(), RtStatus::online);
    EXPECT_EQ(server.linkCount(), 1);

    server.setDeaf(0, true);
    advance(WsLink::kPingIntervalMs);
    // The deaf server still counts pings: three answered ones and this fourth, which gets no pong.
    ASSERT_TRUE(test::waitUntil([&] { return server.link(0).pings == 4; }));
    EXPECT_EQ(link->status(), RtStatus::online) << "one interval to answer";
    // The next interval finds no sign of life since the fourth ping, and the link drops the
    // connection itself.
    advance(WsLink::kPingIntervalMs);
    ASSERT_TRUE(waiting(*link));
    EXPECT_EQ(link->status(), RtStatus::connecting);
    advance(1400);
    ASSERT_TRUE(attempts(2));
    ASSERT_TRUE(online(*link));
    ASSERT_TRUE(test::waitForFrames(server, 1, 1));
    EXPECT_EQ(frame(server.link(1), 0)["type"], "auth");
}

TEST_F(RealtimeTest, FramesCountAsSignsOfLife)
{
    auto link = makeLink();
    link->open();
    ASSERT_TRUE(online(*link));
    server.setDeaf(0, true);
    for (int round = 0; round < 3; ++round) {
        advance(WsLink::kPingIntervalMs);
        // The frame has to arrive after the ping and before the next interval. No ping is answered
        // here, so without these frames the link would be dropped at the second interval.
        server.pushText(0, R"({"type":"tick"})");
        ASSERT_TRUE(test::waitUntil([&] { return int(probe.messages.size()) == round + 1; }));
    }
    EXPECT_EQ(link->status(), RtStatus::online);
    // Status alone could hide a drop followed by a quick reconnect; a single link on the server
    // rules that out.
    EXPECT_EQ(server.linkCount(), 1);
}

TEST_F(RealtimeTest, WakeConnectsAWaitingLinkAtOnceOnly)
{
    auto link = makeLink();
    link->wake();
    EXPECT_FALSE(link->isConnecting()) << "closed";

    server.setWsDecision(WsDecision::refuse(503));
    link->open();
    ASSERT_TRUE(attempts(1));
    ASSERT_TRUE(waiting(*link));
    advance(1400);
    ASSERT_TRUE(attempts(2));
    ASSERT_TRUE(waiting(*link));
    EXPECT_EQ(link->attempts(), 2);
    server.setWsDecision(WsDecision::accept());
    // After two failures the delay is at least 2000 ms and the clock is not moved, so the third
    // attempt can only come from wake().
    link->wake();
    ASSERT_TRUE(attempts(3));
    ASSERT_TRUE(online(*link));

    link->wake();
    EXPECT_FALSE(link->isConnecting()) << "online";
    EXPECT_EQ(link->status(), RtStatus::online);

    // Set before the drop so that the next attempt hangs in its handshake, which holds the link in
    // the connecting state for the last check.
    server.setWsDecision(WsDecision::neverUpgrade());
    server.dropLink(2);
    ASSERT_TRUE(waiting(*link));
    link->wake();
    ASSERT_TRUE(attempts(4));
    EXPECT_TRUE(link->isConnecting());
    // A second attempt would open a socket of its own.
    const qsizetype sockets = link->findChildren<WsSocket*>().size();
    link->wake();
    EXPECT_EQ(link->findChildren<WsSocket*>().size(), sockets) << "in an attempt";
    EXPECT_TRUE(link->isConnecting());
}

TEST_F(RealtimeTest, CloseSaysGoodbyeAndNeverComesBack)
{
    auto link = makeLink();
    link->open();
    ASSERT_TRUE(online(*link));
    Json m = Json::object();
    m["n"] = 1;
    link->close();
    // The link is offline as soon as close() returns; the close code reaches the server later over
    // the real socket and has to be waited for.
    EXPECT_EQ(link->status(), RtStatus::offline);
    EXPECT_FALSE(link->send(m));
    ASSERT_TRUE(test::waitUntil([&] { return server.link(0).clientCloseCode.has_value(); }));
    EXPECT_EQ(*server.link(0).clientCloseCode, 1000);
    advance(60'000);
    EXPECT_FALSE(link->isConnecting());
    EXPECT_FALSE(link->isWaiting());
    // A close by the owner must not run the refusal callback, which is kept for the server's
    // refusal codes.
    EXPECT_EQ(probe.refusals, 0);
}

TEST_F(RealtimeTest, ABadAddressIsRetriedLikeAFailure)
{
    // An http address is not a web socket address. The link must neither go offline nor report a
    // refusal for it, but count one failed attempt and start the retry timer.
    auto link = makeLink(QStringLiteral("http://127.0.0.1:1/ws"));
    link->open();
    ASSERT_TRUE(waiting(*link));
    EXPECT_EQ(link->status(), RtStatus::connecting);
    EXPECT_EQ(link->attempts(), 1);
}

} // namespace
} // namespace rttest
