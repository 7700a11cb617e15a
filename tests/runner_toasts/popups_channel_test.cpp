// The "tavio/popups" handler: lenient argument reading, every method and its
// reply, and the messages the program sends to the application.
#include "bell.h"
#include "fake_store.h"
#include "popups_channel.h"
#include "store_update.h"
#include "toast_stack.h"

#include "channel/envelope.h"
#include "platform/fake_clock.h"
#include "platform/fake_keep_awake.h"
#include "test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

using chan::Map;
using chan::Value;
using runner::PopupsChannel;
using runner::ToastStack;
using runner::ToastTheme;
using namespace runner::store_update;

// Runs a channel handler against a real toast stack, a scripted store and fake clock and
// keep-awake objects, with messages encoded and decoded as they would be on the wire. A test
// builds a call with call(), passes it through the fixture's handle(), and reads the decoded reply
// from the return value or, if it comes later, from late. Effects are then read from the stack,
// the ring counter, the keep-awake fake or sent, which collects messages going the other way.
// Store requests stay open until the test scripts an answer, so those tests wait on the reply
// count before reading late. The plain tests need no fixture and call the argument readers and
// reply builders directly.
QByteArray bytes(const chan::Buffer& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())); }

// Left out, the arguments are a null Value, so call("keepAwake") sends a call that carries no map
// at all.
QByteArray call(const std::string& method, Value arguments = {})
{
    return bytes(chan::encodeMethodCall(chan::MethodCall{method, std::move(arguments)}));
}

// Uses EXPECT, since the ASSERT macros cannot be used in a function that returns a value. A failed
// decode yields an error reply, so the test goes on without reading a value that does not exist.
chan::MethodReply decodeReply(const QByteArray& envelope)
{
    auto decoded = chan::decodeReply(
        chan::ByteView(reinterpret_cast<const std::uint8_t*>(envelope.constData()), static_cast<std::size_t>(envelope.size())));
    EXPECT_TRUE(decoded.ok());
    return decoded.ok() ? decoded.value() : chan::MethodReply::error("undecodable");
}

// Counterpart of decodeReply() for messages the channel sends. A message that cannot be decoded
// fails the test and becomes an empty call, so the count in sent still matches the number of
// messages.
chan::MethodCall decodeCall(const QByteArray& message)
{
    auto decoded = chan::decodeMethodCall(
        chan::ByteView(reinterpret_cast<const std::uint8_t*>(message.constData()), static_cast<std::size_t>(message.size())));
    EXPECT_TRUE(decoded.ok());
    return decoded.ok() ? decoded.value() : chan::MethodCall{};
}

// Null, a boolean, a number, a text and a list all have to read as the same empty map, compared by
// address and not only by content.
TEST(PopupsArguments, NonMapArgumentsReadAsOneEmptyMap)
{
    const Value others[] = {Value(), Value(true), Value(std::int32_t{3}), Value("text"), Value(chan::List{Value(1)})};
    const Map* first = &runner::argumentMap(others[0]);
    for (const Value& v : others) {
        SCOPED_TRACE(chan::describe(v));
        const Map& m = runner::argumentMap(v);
        EXPECT_TRUE(m.empty());
        EXPECT_EQ(&m, first); // made once for the process
    }
    // A real map comes back as the very object inside the Value, not as a copy, so the reference
    // is only good while that Value lives.
    const Value map(Map{{Value("id"), Value("x")}});
    EXPECT_EQ(&runner::argumentMap(map), map.asMap());
}

TEST(PopupsArguments, KeysMatchOnlyTextKeysFirstWins)
{
    // Two entries share the key "id", so a lookup has to pick one, and an integer key sits in
    // front of them to show that it is passed over.
    Map m;
    m.append(Value(std::int32_t{1}), Value("int key"));
    m.append(Value("id"), Value("first"));
    m.append(Value("id"), Value("second"));
    m.append(Value("Id"), Value("other case"));
    EXPECT_EQ(runner::textArgument(m, "id"), "first");
    // The integer key 1 is not turned into text, so looking for "1" finds nothing.
    EXPECT_EQ(runner::findArgument(m, "1"), nullptr);
    EXPECT_EQ(runner::findArgument(m, "ID"), nullptr);
    EXPECT_EQ(runner::textArgument(m, "missing"), "");
}

