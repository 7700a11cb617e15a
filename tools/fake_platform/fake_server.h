#pragma once
// The fake platform server: real HTTP and web sockets on 127.0.0.1, so the
// client under test runs its whole network stack (QNetworkAccessManager,
// QWebSocket, redirects, timeouts) exactly as against the service.
//
// HTTP "/app-api?a=<action>" is answered, in this order, by
//   1. the per-test override (setOverride), which may return nullopt to fall through,
//   2. the one-shot answers scripted for the action (script), oldest first,
//   3. the sticky answer of the action (scriptSticky),
//   4. the default handler of the action (on), i.e. the in-memory model of the hotel,
//   5. otherwise 404 {"error":"unknown_action"}.
// Any other path: override, then route() answers (redirects, pages, stalls),
// then the files put with putFile(), otherwise 404 {"error":"not_found"}.
//
// Every request is recorded (method, path, query in order, raw body, headers),
// and every web-socket link (path, query, frames received in order).
// Answers always leave through the event loop, as on a socket; delays run in
// real time unless setClock() hands the server a (virtual) clock.
//
// The HTTP server is a small HTTP/1.1 server of our own on QTcpServer rather
// than QHttpServer: scripted stalls, partial bodies, wrong Content-Length and
// dropped connections need the socket, which QHttpServer 6.4 keeps to itself.
// The web-socket side speaks RFC 6455 itself for the same reason: a "deaf"
// link that stops answering pings, a handshake that never completes and
// refusals with any HTTP status cannot be had from QWebSocketServer.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QTcpServer;
namespace platform {
class Clock;
}

namespace test {

using Json = nlohmann::ordered_json;
using HeaderList = std::vector<std::pair<QByteArray, QByteArray>>;
using QueryList = std::vector<std::pair<QString, QString>>;

// First value of a header, matched case-insensitively; empty when absent.
QByteArray headerValue(const HeaderList& headers, QByteArrayView name);

struct MultipartPart {
    QByteArray name;
    std::optional<QByteArray> filename;
    QByteArray contentType; // empty when the part names none
    HeaderList headers;
    QByteArray data;
};

// Splits a multipart/form-data body. Returns nullopt when the content type
// names no boundary or the body is not a well-formed multipart body.
std::optional<std::vector<MultipartPart>> parseMultipart(const QByteArray& body,
                                                         const QByteArray& contentType);

struct Request {
    int seq = 0;        // order of arrival over the whole server, from 0
    int connection = 0; // id of the TCP connection it came on (keep-alive reuse shows here)
    QByteArray method;
    QByteArray target; // the request target exactly as sent
    QString path;      // percent-decoded
    QByteArray rawQuery;
    // Decoded as a form would be ("+" is a blank, %XX a byte), in the order sent,
    // so a client that does not escape "+" is caught as the real service would.
    QueryList query;
    HeaderList headers;
    QByteArray body; // raw bytes: key order and encoding can be checked
    QString action;  // query "a" of an /app-api request, else empty
    std::int64_t atMs = 0; // monotonic time of arrival (see setClock)

    QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
    bool hasHeader(QByteArrayView name) const;
    std::optional<QString> queryValue(QStringView key) const;
    bool hasQuery(QStringView key) const { return queryValue(key).has_value(); }
    // The token of "Authorization: Bearer <token>", empty when none is sent.
    QString bearer() const;
    // The body as JSON; a discarded value when it is not valid JSON.
    Json json() const;
    std::optional<std::vector<MultipartPart>> parts() const;
};

// One scripted HTTP answer. Build with the factories and refine with the
// with...() copies: Answer::json({{"ok", true}}).after(300).
struct Answer {
    enum class Kind {
        Respond,         // head and body as below
        StallBeforeHead, // read the request and never answer
        Drop,            // close the connection without answering
    };
    Kind kind = Kind::Respond;
    int status = 200;
    QByteArray body;
    HeaderList headers; // Content-Length and Connection are added by the server
    int delayMs = 0;    // before the head (or before the drop)

