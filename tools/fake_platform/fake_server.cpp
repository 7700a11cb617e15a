/*
 * Runs an HTTP/1.1 server and a web-socket server on the loopback address, giving clients scripted
 * answers over real sockets. FakeServer owns both listeners and wraps each accepted socket in a
 * connection object that buffers bytes, parses them and calls back into the server. An HTTP
 * request passes through parseHead, parseBody and record(), which logs it and picks an Answer by
 * fixed precedence; the connection then sends, delays, stalls or cuts that answer. A web-socket
 * connection shakes hands as the gate decides, then keeps its entry in m_links current. Handlers
 * and slots run in the middle of this work, so connections guard against vanishing under them.
 */
#include "fake_server.h"

#include "platform/clock.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <stdexcept>

namespace test {

namespace {

constexpr qsizetype kMaxHead = 64 * 1024;
constexpr qsizetype kMaxBody = 256 * 1024 * 1024;
constexpr qint64 kMaxWsPayload = 64 * 1024 * 1024;
// How long a link waits for the client's close frame before it cuts the TCP
// connection; protocol housekeeping, not something a test times.
constexpr int kWsCloseGraceMs = 1000;

struct Head {
    QByteArray method;
    QByteArray target;
    QByteArray version;
    HeaderList headers;
};

// NeedMore leaves the caller's buffer untouched, so parsing starts again from the first byte when
// more data arrives. Bad is final for the connection.
enum class Parse { NeedMore, Bad, Done };

// Reads a request head; on Done, `used` is the number of bytes it took.
Parse parseHead(const QByteArray& buf, Head& head, qsizetype& used)
{
    // For "GET /x HTTP/1.1\r\nA: b\r\n\r\n" the blank line is found at 21, so `used` becomes 25
    // and any body starts there.
    const qsizetype end = buf.indexOf("\r\n\r\n");
    // Without this limit a client that never sends the blank line would make the buffer grow
    // without end.
    if (end < 0)
        return buf.size() > kMaxHead ? Parse::Bad : Parse::NeedMore;
    if (end > kMaxHead)
        return Parse::Bad;
    QList<QByteArray> lines = buf.left(end).split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // Exactly three parts are required, so a doubled space in the request line yields an extra
    // empty item and is rejected.
    const QList<QByteArray> first = lines.front().split(' ');
    if (first.size() != 3 || first[0].isEmpty() || first[1].isEmpty() || !first[2].startsWith("HTTP/"))
        return Parse::Bad;
    head.method = first[0];
    head.target = first[1];
    head.version = first[2];
    head.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            return Parse::Bad;
        head.headers.emplace_back(lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed());
    }
    used = end + 4;
    return Parse::Done;
}

// Reads a body that starts at `from`: Content-Length or chunked. On Done,
// `end` is the offset just past it.
Parse parseBody(const QByteArray& buf, qsizetype from, const Head& head, QByteArray& body, qsizetype& end)
{
    const QByteArray te = headerValue(head.headers, "Transfer-Encoding").toLower();
    // Chunked encoding is tested first and so wins over a Content-Length sent along with it.
    if (te.contains("chunked")) {
        body.clear();
        qsizetype pos = from;
        // Each round takes one chunk. With `from` 0, "5\r\nhello\r\n0\r\n\r\n" moves `pos` to 3
        // after the size line and to 10 after the data; the zero chunk moves it to 13 and the
        // empty line sets `end` to 15.
        for (;;) {
            const qsizetype lineEnd = buf.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return Parse::NeedMore;
            QByteArray sizeText = buf.mid(pos, lineEnd - pos);
            // Chunk extensions follow a semicolon and are ignored; only the hexadecimal size
            // before it counts.
            if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0)
                sizeText.truncate(semi);
            bool ok = false;
            const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0 || body.size() + size > kMaxBody)
                return Parse::Bad;
            pos = lineEnd + 2;
            if (size == 0) {
                // Trailers, then an empty line.
                for (;;) {
                    const qsizetype e = buf.indexOf("\r\n", pos);
                    if (e < 0)
                        return Parse::NeedMore;
                    const bool blank = e == pos;
                    pos = e + 2;
                    if (blank) {
                        end = pos;
                        return Parse::Done;
                    }
                }
            }
            // The extra 2 is the line break after the chunk data, which has to be there before the
            // chunk is taken.
            if (buf.size() < pos + size + 2)
                return Parse::NeedMore;
            body += buf.mid(pos, size);
            if (buf.mid(pos + size, 2) != "\r\n")
                return Parse::Bad;
            pos += size + 2;
        }
    }
    const QByteArray lengthText = headerValue(head.headers, "Content-Length");
    // A request with neither header has a body of length 0 and is complete as soon as its head is.
    qint64 length = 0;
    if (!lengthText.isEmpty()) {
        bool ok = false;
        length = lengthText.toLongLong(&ok);
        if (!ok || length < 0 || length > kMaxBody)
            return Parse::Bad;
    }
    if (buf.size() - from < length)
        return Parse::NeedMore;
    body = buf.mid(from, length);
    end = from + length;
    return Parse::Done;
}

