// The fake platform server, driven by Qt's own HTTP and web-socket clients.
#include "fake_server.h"
#include "test_support.h"

#include "platform/fake_clock.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>

using test::Answer;
using test::FakeServer;
using test::Json;
using test::WsDecision;
using test::WsLink;

namespace {

// Checks the fake server from the client's side: the tests queue answers or install handlers, send
// real HTTP or web-socket traffic, and compare what the client received with what the server
// recorded. HTTP tests mostly go through start, which returns at once with a Result that the
// reply's signals fill in, or through fetch, which waits for that Result to finish. Those signals
// need a running event loop, so tests wait with waitUntil or spin instead of blocking. Web-socket
// tests share one client socket in their fixture and name the server's links by index, counted
// from 0 in order of connection.
struct Result {
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QNetworkReply* reply = nullptr;
};

// Starts a request; the result fills in as the reply progresses.
std::shared_ptr<Result> start(QNetworkAccessManager& nam, QNetworkRequest request, const QByteArray& method = "GET",
                              const QByteArray& body = {})
{
    // Both signal handlers hold a copy of this pointer, so the Result lives until the reply is
    // gone even if the caller drops its own copy.
    auto r = std::make_shared<Result>();
    // A GET ignores body; every other method name goes out as a custom verb with body attached.
    QNetworkReply* reply = method == "GET" ? nam.get(request) : nam.sendCustomRequest(request, method, body);
    r->reply = reply;
    // Collecting on each readyRead lets a test see a partial body while the answer is still open,
    // such as the 5 bytes of a stalled one.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [r, reply] { r->body += reply->readAll(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [r, reply] {
        // An aborted reply can already be closed here, and reading a closed device only yields a
        // warning.
        if (reply->isOpen())
            r->body += reply->readAll();
        r->finished = true;
        r->error = reply->error();
        // Without a response head the attribute is an invalid variant, which toInt turns into 0. A
        // status of 0 therefore means that no answer began.
        r->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The reply is about to be deleted, so the pointer is cleared first. Callers may use it
        // only while finished is false.
        r->reply = nullptr;
        reply->deleteLater();
    });
    return r;
}

Result fetch(QNetworkAccessManager& nam, QNetworkRequest request, const QByteArray& method = "GET",
             const QByteArray& body = {})
{
    auto r = start(nam, std::move(request), method, body);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a timeout the caller gets whatever had arrived, with finished still false.
    EXPECT_TRUE(test::waitUntil([&] { return r->finished; }));
    return *r;
}

class FakeServerTest : public ::testing::Test {
protected:
    // The query is appended as written, so callers encode it themselves. An empty one gives a
    // request with no action at all.
    QNetworkRequest api(const QString& query) const { return QNetworkRequest(server.url("/app-api?" + query)); }

    // Declared before nam and so destroyed after it: the client and the replies it still owns go
    // first.
    FakeServer server;
    QNetworkAccessManager nam;
};

