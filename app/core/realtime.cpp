#include "core/realtime.h"

#include "core/off_thread.h"
#include "models/account.h"
#include "models/coerce.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QWebSocket>

#include <exception>

#ifndef TAVIO_WS_URL_DEFAULT
#error "TAVIO_WS_URL_DEFAULT must name the build's default web-socket address"
#endif

using models::Json;

namespace {

constexpr int kCloseNormal = 1000;
constexpr int kClosePolicy = 1008;
constexpr int kCloseRestart = 1012;
constexpr int kCloseUnauthorized = 4401;
constexpr int kCloseGraceMs = 5000;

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
            return kCloseRestart;
    }
    return code;
}

QString encodeQuery(const QList<std::pair<QString, QString>>& params)
{
    QByteArray query;
    for (const auto& [key, value] : params) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return QString::fromLatin1(query);
}

} // namespace

QString rtStatusText(RtStatus status)
{
    switch (status) {
    case RtStatus::offline: return QStringLiteral("offline");
    case RtStatus::connecting: return QStringLiteral("connecting");
    case RtStatus::online: return QStringLiteral("online");
    }
    return {};
}

QString RtEvent::type() const { return models::asStr(models::member(data, "type")).value_or(QString()); }

// --- WsLink --------------------------------------------------------------------

WsLink::WsLink(UrlBuilder urlBuilder, MessageHandler onMessage, StatusHandler onStatus, RefusedHandler onRefused,
               TokenGetter tokenGetter, QObject* parent)
    : QObject(parent),
      m_clock(platform::Clock::current()),
      m_urlBuilder(std::move(urlBuilder)),
      m_onMessage(std::move(onMessage)),
      m_onStatus(std::move(onStatus)),
      m_onRefused(std::move(onRefused)),
      m_tokenGetter(std::move(tokenGetter))
{
}

WsLink::~WsLink()
{
    m_onStatus = nullptr;
    m_onRefused = nullptr;
    m_onMessage = nullptr;
    close();
}

std::int64_t WsLink::retryDelay(int n, bool restart)
{
    auto* random = QRandomGenerator::global();
    if (restart)
        return 5'000 + random->bounded(25'000);
    const int step = std::clamp(n, 0, 4);
    const std::int64_t seconds = std::min<std::int64_t>(std::int64_t(1) << step, 15);
    return seconds * 1000 + random->bounded(400);
}

void WsLink::open()
{
    if (!m_closed)
        return;
    m_closed = false;
    connectNow();
}

void WsLink::close()
{
    m_closed = true;
    m_connecting = false;
    m_awaitingPong = false;
    m_retryTimer.stop();
    m_connectTimer.stop();
    m_pingTimer.stop();
    m_outbox.clear();
    m_inbox.clear();
    m_inboxBytes = 0;
    if (QWebSocket* socket = m_channel) {
        m_channel = nullptr;
        release(socket, true);
    }
    setStatus(RtStatus::offline);
}

bool WsLink::send(const Json& map, bool queue)
{
    const QString text = QString::fromStdString(models::dumpJson(map));
    if (m_channel && m_status == RtStatus::online) {
        m_channel->sendTextMessage(text);
        return true;
    }
    if (queue && m_outbox.size() < kOutboxLimit)
        m_outbox.append(text);
    return false;
}

void WsLink::wake()
{
    if (m_closed || m_connecting || m_status == RtStatus::online)
        return;
    m_retryTimer.stop();
    m_attempts = 0;
    connectNow();
}

void WsLink::setStatus(RtStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    if (m_onStatus)
        m_onStatus(status);
}

