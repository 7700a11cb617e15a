/*
 * Packs method calls and replies into buffers as consecutive encoded values, and unpacks them with
 * a Reader that walks the parts in the same order. Each decoder returns at the first failing part
 * and finishes with expectEnd, so extra bytes invalidate the whole envelope. Errors from readValue
 * are passed on unchanged, since their offsets already refer to the complete input.
 */
#include "channel/envelope.h"

namespace chan {

Buffer encodeMethodCall(const MethodCall& call)
{
    Buffer out;
    encodeValue(out, Value(call.method));
    encodeValue(out, call.arguments);
    return out;
}

Decoded<MethodCall> decodeMethodCall(ByteView input)
{
    Reader reader(input);
    Decoded<Value> method = reader.readValue();
    if (!method)
        return method.error();
    // Points into method, which therefore has to stay alive and unmoved until the name is copied
    // into the result.
    const std::string* name = method.value().asString();
    // The name is the first value, so its offset is 0.
    if (!name)
        return DecodeError{0, "method name is not a text"};
    Decoded<Value> arguments = reader.readValue();
    if (!arguments)
        return arguments.error();
    if (auto trailing = reader.expectEnd())
        return *trailing;
    return MethodCall{*name, std::move(arguments).value()};
}

MethodReply MethodReply::success(Value value)
{
    return MethodReply(std::move(value));
}

MethodReply MethodReply::error(std::string code, std::optional<std::string> message, Value details)
{
    return MethodReply(ErrorReply{std::move(code), std::move(message), std::move(details)});
}

MethodReply MethodReply::notImplemented()
{
    return MethodReply(NotImplementedReply{});
}

// A not-implemented reply matches neither branch and leaves the buffer empty, which is exactly its
// encoding.
Buffer encodeReply(const MethodReply& reply)
{
    Buffer out;
    if (reply.isSuccess()) {
        out.push_back(kReplySuccess);
        encodeValue(out, reply.value());
    } else if (reply.isError()) {
        const ErrorReply& error = reply.errorReply();
        out.push_back(kReplyError);
        encodeValue(out, Value(error.code));
        // Null stands for an absent message, which keeps it distinct from an empty text.
        encodeValue(out, error.message ? Value(*error.message) : Value());
        encodeValue(out, error.details);
    }
    return out;
}

Decoded<MethodReply> decodeReply(ByteView input)
{
    // Must come before the status byte is read: readByte would fail on empty input, and calling
    // value() on that failure would throw.
    if (input.empty())
        return MethodReply::notImplemented();
    Reader reader(input);
    const std::uint8_t status = reader.readByte().value();
    if (status == kReplySuccess) {
        Decoded<Value> value = reader.readValue();
        if (!value)
            return value.error();
        if (auto trailing = reader.expectEnd())
            return *trailing;
        return MethodReply::success(std::move(value).value());
    }
    if (status != kReplyError)
        return DecodeError{0, "unknown reply status"};

    // Remembered before reading, because the reader has moved past the value by the time its type
    // is checked. With the code "bad" the code starts at 1 and takes 5 bytes, so the message
    // starts at 6.
    const std::size_t codeAt = reader.offset();
    Decoded<Value> code = reader.readValue();
    if (!code)
        return code.error();
    if (!code.value().asString())
        return DecodeError{codeAt, "error code is not a text"};
    const std::size_t messageAt = reader.offset();
    Decoded<Value> message = reader.readValue();
    if (!message)
        return message.error();
    // Stays empty for a null message, so the reply encodes to null again.
    std::optional<std::string> messageText;
    if (const std::string* text = message.value().asString())
        messageText = *text;
    else if (!message.value().isNull())
        return DecodeError{messageAt, "error message is neither text nor null"};
    Decoded<Value> details = reader.readValue();
    if (!details)
        return details.error();
    if (auto trailing = reader.expectEnd())
        return *trailing;
    return MethodReply::error(*code.value().asString(), std::move(messageText), std::move(details).value());
}

// An absent message and null details are left out, but a successful null is still described.
std::string describe(const MethodReply& reply)
{
    if (reply.isSuccess())
        return "success " + describe(reply.value());
    if (reply.isNotImplemented())
        return "not implemented";
    const ErrorReply& error = reply.errorReply();
    std::string out = "error " + error.code;
    if (error.message)
        out += " " + describe(Value(*error.message));
    if (!error.details.isNull())
        out += " " + describe(error.details);
    return out;
}

} // namespace chan