TEST_F(FakeServerTest, PicksTheAnswerInItsOrder)
{
    // The model is registered before the scripted answers and still comes after them, so the order
    // of registration does not decide who answers.
    server.on("me", [](const test::Request&) { return Answer::json({{"from", "model"}}); });
    server.script("me", Answer::json({{"from", "first"}}, 201));
    server.script("me", Answer::json({{"from", "second"}}));

    // The steps share one server and build on each other: arrange changes its state just before
    // the request, and that state stays for later steps. Moving a step changes what the following
    // ones must expect.
    struct Step {
        const char* name;
        std::function<void()> arrange;
        QString query;
        int status;
        QByteArray body;
    };
    const std::vector<Step> steps = {
        {"first one-shot", [] {}, "a=me", 201, R"({"from":"first"})"},
        {"second one-shot", [] {}, "a=me", 200, R"({"from":"second"})"},
        {"model once the queue is empty", [] {}, "a=me", 200, R"({"from":"model"})"},
        {"sticky beats the model",
         [&] { server.scriptSticky("me", Answer::error(500, "boom", QStringLiteral("down"))); }, "a=me", 500,
         R"({"error":"boom","message":"down"})"},
        {"sticky stays", [] {}, "a=me", 500, R"({"error":"boom","message":"down"})"},
        {"override first",
         [&] {
             // The override sees the whole request, so it can choose by a query value and not just
             // by the action.
             server.setOverride([](const test::Request& r) -> std::optional<Answer> {
                 if (r.queryValue(u"x") == QStringLiteral("1"))
                     return Answer::json({{"from", "override"}});
                 // An empty optional passes the request on: x=2 gets here and is answered by the
                 // sticky 500 still in force.
                 return std::nullopt;
             });
         },
         "a=me&x=1", 200, R"({"from":"override"})"},
        {"override falls through", [] {}, "a=me&x=2", 500, R"({"error":"boom","message":"down"})"},
        {"cleared scripts leave the model", [&] { server.clearScripts(); }, "a=me", 200, R"({"from":"model"})"},
        {"unknown action", [] {}, "a=nothing", 404, R"({"error":"unknown_action"})"},
        {"no action", [] {}, "", 404, R"({"error":"unknown_action"})"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.arrange();
        const Result r = fetch(nam, api(step.query));
        EXPECT_EQ(r.status, step.status);
        EXPECT_EQ(r.body, step.body);
    }
    // Eight steps ask for "me": two one-shots, the model, two sticky, two with the override in
    // place, and one after clearing. Requests answered by the override count as well.
    EXPECT_EQ(server.countFor("me"), 8);
    EXPECT_EQ(server.countFor("nothing"), 1);
}

TEST_F(FakeServerTest, RecordsRequestsAsSent)
{
    server.on("login", [](const test::Request& r) { return Answer::json({{"echo", r.json()}}); });
    // One query with the awkward cases together: an encoded plus, a plus that stands for a space,
    // a two-byte UTF-8 letter, a repeated key and a key without a value.
    QNetworkRequest request(server.url("/app-api?a=login&v=1.0.24%2B25&q=two+words&q=%C3%A9&flag"));
    request.setRawHeader("Authorization", "Bearer tok-1");
    request.setRawHeader("X-Trace", "abc");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QByteArray body = R"({"zeta":1,"alpha":{"b":2,"a":1.0}})";

    const Result r = fetch(nam, request, "POST", body);

    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"echo":{"zeta":1,"alpha":{"b":2,"a":1.0}}})"); // order and 1.0 kept
    ASSERT_EQ(server.requests().size(), 1u);
    // A copy, so the checks below do not depend on the server's own list.
    const test::Request rec = server.requests().front();
    EXPECT_EQ(rec.method, "POST");
    EXPECT_EQ(rec.path, "/app-api");
    EXPECT_EQ(rec.action, "login");
    EXPECT_EQ(rec.body, body);
    // The raw query keeps the escapes as sent, while the list below holds the decoded values.
    EXPECT_EQ(rec.rawQuery, "a=login&v=1.0.24%2B25&q=two+words&q=%C3%A9&flag");
    // Decoding keeps order and duplicates: %2B becomes a plus, a bare plus becomes a space, and
    // flag gets an empty value.
    const test::QueryList expected = {
        {"a", "login"}, {"v", "1.0.24+25"}, {"q", "two words"}, {"q", QString::fromUtf8("é")}, {"flag", ""}};
    EXPECT_EQ(rec.query, expected);
    EXPECT_EQ(rec.queryValue(u"q"), QStringLiteral("two words")); // the first of a repeated key
    EXPECT_FALSE(rec.hasQuery(u"missing"));
    // Sent as "Authorization" and "X-Trace" but asked for in other cases, since HTTP header names
    // ignore case.
    EXPECT_EQ(rec.header("authorization"), "Bearer tok-1");
    EXPECT_EQ(rec.header("X-TRACE"), "abc");
    // Only the token is returned, without the "Bearer " scheme in front.
    EXPECT_EQ(rec.bearer(), "tok-1");
    EXPECT_FALSE(rec.hasHeader("Cookie"));
    EXPECT_EQ(server.requestsFor("login").size(), 1u);
    EXPECT_TRUE(server.requestsFor("me").empty());

    server.clearRequests();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(FakeServerTest, KeepsMultipartBodiesRawAndSplitsThem)
{
    server.on("upload", [](const test::Request&) { return Answer::json({{"url", "/storage/x.png"}}); });
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart text;
    text.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="op")");
    text.setBody("rooms.save");
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader, R"(form-data; name="file"; filename="a b.png")");
    file.setHeader(QNetworkRequest::ContentTypeHeader, "image/png");
    // The length is given because the data holds a zero byte, where a plain C string would end.
    // The 30 bytes are the 29 written ones plus the literal's closing zero. The line starting with
    // two dashes looks like a delimiter but carries the wrong boundary, so a splitter that cuts at
    // any such line would break this part.
    const QByteArray bytes("\x89PNG\r\n\x1a\n\0\r\n--not-a-boundary\r\n", 30);
    file.setBody(bytes);
    multi->append(text);
    multi->append(file);
    QNetworkReply* reply = nam.post(api("a=upload"), multi);
    // Qt reads the parts while it sends, so they must live as long as the reply. As its child they
    // are deleted together with it.
    multi->setParent(reply);
    ASSERT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
    reply->deleteLater();

    const test::Request rec = server.requestsFor("upload").at(0);
    EXPECT_TRUE(rec.header("Content-Type").startsWith("multipart/form-data; boundary="));
    // Looks for the file's bytes in the unsplit body first, so a failure here points to the
    // recording and not to the splitter.
    EXPECT_TRUE(rec.body.contains(bytes));
    const auto parts = rec.parts();
    ASSERT_TRUE(parts.has_value());
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].name, "op");
    // A part without a filename has no value, which differs from a part with an empty filename.
    EXPECT_FALSE((*parts)[0].filename.has_value());
    EXPECT_EQ((*parts)[0].data, "rooms.save");
    EXPECT_EQ((*parts)[1].name, "file");
    EXPECT_EQ((*parts)[1].filename, QByteArray("a b.png"));
    EXPECT_EQ((*parts)[1].contentType, "image/png");
    EXPECT_EQ((*parts)[1].data, bytes);

    // A body whose closing delimiter never comes gives no parts at all, rather than the ones read
    // so far.
    EXPECT_FALSE(test::parseMultipart("--b\r\nno end", "multipart/form-data; boundary=b").has_value());
    EXPECT_FALSE(test::parseMultipart("{}", "application/json").has_value());
}

