#include "core/ws_socket.h"

#include "base/off_thread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QWebSocket>

#include <atomic>
#include <functional>
#include <utility>

using models::Json;

struct WsSocket::Shared {
    // Set once on the window thread; dereferenced there only.
    QPointer<WsSocket> handle;
    qint64 limit = 0;
    // Bytes of frames read and not yet taken by the window thread.
    std::atomic<qint64> waiting{0};
    // Texts handed over by the window thread and not yet written out.
    std::atomic<int> unsent{0};
    // Touched on the I/O thread only.
    Transport* transport = nullptr;
};

namespace {

// The links' I/O thread.
//
// Everything else runs on the window thread. But a QWebSocket decodes each
// text frame (UTF-8 into a QString, with copies) on the thread that owns it,
// before any of our code sees it, and a frame of many megabytes would freeze
// the window for that long. So the sockets alone live here, and each frame's
// JSON is parsed here too; only the parsed value goes to the window thread.
struct Io {
    QThread thread;
    QObject* anchor = nullptr; // lives on the thread; the transports are its children
};

QMutex g_mutex;
Io* g_io = nullptr; // under g_mutex; null before the first socket and once ended

void shutdown();

// With g_mutex held. start: the thread may be started (on the window thread).
Io* running(bool start)
{
    if (!g_io && start && QCoreApplication::instance()) {
        g_io = new Io;
        g_io->thread.setObjectName(QStringLiteral("web-socket I/O"));
        g_io->anchor = new QObject;
        g_io->anchor->moveToThread(&g_io->thread);
        g_io->thread.start();
        // Joined while the application object still exists, so that what the
        // thread posts back always finds it.
        qAddPostRoutine(shutdown);
    }
    return g_io;
}

// Runs fn on the I/O thread with the anchor, after everything posted there
// before. False when the thread is not running.
bool toIo(std::function<void(QObject& anchor)> fn, bool start = false)
{
    QMutexLocker lock(&g_mutex);
    Io* io = running(start);
    if (!io)
        return false;
    QObject* anchor = io->anchor;
    QMetaObject::invokeMethod(anchor, [anchor, fn = std::move(fn)] { fn(*anchor); }, Qt::QueuedConnection);
    return true;
}

// Runs fn on the window thread, unless the I/O thread is being ended.
void toWindow(std::function<void()> fn)
{
    QMutexLocker lock(&g_mutex);
    if (g_io)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void shutdown()
{
    Io* ending = nullptr;
    {
        QMutexLocker lock(&g_mutex);
        ending = std::exchange(g_io, nullptr);
    }
    if (!ending)
        return;
    // The transports go on their own thread, after whatever was posted there.
    QObject* anchor = ending->anchor;
    QMetaObject::invokeMethod(
        anchor,
        [anchor] {
            const QObjectList transports = anchor->children();
            qDeleteAll(transports);
            anchor->deleteLater(); // when the thread finishes
        },
        Qt::BlockingQueuedConnection);
    ending->thread.quit();
    ending->thread.wait();
    delete ending;
}

// The close code the server sent. QWebSocket does not report the codes it
// thinks invalid, among them 1012 (the service restarts): it turns them into
// 1002 with a reason of its own, the same for all of them. Those codes, all
// of them telling of the service's own state (restart, try again later, bad
// gateway), are read as a restart, so that a restarting service is not
// stormed; a real protocol error carries another reason.
int closeCodeOf(const QWebSocket& socket)
{
    const int code = socket.closeCode();
    if (code == QWebSocketProtocol::CloseCodeProtocolError) {
        const QString unreported =
            QCoreApplication::translate("QWebSocketDataProcessor", "Invalid close code %1 detected.").arg(code);
        if (socket.closeReason() == unreported)
            return WsSocket::kCloseRestart;
    }
    return code;
}

// A frame's JSON; null when it holds none. Binary frames must be UTF-8.
Json parseFrame(const QByteArray& utf8, bool binary)
{
    if (binary && !QUtf8StringView(utf8).isValidUtf8())
        return Json();
    std::optional<Json> data = models::parseJson(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    return data ? std::move(*data) : Json();
}

} // namespace

// The socket itself, on the I/O thread.
class WsSocket::Transport final : public QObject {
public:
    Transport(std::shared_ptr<Shared> shared, QObject& anchor)
        : QObject(&anchor),
          m_shared(std::move(shared)),
          m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
    {
        // Beyond these the socket stops reading the frame and closes (1009)
        // instead of collecting it whole.
        m_socket->setMaxAllowedIncomingFrameSize(quint64(m_shared->limit));
        m_socket->setMaxAllowedIncomingMessageSize(quint64(m_shared->limit));
        QObject::connect(m_socket, &QWebSocket::connected, this, [this] {
            tell([](WsSocket& s) {
                s.m_open = true;
                emit s.connected();
            });
        });
        QObject::connect(m_socket, &QWebSocket::disconnected, this, [this] {
            const int code = closeCodeOf(*m_socket);
            tell([code](WsSocket& s) {
                s.m_open = false;
                s.m_closeCode = code;
                emit s.ended();
            });
        });
        QObject::connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                         [this] { tell([](WsSocket& s) { emit s.failed(); }); });
        QObject::connect(m_socket, &QWebSocket::pong, this, [this] { tell([](WsSocket& s) { emit s.pong(); }); });
        QObject::connect(m_socket, &QWebSocket::textMessageReceived, this,
                         [this](const QString& text) { read(text.toUtf8(), false); });
        QObject::connect(m_socket, &QWebSocket::binaryMessageReceived, this,
                         [this](const QByteArray& bytes) { read(bytes, true); });
    }

    ~Transport() override
    {
        if (m_shared->transport == this)
            m_shared->transport = nullptr;
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }

    QWebSocket& socket() { return *m_socket; }

private:
    // Runs fn with the handle on the window thread, while it still wants news.
    void tell(std::function<void(WsSocket&)> fn)
    {
        toWindow([shared = m_shared, fn = std::move(fn)] {
            WsSocket* handle = shared->handle.data();
            if (handle && !handle->m_cut)
                fn(*handle);
        });
    }

    void read(const QByteArray& utf8, bool binary)
    {
        const qint64 size = utf8.size();
        if (m_shared->waiting.load() + size > m_shared->limit) {
            // The window thread is behind: what waits for it stays bounded.
            qWarning().noquote()
                << QStringLiteral("web-socket frame of %1 bytes dropped: too much is waiting to be handled").arg(size);
            return;
        }
        auto data = std::make_shared<Json>(parseFrame(utf8, binary));
        m_shared->waiting += size;
        toWindow([shared = m_shared, data, size]() mutable {
            shared->waiting -= size;
            WsSocket* handle = shared->handle.data();
            if (handle && !handle->m_cut)
                emit handle->received(*data);
            // A large tree is freed where it was built.
            if (size >= offthread::kInlineBytes)
                toIo([spent = std::move(data)](QObject&) {});
        });
    }

    std::shared_ptr<Shared> m_shared;
    QWebSocket* m_socket;
};

WsSocket::WsSocket(qint64 limitBytes, QObject* parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->handle = this;
    m_shared->limit = limitBytes;
}

WsSocket::~WsSocket() { abort(); }

QThread* WsSocket::ioThread()
{
    QMutexLocker lock(&g_mutex);
    Io* io = running(true);
    return io ? &io->thread : nullptr;
}

void WsSocket::open(const QUrl& url)
{
    if (m_cut)
        return;
    const bool posted = toIo(
        [shared = m_shared, url](QObject& anchor) {
            if (shared->transport)
                return;
            shared->transport = new Transport(shared, anchor);
            shared->transport->socket().open(url);
        },
        true);
    if (!posted) // no application, or it is ending
        QMetaObject::invokeMethod(this, [this] { emit failed(); }, Qt::QueuedConnection);
}

void WsSocket::sendText(const QString& text)
{
    if (m_cut)
        return;
    ++m_shared->unsent;
    const bool posted = toIo([shared = m_shared, text](QObject&) {
        if (shared->transport) {
            QWebSocket& socket = shared->transport->socket();
            socket.sendTextMessage(text);
            socket.flush();
        }
        --shared->unsent;
    });
    if (!posted)
        --m_shared->unsent;
}

bool WsSocket::isSending() const { return m_shared->unsent.load() > 0; }

void WsSocket::ping()
{
    if (m_cut)
        return;
    toIo([shared = m_shared](QObject&) {
        if (shared->transport)
            shared->transport->socket().ping();
    });
}

void WsSocket::close(int code)
{
    if (m_cut)
        return;
    toIo([shared = m_shared, code](QObject&) {
        if (!shared->transport)
            return;
        QWebSocket& socket = shared->transport->socket();
        if (socket.state() == QAbstractSocket::ConnectedState)
            socket.close(QWebSocketProtocol::CloseCode(code));
        else
            socket.abort();
    });
}

void WsSocket::abort()
{
    if (m_cut)
        return;
    m_cut = true;
    m_open = false;
    toIo([shared = m_shared](QObject&) { delete std::exchange(shared->transport, nullptr); });
}
