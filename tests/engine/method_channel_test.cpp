/*
 * Checks MethodChannel, which turns method calls and their results into messages on a Messenger. A
 * call made with invoke() is encoded and queued at once, the handler on the receiving end gets it
 * decoded together with a MethodResult, and the answer comes back as the value of the awaited task
 * or as a thrown ChannelError. Most tests use two channels of the same name on one messenger;
 * others put raw bytes in place of one end to reach the decoding failures. Nothing is delivered
 * until the event loop turns, so each test has to await the task or wait for a recorded effect.
 */
#include "engine/method_channel.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using chan::List;
using chan::Map;
using chan::MethodCall;
using chan::Value;
using engine::ChannelError;
using engine::MethodChannel;
using engine::MethodResult;
using engine::Messenger;
using engine::Reply;

namespace {

const QString kChannel = QStringLiteral("test/methods");

// What an invoke ended with: a value, or the error it threw.
struct Outcome {
    // Empty when the call threw. A call may also succeed with a null Value, so null alone could
    // not tell the two apart.
    std::optional<Value> value;
    std::string code;
    std::string message;
    Value details;
};

// Turns the thrown error into data so that tests can compare it. Only ChannelError is caught;
// another exception type leaves the function and fails the test.
Outcome outcomeOf(QCoro::Task<Value> task)
{
    try {
        return Outcome{test::await(std::move(task)), {}, {}, {}};
    } catch (const ChannelError& e) {
        return Outcome{std::nullopt, e.code(), e.message(), e.details()};
    }
}

QByteArray bytesOf(const chan::Buffer& buffer)
{
    // The size is passed along because an envelope may contain zero bytes, at which a plain C
    // string would end.
    return QByteArray(reinterpret_cast<const char*>(buffer.data()), static_cast<qsizetype>(buffer.size()));
}

// Both ends of one channel on one messenger: "host" answers, "app" calls.
struct Channels {
    // Must stay the first member: both channels are built on it, and members are destroyed in
    // reverse order, so it outlives them.
    Messenger messenger;
    MethodChannel host{messenger, kChannel};
    // Shares its name with the host end. The messenger holds one handler per name, so tests with
    // this pair install one on the host only.
    MethodChannel app{messenger, kChannel};
};

} // namespace

TEST(MethodChannel, InvokeGetsTheSuccessValue)
{
    Channels c;
    std::vector<MethodCall> received;
    c.host.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        received.push_back(call);
        result.success(Map{{"count", 2}, {"version", ""}, {"error", ""}});
    });

    const Outcome outcome = outcomeOf(c.app.invoke("storeCheck", Map{{"log", ""}}));
    ASSERT_TRUE(outcome.value.has_value()) << outcome.code;
    EXPECT_EQ(*outcome.value, Value(Map{{"count", 2}, {"version", ""}, {"error", ""}}));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (MethodCall{"storeCheck", Map{{"log", ""}}}));
}

TEST(MethodChannel, ArgumentsKeepTheirIntegerTypes)
{
    Channels c;
    std::optional<MethodCall> received;
    c.host.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        received = call;
        result.success();
    });
    // 0xFFFFFFFF is 4294967295, above the 32-bit signed maximum of 2147483647, so it has to travel
    // as a 64-bit integer; cut to 32 bits it would come back as -1. The negative number fits in 32
    // bits and must keep its sign.
    outcomeOf(c.app.invoke("theme", Map{{"card", Value::integer(0xFFFFFFFFLL)}, {"border", -1249808}}));
    ASSERT_TRUE(received.has_value());
    const Map* arguments = received->arguments.asMap();
    ASSERT_NE(arguments, nullptr);
    EXPECT_EQ(arguments->find("card")->asInt64(), 0xFFFFFFFFLL);
    EXPECT_EQ(arguments->find("border")->asInt32(), -1249808);
}

