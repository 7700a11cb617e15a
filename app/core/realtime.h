#pragma once
// Live events over web sockets. A WsLink is one self-reconnecting link: it
// authenticates with the session token in its first frame, hands on every
// JSON object it receives, queues what is sent while it is down, and comes
// back by itself with back-off unless the server refuses it. The hub,
// Realtime, owns the session's own links (the notify link for users who may
// see chats, and the data-feed link), merges their states into one status
// and their messages into one stream, and wakes every link, conversation
// links included, when the user comes back to the window.
//
// A socket that still looks open but whose peer has stopped answering (a
// half-open TCP connection after sleep or a network change) would keep a
// link "online" while no event ever arrives again. So a link pings every
// 20 seconds and drops the socket when the previous ping got no answer by
// the next one; the drop is handled like any unexpected end: the link
// reconnects with back-off.
//
// What the server sends is bounded: a frame or message beyond the size limit
// (a build setting) makes the socket give up on it unread (the drop is
// logged and the link reconnects). The socket itself lives on the links' I/O
// thread (core/ws_socket.h), where frames are decoded and parsed, so that a
// large frame never holds up the window; the link gets them parsed, in the
// order they came.
#include "models/json.h"
#include "platform/clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

#ifndef TAVIO_INPUT_LIMIT_BYTES
#error "TAVIO_INPUT_LIMIT_BYTES must give the largest answer or frame read, in bytes"
#endif

class WsSocket;

enum class RtStatus { offline, connecting, online };

// "offline", "connecting" or "online".
QString rtStatusText(RtStatus status);

// One message received on one of the hub's own links.
struct RtEvent {
    QString channel;   // "notify" or "feed"
    models::Json data; // a JSON object

    // The text form of the message's "type", "" when it has none.
    QString type() const;
};

class WsLink final : public QObject {
    Q_OBJECT
public:
    using UrlBuilder = std::function<QUrl()>;
    using MessageHandler = std::function<void(const models::Json&)>;
    using StatusHandler = std::function<void(RtStatus)>;
    using RefusedHandler = std::function<void()>;
    using TokenGetter = std::function<QString()>;

    static constexpr int kConnectTimeoutMs = 12'000;
    static constexpr int kPingIntervalMs = 20'000;
    static constexpr int kOutboxLimit = 50;
    // The largest frame, and message, read; also the most of frames read that
    // may wait for the window thread.
    static constexpr qint64 kFrameLimitBytes = TAVIO_INPUT_LIMIT_BYTES;

    // The link starts closed and offline. urlBuilder runs before every
    // attempt, so the address is built anew each time.
    WsLink(UrlBuilder urlBuilder, MessageHandler onMessage, StatusHandler onStatus, RefusedHandler onRefused,
           TokenGetter tokenGetter, QObject* parent = nullptr);
    // Closes the link without telling its owner.
    ~WsLink() override;

    // A closed link becomes open and connects at once; otherwise nothing.
    void open();
    // Closed for good (until open()): the socket goes with close code 1000,
    // the retry stops, the outbox is emptied, the status becomes offline.
    void close();
    // Writes the map as one compact JSON text frame while online. Otherwise
    // false, after queueing the text when queue is set and fewer than
    // kOutboxLimit texts wait; the queue goes out right after "auth".
    bool send(const models::Json& map, bool queue = true);
    // A link that waits for its next attempt tries again at once, its back-off
    // starting over; one that is online, in an attempt or closed is left alone.
    void wake();

    RtStatus status() const { return m_status; }
    bool isClosed() const { return m_closed; }
    bool isConnecting() const { return m_connecting; }
    // Waiting for the retry timer.
    bool isWaiting() const { return m_retryTimer.isActive(); }
    // Frames sent that are not yet written out to the network.
    bool isSending() const;
    // Failed attempts since the last successful connect.
    int attempts() const { return m_attempts; }
    int queued() const { return int(m_outbox.size()); }

