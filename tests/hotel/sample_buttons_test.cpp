// The sample hotel's buttons through the client: each operation keeps to
// the session's hotel and is checked whole before anything changes.
#include "buttons_fixture.h"

#include "base/api_exception.h"
#include "core/cabinet.h"

namespace buttonstest {
namespace {

class SampleButtons : public ButtonsTest {
protected:
    Json run(const QString& op, Json params = Json::object())
    {
        return test::await(Cabinet(state->api()).run(op, std::move(params)));
    }
    QString refusal(const QString& op, Json params)
    {
        try {
            run(op, std::move(params));
        } catch (const ApiException& e) {
            return e.message().value_or(QString());
        }
        return QStringLiteral("accepted");
    }
};

TEST_F(SampleButtons, OperationsKeepToTheHotelAndCheckFirst)
{
    const Json list = test::await(Cabinet(state->api()).list(QStringLiteral("getButtons")));
    ASSERT_EQ(list.size(), 7u);
    for (const Json& b : list)
        EXPECT_EQ(b["company_id"], 12);
    // The other hotel's buttons are not found.
    const qint64 foreign = hotel.buttons().back().id;
    ASSERT_EQ(hotel.buttons().back().companyId, 14);
    EXPECT_EQ(refusal(QStringLiteral("toggleButton"), {{"id", foreign}}), QStringLiteral("Button not found"));
    EXPECT_EQ(refusal(QStringLiteral("deleteButton"), {{"id", foreign}}), QStringLiteral("Button not found"));
    // Standard buttons stay; a standard button is on a page once.
    EXPECT_EQ(refusal(QStringLiteral("deleteButton"), {{"id", 101}}),
              QStringLiteral("Standard buttons cannot be deleted"));
    EXPECT_EQ(refusal(QStringLiteral("saveButton"),
                      {{"button_id", 0}, {"label", "\u041c\u0435\u043d\u044e"}, {"action_type", "href"},
                       {"action_value", "/get-menu/{slug}/{room}"}, {"column_group", 0}}),
              QStringLiteral("This button is already on the page"));
    // An order naming a button of another hotel moves nothing.
    const std::vector<qint64> before = serverOrder();
    EXPECT_EQ(refusal(QStringLiteral("reorderButtons"),
                      {{"items", Json::array({{{"id", 1}, {"position", 9}, {"column_group", 0}},
                                              {{"id", foreign}, {"position", 0}, {"column_group", 0}}})
                                     .dump()}}),
              QStringLiteral("Invalid order"));
    EXPECT_EQ(serverOrder(), before);
    EXPECT_EQ(sampleButton(1)->row, 7);
    // A layout for a list with a stranger in it changes nothing either.
    EXPECT_EQ(refusal(QStringLiteral("updateRowLayout"),
                      {{"ids", Json::array({102, foreign}).dump()}, {"full_width", 0}, {"row_cols", 3}}),
              QStringLiteral("Button not found"));
    EXPECT_EQ(sampleButton(102)->cols, 2);
    // The other hotel's page is untouched by a reset here.
    const std::size_t all = hotel.buttons().size();
    run(QStringLiteral("resetButtons"));
    EXPECT_EQ(hotel.buttons().size(), all - 1);
    EXPECT_NE(sampleButton(foreign, 14), nullptr);
}

} // namespace
} // namespace buttonstest