TEST(MethodChannel, FailedCallsThrowWithTheirCode)
{
    struct Case {
        const char* name;
        // Empty: no handler at all.
        MethodChannel::MethodCallHandler handler;
        std::string code;
        std::string message;
        Value details;
    };
    // The last two rows expect the same code and text: what the handler threw stays on its side,
    // and the caller learns only that no answer came.
    const std::vector<Case> cases = {
        {"error with message and details",
         [](const MethodCall&, MethodResult r) { r.error("busy", "try later", Map{{"retry", 5}}); }, "busy",
         "try later", Map{{"retry", 5}}},
        {"error without message", [](const MethodCall&, MethodResult r) { r.error("denied"); }, "denied", "", {}},
        {"handler answers not implemented", [](const MethodCall&, MethodResult r) { r.notImplemented(); },
         "not_implemented", "", {}},
        {"no handler on the channel", {}, "not_implemented", "", {}},
        {"handler drops the result", [](const MethodCall&, MethodResult) {}, "reply_dropped",
         "the receiver ended without answering", {}},
        {"handler throws", [](const MethodCall&, MethodResult) { throw std::runtime_error("broken"); },
         "reply_dropped", "the receiver ended without answering", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channels channels;
        // The row with an empty handler leaves the channel without one, so its "not_implemented"
        // comes from the messenger, while the row before it gets the same code from a handler.
        channels.host.setMethodCallHandler(c.handler);
        const Outcome outcome = outcomeOf(channels.app.invoke("m", Value()));
        EXPECT_FALSE(outcome.value.has_value());
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(outcome.details, c.details);
    }
}

TEST(MethodChannel, UndecodableReplyIsBadReply)
{
    // The lengths are spelled out because these texts contain zero bytes. Without its length, the
    // second one would be an empty array, which means "not implemented" and not a broken reply.
    const std::vector<QByteArray> replies = {
        QByteArray("\x07", 1),           // unknown status
        QByteArray("\x00", 1),           // success without a value
        QByteArray("\x00NN", 3),         // bytes after the value
        QByteArray("\x01i\x01\x00\x00\x00NN", 9), // error code that is not a text
    };
    for (const QByteArray& raw : replies) {
        SCOPED_TRACE(raw.toHex().toStdString());
        Messenger messenger;
        // A plain messenger handler stands in for the host end, so the bytes reach the caller
        // exactly as written here.
        messenger.setHandler(kChannel, [raw](QByteArray, Reply reply) { reply.respond(raw); });
        MethodChannel app(messenger, kChannel);
        const Outcome outcome = outcomeOf(app.invoke("m"));
        EXPECT_FALSE(outcome.value.has_value());
        EXPECT_EQ(outcome.code, "bad_reply");
    }
}

TEST(MethodChannel, UndecodableCallIsAnsweredBadCall)
{
    Messenger messenger;
    MethodChannel host(messenger, kChannel);
    bool handlerRan = false;
    host.setMethodCallHandler([&](const MethodCall&, MethodResult result) {
        handlerRan = true;
        result.success();
    });

    // Tells "no answer yet" apart from an answer that is empty.
    std::optional<QByteArray> reply;
    // Sent on the messenger directly, since invoke() would encode a proper call.
    messenger.send(kChannel, QByteArray("s\x05sh", 4), [&](QByteArray bytes) { reply = bytes; });
    ASSERT_TRUE(test::waitUntil([&] { return reply.has_value(); }));
    // The channel answers a call it cannot decode by itself, so a handler never sees half-read
    // arguments.
    EXPECT_FALSE(handlerRan);
    const auto decoded = chan::decodeReply(
        chan::ByteView(reinterpret_cast<const std::uint8_t*>(reply->constData()), static_cast<std::size_t>(reply->size())));
    ASSERT_TRUE(decoded.ok());
    ASSERT_TRUE(decoded.value().isError());
    EXPECT_EQ(decoded.value().errorReply().code, "bad_call");
}

TEST(MethodChannel, MessengerGoneWhileWaitingIsChannelClosed)
{
    struct Case {
        const char* name;
        bool letTheHandlerHoldTheResult; // else the messenger goes before delivery
    };
    for (const Case c : {Case{"handler holds the result", true}, Case{"call still queued", false}}) {
        SCOPED_TRACE(c.name);
        // Held by pointer so that the messenger can be destroyed while the channel on it and the
        // waiting call live on.
        auto messenger = std::make_unique<Messenger>();
        auto app = std::make_unique<MethodChannel>(*messenger, kChannel);
        auto held = std::make_shared<std::optional<MethodResult>>();
        messenger->setHandler(kChannel, [held](QByteArray, Reply reply) { held->emplace(std::move(reply)); });

        // The call is already queued when invoke() returns. In the second case no turn runs before
        // the messenger goes, so it is never delivered.
        QCoro::Task<Value> call = app->invoke("storeInstall", Map{{"log", ""}});
        if (c.letTheHandlerHoldTheResult) {
            ASSERT_TRUE(test::waitUntil([&] { return held->has_value(); }));
        }
        // The end of the messenger has to finish the waiting task with an error. Otherwise the
        // await below would never return.
        messenger.reset();
        const Outcome outcome = outcomeOf(std::move(call));
        EXPECT_FALSE(outcome.value.has_value());
        EXPECT_EQ(outcome.code, "channel_closed");

        // Answering now reaches nobody, and a channel without its messenger
        // fails at once rather than waiting.
        if (held->has_value())
            (*held)->success();
        EXPECT_EQ(outcomeOf(app->invoke("again")).code, "channel_closed");
        // Neither this call nor the one after it has a way to report an error, so without a
        // messenger they must do nothing. The channel's destructor then has no messenger to remove
        // a handler from.
        app->invokeNoReply("ignored");
        app->setMethodCallHandler([](const MethodCall&, MethodResult r) { r.success(); });
    }
}

TEST(MethodChannel, CallsGoOutInTheOrderTheyAreMade)
{
    Channels c;
    std::vector<std::string> methods;
    c.host.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        methods.push_back(call.method);
        result.success(Value(call.method));
    });

    // The task is kept and not awaited yet. The order of the calls must come from the order of
    // invoke(), not from who is awaited first.
    QCoro::Task<Value> first = c.app.invoke("show", Map{{"id", "1"}});
    c.app.invokeNoReply("config", Map{{"hideAll", "Hide all"}, {"ms", 6000}});
    QCoro::Task<Value> third = c.app.invoke("remove", Map{{"id", "1"}});
    EXPECT_TRUE(methods.empty()) << "calls are delivered in a later turn";

    // Awaiting the last call first lets the two earlier ones be delivered on the way. The task of
    // the first call keeps its value until it is asked for.
    EXPECT_EQ(outcomeOf(std::move(third)).value, Value("remove"));
    EXPECT_EQ(outcomeOf(std::move(first)).value, Value("show"));
    EXPECT_EQ(methods, (std::vector<std::string>{"show", "config", "remove"}));
}

