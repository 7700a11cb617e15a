
/*
 * Checks the image cache against a fake server, with a fake clock for expiry times and a temporary
 * folder for the disk. Each test gets a fresh server, folder and Api with a token; the caches it
 * makes share that folder, so making a second one acts like a restart. The tests judge the cache
 * by the images it returns, by how many requests reached the server and by which files it still
 * knows.
 */
#include "core/api.h"
#include "fake_server.h"
#include "test_support.h"
#include "ui/media/images.h"

#include "platform/fake_clock.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using test::Answer;
using test::FakeServer;

// Encodes a real PNG in memory, so that the cache's decoder has something valid to read. The size
// matters where a test checks scaling, and otherwise is kept small.
QByteArray png(int w, int h, QColor color = Qt::blue)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Compares the path alone, so a first download and a later request with If-None-Match count alike.
// Each match adds 1, each mismatch 0.
int requestsFor(const FakeServer& server, const QString& path)
{
    int n = 0;
    for (const auto& r : server.requests())
        n += r.path == path;
    return n;
}

class ImagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        api = std::make_unique<Api>(server.origin());
        api->setToken(QStringLiteral("tok-123"));
    }

    // The cache gets a plain pointer to the fixture's Api, so it must not outlive the fixture.
    // Caches held by a test body are gone before the members are destroyed.
    std::unique_ptr<images::ImageCache> makeCache(int maxObjects = 200)
    {
        images::CacheConfig config;
        config.folder = dir.path() + QStringLiteral("/cache");
        config.maxObjects = maxObjects;
        auto cache = std::make_unique<images::ImageCache>(config);
        cache->setApi(api.get());
        return cache;
    }

    QImage load(images::ImageCache& cache, const QString& path, int width = 0)
    {
        return test::await(cache.load(cache.fileUrl(path), width));
    }

    // Members are destroyed in reverse order: the Api goes before the server it talks to, and the
    // fake clock goes last.
    platform::ScopedFakeClock clock;
    FakeServer server;
    QTemporaryDir dir;
    std::unique_ptr<Api> api;
};

TEST_F(ImagesTest, LoadsOnceAndServesFromTheCacheAfterwards)
{
    server.putFile("/storage/a.png", png(400, 200), "image/png");
    auto cache = makeCache();
    // The height follows the width: 200 * 100 / 400 = 50.
    const QImage img = load(*cache, "/storage/a.png", 100);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(100, 50)); // decoded at the width asked for
    EXPECT_EQ(requestsFor(server, "/storage/a.png"), 1);
    EXPECT_EQ(server.requests().back().bearer(), QStringLiteral("tok-123"));
    EXPECT_FALSE(load(*cache, "/storage/a.png", 100).isNull());
    // A different width is decoded from the file already stored, so it costs no request.
    EXPECT_FALSE(load(*cache, "/storage/a.png", 0).isNull());
    EXPECT_EQ(requestsFor(server, "/storage/a.png"), 1);

    // A new cache object on the same folder finds the file through the index.
    auto again = makeCache();
    // Asked before this object has loaded anything, so only what the first cache left on disk can
    // make it true.
    EXPECT_TRUE(again->isCached(again->fileUrl("/storage/a.png")));
    EXPECT_FALSE(load(*again, "/storage/a.png").isNull());
    EXPECT_EQ(requestsFor(server, "/storage/a.png"), 1);
}

TEST_F(ImagesTest, AFileOlderThan30DaysIsFetchedAgain)
{
    server.putFile("/storage/a.png", png(10, 10), "image/png", {{"ETag", "\"v1\""}});
    auto cache = makeCache();
    ASSERT_FALSE(load(*cache, "/storage/a.png").isNull());
    // One second short of 30 days the stored file still serves. The two seconds added below bring
    // its age to 30 days and one second, which is past the limit.
    clock.clock.setWallTime(clock.clock.now() + std::chrono::days(30) - std::chrono::seconds(1));
    ASSERT_FALSE(load(*cache, "/storage/a.png").isNull());
    EXPECT_EQ(requestsFor(server, "/storage/a.png"), 1);
    clock.clock.setWallTime(clock.clock.now() + std::chrono::seconds(2));
    ASSERT_FALSE(load(*cache, "/storage/a.png").isNull());
    ASSERT_EQ(requestsFor(server, "/storage/a.png"), 2);
    // Asked with the tag it has: the answer 304 keeps the file and restarts its 30 days.
    EXPECT_EQ(server.requests().back().header("If-None-Match"), QByteArray("\"v1\""));
    ASSERT_FALSE(load(*cache, "/storage/a.png").isNull());
    EXPECT_EQ(requestsFor(server, "/storage/a.png"), 2);
}

