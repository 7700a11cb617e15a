// Multipart uploads and forms, binary answers and streamed downloads.
#include "net_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <tuple>
#include <utility>
#include <vector>

namespace nettest {
namespace {

// Gives the first part of that name, or nullptr if there is none, by which the form test proves
// that a field was left out. The pointer leads into the given vector and is valid only as long as
// that vector lives unchanged.
const test::MultipartPart* partNamed(const std::vector<test::MultipartPart>& parts, const char* name)
{
    for (const auto& p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

TEST_F(NetTest, UploadSendsOnePartPerFileWithItsType)
{
    api->setToken(QStringLiteral("tok"));
    server.script("upload", Answer::json({{"url", "/storage/chat/1/photo.JPG"}}));
    // The length is spelled out because the content holds a zero byte, at which a constructor
    // given only the text would stop.
    const QByteArray photo("\x89PNG\r\n\x1a\n\0\x01", 10);
    const Json answer = test::await(api->upload({{"photo.JPG", photo}, {"notes", "plain"}}, Json{{"a", "upload"}}));
    EXPECT_EQ(answer["url"], "/storage/chat/1/photo.JPG");

    const auto r = last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.query, (std::vector<std::pair<QString, QString>>{{"a", "upload"}}));
    EXPECT_EQ(r.header("Authorization"), "Bearer tok");
    EXPECT_EQ(r.header("Accept"), "application/json");
    const auto parts = r.parts();
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2u);
    EXPECT_EQ((*parts)[0].name, "file");
    EXPECT_EQ((*parts)[0].filename, QByteArray("photo.JPG"));
    // The type follows the ending of the name, whatever its case, and not the content: .JPG gives
    // image/jpeg although the bytes begin like a PNG. The second file has no ending and gets the
    // general type.
    EXPECT_EQ((*parts)[0].contentType, "image/jpeg");
    EXPECT_EQ((*parts)[0].data, photo);
    EXPECT_EQ((*parts)[1].filename, QByteArray("notes"));
    EXPECT_EQ((*parts)[1].contentType, "application/octet-stream");
    EXPECT_EQ((*parts)[1].data, "plain");
}

TEST_F(NetTest, UploadNamesCannotBreakTheirHeader)
{
    server.script("upload", Answer::json({{"url", "/storage/x"}}));
    test::await(api->upload({{"a\"b\r\nX-Evil: 1.pdf", "x"}, {"Übersicht.pdf", "y"}}, Json{{"a", "upload"}}));
    const auto parts = last().parts();
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2u);
    // The quote becomes %22 and the line break %0D%0A, so the name can neither end its quoted
    // value nor start a header line of its own. The ending .pdf still decides the type.
    EXPECT_EQ((*parts)[0].filename, QByteArray("a%22b%0D%0AX-Evil: 1.pdf"));
    EXPECT_EQ((*parts)[0].contentType, "application/pdf");
    EXPECT_EQ(test::headerValue((*parts)[0].headers, "X-Evil"), "");
    // Letters beyond ASCII are not percent-encoded; they are sent as their UTF-8 bytes.
    EXPECT_EQ((*parts)[1].filename, QString("Übersicht.pdf").toUtf8());
}

TEST_F(NetTest, UploadHasThreeMinutes)
{
    server.script("upload", Answer::stall());
    auto task = api->upload({{"a.txt", "x"}}, Json{{"a", "upload"}});
    // The clock may move only once the request has arrived, or the limit could run out before
    // anything was sent.
    ASSERT_TRUE(received(1));
    time().advance(Api::kUploadTimeoutMs - 1);
    // Still pending one millisecond before the limit, ended exactly on it: the two steps fix the
    // limit from both sides.
    EXPECT_FALSE(readyAfterTurns(task));
    time().advance(1);
    EXPECT_EQ(apiError(std::move(task)).error(), "timeout");
}

TEST_F(NetTest, FormFieldsAndFileParts)
{
    server.script("cabinet", Answer::json({{"ok", true}}));
    // Covers each kind of value. Entries of a list get an index, rooms[0] to rooms[3], and there
    // null and true are spelled out. Outside a list true becomes "1", false and null are not sent
    // at all, and an empty text is sent as an empty part.
    const Json fields = Json::parse(R"({"op": "add-service", "rooms": [3, 5, null, true], "on": true, "off": false,
        "none": null, "price": 12.5, "count": 2, "title": "Spa ✓", "empty": ""})");
    const FileParts files = {{"image", {{"spa.webp", "W"}, {"spa2.png", "P"}}}, {"doc", {{"terms.docx", "D"}}}};
    test::await(api->form(fields, files));

