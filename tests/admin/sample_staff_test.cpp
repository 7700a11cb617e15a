// The sample hotel's staff accounts: only the owner lists and changes them,
// each operation checks its whole request before it changes anything, a
// member switched off can no longer sign in and is signed out, and a new
// password is the one that signs in.
#include "fake_server.h"
#include "sample_hotel.h"
#include "test_support.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace stafftest {
namespace {

using test::Json;

// The tests speak plain HTTP to the fake server and so see the status codes and bodies themselves,
// without the client's `ApiException` in between. A token comes from `hotel.openSession()`, which
// needs no password, while `signIn()` goes through the login action to test the password. `call()`
// does the round trip, `op()` wraps it for staff operations, and `member()` looks into the hotel's
// own list to see what really changed.
class SampleStaff : public ::testing::Test {
protected:
    // Declared before the hotel, which is built on it and must be destroyed first.
    test::FakeServer server;
    sample::SampleHotel hotel{server};
    QNetworkAccessManager nam;

    // The status and JSON body of one action with a session's token.
    std::pair<int, Json> call(const QString& action, const QString& token, std::optional<Json> body = std::nullopt)
    {
        QNetworkRequest request(server.url("/app-api?a=" + action));
        // Login is called without a token and then sends no header at all.
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // A body makes it a POST; without one the action is a GET.
        QNetworkReply* reply = body ? nam.post(request, QByteArray::fromStdString(body->dump())) : nam.get(request);
        // The reply arrives through the event loop, so the wait has to keep that loop running.
        EXPECT_TRUE(test::waitUntil([&] { return reply->isFinished(); }));
        // Parsing without exceptions gives a discarded value for a body that is not JSON, and the
        // status can still be checked. A request that got no HTTP answer has status 0.
        std::pair<int, Json> out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                 Json::parse(reply->readAll().toStdString(), nullptr, false)};
        reply->deleteLater();
        return out;
    }
    // Drops the HTTP status, because these operations report their outcome in the body's "status".
    Json op(const QString& token, Json body) { return call(QStringLiteral("cabinet"), token, std::move(body)).second; }
    const sample::Staff* member(int id) const
    {
        // The cast only lets this const method call `staffList()`; the search changes nothing and
        // gives null for an unknown id.
        for (const sample::Staff& s : const_cast<sample::SampleHotel&>(hotel).staffList())
            if (s.id == id)
                return &s;
        return nullptr;
    }
    int signIn(const QString& email, const QString& password)
    {
        return call(QStringLiteral("login"), {}, Json{{"email", email.toStdString()}, {"password", password.toStdString()}})
            .first;
    }
};

TEST_F(SampleStaff, TheOwnerListsTheHotelsStaffAndOthersAreRefused)
{
    const auto [status, body] = call(QStringLiteral("staff"), hotel.openSession(1));
    ASSERT_EQ(status, 200);
    std::vector<std::string> names;
    // Each member becomes one string, such as "Marco Maintenance:6 off", so one comparison covers
    // names, roles, switches and order. The owner is not in the list.
    for (const Json& m : body["staff"])
        names.push_back(m["name"].get<std::string>() + ":" + std::to_string(m["role"].get<int>())
                        + (m["on"].get<bool>() ? "" : " off"));
    EXPECT_EQ(names, (std::vector<std::string>{"Ravi Reception:2", "Kim Kitchen:3", "Nadia Nights:2", "Bruno Bar:4",
                                               "Hana Housekeeping:5", "Marco Maintenance:6 off"}));
    EXPECT_EQ(body["email"], "owner@seaside.example");
    EXPECT_EQ(body["bot"], "tavio_bot");
    EXPECT_EQ(body["daily_report"], true);
    EXPECT_EQ(body["reception_copy"], true);

    const QString reception = hotel.openSession(2);
    // The list is refused with HTTP 403, the operations below with "Forbidden" in the body.
    EXPECT_EQ(call(QStringLiteral("staff"), reception).first, 403);
    EXPECT_EQ(op(reception, {{"op", "regen-owner-pw"}}), Json({{"status", "Forbidden"}}));
    EXPECT_EQ(op(reception, {{"op", "delete-receptionist"}, {"id", 3}}), Json({{"status", "Forbidden"}}));
    EXPECT_NE(member(3), nullptr);
}

