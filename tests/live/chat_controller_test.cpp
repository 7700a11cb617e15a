// One open conversation against the sample hotel: its page and link, sending
// with echoes, messages written while the link is down, catch-up, read marks
// only while the user looks, and the end of the conversation.
#include "live_fixture.h"

#include "base/off_thread.h"
#include "state/chats/chat_controller.h"

#include <QRegularExpression>
#include <QSet>

namespace livetest {
namespace {

using models::ChatMessage;
using models::SendState;

// Runs a ChatController against a fake server and a sample hotel, on a clock the tests move by
// hand. A test boots the session, lets openChat build the controller from a listed chat, then
// disturbs one side (a guest writes, the link drops, time passes) and compares the controller's
// state with the requests and frames the server recorded. The conversation has its own socket,
// while read marks travel on the notify link. The sockets are real, so results are waited for, and
// a check that nothing happened first needs sessionQuiet or frameFence. After takeLinkDown,
// allowAgain has to come before linkBack.
class ChatTest : public LiveTest {
protected:
    std::unique_ptr<ChatController> chat;

    // The controller was built from *state, which belongs to the base fixture, so it has to go
    // while the base is still whole.
    ~ChatTest() override { chat.reset(); }

    // The listed chat of a room and guest, once the list has it.
    models::Chat listed(int roomId, const QString& guestId = QString())
    {
        // Filled from inside the polled condition. On a timeout the expectation records a failure
        // and an empty Chat is returned, so the value must not be read without a check here.
        std::optional<models::Chat> found;
        EXPECT_TRUE(test::waitUntil([&] {
            // There may be no chat list yet; that counts as "not found so far" and the condition
            // is polled again.
            if (!state->chats())
                return false;
            for (const models::Chat& c : state->chats()->chats()) {
                // Both parts are compared because a room can have a shared chat, with an empty
                // guest id, beside its guests' own chats. Room 101 has both.
                if (c.roomId == roomId && c.guestId == guestId)
                    found = c;
            }
            return found.has_value();
        }));
        return found.value_or(models::Chat{});
    }
    // Opens the conversation and waits until its link is online.
    void openChat(int roomId, const QString& guestId = QString())
    {
        chat = std::make_unique<ChatController>(*state, listed(roomId, guestId));
        test::await(chat->open());
        ASSERT_TRUE(test::waitUntil([&] { return chat->linkStatus() == RtStatus::online; }));
        // The client being online and the server knowing whose link it is are two events. Without
        // this second wait a test could get -1 from conversationLink and use it as a link id.
        ASSERT_TRUE(test::waitUntil([&] { return conversationLink() >= 0; }));
    }
    int conversationLink() const
    {
        // Takes the last id listed, or -1 when no link of the conversation is signed in. Callers
        // that need a link wait for a value of 0 or more, since link ids start at 0.
        const std::vector<int> ids = hotel.linksOf(12, QStringLiteral("hotel"));
        return ids.empty() ? -1 : ids.back();
    }
    // The "message" frames the server got on a link.
    std::vector<Json> messageFrames(int linkId) const
    {
        std::vector<Json> out;
        for (const test::WsFrame& f : server.link(linkId).frames) {
            const Json j = f.json();
            // The object check comes first because value() needs an object. A frame without a type
            // yields null, which never equals the wanted text.
            if (j.is_object() && j.value("type", Json()) == "message")
                out.push_back(j);
        }
        return out;
    }
    std::vector<Json> markFrames() const
    {
        std::vector<Json> out;
        // Read marks are written to the notify link, not to the conversation's own, so this looks
        // at a different socket from messageFrames.
        for (const test::WsFrame& f : server.link(linkId(QStringLiteral("notify"))).frames) {
            const Json j = f.json();
            if (j.is_object() && j.value("type", Json()) == "mark_read")
                out.push_back(j);
        }
        return out;
    }
    std::vector<qint64> ids() const
    {
        std::vector<qint64> out;
        for (const ChatMessage& m : chat->messages())
            out.push_back(m.id);
        return out;
    }
    // Needs at least one message. A row changes when its echo arrives, so tests that compare it
    // with its later self take a copy first.
    const ChatMessage& lastMessage() const { return chat->messages().back(); }
    // The link goes away and its retries fail until allowAgain().
    void takeLinkDown()
    {
        // The refusal is set before the drop. The other way round, a quick retry could be accepted
        // and the link would be up again at once.
        server.setWsDecision(test::WsDecision::refuse(503));
        server.dropLink(conversationLink());
        ASSERT_TRUE(test::waitUntil([&] { return chat->linkStatus() != RtStatus::online; }));
    }
    // Changes only how the next handshake is answered. The retry itself still has to be run, which
    // is what linkBack does.
    void allowAgain() { server.setWsDecision(test::WsDecision::accept()); }
    // Runs retries until the conversation's link is online again.
    ::testing::AssertionResult linkBack()
    {
        // The first condition picks this conversation's link out of those the server holds, so
        // that the notify link is not taken for it. The second says when to stop, and the last
        // callback lets the helper move the clock on which the retry waits.
        return test::waitForRetry(
            server, [](const test::WsLink& l) { return sample::SampleHotel::isLinkOf(l, 12, QStringLiteral("hotel")); },
            [this] { return chat->linkStatus() == RtStatus::online; }, [this](int ms) { advance(ms); });
    }
};

TEST_F(ChatTest, OpeningLoadsThePageConnectsClearsTheCardAndMarksRead)
{
    bootLive();
    // Focus is set before opening, so the read delay starts with the opening itself.
    state->setWindowFocused(true);
    openChat(204);
    // Oldest first. The last id, 4010, is also the one a later catch-up asks after.
    EXPECT_EQ(ids(), (std::vector<qint64>{4006, 4007, 4010}));
    EXPECT_FALSE(chat->loading());
    EXPECT_EQ(chat->chat().lang, QStringLiteral("fr"));
    EXPECT_EQ(server.requestsFor(QStringLiteral("messages")).front().query,
              (test::QueryList{{"a", "messages"}, {"room_id", "204"}, {"limit", "50"}}));
    const test::WsLink link = server.link(conversationLink());
    EXPECT_EQ(link.queryValue(u"room"), QStringLiteral("204"));
    EXPECT_EQ(link.queryValue(u"mid"), QStringLiteral("504"));
    // The room's shared chat has no guest, so the parameter is left out rather than sent empty.
    EXPECT_FALSE(link.queryValue(u"gid"));
    // The card's id is "c" and the room number, the same form ChatKey::notificationId gives for a
    // shared chat.
    EXPECT_EQ(program.callsOf("remove"), (std::vector<MethodCall>{{"remove", Map{{"id", "c204"}}}}));

    // The clock has not moved yet. Once the session is quiet, a mark sent without the delay would
    // already have been counted.
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("chat_read"), 0) << "read marks wait 500 ms";
    advance(ChatController::kReadDelayMs);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("chat_read"), 1));
    EXPECT_EQ(server.requestsFor(QStringLiteral("chat_read")).front().body, QByteArray("{\"room_id\":204}"));
    ASSERT_TRUE(test::waitUntil([&] { return markFrames().size() == 1; }));
    // Reading is told twice: by a request with the room as a number, and by this frame with the
    // room as text and the monitor id beside it.
    EXPECT_EQ(markFrames().front(), (Json{{"type", "mark_read"}, {"mid", 504}, {"room", "204"}}));
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("counters"), 1)) << "the counters follow a read mark";
}

