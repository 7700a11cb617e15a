// The sample hotel's services through the client: each operation keeps to
// the session's hotel and is checked whole before anything changes.
#include "services_fixture.h"

#include "base/api_exception.h"
#include "core/cabinet.h"

namespace servicestest {
namespace {

class SampleServices : public ServicesTest {
protected:
    // What the server answers: "accepted", the refusal's own text, or the
    // failure's kind ("cabinet" for a refusal without a text).
    QString outcome(const QString& op, Json params)
    {
        try {
            test::await(Cabinet(state->api()).run(op, std::move(params)));
        } catch (const ApiException& e) {
            return e.message() ? *e.message() : e.error();
        }
        return QStringLiteral("accepted");
    }
};

TEST_F(SampleServices, OperationsKeepToTheHotelAndCheckFirst)
{
    ASSERT_EQ(sampleService(5, 14)->name, "Boat trip");
    struct Case {
        const char* name;
        const char* op;
        Json params;
        const char* outcome;
    };
    const Case cases[] = {
        {"another hotel's switch", "updateService", {{"id", 5}, {"statusId", 2}}, "cabinet"},
        {"another hotel's deletion", "delService", {{"id", 5}}, "cabinet"},
        {"another hotel's edit", "edit-service",
         {{"edit-service", 5}, {"service", "Mine"}, {"price", "1"}, {"max_quantity", 0}}, "cabinet"},
        {"a status that is neither on nor off", "updateService", {{"id", 1}, {"statusId", 3}}, "bad_request"},
        {"a switch without an id", "updateService", {{"statusId", 1}}, "bad_request"},
        {"a price that is no number", "add-service", {{"service", "Spa"}, {"price", "cheap"}, {"max_quantity", 0}},
         "bad_request"},
        {"a blank name", "add-service", {{"service", " "}, {"price", "1"}, {"max_quantity", 0}},
         "The name is required"},
        {"a negative maximum", "add-service", {{"service", "Spa"}, {"price", "1"}, {"max_quantity", -1}},
         "The quantity is not valid"},
    };
    const size_t before = hotel.services().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(QString::fromLatin1(c.op), c.params), QString::fromUtf8(c.outcome));
    }
    EXPECT_EQ(hotel.services().size(), before);
    EXPECT_TRUE(sampleService(5, 14)->on);
    EXPECT_EQ(sampleService(5, 14)->name, "Boat trip");
    EXPECT_TRUE(sampleService(1)->on);
}

} // namespace
} // namespace servicestest
