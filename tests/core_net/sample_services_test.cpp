// The client against the sample hotel's own answers: an upload comes back as a
// file of the service, and configuration operations are dispatched or refused
// in the service's form.
#include "core/cabinet.h"

#include "net_fixture.h"
#include "sample_hotel.h"

#include <QFile>
#include <QTemporaryDir>

namespace nettest {
namespace {

// Puts the sample hotel behind the fixture's server and opens a session for staff member 1. The
// order of the members matters: hotel needs the server of the base class, and token needs hotel.
class SampleServicesOverHttp : public NetTest {
protected:
    sample::SampleHotel hotel{server};
    QString token = hotel.openSession(1);

    void SetUp() override { api->setToken(token); }
};

TEST_F(SampleServicesOverHttp, AnUploadIsAFileOfTheService)
{
    const QByteArray bytes("%PDF-1.7 menu of the day", 24);
    const Json answer = test::await(api->upload({{"menu of the day.pdf", bytes}}, Json{{"a", "upload"}}));
    const QString url = QString::fromStdString(answer.value("url", ""));
    EXPECT_TRUE(url.startsWith("/storage/uploads/")) << url.toStdString();
    // Only both ends of the address are compared, as the service chooses what lies between. The
    // spaces in the name have become underscores.
    EXPECT_TRUE(url.endsWith("/menu_of_the_day.pdf")) << url.toStdString();

    QTemporaryDir dir;
    const QString target = dir.filePath("menu.pdf");
    // The address has no host, so the client completes it with the service's origin. The result is
    // the number of bytes written, 24 here.
    EXPECT_EQ(test::await(api->downloadTo(url, target)), bytes.size());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

TEST_F(SampleServicesOverHttp, UploadsNeedASessionAndAFile)
{
    api->setToken(QStringLiteral("not-a-session"));
    EXPECT_EQ(apiError(api->upload({{"a.png", "x"}}, Json{{"a", "upload"}})).code(), 401);
    // With the valid session back, the second refusal can only be about the missing file.
    api->setToken(token);
    const ApiException e = apiError(api->upload({}, Json{{"a", "upload"}}));
    EXPECT_EQ(e.code(), 422);
    EXPECT_EQ(e.error(), "file_required");
}

TEST_F(SampleServicesOverHttp, CabinetOperationsAreDispatchedWithTheirFieldsAndFiles)
{
    Json seen;
    std::vector<QByteArray> fileNames;
    // The handler keeps what arrived in variables of the test, which outlive both calls below. It
    // answers with the session's staff number, so the test sees that the token led to the right
    // session.
    hotel.onCabinet("add-service", [&](const sample::Session& session, const Json& params,
                                       const std::vector<test::MultipartPart>& files) {
        seen = params;
        for (const auto& f : files)
            fileNames.push_back(*f.filename);
        return Answer::json({{"id", 77}, {"staff", session.staffId}});
    });

    Json answer = test::await(Cabinet(*api).run("add-service", Json{{"name", "Spa"}, {"price", 30}}));
    EXPECT_EQ(answer, (Json{{"id", 77}, {"staff", 1}}));
    // Sent as JSON, the price arrives as the number 30.
    EXPECT_EQ(seen, (Json{{"op", "add-service"}, {"name", "Spa"}, {"price", 30}}));

    answer = test::await(Cabinet(*api).run("add-service", Json{{"name", "Spa"}, {"rooms", {3, 5}}, {"on", true}},
                                           {{"image", {{"spa.png", "P"}}}}));
    EXPECT_EQ(answer["id"], 77);
    // Sent as a form, values arrive as text: the rooms as "3" and "5", true as "1". The file is
    // not among the parameters but is handed over separately. seen holds the latest call only,
    // while fileNames gathers over both, and the first brought no file.
    EXPECT_EQ(seen, (Json{{"op", "add-service"}, {"name", "Spa"}, {"rooms", {"3", "5"}}, {"on", "1"}}));
    EXPECT_EQ(fileNames, std::vector<QByteArray>{"spa.png"});
}

TEST_F(SampleServicesOverHttp, UnknownOperationsAreRefused)
{
    const ApiException e = apiError(Cabinet(*api).run("no-such-op"));
    EXPECT_EQ(e.code(), 400);
    EXPECT_EQ(e.error(), "cabinet");
    EXPECT_EQ(e.message(), QStringLiteral("Unknown operation: no-such-op"));
}

TEST_F(SampleServicesOverHttp, AnEndedSessionIsUnauthorised)
{
    QStringList ended;
    api->setUnauthorizedHandler([&](QString sent) { ended << sent; });
    // Only the hotel forgets the session; the client still holds the token and sends it.
    hotel.closeSession(token);
    const ApiException e = apiError(Cabinet(*api).run("add-service"));
    EXPECT_EQ(e.code(), 401);
    // The handler is given the token that was sent, which lets it tell an old session's end from
    // that of the current one.
    EXPECT_EQ(ended, QStringList{token});
}

} // namespace
} // namespace nettest