TEST_F(ChatTest, GuestMessagesAreMarkedReadOnlyWhileTheUserLooks)
{
    bootLive();
    state->setWindowFocused(false, true); // in the tray
    openChat(101, QStringLiteral("g-anna"));
    // Taken before the guest writes, so that the wait below can ask for a rise and not just for a
    // count above zero, which the chat may already have had.
    const qint64 unreadBefore = state->chats()->byKey(chat->key())->unread;
    hotel.guestWrites(101, QStringLiteral("g-anna"), QStringLiteral("Hallo?"), QStringLiteral("Hello?"));
    ASSERT_TRUE(test::waitUntil([&] { return lastMessage().text == QStringLiteral("Hallo?"); }));
    // The chat moved to the top with the translation (the conversation tells
    // the list at once) and its count went up: that comes on the hotel's
    // notification link, a socket of its own whose frame may come later, and
    // would undo the read mark below.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto& chats = state->chats()->chats();
        return !chats.empty() && chats.front().last.text == QStringLiteral("Hello?")
            && chats.front().unread > unreadBefore;
    }));
    EXPECT_EQ(state->chats()->chats().front().guestId, QStringLiteral("g-anna"));
    // Ten times the read delay of 500 ms: a mark that did not depend on focus would have been due
    // long ago.
    advance(5'000);
    ASSERT_TRUE(test::sessionQuiet(*state));
    // A mark frame crosses the real socket in its own time: one written
    // after it on the notify link comes after it.
    ASSERT_TRUE(test::frameFence(server, linkId(QStringLiteral("notify")), *state->realtime().links().front()));
    EXPECT_EQ(count("chat_read"), 0) << "nobody has read it";
    EXPECT_TRUE(markFrames().empty());
    EXPECT_GT(state->chats()->byKey(chat->key())->unread, 0);

    // Gaining focus is enough to start the read delay; no further message is needed.
    state->setWindowFocused(true);
    advance(ChatController::kReadDelayMs);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("chat_read"), 1));
    ASSERT_TRUE(test::waitUntil([&] { return markFrames().size() == 1; }));
    // For a guest's own chat the frame also carries the guest id, which tells it from the room's
    // shared chat under the same monitor id.
    EXPECT_EQ(markFrames().front(), (Json{{"type", "mark_read"}, {"mid", 501}, {"room", "101"}, {"guest_id", "g-anna"}}));
    EXPECT_EQ(state->chats()->byKey(chat->key())->unread, 0);
    EXPECT_GT(state->chats()->byKey(ChatKey{101, 501, QString()})->unread, 0) << "the room's shared chat is another";

    // A burst of messages is marked once.
    for (int i = 0; i < 5; ++i)
        hotel.guestWrites(101, QStringLiteral("g-anna"), QStringLiteral("noch %1").arg(i));
    ASSERT_TRUE(test::waitUntil([&] { return lastMessage().text == QStringLiteral("noch 4"); }));
    advance(ChatController::kReadDelayMs);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("chat_read"), 2));
    // The second request alone does not prove there is no third; the count is taken once nothing
    // is under way.
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("chat_read"), 2);
}

