// The hub: its two links and their addresses, the merged status, the event
// and reconnect streams, refusals, kicks and the choice of address.
#include "realtime_fixture.h"

#include "core/ws_socket.h"
#include "models/account.h"

#include <QRegularExpression>

namespace rttest {
namespace {

// Each test connects a hub to the fixture's server, makes that server push, drop, close or refuse,
// and compares what the hub's signals recorded with what the server's links saw. The signals are
// wired up before a test calls connect, so the first change to connecting is recorded too. The
// server numbers its links from 0 and goes on counting over drops and new connects, so fixed ids
// follow the order of opening, while linkFor finds whichever link is open now. Hub state changes
// at once on connect and disconnect, but events and the server's view come later and have to be
// waited for.
class HubTest : public RealtimeTest {
protected:
    Realtime hub{QStringLiteral("http://127.0.0.1")};
    std::vector<RtStatus> statuses;
    std::vector<RtEvent> events;
    int reconnects = 0;
    // Counts refused links, not connects: two links refused under one connect give 2.
    int refusals = 0;

    HubTest()
    {
        QObject::connect(&hub, &Realtime::statusChanged, [this](RtStatus s) { statuses.push_back(s); });
        QObject::connect(&hub, &Realtime::stream, [this](const RtEvent& e) { events.push_back(e); });
        QObject::connect(&hub, &Realtime::reconnects, [this] { ++reconnects; });
        hub.setOnRefused([this] { ++refusals; });
    }

