#include "engine/messenger.h"

#include "bytes.h"

#include "channel/envelope.h"

#include <QLoggingCategory>
#include <QThread>

#include <exception>

Q_LOGGING_CATEGORY(lcMessenger, "tavio.messenger")

namespace engine {

namespace {

// What a sender gets when the handler let its reply go unanswered: without it
// an awaiting caller would wait for ever.
QByteArray droppedReplyEnvelope()
{
    return toByteArray(chan::encodeReply(
        chan::MethodReply::error("reply_dropped", std::string("the receiver ended without answering"))));
}

void assertGuiThread(const QObject* messenger)
{
    Q_ASSERT_X(QThread::currentThread() == messenger->thread(), "engine::Messenger",
               "the messenger is used on the GUI thread only");
    Q_UNUSED(messenger);
}

} // namespace

struct Reply::State {
    QPointer<Messenger> messenger;
    Messenger::ReplyFn onReply;
    QString channel; // for diagnostics only
    bool answered = false;
};

Reply::Reply(std::shared_ptr<State> state) : m_state(std::move(state)) {}

Reply::Reply(Reply&& other) noexcept : m_state(std::move(other.m_state)) {}

Reply& Reply::operator=(Reply&& other) noexcept
{
    if (this != &other) {
        // The reply being replaced must not leave its sender waiting.
        if (isPending())
            respond(droppedReplyEnvelope());
        m_state = std::move(other.m_state);
    }
    return *this;
}

Reply::~Reply()
{
    if (!isPending())
        return;
    if (m_state->messenger && !m_state->messenger->m_closing)
        qCWarning(lcMessenger) << "a message on" << m_state->channel << "was not answered";
    respond(droppedReplyEnvelope());
}

bool Reply::isPending() const
{
    return m_state && !m_state->answered;
}

void Reply::respond(QByteArray envelope)
{
    if (!isPending())
        return;
    m_state->answered = true;
    Messenger::ReplyFn onReply = std::move(m_state->onReply);
    m_state->onReply = nullptr;
    Messenger* messenger = m_state->messenger.data();
    if (!messenger || messenger->m_closing || !onReply)
        return;
    assertGuiThread(messenger);
    envelope.detach(); // the answerer may reuse its buffer
    // Queued on the messenger: a reply never runs inside the answerer's call
    // and is dropped with the messenger if it goes first.
    QMetaObject::invokeMethod(
        messenger,
        [onReply = std::move(onReply), envelope = std::move(envelope), channel = m_state->channel] {
            try {
                onReply(envelope);
            } catch (const std::exception& e) {
                qCWarning(lcMessenger) << "reply handler on" << channel << "failed:" << e.what();
            } catch (...) {
                qCWarning(lcMessenger) << "reply handler on" << channel << "failed";
            }
        },
        Qt::QueuedConnection);
}

Messenger::Messenger(QObject* parent) : QObject(parent) {}

Messenger::~Messenger()
{
    // Handlers may hold replies, and those answer as they are destroyed: into
    // nothing, since the senders' callbacks go with this messenger.
    m_closing = true;
    m_handlers.clear();
}

void Messenger::send(const QString& channel, QByteArray message, ReplyFn onReply)
{
    assertGuiThread(this);
    message.detach(); // the sender may reuse or free its buffer
    // Every message goes through the event queue of this one object, so
    // messages arrive in the order they were sent, whatever their channel.
    QMetaObject::invokeMethod(
        this,
        [this, channel, message = std::move(message), onReply = std::move(onReply)]() mutable {
            deliver(channel, std::move(message), std::move(onReply));
        },
        Qt::QueuedConnection);
}

void Messenger::setHandler(const QString& channel, Handler handler)
{
    assertGuiThread(this);
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool Messenger::hasHandler(const QString& channel) const
{
    return m_handlers.contains(channel);
}

void Messenger::deliver(QString channel, QByteArray message, ReplyFn onReply)
{
    auto state = std::make_shared<Reply::State>();
    state->messenger = this;
    state->onReply = std::move(onReply);
    state->channel = channel;
    Reply reply(std::move(state));

    const auto found = m_handlers.constFind(channel);
    if (found == m_handlers.cend()) {
        reply.respond(QByteArray()); // no handler: not implemented
        return;
    }
    // A copy: the handler may replace or remove itself while it runs.
    const Handler handler = found.value();
    try {
        handler(std::move(message), std::move(reply));
    } catch (const std::exception& e) {
        // The reply went down with the handler and answered "reply_dropped".
        qCWarning(lcMessenger) << "handler on" << channel << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcMessenger) << "handler on" << channel << "failed";
    }
}

} // namespace engine