TEST_F(ImagesTest, KeepsAtMost200FilesDroppingTheLeastRecentlyUsed)
{
    const QByteArray bytes = png(4, 4);
    // 201 files are one more than the cache may hold, so exactly one has to go.
    for (int i = 0; i < 201; ++i)
        server.putFile(QStringLiteral("/storage/%1.png").arg(i), bytes, "image/png");
    auto cache = makeCache();
    for (int i = 0; i < 201; ++i) {
        // Moving the clock before each use gives every file its own time of use, so which one is
        // the oldest is never a tie.
        clock.clock.setWallTime(clock.clock.now() + std::chrono::seconds(1));
        ASSERT_FALSE(test::await(cache->file(cache->fileUrl(QStringLiteral("/storage/%1.png").arg(i)))).isEmpty()) << i;
        if (i == 0) {
            // The first is used again later than the second: the second goes first.
            continue;
        }
        // File i is first used at second i + 1, and file 0 again at second 152. When file 200
        // arrives at second 202, the oldest use is that of file 1, at second 2.
        if (i == 150) {
            clock.clock.setWallTime(clock.clock.now() + std::chrono::seconds(1));
            test::await(cache->file(cache->fileUrl("/storage/0.png")));
        }
    }
    EXPECT_EQ(cache->entryCount(), 200);
    EXPECT_TRUE(cache->isCached(cache->fileUrl("/storage/0.png")));
    EXPECT_FALSE(cache->isCached(cache->fileUrl("/storage/1.png")));
    EXPECT_TRUE(cache->isCached(cache->fileUrl("/storage/200.png")));
    // Only the files of the index remain on disk (plus the index itself).
    const QStringList onDisk = QDir(cache->folder()).entryList(QDir::Files);
    // 200 images and one index. A dropped image whose file stayed behind would make it 202.
    EXPECT_EQ(onDisk.size(), 201);
}

TEST_F(ImagesTest, AFailedAddressIsNotAskedAgainFor10Minutes)
{
    auto cache = makeCache();
    EXPECT_TRUE(load(*cache, "/storage/missing.png").isNull());
    EXPECT_EQ(requestsFor(server, "/storage/missing.png"), 1);
    EXPECT_TRUE(load(*cache, "/storage/missing.png").isNull());
    EXPECT_EQ(requestsFor(server, "/storage/missing.png"), 1);
    // While the failure mark stands, the file service throws instead of asking the server; load()
    // turns the same case into a null image.
    EXPECT_THROW(test::await(cache->fileService().get(cache->fileUrl("/storage/missing.png"), {})), images::HttpError);
    // EXPECT_THROW does not hand over the exception, so the call is repeated to look at its status
    // and message.
    try {
        test::await(cache->fileService().get(cache->fileUrl("/storage/missing.png"), {}));
    } catch (const images::HttpError& e) {
        EXPECT_EQ(e.status(), 404);
        EXPECT_EQ(e.message(), QStringLiteral("failed recently"));
    }
    // 600,000 ms, exactly the ten minutes: at that point the address may be asked again.
    clock.clock.advance(10 * 60 * 1000);
    server.putFile("/storage/missing.png", png(4, 4), "image/png");
    EXPECT_FALSE(load(*cache, "/storage/missing.png").isNull());
    // One request for the failure and one for the success, so neither the second load nor the
    // direct calls in between sent any.
    EXPECT_EQ(requestsFor(server, "/storage/missing.png"), 2);
}

TEST_F(ImagesTest, AnAnswer304ClearsTheFailureMark)
{
    auto cache = makeCache();
    const QString url = cache->fileUrl("/storage/x.png");
    server.route("/storage/x.png", Answer::raw("no", 500));
    // The first failure comes back as an ordinary answer with its status. Only later calls, made
    // while the mark stands, throw.
    EXPECT_EQ(test::await(cache->fileService().get(url, {})).status, 500);
    EXPECT_TRUE(cache->fileService().failedRecently(url));
    // Until the mark runs out, get() would throw without reaching the server, and the 304 could
    // not arrive.
    clock.clock.advance(10 * 60 * 1000);
    server.route("/storage/x.png", Answer::empty(304));
    EXPECT_EQ(test::await(cache->fileService().get(url, {})).status, 304);
    EXPECT_FALSE(cache->fileService().failedRecently(url));
}