TEST_F(ChatTest, ASentMessageIsConfirmedByItsEcho)
{
    bootLive();
    openChat(204);
    chat->send(QStringLiteral("  We are on it  "));
    // Three messages from the page and the new one, listed at once without waiting for the server.
    ASSERT_EQ(chat->messages().size(), 4);
    // A copy, because the row itself is about to be changed by its echo.
    const ChatMessage sending = lastMessage();
    EXPECT_EQ(sending.state, SendState::sending);
    EXPECT_EQ(sending.text, QStringLiteral("We are on it"));
    // A composed message has server id 0 until its echo brings the real one; until then the local
    // id identifies it.
    EXPECT_EQ(sending.id, 0);
    ASSERT_TRUE(sending.localId);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^l\\d+$")).match(*sending.localId).hasMatch());
    EXPECT_EQ(state->chats()->chats().front().roomId, 204) << "the chat moves to the top";
    EXPECT_EQ(state->chats()->chats().front().last.text, QStringLiteral("We are on it"));

    ASSERT_TRUE(test::waitUntil([&] { return lastMessage().state == SendState::sent; }));
    // The frame carries the trimmed text but no local id, so an echo can't be matched to its row
    // by that id.
    EXPECT_EQ(messageFrames(conversationLink()),
              (std::vector<Json>{{{"type", "message"},
                                  {"data", {{"message_text", "We are on it"}, {"image_url", ""}}},
                                  {"mode", "room"}}}));
    EXPECT_GT(lastMessage().id, 0);
    // The local id outlives the confirmation, so whoever follows the row by it still finds the
    // same message.
    EXPECT_EQ(lastMessage().localId, sending.localId);

    // Two of the same text, sent quickly, meet their echoes in order.
    chat->send(QStringLiteral("OK"));
    chat->send(QStringLiteral("OK"));
    ASSERT_TRUE(test::waitUntil([&] {
        const auto& m = chat->messages();
        return m[3].state == SendState::sent && m[4].state == SendState::sent;
    }));
    EXPECT_LT(chat->messages()[3].id, chat->messages()[4].id);
    EXPECT_NE(chat->messages()[3].localId, chat->messages()[4].localId);
}

