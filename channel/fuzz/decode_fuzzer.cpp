// Feeds arbitrary bytes to every decoder of the channel. Besides the
// sanitizers' findings, it checks that whatever is accepted survives a round
// trip: encoding the decoded value and decoding it again gives the same value
// (integers in their narrowest type), and that second encoding is stable.
#include "channel/codec.h"
#include "channel/envelope.h"

#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "round trip broken: %s\n", what);
        std::abort();
    }
}

void checkValue(const chan::Value& value)
{
    const chan::Buffer once = chan::encode(value);
    const auto back = chan::decode(once);
    check(back.ok(), "value does not decode after encoding");
    check(back.value() == chan::normalized(value), "value changed");
    check(chan::encode(back.value()) == once, "value encoding not stable");
}

void checkCall(const chan::MethodCall& call)
{
    const chan::Buffer once = chan::encodeMethodCall(call);
    const auto back = chan::decodeMethodCall(once);
    check(back.ok(), "call does not decode after encoding");
    check(back.value().method == call.method, "method name changed");
    check(back.value().arguments == chan::normalized(call.arguments), "arguments changed");
}

void checkReply(const chan::MethodReply& reply, std::size_t inputSize)
{
    const chan::Buffer once = chan::encodeReply(reply);
    check(once.empty() == (inputSize == 0), "only the empty reply encodes to no bytes");
    const auto back = chan::decodeReply(once);
    check(back.ok(), "reply does not decode after encoding");
    check(chan::encodeReply(back.value()) == once, "reply encoding not stable");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const chan::ByteView input(data, size);

    if (auto value = chan::decode(input))
        checkValue(value.value());
    else
        check(value.error().offset <= size, "error offset outside the input");

    if (auto call = chan::decodeMethodCall(input))
        checkCall(call.value());

    if (auto reply = chan::decodeReply(input))
        checkReply(reply.value(), size);

    return 0;
}
