// The server client against the fake platform server: what goes out, how
// answers are decoded, time limits, the 401 rule, redirects and cancellation.
#include "net_fixture.h"

#include <QNetworkReply>
#include <QTcpServer>

namespace nettest {
namespace {

TEST_F(NetTest, GetSendsTheActionFirstAndLeavesOutEmptyParameters)
{
    server.script("me", Answer::json({{"user", {{"session", 5}}}}));
    api->setToken(QStringLiteral("tok-1"));
    // The null and the empty value must vanish from the query, while the others go out as their
    // JSON text: true as "true" and 1.0 as "1.0", not "1".
    const Json query = Json::parse(R"({"version": "1.0.24+25", "none": null, "empty": "", "q": "a b&c=d ü/?#",
                                       "n": 40, "flag": true, "r": 1.0})");
    // Passing no body is what makes this a GET; the third argument becomes the query.
    const Json answer = test::await(api->act("me", std::nullopt, query));
    EXPECT_EQ(answer["user"]["session"], 5);

    const auto r = last();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/app-api");
    EXPECT_TRUE(r.body.isEmpty());
    const std::vector<std::pair<QString, QString>> expected = {
        {"a", "me"}, {"version", "1.0.24+25"}, {"q", "a b&c=d ü/?#"}, {"n", "40"}, {"flag", "true"}, {"r", "1.0"}};
    // Comparing a list of pairs checks order as well as content. The value of q arrives whole, so
    // its & and = were escaped on the way and did not start new parameters.
    EXPECT_EQ(r.query, expected);
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("Authorization"), "Bearer tok-1");
}

TEST_F(NetTest, WithoutTokenNoAuthorizationIsSent)
{
    server.script("counters", Answer::json({{"chats", 1}}));
    test::await(api->act("counters"));
    EXPECT_FALSE(last().hasHeader("Authorization"));
}

TEST_F(NetTest, PostSendsTheBodyAsJsonInItsKeyOrder)
{
    server.script("login", Answer::json({{"token", "t"}}));
    Json body = Json::object();
    body["email"] = "front@belvedere.example";
    body["password"] = "pässword";
    body["platform"] = "windows";
    body["amount"] = 1.0;
    test::await(api->act("login", body));
    const auto r = last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.query, (std::vector<std::pair<QString, QString>>{{"a", "login"}}));
    EXPECT_TRUE(r.header("Content-Type").startsWith("application/json"));
    EXPECT_EQ(r.body, QByteArray(R"({"email":"front@belvedere.example","password":"pässword","platform":"windows","amount":1.0})"));

    server.script("logout", Answer::empty());
    // The presence of a body selects POST, not its content, so an empty object is sent as {}. The
    // empty answer comes back as an empty object too.
    EXPECT_EQ(test::await(api->act("logout", Json::object())), Json::object());
    EXPECT_EQ(last().method, "POST") << "an empty body is still a POST";
    EXPECT_EQ(last().body, "{}");
}

// A row with a result expects that value. A row without one expects an ApiException with the given
// code, key and message, where no message means the exception must carry none.
struct DecodeCase {
    const char* name;
    Answer answer;
    std::optional<Json> result; // none: an ApiException as below
    int code = 0;
    QString key = {};
    std::optional<QString> message = std::nullopt;
};