QString formDecode(QByteArray text)
{
    // Plus signs are turned into blanks before percent-decoding, so an encoded plus survives:
    // "a+b%2Bc" becomes "a b+c".
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

// Splits at the first question mark. "/app-api?a=x+y&b" gives path "/app-api", raw query "a=x+y&b"
// and the pairs (a, "x y") and (b, ""). Order and duplicates are kept, and empty items as in
// "a=1&&b=2" are dropped.
void splitTarget(const QByteArray& target, QString& path, QByteArray& rawQuery, QueryList& query)
{
    const qsizetype q = target.indexOf('?');
    const QByteArray rawPath = q < 0 ? target : target.left(q);
    rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    // The path is only percent-decoded, since a plus sign stands for a blank in form-encoded
    // queries but not in paths.
    path = QUrl::fromPercentEncoding(rawPath);
    query.clear();
    for (const QByteArray& item : rawQuery.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        if (eq < 0)
            query.emplace_back(formDecode(item), QString());
        else
            query.emplace_back(formDecode(item.left(eq)), formDecode(item.mid(eq + 1)));
    }
}

// The first match wins when a key is repeated. A key given without a value yields an empty string,
// which differs from the nullopt of an absent key.
std::optional<QString> findQuery(const QueryList& query, QStringView key)
{
    for (const auto& [k, v] : query) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // Codes outside the table still get a non-empty phrase, so tests can answer with any status.
    default: return "Status";
    }
}

QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
}

// Value of a parameter of a header such as Content-Disposition, quoted or not.
std::optional<QByteArray> headerParam(const QByteArray& header, QByteArrayView name)
{
    // Starting at the first semicolon skips the main value. In `form-data; name="a;b";
    // filename=x.txt`, asking for "name" gives a;b and asking for "filename" gives x.txt.
    qsizetype pos = header.indexOf(';');
    while (pos >= 0 && pos < header.size()) {
        ++pos;
        while (pos < header.size() && (header[pos] == ' ' || header[pos] == '\t'))
            ++pos;
        const qsizetype eq = header.indexOf('=', pos);
        if (eq < 0)
            return std::nullopt;
        const QByteArray key = header.mid(pos, eq - pos).trimmed().toLower();
        pos = eq + 1;
        QByteArray value;
        if (pos < header.size() && header[pos] == '"') {
            ++pos;
            // A quoted value is read character by character up to its closing quote, so semicolons
            // inside it do not end it. A backslash makes the next character literal, which lets a
            // value contain a quote.
            while (pos < header.size() && header[pos] != '"') {
                if (header[pos] == '\\' && pos + 1 < header.size())
                    ++pos;
                value += header[pos];
                ++pos;
            }
            ++pos; // closing quote
            pos = header.indexOf(';', pos);
        } else {
            const qsizetype semi = header.indexOf(';', pos);
            value = header.mid(pos, semi < 0 ? -1 : semi - pos).trimmed();
            // After the last parameter `semi` is -1, which ends the loop.
            pos = semi;
        }
        if (key == QByteArray(name.data(), name.size()).toLower())
            return value;
    }
    return std::nullopt;
}

} // namespace

// ---------------------------------------------------------------------------
// Records

