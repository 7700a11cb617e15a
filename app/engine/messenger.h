#pragma once
// The in-process binary messenger between the application and the program.
// Everything runs on the GUI thread, and every message and every reply is
// delivered in a later event-loop turn: a handler never runs inside its
// sender's call stack, so neither side can be re-entered while it is in the
// middle of changing its own state.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace engine {

class Messenger;

// The one-shot answer to a message. Move-only. An empty answer means "not
// implemented". Dropped unanswered, it answers with an error reply so the
// sender is never left waiting; answering after the messenger is gone does
// nothing.
class Reply {
public:
    Reply() = default;
    Reply(Reply&&) noexcept;
    Reply& operator=(Reply&&) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();

    void respond(QByteArray envelope);
    bool isPending() const;

private:
    friend class Messenger;
    struct State;
    explicit Reply(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

class Messenger final : public QObject {
    Q_OBJECT
public:
    // Called with the encoded reply envelope; an empty one means not implemented
    // (also when the channel has no handler).
    using ReplyFn = std::function<void(QByteArray reply)>;
    using Handler = std::function<void(QByteArray message, Reply reply)>;

    explicit Messenger(QObject* parent = nullptr);
    ~Messenger() override;

    // Queues a message for the channel's handler. The message bytes are copied.
    void send(const QString& channel, QByteArray message, ReplyFn onReply = {});
    // Installs a handler; an empty function removes it. Messages already queued
    // are delivered to whatever handler is installed when they arrive.
    void setHandler(const QString& channel, Handler handler);
    bool hasHandler(const QString& channel) const;

private:
    friend class Reply;
    void deliver(QString channel, QByteArray message, ReplyFn onReply);
    QHash<QString, Handler> m_handlers;
    // Set while the destructor runs: replies held by handlers answer into nothing.
    bool m_closing = false;
};

} // namespace engine