void WsLink::connectNow()
{
    if (m_closed || m_connecting)
        return;
    m_connecting = true;
    setStatus(RtStatus::connecting);
    if (m_closed || !m_connecting) // the owner closed the link on that news
        return;

    const QUrl url = m_urlBuilder ? m_urlBuilder() : QUrl();
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))) {
        m_connecting = false;
        scheduleRetry(nullptr, false);
        return;
    }

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Beyond these the socket stops reading the frame and closes (1009)
    // instead of collecting it whole.
    socket->setMaxAllowedIncomingFrameSize(quint64(kFrameLimitBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(kFrameLimitBytes));
    m_channel = socket;
    QObject::connect(socket, &QWebSocket::connected, this, [this, socket] { onOpened(socket); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { onSocketEnded(socket); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket] {
        // Errors of an open socket are followed by its end; only a failed
        // handshake is decided here.
        if (m_channel == socket && m_connecting)
            attemptFailed(socket);
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        receive(socket, Incoming{socket, text, {}, false});
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray& bytes) {
        receive(socket, Incoming{socket, {}, bytes, true});
    });
    QObject::connect(socket, &QWebSocket::pong, this, [this, socket] {
        if (m_channel == socket)
            m_awaitingPong = false;
    });
    m_connectTimer.start(kConnectTimeoutMs, [this, socket] {
        if (m_channel == socket && m_connecting)
            attemptFailed(socket);
    });
    socket->open(url);
}

void WsLink::attemptFailed(QWebSocket* socket)
{
    m_connectTimer.stop();
    m_connecting = false;
    release(socket, false);
    scheduleRetry(socket, false);
}

void WsLink::onOpened(QWebSocket* socket)
{
    if (m_channel != socket || !m_connecting) {
        // Closed or replaced during the handshake.
        release(socket, false);
        return;
    }
    m_connectTimer.stop();
    m_connecting = false;
    if (m_closed) {
        m_channel = nullptr;
        release(socket, false);
        return;
    }
    const QString token = m_tokenGetter ? m_tokenGetter() : QString();
    if (!token.isEmpty()) {
        Json auth = Json::object();
        auth["type"] = "auth";
        auth["token"] = token.toStdString();
        socket->sendTextMessage(QString::fromStdString(models::dumpJson(auth)));
    }
    m_attempts = 0;
    m_awaitingPong = false;
    setStatus(RtStatus::online);
    if (m_channel != socket) // the owner closed the link on that news
        return;
    const QStringList waiting = std::exchange(m_outbox, {});
    for (const QString& text : waiting)
        socket->sendTextMessage(text);
    m_pingTimer.start(kPingIntervalMs, [this, socket] { onPingTick(socket); });
}

void WsLink::onPingTick(QWebSocket* socket)
{
    if (m_channel != socket || m_status != RtStatus::online)
        return;
    if (m_awaitingPong) {
        // The last ping went unanswered for a whole interval: the peer is
        // gone even if the socket does not know it yet.
        m_channel = nullptr;
        release(socket, false);
        scheduleRetry(socket, false);
        return;
    }
    m_awaitingPong = true;
    socket->ping();
    m_pingTimer.start(kPingIntervalMs, [this, socket] { onPingTick(socket); });
}

void WsLink::receive(QWebSocket* socket, Incoming frame)
{
    if (m_channel != socket)
        return;
    m_awaitingPong = false; // a frame is as good an answer as a pong
    if (m_inboxBytes + frame.size() > kFrameLimitBytes) {
        // A server that sends faster than large frames can be read must not
        // make them pile up without end.
        qWarning().noquote()
            << QStringLiteral("web-socket frame of %1 bytes dropped: too much is waiting to be read").arg(frame.size());
        return;
    }
    m_inboxBytes += frame.size();
    m_inbox.push_back(std::move(frame));
    readInbox();
}

std::optional<Json> WsLink::decodeFrame(const Incoming& frame)
{
    QByteArray utf8;
    if (frame.binary) {
        // Binary frames must hold well-formed UTF-8.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(frame.bytes);
        if (decoder.hasError())
            return std::nullopt;
        utf8 = frame.bytes;
    } else {
        utf8 = frame.text.toUtf8();
    }
    std::optional<Json> data = models::parseJson(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (!data || !data->is_object())
        return std::nullopt;
    return data;
}

void WsLink::readInbox()
{
    QPointer<WsLink> self(this);
    while (self && !m_reading && !m_inbox.empty()) {
        Incoming frame = std::move(m_inbox.front());
        m_inbox.pop_front();
        m_inboxBytes -= frame.size();
        QWebSocket* socket = frame.socket.data();
        if (!socket || socket != m_channel)
            continue;
        if (frame.size() < offthread::kInlineBytes) {
            if (std::optional<Json> data = decodeFrame(frame))
                deliver(socket, std::move(*data));
            continue;
        }
        m_reading = true;
        QPointer<QWebSocket> from = socket;
        offthread::post(
            this,
            [payload = Incoming{nullptr, std::move(frame.text), std::move(frame.bytes), frame.binary}] {
                return decodeFrame(payload);
            },
            [this, from](offthread::detail::Outcome<std::optional<Json>> read) {
                m_reading = false;
                QPointer<WsLink> alive(this);
                if (from && from == m_channel && read.value && *read.value)
                    deliver(from, std::move(**read.value));
                if (alive)
                    readInbox();
            });
    }
}

void WsLink::deliver(QWebSocket* socket, Json data)
{
    if (m_channel != socket || !m_onMessage)
        return;
    try {
        m_onMessage(data);
    } catch (const std::exception& e) {
        qDebug().noquote() << "web-socket message handler failed:" << e.what();
    } catch (...) {
        qDebug().noquote() << "web-socket message handler failed";
    }
}

void WsLink::onSocketEnded(QWebSocket* socket)
{
    if (m_channel != socket) {
        release(socket, false);
        return;
    }
    if (m_connecting) {
        attemptFailed(socket);
        return;
    }
    const int code = closeCodeOf(*socket);
    if (code == QWebSocketProtocol::CloseCodeTooMuchData)
        qWarning().noquote()
            << QStringLiteral("web-socket frame over the size limit of %1 bytes dropped; the link reconnects")
                   .arg(kFrameLimitBytes);
    m_channel = nullptr;
    m_pingTimer.stop();
    release(socket, false);
    if (code == kClosePolicy || code == kCloseUnauthorized) {
        // Refused: only the owner may try again. The outbox keeps its texts.
        m_closed = true;
        m_retryTimer.stop();
        setStatus(RtStatus::offline);
        if (m_onRefused)
            m_onRefused();
        return;
    }
    scheduleRetry(socket, code == kCloseRestart);
}

void WsLink::scheduleRetry(QWebSocket* socket, bool restart)
{
    if (socket && m_channel == socket)
        m_channel = nullptr;
    if (m_closed) {
        setStatus(RtStatus::offline);
        return;
    }
    setStatus(RtStatus::connecting);
    if (m_closed)
        return;
    m_retryTimer.stop();
    int n = 0;
    if (!restart)
        n = m_attempts++;
    m_retryTimer.start(retryDelay(n, restart), [this] { connectNow(); });
}

void WsLink::release(QWebSocket* socket, bool graceful)
{
    if (!socket)
        return;
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (graceful && socket->state() == QAbstractSocket::ConnectedState) {
        // The closing handshake finishes on its own, also when the link goes
        // meanwhile (the link's owner keeps the socket until then); a peer
        // that never answers it is cut off after a while.
        if (parent())
            socket->setParent(parent());
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        m_clock.schedule(kCloseGraceMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->close(QWebSocketProtocol::CloseCode(kCloseNormal));
        return;
    }
    socket->abort();
    socket->deleteLater();
}

// --- Realtime ------------------------------------------------------------------

Realtime::Realtime(QString serviceOrigin, QObject* parent)
    : QObject(parent), m_serviceOrigin(std::move(serviceOrigin))
{
    auto* secure = QRandomGenerator::system();
    for (int i = 0; i < 16; ++i)
        m_sid += QString::number(secure->bounded(16), 16);
}

Realtime::~Realtime()
{
    // Nobody is told of a hub that is going away.
    blockSignals(true);
    dispose();
}

QString Realtime::defaultAddress()
{
    const QString fromEnv = qEnvironmentVariable("TAVIO_WS_URL").trimmed();
    return fromEnv.isEmpty() ? QStringLiteral(TAVIO_WS_URL_DEFAULT) : fromEnv;
}

QString Realtime::address(const QString& recordUrl, const QString& serviceOrigin)
{
    const auto usable = [](const QUrl& u) {
        const QString s = u.scheme().toLower();
        return u.isValid() && !u.host().isEmpty() && (s == QLatin1String("ws") || s == QLatin1String("wss"));
    };
    QString chosen = recordUrl.trimmed();
    // A record without an address carries the build's default.
    if (chosen.isEmpty() || chosen == models::Me::defaultWsUrl())
        chosen = defaultAddress();
    QUrl url(chosen);
    if (!usable(url)) {
        qDebug().noquote() << "web-socket address of the record is not usable; the default is used";
        url = QUrl(defaultAddress());
    }
    if (QUrl(serviceOrigin).scheme().toLower() == QLatin1String("https") &&
        url.scheme().toLower() == QLatin1String("ws"))
        url.setScheme(QStringLiteral("wss"));
    return url.toString();
}

QUrl Realtime::linkUrl(const QList<std::pair<QString, QString>>& params) const
{
    QUrl url(m_url);
    url.setQuery(encodeQuery(params), QUrl::StrictMode);
    return url;
}

WsLink* Realtime::makeLink(const QString& platform, const QString& channel)
{
    // The refusal handler must know its link: a link the hub has already let
    // go of no longer speaks for the session.
    auto self = std::make_shared<QPointer<WsLink>>();
    auto* link = new WsLink(
        [this, platform] {
            return linkUrl({{QStringLiteral("role"), QStringLiteral("staff")},
                            {QStringLiteral("cid"), QString::number(m_companyId)},
                            {QStringLiteral("platform"), platform},
                            {QStringLiteral("sid"), m_sid}});
        },
        [this, channel](const Json& data) {
            RtEvent event{channel, data};
            publish([this, event = std::move(event)] { emit stream(event); });
        },
        [this](RtStatus) { update(); },
        [this, self] {
            if (*self && m_links.contains(self->data()) && m_onRefused)
                m_onRefused();
        },
        [this] { return m_token; }, this);
    *self = link;
    return link;
}

void Realtime::connect(bool notify, qint64 companyId, QString token, QString url)
{
    disconnect();
    if (m_disposed)
        return;
    m_url = address(url, m_serviceOrigin);
    m_token = std::move(token);
    m_companyId = companyId;
    if (notify)
        m_links.append(makeLink(QStringLiteral("notify"), QStringLiteral("notify")));
    m_links.append(makeLink(QStringLiteral("data-feed"), QStringLiteral("feed")));
    const QList<WsLink*> opening = m_links;
    for (WsLink* link : opening) {
        if (m_links.contains(link))
            link->open();
    }
}

void Realtime::disconnect()
{
    const QList<WsLink*> old = std::exchange(m_links, {});
    for (WsLink* link : old) {
        link->close();
        link->deleteLater();
    }
    m_wasOnline = false;
    update();
}

void Realtime::dispose()
{
    disconnect();
    m_disposed = true;
    m_onRefused = nullptr;
}

void Realtime::kick()
{
    const QList<WsLink*> own = m_links;
    for (WsLink* link : own) {
        if (m_links.contains(link))
            link->wake();
    }
    const QList<QPointer<WsLink>> attached = m_attached;
    for (const QPointer<WsLink>& link : attached) {
        if (link)
            link->wake();
    }
}

bool Realtime::sendNotify(const Json& map)
{
    if (m_links.size() != 2)
        return false;
    return m_links.front()->send(map, true);
}

void Realtime::attach(WsLink* link)
{
    m_attached.removeAll(nullptr);
    if (link && !m_attached.contains(link))
        m_attached.append(link);
}

void Realtime::detach(WsLink* link)
{
    m_attached.removeAll(link);
    m_attached.removeAll(nullptr);
}

QUrl Realtime::chatUri(const QString& guestId, qint64 monitorId, const QString& room) const
{
    const QString mid = QString::number(monitorId);
    QList<std::pair<QString, QString>> params = {{QStringLiteral("role"), QStringLiteral("staff")},
                                                 {QStringLiteral("cid"), QString::number(m_companyId)},
                                                 {QStringLiteral("platform"), QStringLiteral("hotel")},
                                                 {QStringLiteral("room"), room},
                                                 {QStringLiteral("mid"), mid}};
    if (!guestId.isEmpty())
        params.append({QStringLiteral("gid"), guestId});
    params.append({QStringLiteral("sid"), m_sid + u'-' + mid + u'-' + guestId});
    return linkUrl(params);
}

void Realtime::update()
{
    RtStatus next = RtStatus::offline;
    if (!m_links.isEmpty()) {
        const bool allOnline = std::all_of(m_links.begin(), m_links.end(),
                                           [](const WsLink* l) { return l->status() == RtStatus::online; });
        const bool allOffline = std::all_of(m_links.begin(), m_links.end(),
                                            [](const WsLink* l) { return l->status() == RtStatus::offline; });
        next = allOnline ? RtStatus::online : allOffline ? RtStatus::offline : RtStatus::connecting;
    }
    if (next == RtStatus::online && m_status != RtStatus::online && m_wasOnline)
        publish([this] { emit reconnects(); });
    if (next == RtStatus::online)
        m_wasOnline = true;
    if (next == m_status)
        return;
    m_status = next;
    emit statusChanged(next);
}

void Realtime::publish(std::function<void()> emitter)
{
    if (m_disposed)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, emitter = std::move(emitter)] {
            if (!m_disposed)
                emitter();
        },
        Qt::QueuedConnection);
}
