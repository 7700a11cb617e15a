// Reading picked files with their size limits, on a worker thread.
#include "base/files.h"
#include "base/off_thread.h"

#include "test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder, removed with the fixture, so a path that a test calls
// missing cannot have been left there by another test.
class PickedFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString make(const QString& name, qint64 size)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // resize sets the length without the content being built in memory, which keeps files at
        // the attachment limit cheap to make.
        EXPECT_TRUE(f.resize(size));
        return path;
    }
};

TEST_F(PickedFiles, LimitsAreInclusive)
{
    // A size equal to max still fits and max + 1 does not. An empty file counts as read: it gives
    // empty bytes, not nullopt.
    struct Case {
        qint64 size;
        qint64 max;
        bool read;
    };
    const Case cases[] = {
        {files::kMaxAttachmentBytes, files::kMaxAttachmentBytes, true},
        {files::kMaxAttachmentBytes + 1, files::kMaxAttachmentBytes, false},
        {files::kMaxImageBytes, files::kMaxImageBytes, true},
        {files::kMaxImageBytes + 1, files::kMaxImageBytes, false},
        {0, files::kMaxImageBytes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const QString path = make(QStringLiteral("f%1.bin").arg(c.size), c.size);
        // Once with the size the dialog reported, once with the size of the file.
        for (const std::optional<qint64>& reported : {std::optional<qint64>(c.size), std::optional<qint64>()}) {
            const auto bytes = test::await(files::readPickedFile({path, "f.bin", reported}, c.max));
            EXPECT_EQ(bytes.has_value(), c.read);
            if (bytes) {
                EXPECT_EQ(bytes->size(), c.size);
            }
        }
    }
}

TEST_F(PickedFiles, AKnownSizeOverTheLimitIsNotRead)
{
    // The path does not exist: reading it would raise.
    const files::PickedFile huge{dir.filePath("absent"), "absent.mp4", files::kMaxAttachmentBytes + 1};
    // Getting nullopt and not a ReadError shows that the reported size alone was enough to refuse.
    // No limit is passed, so the default one applies.
    EXPECT_EQ(test::await(files::readPickedFile(huge)), std::nullopt);
}

TEST_F(PickedFiles, AWrongSmallSizeDoesNotLetALargeFileThrough)
{
    const QString path = make("big.bin", files::kMaxImageBytes + 10);
    // The reported 5 bytes would fit, so the refusal has to come from the real size, which is 10
    // bytes over the limit.
    EXPECT_EQ(test::await(files::readPickedFile({path, "big.bin", 5}, files::kMaxImageBytes)), std::nullopt);
}

TEST_F(PickedFiles, ContentIsReadWhole)
{
    const QString path = dir.filePath("note.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Towels for room 204");
    // Closing flushes the buffered text; without it the reader could find the file empty or short.
    f.close();
    EXPECT_EQ(test::await(files::readPickedFile({path, "note.txt", std::nullopt})), QByteArray("Towels for room 204"));
    // No size was reported, so 19 is taken from the file: the length of the text written above.
    EXPECT_EQ(test::await(files::pickedSize({path, "note.txt", std::nullopt})), 19);
}

// Up to 10 MiB from a disk, a network folder or a device: the window keeps
// answering while a worker reads them, also when the read fails.
TEST_F(PickedFiles, AreReadOffTheWindowThread)
{
    const QString path = make(QStringLiteral("photo.jpg"), 3 * 1024 * 1024);
    const files::PickedFile missing{dir.filePath("gone.txt"), "gone.txt", std::nullopt};
    // Other tests in the same program may have started jobs already, so only the difference to
    // this count is checked.
    const quint64 before = offthread::startedJobs();
    const auto bytes = test::await(files::readPickedFile({path, "photo.jpg", std::nullopt}));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), 3 * 1024 * 1024);
    EXPECT_EQ(offthread::startedJobs(), before + 1);
    EXPECT_THROW(test::await(files::readPickedFile(missing)), files::ReadError);
    // The failed read took a job as well, and its error still reached the awaiting side as a
    // ReadError.
    EXPECT_EQ(offthread::startedJobs(), before + 2);
}

TEST_F(PickedFiles, SizeUnknownAndUnreadable)
{
    const files::PickedFile missing{dir.filePath("gone.txt"), "gone.txt", std::nullopt};
    // An unknown size is a result and not an error: a missing file and an empty path both give
    // nullopt, while reading the same missing file raises.
    EXPECT_EQ(test::await(files::pickedSize(missing)), std::nullopt);
    EXPECT_EQ(test::await(files::pickedSize({QString(), "x", std::nullopt})), std::nullopt);
    EXPECT_THROW(test::await(files::readPickedFile(missing)), files::ReadError);
}

} // namespace
