/*
 * Drives a Messenger through turns of the event loop and records what its handlers and reply
 * callbacks see. A message waits in a queue after send(), reaches its channel's handler in a later
 * turn, and the answer given through the Reply takes a later turn again to reach the sender's
 * callback. That is why the tests wait with test::waitUntil before they look, and call
 * test::drainPosted where a second or unwanted answer would show up. Several tests also end the
 * Messenger while messages are queued or replies are still held.
 */
#include "engine/messenger.h"

#include "channel/envelope.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using engine::Messenger;
using engine::Reply;

namespace {

const QString kA = QStringLiteral("test/a");
const QString kB = QStringLiteral("test/b");

// Bytes that do not decode mark the test as failed and still give a usable value, so the caller
// can go on without touching a missing result.
chan::MethodReply decodeReply(const QByteArray& bytes)
{
    const auto decoded = chan::decodeReply(
        chan::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    EXPECT_TRUE(decoded.ok());
    return decoded.ok() ? decoded.value() : chan::MethodReply::notImplemented();
}

// Collects the replies of the messages a test sends.
struct Replies {
    std::vector<QByteArray> received;
    // The callback keeps a pointer to this object, so a Replies must stay where it is for as long
    // as an answer can still arrive.
    Messenger::ReplyFn collector()
    {
        return [this](QByteArray reply) { received.push_back(reply); };
    }
};

} // namespace

TEST(Messenger, DeliversInALaterTurnNotInsideSend)
{
    Messenger messenger;
    std::vector<QByteArray> delivered;
    messenger.setHandler(kA, [&](QByteArray message, Reply reply) {
        delivered.push_back(message);
        reply.respond(QByteArray());
    });

    messenger.send(kA, "hello");
    EXPECT_TRUE(delivered.empty()) << "the handler ran inside send()";
    ASSERT_TRUE(test::waitUntil([&] { return !delivered.empty(); }));
    EXPECT_EQ(delivered, std::vector<QByteArray>{"hello"});
}

TEST(Messenger, KeepsSendingOrderAcrossChannels)
{
    Messenger messenger;
    std::vector<QByteArray> delivered;
    // Both channels get a copy of this lambda, but the copies write to the same list, which makes
    // the order across channels visible.
    auto echo = [&](QByteArray message, Reply reply) {
        delivered.push_back(message);
        reply.respond(message);
    };
    messenger.setHandler(kA, echo);
    messenger.setHandler(kB, echo);

    Replies replies;
    // The channels alternate on purpose: a queue per channel, emptied one after the other, would
    // give a1 a2 a3 a4 b1 b2 and fail the comparison.
    const std::vector<QByteArray> sent = {"a1", "b1", "a2", "a3", "b2", "a4"};
    for (const QByteArray& message : sent)
        messenger.send(message.startsWith('a') ? kA : kB, message, replies.collector());

    ASSERT_TRUE(test::waitUntil([&] { return replies.received.size() == sent.size(); }));
    EXPECT_EQ(delivered, sent);
    EXPECT_EQ(replies.received, sent);
}

TEST(Messenger, ReplyArrivesInALaterTurnNotInsideRespond)
{
    Messenger messenger;
    Replies replies;
    // Starts as true so that the check below also fails if the handler never sets it.
    bool sawReplyInsideHandler = true;
    messenger.setHandler(kA, [&](QByteArray, Reply reply) {
        reply.respond("answer");
        // The Reply is used up as soon as respond() returns, although its answer has not reached
        // the sender yet.
        EXPECT_FALSE(reply.isPending());
        sawReplyInsideHandler = !replies.received.empty();
    });

    messenger.send(kA, "question", replies.collector());
    ASSERT_TRUE(test::waitUntil([&] { return !replies.received.empty(); }));
    EXPECT_FALSE(sawReplyInsideHandler);
    EXPECT_EQ(replies.received, std::vector<QByteArray>{"answer"});
}

TEST(Messenger, ChannelWithoutHandlerAnswersNotImplemented)
{
    Messenger messenger;
    // With a handler on the other channel, the test also shows that a message is not passed to
    // whichever handler exists.
    messenger.setHandler(kA, [](QByteArray, Reply reply) { reply.respond("from a"); });
    EXPECT_FALSE(messenger.hasHandler(kB));

    Replies replies;
    messenger.send(kB, "anyone?", replies.collector());
    ASSERT_TRUE(test::waitUntil([&] { return !replies.received.empty(); }));
    test::drainPosted();
    ASSERT_EQ(replies.received.size(), 1u);
    // "Not implemented" is sent as an empty reply, and decodeReply() reads the empty bytes back as
    // that answer.
    EXPECT_TRUE(replies.received.front().isEmpty());
    EXPECT_TRUE(decodeReply(replies.received.front()).isNotImplemented());
}

TEST(Messenger, HandlerInstalledWhenTheMessageArrivesGetsIt)
{
    Messenger messenger;
    std::vector<std::string> calls;
    messenger.setHandler(kA, [&](QByteArray, Reply reply) {
        calls.push_back("old");
        reply.respond("old");
    });
    messenger.setHandler(kB, [&](QByteArray, Reply reply) {
        calls.push_back("b");
        reply.respond("b");
    });

    Replies replies;
    messenger.send(kA, "1", replies.collector());
    messenger.send(kB, "2", replies.collector());
    // Changed after sending, before delivery.
    messenger.setHandler(kA, [&](QByteArray, Reply reply) {
        calls.push_back("new");
        reply.respond("new");
    });
    // An empty function removes the handler. The message already queued for this channel then
    // finds none when its turn comes.
    messenger.setHandler(kB, {});
    EXPECT_TRUE(messenger.hasHandler(kA));
    EXPECT_FALSE(messenger.hasHandler(kB));

    ASSERT_TRUE(test::waitUntil([&] { return replies.received.size() == 2; }));
    // Neither "old" nor "b" may appear: the handler is looked up at delivery, not remembered from
    // the time of sending.
    EXPECT_EQ(calls, std::vector<std::string>{"new"});
    EXPECT_EQ(replies.received, (std::vector<QByteArray>{"new", QByteArray()}));
}

TEST(Messenger, DroppedReplyAnswersWithAnError)
{
    struct Case {
        const char* name;
        std::function<void(QByteArray, Reply)> handler;
    };
    // Three ways to lose a Reply without answering it. Each must give the sender exactly one
    // error, or it would wait forever.
    const std::vector<Case> cases = {
        {"handler ignores the reply", [](QByteArray, Reply) {}},
        {"handler throws", [](QByteArray, Reply) { throw std::runtime_error("handler failed"); }},
        {"reply overwritten by another", [](QByteArray, Reply reply) {
             Reply other;
             other = std::move(reply);
             // Assigning over a pending Reply drops it just as its destructor would, so the
             // assignment has to answer for the one it replaces.
             other = Reply();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messenger messenger;
        messenger.setHandler(kA, c.handler);
        Replies replies;
        messenger.send(kA, "x", replies.collector());
        ASSERT_TRUE(test::waitUntil([&] { return !replies.received.empty(); }));
        test::drainPosted();
        ASSERT_EQ(replies.received.size(), 1u);
        const chan::MethodReply reply = decodeReply(replies.received.front());
        ASSERT_TRUE(reply.isError()) << chan::describe(reply);
        EXPECT_EQ(reply.errorReply().code, "reply_dropped");

        // The messenger goes on working after a failed handler.
        messenger.setHandler(kA, [](QByteArray message, Reply reply) { reply.respond(message); });
        messenger.send(kA, "again", replies.collector());
        ASSERT_TRUE(test::waitUntil([&] { return replies.received.size() == 2; }));
        EXPECT_EQ(replies.received.back(), "again");
    }
}

TEST(Messenger, ReplyIsOneShotAndMayComeLater)
{
    Messenger messenger;
    // The handler and the test share this slot. Moving the Reply into it keeps it alive after the
    // handler returns, so nothing counts as dropped.
    auto held = std::make_shared<Reply>();
    messenger.setHandler(kA, [held](QByteArray, Reply reply) { *held = std::move(reply); });

    Replies replies;
    messenger.send(kA, "slow question", replies.collector());
    ASSERT_TRUE(test::waitUntil([&] { return held->isPending(); }));
    test::drainPosted();
    EXPECT_TRUE(replies.received.empty()) << "a held reply must not answer by itself";

    held->respond("first");
    // Only the first answer counts. The second call finds the Reply used up and must neither send
    // nor fail.
    held->respond("second");
    EXPECT_FALSE(held->isPending());
    ASSERT_TRUE(test::waitUntil([&] { return !replies.received.empty(); }));
    test::drainPosted();
    EXPECT_EQ(replies.received, std::vector<QByteArray>{"first"});
}

TEST(Messenger, AnsweringAfterTheMessengerIsGoneDoesNothing)
{
    auto messenger = std::make_unique<Messenger>();
    auto answered = std::make_shared<Reply>();
    auto dropped = std::make_shared<Reply>();
    messenger->setHandler(kA, [answered, dropped](QByteArray message, Reply reply) {
        *(message == "1" ? answered : dropped) = std::move(reply);
    });
    auto replies = std::make_shared<Replies>();
    messenger->send(kA, "1", replies->collector());
    messenger->send(kA, "2", replies->collector());
    ASSERT_TRUE(test::waitUntil([&] { return answered->isPending() && dropped->isPending(); }));

    // The handler's references to both slots go away with the messenger, so the reset of "dropped"
    // below releases the last one and really destroys its Reply.
    messenger.reset();
    answered->respond("too late");
    EXPECT_FALSE(answered->isPending());
    dropped.reset(); // answers "reply_dropped" into nothing
    test::drainPosted();
    EXPECT_TRUE(replies->received.empty());
}

TEST(Messenger, DestroyedWithQueuedMessagesDeliversNothing)
{
    auto messenger = std::make_unique<Messenger>();
    bool handled = false;
    messenger->setHandler(kA, [&](QByteArray, Reply reply) {
        handled = true;
        reply.respond("x");
    });
    Replies replies;
    messenger->send(kA, "never", replies.collector());
    // No turn of the event loop has run since send(), so the message is still in the queue here.
    messenger.reset();
    test::drainPosted();
    EXPECT_FALSE(handled);
    EXPECT_TRUE(replies.received.empty());
}

TEST(Messenger, DestroyedWhileAHandlerHoldsItsReply)
{
    // The handler owns the reply it keeps, so the reply goes down with the
    // messenger, in the middle of its destruction.
    auto messenger = std::make_unique<Messenger>();
    auto held = std::make_shared<std::optional<Reply>>();
    std::weak_ptr<std::optional<Reply>> watch = held;
    messenger->setHandler(kA, [held](QByteArray, Reply reply) { held->emplace(std::move(reply)); });
    // From here the handler alone owns the slot, and the weak pointer lets the test watch it
    // without keeping it alive.
    held.reset();
    Replies replies;
    messenger->send(kA, "x", replies.collector());
    ASSERT_TRUE(test::waitUntil([&] {
        auto alive = watch.lock();
        return alive && alive->has_value();
    }));
    messenger.reset();
    // Shows that the handler and the Reply inside it were really destroyed. A reference left over
    // anywhere would keep the slot alive.
    EXPECT_TRUE(watch.expired());
    test::drainPosted();
    EXPECT_TRUE(replies.received.empty());
}

TEST(Messenger, CopiesTheMessageBytes)
{
    Messenger messenger;
    std::vector<QByteArray> delivered;
    messenger.setHandler(kA, [&](QByteArray message, Reply reply) {
        delivered.push_back(message);
        reply.respond(QByteArray());
    });

    // A message over the sender's own buffer, changed right after sending.
    std::array<char, 4> buffer = {'a', 'b', 'c', 'd'};
    // fromRawData() only points at the buffer, and a plain QByteArray copy would point there too.
    // Without a deep copy in send(), the handler would read "####".
    messenger.send(kA, QByteArray::fromRawData(buffer.data(), buffer.size()));
    QByteArray shared("wxyz");
    messenger.send(kA, shared);
    buffer.fill('#');
    // Writing through the non-const index detaches a shared QByteArray, so a queued copy keeps
    // "wxyz".
    shared[0] = '#';

    ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 2; }));
    EXPECT_EQ(delivered, (std::vector<QByteArray>{"abcd", "wxyz"}));
}

