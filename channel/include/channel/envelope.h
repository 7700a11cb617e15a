#pragma once
// The envelopes of a method channel.
//
// A method call is the method name (a text value) followed by exactly one
// argument value, null when the call has none.
//
// A reply is one of
//   0x00 + value                                   success
//   0x01 + code (text) + message (text or null) + details (value)   error
//   no bytes at all                                not implemented
// The empty reply is also what a channel without a handler answers.
#include "channel/codec.h"

#include <optional>
#include <string>

namespace chan {

struct MethodCall {
    std::string method;
    Value arguments;
    friend bool operator==(const MethodCall&, const MethodCall&) = default;
};

Buffer encodeMethodCall(const MethodCall& call);
Decoded<MethodCall> decodeMethodCall(ByteView input);

struct ErrorReply {
    std::string code;
    std::optional<std::string> message;
    Value details;
    friend bool operator==(const ErrorReply&, const ErrorReply&) = default;
};

struct NotImplementedReply {
    friend bool operator==(const NotImplementedReply&, const NotImplementedReply&) = default;
};

// Success (the value, possibly null), an error, or not implemented.
class MethodReply {
public:
    static MethodReply success(Value value);
    static MethodReply error(std::string code, std::optional<std::string> message = std::nullopt,
                             Value details = {});
    static MethodReply notImplemented();

    bool isSuccess() const { return m_kind.index() == 0; }
    bool isError() const { return m_kind.index() == 1; }
    bool isNotImplemented() const { return m_kind.index() == 2; }
    // Only when isSuccess().
    const Value& value() const { return std::get<0>(m_kind); }
    // Only when isError().
    const ErrorReply& errorReply() const { return std::get<1>(m_kind); }

    friend bool operator==(const MethodReply&, const MethodReply&) = default;

private:
    explicit MethodReply(std::variant<Value, ErrorReply, NotImplementedReply> kind) : m_kind(std::move(kind)) {}
    std::variant<Value, ErrorReply, NotImplementedReply> m_kind;
};

inline constexpr std::uint8_t kReplySuccess = 0x00;
inline constexpr std::uint8_t kReplyError = 0x01;

Buffer encodeReply(const MethodReply& reply);
Decoded<MethodReply> decodeReply(ByteView input);

// A short form of a call or a reply for diagnostics in tests. Never log it in
// the program: values can carry texts of guests.
std::string describe(const MethodReply& reply);

} // namespace chan