    const auto r = last();
    EXPECT_EQ(r.query, (std::vector<std::pair<QString, QString>>{{"a", "cabinet"}}));
    const auto parts = r.parts();
    ASSERT_TRUE(parts);
    std::vector<std::pair<QByteArray, QByteArray>> texts;
    // The presence of a file name is what tells a file part from a text field.
    for (const auto& p : *parts)
        if (!p.filename)
            texts.emplace_back(p.name, p.data);
    const std::vector<std::pair<QByteArray, QByteArray>> expected = {
        {"op", "add-service"}, {"rooms[0]", "3"}, {"rooms[1]", "5"}, {"rooms[2]", "null"}, {"rooms[3]", "true"},
        {"on", "1"},           {"price", "12.5"}, {"count", "2"},    {"title", "Spa ✓"},   {"empty", ""}};
    // The vectors are compared in order, so the fields must also arrive in the order in which they
    // were written.
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(partNamed(*parts, "off"), nullptr);
    EXPECT_EQ(partNamed(*parts, "none"), nullptr);

    std::vector<std::tuple<QByteArray, QByteArray, QByteArray>> fileParts;
    for (const auto& p : *parts)
        if (p.filename)
            fileParts.emplace_back(p.name, *p.filename, p.contentType);
    // Several files of one field give one part each under the same name, without the index that
    // entries of a list get.
    const std::vector<std::tuple<QByteArray, QByteArray, QByteArray>> expectedFiles = {
        {"image", "spa.webp", "image/webp"},
        {"image", "spa2.png", "image/png"},
        {"doc", "terms.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"}};
    EXPECT_EQ(fileParts, expectedFiles);
}

TEST_F(NetTest, BytesReturnsTheBodyOf200)
{
    const QByteArray png("\x89PNG\r\n\x1a\n\xff\x00\x10", 11);
    server.script("qr", Answer::raw(png, 200, "image/png"));
    EXPECT_EQ(test::await(api->bytes(Json{{"action", "room"}, {"room_id", 14}})), png);
    // The action qr goes ahead of the caller's own parameters, and the number 14 is sent as text.
    EXPECT_EQ(last().query,
              (std::vector<std::pair<QString, QString>>{{"a", "qr"}, {"action", "room"}, {"room_id", "14"}}));
}

TEST_F(NetTest, BytesFailures)
{
    // Only 200 counts as success; another 2xx fails with its own code and "download_failed". An
    // error answer keeps the server's key, and a page without one gets a key made from the status,
    // as in http_500.
    struct Case {
        const char* name;
        Answer answer;
        int code;
        const char* key;
    };
    const Case cases[] = {
        {"204", Answer::empty(204), 204, "download_failed"},
        {"202 json", Answer::json({{"pending", true}}, 202), 202, "download_failed"},
        {"2xx not json", Answer::raw("PK\x03\x04", 201, "application/zip"), 201, "download_failed"},
        {"404 error", Answer::error(404, "no_qr"), 404, "no_qr"},
        {"500 html", Answer::raw("<html/>", 500, "text/html"), 500, "http_500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.script("qr", c.answer);
        const ApiException e = apiError(api->bytes(Json{{"action", "room"}}));
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.error(), c.key);
    }

    QStringList calls;
    api->setUnauthorizedHandler([&](QString sent) { calls << sent; });
    api->setToken(QStringLiteral("t"));
    server.script("qr", Answer::error(401, "unauthorized"));
    EXPECT_EQ(apiError(api->bytes(Json{{"action", "room"}})).code(), 401);
    // A 401 to bytes is reported once, with the token that was sent; downloadTo leaves the handler
    // alone.
    EXPECT_EQ(calls, QStringList{"t"});
}

