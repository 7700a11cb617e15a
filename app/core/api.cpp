/*
 * Runs HTTP requests to the service and to outside addresses as coroutines, and turns what comes
 * back into JSON, bytes, a file on disk, or an exception with a key. A public call fills a plan
 * and passes it to send(), where an ApiCall object drives the network reply through redirects,
 * time limits, size limits and cancellation until one outcome is fixed. That outcome goes through
 * raiseFailure() or the parse and finish steps, which also decide whether a 401 ends the session.
 * The session token goes only to the service's own origin, and it is compared again when the
 * answer arrives. Since the client can be destroyed while a coroutine waits, code that needs it
 * after a wait checks a guarded pointer first.
 */
#include "core/api.h"

#include "base/off_thread.h"
#include "models/coerce.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <coroutine>
#include <map>

#ifndef TAVIO_SERVICE_ORIGIN_DEFAULT
#error "TAVIO_SERVICE_ORIGIN_DEFAULT must name the build's service origin"
#endif

using models::Json;

// --- CancelToken ---------------------------------------------------------------

struct CancelToken::State {
    // Goes from false to true once and is not reset, so a token serves one round of cancelling; a
    // new round needs a new token.
    bool cancelled = false;
    // The last id given out. Ids start at 1, so 0 can stand for a request that registered no
    // listener.
    quint64 next = 0;
    // Keyed by id so that a finished request can take out its own entry while other requests on
    // the same token keep theirs.
    std::map<quint64, std::function<void()>> listeners;
};

// Copies of a token share this state, so cancelling one copy reaches the requests that were given
// another.
CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

// Runs the listeners synchronously, on the caller's stack. Requests end before this returns, but
// their coroutines resume in a later turn.
void CancelToken::cancel()
{
    if (m_state->cancelled)
        return;
    // Set before the listeners run, so that a nested cancel() returns at once and a request
    // started by a listener sees the token as cancelled.
    m_state->cancelled = true;
    // A listener removes itself while it runs; take them all first.
    auto listeners = std::move(m_state->listeners);
    m_state->listeners.clear();
    // From here only the local map is used. A listener ends its request, which erases its id from
    // the shared map; that map is already empty, so the loop's iterators stay valid.
    for (auto& [id, fn] : listeners)
        fn();
}

bool CancelToken::isCancelled() const { return m_state->cancelled; }

// --- one request, with its hops ------------------------------------------------

struct Api::RequestPlan {
    // "GET" takes the get path in sendHop(); with any other value the request is sent as a POST.
    QByteArray verb = "GET";
    QUrl url;
    QByteArray body;
    QByteArray contentType;
    std::function<QHttpMultiPart*()> multipart; // built when the request is sent
    // Counted once from start() across all hops, so redirects do not renew it.
    int wholeMs = 0;                            // 0: no limit of that kind
    // Runs until the head of the first answer that is not a followed redirect.
    int headMs = 0;
    // The longest silence allowed between two pieces of the body, not a limit for the body as a
    // whole.
    int chunkMs = 0;
    bool follow = false;   // follow redirects (GET only)
    bool anonymous = false; // no token, on any origin
    QString sinkPath;      // stream a 200 body into this file
    std::function<void(qint64 written, qint64 announced)> progress; // of the sink
    qint64 sinkMax = 0;    // the most the sink takes (0: no limit)
    CancelToken cancel;
};

// What the reading of an answer gives, before the error rules.
struct Api::Parsed {
    bool success = false;     // a 2xx status
    // An empty body does not count as undecodable; it is read as an empty object.
    bool undecodable = false; // a body that is not UTF-8 JSON
    QString errorKey;         // of an error answer
    std::optional<QString> message;
    // Stays empty for an error answer and for an undecodable one, so finishAnswer() must check
    // both flags before handing it out.
    std::any records; // of a decodable 2xx answer: read(data)
};

struct Api::Outcome {
    // Answer means that an HTTP answer came in full, whatever its status: a 404 is an Answer too.
    // The other kinds say why there is none to use.
    enum class Kind { Answer, Timeout, Network, Cancelled, Sink, TooLarge };
    Kind kind = Kind::Answer;
    int status = 0;
    QByteArray body;
    std::optional<QString> tokenSent; // the token the last hop carried
    QString message;
    // Bytes written to the sink file; stays 0 when no file was opened.
    qint64 written = 0;
};

namespace {

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Failures below HTTP: connection, DNS, TLS, proxy, an unknown scheme and a
// malformed answer. The other codes only echo an HTTP status (Qt reports 400
// as ProtocolInvalidOperationError), and such an answer is an answer.
bool isTransportError(QNetworkReply::NetworkError e)
{
    // Cancellation (code 5) also lies in this range, so onFinished() has to test for it first. A
    // 404 is reported as 203 and falls outside, which lets its body reach the error rules.
    const int v = int(e);
    return (v >= 1 && v < 200) || e == QNetworkReply::ProtocolUnknownError || e == QNetworkReply::ProtocolFailure;
}

// A name or file name inside a Content-Disposition value: quotes and line
// breaks are escaped as browsers do, so a name cannot end the header early.
QByteArray dispositionText(const QString& text)
{
    // A name such as a"b becomes a%22b. The percent sign itself is left as it is.
    QByteArray b = text.toUtf8();
    b.replace('"', "%22");
    b.replace('\r', "%0D");
    b.replace('\n', "%0A");
    return b;
}

QHttpPart textPart(const QString& name, const QString& value)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=\"" + dispositionText(name) + '"');
    part.setBody(value.toUtf8());
    return part;
}