// Messages composed within one tick of the clock (it stands still here, as a
// coarse system clock does between quick sends) each keep an id of their own:
// discarding one leaves the others.
TEST_F(ChatTest, MessagesComposedInTheSameInstantEachHaveTheirOwnLocalId)
{
    bootLive();
    openChat(204);
    // With the link down no echo comes, and with the clock standing still none of the messages
    // runs out of time, so all stay unsent.
    takeLinkDown();
    const qsizetype before = chat->messages().size();
    // Two hundred draws from 999 numbers all differ by chance less than once
    // in a billion.
    constexpr int kMessages = 200;
    for (int i = 0; i < kMessages; ++i)
        chat->send(QStringLiteral("Note %1").arg(i));
    QSet<QString> ids;
    // Messages loaded from the server have no local id and are passed over. The set merges equal
    // ids, so any clash would make it smaller than the number sent.
    for (const ChatMessage& m : chat->messages())
        if (m.localId)
            ids.insert(*m.localId);
    EXPECT_EQ(ids.size(), kMessages);
    // Index 3 is the first composed row, after the three from the page. One discard must leave 3 +
    // 199 = 202 rows and 199 unsent; an id shared by two rows would take more away.
    chat->discard(chat->messages()[before]);
    EXPECT_EQ(chat->messages().size(), before + kMessages - 1);
    EXPECT_EQ(chat->unsentCount(), kMessages - 1);
}

TEST_F(ChatTest, AGuestsOwnChatIsWrittenToInGuestMode)
{
    bootLive();
    openChat(101, QStringLiteral("g-anna"));
    // An empty text is allowed when a file goes with it.
    chat->send(QString(), QStringLiteral("/storage/menu.pdf"));
    chat->send(QStringLiteral("   "));
    // The last row is the one with the file only if the blank message added no row, so this wait
    // depends on that too.
    ASSERT_TRUE(test::waitUntil([&] { return lastMessage().state == SendState::sent; }));
    EXPECT_EQ(messageFrames(conversationLink()),
              (std::vector<Json>{{{"type", "message"},
                                  {"data", {{"message_text", ""}, {"image_url", "/storage/menu.pdf"}}},
                                  {"guest_id", "g-anna"},
                                  {"mode", "guest"}}}))
        << "blanks without a file send nothing";
}