QByteArray headerValue(const HeaderList& headers, QByteArrayView name)
{
    for (const auto& [k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return {};
}

bool Request::hasHeader(QByteArrayView name) const
{
    for (const auto& kv : headers) {
        if (kv.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<QString> Request::queryValue(QStringView key) const { return findQuery(query, key); }

// The scheme is matched in any letter case, so "bearer abc" gives "abc". A missing header or
// another scheme such as Basic gives an empty string.
QString Request::bearer() const
{
    const QByteArray auth = header("Authorization");
    if (auth.size() < 7 || auth.left(7).compare("Bearer ", Qt::CaseInsensitive) != 0)
        return {};
    return QString::fromUtf8(auth.mid(7).trimmed());
}

// The last argument turns parse exceptions off, so a malformed body gives a discarded value that
// the caller can test for.
Json Request::json() const { return Json::parse(body.begin(), body.end(), nullptr, false); }

std::optional<std::vector<MultipartPart>> Request::parts() const
{
    return parseMultipart(body, header("Content-Type"));
}

std::optional<QString> WsLink::queryValue(QStringView key) const { return findQuery(query, key); }

Json WsFrame::json() const { return Json::parse(data.begin(), data.end(), nullptr, false); }

// Either every part is returned or nothing is: a wrong content type, a missing boundary or a
// malformed part gives nullopt. The first delimiter may open the body or follow a preamble.
std::optional<std::vector<MultipartPart>> parseMultipart(const QByteArray& body, const QByteArray& contentType)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/"))
        return std::nullopt;
    const std::optional<QByteArray> boundary = headerParam(contentType, "boundary");
    if (!boundary || boundary->isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + *boundary;
    qsizetype pos = 0;
    if (!body.startsWith(delimiter)) {
        pos = body.indexOf("\r\n" + delimiter); // a preamble may come first
        if (pos < 0)
            return std::nullopt;
        // Skips the line break so that `pos` stands on the delimiter itself, which the loop
        // expects at the start of every round.
        pos += 2;
    }
    std::vector<MultipartPart> parts;
    for (;;) {
        pos += delimiter.size();
        // Two dashes right after a delimiter mark the closing one. Whatever follows it is ignored.
        if (body.mid(pos, 2) == "--")
            return parts;
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        // The line break before a delimiter belongs to the delimiter, not to the part, so it is
        // searched for together with it and left out of the data.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            return std::nullopt;
        MultipartPart part;
        qsizetype dataStart;
        if (body.mid(pos, 2) == "\r\n") { // a part without headers
            dataStart = pos + 2;
        } else {
            if (headEnd < 0 || headEnd > next)
                return std::nullopt;
            for (const QByteArray& line : body.mid(pos, headEnd - pos).split('\n')) {
                const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
                const qsizetype colon = l.indexOf(':');
                if (colon <= 0)
                    return std::nullopt;
                part.headers.emplace_back(l.left(colon).trimmed(), l.mid(colon + 1).trimmed());
            }
            dataStart = headEnd + 4;
        }
        const QByteArray disposition = headerValue(part.headers, "Content-Disposition");
        part.name = headerParam(disposition, "name").value_or(QByteArray());
        // Stays unset when the header has no filename, so a plain field can be told from a file
        // with an empty name.
        part.filename = headerParam(disposition, "filename");
        part.contentType = headerValue(part.headers, "Content-Type");
        part.data = body.mid(dataStart, next - dataStart);
        parts.push_back(std::move(part));
        // Steps over the line break to the delimiter that ended this part and starts the next one.
        pos = next + 2;
    }
}

// ---------------------------------------------------------------------------
// Answers

Answer Answer::json(const Json& body, int status)
{
    return raw(QByteArray::fromStdString(body.dump()), status, "application/json");
}

// With an empty `contentType` no Content-Type header is added at all, which empty() relies on.
Answer Answer::raw(QByteArray body, int status, QByteArray contentType)
{
    Answer a;
    a.status = status;
    a.body = std::move(body);
    if (!contentType.isEmpty())
        a.headers.emplace_back("Content-Type", std::move(contentType));
    return a;
}

// The "message" key is left out of the JSON unless a message is given; it is never sent as null.
Answer Answer::error(int status, const QString& code, std::optional<QString> message)
{
    Json body = {{"error", code.toStdString()}};
    if (message)
        body["message"] = message->toStdString();
    return json(body, status);
}

Answer Answer::empty(int status) { return raw({}, status, {}); }

Answer Answer::redirect(int status, const QByteArray& location)
{
    return empty(status).withHeader("Location", location);
}

// The connection never answers such a request and stays busy, so the client sees an open socket
// with no response. A delay set with after() has no effect on it.
Answer Answer::stall()
{
    Answer a;
    a.kind = Kind::StallBeforeHead;
    return a;
}

// The socket is aborted without a response, after the delay if after() set one.
Answer Answer::drop()
{
    Answer a;
    a.kind = Kind::Drop;
    return a;
}

// This and the modifiers below return a changed copy and leave the original alone, so they can be
// chained, as in Answer::json(body).after(200).closeAfter(10).
Answer Answer::after(int ms) const
{
    Answer a = *this;
    a.delayMs = ms;
    return a;
}

Answer Answer::withHeader(QByteArray name, QByteArray value) const
{
    Answer a = *this;
    a.headers.emplace_back(std::move(name), std::move(value));
    return a;
}

// Sends the head and the first `bytes` of the body, then waits `pause` milliseconds before the
// rest; a negative pause never resumes. It sets the same fields as closeAfter, so whichever is
// called last wins. A body no longer than `bytes` goes out whole, without a pause.
Answer Answer::stallAfter(qsizetype bytes, int pause) const
{
    Answer a = *this;
    a.partBytes = bytes;
    a.pauseMs = pause;
    a.closeAfterPart = false;
    return a;
}

// The head still announces the full length, so the client can tell that the body was cut short.
// With `bytes` at or above the body size all of it is sent, and the connection closes all the
// same.
Answer Answer::closeAfter(qsizetype bytes) const
{
    Answer a = *this;
    a.partBytes = bytes;
    a.pauseMs = 0;
    a.closeAfterPart = true;
    return a;
}

// Announces a length other than the real one. A body of 10 bytes declared as 100 sends
// "Content-Length: 100", then the 10 bytes, then closes.
Answer Answer::withDeclaredLength(qint64 length) const
{
    Answer a = *this;
    a.declaredLength = length;
    return a;
}

// Without a length only the end of the connection tells the client where the body ends, so send()
// closes after it.
Answer Answer::withoutContentLength() const
{
    Answer a = *this;
    a.noContentLength = true;
    return a;
}

// ---------------------------------------------------------------------------
// One HTTP/1.1 connection: requests are read and answered one after another
// (keep-alive); bytes of a following request wait while one is unanswered.

class HttpConnection final : public QObject {
public:
    HttpConnection(FakeServer* server, QTcpSocket* socket, int id)
        : QObject(server), m_server(server), m_socket(socket), m_id(id)
    {
        // Makes the socket a child of this object, so that deleting the connection deletes its
        // socket too.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { onGone(); });
        // Bytes that came in before the signal was connected may not trigger readyRead again. The
        // queued call picks them up once construction is over.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, [this] { onReadyRead(); }, Qt::QueuedConnection);
    }

    // Ends the connection at once, without touching the server again.
    void shutdown()
    {
        // Signals are disconnected first because abort() emits disconnected, which would otherwise
        // run onGone during teardown.
        m_socket->disconnect(this);
        m_socket->abort();
    }

    // Counts delayed, paused and stalled answers alike. It turns false once this side starts
    // closing or the client has gone.
    bool awaitingAnswer() const { return m_busy && !m_closing; }
    bool isOpen() const { return !m_gone; }

private:
    void onReadyRead()
    {
        if (m_closing || m_gone)
            return;
        // Bytes are collected even while a request is unanswered; processNext then returns at once
        // and complete() comes back to them later.
        m_buffer += m_socket->readAll();
        processNext();
    }

    void onGone()
    {
        if (m_gone)
            return;
        m_gone = true;
        m_busy = false;
        // Deletion is deferred because this can run inside a call made by the connection itself,
        // such as abort().
        deleteLater();
    }

    // Takes at most one request from the buffer and starts its answer. It does nothing while an
    // earlier request is unanswered, which keeps the answers in request order.
    void processNext()
    {
        if (m_busy || m_closing || m_gone)
            return;
        Head head;
        qsizetype used = 0;
        const Parse h = parseHead(m_buffer, head, used);
        if (h == Parse::NeedMore)
            return;
        QByteArray body;
        qsizetype end = 0;
        const Parse b = h == Parse::Bad ? Parse::Bad : parseBody(m_buffer, used, head, body, end);
        if (b == Parse::NeedMore)
            return;
        if (b == Parse::Bad) {
            m_busy = true;
            // The previous request may have been a HEAD; without this reset the error would go out
            // without its body.
            m_isHead = false;
            // Always closes, since after a malformed request there is no telling where the next
            // one begins.
            send(Answer::error(400, QStringLiteral("bad_request")), true);
            return;
        }
        // Removed before the answer is made, so that the buffer already starts with the following
        // request when complete() looks at it.
        m_buffer.remove(0, end);

        Request request;
        request.connection = m_id;
        request.method = head.method;
        request.target = head.target;
        splitTarget(head.target, request.path, request.rawQuery, request.query);
        request.headers = head.headers;
        request.body = std::move(body);
        // Only this path carries an action, taken from the query key "a". Without that key the
        // action is an empty string, which can still be scripted or handled.
        if (request.path == QLatin1String("/app-api"))
            request.action = findQuery(request.query, u"a").value_or(QString());

        const QByteArray connHeader = request.header("Connection").toLower();
        // HTTP/1.0 closes by default and needs an explicit keep-alive; later versions stay open
        // unless the client asks to close.
        const bool clientCloses = connHeader.contains("close")
                                  || (head.version == "HTTP/1.0" && !connHeader.contains("keep-alive"));
        m_isHead = request.method == "HEAD";
        m_busy = true;

        // record() emits a signal and runs handlers, which may delete this object or let the
        // client's disconnect be processed. The guard is checked before any member is touched
        // again.
        QPointer<HttpConnection> self(this);
        const Answer answer = m_server->record(std::move(request));
        if (!self || m_gone)
            return;
        switch (answer.kind) {
        case Answer::Kind::StallBeforeHead:
            return; // stays busy: the head never comes
        case Answer::Kind::Drop:
            later(answer.delayMs, [this] {
                m_closing = true;
                m_socket->abort();
            });
            return;
        case Answer::Kind::Respond:
            // The answer is captured by value because the local one is gone by the time a delayed
            // callback runs.
            later(answer.delayMs, [this, answer, clientCloses] { send(answer, clientCloses); });
            return;
        }
    }

    // A delay of zero or less runs the callback before returning, so an undelayed answer is
    // written within the same call. Longer delays go through the server's clock, with this object
    // as their context.
    void later(int ms, std::function<void()> fn)
    {
        if (ms <= 0)
            fn();
        else
            m_server->schedule(ms, this, std::move(fn));
    }

    void send(const Answer& answer, bool clientCloses)
    {
        if (m_gone)
            return;
        const bool lengthDiffers = answer.declaredLength && *answer.declaredLength != answer.body.size();
        // The connection may stay open only if the announced length matches the bytes really sent;
        // otherwise the client would take the next response for part of this body, or the reverse.
        const bool close = clientCloses || answer.noContentLength || answer.closeAfterPart || lengthDiffers;
        QByteArray head = statusLine(answer.status);
        for (const auto& [name, value] : answer.headers)
            head += name + ": " + value + "\r\n";
        if (!answer.noContentLength)
            head += "Content-Length: " + QByteArray::number(answer.declaredLength.value_or(answer.body.size())) + "\r\n";
        head += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
        head += "\r\n";
        // A HEAD answer keeps the Content-Length of the full body but sends none of it. As the
        // body is then empty, partial sending does not apply either.
        const QByteArray body = m_isHead ? QByteArray() : answer.body;

        if (answer.partBytes && *answer.partBytes < body.size()) {
            m_socket->write(head + body.left(*answer.partBytes));
            // Returning without complete() leaves the connection busy, so it counts as pending and
            // later requests on it wait.
            if (answer.pauseMs < 0 && !answer.closeAfterPart)
                return; // paused for good
            const QByteArray rest = body.mid(*answer.partBytes);
            later(answer.pauseMs, [this, rest, close, cut = answer.closeAfterPart] {
                if (m_gone)
                    return;
                if (cut) {
                    m_closing = true;
                    // Unlike abort(), this lets bytes already written reach the client first, so
                    // it really receives the first part.
                    m_socket->disconnectFromHost();
                    return;
                }
                m_socket->write(rest);
                complete(close);
            });
            return;
        }
        m_socket->write(head + body);
        complete(close);
    }

    // Every fully sent answer ends here. Either the connection closes, or it becomes free for the
    // next request.
    void complete(bool close)
    {
        if (close) {
            m_closing = true;
            m_socket->disconnectFromHost();
            return;
        }
        m_busy = false;
        // A request that arrived early gets no further readyRead, so it has to be started from
        // here. Queuing the call avoids nesting one request inside another when a client sends
        // many at once.
        if (!m_buffer.isEmpty())
            QMetaObject::invokeMethod(this, [this] { processNext(); }, Qt::QueuedConnection);
    }

    FakeServer* m_server;
    QTcpSocket* m_socket;
    int m_id;
    // Bytes received but not yet taken by a complete request.
    QByteArray m_buffer;
    // Set from the moment a request is taken until its answer is fully sent. A stalled answer
    // never clears it.
    bool m_busy = false;
    // Set once this side ends the connection; from then on incoming bytes are not read.
    bool m_closing = false;
    bool m_gone = false;
    bool m_isHead = false;
};

// ---------------------------------------------------------------------------
// One web-socket link, server side of RFC 6455.

class WsConnection final : public QObject {
public:
    WsConnection(FakeServer* server, QTcpSocket* socket) : QObject(server), m_server(server), m_socket(socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { onGone(); });
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, [this] { onReadyRead(); }, Qt::QueuedConnection);
    }

    void shutdown()
    {
        m_socket->disconnect(this);
        m_socket->abort();
    }

    // Writes one unfragmented, unmasked frame. True means it was handed to the socket, not that
    // the client got it. Outside the Open phase nothing is written and false is returned.
    bool sendFrame(int opcode, const QByteArray& payload)
    {
        if (m_phase != Phase::Open)
            return false;
        QByteArray frame;
        // The high bit marks the frame as the last of its message; the low four bits hold the
        // opcode.
        frame += char(0x80 | opcode);
        const qint64 n = payload.size();
        // Lengths up to 125 fit in one byte, up to 65535 take the marker 126 and two bytes, and
        // anything longer takes 127 and eight, high byte first. A payload of 300 bytes is written
        // as 126, 0x01, 0x2C.
        if (n < 126) {
            frame += char(n);
        } else if (n <= 0xFFFF) {
            frame += char(126);
            frame += char((n >> 8) & 0xFF);
            frame += char(n & 0xFF);
        } else {
            frame += char(127);
            for (int shift = 56; shift >= 0; shift -= 8)
                frame += char((n >> shift) & 0xFF);
        }
        frame += payload;
        m_socket->write(frame);
        return true;
    }

    // Starts an orderly close. Only an open link reacts, so a second call changes nothing.
    void close(int code, const QString& reason)
    {
        if (m_phase != Phase::Open)
            return;
        // Has to come before the phase change, because sendFrame refuses to write in any phase but
        // Open.
        sendClose(code, reason.toUtf8());
        record().state = WsLink::State::Closing;
        record().serverCloseCode = code;
        m_phase = Phase::Closing;
        // Uses a real timer instead of the server's schedule(), so the socket is cut even when a
        // test's clock stands still. If the client answers in time, the timer ends with this
        // object.
        QTimer::singleShot(kWsCloseGraceMs, this, [this] { m_socket->abort(); });
    }

    // Cuts the link without a close frame. abort() leads to onGone, which updates the record and
    // emits linkClosed if the link had been open.
    void drop()
    {
        m_phase = Phase::Done;
        m_socket->abort();
    }

private:
    // Handshake waits for the request head; Stalled means it was read but will never be answered.
    // Closing still reads frames, to catch the client's close, while Done discards all input.
    enum class Phase { Handshake, Stalled, Open, Closing, Done };

    // Looks the entry up by index every time: a link's id is its position in m_links. Valid only
    // once handshake() has set m_linkId.
    WsLink& record() { return m_server->m_links[std::size_t(m_linkId)]; }

    void onReadyRead()
    {
        m_buffer += m_socket->readAll();
        if (m_phase == Phase::Handshake)
            handshake();
        // Not an else branch, because the client's first frames may have arrived together with the
        // end of its handshake.
        if (m_phase == Phase::Open || m_phase == Phase::Closing)
            readFrames();
        // Keeps bytes nobody will read from piling up.
        if (m_phase == Phase::Stalled || m_phase == Phase::Done)
            m_buffer.clear();
    }

    void onGone()
    {
        if (m_gone)
            return;
        m_gone = true;
        // A client that left before sending a full head has no entry to update.
        if (m_linkId >= 0) {
            WsLink& link = record();
            const bool wasOpen = link.state == WsLink::State::Open || link.state == WsLink::State::Closing;
            // A link that never opened ends as Refused, and only one that did open emits
            // linkClosed.
            if (link.state != WsLink::State::Refused)
                link.state = wasOpen ? WsLink::State::Closed : WsLink::State::Refused;
            m_phase = Phase::Done;
            if (wasOpen)
                emit m_server->linkClosed(m_linkId);
        }
        deleteLater();
    }

    void refuse(int status)
    {
        m_socket->write(statusLine(status) + "Content-Length: 0\r\nConnection: close\r\n\r\n");
        m_socket->disconnectFromHost();
    }

    void handshake()
    {
        Head head;
        qsizetype used = 0;
        const Parse p = parseHead(m_buffer, head, used);
        if (p == Parse::NeedMore)
            return;
        if (p == Parse::Bad) {
            m_phase = Phase::Done;
            refuse(400);
            return;
        }
        m_buffer.remove(0, used);

        WsLink link;
        // The id must equal the index the entry is about to get, as record() depends on it.
        // Refused attempts are stored as well and use up an id.
        link.id = int(m_server->m_links.size());
        splitTarget(head.target, link.path, link.rawQuery, link.query);
        link.headers = head.headers;
        link.attemptedAtMs = m_server->nowMs();
        m_linkId = link.id;
        m_server->m_links.push_back(std::move(link));
        m_server->m_wsConns[m_linkId] = this;

        // The gate is outside code and may delete this connection, so the guard is checked before
        // the decision is acted on.
        QPointer<WsConnection> self(this);
        const WsDecision decision = m_server->decide(record());
        if (!self)
            return;
        const QByteArray key = record().header("Sec-WebSocket-Key");
        const bool upgrade = record().header("Upgrade").toLower().contains("websocket");
        switch (decision.kind) {
        case WsDecision::Kind::Accept:
            // Even an accepted link has to be a valid upgrade request; otherwise it is refused
            // with status 400.
            if (head.method != "GET" || !upgrade || key.isEmpty()
                || record().header("Sec-WebSocket-Version") != "13") {
                record().state = WsLink::State::Refused;
                m_phase = Phase::Done;
                refuse(400);
                break;
            }
            // RFC 6455 has the server prove it understood the request: the client's key joined
            // with a fixed identifier, hashed with SHA-1 and written in base64.
            m_socket->write(statusLine(101) + "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
                            + QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                       QCryptographicHash::Sha1)
                                  .toBase64()
                            + "\r\n\r\n");
            record().state = WsLink::State::Open;
            m_phase = Phase::Open;
            break;
        case WsDecision::Kind::HttpStatus:
            record().state = WsLink::State::Refused;
            m_phase = Phase::Done;
            refuse(decision.status);
            break;
        case WsDecision::Kind::CloseSocket:
            // Set before abort(), which can run onGone right away; the state then stays Refused
            // and no linkClosed is emitted.
            record().state = WsLink::State::Refused;
            m_phase = Phase::Done;
            m_socket->abort();
            break;
        case WsDecision::Kind::NeverUpgrade:
            m_phase = Phase::Stalled;
            break;
        }
        // Both values are copied before the signal, since a slot may delete this object or change
        // its phase.
        const int id = m_linkId;
        const bool opened = m_phase == Phase::Open;
        // Emitted for every outcome, and before linkOpened for a link that opened.
        emit m_server->linkAttempted(id);
        if (opened && self)
            emit m_server->linkOpened(id);
    }

    // Code 1000 becomes the bytes 0x03 0xE8. A code of 0 sends an empty payload, and the reason is
    // then dropped.
    void sendClose(int code, const QByteArray& reason)
    {
        QByteArray payload;
        if (code > 0) {
            payload += char((code >> 8) & 0xFF);
            payload += char(code & 0xFF);
            // Control frames carry at most 125 bytes, of which the code takes two.
            payload += reason.left(123);
        }
        sendFrame(0x8, payload);
    }

    // The close frame is sent only if the link is still Open; after our own close it is skipped
    // and just the disconnect remains.
    void failProtocol(int code)
    {
        sendClose(code, {});
        m_phase = Phase::Done;
        m_socket->disconnectFromHost();
    }

    // Handles every complete frame in the buffer and leaves an incomplete one for the next call. A
    // masked frame with 5 bytes of data has second byte 0x85 and takes 2 + 4 + 5 = 11 bytes.
    void readFrames()
    {
        QPointer<WsConnection> self(this);
        // Handling a frame can emit a signal whose slot closes or deletes this link, so both
        // conditions are checked again each time round.
        while (self && (m_phase == Phase::Open || m_phase == Phase::Closing)) {
            if (m_buffer.size() < 2)
                return;
            const auto b0 = quint8(m_buffer[0]);
            const auto b1 = quint8(m_buffer[1]);
            const bool fin = b0 & 0x80;
            const int opcode = b0 & 0x0F;
            qsizetype pos = 2;
            qint64 length = b1 & 0x7F;
            if (length == 126) {
                if (m_buffer.size() < 4)
                    return;
                length = qFromBigEndian<quint16>(m_buffer.constData() + 2);
                pos = 4;
            } else if (length == 127) {
                if (m_buffer.size() < 10)
                    return;
                length = qint64(qFromBigEndian<quint64>(m_buffer.constData() + 2));
                pos = 10;
            }
            if ((b0 & 0x70) != 0 || !(b1 & 0x80)) { // extensions or an unmasked client frame
                failProtocol(1002);
                return;
            }
            // The eight-byte length is unsigned on the wire, so one with its top bit set turns
            // negative here.
            if (length < 0 || length > kMaxWsPayload) {
                failProtocol(1009);
                return;
            }
            if (m_buffer.size() < pos + 4 + length)
                return;
            const QByteArray mask = m_buffer.mid(pos, 4);
            QByteArray payload = m_buffer.mid(pos + 4, length);
            // The four mask bytes repeat over the payload, and the same XOR that the client
            // applied undoes it.
            for (qsizetype i = 0; i < payload.size(); ++i)
                payload[i] = char(payload[i] ^ mask[i % 4]);
            // Removed before handling, so that a slot which lets more data be read does not meet
            // the same frame again.
            m_buffer.remove(0, pos + 4 + length);
            handleFrame(fin, opcode, std::move(payload));
        }
    }

    // Fragments of one message are joined in m_fragment and delivered once the last arrives.
    // Control frames leave that state alone, so a ping may come between two fragments.
    void handleFrame(bool fin, int opcode, QByteArray payload)
    {
        switch (opcode) {
        case 0x0: // continuation
            if (m_fragmentOpcode == 0) {
                failProtocol(1002);
                return;
            }
            m_fragment += payload;
            if (fin) {
                deliver(m_fragmentOpcode == 0x1, std::exchange(m_fragment, {}));
                m_fragmentOpcode = 0;
            }
            return;
        case 0x1:
        case 0x2:
            // A new message must not begin while an earlier one is unfinished.
            if (m_fragmentOpcode != 0) {
                failProtocol(1002);
                return;
            }
            if (fin) {
                deliver(opcode == 0x1, std::move(payload));
            } else {
                m_fragmentOpcode = opcode;
                m_fragment = std::move(payload);
            }
            return;
        case 0x8: {
            WsLink& link = record();
            // The code is optional in a close frame. Without one the field stays unset and the
            // echo below is empty too.
            if (payload.size() >= 2) {
                link.clientCloseCode = qFromBigEndian<quint16>(payload.constData());
                link.clientCloseReason = QString::fromUtf8(payload.mid(2));
            }
            if (m_phase == Phase::Open) // echo the code, as the protocol asks
                sendClose(link.clientCloseCode.value_or(0), {});
            m_phase = Phase::Done;
            m_socket->disconnectFromHost();
            return;
        }
        case 0x9:
            // Pings are counted even for a deaf link; deafness only withholds the pong, which lets
            // a test imitate a dead peer.
            ++record().pings;
            if (!record().deaf)
                sendFrame(0xA, payload);
            return;
        case 0xA:
            return;
        default:
            failProtocol(1002);
            return;
        }
    }

    void deliver(bool text, QByteArray data)
    {
        if (m_phase != Phase::Open)
            return; // data after our close frame is discarded
        WsLink& link = record();
        link.frames.push_back(WsFrame{text, std::move(data)});
        // The second argument is the index of the new frame in link.frames, so a slot can fetch
        // exactly that frame.
        emit m_server->frameReceived(m_linkId, int(link.frames.size()) - 1);
    }

    FakeServer* m_server;
    QTcpSocket* m_socket;
    // Stays -1 until the handshake has been read and the link has its entry.
    int m_linkId = -1;
    Phase m_phase = Phase::Handshake;
    bool m_gone = false;
    QByteArray m_buffer;
    QByteArray m_fragment;
    // Opcode of the message being joined, or 0 when there is none; 0 is free for this because it
    // marks a continuation and cannot start a message.
    int m_fragmentOpcode = 0;
};

// ---------------------------------------------------------------------------
// The server

FakeServer::FakeServer(quint16 httpPort, quint16 wsPort, QObject* parent) : QObject(parent)
{
    m_http = new QTcpServer(this);
    m_ws = new QTcpServer(this);
    if (!m_http->listen(QHostAddress::LocalHost, httpPort))
        throw std::runtime_error("fake server: cannot listen for HTTP: " + m_http->errorString().toStdString());
    if (!m_ws->listen(QHostAddress::LocalHost, wsPort))
        throw std::runtime_error("fake server: cannot listen for web sockets: " + m_ws->errorString().toStdString());
    connect(m_http, &QTcpServer::newConnection, this, &FakeServer::onHttpConnection);
    connect(m_ws, &QTcpServer::newConnection, this, &FakeServer::onWsConnection);
}

FakeServer::~FakeServer()
{
    // Stalled and paused answers hold sockets and scheduled callbacks; end
    // them here, while the server is still whole, so nothing calls back into
    // a half-destroyed object.
    for (auto& conn : m_httpConns) {
        if (conn) {
            conn->shutdown();
            delete conn.data();
        }
    }
    // Covers connections still in their handshake too, which m_wsConns does not know yet.
    for (auto& conn : m_wsAll) {
        if (conn) {
            conn->shutdown();
            delete conn.data();
        }
    }
    m_http->close();
    m_ws->close();
}

QString FakeServer::origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(httpPort()); }

QUrl FakeServer::url(const QString& pathAndQuery) const { return QUrl(origin() + pathAndQuery); }

QString FakeServer::wsUrl() const { return QStringLiteral("ws://127.0.0.1:%1/ws").arg(wsPort()); }

quint16 FakeServer::httpPort() const { return m_http->serverPort(); }

quint16 FakeServer::wsPort() const { return m_ws->serverPort(); }

void FakeServer::on(const QString& action, Handler handler) { m_handlers.insert(action, std::move(handler)); }

// One-shot answers queue up per action and are used once each, in the order they were added.
void FakeServer::script(const QString& action, Answer answer) { m_oneShot[action].push_back(std::move(answer)); }

void FakeServer::scriptSticky(const QString& action, Answer answer) { m_sticky.insert(action, std::move(answer)); }

// Handlers, the override, routes and files stay in place.
void FakeServer::clearScripts()
{
    m_oneShot.clear();
    m_sticky.clear();
}

// The override sees every request first and may return nullopt to let the normal lookup go on. An
// empty function switches it off.
void FakeServer::setOverride(Override override) { m_override = std::move(override); }

void FakeServer::route(const QString& path, Answer answer) { m_routes[path] = std::move(answer); }

void FakeServer::removeRoute(const QString& path) { m_routes.erase(path); }

void FakeServer::putFile(const QString& path, QByteArray bytes, QByteArray contentType, HeaderList extraHeaders,
                         int status)
{
    m_files[path] = FileEntry{std::move(bytes), std::move(contentType), std::move(extraHeaders), status};
}

void FakeServer::removeFile(const QString& path) { m_files.erase(path); }

std::vector<Request> FakeServer::requestsFor(const QString& action) const
{
    std::vector<Request> out;
    for (const Request& r : m_requests) {
        if (r.path == QLatin1String("/app-api") && r.action == action)
            out.push_back(r);
    }
    return out;
}

int FakeServer::countFor(const QString& action) const { return int(requestsFor(action).size()); }

int FakeServer::pendingAnswers() const
{
    int n = 0;
    for (const auto& conn : m_httpConns) {
        if (conn && conn->awaitingAnswer())
            ++n;
    }
    return n;
}

int FakeServer::openHttpConnections() const
{
    int n = 0;
    for (const auto& conn : m_httpConns) {
        if (conn && conn->isOpen())
            ++n;
    }
    return n;
}

void FakeServer::setWsGate(WsGate gate) { m_wsGate = std::move(gate); }

// Replaces any gate set before with one that gives the same decision to every link.
void FakeServer::setWsDecision(WsDecision decision)
{
    m_wsGate = [decision](const WsLink&) { return decision; };
}

// Returns a copy, so frames or state changes that come later do not show in it.
WsLink FakeServer::link(int id) const { return m_links.at(std::size_t(id)); }

std::vector<int> FakeServer::openLinks() const
{
    std::vector<int> out;
    for (const WsLink& l : m_links) {
        if (l.isOpen())
            out.push_back(l.id);
    }
    return out;
}

// Gives null for an unknown id and for a connection that has been deleted, while its record in
// m_links remains.
WsConnection* FakeServer::liveWs(int id) const
{
    const auto it = m_wsConns.find(id);
    return it == m_wsConns.end() ? nullptr : it->second.data();
}

bool FakeServer::push(int id, const Json& message) { return pushText(id, QByteArray::fromStdString(message.dump())); }

// False when the link is unknown, gone, not yet open or already closing.
bool FakeServer::pushText(int id, const QByteArray& text)
{
    WsConnection* c = liveWs(id);
    return c && c->sendFrame(0x1, text);
}

bool FakeServer::pushBinary(int id, const QByteArray& bytes)
{
    WsConnection* c = liveWs(id);
    return c && c->sendFrame(0x2, bytes);
}

// Returns how many links the message was written to.
int FakeServer::pushAll(const Json& message)
{
    int n = 0;
    for (int id : openLinks())
        n += push(id, message) ? 1 : 0;
    return n;
}

void FakeServer::closeLink(int id, int code, const QString& reason)
{
    if (WsConnection* c = liveWs(id))
        c->close(code, reason);
}

void FakeServer::closeAllLinks(int code, const QString& reason)
{
    for (int id : openLinks())
        closeLink(id, code, reason);
}

void FakeServer::dropLink(int id)
{
    if (WsConnection* c = liveWs(id))
        c->drop();
}

void FakeServer::setDeaf(int id, bool deaf)
{
    if (id >= 0 && std::size_t(id) < m_links.size())
        m_links[std::size_t(id)].deaf = deaf;
}

void FakeServer::onHttpConnection()
{
    // Drops entries whose connections have deleted themselves since the last call, so the list
    // does not keep growing.
    std::erase_if(m_httpConns, [](const QPointer<HttpConnection>& c) { return c.isNull(); });
    while (QTcpSocket* socket = m_http->nextPendingConnection())
        m_httpConns.emplace_back(new HttpConnection(this, socket, m_nextConnection++));
}

void FakeServer::onWsConnection()
{
    std::erase_if(m_wsAll, [](const QPointer<WsConnection>& c) { return c.isNull(); });
    while (QTcpSocket* socket = m_ws->nextPendingConnection())
        m_wsAll.emplace_back(new WsConnection(this, socket));
}

Answer FakeServer::record(Request request)
{
    request.seq = m_nextSeq++;
    request.atMs = nowMs();
    const int seq = request.seq;
    // Logged before the signal and the handler run, so both can already find this request in the
    // log.
    m_requests.push_back(request);
    // Emitted before the answer is chosen, so a directly connected slot can still script the
    // answer to this very request. It lies outside the try block, which covers only the choice of
    // the answer.
    emit requestReceived(seq);
    try {
        return answerFor(request);
    } catch (const std::exception& e) {
        qWarning("fake server: the handler of \"%s\" threw: %s", qPrintable(request.action), e.what());
        return Answer::error(500, QStringLiteral("handler_failed"));
    }
}

// Precedence is override, then path lookup for anything outside /app-api, then one-shot, sticky
// and handler. With A and B scripted and S sticky for one action, the answers run A, B, S, S and
// so on.
Answer FakeServer::answerFor(const Request& request)
{
    if (m_override) {
        if (std::optional<Answer> a = m_override(request))
            return *a;
    }
    if (request.path != QLatin1String("/app-api"))
        return answerForPath(request);
    // A used-up queue stays in the map, hence the check for emptiness.
    if (auto it = m_oneShot.find(request.action); it != m_oneShot.end() && !it->empty()) {
        Answer a = std::move(it->front());
        it->pop_front();
        return a;
    }
    if (auto it = m_sticky.constFind(request.action); it != m_sticky.constEnd())
        return *it;
    if (auto it = m_handlers.constFind(request.action); it != m_handlers.constEnd())
        return (*it)(request);
    return Answer::error(404, QStringLiteral("unknown_action"));
}

Answer FakeServer::answerForPath(const Request& request)
{
    // A route hides a file stored under the same path.
    if (auto it = m_routes.find(request.path); it != m_routes.end())
        return it->second;
    if (auto it = m_files.find(request.path); it != m_files.end()) {
        const FileEntry& f = it->second;
        const QByteArray etag = headerValue(f.headers, "ETag");
        // The tag comes from the file's own extra headers and must equal If-None-Match exactly.
        // Files without one are always sent in full.
        if (!etag.isEmpty() && request.header("If-None-Match") == etag)
            return Answer::empty(304).withHeader("ETag", etag);
        Answer a = Answer::raw(f.bytes, f.status, f.contentType);
        a.headers.insert(a.headers.end(), f.headers.begin(), f.headers.end());
        return a;
    }
    return Answer::error(404, QStringLiteral("not_found"));
}

// With a clock set, delays follow that clock, so a test can control them; otherwise they run in
// real time.
void FakeServer::schedule(int ms, QObject* context, std::function<void()> fn)
{
    if (m_clock)
        m_clock->schedule(ms, context, std::move(fn));
    else
        QTimer::singleShot(ms, context, std::move(fn));
}

std::int64_t FakeServer::nowMs() const
{
    return (m_clock ? *m_clock : platform::Clock::current()).monotonicMs();
}

// Without a gate every link is accepted.
WsDecision FakeServer::decide(const WsLink& link) const
{
    return m_wsGate ? m_wsGate(link) : WsDecision::accept();
}

} // namespace test
