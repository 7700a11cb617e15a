#pragma once
// A named method channel on the messenger, speaking the standard method codec:
// calls are a method name and one argument value, replies a success with a
// value, an error, or "not implemented".
#include "channel/envelope.h"
#include "engine/messenger.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace engine {

// Codes of failures that arise on the way rather than in the receiver's
// handler. A receiver's own error reply keeps the code it chose.
namespace channel_error {
inline constexpr const char* NotImplemented = "not_implemented"; // empty reply: no handler, or no such method
inline constexpr const char* BadReply = "bad_reply";             // the reply could not be decoded
inline constexpr const char* BadCall = "bad_call";               // the receiver could not decode the call
inline constexpr const char* ChannelClosed = "channel_closed";   // the messenger went away first
inline constexpr const char* ReplyDropped = "reply_dropped";     // the receiver never answered
} // namespace channel_error

// A call that did not succeed: the receiver's error reply, or one of the
// codes above.
class ChannelError : public std::runtime_error {
public:
    explicit ChannelError(std::string code, std::string message = {}, chan::Value details = {});

    const std::string& code() const { return m_code; }
    const std::string& message() const { return m_message; }
    const chan::Value& details() const { return m_details; }

private:
    std::string m_code;
    std::string m_message;
    chan::Value m_details;
};

// The one-shot answer to an incoming call. Move-only. Answers after the first
// are ignored; dropped unanswered, the caller gets a "reply_dropped" error.
class MethodResult {
public:
    MethodResult() = default;
    explicit MethodResult(Reply reply) : m_reply(std::move(reply)) {}
    MethodResult(MethodResult&&) noexcept = default;
    MethodResult& operator=(MethodResult&&) noexcept = default;
    MethodResult(const MethodResult&) = delete;
    MethodResult& operator=(const MethodResult&) = delete;

    void success(chan::Value value = {});
    void error(std::string code, std::optional<std::string> message = std::nullopt, chan::Value details = {});
    void notImplemented();
    bool isPending() const { return m_reply.isPending(); }

private:
    void answer(QByteArray envelope);
    Reply m_reply;
};

class MethodChannel final {
public:
    using MethodCallHandler = std::function<void(const chan::MethodCall& call, MethodResult result)>;

    MethodChannel(Messenger& messenger, QString name);
    // A channel whose calls go out on one messenger and come in on another
    // (the application and the program each listen on a messenger of their own).
    MethodChannel(Messenger& outgoing, Messenger& incoming, QString name);
    // Removes the handler this channel installed, so the messenger never calls
    // into an owner that is gone.
    ~MethodChannel();
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    const QString& name() const { return m_name; }

    // Sends a call at once (calls go out in the order they are made) and
    // completes with the success value. Throws ChannelError otherwise, with
    // "channel_closed" when the messenger is gone before the answer. The task
    // does not use this channel after it is started: it may outlive it.
    QCoro::Task<chan::Value> invoke(std::string method, chan::Value arguments = {});
    // Sends a call whose answer nobody wants.
    void invokeNoReply(std::string method, chan::Value arguments = {});

    // Handles calls from the other side; an empty function removes the handler.
    // A call that cannot be decoded is answered with a "bad_call" error and
    // never reaches the handler.
    void setMethodCallHandler(MethodCallHandler handler);

private:
    QPointer<Messenger> m_messenger;
    QPointer<Messenger> m_incoming;
    QString m_name;
    bool m_installedHandler = false;
};

} // namespace engine
