// Configuration operations: the body sent, forms with files, and the rules by
// which a successful HTTP answer still counts as refused.
#include "core/cabinet.h"

#include "net_fixture.h"

namespace nettest {
namespace {

// One row: the answer as JSON text, whether Cabinet::check must refuse it, and the message the
// refusal must carry. A row without a message expects the exception to have none, as nullopt is
// compared too.
struct CheckCase {
    const char* answer;
    bool refused;
    // Texts are expected trimmed, and a blank one counts as missing. In the row with " " as
    // message, the description "  Too many rooms " steps in as "Too many rooms"; a blank message
    // inside an error object does not fall back to the outer one.
    std::optional<QString> message = std::nullopt;
};

TEST(CabinetCheck, RefusalRules)
{
    // The rows fix which fields decide. An error object refuses even when empty, an error text
    // only if something is left after trimming, and null or a number does not. For success and a
    // boolean status only false counts, so 0 and "false" pass. Status texts are matched with case
    // and spaces: "Forbidden" refuses, "forbidden" and "Forbidden " pass.
    const CheckCase cases[] = {
        {R"({"ok": true})", false},
        {R"({"error": {}})", true},
        {R"({"error": {"message": "  Room exists  "}})", true, QStringLiteral("Room exists")},
        {R"({"error": {"message": "   "}, "message": "outer"})", true},
        {R"({"error": {"message": 5}})", true},
        {R"({"error": " Name taken "})", true, QStringLiteral("Name taken")},
        {R"({"error": "   "})", false},
        {R"({"error": "   ", "success": false})", true},
        {R"({"error": null, "status": "ok"})", false},
        {R"({"error": 3})", false},
        {R"({"success": false})", true},
        {R"({"success": false, "message": " ", "description": "  Too many rooms "})", true,
         QStringLiteral("Too many rooms")},
        {R"({"success": false, "message": " Not allowed ", "description": "x"})", true, QStringLiteral("Not allowed")},
        {R"({"success": 0})", false},
        {R"({"success": "false"})", false},
        {R"({"status": false})", true},
        {R"({"status": true})", false},
        {R"({"status": "error", "message": "Failed"})", true, QStringLiteral("Failed")},
        {R"({"status": "not_found"})", true},
        {R"({"status": "Forbidden"})", true},
        {R"({"status": "Invalid value"})", true},
        {R"({"status": "Label required"})", true},
        {R"({"status": "forbidden"})", false},
        {R"({"status": "Forbidden "})", false},
        {R"({"status": "ok"})", false},
        {R"({"status": 0})", false},
        {R"([1, 2])", false},
        {R"("text")", false},
        {R"(null)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const Json answer = Json::parse(c.answer);
        if (!c.refused) {
            const Json result = Cabinet::check(answer);
            // An accepted object comes back unchanged; a list, a text or null comes back as {}.
            EXPECT_EQ(result, answer.is_object() ? answer : Json::object());
            continue;
        }
        try {
            Cabinet::check(answer);
            // Reached only if check returned. The failure is recorded without leaving the test, so
            // the remaining rows still run.
            ADD_FAILURE() << "not refused";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.code(), 400);
            EXPECT_EQ(e.error(), "cabinet");
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(CabinetBody, OpComesFirstAndKeepsItsPlace)
{
    const Json params = Json::parse(R"({"zeta": 1, "alpha": [1, 2], "op": "other"})");
    // Compared as dumped text, because the order matters: zeta stays ahead of alpha, which sorted
    // keys would swap.
    EXPECT_EQ(models::dumpJson(Cabinet::body("updateSettings", Json::parse(R"({"zeta": 1, "alpha": true})"))),
              R"({"op":"updateSettings","zeta":1,"alpha":true})");
    // An op among the parameters replaces the value but not the place: "other" stands first
    // although it came last in params.
    EXPECT_EQ(models::dumpJson(Cabinet::body("updateSettings", params)), R"({"op":"other","zeta":1,"alpha":[1,2]})");
}

TEST_F(NetTest, CabinetRunSendsJsonAndChecksTheAnswer)
{
    server.script("cabinet", Answer::json({{"id", 12}, {"status", "ok"}}));
    Cabinet cabinet(*api);
    const Json answer = test::await(cabinet.run("add-service", Json::parse(R"({"name": "Spa", "price": 30.0})")));
    EXPECT_EQ(answer["id"], 12);
    const auto r = last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.query, (std::vector<std::pair<QString, QString>>{{"a", "cabinet"}}));
    // The price keeps its decimal form, 30.0, and is not shortened to 30.
    EXPECT_EQ(r.body, R"({"op":"add-service","name":"Spa","price":30.0})");

    server.script("cabinet", Answer::json({{"status", "Label required"}, {"message", "Give it a name"}}));
    // The status text in the body causes the refusal, and the message beside it becomes the
    // exception's.
    const ApiException e = apiError(Cabinet(*api).run("add-service"));
    EXPECT_EQ(e.code(), 400);
    EXPECT_EQ(e.error(), "cabinet");
    EXPECT_EQ(e.message(), QStringLiteral("Give it a name"));

    server.script("cabinet", Answer::raw("[1]", 200, "application/json"));
    EXPECT_EQ(test::await(Cabinet(*api).run("x")), Json::object()) << "an answer that is no object counts as {}";
}

TEST_F(NetTest, CabinetRunWithFilesSendsAForm)
{
    server.script("cabinet", Answer::json({{"ok", true}}));
    // With a file to send, the fields travel as form parts. true becomes "1" and false is left
    // out, so op, id, on and the image make the four parts expected below.
    test::await(Cabinet(*api).run("update-item", Json::parse(R"({"id": 7, "on": true, "hidden": false})"),
                                  {{"images", {{"dish.jpg", "J"}}}}));
    const auto parts = last().parts();
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 4u);
    EXPECT_EQ((*parts)[0].name, "op");
    EXPECT_EQ((*parts)[0].data, "update-item");
    EXPECT_EQ((*parts)[1].name, "id");
    EXPECT_EQ((*parts)[2].name, "on");
    EXPECT_EQ((*parts)[2].data, "1");
    EXPECT_EQ((*parts)[3].name, "images");
    EXPECT_EQ((*parts)[3].filename, QByteArray("dish.jpg"));

    // Lists of files that are all empty: plain JSON.
    server.script("cabinet", Answer::json({{"ok", true}}));
    // What decides is whether there is a file, not whether there are field names for files.
    test::await(Cabinet(*api).run("update-item", Json{{"id", 7}}, {{"images", {}}, {"docs", {}}}));
    EXPECT_EQ(last().body, R"({"op":"update-item","id":7})");
    EXPECT_FALSE(last().parts());
}

TEST_F(NetTest, CabinetList)
{
    server.script("cabinet", Answer::raw(R"([{"id":1},{"id":2}])", 200, "application/json"));
    // run would give back a bare array as {}, but list returns it with both its entries.
    EXPECT_EQ(test::await(Cabinet(*api).list("rooms")).size(), 2u);
    EXPECT_EQ(last().body, R"({"op":"rooms"})");

    server.script("cabinet", Answer::json({{"items", Json::array()}}));
    // Entries wrapped in items are unwrapped, so the caller gets a plain list from either form of
    // answer.
    EXPECT_EQ(test::await(Cabinet(*api).list("rooms")), Json::array());

    server.script("cabinet", Answer::json({{"error", "Forbidden for kitchen"}}));
    EXPECT_EQ(apiError(Cabinet(*api).list("rooms")).message(), QStringLiteral("Forbidden for kitchen"));
}

TEST_F(NetTest, CabinetHttpErrorsComeFromTheClient)
{
    server.script("cabinet", Answer::error(403, "forbidden", QStringLiteral("Owner only")));
    // Here the HTTP status itself is an error, so code and key are the server's own, not the 400
    // and "cabinet" of a refused success.
    const ApiException e = apiError(Cabinet(*api).run("staff"));
    EXPECT_EQ(e.code(), 403);
    EXPECT_EQ(e.error(), "forbidden");
    EXPECT_EQ(e.message(), QStringLiteral("Owner only"));
}

} // namespace
} // namespace nettest
