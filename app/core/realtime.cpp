/*
 * Keeps web-socket links alive and merges them into one session-wide status and event stream. A
 * link moves from connectNow through onOpened to online; a failed handshake, an unexpected end or
 * a missed ping leads to scheduleRetry, whose timer calls connectNow again, while a refusal closes
 * the link until its owner reopens it. Callbacks run synchronously and may close or replace links,
 * so the code rechecks its state after them and compares each socket with m_channel before acting
 * on it. The hub recomputes its status whenever one of its links changes, and posts messages to a
 * later turn of the event loop.
 */
#include "core/realtime.h"

#include "core/ws_socket.h"
#include "models/account.h"
#include "models/coerce.h"

#include <QDebug>
#include <QRandomGenerator>

#include <exception>

#ifndef TAVIO_WS_URL_DEFAULT
#error "TAVIO_WS_URL_DEFAULT must name the build's default web-socket address"
#endif

using models::Json;

namespace {

constexpr int kCloseNormal = 1000;
constexpr int kClosePolicy = 1008;
constexpr int kCloseTooMuchData = 1009;
constexpr int kCloseUnauthorized = 4401;
// How long a peer may take to answer a graceful close before release() cuts the socket off.
constexpr int kCloseGraceMs = 5000;

// Keys and values are percent-encoded separately, so a value holding a separator cannot split the
// query: "a&b" becomes "a%26b". The result is pure ASCII, which makes the Latin-1 conversion
// lossless.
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

// The handlers are cleared before close(), which would otherwise report the offline status to an
// owner that may itself be half destroyed.
WsLink::~WsLink()
{
    m_onStatus = nullptr;
    m_onRefused = nullptr;
    m_onMessage = nullptr;
    close();
}

// The random part keeps many clients from returning at the same moment. After a restart the wait
// is 5000 to 29999 ms. Otherwise n = 2 gives 4000 to 4399 ms, and from n = 4 on the 16 seconds of
// the shift are capped at 15.
std::int64_t WsLink::retryDelay(int n, bool restart)
{
    auto* random = QRandomGenerator::global();
    if (restart)
        return 5'000 + random->bounded(25'000);
    // The clamp also keeps the shift small however many attempts have failed.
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

// The state is reset and the timers are stopped before the status handler runs, so an owner that
// calls open() from that handler starts from a clean link.
void WsLink::close()
{
    m_closed = true;
    m_connecting = false;
    m_awaitingPong = false;
    m_retryTimer.stop();
    m_connectTimer.stop();
    m_pingTimer.stop();
    m_outbox.clear();
    if (WsSocket* socket = m_channel) {
        // m_channel is cleared before the release, so anything that still compares a socket with
        // it sees that this one no longer counts.
        m_channel = nullptr;
        release(socket, true);
    }
    setStatus(RtStatus::offline);
}

bool WsLink::send(const Json& map, bool queue)
{
    const QString text = QString::fromStdString(models::dumpJson(map));
    if (m_channel && m_status == RtStatus::online) {
        m_channel->sendText(text);
        return true;
    }
    // When the outbox is full the new text is dropped and the older ones stay. False therefore
    // covers both a queued and a dropped text.
    if (queue && m_outbox.size() < kOutboxLimit)
        m_outbox.append(text);
    return false;
}

bool WsLink::isSending() const { return m_channel && m_channel->isSending(); }

void WsLink::wake()
{
    if (m_closed || m_connecting || m_status == RtStatus::online)
        return;
    m_retryTimer.stop();
    // With the count back at 0, a failure of this attempt is followed by the shortest delay of
    // about one second, not the one reached before.
    m_attempts = 0;
    connectNow();
}

void WsLink::setStatus(RtStatus status)
{
    if (m_status == status)
        return;
    // Stored before the handler runs, so that code called from it already reads the new status,
    // and a nested call with the same status stops at the check above.
    m_status = status;
    if (m_onStatus)
        m_onStatus(status);
}

// Starts one attempt. m_connecting stays set until the handshake succeeds, fails or times out, or
// the link is closed, and it keeps a second attempt from starting meanwhile.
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
        // An unusable address counts as a failed attempt without a socket. The builder runs again
        // on the next one, so the link recovers once the address is corrected.
        m_connecting = false;
        scheduleRetry(nullptr, false);
        return;
    }

    auto* socket = new WsSocket(kFrameLimitBytes, this);
    m_channel = socket;
    // The lambdas capture their own socket, so a late signal from a replaced one can be told apart
    // from the current one's.
    QObject::connect(socket, &WsSocket::connected, this, [this, socket] { onOpened(socket); });
    QObject::connect(socket, &WsSocket::ended, this, [this, socket] { onSocketEnded(socket); });
    QObject::connect(socket, &WsSocket::failed, this, [this, socket] {
        // Errors of an open socket are followed by its end; only a failed
        // handshake is decided here.
        if (m_channel == socket && m_connecting)
            attemptFailed(socket);
    });
    QObject::connect(socket, &WsSocket::received, this, [this, socket](const Json& data) { receive(socket, data); });
    QObject::connect(socket, &WsSocket::pong, this, [this, socket] {
        if (m_channel == socket)
            m_awaitingPong = false;
    });
    // Covers a handshake that neither succeeds nor fails. After success, onOpened has stopped this
    // timer and cleared m_connecting.
    m_connectTimer.start(kConnectTimeoutMs, [this, socket] {
        if (m_channel == socket && m_connecting)
            attemptFailed(socket);
    });
    socket->open(url);
}

