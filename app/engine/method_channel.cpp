/*
 * Sends method calls over the messenger and receives them. A call is encoded and queued at once,
 * and its answer comes back as a coroutine result or a ChannelError. invoke() shares a PendingCall
 * with awaitReply(), which waits until the reply callback or the messenger's destruction wakes it.
 * In the other direction, setMethodCallHandler() decodes incoming bytes and gives the handler a
 * MethodResult that encodes its single answer.
 */
#include "engine/method_channel.h"

#include "bytes.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <coroutine>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcMethodChannel, "tavio.channel")

namespace engine {

namespace {

std::string describeError(const chan::DecodeError& error)
{
    return error.reason + " at byte " + std::to_string(error.offset);
}

// Shared by an outstanding call's reply callback, the watch on the messenger
// and the awaiting coroutine; whichever outlives the others finds it valid.
struct PendingCall {
    // Unset until an answer arrives. An empty array is also an answer (not implemented), so
    // presence decides, not size.
    std::optional<QByteArray> reply;
    bool closed = false;
    std::coroutine_handle<> waiter;
    QMetaObject::Connection closedWatch;

    void wake()
    {
        // The handle is cleared before resuming, because resuming can finish the coroutine and a
        // second wake must find nothing to resume.
        if (auto waiting = std::exchange(waiter, nullptr))
            waiting.resume();
    }
};

struct ReplyAwaiter {
    std::shared_ptr<PendingCall> call;

    bool await_ready() const noexcept { return call->reply.has_value() || call->closed; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { call->waiter = waiting; }
    void await_resume() const noexcept {}
    // Also runs when the awaiting coroutine is destroyed while it waits: the
    // reply must then find no one to resume.
    ~ReplyAwaiter()
    {
        call->waiter = nullptr;
        QObject::disconnect(call->closedWatch);
    }
};

QCoro::Task<chan::Value> awaitReply(std::shared_ptr<PendingCall> call)
{
    // A named awaiter: GCC 12 destroys an aggregate-initialised temporary in
    // a co_await expression twice, which here would free the pending call
    // under the reply callback.
    ReplyAwaiter awaiter{call};
    co_await awaiter;
    // The reply is tested rather than the closed flag, so an answer that arrived before the
    // messenger went away still counts.
    if (!call->reply)
        throw ChannelError(channel_error::ChannelClosed, "the channel closed before the answer came");
    auto decoded = chan::decodeReply(viewOf(*call->reply));
    if (!decoded)
        throw ChannelError(channel_error::BadReply, describeError(decoded.error()));
    const chan::MethodReply& reply = decoded.value();
    if (reply.isNotImplemented())
        throw ChannelError(channel_error::NotImplemented);
    if (reply.isError()) {
        const chan::ErrorReply& error = reply.errorReply();
        throw ChannelError(error.code, error.message.value_or(std::string()), error.details);
    }
    co_return reply.value();
}

} // namespace

// The base class is built first, while code and message are still intact; only then are they moved
// into the members. what() reads "bad_call: reason", or just the code when the message is empty.
ChannelError::ChannelError(std::string code, std::string message, chan::Value details)
    : std::runtime_error(message.empty() ? code : code + ": " + message)
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{
}

void MethodResult::success(chan::Value value)
{
    answer(toByteArray(chan::encodeReply(chan::MethodReply::success(std::move(value)))));
}

void MethodResult::error(std::string code, std::optional<std::string> message, chan::Value details)
{
    answer(toByteArray(
        chan::encodeReply(chan::MethodReply::error(std::move(code), std::move(message), std::move(details)))));
}

void MethodResult::notImplemented()
{
    answer(QByteArray()); // the empty reply
}

void MethodResult::answer(QByteArray envelope)
{
    if (!m_reply.isPending()) {
        qCWarning(lcMethodChannel) << "a call was answered twice; the later answer is ignored";
        return;
    }
    m_reply.respond(std::move(envelope));
}

MethodChannel::MethodChannel(Messenger& messenger, QString name)
    : m_messenger(&messenger), m_incoming(&messenger), m_name(std::move(name))
{
}

MethodChannel::MethodChannel(Messenger& outgoing, Messenger& incoming, QString name)
    : m_messenger(&outgoing), m_incoming(&incoming), m_name(std::move(name))
{
}

MethodChannel::~MethodChannel()
{
    // A channel used only for sending must not clear the name, or it would remove a handler that
    // another channel registered under it.
    if (m_installedHandler && m_incoming)
        m_incoming->setHandler(m_name, {});
}

// Not a coroutine itself: the members are read and the message is queued before the task is
// returned, so the task holds only the shared call.
QCoro::Task<chan::Value> MethodChannel::invoke(std::string method, chan::Value arguments)
{
    auto call = std::make_shared<PendingCall>();
    if (!m_messenger) {
        // The awaiter is then ready at once, and the task carries a channel_closed error that the
        // caller meets on awaiting, not as a throw from here.
        call->closed = true;
    } else {
        // The reply callback goes with the messenger; without this watch the
        // caller would wait for ever. Woken in a later turn, not inside the
        // messenger's destructor.
        call->closedWatch = QObject::connect(m_messenger, &QObject::destroyed, [call] {
            call->closed = true;
            // Without an application object there is no event loop to queue on, so the caller is
            // resumed directly.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [call] { call->wake(); }, Qt::QueuedConnection);
            else
                call->wake();
        });
        m_messenger->send(m_name,
                          toByteArray(chan::encodeMethodCall({std::move(method), std::move(arguments)})),
                          [call](QByteArray reply) {
                              call->reply = std::move(reply);
                              call->wake();
                          });
    }
    return awaitReply(std::move(call));
}

void MethodChannel::invokeNoReply(std::string method, chan::Value arguments)
{
    if (!m_messenger)
        return;
    m_messenger->send(m_name, toByteArray(chan::encodeMethodCall({std::move(method), std::move(arguments)})));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (!m_incoming)
        return;
    if (!handler) {
        m_incoming->setHandler(m_name, {});
        m_installedHandler = false;
        return;
    }
    // Captures the handler and a copy of the name, not this, so a delivery does not touch the
    // channel object.
    m_incoming->setHandler(m_name, [handler = std::move(handler), name = m_name](QByteArray message, Reply reply) {
        // Wrapped before decoding so that an undecodable call can be answered through it.
        MethodResult result(std::move(reply));
        auto call = chan::decodeMethodCall(viewOf(message));
        if (!call) {
            const std::string reason = describeError(call.error());
            qCWarning(lcMethodChannel) << "undecodable call on" << name << ":" << reason.c_str();
            result.error(channel_error::BadCall, reason);
            return;
        }
        handler(call.value(), std::move(result));
    });
    m_installedHandler = true;
}

} // namespace engine