TEST_F(ChatTest, AMessageWrittenWhileTheLinkIsDownGoesOnceWhenItComesBack)
{
    bootLive();
    openChat(204);
    takeLinkDown();
    chat->send(QStringLiteral("Later"));
    EXPECT_EQ(chat->unsentCount(), 1);
    // Has to stay below kConfirmMs. Otherwise the message would fail while the link is away and
    // its frame would be dropped instead of written.
    advance(10'000);
    allowAgain();
    ASSERT_TRUE(linkBack());
    ASSERT_TRUE(test::waitUntil([&] { return lastMessage().state == SendState::sent; }));
    EXPECT_EQ(chat->unsentCount(), 0);
    // Counted on the new link: the waiting frame is written there a single time, although both the
    // return of the link and the catch-up after it could prompt a write.
    EXPECT_EQ(messageFrames(conversationLink()).size(), 1u);
}

// The server stored the message, but its echo went with the link: the
// catch-up when the link comes back finds it, and it is the row composed
// here, sent, not a second row beside one left to fail (and be sent again).
TEST_F(ChatTest, AMessageWhoseEchoWasLostIsConfirmedByTheCatchUp)
{
    bootLive();
    openChat(204);
    ASSERT_TRUE(test::sessionQuiet(*state)); // the catch-up of the first connection is done
    const int first = conversationLink();
    // The sample hotel stores the frame and writes its echo before this runs;
    // dropping the connection now discards the echo unsent.
    QObject::connect(&server, &test::FakeServer::frameReceived, &server, [&](int id, int) {
        // The handler stays connected for the rest of the test, so it must spare the link that
        // comes back later.
        if (id == first)
            server.dropLink(id);
    });
    server.setWsDecision(test::WsDecision::refuse(503)); // until the echo is known lost
    chat->send(QStringLiteral("We are on it"));
    const ChatMessage sending = lastMessage();
    ASSERT_TRUE(test::waitUntil([&] { return chat->linkStatus() != RtStatus::online; }));
    // Nothing is under way any more, so an echo can't still be travelling when the state is
    // checked.
    ASSERT_TRUE(test::sessionQuiet(*state));
    ASSERT_EQ(lastMessage().state, SendState::sending) << "no echo came";
    allowAgain();
    ASSERT_TRUE(linkBack());
    ASSERT_TRUE(test::waitUntil([&] { return lastMessage().state == SendState::sent; }));
    // The frame checks at the end compare the old link with the new one, so the server must know
    // the new link under an id of its own first.
    ASSERT_TRUE(test::waitUntil([&] { const int id = conversationLink(); return id >= 0 && id != first; }));
    ASSERT_TRUE(test::sessionQuiet(*state));
    ASSERT_EQ(chat->messages().size(), 4) << "one row for the message";
    EXPECT_EQ(lastMessage().localId, sending.localId);
    EXPECT_GT(lastMessage().id, 0);
    // Runs past the moment the message would have failed. Had the catch-up left its timer running,
    // the sent row would turn to failed here.
    advance(ChatController::kConfirmMs);
    EXPECT_EQ(lastMessage().state, SendState::sent) << "its time for an echo no longer runs";
    EXPECT_EQ(messageFrames(first).size(), 1u);
    EXPECT_TRUE(messageFrames(conversationLink()).empty()) << "not written again";
}

TEST_F(ChatTest, AMessageWithoutEchoFailsAndIsNeverWrittenLater)
{
    bootLive();
    openChat(204);
    takeLinkDown();
    chat->send(QStringLiteral("Lost"));
    // One millisecond short of the limit, then the last one: the message fails exactly at
    // kConfirmMs and not before.
    advance(ChatController::kConfirmMs - 1);
    EXPECT_EQ(lastMessage().state, SendState::sending);
    advance(1);
    EXPECT_EQ(lastMessage().state, SendState::failed);
    // A failed message no longer counts as unsent, because nothing will write it without a retry.
    EXPECT_EQ(chat->unsentCount(), 0);

    allowAgain();
    ASSERT_TRUE(linkBack());
    ASSERT_TRUE(test::waitUntil([&] { return conversationLink() >= 0; })) << "the link signed in on the server";
    // The failed frame would go when the link is back or after the catch-up
    // that follows: a frame written once the session is quiet comes after it.
    ASSERT_TRUE(test::sessionQuiet(*state));
    ASSERT_TRUE(test::frameFence(server, conversationLink(), *chat->link()));
    EXPECT_TRUE(messageFrames(conversationLink()).empty()) << "a failed frame is dropped";

    // An echo that comes late still confirms it.
    ASSERT_TRUE(server.push(conversationLink(), {{"type", "message"},
                                                 {"data", {{"id", 9001}, {"from", "staff"}, {"text", "Lost"}}}}));
    ASSERT_TRUE(test::waitUntil([&] { return lastMessage().state == SendState::sent; }));
    EXPECT_EQ(lastMessage().id, 9001);
}

TEST_F(ChatTest, AFailedMessageCanBeSentAgainOrDiscarded)
{
    bootLive();
    openChat(204);
    takeLinkDown();
    chat->send(QStringLiteral("Again"));
    chat->send(QStringLiteral("Never"));
    advance(ChatController::kConfirmMs);
    ASSERT_EQ(chat->messages().size(), 5);
    // Copies of rows 3 and 4, which follow the three from the page. They are handed back to
    // discard and retry after the list has changed.
    const ChatMessage again = chat->messages()[3];
    const ChatMessage never = chat->messages()[4];
    ASSERT_EQ(again.state, SendState::failed);
    allowAgain();
    ASSERT_TRUE(linkBack());

    // Discarding the later row makes "Again" the last one, which the checks through lastMessage
    // below rely on.
    chat->discard(never);
    EXPECT_EQ(chat->messages().size(), 4);
    chat->retry(again);
    EXPECT_EQ(lastMessage().state, SendState::sending);
    ASSERT_TRUE(test::waitUntil([&] { return lastMessage().state == SendState::sent; }));
    // Neither message was written while the link was down, and failing dropped both frames, so the
    // new link sees just the retry.
    EXPECT_EQ(messageFrames(conversationLink()).size(), 1u) << "only the retried one goes";
    EXPECT_EQ(lastMessage().text, QStringLiteral("Again"));
}

TEST_F(ChatTest, FramesOfTheLinkUpdateTranslationsAndTheLanguage)
{
    bootLive();
    openChat(204);
    const int id = conversationLink();
    // Id 4006 is already listed and the frame does not call itself an update, so neither its text
    // nor its translation is taken over.
    server.push(id, {{"type", "message"}, {"data", {{"id", 4006}, {"text", "x"}, {"translation", "Loud AC"}}}});
    // With is_update the translation is taken over, but the text of the listed message stays: "y"
    // never replaces it.
    server.push(id, {{"type", "message"},
                     {"data", {{"id", 4007}, {"text", "y"}, {"translation", "Quiet"}, {"is_update", true}}}});
    server.push(id, {{"type", "message"}, {"data", {{"text", "no id"}}}});
    server.push(id, {{"type", "lang_changed"}, {"lang", "it"}, {"guest_id", "someone-else"}});
    server.push(id, {{"type", "lang_changed"}, {"language", "pt"}});
    // Frames of one socket arrive in the order they were pushed. Once the last one shows its
    // effect, the four before it have been handled and can be checked without further waits.
    ASSERT_TRUE(test::waitUntil([&] { return chat->chat().lang == QStringLiteral("pt"); }));
    EXPECT_EQ(chat->messages()[0].translation, std::nullopt) << "a repeat without is_update changes nothing";
    EXPECT_EQ(chat->messages()[0].text, QStringLiteral("The air conditioning is loud."));
    EXPECT_EQ(chat->messages()[1].translation, QStringLiteral("Quiet"));
    EXPECT_EQ(chat->messages()[1].text, QStringLiteral("A technician will come by at 3 pm."));
    EXPECT_EQ(chat->messages().size(), 3) << "a message without id is ignored";

    hotel.changeLanguage(204, QString(), QStringLiteral("es"));
    ASSERT_TRUE(test::waitUntil([&] { return chat->chat().lang == QStringLiteral("es"); }));
}

TEST_F(ChatTest, WhatWasMissedWhileTheLinkWasAwayIsFetchedOnce)
{
    bootLive();
    state->setWindowFocused(true);
    openChat(204);
    // Gets the read mark of the opening out of the way, so the one counted at the end belongs to
    // the missed message.
    advance(ChatController::kReadDelayMs);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("chat_read"), 1));
    takeLinkDown();
    // Written while no link is up, so no live frame can bring it: the message can reach the list
    // only by being fetched.
    hotel.guestWrites(204, QString(), QStringLiteral("Are you there?"));
    // Starts the counts from zero. The first page and the first read mark would otherwise be mixed
    // with what follows.
    server.clearRequests();
    allowAgain();
    ASSERT_TRUE(linkBack());
    ASSERT_TRUE(test::waitUntil([&] { return lastMessage().text == QStringLiteral("Are you there?"); }));
    const std::vector<test::Request> asked = server.requestsFor(QStringLiteral("messages"));
    ASSERT_EQ(asked.size(), 1u);
    // The catch-up asks after 4010, the highest server id held, instead of loading the page again.
    EXPECT_EQ(asked[0].query, (test::QueryList{{"a", "messages"}, {"room_id", "204"}, {"after_id", "4010"}}));
    advance(ChatController::kReadDelayMs);
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("chat_read"), 1)) << "what came in is read";
}