TEST_F(NetTest, AnswersAreDecodedOrRaised)
{
    // With a success status, an empty body or null becomes an empty object, and other valid JSON
    // is passed through, even a list or number. A body that cannot be decoded gives bad_response
    // with code 0, not 200. An error status keeps its number, and its error and message fields
    // count only when they are texts: {"error": 5, "message": 7} at 400 yields http_400 without a
    // message.
    const DecodeCase cases[] = {
        {"object", Answer::json({{"ok", true}}), Json{{"ok", true}}},
        {"empty body", Answer::empty(), Json::object()},
        {"null", Answer::raw("null", 200, "application/json"), Json::object()},
        {"list", Answer::raw("[1,2]", 200, "application/json"), Json::array({1, 2})},
        {"number", Answer::raw("5", 200, "application/json"), Json(5)},
        {"204", Answer::empty(204), Json::object()},
        {"malformed", Answer::raw("{\"a\":", 200, "application/json"), std::nullopt, 0, "bad_response"},
        {"not UTF-8", Answer::raw("{\"a\":\"\xC3\x28\"}", 200, "application/json"), std::nullopt, 0, "bad_response"},
        {"html 200", Answer::raw("<html></html>", 200, "text/html"), std::nullopt, 0, "bad_response"},
        {"500 with error and message", Answer::error(500, "db_down", QStringLiteral("Try later")), std::nullopt, 500,
         "db_down", QStringLiteral("Try later")},
        {"500 without error", Answer::json(Json::object(), 500), std::nullopt, 500, "http_500"},
        {"500 empty", Answer::empty(500), std::nullopt, 500, "http_500"},
        {"502 not JSON", Answer::raw("<h1>Bad gateway</h1>", 502, "text/html"), std::nullopt, 502, "http_502"},
        {"400 error not a text", Answer::json({{"error", 5}, {"message", 7}}, 400), std::nullopt, 400, "http_400"},
        {"404 list", Answer::raw("[\"error\"]", 404, "application/json"), std::nullopt, 404, "http_404"},
        {"422 message only", Answer::json({{"message", "Too long"}}, 422), std::nullopt, 422, "http_422",
         QStringLiteral("Too long")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.script("x", c.answer);
        if (c.result) {
            EXPECT_EQ(test::await(api->act("x")), *c.result);
        } else {
            const ApiException e = apiError(api->act("x"));
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.error(), c.key);
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST_F(NetTest, DeepNestingIsABadResponseNotACrash)
{
    // The brackets balance, so the text is valid JSON and can be refused only for its depth. Code
    // that recurses once per level could run out of stack at 100000 levels.
    server.script("x", Answer::raw(QByteArray(100000, '[') + QByteArray(100000, ']'), 200, "application/json"));
    EXPECT_EQ(apiError(api->act("x")).error(), "bad_response");
}

TEST_F(NetTest, StalledHeadTimesOutAfterThirtySeconds)
{
    server.script("me", Answer::stall());
    auto task = api->act("me");
    // The request has to reach the server before the clock is moved, so that the time counted
    // below falls on a request under way.
    ASSERT_TRUE(received(1));
    // At 29999 ms the task must still be pending; one more millisecond makes 30000 and ends it.
    // The test moves its own clock, so it does not wait half a minute.
    time().advance(29'999);
    EXPECT_FALSE(readyAfterTurns(task));
    time().advance(1);
    const ApiException e = apiError(std::move(task));
    EXPECT_EQ(e.code(), 0);
    EXPECT_EQ(e.error(), "timeout");
}

TEST_F(NetTest, StalledBodyTimesOutWithinTheWholeLimit)
{
    // The head and a first piece arrive at once; the rest never does. The
    // limit is on the whole request, not on silence.
    server.script("me", Answer::json({{"user", {{"name", std::string(200, 'x')}}}}).stallAfter(20));
    // The last argument replaces the default limit, so the edge lies between 11999 and 12000 ms.
    // The 200-character name makes the body longer than the 20 at which the server stalls, so what
    // has arrived is incomplete JSON.
    auto task = api->act("me", std::nullopt, Json::object(), 12'000);
    // The client's reply tells when the first bytes of the body are in (its
    // head came before them).
    const QList<QNetworkReply*> replies = api->findChildren<QNetworkReply*>();
    // This relies on the client being the parent of its replies. ASSERT is needed because front()
    // on an empty list is undefined.
    ASSERT_EQ(replies.size(), 1);
    bool pieceIn = false;
    // The connection is made before the waits below let events run, so the first readyRead cannot
    // be missed.
    QObject::connect(replies.front(), &QNetworkReply::readyRead, replies.front(), [&pieceIn] { pieceIn = true; });
    ASSERT_TRUE(received(1));
    // Both are in before the clock moves: a limit that ended with the head,
    // or an answer taken whole from its first piece, shows from here on.
    ASSERT_TRUE(test::waitUntil([&] { return pieceIn; }));
    time().advance(11'999);
    EXPECT_FALSE(readyAfterTurns(task));
    time().advance(1);
    EXPECT_EQ(apiError(std::move(task)).error(), "timeout");
    // The server learns of the abort through its own socket events, so the count is awaited and
    // not read once.
    EXPECT_TRUE(test::waitUntil([&] { return server.openHttpConnections() == 0; }))
        << "the timed-out request is aborted";
}

TEST_F(NetTest, RefusedConnectionIsANetworkFailure)
{
    // Listening without a port number makes the system pick a free one. Closing the probe then
    // leaves a port where nobody listens, so the connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    Api closed(QStringLiteral("http://127.0.0.1:%1").arg(port));
    const ApiException e = apiError(closed.act("me"));
    EXPECT_EQ(e.code(), 0);
    EXPECT_EQ(e.error(), "network");
    // The message is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(e.message());
    EXPECT_FALSE(e.message()->isEmpty());
}

TEST_F(NetTest, DroppedConnectionsAreNetworkFailures)
{
    // Sticky: the network stack tries a dropped request once more.
    server.scriptSticky("a", Answer::drop());
    EXPECT_EQ(apiError(api->act("a")).error(), "network");
    // The answer breaks off partway through its body. That must be reported as a network failure,
    // not as bad_response from parsing the fragment.
    server.scriptSticky("b", Answer::json({{"k", std::string(100, 'v')}}).closeAfter(10));
    EXPECT_EQ(apiError(api->act("b")).error(), "network");
}

// The handler is called with the token the request was sent with, and only if the client still
// holds that token when the 401 arrives. The caller gets its ApiException in either case.
TEST_F(NetTest, UnauthorizedEndsTheSessionOnlyForTheCurrentToken)
{
    // The delayed answers below run on the test clock, so the session can be changed while they
    // are pending.
    server.setClock(&time());
    QStringList calls;
    api->setUnauthorizedHandler([&](QString sent) { calls << sent; });

    // The current token.
    api->setToken(QStringLiteral("t1"));
    server.script("me", Answer::error(401, "unauthorized"));
    EXPECT_EQ(apiError(api->act("me")).code(), 401);
    EXPECT_EQ(calls, QStringList{"t1"});

    // An old token: the answer arrives after the session changed its token.
    calls.clear();
    server.script("me", Answer::error(401, "unauthorized").after(100));
    auto old = api->act("me");
    // The count runs through the whole test, so 2 means the second request is in. Waiting here
    // makes sure it left with t1 before t2 is set.
    ASSERT_TRUE(received(2));
    api->setToken(QStringLiteral("t2"));
    time().advance(100);
    EXPECT_EQ(apiError(std::move(old)).code(), 401);
    EXPECT_TRUE(calls.isEmpty());

    // Sent without a token, answered after a sign-in: not the new session's.
    api->setToken(std::nullopt);
    server.script("release", Answer::error(401, "unauthorized").after(100));
    auto tokenless = api->act("release");
    // This request must leave before t3 is set, or it would carry the new token and its 401 would
    // rightly end the session.
    ASSERT_TRUE(received(3));
    api->setToken(QStringLiteral("t3"));
    time().advance(100);
    EXPECT_EQ(apiError(std::move(tokenless)).code(), 401);
    EXPECT_TRUE(calls.isEmpty());

    // The sign-in itself refused: no token held.
    api->setToken(std::nullopt);
    server.script("login", Answer::error(401, "bad_credentials"));
    // The sent and the held token agree here, both being none, so comparing them is not enough:
    // without a token the handler must stay silent.
    const ApiException e = apiError(api->act("login", Json{{"email", "x"}}));
    EXPECT_EQ(e.error(), "bad_credentials");
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(NetTest, RedirectToAnotherOriginDropsTheToken)
{
    // The second server listens on a port of its own, which alone makes it a different origin.
    test::FakeServer other;
    other.script("me", Answer::json({{"from", "other"}}));
    api->setToken(QStringLiteral("secret"));
    QStringList calls;
    api->setUnauthorizedHandler([&](QString sent) { calls << sent; });
    server.script("me", Answer::redirect(302, other.url("/app-api?a=me").toEncoded()));
    EXPECT_EQ(test::await(api->act("me")), (Json{{"from", "other"}}));
    // The request count is asserted first because the next line indexes into the list.
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_FALSE(other.requests()[0].hasHeader("Authorization"));
    EXPECT_EQ(last().header("Authorization"), "Bearer secret");

    // A 401 from the other origin was not sent with the token: the session stays.
    server.script("me", Answer::redirect(307, other.url("/app-api?a=me").toEncoded()));
    other.script("me", Answer::error(401, "unauthorized"));
    // The caller still sees the 401; only the handler is left out.
    EXPECT_EQ(apiError(api->act("me")).code(), 401);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(NetTest, RedirectOnTheServiceOriginKeepsTheToken)
{
    api->setToken(QStringLiteral("secret"));
    // The target is relative and is resolved against the address of the request, so the origin,
    // and with it the token, stays the same.
    server.script("old", Answer::redirect(301, "/app-api?a=new"));
    server.script("new", Answer::json({{"ok", 1}}));
    EXPECT_EQ(test::await(api->act("old")), (Json{{"ok", 1}}));
    EXPECT_EQ(last().action, "new");
    EXPECT_EQ(last().header("Authorization"), "Bearer secret");
}

TEST_F(NetTest, RedirectsThatCannotBeFollowed)
{
    server.script("file", Answer::redirect(302, "file:///etc/passwd"));
    const ApiException e = apiError(api->act("file"));
    // A refused target ends as a network failure with the redirect left unfollowed, not as
    // http_302.
    EXPECT_EQ(e.error(), "network");

    // Six hops in a row: the limit is five.
    server.scriptSticky("loop", Answer::redirect(302, "/app-api?a=loop"));
    EXPECT_EQ(apiError(api->act("loop")).error(), "network");
    // The first request and five followed redirects make six arrivals; the sixth redirect answer
    // is not followed.
    EXPECT_EQ(server.countFor("loop"), Api::kMaxRedirects + 1);

    // A POST is never re-sent elsewhere: the redirect is the answer.
    server.script("save", Answer::redirect(307, "/app-api?a=elsewhere"));
    // A 307 asks for the same method and body to be sent again, yet it is raised like an error
    // status.
    EXPECT_EQ(apiError(api->act("save", Json::object())).error(), "http_307");
    EXPECT_EQ(server.countFor("elsewhere"), 0);
}

TEST_F(NetTest, CancellingStopsTheRequest)
{
    server.scriptSticky("me", Answer::stall());
    CancelToken cancel;
    auto task = api->act("me", std::nullopt, Json::object(), Api::kDefaultTimeoutMs, cancel);
    ASSERT_TRUE(received(1));
    // The server never answers, so only the cancellation can finish the task. It is reported with
    // code 0, as a timeout is, and isCancelled() tells them apart.
    cancel.cancel();
    const ApiException e = apiError(std::move(task));
    EXPECT_TRUE(e.isCancelled());
    EXPECT_EQ(e.code(), 0);

    // A token already cancelled sends nothing.
    EXPECT_TRUE(apiError(api->act("me", std::nullopt, Json::object(), 1000, cancel)).isCancelled());
    // The count is still 1 from the first call, which shows that the second never reached the
    // server.
    EXPECT_EQ(server.countFor("me"), 1);
}

TEST_F(NetTest, CancelAllAndCloseEndEveryRequest)
{
    server.scriptSticky("me", Answer::stall());
    auto a = api->act("me");
    auto b = api->bytes(Json{{"action", "room"}});
    ASSERT_TRUE(received(2));
    // One call ends requests started through act() and through bytes() alike.
    api->cancelAll();
    EXPECT_TRUE(apiError(std::move(a)).isCancelled());
    EXPECT_TRUE(apiError(std::move(b)).isCancelled());

    server.script("counters", Answer::json({{"chats", 0}}));
    EXPECT_NO_THROW(test::await(api->act("counters"))) << "the client stays usable after cancelAll";

    auto c = api->act("me");
    // The fourth arrival follows the two cancelled requests and the one for counters. The scripted
    // stall is sticky, so this one hangs as well.
    ASSERT_TRUE(received(4));
    // Unlike cancelAll(), close() is final: it ends what is pending, and later calls fail as
    // cancelled at once.
    api->close();
    EXPECT_TRUE(apiError(std::move(c)).isCancelled());
    EXPECT_TRUE(apiError(api->act("counters")).isCancelled());
    EXPECT_EQ(server.countFor("counters"), 1) << "a closed client sends nothing";
}

TEST_F(NetTest, DestroyingTheClientEndsItsRequests)
{
    server.scriptSticky("me", Answer::stall());
    auto task = api->act("me");
    ASSERT_TRUE(received(1));
    // The task outlives the client here. It must still finish, as cancelled, or whoever awaits it
    // would wait forever.
    api.reset();
    EXPECT_TRUE(apiError(std::move(task)).isCancelled());
}

TEST_F(NetTest, TheCallerMayEndTheClientWhenItsAnswerComes)
{
    server.script("logout", Answer::json(Json::object()));
    // The coroutine takes the client by value, so the client lives in the coroutine frame. The
    // lambda captures nothing, since captures belong to the closure and not to the frame.
    auto farewell = [](std::unique_ptr<Api> client) -> QCoro::Task<bool> {
        const QString action = QStringLiteral("logout");
        Json body = Json::object();
        Json query = Json::object();
        co_await client->act(action, std::move(body), std::move(query), 5000);
        // This runs as soon as act() hands over its result, possibly while the client's own code
        // is still on the call stack. The client must therefore not touch its members after
        // resuming the caller.
        client.reset();
        co_return true;
    };
    // Moving api out leaves the fixture's pointer null, so nothing after this line may use it.
    EXPECT_TRUE(test::await(farewell(std::move(api))));
}

} // namespace
} // namespace nettest