TEST_F(NetTest, BytesDoesNotWaitForTheHeadWithoutALimit)
{
    server.script("qr", Answer::stall());
    // The second argument is this call's own limit, here five minutes. The server sends not even a
    // head, so a shorter limit on the head alone would end the task before the check at 299'999.
    auto task = api->bytes(Json{{"action", "cards"}}, 300'000);
    ASSERT_TRUE(received(1));
    time().advance(299'999);
    EXPECT_FALSE(readyAfterTurns(task));
    time().advance(1);
    EXPECT_EQ(apiError(std::move(task)).error(), "timeout");

    server.script("qr", Answer::stall());
    // Without a limit of its own the call gets kBytesTimeoutMs.
    auto preview = api->bytes(Json{{"action", "preview"}});
    // The count runs over the whole test, so the stalled request from before is one of the two.
    ASSERT_TRUE(received(2));
    time().advance(Api::kBytesTimeoutMs);
    EXPECT_EQ(apiError(std::move(preview)).error(), "timeout");
}

// Adds a place to download to. dir is declared before target because target's path is made from
// it. The file itself is not created, so finding it later means that the client wrote it.
class DownloadTest : public NetTest {
protected:
    QTemporaryDir dir;
    QString target = dir.filePath("out.bin");

    QByteArray written() const
    {
        QFile f(target);
        // The marker keeps a file that was not written apart from one that was written empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(DownloadTest, StreamsAFileOfTheServiceWithTheToken)
{
    api->setToken(QStringLiteral("tok"));
    QByteArray content(300'000, '\0');
    // The bytes run through a pattern that repeats only after 256, so pieces put in the wrong
    // place can show, which they would not in a uniform filling.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    server.putFile("/storage/chat/3/menu.pdf", content, "application/pdf");
    EXPECT_EQ(test::await(api->downloadTo("/storage/chat/3/menu.pdf", target)), content.size());
    EXPECT_EQ(written(), content);
    EXPECT_EQ(last().header("Authorization"), "Bearer tok");
}

TEST_F(DownloadTest, ProgressCountsTheBytesWrittenAgainstTheAnnouncedLength)
{
    const QByteArray content(200'000, 'p');
    server.putFile("/storage/big.bin", content);
    std::vector<std::pair<qint64, qint64>> seen;
    Api::DownloadOptions options;
    options.progress = [&](qint64 written, qint64 announced) { seen.emplace_back(written, announced); };
    EXPECT_EQ(test::await(api->downloadTo("/storage/big.bin", target, options)), content.size());
    // At least one report for the head and one for the content; how many come between depends on
    // how the bytes arrive.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), std::make_pair(qint64(0), qint64(content.size()))) << "told once the head came";
    EXPECT_EQ(seen.back(), std::make_pair(qint64(content.size()), qint64(content.size())));
    // Each report must have moved on from the one before, so the final count is not told twice.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i].first, seen[i - 1].first);

    // An answer other than 200 writes nothing and reports nothing.
    seen.clear();
    server.route("/storage/gone", Answer::error(404, "not_found"));
    EXPECT_EQ(apiError(api->downloadTo("/storage/gone", target, options)).code(), 404);
    EXPECT_TRUE(seen.empty());
}

TEST_F(DownloadTest, ACapStopsAnswersThatAnnounceOrBringMore)
{
    Api::DownloadOptions options;
    // The cap is inclusive: 100'000 bytes fit and 100'001 do not.
    options.maxBytes = 100'000;
    struct Case {
        const char* name;
        Answer answer;
        bool fits;
    };
    const QByteArray exact(100'000, 'x');
    const QByteArray over(100'001, 'x');
    const Case cases[] = {
        {"exactly the cap", Answer::raw(exact), true},
        {"announced over the cap", Answer::raw(over), false},
        {"no length, more than the cap", Answer::raw(QByteArray(300'000, 'y')).withoutContentLength(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/storage/file.bin", c.answer);
        if (c.fits) {
            EXPECT_EQ(test::await(api->downloadTo("/storage/file.bin", target, options)), 100'000);
            EXPECT_EQ(written().size(), 100'000);
            continue;
        }
        const ApiException e = apiError(api->downloadTo("/storage/file.bin", target, options));
        EXPECT_EQ(e.error(), "download_failed");
        // Without an announced length the excess shows only while the body comes in. How much was
        // written by then depends on the pieces it came in, so only an upper bound is checked.
        EXPECT_LE(written().size(), 100'000) << "nothing beyond the cap is written";
    }
}

TEST_F(DownloadTest, AnotherHostGetsNoToken)
{
    test::FakeServer other;
    other.putFile("/files/a.txt", "hello", "text/plain");
    api->setToken(QStringLiteral("tok"));
    EXPECT_EQ(test::await(api->downloadTo(other.url("/files/a.txt").toString(), target)), 5);
    ASSERT_EQ(other.requests().size(), 1u);
    // The token belongs to the service; sent along, it would hand the session to another host.
    EXPECT_FALSE(other.requests()[0].hasHeader("Authorization"));
    EXPECT_EQ(other.requests()[0].header("Accept"), "*/*");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadTest, StorageAddressesOfAnotherOriginComeFromTheService)
{
    test::FakeServer old;
    server.putFile("/storage/a.txt", "service copy");
    // The host is that of the other server, but the path lies under /storage/, so the client asks
    // its own service instead. In the test before, /files/a.txt was fetched from the host it
    // named.
    const QString address = old.url("/storage/a.txt").toString();
    EXPECT_EQ(test::await(api->downloadTo(address, target)), 12);
    EXPECT_EQ(written(), "service copy");
    EXPECT_TRUE(old.requests().empty());
}

TEST_F(DownloadTest, RedirectToAnotherHostDropsTheToken)
{
    test::FakeServer cdn;
    cdn.putFile("/blob/1", "cdn bytes");
    api->setToken(QStringLiteral("tok"));
    // The first request goes to the service and may carry the token. The redirect names another
    // origin, so the token has to be left out when it is followed.
    server.route("/storage/moved.bin", Answer::redirect(302, cdn.url("/blob/1").toEncoded()));
    EXPECT_EQ(test::await(api->downloadTo("/storage/moved.bin", target)), 9);
    EXPECT_EQ(written(), "cdn bytes");
    ASSERT_EQ(cdn.requests().size(), 1u);
    EXPECT_FALSE(cdn.requests()[0].hasHeader("Authorization"));
}

TEST_F(DownloadTest, StatusOtherThan200)
{
    QStringList calls;
    api->setUnauthorizedHandler([&](QString sent) { calls << sent; });
    api->setToken(QStringLiteral("tok"));
    server.route("/storage/gone", Answer::error(404, "not_found"));
    ApiException e = apiError(api->downloadTo("/storage/gone", target));
    EXPECT_EQ(e.code(), 404);
    // The key is "download_failed" although the server said not_found; only the code tells the
    // reason.
    EXPECT_EQ(e.error(), "download_failed");
    server.route("/storage/private", Answer::error(401, "unauthorized"));
    e = apiError(api->downloadTo("/storage/private", target));
    EXPECT_EQ(e.code(), 401);
    EXPECT_EQ(e.error(), "download_failed");
    EXPECT_TRUE(calls.isEmpty()) << "downloads never end the session";
    EXPECT_FALSE(QFile::exists(target)) << "nothing is written for a failed answer";
}

TEST_F(DownloadTest, BinaryAnswersStreamToAFileByTheRulesOfBytes)
{
    // Beyond the largest answer held in memory.
    QByteArray archive(Api::kAnswerLimitBytes + 1'000'000, 'z');
    // Marks the start of each 4096-byte block with the block's number modulo 256, so that
    // misplaced blocks can show.
    for (qsizetype i = 0; i < archive.size(); i += 4096)
        archive[i] = char(i / 4096);
    server.script("qr", Answer::raw(archive, 200, "application/zip"));
    api->setToken(QStringLiteral("tok"));
    const Json query{{"action", "download"}, {"id", "j1"}};
    EXPECT_EQ(test::await(api->bytesTo(query, target, Api::DownloadOptions{})), archive.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both archives when they differ.
    EXPECT_TRUE(written() == archive);
    EXPECT_EQ(last().query,
              (std::vector<std::pair<QString, QString>>{{"a", "qr"}, {"action", "download"}, {"id", "j1"}}));
    EXPECT_EQ(last().header("Authorization"), "Bearer tok");

    QStringList ended;
    api->setUnauthorizedHandler([&](QString sent) { ended << sent; });
    // The same rules as for bytes: an error answer keeps the server's key, where downloadTo would
    // give "download_failed".
    struct Case {
        const char* name;
        Answer answer;
        int code;
        const char* key;
    };
    const Case cases[] = {
        {"another 2xx", Answer::raw("PK\x03\x04", 201, "application/zip"), 201, "download_failed"},
        {"no content", Answer::empty(204), 204, "download_failed"},
        {"an error answer", Answer::error(404, "no_job"), 404, "no_job"},
        {"an error page", Answer::raw("<html/>", 500, "text/html"), 500, "http_500"},
        {"the session's end", Answer::error(401, "unauthorized"), 401, "unauthorized"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The successful download above left its file here; it has to go, or the check for an
        // absent file would fail.
        QFile::remove(target);
        server.script("qr", c.answer);
        const ApiException e = apiError(api->bytesTo(query, target, Api::DownloadOptions{}));
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.error(), c.key);
        EXPECT_FALSE(QFile::exists(target)) << "nothing is written for a failed answer";
    }
    // Of the five rows only the one with 401 calls the handler.
    EXPECT_EQ(ended, QStringList{"tok"}) << "the 401 rule holds, as for every action";
}

TEST_F(DownloadTest, HeadMustComeWithinAMinute)
{
    server.route("/storage/slow", Answer::stall());
    auto task = api->downloadTo("/storage/slow", target);
    ASSERT_TRUE(received(1));
    // The server sends no head at all, so this limit runs from the request, apart from the one on
    // silence within the body.
    time().advance(Api::kDownloadHeadMs - 1);
    EXPECT_FALSE(readyAfterTurns(task));
    time().advance(1);
    EXPECT_EQ(apiError(std::move(task)).error(), "timeout");
}

TEST_F(DownloadTest, SilenceOfTwoMinutesMidBodyTimesOutAndLeavesThePartClosed)
{
    // 1000 of the 4000 bytes come and then nothing more. The head has arrived by then, so only the
    // limit on silence can end the task.
    server.route("/storage/big", Answer::raw(QByteArray(4000, 'z')).stallAfter(1000));
    auto task = api->downloadTo("/storage/big", target);
    // The clock must stand still until the 1000 bytes are on disk; a piece arriving after it moved
    // would blur where the silence began.
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(target).size() == 1000; }));
    // Whole minutes pass without complaint while no more bytes come...
    time().advance(Api::kDownloadChunkMs - 1);
    EXPECT_FALSE(readyAfterTurns(task));
    time().advance(1);
    EXPECT_EQ(apiError(std::move(task)).error(), "timeout");
    EXPECT_EQ(written(), QByteArray(1000, 'z')) << "the partial file stays for the caller";
    QFile again(target);
    EXPECT_TRUE(again.open(QIODevice::WriteOnly)) << "and is no longer held open";
}

TEST_F(DownloadTest, OnlyWebAddressesAreFetched)
{
    QFile secret(dir.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("do not copy");
    secret.close();
    // The ftp address has a path under /storage/ and is refused all the same, so the scheme is
    // checked whatever the path. No HTTP answer exists in these cases, hence code 0.
    for (const QString& address : {QUrl::fromLocalFile(secret.fileName()).toString(), QStringLiteral("data:,hello"),
                                   QStringLiteral("ftp://example.com/storage/a")}) {
        SCOPED_TRACE(address.toStdString());
        const ApiException e = apiError(api->downloadTo(address, target));
        EXPECT_EQ(e.code(), 0);
        EXPECT_EQ(e.error(), "download_failed");
    }
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(DownloadTest, AFileThatCannotBeWrittenFails)
{
    server.putFile("/storage/a.txt", "abc");
    // The client does not create missing folders. The server has the file, so the failure is a
    // local one and carries code 0 with a message.
    const ApiException e = apiError(api->downloadTo("/storage/a.txt", dir.filePath("missing/folder/a.txt")));
    EXPECT_EQ(e.code(), 0);
    EXPECT_EQ(e.error(), "download_failed");
    EXPECT_TRUE(e.message());
}

} // namespace
} // namespace nettest