TEST_F(ImagesTest, NothingOfAnotherOriginIsFetched)
{
    FakeServer other;
    other.putFile("/storage/a.png", png(10, 10), "image/png");
    other.putFile("/pixel.png", png(1, 1), "image/png");
    // Both servers hold this path, so an image alone does not tell which one was asked. The empty
    // request list of the other server does.
    server.putFile("/storage/a.png", png(10, 10), "image/png");
    auto cache = makeCache();
    // An address of the service's storage on another host is moved to the service.
    EXPECT_FALSE(load(*cache, other.origin() + "/storage/a.png").isNull());
    // Anything else elsewhere, local files and other schemes are never asked for.
    for (const QString& address : {other.origin() + "/pixel.png", QStringLiteral("file:///etc/hostname"),
                                   QStringLiteral("data:image/png;base64,AAAA"), QStringLiteral("ftp://127.0.0.1/a.png")}) {
        SCOPED_TRACE(address.toStdString());
        // Calls the cache directly, because the fixture's load() would first pass the address
        // through fileUrl().
        EXPECT_TRUE(test::await(cache->load(address, 0)).isNull());
    }
    // Any request the cache started has reached its server once the cache
    // has none on its way.
    const images::ImageFileService& service = cache->fileService();
    ASSERT_TRUE(test::waitQuiet([&] { return service.running() == 0 && service.waiting() == 0; }));
    EXPECT_TRUE(other.requests().empty());
    for (const auto& r : server.requests())
        EXPECT_EQ(r.bearer(), QStringLiteral("tok-123"));
}

TEST_F(ImagesTest, AtMostTenDownloadsRunAtOnce)
{
    const QByteArray bytes = png(4, 4);
    // The delay keeps the downloads open while the counters are read below.
    for (int i = 0; i < 12; ++i)
        server.route(QStringLiteral("/storage/slow%1.png").arg(i), Answer::raw(bytes, 200, "image/png").after(300));
    auto cache = makeCache();
    std::vector<QCoro::Task<QString>> tasks;
    for (int i = 0; i < 12; ++i)
        tasks.push_back(cache->file(cache->fileUrl(QStringLiteral("/storage/slow%1.png").arg(i))));
    // The tasks start when they are called, so all twelve are placed before anything is awaited:
    // 10 run and 12 - 10 = 2 wait.
    EXPECT_EQ(cache->fileService().running(), 10);
    EXPECT_EQ(cache->fileService().waiting(), 2);
    // Awaiting runs the event loop, and the two that waited get their turn as earlier downloads
    // end.
    for (auto& t : tasks)
        EXPECT_FALSE(test::await(std::move(t)).isEmpty());
    EXPECT_EQ(cache->fileService().running(), 0);
}

TEST_F(ImagesTest, TwoViewsOfOneAddressShareOneDownload)
{
    server.route("/storage/shared.png", Answer::raw(png(8, 8), 200, "image/png").after(100));
    auto cache = makeCache();
    // Both loads start before either is awaited, so the second meets a download under way, not a
    // finished file. Their widths differ, yet the bytes are fetched once.
    auto a = cache->load(cache->fileUrl("/storage/shared.png"), 0);
    auto b = cache->load(cache->fileUrl("/storage/shared.png"), 40);
    EXPECT_FALSE(test::await(std::move(a)).isNull());
    EXPECT_FALSE(test::await(std::move(b)).isNull());
    EXPECT_EQ(requestsFor(server, "/storage/shared.png"), 1);
}

TEST_F(ImagesTest, ATamperedIndexCannotPointOutsideTheFolder)
{
    const QString folder = dir.path() + QStringLiteral("/cache");
    QDir().mkpath(folder);
    // A valid PNG one level above the cache folder: a cache that followed the index entry would
    // return an image, so a null result shows that it did not.
    QFile secret(dir.path() + QStringLiteral("/secret.png"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write(png(4, 4));
    secret.close();
    QFile index(folder + QStringLiteral("/tavioImages.json"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    const QString url = server.origin() + QStringLiteral("/storage/s.png");
    // The second arg() fills both places marked %2. With the current time in them the entry is
    // fresh, so its age cannot be why it is turned down.
    index.write(QStringLiteral(R"({"version":1,"entries":[{"url":"%1","file":"../secret.png","fetchedAt":%2,"usedAt":%2}]})")
                    .arg(url)
                    .arg(std::chrono::duration_cast<std::chrono::milliseconds>(clock.clock.now().time_since_epoch()).count())
                    .toUtf8());
    index.close();
    // Made only after the index is closed, so that the cache finds the complete file.
    auto cache = makeCache();
    EXPECT_FALSE(cache->isCached(url));
    EXPECT_TRUE(load(*cache, "/storage/s.png").isNull()); // asked of the service, which has none
    // Dropping the entry must not delete the file it names.
    EXPECT_TRUE(QFile::exists(secret.fileName()));
}

TEST_F(ImagesTest, BytesThatAreNoImageGiveNone)
{
    // The server calls this an image, but the bytes decide: what cannot be decoded gives a null
    // image.
    server.putFile("/storage/not.png", QByteArray("<html>not an image</html>"), "image/png");
    auto cache = makeCache();
    EXPECT_TRUE(load(*cache, "/storage/not.png").isNull());
    EXPECT_TRUE(ui::decodeImage(QByteArray("garbage"), 100).isNull());
}

} // namespace