    // Partial body: after partBytes bytes of the body the answer pauses for
    // pauseMs (-1: forever), then sends the rest, or closes when closeAfterPart.
    std::optional<qsizetype> partBytes;
    int pauseMs = -1;
    bool closeAfterPart = false;

    std::optional<qint64> declaredLength; // a Content-Length that differs from the body
    bool noContentLength = false;         // the body ends when the connection closes

    static Answer json(const Json& body, int status = 200);
    static Answer raw(QByteArray body, int status = 200,
                      QByteArray contentType = "application/octet-stream");
    // {"error": code} plus "message" when given.
    static Answer error(int status, const QString& code, std::optional<QString> message = {});
    static Answer empty(int status = 200);
    static Answer redirect(int status, const QByteArray& location);
    static Answer stall();
    static Answer drop();

    Answer after(int ms) const;
    Answer withHeader(QByteArray name, QByteArray value) const;
    Answer stallAfter(qsizetype bytes, int pauseMs = -1) const;
    Answer closeAfter(qsizetype bytes) const;
    Answer withDeclaredLength(qint64 length) const;
    Answer withoutContentLength() const;
};

struct WsFrame {
    bool text = true;
    QByteArray data;
    Json json() const; // a discarded value when the data is not JSON
};

struct WsLink {
    enum class State {
        Handshaking, // request received, not (yet) upgraded
        Refused,     // answered with an HTTP error or closed before upgrading
        Open,
        Closing, // the server sent its close frame
        Closed,
    };
    int id = 0;
    QString path;
    QByteArray rawQuery;
    QueryList query;
    HeaderList headers;
    State state = State::Handshaking;
    std::vector<WsFrame> frames; // data frames from the client, in order
    int pings = 0;               // pings received
    std::optional<int> clientCloseCode; // from the client's close frame
    QString clientCloseReason;
    std::optional<int> serverCloseCode; // what the server sent
    std::int64_t attemptedAtMs = 0; // monotonic time of the handshake request
    bool deaf = false;

    bool isOpen() const { return state == State::Open; }
    std::optional<QString> queryValue(QStringView key) const;
    QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
};

// What to do with a web-socket handshake.
struct WsDecision {
    enum class Kind {
        Accept,
        HttpStatus,  // answer the handshake with `status` and close
        CloseSocket, // close the TCP connection without a word
        NeverUpgrade // keep the connection and never answer the handshake
    };
    Kind kind = Kind::Accept;
    int status = 403;

    static WsDecision accept() { return {}; }
    static WsDecision refuse(int status = 403) { return {Kind::HttpStatus, status}; }
    static WsDecision closeSocket() { return {Kind::CloseSocket, 0}; }
    static WsDecision neverUpgrade() { return {Kind::NeverUpgrade, 0}; }
};

class HttpConnection;
class WsConnection;

class FakeServer final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<Answer(const Request&)>;
    using Override = std::function<std::optional<Answer>(const Request&)>;
    using WsGate = std::function<WsDecision(const WsLink&)>;

    // Listens on 127.0.0.1; port 0 picks a free port. Throws std::runtime_error
    // when a port cannot be bound.
    explicit FakeServer(quint16 httpPort = 0, quint16 wsPort = 0, QObject* parent = nullptr);
    ~FakeServer() override;
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    QString origin() const; // "http://127.0.0.1:<port>"
    QUrl url(const QString& pathAndQuery) const;
    QString wsUrl() const; // "ws://127.0.0.1:<wsport>/ws"
    quint16 httpPort() const;
    quint16 wsPort() const;

    // Scripted delays and pauses run on this clock (a virtual clock in tests
    // that must not wait in real time); nullptr restores real time. Recorded
    // times come from it too (otherwise from platform::Clock::current()).
    void setClock(platform::Clock* clock) { m_clock = clock; }