// Each value goes through all three readers. A reader that meets a type it does not take falls
// back to false, empty text or the given default instead of failing.
TEST(PopupsArguments, LenientReaders)
{
    const struct {
        const char* name;
        Value value;
        bool asBool;
        std::string asText;
        // No row holds 77 as its value, so 77 here proves that the default was used. 64-bit
        // integers keep their low 32 bits: 4294967295 is 0xFFFFFFFF and reads as -1, 2^32 + 1000
        // reads as 1000, and -5000000000 leaves 0xD5FA0E00, which is -705032704 as a signed
        // number.
        std::int32_t asInt; // with the default 77
    } cases[] = {
        {"true", Value(true), true, "", 77},
        {"false", Value(false), false, "", 77},
        {"text true", Value("true"), false, "true", 77},
        {"int32 1", Value(std::int32_t{1}), false, "", 1},
        {"int32 negative", Value(std::int32_t{-1249808}), false, "", -1249808},
        {"int64 colour", Value(std::int64_t{4294967295LL}), false, "", -1},
        {"int64 above 32 bits", Value(std::int64_t{(1LL << 32) + 1000}), false, "", 1000},
        {"int64 negative", Value(std::int64_t{-5000000000LL}), false, "", static_cast<std::int32_t>(0xD5FA0E00u)},
        {"double", Value(9000.0), false, "", 77},
        {"null", Value(), false, "", 77},
        {"bytes", Value(chan::Bytes{{'a'}}), false, "", 77},
        {"text", Value("R\xC3\xA4um"), false, "R\xC3\xA4um", 77},
        {"list", Value(chan::List{Value(true)}), false, "", 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Map m;
        m.set(Value("k"), c.value);
        EXPECT_EQ(runner::boolArgument(m, "k"), c.asBool);
        EXPECT_EQ(runner::textArgument(m, "k"), c.asText);
        EXPECT_EQ(runner::intArgument(m, "k", 77), c.asInt);
    }
    // A missing key takes the same fallbacks as a value of the wrong type.
    const Map empty;
    EXPECT_FALSE(runner::boolArgument(empty, "k"));
    EXPECT_EQ(runner::intArgument(empty, "k", 6000), 6000);
}

// Owns everything the channel is wired to. The members have their initial values before the
// constructor body runs, so the channel can be built there from the finished stack, store and
// window.
class PopupsChannelTest : public ::testing::Test {
protected:
    PopupsChannelTest()
    {
        // The channel takes ownership of the fake, so the plain pointer is fetched before the move
        // and may only be used while the channel exists.
        auto keepAwakeOwned = std::make_unique<platform::FakeKeepAwake>();
        keepAwake = keepAwakeOwned.get();
        channel = std::make_unique<PopupsChannel>(*toasts, std::move(keepAwakeOwned),
                                                  std::make_unique<StoreUpdater>(store.handle()), &window);
        channel->setSender([this](QByteArray message) { sent.push_back(decodeCall(message)); });
    }
    ~PopupsChannelTest() override
    {
        // The channel goes first, while the window, stack and store still exist, so the store is
        // drained with no channel left. Leaving this to the member destructors would drain the
        // store with the channel still alive.
        channel.reset();
        store.drain();
    }

    // Sends a call; returns the reply when it came at once.
    std::optional<chan::MethodReply> handle(const QByteArray& message)
    {
        // A reply given inside handleCall() raises the counter before the call returns. An
        // unchanged counter therefore means that the reply is still open; it will land in late
        // when it comes.
        const int before = answers;
        channel->handleCall(message, [this](QByteArray envelope) {
            ++answers;
            late.push_back(decodeReply(envelope));
        });
        if (answers == before)
            return std::nullopt;
        return late.back();
    }
    void expectNullSuccess(const std::optional<chan::MethodReply>& reply)
    {
        // This ASSERT only leaves the helper, not the test that called it, but it does keep the
        // lines below from reading an absent reply.
        ASSERT_TRUE(reply.has_value());
        EXPECT_TRUE(reply->isSuccess());
        EXPECT_TRUE(reply->value().isNull());
    }
    // Entries marked as dismissed may still be in the stack's list, so tests count cards through
    // this filter. The result is a copy and has to be fetched again after each call.
    std::vector<runner::Toast> live() const
    {
        std::vector<runner::Toast> out;
        for (const auto& t : toasts->toasts())
            if (!t.dismissed)
                out.push_back(t);
        return out;
    }

    QWidget window;
    platform::FakeClock clock;
    int rings = 0;
    // The initialiser uses window, clock and rings, so these must stay declared above it. Each
    // ring of the bell only adds one to rings.
    std::unique_ptr<ToastStack> toasts = std::make_unique<ToastStack>(
        &window, nullptr, std::make_unique<runner::Bell>([this] { ++rings; }, clock), QString(), clock);
    test::FakeStore store;
    platform::FakeKeepAwake* keepAwake = nullptr;
    std::unique_ptr<PopupsChannel> channel;
    std::vector<chan::MethodCall> sent;
    std::vector<chan::MethodReply> late; // every reply, in order
    // Goes up together with late, so waiting for answers == n means that late[n - 1] can be read.
    int answers = 0;
};

TEST_F(PopupsChannelTest, ShowReadsItsArguments)
{
    expectNullSuccess(handle(call("show", Map{{"id", "r-7"}, {"title", "Room 7"}, {"body", "Towels"}, {"sound", true}})));
    ASSERT_EQ(live().size(), 1u);
    EXPECT_EQ(live()[0].id, QByteArray("r-7"));
    EXPECT_EQ(live()[0].title, QStringLiteral("Room 7"));
    EXPECT_EQ(live()[0].body, QStringLiteral("Towels"));
    EXPECT_EQ(rings, 1);

    // "sound" as anything but the boolean true stays silent.
    clock.advance(1000);
    expectNullSuccess(handle(call("show", Map{{"id", "r-8"}, {"sound", "true"}})));
    // The count is still the one ring of the first card, because the text "true" reads as false.
    EXPECT_EQ(rings, 1);
}

// The integer argument reads as the empty map, so id and title come out empty and the sound is
// off, yet a card is shown and the call succeeds.
TEST_F(PopupsChannelTest, ShowWithoutAMapShowsAnEmptyCard)
{
    expectNullSuccess(handle(call("show", Value(std::int32_t{5}))));
    ASSERT_EQ(live().size(), 1u);
    EXPECT_EQ(live()[0].id, QByteArray());
    EXPECT_EQ(live()[0].title, QString());
    EXPECT_EQ(rings, 0);
}

TEST_F(PopupsChannelTest, IdsStayBytesTextsAreDecoded)
{
    // The length is given so that the id is exactly four bytes: FF, 01, 'i' and 'd'. FF can never
    // occur in UTF-8, so an id that went through text decoding would not come back equal.
    const std::string rawId("\xFF\x01id", 4);
    expectNullSuccess(handle(call("show", Map{{"id", Value(rawId)}, {"title", "bad \xC3"}})));
    EXPECT_EQ(live()[0].id, QByteArray(rawId.data(), 4));
    // The title ends in a lone UTF-8 lead byte, which decodes to the replacement character.
    EXPECT_EQ(live()[0].title, QStringLiteral("bad \uFFFD"));
    expectNullSuccess(handle(call("remove", Map{{"id", Value(std::string("\xFF\x01id", 4))}})));
    EXPECT_TRUE(live().empty());
}

TEST_F(PopupsChannelTest, RemoveAndHideAll)
{
    handle(call("show", Map{{"id", "a"}}));
    handle(call("show", Map{{"id", "b"}}));
    handle(call("show", Map{{"id", "c"}}));
    // Removing an id that no card has is a success and leaves all three cards in place.
    expectNullSuccess(handle(call("remove", Map{{"id", "nobody"}})));
    EXPECT_EQ(live().size(), 3u);
    expectNullSuccess(handle(call("remove", Map{{"id", "b"}})));
    EXPECT_EQ(live().size(), 2u);
    // Whatever it is given, "hideAll" hides every card.
    expectNullSuccess(handle(call("hideAll", Map{{"id", "a"}})));
    EXPECT_TRUE(live().empty());
}

TEST_F(PopupsChannelTest, ThemeIsBuiltFromEachCallAlone)
{
    // Colours go through the integer reader and are kept as 32 unsigned bits: -1249808 becomes
    // 0xFFECEDF0, and 0x1FF445566 loses its top bit and becomes 0xFF445566. The double for "title"
    // and the text for "body" are not integers, so both colours stay at their defaults.
    expectNullSuccess(handle(call("theme", Map{{"dark", true},
                                                {"card", Value(std::int64_t{0xFF112233LL})},
                                                {"border", Value(std::int32_t{-1249808})},
                                                {"title", Value(1.5)},
                                                {"body", "0xFF000000"},
                                                {"muted", Value(std::int32_t{0x11223344})},
                                                {"pill", Value(std::int64_t{0x1FF445566LL})},
                                                {"pillText", Value(std::int64_t{4294967295LL})}})));
    ToastTheme expected;
    expected.dark = true;
    expected.card = 0xFF112233;
    expected.border = 0xFFECEDF0;
    expected.muted = 0x11223344;
    expected.pill = 0xFF445566;
    expected.pillText = 0xFFFFFFFF;
    EXPECT_EQ(toasts->theme(), expected);

    expectNullSuccess(handle(call("theme", Map{{"dark", true}})));
    // Starts again from the defaults, so a colour left over from the first call would make the
    // comparison fail.
    ToastTheme darkOnly;
    darkOnly.dark = true;
    EXPECT_EQ(toasts->theme(), darkOnly); // not the colours of the call before
}

TEST_F(PopupsChannelTest, ConfigLabelAndDuration)
{
    // The duration is kept within limits after the integer is read: 500 is raised to 2000, and
    // 2^32 + 1000 first becomes 1000 and then 2000. Minus one ends at the upper limit, not the
    // lower one. A missing or non-integer value gives 6000.
    const struct {
        const char* name;
        Value ms;
        quint32 expected;
    } cases[] = {
        {"missing", Value(), 6000},
        {"500", Value(std::int32_t{500}), 2000},
        {"minus one", Value(std::int32_t{-1}), 60000},
        {"9000", Value(std::int32_t{9000}), 9000},
        {"int64 low bits", Value(std::int64_t{(1LL << 32) + 1000}), 2000},
        {"double", Value(9000.0), 6000},
        {"text", Value("9000"), 6000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No row expects 12345, so a call that left the duration alone would be noticed, also
        // where "ms" is missing.
        toasts->setDuration(12345);
        Map args{{"hideAll", "Alles ausblenden"}};
        // A null in the table stands for leaving the key out, not for sending a null.
        if (!c.ms.isNull())
            args.set(Value("ms"), c.ms);
        expectNullSuccess(handle(call("config", Value(args))));
        EXPECT_EQ(toasts->duration(), c.expected);
    }
    EXPECT_EQ(toasts->hideAllLabel(), QStringLiteral("Alles ausblenden"));
    // The empty label does not stop the rest of the call: the duration in the same map still takes
    // effect.
    handle(call("config", Map{{"hideAll", ""}, {"ms", Value(std::int32_t{3000})}}));
    EXPECT_EQ(toasts->hideAllLabel(), QStringLiteral("Alles ausblenden")); // an empty label is ignored
    EXPECT_EQ(toasts->duration(), 3000u);
}

TEST_F(PopupsChannelTest, KeepAwake)
{
    expectNullSuccess(handle(call("keepAwake", Map{{"on", true}})));
    EXPECT_TRUE(keepAwake->isOn());
    // Anything but the boolean true switches it off, so the text "true" ends the state set by the
    // call before.
    expectNullSuccess(handle(call("keepAwake", Map{{"on", "true"}})));
    EXPECT_FALSE(keepAwake->isOn());
    handle(call("keepAwake", Map{{"on", true}}));
    expectNullSuccess(handle(call("keepAwake")));
    // All four calls reach the fake in order, and the one without arguments counts as false.
    EXPECT_EQ(keepAwake->requests(), (std::vector<bool>{true, false, true, false}));
}

TEST_F(PopupsChannelTest, UnknownMethodsAreNotImplemented)
{
    // Names match exactly, so "Show" is not "show". "tap" is a message the channel sends, not one
    // it accepts.
    for (const char* method : {"Show", "showAll", "", "tap"}) {
        SCOPED_TRACE(method);
        const auto reply = handle(call(method, Map{{"id", "x"}}));
        ASSERT_TRUE(reply.has_value());
        EXPECT_TRUE(reply->isNotImplemented());
    }
    EXPECT_TRUE(live().empty());
}

TEST_F(PopupsChannelTest, UnreadableCallGetsAnErrorReply)
{
    // The length counts the two control bytes and the seven letters. A call that cannot be decoded
    // is still answered, so the caller is not left waiting.
    const auto reply = handle(QByteArray("\x01\x02garbage", 9));
    ASSERT_TRUE(reply.has_value());
    ASSERT_TRUE(reply->isError());
    EXPECT_EQ(reply->errorReply().code, "bad_call");
}

TEST_F(PopupsChannelTest, StoreCheckRepliesWhenTheStoreAnswers)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("store.log"));
    EXPECT_FALSE(handle(call("storeCheck", Map{{"log", Value(log.toStdString())}})).has_value());
    EXPECT_FALSE(handle(call("storeCheck", Map{{"log", ""}})).has_value());
    ASSERT_EQ(store.pendingChecks(), 2);
    EXPECT_EQ(store.ownerWindow(), &window);

    // Answers the second request first, so late[0] belongs to the call with the empty log path.
    // Its count of 2 comes from the two listed packages.
    store.answerCheck(CheckAnswer{OperationStatus::Completed, UpdateList{{"a"}, {"b"}}}, 1);
    ASSERT_TRUE(test::waitUntil([&] { return answers == 1; }));
    ASSERT_TRUE(late[0].isSuccess());
    EXPECT_EQ(late[0].value(), Value(Map{{"count", Value(std::int32_t{2})}, {"version", ""}, {"error", ""}}));

    // With the other request answered, the open one is at index 0. Its reply carries the error
    // inside a success envelope.
    store.answerCheck(CheckAnswer{OperationStatus::Canceled, UpdateList{}}, 0);
    ASSERT_TRUE(test::waitUntil([&] { return answers == 2; }));
    EXPECT_EQ(late[1].value(), Value(Map{{"count", Value(std::int32_t{0})}, {"version", ""}, {"error", "canceled"}}));
    // Only the first request logged, to the path it came with.
    EXPECT_TRUE(QFile::exists(log));
}