QHttpPart filePart(const QString& name, const UploadFile& file)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=\"" + dispositionText(name) + "\"; filename=\"" +
                                                 dispositionText(file.name) + '"');
    part.setRawHeader("Content-Type", file.contentType().toLatin1());
    part.setBody(file.bytes);
    return part;
}

// A null inside an array is sent as the text "null" rather than left out, so the items after it
// keep their index.
QString itemText(const Json& item)
{
    return item.is_null() ? QStringLiteral("null") : models::strOr(item);
}

QString scheme(const QUrl& url) { return url.scheme().toLower(); }

} // namespace

// Drives one request through its hops, limits and cancellation, and resumes
// the awaiting coroutine once, in a later turn of the event loop (so that the
// awaiting code may end the client without deleting a reply in the middle of
// its own signal).
class ApiCall final : public QObject {
public:
    using Kind = Api::Outcome::Kind;
    // Of an answer other than 200 to a download, this much of the body is
    // kept: an error answer is small, and a page of the wrong kind is not read.
    static constexpr qsizetype kErrorBodyBytes = 64 * 1024;

    // Only stores its arguments; nothing is sent before start(). The api is held as a guarded
    // pointer because the call can outlive it.
    ApiCall(Api& api, Api::RequestPlan plan) : m_api(&api), m_plan(std::move(plan)), m_clock(platform::Clock::current()) {}

    // Can end the call before it returns, when the client is closed or the token already
    // cancelled. No waiter is set at that point, so CallAwaiter looks at isDone() instead of
    // waiting for a resume.
    void start()
    {
        if (m_api->m_closed)
            return fail(Kind::Cancelled, QStringLiteral("closed"));
        // Checked before the listener is registered: cancel() runs its listeners once, so one
        // added afterwards would not be called.
        if (m_plan.cancel.isCancelled())
            return fail(Kind::Cancelled, {});
        m_api->m_calls.insert(this);
        auto& state = *m_plan.cancel.m_state;
        m_cancelId = ++state.next;
        // The token can outlive this object, so the listener holds a guarded pointer and does
        // nothing once the call is gone.
        QPointer<ApiCall> self(this);
        state.listeners.emplace(m_cancelId, [self] {
            if (self)
                self->fail(Kind::Cancelled, {});
        });
        if (m_plan.wholeMs > 0)
            m_wholeTimer = schedule(m_plan.wholeMs);
        if (m_plan.headMs > 0)
            m_headTimer = schedule(m_plan.headMs);
        sendHop(m_plan.url);
    }

    // Ends the request with a failure; the reply is aborted.
    void fail(Kind kind, QString message)
    {
        // The first failure wins. Aborting the reply or a late timer can lead back here, and must
        // not replace the recorded kind and message.
        if (m_done || m_failing)
            return;
        // Makes onFinished() ignore the finished signal that abort() emits, so the outcome set
        // here stands and finish() below closes the call.
        m_failing = true;
        m_outcome.kind = kind;
        m_outcome.message = std::move(message);
        if (m_reply)
            m_reply->abort(); // emits finished, which ends the call
        finish();
    }

    bool isDone() const { return m_done; }
    void setWaiter(std::coroutine_handle<> h) { m_waiter = h; }
    // Moves the outcome out, so it can be taken once, after the call is done.
    Api::Outcome takeOutcome() { return std::move(m_outcome); }

private:
    platform::TimerId schedule(int ms)
    {
        QPointer<ApiCall> self(this);
        return m_clock.schedule(ms, this, [self] {
            if (self)
                self->fail(Kind::Timeout, {});
        });
    }

    // Zero means that no timer is set. The id is cleared as it is cancelled, so cancelling twice
    // does no harm.
    void cancelTimer(platform::TimerId& id)
    {
        if (id)
            m_clock.cancel(std::exchange(id, 0));
    }