TEST_F(FakeServerTest, SendsBodiesByteForByte)
{
    struct Case {
        const char* name;
        Answer answer;
        int status;
        QByteArray body;
        QByteArray contentType;
    };
    const std::vector<Case> cases = {
        {"not JSON", Answer::raw("{", 200, "application/json"), 200, "{", "application/json"},
        {"invalid UTF-8", Answer::raw("\xff\xfe\"", 200, "application/json"), 200, "\xff\xfe\"", "application/json"},
        {"empty 200", Answer::empty(), 200, "", ""},
        {"JSON null", Answer::raw("null", 200, "application/json"), 200, "null", "application/json"},
        {"502 HTML", Answer::raw("<html>bad gateway</html>", 502, "text/html"), 502, "<html>bad gateway</html>",
         "text/html"},
        {"list", Answer::json(Json::array({1, "two"})), 200, R"([1,"two"])", "application/json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A one-shot for each case: it is used up by the request that follows, so the next case
        // starts with an empty queue.
        server.script("x", c.answer);
        const Result r = fetch(nam, api("a=x"));
        EXPECT_EQ(r.status, c.status);
        // Compared as bytes, with no decoding between: the invalid UTF-8 case must arrive as
        // exactly 0xff, 0xfe and a quote.
        EXPECT_EQ(r.body, c.body);
    }
}

TEST_F(FakeServerTest, DelaysRunOnTheGivenClockOrInRealTime)
{
    platform::FakeClock clock;
    server.setClock(&clock);
    server.script("slow", Answer::json({{"n", 1}}).after(5000));
    auto r = start(nam, api("a=slow"));
    // The delay counts from the request's arrival, so the clock must not move before the server
    // has it. Advancing earlier would leave part of the 5000 ms still to run.
    ASSERT_TRUE(test::waitForRequests(server, "slow", 1));
    EXPECT_EQ(server.requestsFor("slow")[0].atMs, clock.monotonicMs()); // recorded on the given clock
    // Real time passes here while the fake clock stands still, so the answer must stay pending.
    test::spin(100);
    EXPECT_FALSE(r->finished);
    EXPECT_EQ(server.pendingAnswers(), 1);
    // One millisecond short of the 5000, to pin the exact moment: still nothing at 4999, and the
    // answer at 5000.
    clock.advance(4999);
    test::spin(50);
    EXPECT_FALSE(r->finished);
    clock.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return r->finished; }));
    EXPECT_EQ(r->body, R"({"n":1})");

    // Puts the server back on real time. The clock is a local of this test and the server belongs
    // to the fixture, which outlives it.
    server.setClock(nullptr);
    server.script("slow", Answer::json({{"n", 2}}).after(30));
    EXPECT_EQ(fetch(nam, api("a=slow")).body, R"({"n":2})");
}