TEST_F(PopupsChannelTest, StoreInstallSendsProgressAndRepliesWithTheState)
{
    // No check has filled the update list yet, so the reply comes within the call.
    const auto none = handle(call("storeInstall", Map{}));
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->value(), Value(Map{{"state", "no_update"}, {"error", ""}}));

    handle(call("storeCheck", Map{}));
    store.answerCheck(CheckAnswer{OperationStatus::Completed, UpdateList{{"a"}}});
    // The second answer is the check's; the first was the "no_update" reply above. The install
    // below needs the list this check leaves behind.
    ASSERT_TRUE(test::waitUntil([&] { return answers == 2; }));

    EXPECT_FALSE(handle(call("storeInstall", Value())).has_value());
    // The first install is still open, so this one is turned away at once. That makes it the third
    // answer, and the finished install the fourth, read as late[3].
    const auto pending = handle(call("storeInstall", Value()));
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->value(), Value(Map{{"state", "pending"}, {"error", ""}}));

    store.reportProgress(0.5);
    store.answerInstall(InstallAnswer{OperationStatus::Completed, 3});
    ASSERT_TRUE(test::waitUntil([&] { return answers == 4; }));
    EXPECT_EQ(late[3].value(), Value(Map{{"state", "completed"}, {"error", ""}}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "storeProgress");
    // Progress travels as a bare number, not wrapped in a map.
    EXPECT_EQ(sent[0].arguments, Value(0.5));
}

TEST_F(PopupsChannelTest, TapCarriesTheIdAsText)
{
    channel->sendTap(QByteArray("r-7"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "tap");
    EXPECT_EQ(sent[0].arguments, Value("r-7"));
}

TEST(PopupsReplies, StoreReplyMaps)
{
    EXPECT_EQ(decodeReply(runner::replyStoreCheck(3, QString(), QString())).value(),
              Value(Map{{"count", Value(std::int32_t{3})}, {"version", ""}, {"error", ""}}));
    // The expected text is split after \x9C because 'b' and 'e' are hex digits and would otherwise
    // be read as part of the escape. U+00DC has to arrive as the UTF-8 bytes C3 9C.
    EXPECT_EQ(decodeReply(runner::replyStoreInstall(QStringLiteral("error_other"), QStringLiteral("0x80004005 \u00DCbel")))
                  .value(),
              Value(Map{{"state", "error_other"}, {"error", "0x80004005 \xC3\x9C" "bel"}}));
}

} // namespace