    ::testing::AssertionResult hubOnline()
    {
        // The status is merged over the hub's links, so with two links this waits until both are
        // online.
        return test::waitUntil([&] { return hub.status() == RtStatus::online; });
    }
    // The open link of the server whose "platform" is the given one.
    int linkFor(const QString& platform) const
    {
        // Dropped links are passed over, so after a reconnect this gives the new id, not the old
        // one.
        for (const int id : server.openLinks()) {
            if (server.link(id).queryValue(u"platform") == platform)
                return id;
        }
        // Not a usable id: tests wait for the link to be open before they hand the result to the
        // server.
        return -1;
    }
};

TEST_F(HubTest, OpensTheNotifyLinkThenTheFeedAtTheRecordsAddress)
{
    EXPECT_EQ(hub.sid().size(), 16);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{16}$").match(hub.sid()).hasMatch());
    // The query on this address is there to be dropped: the hub must put its own in its place, not
    // append to it.
    hub.connect(true, 12, token, server.wsUrl() + QStringLiteral("?old=1"));
    ASSERT_TRUE(test::waitForOpenLinks(server, 2));
    ASSERT_TRUE(hubOnline());
    ASSERT_EQ(hub.links().size(), 2);
    const test::WsLink notify = server.link(0);
    const test::WsLink feed = server.link(1);
    EXPECT_EQ(notify.path, "/ws");
    // Compared as raw text, so the order of the parameters is fixed along with their values.
    EXPECT_EQ(notify.rawQuery, "role=staff&cid=12&platform=notify&sid=" + hub.sid().toLatin1())
        << "the address's own query is dropped";
    EXPECT_EQ(feed.rawQuery, "role=staff&cid=12&platform=data-feed&sid=" + hub.sid().toLatin1());
    for (const int id : {0, 1}) {
        ASSERT_TRUE(test::waitForFrames(server, id, 1));
        EXPECT_EQ(server.link(id).frames[0].data, R"({"type":"auth","token":"tok-1"})");
    }
    EXPECT_EQ(hub.token(), token);
    EXPECT_EQ(hub.companyId(), 12);

    // The keys must go out in the order they are set here: sorted by name, "mid" would come before
    // "type" and the text compared below would differ.
    Json mark = Json::object();
    mark["type"] = "mark_read";
    mark["mid"] = 4;
    EXPECT_TRUE(hub.sendNotify(mark));
    // Two frames because the auth frame came first; mark_read is therefore frame 1.
    ASSERT_TRUE(test::waitForFrames(server, 0, 2));
    EXPECT_EQ(server.link(0).frames[1].data, R"({"type":"mark_read","mid":4})");
}

TEST_F(HubTest, WithoutChatsOnlyTheFeedAndNothingToNotify)
{
    hub.connect(false, 12, token, server.wsUrl());
    ASSERT_TRUE(hubOnline());
    ASSERT_EQ(hub.links().size(), 1);
    EXPECT_EQ(server.link(0).queryValue(u"platform"), QStringLiteral("data-feed"));
    Json mark = Json::object();
    mark["type"] = "mark_read";
    // With no notify link the message is turned down at once; it is neither sent on the feed nor
    // kept for later.
    EXPECT_FALSE(hub.sendNotify(mark));
    ASSERT_TRUE(test::linksQuiet(hub));
    EXPECT_EQ(server.link(0).frames.size(), 1u) << "only auth";
}

TEST_F(HubTest, MergesStatusesAndPublishesEventsLater)
{
    hub.connect(true, 12, token, server.wsUrl());
    // Checked before the event loop runs: connect itself sets the status.
    EXPECT_EQ(hub.status(), RtStatus::connecting);
    ASSERT_TRUE(hubOnline());
    // Two links come up but there are just two entries: a link's change that leaves the merged
    // status as it was is not announced.
    EXPECT_EQ(statuses, (std::vector<RtStatus>{RtStatus::connecting, RtStatus::online}));
    EXPECT_EQ(reconnects, 0) << "the first online after connect is no reconnect";

    server.push(linkFor("notify"), {{"type", "notification"}, {"mid", 5}});
    server.push(linkFor("data-feed"), {{"section", "alarm"}});
    ASSERT_TRUE(test::waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events[0].channel, "notify");
    EXPECT_EQ(events[0].type(), "notification");
    EXPECT_EQ(events[0].data["mid"], 5);
    EXPECT_EQ(events[1].channel, "feed");
    EXPECT_EQ(events[1].type(), "") << "no type";

    // The feed drops and comes back: one reconnect signal.
    server.dropLink(linkFor("data-feed"));
    // One link down is enough to leave online, even though notify is still up.
    ASSERT_TRUE(test::waitUntil([&] { return hub.status() == RtStatus::connecting; }));
    advance(1400);
    ASSERT_TRUE(hubOnline());
    ASSERT_TRUE(test::waitUntil([&] { return reconnects == 1; }));
    // Delivers whatever is still queued, so a second reconnect signal would be counted before the
    // check for exactly one.
    test::drainPosted();
    EXPECT_EQ(reconnects, 1);
    EXPECT_EQ(statuses, (std::vector<RtStatus>{RtStatus::connecting, RtStatus::online, RtStatus::connecting,
                                               RtStatus::online}));
}

TEST_F(HubTest, ConnectReplacesTheLinksAndOldEndsChangeNothing)
{
    hub.connect(true, 12, token, server.wsUrl());
    ASSERT_TRUE(test::waitForOpenLinks(server, 2));
    ASSERT_TRUE(hubOnline());
    // Kept for comparing pointers; connect replaces these links, so they must not be used after
    // it.
    const QList<WsLink*> old = hub.links();

    hub.connect(true, 14, QStringLiteral("tok-2"), server.wsUrl());
    EXPECT_NE(hub.links(), old);
    // Two old links and two new ones make 4 in all, of which 2 remain open.
    ASSERT_TRUE(test::waitUntil([&] { return server.linkCount() == 4 && server.openLinks().size() == 2; }));
    ASSERT_TRUE(hubOnline());
    for (const int id : {0, 1}) {
        ASSERT_TRUE(test::waitUntil([&] { return server.link(id).clientCloseCode.has_value(); }));
        // 1000 is the normal closure code: the hub closes the old links properly instead of
        // cutting them off.
        EXPECT_EQ(*server.link(id).clientCloseCode, 1000);
    }
    EXPECT_EQ(server.link(2).queryValue(u"cid"), QStringLiteral("14"));
    // Ids 2 and 3 belong to the second connect, notify first, so 3 is the feed and must sign in
    // with the new token.
    ASSERT_TRUE(test::waitForFrames(server, 3, 1));
    EXPECT_EQ(frame(server.link(3), 0)["token"], "tok-2");
    // Lets late ends of the old links arrive first; they must not disturb the new status or the
    // counters.
    test::drainPosted();
    EXPECT_EQ(hub.status(), RtStatus::online);
    EXPECT_EQ(reconnects, 0) << "a new connect starts counting again";
    EXPECT_EQ(refusals, 0);

    hub.disconnect();
    EXPECT_EQ(hub.status(), RtStatus::offline);
    EXPECT_TRUE(hub.links().isEmpty());
    // The hub forgets its links at once, but the server sees them close later.
    ASSERT_TRUE(test::waitUntil([&] { return server.openLinks().empty(); }));
}

TEST_F(HubTest, ARefusedLinkCallsTheSessionsHandler)
{
    hub.connect(true, 12, token, server.wsUrl());
    ASSERT_TRUE(test::waitForOpenLinks(server, 2));
    ASSERT_TRUE(hubOnline());
    server.closeLink(linkFor("data-feed"), 4401);
    ASSERT_TRUE(test::waitUntil([&] { return refusals == 1; }));
    EXPECT_EQ(hub.status(), RtStatus::connecting) << "one online, one offline";
    // A different close code from the feed's 4401, and it counts as a refusal just the same.
    server.closeLink(linkFor("notify"), 1008);
    ASSERT_TRUE(test::waitUntil([&] { return refusals == 2; }));
    EXPECT_EQ(hub.status(), RtStatus::offline);
    // Time enough for a retry to show itself; the link count must stay at 2.
    advance(120'000);
    for (const WsLink* link : hub.links())
        EXPECT_FALSE(link->isConnecting() || link->isWaiting()) << "refused links wait for the session";
    EXPECT_EQ(server.linkCount(), 2);
}

TEST_F(HubTest, KickWakesOwnAndAttachedLinksThatWait)
{
    // A refused handshake leaves a link waiting for its retry, unlike the close codes 4401 and
    // 1008, after which it stops trying.
    server.setWsDecision(WsDecision::refuse(503));
    hub.connect(false, 12, token, server.wsUrl());
    auto chat = makeLink();
    hub.attach(chat.get());
    // Attaching twice must count as once: the single detach below has to be enough to stop the
    // wake-ups.
    hub.attach(chat.get());
    chat->open();
    ASSERT_TRUE(attempts(2));
    ASSERT_TRUE(waiting(*hub.links().front()));
    ASSERT_TRUE(waiting(*chat));
    // Set before the kick, so that the attempts it starts succeed.
    server.setWsDecision(WsDecision::accept());
    hub.kick();
    // Two refused attempts plus one new attempt for each of the two links: 2 + 2 = 4.
    ASSERT_TRUE(attempts(4));
    ASSERT_TRUE(hubOnline());
    ASSERT_TRUE(online(*chat));

    hub.detach(chat.get());
    // Ids 0 and 1 went to the refused attempts, so 3 and 2 are the two links now open.
    server.dropLink(3);
    server.dropLink(2);
    ASSERT_TRUE(waiting(*chat));
    ASSERT_TRUE(waiting(*hub.links().front()));
    hub.kick();
    // 4 + 1 = 5: the kick wakes the hub's own link alone.
    ASSERT_TRUE(attempts(5));
    EXPECT_FALSE(chat->isConnecting()) << "a detached link is not woken";
    EXPECT_EQ(server.linkCount(), 5);
    EXPECT_TRUE(chat->isWaiting());
}

TEST_F(HubTest, DisposeEndsTheStreams)
{
    hub.connect(false, 12, token, server.wsUrl());
    ASSERT_TRUE(hubOnline());
    // Pushed right before dispose, so the frame is still on its way when the hub shuts down.
    server.push(0, {{"type", "row_push"}});
    hub.dispose();
    // The closing handshake ends after the frame pushed before it was read.
    ASSERT_TRUE(test::waitUntil([&] { return !events.empty() || hub.findChildren<WsSocket*>().isEmpty(); }));
    EXPECT_TRUE(events.empty()) << "nothing is published after dispose";
    // Dispose is final: a later connect opens nothing.
    hub.connect(false, 12, token, server.wsUrl());
    EXPECT_TRUE(hub.links().isEmpty());
}

TEST_F(HubTest, ConversationAddresses)
{
    // Supplies the address and cid that chatUri builds on; the URLs are compared as text, so no
    // link has to come up.
    hub.connect(false, 12, token, QStringLiteral("ws://127.0.0.1:9/ws"));
    const QString sid = hub.sid();
    // The space and the ampersand in the room must be escaped, or "B" would be read as a parameter
    // of its own.
    EXPECT_EQ(hub.chatUri(QStringLiteral("g-1"), 77, QStringLiteral("101 A&B")).toString(QUrl::FullyEncoded),
              QStringLiteral("ws://127.0.0.1:9/ws?role=staff&cid=12&platform=hotel&room=101%20A%26B&mid=77&gid=g-1&sid=") +
                  sid + QStringLiteral("-77-g-1"));
    EXPECT_EQ(hub.chatUri(QString(), 77, QStringLiteral("101")).toString(QUrl::FullyEncoded),
              QStringLiteral("ws://127.0.0.1:9/ws?role=staff&cid=12&platform=hotel&room=101&mid=77&sid=") + sid +
                  QStringLiteral("-77-"))
        << "a room's shared chat: no gid, the sid ends with the hyphen";
    hub.disconnect();
}

TEST(RealtimeAddress, PicksTheRecordsOrTheDefaultAndEncryptsForHttps)
{
    // A record holding this value counts as having no address of its own, as its row below shows.
    const QString buildDefault = models::Me::defaultWsUrl();
    struct Row {
        const char* name;
        QString record;
        QString origin;
        QString expected;
    };
    const Row rows[] = {
        {"record's own", "ws://10.0.0.5:81/live", "http://10.0.0.5", "ws://10.0.0.5:81/live"},
        {"https origin upgrades ws", "ws://rt.example/ws", "https://app.example", "wss://rt.example/ws"},
        {"wss stays", "wss://rt.example/ws", "https://app.example", "wss://rt.example/ws"},
        {"none: the default", "", "http://10.0.0.5", Realtime::defaultAddress()},
        {"the build's default", buildDefault, "http://10.0.0.5", Realtime::defaultAddress()},
        {"not a web socket", "https://rt.example/ws", "http://10.0.0.5", Realtime::defaultAddress()},
        {"no host", "ws:///ws", "http://10.0.0.5", Realtime::defaultAddress()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Realtime::address(row.record, row.origin), row.expected) << row.name;

    // Set after the rows above have used the default, so this also shows that the variable is read
    // on each call and not remembered.
    qputenv("TAVIO_WS_URL", "ws://127.0.0.1:5555/ws");
    EXPECT_EQ(Realtime::address(QString(), QStringLiteral("http://127.0.0.1")), "ws://127.0.0.1:5555/ws");
    // An address from the environment is upgraded for an https origin like one from a record.
    EXPECT_EQ(Realtime::address(QString(), QStringLiteral("https://app.example")), "wss://127.0.0.1:5555/ws");
    EXPECT_EQ(Realtime::address(QStringLiteral("ws://10.0.0.5/ws"), QStringLiteral("http://x")), "ws://10.0.0.5/ws")
        << "the environment replaces only the default";
    // The variable belongs to the whole process; left set, it would change the default for tests
    // that run later.
    qunsetenv("TAVIO_WS_URL");
}

} // namespace
} // namespace rttest
