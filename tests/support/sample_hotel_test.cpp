// The sample hotel served by the sample server: its default answers.
#include "fake_server.h"
#include "sample_hotel.h"
#include "test_support.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

namespace {

// Checks the default answers that the sample hotel installs on a fake server, through real HTTP
// requests. Each test builds a server first and the hotel on top of it, opens sessions to get
// tokens, and sends them with call for GET or post for a JSON body. Both helpers wait for the
// reply and reduce it to a status and parsed JSON. The tests cover three things: which checkouts
// are accepted, what a session's own data looks like, and that staff actions refuse a caller
// without a live session.
struct Reply {
    int status = 0;
    test::Json body;
};

Reply call(QNetworkAccessManager& nam, const test::FakeServer& server, const QString& action,
           const QByteArray& authorization)
{
    QNetworkRequest request(server.url("/app-api?a=" + action));
    // An empty value leaves the header out entirely, which is how the tests ask without any
    // credentials.
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    QNetworkReply* reply = nam.get(request);
    // After a timeout the function goes on, and the caller sees a status of 0 if no answer began.
    EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
    // The last argument turns parse errors into a discarded value instead of an exception, so a
    // body that is not JSON fails the caller's comparison and not the whole test.
    Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
              test::Json::parse(reply->readAll().toStdString(), nullptr, false)};
    reply->deleteLater();
    return out;
}

Reply post(QNetworkAccessManager& nam, const test::FakeServer& server, const QString& action, const QString& token,
           const test::Json& body)
{
    QNetworkRequest request(server.url("/app-api?a=" + action));
    // Takes the bare token and adds the scheme itself, unlike call, where the caller passes the
    // whole header value.
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = nam.post(request, QByteArray::fromStdString(body.dump()));
    EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
    Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
              test::Json::parse(reply->readAll().toStdString(), nullptr, false)};
    reply->deleteLater();
    return out;
}

TEST(SampleHotel, ACheckoutOfTheOwnerGetsAHostedPageOnTheProvidersPort)
{
    test::FakeServer server;
    sample::SampleHotel hotel(server);
    QNetworkAccessManager nam;
    const QString owner = hotel.openSession(1);
    const QString desk = hotel.openSession(2);
    // The first four are accepted; each of the others breaks one condition: the session flag, a
    // known kind, the price of storage, or the owner's session. The last repeats the first body
    // with the reception's token, so only the caller differs.
    const struct {
        const char* name;
        const QString* token;
        test::Json body;
        bool accepted;
    } cases[] = {
        {"plan", &owner, {{"kind", "plan"}, {"period", 3}, {"createCheckoutSession", 1}}, true},
        {"assistant", &owner, {{"kind", "ai"}, {"amount", 20.5}, {"createCheckoutSession", 1}}, true},
        {"storage", &owner, {{"kind", "addon"}, {"mb", 500}, {"price", 4}, {"createCheckoutSession", 1}}, true},
        {"group", &owner, {{"kind", "group"}, {"period", 12}, {"cids", {12, 14}}, {"createCheckoutSession", 1}}, true},
        {"no session flag", &owner, {{"kind", "plan"}, {"period", 3}}, false},
        {"unknown kind", &owner, {{"kind", "gift"}, {"createCheckoutSession", 1}}, false},
        {"storage without price", &owner, {{"kind", "addon"}, {"mb", 500}, {"createCheckoutSession", 1}}, false},
        {"reception", &desk, {{"kind", "plan"}, {"period", 3}, {"createCheckoutSession", 1}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = post(nam, server, "checkout", *c.token, c.body);
        // Refusals also come with 200, so the body alone tells them apart: a url when accepted, a
        // message when not.
        EXPECT_EQ(r.status, 200);
        if (!c.accepted) {
            EXPECT_FALSE(r.body.contains("url"));
            EXPECT_TRUE(r.body.contains("message"));
            continue;
        }
        // If url is missing, the page is empty and the host check below fails with a clear message
        // instead of an exception.
        const QUrl page(QString::fromStdString(r.body.value("url", "")));
        EXPECT_EQ(page.host(), "127.0.0.1");
        EXPECT_EQ(page.port(), hotel.checkoutSite().httpPort());
        // The page lives on the hotel's separate checkout server, so its port must differ from
        // that of the server that took the request.
        EXPECT_NE(page.port(), server.httpPort());
        // The latest recorded checkout must be the one just made, with the same address the client
        // was given.
        EXPECT_EQ(hotel.checkouts().back().page, page.toString());
    }
    // One record per accepted case: the four refusals left none behind.
    EXPECT_EQ(hotel.checkouts().size(), 4u);
}

TEST(SampleHotel, MeAnswersOnlyALiveSession)
{
    test::FakeServer server;
    sample::SampleHotel hotel(server);
    QNetworkAccessManager nam;
    const QString token = hotel.openSession(2);

    const test::Json refused = {{"error", "unauthorized"}};
    // No header, an unknown token, and a valid token under the wrong scheme. The last shows that
    // the token alone is not enough.
    for (const QByteArray& auth : {QByteArray(), QByteArray("Bearer wrong"), QByteArray("Basic " + token.toUtf8())}) {
        SCOPED_TRACE(auth.toStdString());
        const Reply r = call(nam, server, "me", auth);
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.body, refused);
    }

    const Reply me = call(nam, server, "me", "Bearer " + token.toUtf8());
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body["user"]["role_id"], 2);
    EXPECT_EQ(me.body["user"]["role"], "reception");
    EXPECT_NE(me.body["user"]["session"], 0);
    EXPECT_EQ(me.body["company"]["id"], 12);
    EXPECT_EQ(me.body["ws"]["url"], server.wsUrl().toStdString());
    EXPECT_EQ(me.body["objects"].size(), 2u);
    // Arrays compare in order, so this fixes the sequence of the sections as well as their names.
    EXPECT_EQ(me.body["sections"], test::Json({"chats", "requests", "orders", "rooms", "reviews"}));

    hotel.closeSession(token);
    // The same token that got 200 above is refused once its session is closed.
    EXPECT_EQ(call(nam, server, "me", "Bearer " + token.toUtf8()).status, 401);
}

