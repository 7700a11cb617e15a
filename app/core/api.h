#pragma once
// The one client of the service's request interface: "<origin>/app-api" with
// the action in the query parameter "a", JSON in and out, a bearer token once
// signed in, and every failure raised as an ApiException.
//
// Time limits are limits on the whole request, kept on platform::Clock (Qt's
// transfer timeout only measures silence). The bearer token goes to the
// service origin only: redirects are followed by hand (GET only, at most five,
// never from https to http, never to another scheme), and a hop to another
// origin carries no Authorization. Bodies and tokens are never logged.
#include "base/api_exception.h"
#include "base/upload_file.h"
#include "models/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#ifndef TAVIO_INPUT_LIMIT_BYTES
#error "TAVIO_INPUT_LIMIT_BYTES must give the largest answer or frame read, in bytes"
#endif

class QNetworkAccessManager;
class ApiCall;

// Stops the requests it was handed to: each fails with the key "cancelled".
// Copies share one state; a request given a token that is already cancelled
// fails at once without being sent.
class CancelToken {
public:
    CancelToken();
    void cancel();
    bool isCancelled() const;

private:
    friend class ApiCall;
    struct State;
    std::shared_ptr<State> m_state;
};

class Api final : public QObject {
    Q_OBJECT
public:
    using Json = models::Json;
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    static constexpr int kDefaultTimeoutMs = 30'000;
    static constexpr int kUploadTimeoutMs = 180'000;
    static constexpr int kBytesTimeoutMs = 120'000;
    static constexpr int kDownloadHeadMs = 60'000;
    static constexpr int kDownloadChunkMs = 120'000;
    static constexpr int kMaxRedirects = 5;
    // The largest answer held in memory (a build setting, far above anything
    // the service sends). A longer one is cut off as it comes and refused as
    // "bad_response"; files streamed to disk have no such limit.
    static constexpr qint64 kAnswerLimitBytes = TAVIO_INPUT_LIMIT_BYTES;

    // The service origin (scheme, host and port): the environment variable
    // TAVIO_SERVICE_ORIGIN when set, else the build's setting.
    static QString serviceOrigin();

    explicit Api(QString origin = serviceOrigin(), QObject* parent = nullptr);
    // Every request still running fails with "cancelled".
    ~Api() override;

    QString base() const { return m_base; }
    std::optional<QString> token() const { return m_token; }
    void setToken(std::optional<QString> token) { m_token = std::move(token); }

    // Runs when an answer 401 belongs to the token held now, with the token the
    // request carried, before the caller gets its exception. Requests sent
    // without a token never run it: an old, token-less request (sent before a
    // sign-in) must not end the session that followed.
    void setUnauthorizedHandler(std::function<void(QString tokenSent)> handler);

    // One action: a GET without a body, else a POST of the body's JSON (an
    // empty object too). `query`: further parameters, an object whose entries
    // are sent in order. An empty answer body gives an empty object.
    QCoro::Task<Json> act(QString action, std::optional<Json> body = std::nullopt, Json query = Json::object(),
                          int timeoutMs = kDefaultTimeoutMs, CancelToken cancel = {});
    // act(), with the answer turned into what the caller keeps by read(data).
    // A large answer is read and turned on a worker thread, so that only the
    // records come back to the window: read must be a plain function of its
    // argument (the lenient record constructors are), touching no QObject.
    // read is not called for a failed request.
    template <class Read>
    auto actRead(QString action, Read read, std::optional<Json> body = std::nullopt, Json query = Json::object(),
                 int timeoutMs = kDefaultTimeoutMs, CancelToken cancel = {})
        -> QCoro::Task<std::invoke_result_t<Read&, Json&&>>
    {
        using Records = std::invoke_result_t<Read&, Json&&>;
        Reader reader = [read = std::move(read)](Json&& data) mutable { return std::any(read(std::move(data))); };
        std::any records =
            co_await actAny(std::move(action), std::move(reader), std::move(body), std::move(query), timeoutMs,
                            std::move(cancel));
        co_return std::any_cast<Records&&>(std::move(records));
    }
    // Multipart POST of one part "file" per file; the query names the action.
    QCoro::Task<Json> upload(QList<UploadFile> files, Json query, CancelToken cancel = {});
    // Multipart POST with "a" = "cabinet": text fields (none and false left
    // out, a list as key[i], true as "1") and file parts by name.
    QCoro::Task<Json> form(Json fields, FileParts files, CancelToken cancel = {});
    // Binary answer of "a" = "qr" with the caller's query; the limit covers the
    // whole request, head included. Only a 200 carries the bytes: another 2xx
    // raises "download_failed", an error answer raises as act() does (the 401
    // rule included).
    QCoro::Task<QByteArray> bytes(Json query, int timeoutMs = kBytesTimeoutMs, CancelToken cancel = {});
    // How one download is timed and followed.
    struct DownloadOptions {
        // The head must come within headMs, each further piece within
        // chunkMs of the one before.
        int headMs = kDownloadHeadMs;
        int chunkMs = kDownloadChunkMs;
        // Told the bytes written and the length the answer announced (0: none),
        // once when a 200 answer's head comes and then after every piece.
        std::function<void(qint64 written, qint64 announced)> progress;
        // At most this many bytes are written (0: no limit): an answer that
        // announces more, or brings more, fails and writes nothing further.
        qint64 maxBytes = 0;
    };

