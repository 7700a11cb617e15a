/*
 * Checks how method calls and their replies are turned into bytes and read back. Some tests encode
 * a value, decode the result and compare it with what went in. Others pin the exact bytes, or hand
 * the decoders buffers that are malformed or cut short and expect a failed result. No state is
 * shared between the tests, so they may run in any order.
 */
#include "channel/envelope.h"

#include "bytes_of.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using chan::Buffer;
using chan::List;
using chan::Map;
using chan::MethodCall;
using chan::MethodReply;
using chan::Value;

namespace {


} // namespace

TEST(ChannelEnvelope, MethodCallRoundTrip)
{
    // The inputs cover the edges of a call: a nested map, a null argument, an empty method name,
    // an empty list and a fraction. The byte 0xFF can't occur in UTF-8, so "c\xFF" requires text
    // to pass through byte for byte, neither refused nor repaired.
    const std::vector<MethodCall> calls = {
        {"show", Map{{"id", "c42"}, {"title", "Room 12"}, {"body", "Towels"}, {"sound", true}}},
        {"hideAll", Value()},
        {"tap", "c\xFF"},
        {"", List{}},
        {"storeProgress", 0.5},
    };
    for (const MethodCall& call : calls) {
        SCOPED_TRACE(call.method);
        const auto decoded = chan::decodeMethodCall(chan::encodeMethodCall(call));
        // A fatal assertion, because the next line reads the decoded value, which is there only on
        // success.
        ASSERT_TRUE(decoded.ok()) << decoded.error().reason;
        EXPECT_EQ(decoded.value(), call);
    }
}

TEST(ChannelEnvelope, MethodCallLayout)
{
    // The name as a text value, then the argument; no argument is a null.
    EXPECT_EQ(chan::encodeMethodCall({"hideAll", Value()}),
              bytesOf({'s', 7, 'h', 'i', 'd', 'e', 'A', 'l', 'l', 'N'}));
    // A text is the tag 's', its length and its bytes: "tap" gives 's', 3 and three letters. The
    // argument "c1" has the same form, with nothing between the two.
    EXPECT_EQ(chan::encodeMethodCall({"tap", "c1"}), bytesOf({'s', 3, 't', 'a', 'p', 's', 2, 'c', '1'}));
}

TEST(ChannelEnvelope, MalformedMethodCalls)
{
    // In the broken argument the list announces five items and the buffer ends there. The encoded
    // reply begins with 0x00, where a call needs the tag 's'.
    const std::vector<std::pair<std::string, Buffer>> cases = {
        {"empty", {}},
        {"name only", bytesOf({'s', 1, 'x'})},
        {"name is not a text", bytesOf({'i', 1, 0, 0, 0, 'N'})},
        {"name is bytes", bytesOf({'b', 1, 'x', 'N'})},
        {"bytes after the argument", bytesOf({'s', 1, 'x', 'N', 'N'})},
        {"broken argument", bytesOf({'s', 1, 'x', 'L', 5})},
        {"a reply is not a call", chan::encodeReply(MethodReply::success(Value()))},
    };
    for (const auto& [name, input] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(chan::decodeMethodCall(input).ok());
    }
}

TEST(ChannelEnvelope, ReplyRoundTripAndLayout)
{
    struct Case {
        std::string name;
        MethodReply reply;
        Buffer encoded;
    };
    // Byte 0x00 leads a success and is followed by its value; 0x01 leads an error and is followed
    // by code, message and details. A missing message is written as 'N' and an empty one as 's',
    // 0, so the two stay distinct after decoding. Not implemented has no bytes at all.
    const std::vector<Case> cases = {
        {"success with null", MethodReply::success(Value()), bytesOf({0x00, 'N'})},
        {"success with a map", MethodReply::success(Map{{"count", 0}}),
         bytesOf({0x00, 'M', 1, 's', 5, 'c', 'o', 'u', 'n', 't', 'i', 0, 0, 0, 0})},
        {"error with message and details", MethodReply::error("e", "m", List{true}),
         bytesOf({0x01, 's', 1, 'e', 's', 1, 'm', 'L', 1, 'T'})},
        {"error without message", MethodReply::error("e"), bytesOf({0x01, 's', 1, 'e', 'N', 'N'})},
        {"error with an empty message", MethodReply::error("e", ""), bytesOf({0x01, 's', 1, 'e', 's', 0, 'N'})},
        {"not implemented", MethodReply::notImplemented(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Buffer encoded = chan::encodeReply(c.reply);
        EXPECT_EQ(encoded, c.encoded);
        const auto decoded = chan::decodeReply(encoded);
        ASSERT_TRUE(decoded.ok()) << decoded.error().reason;
        EXPECT_EQ(decoded.value(), c.reply) << chan::describe(decoded.value());
    }
}

TEST(ChannelEnvelope, ReplyKinds)
{
    const auto error = chan::decodeReply(chan::encodeReply(MethodReply::error("busy", "try later", 3)));
    ASSERT_TRUE(error.ok());
    ASSERT_TRUE(error.value().isError());
    EXPECT_FALSE(error.value().isSuccess());
    EXPECT_EQ(error.value().errorReply().code, "busy");
    EXPECT_EQ(error.value().errorReply().message, "try later");
    EXPECT_EQ(error.value().errorReply().details, Value(3));

    // An empty buffer is a valid reply, although the same input is an error for decodeMethodCall.
    const auto empty = chan::decodeReply({});
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().isNotImplemented());
}

TEST(ChannelEnvelope, MalformedReplies)
{
    // An error needs exactly three values after its status, so both two and four are refused. The
    // encoded call fails because its first byte is 's', which is neither 0x00 nor 0x01.
    const std::vector<std::pair<std::string, Buffer>> cases = {
        {"unknown status", bytesOf({0x02, 'N'})},
        {"status only", bytesOf({0x00})},
        {"error status only", bytesOf({0x01})},
        {"bytes after a success", bytesOf({0x00, 'N', 'N'})},
        {"error code not a text", bytesOf({0x01, 'i', 1, 0, 0, 0, 'N', 'N'})},
        {"error message neither text nor null", bytesOf({0x01, 's', 1, 'e', 'T', 'N'})},
        {"error without details", bytesOf({0x01, 's', 1, 'e', 'N'})},
        {"bytes after an error", bytesOf({0x01, 's', 1, 'e', 'N', 'N', 'N'})},
        {"a call is not a reply", chan::encodeMethodCall({"x", Value()})},
    };
    for (const auto& [name, input] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(chan::decodeReply(input).ok());
    }
}

TEST(ChannelEnvelope, EveryTruncationOfAnEnvelopeIsAnError)
{
    // The integer 4294967295 lies above the signed 32-bit range.
    const Buffer call = chan::encodeMethodCall({"theme", Map{{"dark", true}, {"card", Value::integer(0xFFFFFFFFLL)}}});
    // The loop stops one byte short of the full size, since the complete buffer is a valid call.
    for (std::size_t length = 0; length < call.size(); ++length)
        EXPECT_FALSE(chan::decodeMethodCall(chan::ByteView(call.data(), length)).ok()) << length;

    // Zero bytes are the not-implemented reply, so truncation starts at one.
    const Buffer reply = chan::encodeReply(MethodReply::error("bad_call", "cannot read", Map{{"at", 3}}));
    for (std::size_t length = 1; length < reply.size(); ++length)
        EXPECT_FALSE(chan::decodeReply(chan::ByteView(reply.data(), length)).ok()) << length;
}