TEST(SampleHotel, EveryActionOfTheStaffAsksForALiveSession)
{
    test::FakeServer server;
    sample::SampleHotel hotel(server);
    QNetworkAccessManager nam;
    // A token that was once valid, which tests more than an invented one: the server must notice
    // that its session has ended.
    const QString ended = hotel.openSession(1);
    hotel.closeSession(ended);

    const test::Json refused = {{"error", "unauthorized"}};
    for (const char* action : {"me", "logout", "switch", "terms_accept", "push", "cabinet", "upload", "counters",
                               "requests", "request_status", "request_seen", "seen_all", "orders", "order",
                               "order_item_status", "order_status", "chats", "messages", "chat_read",
                               "rooms_manage", "services", "qr", "checkout", "support", "support_ticket", "menu",
                               "menu_editor", "menu_toggle", "menu_price", "rooms", "room", "room_status",
                               "room_block", "reviews", "plan", "plan_renew", "objects", "settings_get",
                               "password", "sessions_end",
                               "staff", "stats", "tips", "devices", "device_end"}) {
        // Each action is asked without a header and with the ended token, and both must get the
        // same 401 body. An action added to the hotel is covered only if its name is added to the
        // list.
        for (const QByteArray& auth : {QByteArray(), QByteArray("Bearer " + ended.toUtf8())}) {
            SCOPED_TRACE(std::string(action) + " with \"" + auth.toStdString() + '"');
            const Reply r = call(nam, server, QString::fromLatin1(action), auth);
            // These are plain GETs without parameters, so the session must be checked before
            // anything else the action needs; otherwise another error would come back.
            EXPECT_EQ(r.status, 401);
            EXPECT_EQ(r.body, refused);
        }
    }
    // Signing in and resetting a password need no session; they refuse what
    // they are sent instead.
    EXPECT_EQ(call(nam, server, "login", {}).body, test::Json({{"error", "bad_credentials"}}));
    EXPECT_EQ(call(nam, server, "password_reset", {}).body, test::Json({{"error", "bad_request"}}));
}

} // namespace