    // --- HTTP ------------------------------------------------------------
    void on(const QString& action, Handler handler); // the model's default answer
    void script(const QString& action, Answer answer); // one-shot, in order
    void scriptSticky(const QString& action, Answer answer);
    void clearScripts(); // one-shot and sticky answers of every action
    void setOverride(Override override);
    // Any path outside /app-api, exact match on the decoded path, sticky.
    void route(const QString& path, Answer answer);
    void removeRoute(const QString& path);
    // A file under the service origin. An ETag in extraHeaders makes a request
    // with the same If-None-Match get 304 without a body.
    void putFile(const QString& path, QByteArray bytes,
                 QByteArray contentType = "application/octet-stream",
                 HeaderList extraHeaders = {}, int status = 200);
    void removeFile(const QString& path);

    std::vector<Request> requests() const { return m_requests; }
    std::vector<Request> requestsFor(const QString& action) const;
    int countFor(const QString& action) const;
    void clearRequests() { m_requests.clear(); }
    // Requests read but not (fully) answered yet: stalled, delayed, paused.
    int pendingAnswers() const;
    int openHttpConnections() const;

    // --- Web sockets -----------------------------------------------------
    void setWsGate(WsGate gate); // decides each handshake; unset accepts all
    void setWsDecision(WsDecision decision); // the same decision for every handshake

    std::vector<WsLink> links() const { return m_links; } // every attempt, refused ones too
    WsLink link(int id) const; // precondition: 0 <= id < linkCount()
    int linkCount() const { return int(m_links.size()); }
    std::vector<int> openLinks() const;

    bool push(int id, const Json& message); // compact JSON text frame
    bool pushText(int id, const QByteArray& text);
    bool pushBinary(int id, const QByteArray& bytes);
    int pushAll(const Json& message); // to every open link; returns how many
    // Sends a close frame; the TCP connection ends when the client answers
    // (or after a second).
    void closeLink(int id, int code, const QString& reason = {});
    void closeAllLinks(int code, const QString& reason = {});
    void dropLink(int id); // abnormal end: the TCP connection goes, no close frame
    // A deaf link keeps reading but no longer answers pings.
    void setDeaf(int id, bool deaf);

signals:
    void requestReceived(int seq);
    void linkAttempted(int id);
    void linkOpened(int id);
    void frameReceived(int id, int index);
    void linkClosed(int id);

private:
    friend class HttpConnection;
    friend class WsConnection;

    struct FileEntry {
        QByteArray bytes;
        QByteArray contentType;
        HeaderList headers;
        int status = 200;
    };

    void onHttpConnection();
    void onWsConnection();
    Answer record(Request request); // records, tells listeners, then picks the answer
    Answer answerFor(const Request& request);
    Answer answerForPath(const Request& request);
    void schedule(int ms, QObject* context, std::function<void()> fn);
    std::int64_t nowMs() const;
    WsDecision decide(const WsLink& link) const;
    WsConnection* liveWs(int id) const;

    QTcpServer* m_http = nullptr;
    QTcpServer* m_ws = nullptr;
    platform::Clock* m_clock = nullptr;
    int m_nextConnection = 0;
    std::vector<QPointer<HttpConnection>> m_httpConns;

    Override m_override;
    QHash<QString, Handler> m_handlers;
    QHash<QString, std::deque<Answer>> m_oneShot;
    QHash<QString, Answer> m_sticky;
    std::map<QString, Answer> m_routes;
    std::map<QString, FileEntry> m_files;
    std::vector<Request> m_requests;
    int m_nextSeq = 0;

    WsGate m_wsGate;
    std::vector<WsLink> m_links;
    std::vector<QPointer<WsConnection>> m_wsAll;       // every TCP connection on the web-socket port
    std::map<int, QPointer<WsConnection>> m_wsConns; // by link id, once the handshake is read
};

} // namespace test