    // Streams a file of the service (a path or an http/https address, see
    // fileUrl) into filePath; by default the head must come within 60 s and
    // each further piece within 120 s. Returns the bytes written. On failure a
    // partly written file stays for the caller to delete.
    QCoro::Task<qint64> downloadTo(QString address, QString filePath, CancelToken cancel = {});
    QCoro::Task<qint64> downloadTo(QString address, QString filePath, DownloadOptions options, CancelToken cancel = {});
    // bytes(), streamed into filePath as downloadTo() streams a file, for
    // an answer that may be larger than anything held in memory: timed and
    // capped by options, answered by the rules of bytes(). Returns the bytes
    // written; on failure a partly written file stays for the caller to delete.
    QCoro::Task<qint64> bytesTo(Json query, QString filePath, DownloadOptions options, CancelToken cancel = {});

    // A plain GET of a web address, without the session's token whatever its
    // origin, within timeoutMs (redirects followed as for every request). The
    // answer's status; its body is dropped. Raises on a transport failure, the
    // time limit, or an address that is not http or https.
    QCoro::Task<int> visit(QUrl address, int timeoutMs, CancelToken cancel = {});

    // The absolute address of a file of the service; see the implementation
    // for the rewriting of "/storage/" addresses of other origins.
    QString fileUrl(const QString& path) const;
    // Headers for fetching an address: with the token on the service origin,
    // only "Accept: */*" anywhere else.
    Headers headersFor(const QUrl& address) const;
    Headers headersFor(const QString& address) const;
    bool isServiceOrigin(const QUrl& address) const;
    // "<origin>/app-api" with the entries of params (an object) in order; null
    // entries and those whose text form is empty are left out.
    QUrl uri(const Json& params) const;
    // Turns an answer into data or raises: see the implementation. Reads on
    // the calling thread whatever the size (the requests themselves hand
    // large answers to a worker).
    Json decodeResponse(int status, const QByteArray& body, const std::optional<QString>& tokenAtSend);

    // Whether a redirect may be followed: http/https only, never https to http.
    static bool redirectAllowed(const QUrl& from, const QUrl& to);
    static bool sameOrigin(const QUrl& a, const QUrl& b);

    // Requests on their way: started and not yet ended.
    int runningCount() const { return int(m_calls.size()); }

    // Fails every running request with "cancelled"; the client stays usable.
    void cancelAll();
    // Ends the client: running requests fail with "cancelled", later ones too.
    void close();
    bool isClosed() const { return m_closed; }

private:
    friend class ApiCall;
    struct RequestPlan;
    struct Outcome;
    struct Parsed;
    using Reader = std::function<std::any(Json&&)>;

    Headers headers() const;
    QCoro::Task<Outcome> send(RequestPlan plan);
    [[noreturn]] static void raiseFailure(const Outcome& outcome);
    QCoro::Task<std::any> actAny(QString action, Reader read, std::optional<Json> body, Json query, int timeoutMs,
                                 CancelToken cancel);
    QCoro::Task<std::any> sendAndRead(RequestPlan plan, Reader read);
    QCoro::Task<Json> sendForJson(RequestPlan plan);
    // The answer of a finished request through read (on a worker when large)
    // and then through the error rules (on this thread, where the 401 rule
    // may end the session).
    QCoro::Task<std::any> readAnswer(Outcome outcome, Reader read);
    // Raises for a binary answer other than 200, by the rules of bytes().
    QCoro::Task<> refuseBinary(Outcome outcome);
    static Parsed parseAnswer(int status, const QByteArray& body, const Reader& read);
    std::any finishAnswer(int status, Parsed parsed, const std::optional<QString>& tokenAtSend);

    QString m_base;
    QUrl m_baseUrl;
    std::optional<QString> m_token;
    std::function<void(QString)> m_onUnauthorized;
    QNetworkAccessManager* m_nam;
    QSet<ApiCall*> m_calls;
    bool m_closed = false;
};