TEST_F(ChatTest, AConversationWithoutServerMessagesHasNothingToCatchUp)
{
    // Added before the session boots, so that the first chat list already has the room. It gets no
    // messages.
    hotel.chats().push_back({12, 301, 601, "301", "301", "", "en", 0});
    bootLive();
    openChat(301);
    EXPECT_TRUE(chat->messages().isEmpty());
    takeLinkDown();
    // The composed message is the sole row, and its id is 0 until its echo comes. It must not be
    // taken for a point to catch up from.
    chat->send(QStringLiteral("Welcome"));
    server.clearRequests();
    allowAgain();
    ASSERT_TRUE(linkBack());
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(count("messages"), 0);
}

TEST_F(ChatTest, ARefusedLinkIsOpenedAgainAfterTenSecondsUnlessDisposed)
{
    bootLive();
    openChat(204);
    // Link ids count up from 0, so the number of links so far is also the id the next one will
    // get. The check after the reopening uses that.
    const int attempts = server.linkCount();
    server.closeLink(conversationLink(), 4401, QStringLiteral("unauthorized"));
    ASSERT_TRUE(test::waitUntil([&] { return chat->linkStatus() == RtStatus::offline; }));
    advance(ChatController::kReopenMs - 1);
    // Without this an attempt already started might not be counted yet, and the comparison would
    // pass too early.
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(chat->linkStatus(), RtStatus::offline);
    EXPECT_EQ(server.linkCount(), attempts) << "refused links do not retry by themselves";
    advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return chat->linkStatus() == RtStatus::online; }));
    EXPECT_EQ(server.linkCount(), attempts + 1);
    ASSERT_TRUE(test::waitUntil([&] { return conversationLink() == attempts; })) << "the new link authenticated";

    server.closeLink(conversationLink(), 4401, QStringLiteral("unauthorized"));
    ASSERT_TRUE(test::waitUntil([&] { return chat->linkStatus() == RtStatus::offline; }));
    // Disposed while the reopen timer is running. With the ten seconds of the test's name it would
    // fire halfway through the advance that follows.
    advance(5'000);
    chat->dispose();
    advance(10'000);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(server.linkCount(), attempts + 1);
}

TEST_F(ChatTest, AReloadKeepsTheMessagesStillOnTheirWay)
{
    bootLive();
    openChat(204);
    takeLinkDown();
    chat->send(QStringLiteral("Pending"));
    hotel.guestWrites(204, QString(), QStringLiteral("New from the guest"));
    // The fresh page holds the three known messages and the guest's new one. The pending row is
    // not on the server, so it has to be carried over and goes behind them: 4 + 1 = 5.
    test::await(chat->reload());
    ASSERT_EQ(chat->messages().size(), 5);
    EXPECT_EQ(chat->messages()[3].text, QStringLiteral("New from the guest"));
    EXPECT_EQ(lastMessage().text, QStringLiteral("Pending"));
    EXPECT_EQ(lastMessage().state, SendState::sending);
    allowAgain();
    ASSERT_TRUE(linkBack());
    ASSERT_TRUE(test::waitUntil([&] { return lastMessage().state == SendState::sent; }));
    EXPECT_EQ(chat->messages().size(), 5) << "its echo confirms it instead of adding a stranger";
}

TEST_F(ChatTest, OlderPagesArePutInFront)
{
    hotel.chats().push_back({12, 302, 602, "302", "302", "", "en", 0});
    // Sixty messages against a page of 50: the first page holds ids 11 to 60, and the older one,
    // asked for before id 11, brings 1 to 10 and ends the list.
    for (int i = 1; i <= 60; ++i)
        hotel.messages().push_back({i, 302, "", "guest", QStringLiteral("m%1").arg(i), "", "", hotel.nowText()});
    bootLive();
    openChat(302);
    ASSERT_EQ(chat->messages().size(), 50);
    EXPECT_EQ(chat->messages().front().id, 11);
    EXPECT_TRUE(chat->more());
    test::await(chat->loadOlder());
    ASSERT_EQ(chat->messages().size(), 60);
    EXPECT_EQ(chat->messages().front().id, 1);
    EXPECT_FALSE(chat->more());
    EXPECT_EQ(server.requestsFor(QStringLiteral("messages")).back().query,
              (test::QueryList{{"a", "messages"}, {"room_id", "302"}, {"before_id", "11"}, {"limit", "50"}}));
}

// Pages too large to read on the window thread are built on a worker and
// land as any page; a conversation closed while its page is read is left be.
TEST_F(ChatTest, LargePagesAreReadOnAWorker)
{
    hotel.chats().push_back({12, 302, 602, "302", "302", "", "en", 0});
    // Fifty such texts make about 1.5 million characters, and the ten of the older page still
    // 300,000, so both pages go to a worker.
    const QString text(30000, QLatin1Char('w'));
    for (int i = 1; i <= 60; ++i)
        hotel.messages().push_back({i, 302, "", "guest", text + QString::number(i), "", "", hotel.nowText()});
    bootLive();
    // The job count keeps growing across pages, so it is compared with a value taken just before
    // each load.
    const quint64 jobs = offthread::startedJobs();
    openChat(302);
    EXPECT_GT(offthread::startedJobs(), jobs);
    ASSERT_EQ(chat->messages().size(), 50);
    EXPECT_EQ(chat->messages().front().text, text + QStringLiteral("11"));
    const quint64 older = offthread::startedJobs();
    test::await(chat->loadOlder());
    EXPECT_GT(offthread::startedJobs(), older);
    ASSERT_EQ(chat->messages().size(), 60);
    EXPECT_EQ(chat->messages().front().id, 1);

    const int asked = count("messages");
    QCoro::Task<> reload = chat->reload();
    // The request must have reached the server before the controller is destroyed, so that the
    // load is truly under way at that moment.
    ASSERT_TRUE(test::waitForRequests(server, QStringLiteral("messages"), asked + 1));
    chat.reset();
    // The task outlives its controller and is awaited to its end, so it has to finish without the
    // object it began in.
    test::await(std::move(reload));
}

TEST_F(ChatTest, OlderPagesOfAListWithoutServerIdsStartAtZero)
{
    bootLive();
    // An empty page that still claims there is more. With "more" false, loadOlder would have no
    // reason to ask.
    server.script(QStringLiteral("messages"), Answer::json({{"messages", Json::array()}, {"more", true}}));
    chat = std::make_unique<ChatController>(*state, listed(204));
    test::await(chat->open());
    chat->send(QStringLiteral("first"));
    test::await(chat->loadOlder());
    // The composed row has no server id yet, so the cursor is 0 and not the id of a message.
    EXPECT_EQ(server.requestsFor(QStringLiteral("messages")).back().queryValue(u"before_id"), QStringLiteral("0"));
}

TEST_F(ChatTest, AFileIsUploadedThenSentByItsAddress)
{
    bootLive();
    openChat(204);
    test::await(chat->sendFile(UploadFile{QStringLiteral("photo.png"), QByteArray("png bytes")}));
    ASSERT_TRUE(test::waitUntil([&] { return lastMessage().state == SendState::sent; }));
    EXPECT_EQ(lastMessage().file, QStringLiteral("/storage/uploads/1/photo.png"));
    EXPECT_EQ(server.requestsFor(QStringLiteral("upload")).front().query, (test::QueryList{{"a", "upload"}}));

    // A successful answer, but without the uploaded file's address: the controller itself has to
    // turn it into an error.
    server.script(QStringLiteral("upload"), Answer::json(Json::object()));
    try {
        test::await(chat->sendFile(UploadFile{QStringLiteral("x.png"), QByteArray("x")}));
        // Reached only when nothing was thrown; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "an answer without an address must fail";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.error(), QStringLiteral("upload_failed"));
    }
}

TEST_F(ChatTest, ADisposedConversationClosesItsLinkAndTellsNobody)
{
    bootLive();
    state->setWindowFocused(true);
    openChat(204);
    const int link = conversationLink();
    // Leaves a message waiting for its echo, so that disposal has a running timer to stop.
    chat->send(QStringLiteral("bye"));
    int changes = 0;
    // Connected after the send, so the change the send itself announces is not counted.
    QObject::connect(chat.get(), &ChatController::changed, [&] { ++changes; });
    chat->dispose();
    ASSERT_TRUE(test::waitUntil([&] { return server.link(link).clientCloseCode.has_value(); }));
    // Close code 1000 is the normal closure of the WebSocket protocol: the client said goodbye
    // instead of just vanishing.
    EXPECT_EQ(server.link(link).clientCloseCode, 1000);
    hotel.guestWrites(204, QString(), QStringLiteral("hello?"));
    // Long enough for both timers that were running at disposal, the message's time limit and the
    // shorter read delay begun by opening in a focused window.
    advance(ChatController::kConfirmMs);
    ASSERT_TRUE(test::sessionQuiet(*state));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(count("chat_read"), 0);
}

} // namespace
} // namespace livetest