TEST_F(FakeServerTest, StallsUntilTheClientGivesUp)
{
    server.script("hang", Answer::stall());
    QNetworkRequest request = api("a=hang");
    // The client's own limit, in real time; when it runs out, Qt aborts the request with
    // OperationCanceledError.
    request.setTransferTimeout(1000);
    auto r = start(nam, request);
    // Waiting for the pending answer first shows that the request reached the server and was held
    // there, so the later timeout is not a failed connection.
    ASSERT_TRUE(test::waitUntil([&] { return server.pendingAnswers() == 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return r->finished; }));
    EXPECT_EQ(r->error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(r->status, 0); // no head ever came
}

TEST_F(FakeServerTest, PausesOrCutsAnAnswerMidBody)
{
    const QByteArray body = R"({"requests":[1,2,3]})";
    // With no second argument the pause has no end: 5 of the 20 bytes go out, and then only the
    // client's timeout finishes the request.
    server.script("part", Answer::raw(body, 200, "application/json").stallAfter(5));
    QNetworkRequest request = api("a=part");
    request.setTransferTimeout(1500); // long enough for a loaded machine to send the first bytes
    auto stalled = start(nam, request);
    ASSERT_TRUE(test::waitUntil([&] { return stalled->body.size() == 5; }));
    // The reply pointer is still set because the request has not finished. The head came through
    // with 200 although the body is incomplete.
    EXPECT_EQ(stalled->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    ASSERT_TRUE(test::waitUntil([&] { return stalled->finished; }));
    EXPECT_EQ(stalled->error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(stalled->body, body.left(5));

    // Here the second argument ends the pause after 50 ms, so the rest follows and the client sees
    // an ordinary complete answer.
    server.script("part", Answer::raw(body, 200, "application/json").stallAfter(5, 50));
    const Result resumed = fetch(nam, api("a=part"));
    EXPECT_EQ(resumed.error, QNetworkReply::NoError);
    EXPECT_EQ(resumed.body, body);

    struct Case {
        const char* name;
        Answer answer;
        QByteArray received;
    };
    // Both answers end before the promised length: the first sends 4 of 20 bytes, the second sends
    // all 20 but declares 30. The client must report an error and still hand over what came.
    const std::vector<Case> broken = {
        {"closed mid-body", Answer::raw(body).closeAfter(4), body.left(4)},
        {"longer Content-Length", Answer::raw(body).withDeclaredLength(body.size() + 10), body},
    };
    for (const Case& c : broken) {
        SCOPED_TRACE(c.name);
        // Sticky, so that a resend by Qt meets the same answer. Each call takes the place of the
        // previous case's answer.
        server.scriptSticky("part", c.answer);
        const Result r = fetch(nam, api("a=part"));
        EXPECT_EQ(r.error, QNetworkReply::RemoteHostClosedError);
        EXPECT_EQ(r.body, c.received);
    }
    server.scriptSticky("part", Answer::raw(body).withoutContentLength());
    EXPECT_EQ(fetch(nam, api("a=part")).body, body); // the close ends the body
}

TEST_F(FakeServerTest, DropsTheConnectionWithoutAnAnswer)
{
    // Qt resends a request whose connection closed before any answer, so a
    // dropped answer that must stay dropped is sticky.
    server.scriptSticky("gone", Answer::drop());
    const Result r = fetch(nam, api("a=gone"));
    EXPECT_EQ(r.error, QNetworkReply::RemoteHostClosedError);
    // Not an exact count, since the number of resends is Qt's choice.
    EXPECT_GE(server.countFor("gone"), 1);
}

TEST_F(FakeServerTest, ServesFilesAndRedirects)
{
    // A second server has its own port, which makes a redirect to it lead to another origin.
    FakeServer other;
    other.putFile("/storage/pic.webp", "RIFFxxxxWEBP", "image/webp");
    // The file is stored under its decoded path, with a space, while the requests below ask for it
    // as %20.
    server.putFile("/storage/a b.txt", "hello", "text/plain",
                   {{"Cache-Control", "max-age=60"}, {"ETag", "\"v1\""}});
    // The target is given in encoded form because it travels in a header, where a bare space would
    // not be a valid URL.
    server.route("/storage/moved", Answer::redirect(302, server.url("/storage/a%20b.txt").toEncoded()));
    server.route("/storage/away", Answer::redirect(307, other.url("/storage/pic.webp").toEncoded()));

    QNetworkRequest plain(server.url("/storage/a%20b.txt"));
    const Result file = fetch(nam, plain);
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, "hello");

    QNetworkRequest cached(server.url("/storage/a%20b.txt"));
    // The same tag the file was stored with, so the server answers 304 and leaves out the body.
    cached.setRawHeader("If-None-Match", "\"v1\"");
    auto conditional = start(nam, cached);
    ASSERT_TRUE(test::waitUntil([&] { return conditional->finished; }));
    EXPECT_EQ(conditional->status, 304);
    EXPECT_TRUE(conditional->body.isEmpty());

    const Result missing = fetch(nam, QNetworkRequest(server.url("/storage/none.png")));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, R"({"error":"not_found"})");

    QNetworkRequest manual(server.url("/storage/away"));
    // Qt 6 follows redirects by default; the manual policy is what makes the 307 itself visible.
    manual.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const Result redirect = fetch(nam, manual);
    EXPECT_EQ(redirect.status, 307);
    EXPECT_TRUE(other.requests().empty());

    const Result followed = fetch(nam, QNetworkRequest(server.url("/storage/moved")));
    EXPECT_EQ(followed.body, "hello");
    const Result crossed = fetch(nam, QNetworkRequest(server.url("/storage/away")));
    EXPECT_EQ(crossed.body, "RIFFxxxxWEBP");
    // Two requests went to "/storage/away" but only the second was followed, so the other server
    // saw just one.
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(other.requests()[0].path, "/storage/pic.webp");
}

TEST_F(FakeServerTest, ReadsChunkedBodiesAndRefusesBrokenRequests)
{
    // A bare socket, because the network manager would not let the test choose chunk borders or
    // send a malformed request.
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, server.httpPort());
    ASSERT_TRUE(raw.waitForConnected(2000));
    // Two requests in one write, so the server must find where the first ends. Its chunks of 4 and
    // 6 bytes split the JSON inside a key: {"op and ":"x"} join to {"op":"x"}.
    raw.write("POST /app-api?a=cabinet HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
              "4\r\n{\"op\r\n6\r\n\":\"x\"}\r\n0\r\n\r\n"
              "GET /app-api?a=me HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answers;
    ASSERT_TRUE(test::waitUntil([&] {
        // Answers may arrive in pieces, so the text is gathered over the polls. No script or model
        // exists for either action, hence two 404s.
        answers += raw.readAll();
        return answers.count("HTTP/1.1 404") == 2;
    }));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].body, R"({"op":"x"})");
    EXPECT_EQ(server.requests()[1].action, "me");
    // The same connection number on both shows that the first answer left the connection open.
    EXPECT_EQ(server.requests()[0].connection, server.requests()[1].connection);

    // Not a request line: it is answered with 400, the connection is closed, and nothing is added
    // to the recorded requests.
    raw.write("NONSENSE\r\n\r\n");
    ASSERT_TRUE(test::waitUntil([&] {
        answers += raw.readAll();
        return answers.contains("HTTP/1.1 400");
    }));
    ASSERT_TRUE(test::waitUntil([&] { return raw.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(FakeServerLifetime, CanBeDestroyedWhileAnswersAreOpen)
{
    QNetworkAccessManager nam;
    // Held by pointer so that the test can destroy it while its clients are still alive.
    auto server = std::make_unique<FakeServer>();
    server->script("hang", Answer::stall());
    server->script("paused", Answer::raw("0123456789").stallAfter(3));
    // No clock is set, so this is a real minute, far beyond the moment the server is destroyed.
    server->script("late", Answer::json({}).after(60'000));
    std::vector<std::shared_ptr<Result>> results;
    for (const char* action : {"hang", "paused", "late"})
        results.push_back(start(nam, QNetworkRequest(server->url(QStringLiteral("/app-api?a=") + action))));
    QWebSocket ws;
    ws.open(QUrl(server->wsUrl()));
    // All three answers and the web-socket link must be open before the server goes, or the test
    // would pass without covering them.
    ASSERT_TRUE(test::waitUntil([&] { return server->pendingAnswers() == 3 && !server->openLinks().empty(); }));

    server.reset();

    EXPECT_TRUE(test::waitUntil([&] {
        return std::all_of(results.begin(), results.end(), [](const auto& r) { return r->finished; })
               && ws.state() == QAbstractSocket::UnconnectedState;
    }));
    // Every request must end in an error. The paused one had sent 3 of its 10 bytes, and a cut
    // like that must not pass for a complete answer.
    for (const auto& r : results)
        EXPECT_NE(r->error, QNetworkReply::NoError);
}

// Holds one client socket and collects what reaches it, text and binary in separate lists, so the
// order between the two kinds is not kept. A test calls openLink first and then waits on these
// lists or on the server's records.
class FakeWsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&ws, &QWebSocket::textMessageReceived, [this](const QString& t) { texts << t; });
        QObject::connect(&ws, &QWebSocket::binaryMessageReceived, [this](const QByteArray& b) { binaries << b; });
        QObject::connect(&ws, &QWebSocket::pong, [this](quint64, const QByteArray&) { ++pongs; });
    }

    bool openLink(const QString& query = "role=staff&cid=7&platform=notify")
    {
        ws.open(QUrl(server.wsUrl() + "?" + query));
        // True once the client's side is connected; tests that need the server's view of the link
        // wait for that separately.
        return test::waitUntil([&] { return ws.state() == QAbstractSocket::ConnectedState; });
    }

    FakeServer server;
    QWebSocket ws;
    QStringList texts;
    QList<QByteArray> binaries;
    int pongs = 0;
};

TEST_F(FakeWsTest, RecordsLinksAndFramesAndPushes)
{
    EXPECT_FALSE(test::waitForFrames(server, 0, 1, 20)); // no link yet: a failure, not a crash
    ASSERT_TRUE(openLink());
    ASSERT_TRUE(test::waitForOpenLinks(server, 1));
    ASSERT_EQ(server.linkCount(), 1);
    // A snapshot: frames that arrive later do not show up in it, so the link is fetched again
    // after they are sent.
    WsLink link = server.link(0);
    EXPECT_EQ(link.path, "/ws");
    EXPECT_EQ(link.queryValue(u"cid"), QStringLiteral("7"));
    EXPECT_EQ(link.queryValue(u"platform"), QStringLiteral("notify"));
    EXPECT_TRUE(link.isOpen());

    ws.sendTextMessage(R"({"type":"auth","token":"t-1"})");
    const QByteArray big(70'000, 'x'); // a 64-bit length on the wire
    ws.sendBinaryMessage(big);
    ASSERT_TRUE(test::waitForFrames(server, 0, 2));
    link = server.link(0);
    EXPECT_TRUE(link.frames[0].text);
    EXPECT_EQ(link.frames[0].data, R"({"type":"auth","token":"t-1"})");
    EXPECT_EQ(link.frames[0].json()["token"], "t-1");
    EXPECT_FALSE(link.frames[1].text);
    EXPECT_EQ(link.frames[1].data, big);

    EXPECT_TRUE(server.push(0, {{"type", "notification"}, {"mid", 3}}));
    // Payloads of 126 to 65,535 bytes use the 16-bit length field; 300 falls in that range and the
    // 70,000 above do not.
    EXPECT_TRUE(server.pushBinary(0, QByteArray(300, 'b'))); // a 16-bit length
    EXPECT_TRUE(server.pushText(0, "not json"));
    // Returns how many links the message went to, here the single open one.
    EXPECT_EQ(server.pushAll({{"type", "ping"}}), 1);
    ASSERT_TRUE(test::waitUntil([&] { return texts.size() == 3 && binaries.size() == 1; }));
    EXPECT_EQ(texts[0], R"({"type":"notification","mid":3})");
    EXPECT_EQ(texts[1], "not json");
    EXPECT_EQ(binaries[0], QByteArray(300, 'b'));

    server.closeLink(0, 4401, "bad token");
    ASSERT_TRUE(test::waitUntil([&] { return ws.state() == QAbstractSocket::UnconnectedState; }));
    // Read as a number: 4401 lies outside Qt's CloseCode enum.
    EXPECT_EQ(static_cast<int>(ws.closeCode()), 4401);
    EXPECT_EQ(ws.closeReason(), "bad token");
    // The client can be done before the server has noted the end, so the server's record is waited
    // for on its own.
    ASSERT_TRUE(test::waitUntil([&] { return server.link(0).state == WsLink::State::Closed; }));
    EXPECT_EQ(server.link(0).serverCloseCode, 4401);
    // A closed link keeps its index and record, but a push to it reports false.
    EXPECT_FALSE(server.push(0, {{"type", "late"}}));
}

TEST_F(FakeWsTest, RecordsTheClientsCloseAndAbnormalDrops)
{
    ASSERT_TRUE(openLink());
    int closedSignals = 0;
    QObject::connect(&server, &FakeServer::linkClosed, [&](int) { ++closedSignals; });
    ws.close(QWebSocketProtocol::CloseCodeGoingAway, "bye");
    ASSERT_TRUE(test::waitUntil([&] { return server.link(0).state == WsLink::State::Closed; }));
    EXPECT_EQ(server.link(0).clientCloseCode, 1001);
    EXPECT_EQ(server.link(0).clientCloseReason, "bye");
    // Exactly one signal for the whole closing handshake, not one for each side.
    EXPECT_EQ(closedSignals, 1);

    QWebSocket second;
    std::vector<QAbstractSocket::SocketError> errors;
    // In this Qt version error names both a getter and a signal, so the overload has to be picked
    // by its argument.
    QObject::connect(&second, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                     [&](QAbstractSocket::SocketError e) { errors.push_back(e); });
    second.open(QUrl(server.wsUrl()));
    // The new link gets index 1: the closed link 0 keeps its place in the records and is only
    // missing from the open ones.
    ASSERT_TRUE(test::waitUntil([&] { return server.openLinks() == std::vector<int>{1}; }));
    server.dropLink(1);
    ASSERT_TRUE(test::waitUntil([&] { return second.state() == QAbstractSocket::UnconnectedState; }));
    // QWebSocket 6.4 leaves closeCode() at 1000 after a drop; only the error tells it from a clean close.
    EXPECT_EQ(errors, std::vector<QAbstractSocket::SocketError>{QAbstractSocket::RemoteHostClosedError});
    ASSERT_TRUE(test::waitUntil([&] { return server.link(1).state == WsLink::State::Closed; }));
    // No close frame came from the client, so there is no code, unlike the 1001 of the first link.
    EXPECT_FALSE(server.link(1).clientCloseCode.has_value());
}

TEST_F(FakeWsTest, AnswersPingsUnlessDeaf)
{
    ASSERT_TRUE(openLink());
    ws.ping("a");
    ASSERT_TRUE(test::waitUntil([&] { return pongs == 1; }));
    server.setDeaf(0, true);
    ws.ping("b");
    // A deaf link still counts pings. Waiting for the second one proves that it arrived, so the
    // missing pong is not merely late.
    ASSERT_TRUE(test::waitUntil([&] { return server.link(0).pings == 2; }));
    test::spin(100);
    EXPECT_EQ(pongs, 1);
    // Deafness silences only the pongs; messages are still read and recorded.
    ws.sendTextMessage(R"({"type":"still read"})");
    ASSERT_TRUE(test::waitForFrames(server, 0, 1));
}

TEST_F(FakeWsTest, RefusesHandshakesAsTold)
{
    struct Case {
        const char* name;
        WsDecision decision;
    };
    const std::vector<Case> cases = {
        {"HTTP 403", WsDecision::refuse(403)},
        {"closed socket", WsDecision::closeSocket()},
    };
    // Index of the link each attempt creates. Refused handshakes are recorded too, so it grows by
    // one per case and is 2 after the loop.
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setWsDecision(c.decision);
        bool failed = false;
        auto conn = QObject::connect(&ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), [&] { failed = true; });
        ws.open(QUrl(server.wsUrl()));
        // The socket is already unconnected before it opens, so the state alone could end this
        // wait at once; the error flag shows that the attempt really failed.
        ASSERT_TRUE(test::waitUntil([&] { return failed && ws.state() == QAbstractSocket::UnconnectedState; }));
        // The handler refers to this round's flag, which is gone in the next round.
        QObject::disconnect(conn);
        EXPECT_EQ(server.link(id).state, WsLink::State::Refused);
        ++id;
    }

    // Decided per link: only the data feed is let in.
    server.setWsGate([](const WsLink& l) {
        return l.queryValue(u"platform") == QStringLiteral("data-feed") ? WsDecision::accept()
                                                                         : WsDecision::neverUpgrade();
    });
    ws.open(QUrl(server.wsUrl() + "?platform=notify"));
    ASSERT_TRUE(test::waitUntil([&] { return server.linkCount() == id + 1; }));
    test::spin(100);
    // Neither accepted nor refused: after 100 ms the client is still waiting, and the server still
    // counts the link as handshaking.
    EXPECT_EQ(ws.state(), QAbstractSocket::ConnectingState);
    EXPECT_EQ(server.link(id).state, WsLink::State::Handshaking);
    // Gives up the hanging attempt so that the same socket can open again.
    ws.abort();
    ASSERT_TRUE(openLink("platform=data-feed"));
    EXPECT_EQ(server.openLinks(), std::vector<int>{id + 1});
}

} // namespace