// m_channel still points to the socket here; scheduleRetry clears it before reporting a status.
void WsLink::attemptFailed(WsSocket* socket)
{
    m_connectTimer.stop();
    m_connecting = false;
    release(socket, false);
    scheduleRetry(socket, false);
}

void WsLink::onOpened(WsSocket* socket)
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
    // Read at each successful handshake, so a reconnect uses the token current at that time. With
    // an empty token no auth frame is sent.
    const QString token = m_tokenGetter ? m_tokenGetter() : QString();
    if (!token.isEmpty()) {
        Json auth = Json::object();
        auth["type"] = "auth";
        auth["token"] = token.toStdString();
        // Sent before the status turns online, because from then on the owner's send() writes
        // straight to the socket and would otherwise get ahead of the authentication.
        socket->sendText(QString::fromStdString(models::dumpJson(auth)));
    }
    m_attempts = 0;
    m_awaitingPong = false;
    setStatus(RtStatus::online);
    if (m_channel != socket) // the owner closed the link on that news
        return;
    // The outbox is emptied before the texts are sent, so none of them can go out again on a later
    // reconnect.
    const QStringList waiting = std::exchange(m_outbox, {});
    for (const QString& text : waiting)
        socket->sendText(text);
    m_pingTimer.start(kPingIntervalMs, [this, socket] { onPingTick(socket); });
}

// Each tick judges the previous ping and then sends the next. With a 20-second interval, a peer
// that falls silent just after answering is noticed after up to about 40 seconds.
void WsLink::onPingTick(WsSocket* socket)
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

void WsLink::receive(WsSocket* socket, const Json& data)
{
    if (m_channel != socket)
        return;
    m_awaitingPong = false; // a frame is as good an answer as a pong
    if (!data.is_object() || !m_onMessage)
        return;
    // An exception from the owner's handler must not escape into the Qt event loop that delivered
    // the signal. It costs one message, and the link stays up.
    try {
        m_onMessage(data);
    } catch (const std::exception& e) {
        qDebug().noquote() << "web-socket message handler failed:" << e.what();
    } catch (...) {
        qDebug().noquote() << "web-socket message handler failed";
    }
}

void WsLink::onSocketEnded(WsSocket* socket)
{
    if (m_channel != socket) {
        release(socket, false);
        return;
    }
    // An end during the handshake counts as a failed attempt, whatever the close code says.
    if (m_connecting) {
        attemptFailed(socket);
        return;
    }
    // Read before the release, which lets go of the socket.
    const int code = socket->closeCode();
    if (code == kCloseTooMuchData)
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
    // A restart announced by the server gets the longer, spread-out delay; other ends follow the
    // back-off.
    scheduleRetry(socket, code == WsSocket::kCloseRestart);
}

// Counts the failure and arms the timer for the next attempt. The socket is null when the attempt
// never created one.
void WsLink::scheduleRetry(WsSocket* socket, bool restart)
{
    if (socket && m_channel == socket)
        m_channel = nullptr;
    if (m_closed) {
        setStatus(RtStatus::offline);
        return;
    }
    setStatus(RtStatus::connecting);
    // The status handler may have closed the link just now; arming the timer would undo the stop
    // made in close().
    if (m_closed)
        return;
    m_retryTimer.stop();
    int n = 0;
    // The count is raised after use, so the first failure waits for n = 0, about one second. A
    // restart leaves the count untouched, as it says nothing about failed attempts.
    if (!restart)
        n = m_attempts++;
    m_retryTimer.start(retryDelay(n, restart), [this] { connectNow(); });
}