TEST(Messenger, HandlerMayReplaceItselfWhileRunning)
{
    Messenger messenger;
    int firstCalls = 0;
    int secondCalls = 0;
    messenger.setHandler(kA, [&](QByteArray, Reply reply) {
        ++firstCalls;
        // This replaces the function that is running at this moment, so the messenger has to keep
        // the old one alive until it returns. Message "2" is already queued and still goes to the
        // new handler.
        messenger.setHandler(kA, [&](QByteArray, Reply inner) {
            ++secondCalls;
            inner.respond("second");
        });
        reply.respond("first");
    });
    Replies replies;
    messenger.send(kA, "1", replies.collector());
    messenger.send(kA, "2", replies.collector());
    ASSERT_TRUE(test::waitUntil([&] { return replies.received.size() == 2; }));
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(replies.received, (std::vector<QByteArray>{"first", "second"}));
}

TEST(Messenger, MessagesWithoutReplyCallbackAreStillHandled)
{
    Messenger messenger;
    int handled = 0;
    messenger.setHandler(kA, [&](QByteArray, Reply reply) {
        ++handled;
        reply.respond("nobody listens");
    });
    messenger.send(kA, "fire and forget");
    // Has neither a handler nor a callback, so the "not implemented" answer has nowhere to go and
    // must simply vanish.
    messenger.send(kB, "to nobody");
    ASSERT_TRUE(test::waitUntil([&] { return handled == 1; }));
    test::drainPosted();
    EXPECT_EQ(handled, 1);
}