    // Starts one hop and resets what belonged to the previous one. The hop counter, the whole and
    // head timers and the cancel listener carry on across hops.
    void sendHop(const QUrl& url)
    {
        if (!m_api)
            return fail(Kind::Cancelled, QStringLiteral("closed"));
        m_url = url;
        m_headSeen = false;
        m_redirecting = false;
        m_status = 0;
        m_outcome.body.clear();

        QNetworkRequest request(url);
        // Redirects are followed by onFinished(), not by Qt, so that each target is checked and
        // the headers are chosen anew for its origin. Otherwise the token could travel to another
        // host.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // The service keeps no state in cookies; none are stored or sent.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        const bool sameOrigin = !m_plan.anonymous && m_api->isServiceOrigin(url);
        const Api::Headers headers = m_plan.anonymous ? Api::Headers{{"Accept", "*/*"}} : m_api->headersFor(url);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        // Remembers the token exactly as this hop sent it; a redirect to another origin leaves it
        // empty. finishAnswer() needs it to tell whether a 401 concerns the present session.
        m_outcome.tokenSent = sameOrigin ? m_api->m_token : std::nullopt;

        QNetworkAccessManager* nam = m_api->m_nam;
        if (m_plan.verb == "GET") {
            m_reply = nam->get(request);
        } else if (m_plan.multipart) {
            QHttpMultiPart* multipart = m_plan.multipart();
            m_reply = nam->post(request, multipart);
            // The reply reads the parts while it sends, so they must live as long as it does; as
            // its child they are deleted with it.
            multipart->setParent(m_reply);
        } else {
            request.setHeader(QNetworkRequest::ContentTypeHeader, m_plan.contentType);
            m_reply = nam->post(request, m_plan.body);
        }
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &ApiCall::onHead);
        connect(m_reply, &QNetworkReply::readyRead, this, &ApiCall::onReadyRead);
        connect(m_reply, &QNetworkReply::finished, this, &ApiCall::onFinished);
    }

    // Runs once per hop, although three handlers call it. It waits for a status code, then decides
    // what becomes of the body: dropped for a redirect, collected in memory, or written to the
    // sink.
    void onHead()
    {
        if (m_headSeen || !m_reply)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        m_headSeen = true;
        m_status = status.toInt();
        // Without follow, as with a POST, or without a Location header, a 3xx is treated as the
        // final answer and becomes an error by its status.
        if (m_plan.follow && isRedirect(m_status) && m_reply->hasRawHeader("Location")) {
            // The head timer is left running here, so a chain of redirects has to reach its final
            // head within one limit.
            m_redirecting = true;
            return;
        }
        cancelTimer(m_headTimer);
        if (m_plan.sinkPath.isEmpty()) {
            // An answer announced beyond the limit is not read at all.
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > Api::kAnswerLimitBytes)
                return tooLarge();
        }
        if (m_plan.chunkMs > 0)
            m_chunkTimer = schedule(m_plan.chunkMs);
        // The file is opened for a 200 only, so an error page leaves an existing file at that path
        // untouched.
        if (!m_plan.sinkPath.isEmpty() && m_status == 200) {
            m_file = std::make_unique<QFile>(m_plan.sinkPath);
            // Unbuffered: what arrived is on disk, also when the rest never comes.
            if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
                return fail(Kind::Sink, m_file->errorString());
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            // Zero stands for an unknown length, and the progress callback must expect it. Without
            // a length, sinkMax is enforced by the running count in onReadyRead().
            m_announced = length.isValid() ? std::max<qint64>(0, length.toLongLong()) : 0;
            if (m_plan.sinkMax > 0 && m_announced > m_plan.sinkMax)
                return fail(Kind::Sink, QStringLiteral("too large"));
            // Reports 0 written before the first byte, so the receiver learns the announced size
            // early.
            reportProgress();
        }
    }

    void onReadyRead()
    {
        if (!m_reply || m_done)
            return;
        // Body data can be handled before the head was seen; the redirect flag and the sink file
        // must be settled before any byte is sorted. This can also end the call, hence the second
        // check.
        onHead();
        if (m_done || !m_reply)
            return;
        // Each arrival starts the silence limit afresh. With a limit of 30000 ms, a download of an
        // hour passes as long as no gap reaches 30 seconds.
        if (m_chunkTimer) {
            cancelTimer(m_chunkTimer);
            m_chunkTimer = schedule(m_plan.chunkMs);
        }
        // Read even when the bytes are not wanted, so that the body of a redirect or of a long
        // error page does not pile up in the reply.
        const QByteArray data = m_reply->readAll();
        if (m_redirecting)
            return;
        if (m_plan.sinkPath.isEmpty()) {
            // Also covers answers that announced no length. The sum is tested before appending, so
            // the kept body does not exceed the limit.
            if (m_outcome.body.size() + data.size() > Api::kAnswerLimitBytes)
                return tooLarge();
            m_outcome.body += data;
            return;
        }
        if (!m_file || !m_file->isOpen()) {
            // An answer other than 200 is read to its end and never written;
            // the start of its body is kept for the error it names.
            const qsizetype room = kErrorBodyBytes - m_outcome.body.size();
            if (room > 0)
                m_outcome.body += data.left(room);
            return;
        }
        if (data.isEmpty())
            return;
        // Tested before the write, so the file does not grow past the limit: with a limit of 100,
        // 90 written and 20 arriving, the sum of 110 fails and the file stays at 90.
        if (m_plan.sinkMax > 0 && m_outcome.written + data.size() > m_plan.sinkMax)
            return fail(Kind::Sink, QStringLiteral("too large"));
        // A short write counts as a failure too, such as on a full disk.
        if (m_file->write(data) != data.size())
            return fail(Kind::Sink, m_file->errorString());
        m_outcome.written += data.size();
        reportProgress();
    }

    void tooLarge()
    {
        qWarning().noquote() << QStringLiteral("answer over the size limit of %1 bytes refused").arg(Api::kAnswerLimitBytes);
        m_outcome.body.clear();
        fail(Kind::TooLarge, {});
    }

    void reportProgress()
    {
        if (m_plan.progress)
            m_plan.progress(m_outcome.written, m_announced);
    }

    // The normal end of a hop. The order of the checks matters: cancellation, transport failure,
    // redirect, and only then the remaining body and the answer.
    void onFinished()
    {
        if (m_done || m_failing || !m_reply)
            return;
        onHead();
        if (m_done || !m_reply)
            return;
        const auto error = m_reply->error();
        if (error == QNetworkReply::OperationCanceledError)
            return fail(Kind::Cancelled, {});
        // No status line means there was no HTTP answer, even where Qt's error code alone would
        // not say so.
        if (isTransportError(error) || !m_headSeen)
            return fail(Kind::Network, m_reply->errorString());
        if (m_redirecting) {
            // Location may be relative, so it is resolved against the address of this hop, not
            // that of the first.
            const QUrl target = m_url.resolved(QUrl::fromEncoded(m_reply->rawHeader("Location")));
            // The counter is raised before the test, so exactly kMaxRedirects redirects are
            // followed and the next one fails.
            if (++m_hops > Api::kMaxRedirects)
                return fail(Kind::Network, QStringLiteral("too many redirects"));
            if (!Api::redirectAllowed(m_url, target))
                return fail(Kind::Network, QStringLiteral("redirect refused"));
            dropReply();
            return sendHop(target);
        }
        // Takes in bytes that no readyRead handed over yet. They can still break a size limit or
        // fail to be written, so the call may be done afterwards.
        onReadyRead();
        if (m_done)
            return;
        m_outcome.status = m_status;
        finish();
    }

    void dropReply()
    {
        if (!m_reply)
            return;
        // Disconnected first, so that a signal of the old reply cannot be taken for one of the
        // next hop. Deletion waits for the event loop because this can run inside the reply's own
        // signal.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->deleteLater();
        m_reply = nullptr;
    }

    // The one place where a call ends, reached by answers and failures alike. It stops the timers,
    // releases the token, reply and file, leaves the client's set, and wakes the waiter last.
    void finish()
    {
        if (m_done)
            return;
        m_done = true;
        cancelTimer(m_wholeTimer);
        cancelTimer(m_headTimer);
        cancelTimer(m_chunkTimer);
        // Keeps a token used for many requests from collecting dead listeners. Where start() ended
        // early the id is 0 and nothing is erased.
        m_plan.cancel.m_state->listeners.erase(m_cancelId);
        dropReply();
        if (m_file && m_file->isOpen()) {
            // A failed flush turns an answer into a sink failure, but does not cover up an earlier
            // failure such as a timeout.
            if (!m_file->flush() && m_outcome.kind == Kind::Answer) {
                m_outcome.kind = Kind::Sink;
                m_outcome.message = m_file->errorString();
            }
            m_file->close();
        }
        if (m_api)
            m_api->m_calls.remove(this);
        if (m_waiter) {
            auto h = std::exchange(m_waiter, {});
            // Queued on the application object, not on the client or this call, so the coroutine
            // is resumed even if the client is destroyed before that turn.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }

    QPointer<Api> m_api;
    Api::RequestPlan m_plan;
    platform::Clock& m_clock;
    QPointer<QNetworkReply> m_reply;
    QUrl m_url;
    // Redirects followed so far, counted over the whole call.
    int m_hops = 0;
    int m_status = 0;
    bool m_headSeen = false;
    bool m_redirecting = false;
    bool m_done = false;
    bool m_failing = false;
    platform::TimerId m_wholeTimer = 0;
    platform::TimerId m_headTimer = 0;
    platform::TimerId m_chunkTimer = 0;
    quint64 m_cancelId = 0;
    std::unique_ptr<QFile> m_file;
    qint64 m_announced = 0;
    Api::Outcome m_outcome;
    std::coroutine_handle<> m_waiter;
};

namespace {

// Links a coroutine to a call. If the call ended inside start(), await_ready() is true and the
// coroutine goes on without suspending; otherwise finish() resumes the stored handle.
struct CallAwaiter {
    ApiCall* call;
    bool await_ready() const noexcept { return call->isDone(); }
    void await_suspend(std::coroutine_handle<> h) const noexcept { call->setWaiter(h); }
    void await_resume() const noexcept {}
};

} // namespace

// --- Api -----------------------------------------------------------------------

QString Api::serviceOrigin()
{
    // A variable that is unset, empty or only blanks falls back to the built-in origin.
    const QString fromEnv = qEnvironmentVariable("TAVIO_SERVICE_ORIGIN").trimmed();
    return fromEnv.isEmpty() ? QStringLiteral(TAVIO_SERVICE_ORIGIN_DEFAULT) : fromEnv;
}

Api::Api(QString origin, QObject* parent)
    : QObject(parent), m_nam(new QNetworkAccessManager(this))
{
    // Paths are appended with their own leading slash, so trailing ones are cut to avoid a double
    // slash.
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    m_base = origin;
    m_baseUrl = QUrl(origin);
    m_nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

Api::~Api()
{
    // Set before cancelling, so that a request started in reaction is refused. The calls are
    // aborted here, while the network manager, a child of this object, still exists.
    m_closed = true;
    cancelAll();
}

void Api::setUnauthorizedHandler(std::function<void(QString)> handler) { m_onUnauthorized = std::move(handler); }

void Api::cancelAll()
{
    // Failing a call removes it from m_calls, so the loop walks a copy. The contains() test skips
    // calls that ended meanwhile as a side effect of an earlier one.
    const auto calls = m_calls;
    for (ApiCall* call : calls) {
        if (m_calls.contains(call))
            call->fail(Outcome::Kind::Cancelled, {});
    }
}

// Final for this client: nothing clears the flag, and later requests end as cancelled with the
// message "closed".
void Api::close()
{
    m_closed = true;
    cancelAll();
}

// Compares scheme, host and port, with a missing port filled in from the scheme: https without a
// port equals https with 443, but not http on the same host.
bool Api::sameOrigin(const QUrl& a, const QUrl& b)
{
    const QString sa = scheme(a), sb = scheme(b);
    const auto defaultPort = [](const QString& s) { return s == QLatin1String("https") ? 443 : 80; };
    return sa == sb && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(sa)) == b.port(defaultPort(sb));
}

bool Api::isServiceOrigin(const QUrl& address) const { return sameOrigin(address, m_baseUrl); }

// Accepts only web targets with a host and refuses the step from https down to http; going from
// http up to https is allowed.
bool Api::redirectAllowed(const QUrl& from, const QUrl& to)
{
    const QString target = scheme(to);
    if (!to.isValid() || to.host().isEmpty())
        return false;
    if (target != QLatin1String("http") && target != QLatin1String("https"))
        return false;
    return !(scheme(from) == QLatin1String("https") && target == QLatin1String("http"));
}

Api::Headers Api::headers() const
{
    Headers h{{"Accept", "application/json"}};
    if (m_token)
        h.append({"Authorization", "Bearer " + m_token->toUtf8()});
    return h;
}

Api::Headers Api::headersFor(const QString& address) const { return headersFor(QUrl(address)); }

// The token is added only for the service origin. Outside hosts get a plain Accept header, which
// is why sendHop() asks again on each hop.
Api::Headers Api::headersFor(const QUrl& address) const
{
    if (isServiceOrigin(address))
        return headers();
    return {{"Accept", "*/*"}};
}

// Parameters without a text form, or with an empty one, are left out of the query instead of being
// sent blank.
QUrl Api::uri(const Json& params) const
{
    QUrl url(m_base + QStringLiteral("/app-api"));
    QByteArray query;
    if (params.is_object()) {
        for (const auto& [key, value] : params.items()) {
            const auto text = models::asStr(value);
            if (!text || text->isEmpty())
                continue;
            if (!query.isEmpty())
                query += '&';
            // Every reserved character is escaped, "+" included: the server
            // reads "+" in a query as a blank.
            query += QUrl::toPercentEncoding(QString::fromStdString(key)) + '=' + QUrl::toPercentEncoding(*text);
        }
    }
    // The text is already escaped, so strict mode takes it as it stands: the value a+b arrives as
    // a%2Bb and is read back with its plus sign.
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

// Turns a path or address from the service into one that can be fetched. An empty path gives an
// empty result, a leading slash puts the path on the service origin, and text it does not
// recognise comes back unchanged.
QString Api::fileUrl(const QString& path) const
{
    if (path.isEmpty())
        return {};
    if (path.startsWith(QLatin1Char('/')))
        return m_base + path;
    const QUrl url(path, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return path;
    if (!url.path().startsWith(QLatin1String("/storage/")) || isServiceOrigin(url))
        return path;
    const QString s = scheme(url);
    if (s != QLatin1String("http") && s != QLatin1String("https"))
        return path;
    // Files of the service are sometimes named on an old host: the same path,
    // query and fragment on the service origin.
    const qsizetype authority = path.indexOf(QLatin1String("://")) + 3;
    // Cuts the original text, not the parsed address, so the escaping stays as it was. With http
    // and the host "old", "://" is at 4, the host starts at 7, and the copy begins at the slash at
    // 10.
    return m_base + path.mid(path.indexOf(QLatin1Char('/'), authority));
}

// Works only on its arguments and may run on another thread for large bodies, so neither it nor
// the given reader may touch the client.
Api::Parsed Api::parseAnswer(int status, const QByteArray& body, const Reader& read)
{
    Parsed parsed;
    std::optional<Json> data;
    if (!body.isEmpty()) {
        data = models::parseJson(std::string_view(body.constData(), std::size_t(body.size())));
        parsed.undecodable = !data;
    }
    if (status < 200 || status > 299) {
        // The key used when the body names none: a 502 with an HTML page becomes http_502. Here an
        // undecodable body is no error of its own.
        parsed.errorKey = QStringLiteral("http_%1").arg(status);
        if (data && data->is_object()) {
            const Json& error = models::member(*data, "error");
            if (error.is_string())
                parsed.errorKey = *models::asStr(error);
            const Json& text = models::member(*data, "message");
            if (text.is_string())
                parsed.message = models::asStr(text);
        }
        return parsed;
    }
    parsed.success = true;
    if (parsed.undecodable)
        return parsed;
    // An empty body and a JSON null both reach the reader as an empty object, so it need not
    // handle a missing value.
    parsed.records = read(!data || data->is_null() ? Json::object() : std::move(*data));
    return parsed;
}

// The part of reading that needs the client, so it runs after any work off the thread. It throws
// for errors and otherwise hands over the records.
std::any Api::finishAnswer(int status, Parsed parsed, const std::optional<QString>& tokenAtSend)
{
    if (!parsed.success) {
        // Only an answer to the session's own current token ends the session;
        // the caller still receives the exception.
        if (status == 401 && m_token && tokenAtSend && *tokenAtSend == *m_token && m_onUnauthorized) {
            // Copied, since the handler may replace itself while it runs. After it, only local
            // values are used for the exception.
            auto handler = m_onUnauthorized;
            handler(*tokenAtSend);
        }
        throw ApiException(status, parsed.errorKey, parsed.message);
    }
    if (parsed.undecodable)
        throw ApiException(0, QStringLiteral("bad_response"));
    return std::move(parsed.records);
}

namespace {

// The reader for callers who want the JSON itself. The any_cast to Json in act(), sendForJson()
// and decodeResponse() relies on it.
std::any keepData(Json&& data) { return std::any(std::move(data)); }

} // namespace

Json Api::decodeResponse(int status, const QByteArray& body, const std::optional<QString>& tokenAtSend)
{
    return std::any_cast<Json&&>(finishAnswer(status, parseAnswer(status, body, keepData), tokenAtSend));
}

QCoro::Task<std::any> Api::readAnswer(Outcome outcome, Reader read)
{
    if (outcome.kind != Outcome::Kind::Answer)
        raiseFailure(outcome);
    const int status = outcome.status;
    // Small bodies are parsed in place, as moving them to a worker would cost more than it gains;
    // larger ones would hold up the event loop.
    if (outcome.body.size() < offthread::kInlineBytes)
        co_return finishAnswer(status, parseAnswer(status, outcome.body, read), outcome.tokenSent);
    QPointer<Api> self(this);
    const std::optional<QString> tokenSent = outcome.tokenSent;
    // The body and the reader are moved into the job, so it does not depend on this object while
    // it runs. That is why the sent token is copied out beforehand.
    auto work = [status, body = std::move(outcome.body), read = std::move(read)] {
        return parseAnswer(status, body, read);
    };
    Parsed parsed = co_await offthread::run(std::move(work));
    if (!self)
        throw ApiException(0, QStringLiteral("cancelled"), QStringLiteral("closed"));
    co_return finishAnswer(status, std::move(parsed), tokenSent);
}

// Maps each kind of failure to the key callers test, with status 0 because no usable answer
// exists. An oversized answer shares bad_response with an undecodable one.
void Api::raiseFailure(const Outcome& outcome)
{
    switch (outcome.kind) {
    case Outcome::Kind::Timeout:
        throw ApiException(0, QStringLiteral("timeout"));
    case Outcome::Kind::Network:
        throw ApiException(0, QStringLiteral("network"), outcome.message);
    case Outcome::Kind::Cancelled:
        throw ApiException(0, QStringLiteral("cancelled"),
                           outcome.message.isEmpty() ? std::nullopt : std::optional<QString>(outcome.message));
    case Outcome::Kind::Sink:
        throw ApiException(0, QStringLiteral("download_failed"), outcome.message);
    case Outcome::Kind::TooLarge:
        throw ApiException(0, QStringLiteral("bad_response"));
    case Outcome::Kind::Answer:
        break;
    }
    // Reached only if it is called with an Answer; the function does not return normally.
    throw ApiException(0, QStringLiteral("network"));
}

// Owns the call object from creation to deleteLater(). Failures come back as an outcome and not as
// an exception, so each caller decides what they mean.
QCoro::Task<Api::Outcome> Api::send(RequestPlan plan)
{
    auto* call = new ApiCall(*this, std::move(plan));
    call->start();
    // Only the call is touched after this point: the client may be gone.
    co_await CallAwaiter{call};
    Outcome outcome = call->takeOutcome();
    call->deleteLater();
    co_return outcome;
}

QCoro::Task<Json> Api::act(QString action, std::optional<Json> body, Json query, int timeoutMs, CancelToken cancel)
{
    Reader read = keepData; // named: see sendForJson
    std::any data = co_await actAny(std::move(action), std::move(read), std::move(body), std::move(query), timeoutMs,
                                    std::move(cancel));
    co_return std::any_cast<Json&&>(std::move(data));
}

QCoro::Task<std::any> Api::actAny(QString action, Reader read, std::optional<Json> body, Json query, int timeoutMs,
                                  CancelToken cancel)
{
    Json params = Json::object();
    params["a"] = action.toStdString();
    // The caller's query is laid over the action, so a query that holds "a" itself replaces it.
    if (query.is_object()) {
        for (const auto& [key, value] : query.items())
            params[key] = value;
    }
    RequestPlan plan;
    plan.url = uri(params);
    plan.wholeMs = timeoutMs;
    plan.cancel = std::move(cancel);
    // The presence of a body decides the verb. Only the GET follows redirects; a POST answered
    // with a 3xx is reported as an error and not sent again.
    if (body) {
        plan.verb = "POST";
        plan.body = QByteArray::fromStdString(models::dumpJson(*body));
        plan.contentType = "application/json";
    } else {
        plan.follow = true;
    }
    co_return co_await sendAndRead(std::move(plan), std::move(read));
}

// The common path of the JSON requests: send, make sure the client still exists, then read. The
// check must come before readAnswer(), which uses the client's members.
QCoro::Task<std::any> Api::sendAndRead(RequestPlan plan, Reader read)
{
    QPointer<Api> self(this);
    Outcome outcome = co_await send(std::move(plan));
    // The client may have ended while the answer was on its way.
    if (!self)
        throw ApiException(0, QStringLiteral("cancelled"), QStringLiteral("closed"));
    co_return co_await readAnswer(std::move(outcome), std::move(read));
}

QCoro::Task<Json> Api::sendForJson(RequestPlan plan)
{
    // Named, not a temporary of the co_await expression: GCC 12 destroys
    // such temporaries twice.
    Reader read = keepData;
    std::any data = co_await sendAndRead(std::move(plan), std::move(read));
    co_return std::any_cast<Json&&>(std::move(data));
}

QCoro::Task<Json> Api::upload(QList<UploadFile> files, Json query, CancelToken cancel)
{
    RequestPlan plan;
    plan.verb = "POST";
    plan.url = uri(query);
    plan.wholeMs = kUploadTimeoutMs;
    plan.cancel = std::move(cancel);
    // The files are held by the function, which sits in the plan and so lives as long as the call.
    // All of them go under the same field name "file".
    plan.multipart = [files = std::move(files)] {
        auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const UploadFile& file : files)
            multipart->append(filePart(QStringLiteral("file"), file));
        return multipart;
    };
    co_return co_await sendForJson(std::move(plan));
}

// Sends the fields as browsers send a form: null and false are left out, true becomes "1", and an
// array gives one part per item. For tags = [x, y] and ok = true the parts are tags[0]=x,
// tags[1]=y and ok=1; an empty array gives none.
QCoro::Task<Json> Api::form(Json fields, FileParts files, CancelToken cancel)
{
    RequestPlan plan;
    plan.verb = "POST";
    plan.url = uri(Json{{"a", "cabinet"}});
    plan.wholeMs = kUploadTimeoutMs;
    plan.cancel = std::move(cancel);
    plan.multipart = [fields = std::move(fields), files = std::move(files)] {
        auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        if (fields.is_object()) {
            for (const auto& [key, value] : fields.items()) {
                const QString name = QString::fromStdString(key);
                if (value.is_null() || (value.is_boolean() && !value.get<bool>()))
                    continue;
                if (value.is_array()) {
                    int index = 0;
                    for (const Json& item : value)
                        multipart->append(textPart(name + QStringLiteral("[%1]").arg(index++), itemText(item)));
                    continue;
                }
                multipart->append(textPart(name, value.is_boolean() ? QStringLiteral("1") : models::strOr(value)));
            }
        }
        for (const auto& [name, list] : files) {
            for (const UploadFile& file : list)
                multipart->append(filePart(name, file));
        }
        return multipart;
    };
    co_return co_await sendForJson(std::move(plan));
}

namespace {

// The parameters of a binary answer: "a" = "qr", then the caller's query.
Json qrParams(const Json& query)
{
    Json params = Json::object();
    params["a"] = "qr";
    if (query.is_object()) {
        for (const auto& [key, value] : query.items())
            params[key] = value;
    }
    return params;
}

} // namespace

// Ends in an exception on each path. It is meant for outcomes that are not a 200, so the callers
// need no result from it.
QCoro::Task<> Api::refuseBinary(Outcome outcome)
{
    if (outcome.kind != Outcome::Kind::Answer)
        raiseFailure(outcome);
    const int status = outcome.status;
    // Only a 200 carries the file; another success holds none, whatever its body.
    if (status >= 200 && status <= 299)
        throw ApiException(status, QStringLiteral("download_failed"));
    // An error answer raises as any action's does (the 401 rule included).
    Reader ignore = [](Json&&) { return std::any(); }; // named: see sendForJson
    // Throws for any status left at this point, because those below 200 and above 299 are not
    // successes; the line after it is a backstop.
    co_await readAnswer(std::move(outcome), std::move(ignore));
    throw ApiException(status, QStringLiteral("download_failed"));
}

// Holds the whole answer in memory, so the limit for collected answers applies; bytesTo() is the
// way for larger files.
QCoro::Task<QByteArray> Api::bytes(Json query, int timeoutMs, CancelToken cancel)
{
    RequestPlan plan;
    plan.url = uri(qrParams(query));
    plan.follow = true;
    // The limit covers the head too: a server that accepts the connection and
    // never answers must not hold a QR image or a preview forever.
    plan.wholeMs = timeoutMs;
    plan.cancel = std::move(cancel);
    QPointer<Api> self(this);
    Outcome outcome = co_await send(std::move(plan));
    if (!self)
        throw ApiException(0, QStringLiteral("cancelled"), QStringLiteral("closed"));
    if (outcome.kind == Outcome::Kind::Answer && outcome.status == 200)
        co_return outcome.body;
    co_await refuseBinary(std::move(outcome));
    throw ApiException(0, QStringLiteral("download_failed"));
}

// Has no limit on the total time, only on the wait for the head and on silence between pieces, so
// a large file may take as long as it keeps moving. Returns the number of bytes written.
QCoro::Task<qint64> Api::bytesTo(Json query, QString filePath, DownloadOptions options, CancelToken cancel)
{
    RequestPlan plan;
    plan.url = uri(qrParams(query));
    plan.follow = true;
    plan.headMs = options.headMs;
    plan.chunkMs = options.chunkMs;
    plan.sinkPath = std::move(filePath);
    plan.progress = std::move(options.progress);
    plan.sinkMax = options.maxBytes;
    plan.cancel = std::move(cancel);
    QPointer<Api> self(this);
    Outcome outcome = co_await send(std::move(plan));
    if (!self)
        throw ApiException(0, QStringLiteral("cancelled"), QStringLiteral("closed"));
    if (outcome.kind == Outcome::Kind::Answer && outcome.status == 200)
        co_return outcome.written;
    co_await refuseBinary(std::move(outcome));
    throw ApiException(0, QStringLiteral("download_failed"));
}

// Fetches an address without the token, even on the service origin, and returns the final status
// after redirects. An error status such as 404 is a result here; only a failure below HTTP, a
// cancellation, a limit or a bad address throws.
QCoro::Task<int> Api::visit(QUrl address, int timeoutMs, CancelToken cancel)
{
    const QString s = scheme(address);
    if (!address.isValid() || address.host().isEmpty() || (s != QLatin1String("http") && s != QLatin1String("https")))
        throw ApiException(0, QStringLiteral("network"), QStringLiteral("unsupported address"));
    RequestPlan plan;
    plan.url = std::move(address);
    plan.follow = true;
    plan.anonymous = true;
    plan.wholeMs = timeoutMs;
    plan.cancel = std::move(cancel);
    const Outcome outcome = co_await send(std::move(plan));
    if (outcome.kind != Outcome::Kind::Answer)
        raiseFailure(outcome);
    co_return outcome.status;
}

QCoro::Task<qint64> Api::downloadTo(QString address, QString filePath, CancelToken cancel)
{
    return downloadTo(std::move(address), std::move(filePath), DownloadOptions{}, std::move(cancel));
}

QCoro::Task<qint64> Api::downloadTo(QString address, QString filePath, DownloadOptions options, CancelToken cancel)
{
    // Paths and old-host storage addresses are first moved to the service origin, where the
    // download carries the token; other addresses are fetched without it.
    const QUrl url(fileUrl(address), QUrl::StrictMode);
    const QString s = scheme(url);
    // Addresses come from messages; only the web is fetched, never a local
    // file or another scheme the network stack would also serve.
    if (!url.isValid() || url.host().isEmpty() || (s != QLatin1String("http") && s != QLatin1String("https")))
        throw ApiException(0, QStringLiteral("download_failed"), QStringLiteral("unsupported address"));
    RequestPlan plan;
    plan.url = url;
    plan.follow = true;
    plan.headMs = options.headMs;
    plan.chunkMs = options.chunkMs;
    plan.sinkPath = std::move(filePath);
    plan.progress = std::move(options.progress);
    plan.sinkMax = options.maxBytes;
    plan.cancel = std::move(cancel);
    const Outcome outcome = co_await send(std::move(plan));
    if (outcome.kind != Outcome::Kind::Answer)
        raiseFailure(outcome);
    // Unlike bytesTo(), this does not read the error body or apply the 401 rule, so a refused
    // download does not end the session.
    if (outcome.status != 200)
        throw ApiException(outcome.status, QStringLiteral("download_failed"));
    co_return outcome.written;
}