void WsLink::release(WsSocket* socket, bool graceful)
{
    if (!socket)
        return;
    // Done first, so that neither the abort nor the closing handshake below can call back into the
    // link.
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (graceful && socket->isOpen()) {
        // The closing handshake finishes on its own, also when the link goes
        // meanwhile (the link's owner keeps the socket until then); a peer
        // that never answers it is cut off after a while.
        if (parent())
            socket->setParent(parent());
        QObject::connect(socket, &WsSocket::ended, socket, &QObject::deleteLater);
        // The socket is the context of this timer, and the lambda uses only the socket, so it does
        // not depend on the link still existing.
        m_clock.schedule(kCloseGraceMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->close(kCloseNormal);
        return;
    }
    socket->abort();
    socket->deleteLater();
}

// --- Realtime ------------------------------------------------------------------

Realtime::Realtime(QString serviceOrigin, QObject* parent)
    : QObject(parent), m_serviceOrigin(std::move(serviceOrigin))
{
    // The system generator is used here rather than the global one, which serves the retry jitter.
    // Each draw from 0 to 15 adds exactly one hexadecimal digit.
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

// Picks the address, falls back to the default when it is not a web-socket one, and then matches
// the encryption to the service. The upgrade comes last, so it applies to the default as well.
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
    // Only the scheme changes; host, port and path stay. A "ws" address is kept when the service
    // origin is not https.
    if (QUrl(serviceOrigin).scheme().toLower() == QLatin1String("https") &&
        url.scheme().toLower() == QLatin1String("ws"))
        url.setScheme(QStringLiteral("wss"));
    return url.toString();
}

// Replaces whatever query the configured address carries. Strict mode takes the text as already
// encoded, which encodeQuery ensures.
QUrl Realtime::linkUrl(const QList<std::pair<QString, QString>>& params) const
{
    QUrl url(m_url);
    url.setQuery(encodeQuery(params), QUrl::StrictMode);
    return url;
}

// The link reads the company id and the token from the hub at each attempt instead of keeping
// copies. The caller adds the link to m_links and opens it afterwards, by which time the shared
// pointer has been filled in.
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
    // Checked after disconnect(), since a listener told of the offline status may have disposed of
    // the hub.
    if (m_disposed)
        return;
    m_url = address(url, m_serviceOrigin);
    m_token = std::move(token);
    m_companyId = companyId;
    if (notify)
        m_links.append(makeLink(QStringLiteral("notify"), QStringLiteral("notify")));
    m_links.append(makeLink(QStringLiteral("data-feed"), QStringLiteral("feed")));
    // open() reports a status at once, and a listener may then disconnect or connect again. The
    // loop runs over a copy and skips links that are no longer the hub's own.
    const QList<WsLink*> opening = m_links;
    for (WsLink* link : opening) {
        if (m_links.contains(link))
            link->open();
    }
}

void Realtime::disconnect()
{
    // The list is emptied first, so status changes during the closing are computed without the old
    // links: the hub goes offline in one step, not through connecting.
    const QList<WsLink*> old = std::exchange(m_links, {});
    for (WsLink* link : old) {
        link->close();
        // Deleted later because this may run inside a callback of the link itself, for example
        // when the owner disconnects on a refusal.
        link->deleteLater();
    }
    // Forgets the old session, so the first time the new links are online is not announced as a
    // reconnect.
    m_wasOnline = false;
    update();
}

void Realtime::dispose()
{
    disconnect();
    // Set after disconnect(), so listeners still hear of the final offline status; messages
    // already posted are dropped by the check in publish().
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
    // Attached links belong to others and may be destroyed by what a wake sets off; the copied
    // QPointers then read as null.
    const QList<QPointer<WsLink>> attached = m_attached;
    for (const QPointer<WsLink>& link : attached) {
        if (link)
            link->wake();
    }
}

bool Realtime::sendNotify(const Json& map)
{
    // The hub has two links exactly when the notify link was requested, and that one comes first.
    // A lone link is the feed, which must not carry these messages.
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
    // Makes the sid specific to the conversation: monitor 7 and guest "g1" give the hub's sid
    // followed by "-7-g1".
    params.append({QStringLiteral("sid"), m_sid + u'-' + mid + u'-' + guestId});
    return linkUrl(params);
}

// Online needs every own link online and offline needs every one offline; a mix, such as one
// online and one retrying, counts as connecting. No links at all means offline.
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
    // m_wasOnline is raised only below, so the first time online after connect() passes silently
    // and later returns are announced.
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
    // Queued even on the same thread, so listeners do not run inside a link's callbacks. The hub
    // may be disposed of before delivery, hence the second check inside.
    QMetaObject::invokeMethod(
        this,
        [this, emitter = std::move(emitter)] {
            if (!m_disposed)
                emitter();
        },
        Qt::QueuedConnection);
}