    // Milliseconds before the next attempt after n failed ones: 1, 2, 4, 8 and
    // then 15 seconds, plus 0 to 399 ms; after a server restart (close code
    // 1012), 5 to 30 seconds whatever n is.
    static std::int64_t retryDelay(int n, bool restart);

private:
    void connectNow();
    void onOpened(WsSocket* socket);
    void onSocketEnded(WsSocket* socket);
    void attemptFailed(WsSocket* socket);
    void onPingTick(WsSocket* socket);
    void scheduleRetry(WsSocket* socket, bool restart);
    void receive(WsSocket* socket, const models::Json& data);
    void setStatus(RtStatus status);
    // Stops listening to a socket of ours and lets it go.
    void release(WsSocket* socket, bool graceful);

    platform::Clock& m_clock;
    UrlBuilder m_urlBuilder;
    MessageHandler m_onMessage;
    StatusHandler m_onStatus;
    RefusedHandler m_onRefused;
    TokenGetter m_tokenGetter;

    QPointer<WsSocket> m_channel;
    platform::SingleTimer m_retryTimer{m_clock};
    platform::SingleTimer m_connectTimer{m_clock};
    platform::SingleTimer m_pingTimer{m_clock};
    int m_attempts = 0;
    bool m_closed = true;
    bool m_connecting = false;
    bool m_awaitingPong = false;
    RtStatus m_status = RtStatus::offline;
    QStringList m_outbox;
};

class Realtime final : public QObject {
    Q_OBJECT
public:
    // serviceOrigin decides whether links must be encrypted (see address()).
    explicit Realtime(QString serviceOrigin, QObject* parent = nullptr);
    ~Realtime() override;

    // The aggregate status of the own links (statusChanged tells changes).
    RtStatus status() const { return m_status; }
    // 16 lower-case hexadecimal digits, fixed for the hub's life.
    const QString& sid() const { return m_sid; }
    const QString& url() const { return m_url; }
    const QString& token() const { return m_token; }
    qint64 companyId() const { return m_companyId; }
    // The own links: the notify link first when there is one, then the feed.
    const QList<WsLink*>& links() const { return m_links; }

    // Replaces the own links by new ones and opens them: the notify link only
    // when notify is set, then the data-feed link. url is the address the
    // user's record names (see address()).
    void connect(bool notify, qint64 companyId, QString token, QString url);
    // Closes and drops every own link; attached links stay as they are.
    void disconnect();
    // disconnect(), then nothing more is published.
    void dispose();
    // Wakes every own and attached link that waits for its next attempt.
    void kick();
    // Sends on the notify link (queued while it is down); nothing without one.
    bool sendNotify(const models::Json& map);
    // Conversation links, woken by kick() with the own ones.
    void attach(WsLink* link);
    void detach(WsLink* link);
    // The address of a conversation link.
    QUrl chatUri(const QString& guestId, qint64 monitorId, const QString& room) const;

    // Runs when the server refuses one of the own links.
    void setOnRefused(std::function<void()> handler) { m_onRefused = std::move(handler); }

    // The address links are opened at: the record's address, or the default
    // (the environment variable TAVIO_WS_URL, else the build's setting) when
    // the record names none or names something that is not a web-socket
    // address. When the service itself is reached over https, the token never
    // travels unencrypted: a plain "ws" address becomes "wss".
    static QString address(const QString& recordUrl, const QString& serviceOrigin);
    static QString defaultAddress();

signals:
    void statusChanged(RtStatus status);
    // The broadcast stream of messages of the own links. Delivered on a later
    // turn of the event loop, in the order received.
    void stream(const RtEvent& event);
    // Each time the whole hub is online again after having been online since
    // the last connect(); delivered like stream().
    void reconnects();

private:
    WsLink* makeLink(const QString& platform, const QString& channel);
    QUrl linkUrl(const QList<std::pair<QString, QString>>& params) const;
    void update();
    void publish(std::function<void()> emitter);

    QString m_serviceOrigin;
    QString m_sid;
    QList<WsLink*> m_links;
    QList<QPointer<WsLink>> m_attached;
    QString m_url;
    QString m_token;
    qint64 m_companyId = 0;
    bool m_wasOnline = false;
    bool m_disposed = false;
    RtStatus m_status = RtStatus::offline;
    std::function<void()> m_onRefused;
};