TEST_F(SampleStaff, EveryOperationChecksItsWholeRequestFirst)
{
    const QString owner = hotel.openSession(1);
    struct Case {
        const char* what;
        Json body;
    };
    // Each body breaks one rule and is otherwise in order. Numbers sent as text must be refused
    // and not converted: "2" is no status although 2 is one.
    const Case cases[] = {
        {"no name", {{"op", "add-receptionist"}, {"name", "  "}, {"rec_role", 3}, {"rec_lang", "en"}}},
        {"the owner's role", {{"op", "add-receptionist"}, {"name", "A"}, {"rec_role", 1}, {"rec_lang", "en"}}},
        {"a role as text", {{"op", "add-receptionist"}, {"name", "A"}, {"rec_role", "3"}, {"rec_lang", "en"}}},
        {"no language", {{"op", "add-receptionist"}, {"name", "A"}, {"rec_role", 3}}},
        {"an unknown language", {{"op", "update-receptionist"}, {"id", 3}, {"name", "A"}, {"rec_lang", "xx"}}},
        {"a blank name", {{"op", "update-receptionist"}, {"id", 3}, {"name", ""}, {"rec_lang", "en"}}},
        {"an unknown member", {{"op", "update-receptionist"}, {"id", 99}, {"name", "A"}, {"rec_lang", "en"}}},
        {"the owner as a member", {{"op", "regen-receptionist-pw"}, {"id", 1}}},
        {"no id", {{"op", "show-receptionist-tg"}}},
        {"status 0", {{"op", "toggle-receptionist"}, {"id", 3}, {"status", 0}}},
        {"status as text", {{"op", "toggle-receptionist"}, {"id", 3}, {"status", "2"}}},
        {"an id as text", {{"op", "delete-receptionist"}, {"id", "3"}}},
    };
    // A copy taken before the requests, so the live list can be compared with it afterwards.
    const std::vector<sample::Staff> before = hotel.staffList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json answer = op(owner, c.body);
        // The wording of a refusal is left open; an answer without a "status" counts as refused
        // too.
        EXPECT_NE(answer.value("status", std::string()), "success") << answer.dump();
    }
    // Stops the test on a different size, since the loop indexes both lists together.
    ASSERT_EQ(hotel.staffList().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(hotel.staffList()[i].name, before[i].name);
        EXPECT_EQ(hotel.staffList()[i].password, before[i].password);
        EXPECT_EQ(hotel.staffList()[i].on, before[i].on);
        EXPECT_EQ(hotel.staffList()[i].lang, before[i].lang);
    }
}

TEST_F(SampleStaff, AMemberSwitchedOffIsSignedOutAndANewPasswordSignsIn)
{
    const QString owner = hotel.openSession(1);
    // Opened before the switch, so that the 401 below shows a running session being ended and not
    // just a new one refused.
    const QString kim = hotel.openSession(3);
    // Status 2 switches a member off and 1 switches the member on again.
    EXPECT_EQ(op(owner, {{"op", "toggle-receptionist"}, {"id", 3}, {"status", 2}}), Json({{"status", "success"}}));
    EXPECT_EQ(call(QStringLiteral("me"), kim).first, 401);
    EXPECT_EQ(signIn(QStringLiteral("kitchen@seaside.example"), QStringLiteral("sample")), 401);
    EXPECT_EQ(op(owner, {{"op", "toggle-receptionist"}, {"id", 3}, {"status", 1}}), Json({{"status", "success"}}));
    // The old password works again, so switching off and on leaves it as it was.
    EXPECT_EQ(signIn(QStringLiteral("kitchen@seaside.example"), QStringLiteral("sample")), 200);

    const Json fresh = op(owner, {{"op", "regen-receptionist-pw"}, {"id", 3}});
    const QString password = QString::fromStdString(fresh.value("password", std::string()));
    // An answer without a password gives an empty string and stops the test here, before the
    // sign-ins that rely on it.
    ASSERT_GE(password.size(), 8);
    EXPECT_EQ(signIn(QStringLiteral("kitchen@seaside.example"), QStringLiteral("sample")), 401);
    EXPECT_EQ(signIn(QStringLiteral("kitchen@seaside.example"), password), 200);

    // A new member signs in with the password of the answer; its key stays
    // the same each time it is shown.
    const Json added = op(owner, {{"op", "add-receptionist"}, {"name", "Amal"}, {"rec_role", 5}, {"rec_lang", "ar"}});
    ASSERT_EQ(added.value("status", std::string()), "success");
    // The request names no email, so the address to sign in with is read from the hotel's new last
    // row.
    const sample::Staff& amal = hotel.staffList().back();
    EXPECT_EQ(amal.roleId, 5);
    EXPECT_EQ(signIn(amal.email, QString::fromStdString(added["password"].get<std::string>())), 200);
    EXPECT_EQ(op(owner, {{"op", "show-receptionist-tg"}, {"id", amal.id}})["tg_key"], added["tg_key"]);
    const std::vector<Json> staff = call(QStringLiteral("staff"), owner).second["staff"];
    // The whole object is compared, so a password or key slipping into the list would fail here.
    EXPECT_EQ(staff.back(), Json({{"id", amal.id}, {"role", 5}, {"name", "Amal"}, {"lang", "ar"}, {"on", true}}));
}

TEST_F(SampleStaff, TheOtherHotelHasItsOwnStaff)
{
    const QString owner = hotel.openSession(1);
    // The switch moves the session itself: the same token now acts for hotel 14.
    ASSERT_EQ(call(QStringLiteral("switch"), owner, Json{{"company_id", 14}}).first, 200);
    EXPECT_EQ(call(QStringLiteral("staff"), owner).second["staff"], Json::array());
    // Id 3 exists in the first hotel, yet the answer is the one for an unknown member, and the row
    // must still be there afterwards.
    EXPECT_EQ(op(owner, {{"op", "delete-receptionist"}, {"id", 3}}), Json({{"status", "not_found"}}));
    EXPECT_NE(member(3), nullptr);
}

} // namespace
} // namespace stafftest