TEST(MethodChannel, ResultMayBeAnsweredLaterAndOnlyOnce)
{
    Channels c;
    auto held = std::make_shared<std::optional<MethodResult>>();
    c.host.setMethodCallHandler([held](const MethodCall&, MethodResult result) { held->emplace(std::move(result)); });

    auto outcome = std::make_shared<std::optional<Outcome>>();
    QCoro::Task<Value> call = c.app.invoke("storeCheck", Map{{"log", ""}});
    ASSERT_TRUE(test::waitUntil([&] { return held->has_value(); }));
    // Gives a wrong early answer the chance to arrive. The result has left the handler by move, so
    // the handler's return must not count as dropping it.
    test::drainPosted();
    EXPECT_TRUE((*held)->isPending());

    (*held)->success(Map{{"count", 0}, {"version", ""}, {"error", "offline"}});
    EXPECT_FALSE((*held)->isPending());
    (*held)->error("late", "ignored");
    const Outcome result = outcomeOf(std::move(call));
    EXPECT_EQ(result.value, Value(Map{{"count", 0}, {"version", ""}, {"error", "offline"}}));
}

TEST(MethodChannel, AbandonedCallIsHarmless)
{
    Channels c;
    auto held = std::make_shared<std::optional<MethodResult>>();
    c.host.setMethodCallHandler([held](const MethodCall&, MethodResult result) { held->emplace(std::move(result)); });
    {
        // The task dies at the end of this block, before the call has even been delivered. The
        // handler still gets it and answers a caller that is gone.
        QCoro::Task<Value> dropped = c.app.invoke("storeInstall");
    }
    ASSERT_TRUE(test::waitUntil([&] { return held->has_value(); }));
    (*held)->success(Map{{"state", "completed"}, {"error", ""}});
    test::drainPosted();
    SUCCEED(); // the sanitizers watch for a resumed dead coroutine
}

TEST(MethodChannel, DestroyedChannelRemovesItsHandler)
{
    Messenger messenger;
    {
        MethodChannel host(messenger, kChannel);
        host.setMethodCallHandler([](const MethodCall&, MethodResult r) { r.success(); });
        EXPECT_TRUE(messenger.hasHandler(kChannel));
        host.setMethodCallHandler({});
        EXPECT_FALSE(messenger.hasHandler(kChannel));
        // Installed again so that the destructor has something to remove; the explicit removal
        // above has already been checked.
        host.setMethodCallHandler([](const MethodCall&, MethodResult r) { r.success(); });
    }
    EXPECT_FALSE(messenger.hasHandler(kChannel));

    // A channel that never installed one leaves the messenger's handler alone.
    messenger.setHandler(kChannel, [](QByteArray, Reply reply) { reply.respond(QByteArray()); });
    { MethodChannel app(messenger, kChannel); }
    // A destructor that cleared the name without asking whether the channel had set the handler
    // would remove a stranger's handler here.
    EXPECT_TRUE(messenger.hasHandler(kChannel));
}

TEST(MethodChannel, InvokeNoReplyStillReachesTheHandler)
{
    Channels c;
    std::vector<MethodCall> received;
    c.host.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        received.push_back(call);
        result.success();
    });
    c.app.invokeNoReply("tap", "c42");
    // There is no task to await, so the recorded call is the only sign of delivery.
    ASSERT_TRUE(test::waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0], (MethodCall{"tap", "c42"}));
}

TEST(MethodChannel, RawCallEnvelopeFromTheOtherSideIsDecoded)
{
    // What the program sends through the C interface: plain envelope bytes.
    Messenger messenger;
    // The roles are swapped here: this end receives, and the messenger's user sends.
    MethodChannel app(messenger, kChannel);
    std::optional<MethodCall> received;
    app.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        received = call;
        result.success();
    });
    std::optional<QByteArray> reply;
    messenger.send(kChannel, bytesOf(chan::encodeMethodCall({"storeProgress", 0.25})),
                   [&](QByteArray bytes) { reply = bytes; });
    ASSERT_TRUE(test::waitUntil([&] { return reply.has_value(); }));
    ASSERT_TRUE(received.has_value());
    // 0.25 has an exact binary form, so the decoded number can be compared for equality.
    EXPECT_EQ(*received, (MethodCall{"storeProgress", 0.25}));
    // A success without a value is sent as a null Value inside a success envelope. It is not the
    // empty reply, which would mean "not implemented".
    EXPECT_EQ(*reply, bytesOf(chan::encodeReply(chan::MethodReply::success(Value()))));
}
