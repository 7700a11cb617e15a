// Downloads staged in a folder of our own, then moved where the user chose:
// made new, private while they arrive, gone when not kept, and moved whole
// or not at all.
#include "core/staged_file.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(StagedFile, MadeNewAndPrivateAndGoneWhenNotKept)
{
    // A file an earlier run left behind goes with the next one made.
    ASSERT_TRUE(QDir().mkpath(StagedFile::folder()));
    const QString leftOver = QDir(StagedFile::folder()).filePath(QStringLiteral("left-over.zip"));
    ASSERT_TRUE(put(leftOver, "old"));

    QString first;
    {
        const std::unique_ptr<StagedFile> a = StagedFile::create(QStringLiteral("cards.zip"));
        const std::unique_ptr<StagedFile> b = StagedFile::create(QStringLiteral("cards.zip"));
        ASSERT_TRUE(a && b);
        first = a->path();
        EXPECT_NE(a->path(), b->path());
        EXPECT_TRUE(a->path().endsWith(QStringLiteral("cards.zip")));
        EXPECT_EQ(QFileInfo(a->path()).absolutePath(), QFileInfo(StagedFile::folder()).absoluteFilePath());
        EXPECT_EQ(QFileInfo(a->path()).size(), 0);
        EXPECT_TRUE(QFileInfo::exists(b->path())) << "a file of this run stays while it is held";
        EXPECT_FALSE(QFileInfo::exists(leftOver));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_EQ(QFileInfo(StagedFile::folder()).permissions() & others, QFileDevice::Permissions())
            << "nobody else looks into the folder";
    }
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QDir(StagedFile::folder()).isEmpty());
}

// What came, staged, is moved to `to` (which held `there` before; nullptr:
// nothing) or, when `moved` is false, left where it was; no copy of our own
// is left in `beside`.
void expectMove(const QString& to, const char* there, bool moved, const QString& beside)
{
    const QByteArray content(3 * (1 << 20) + 17, 'q');
    const std::unique_ptr<StagedFile> staged = StagedFile::create(QStringLiteral("cards.zip"));
    ASSERT_TRUE(staged);
    ASSERT_TRUE(put(staged->path(), content));
    if (there) {
        ASSERT_TRUE(put(to, there));
    }
    EXPECT_EQ(test::await(StagedFile::moveIntoPlace(staged->path(), to)), moved);
    if (moved) {
        EXPECT_TRUE(contentOf(to) == content);
        EXPECT_FALSE(QFileInfo::exists(staged->path()));
    } else {
        EXPECT_FALSE(QFileInfo::exists(to));
        EXPECT_TRUE(contentOf(staged->path()) == content) << "what came stays for the caller";
    }
    EXPECT_LE(QDir(beside).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(StagedFile, MovedWholeOrNotAtAll)
{
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    struct Case {
        const char* name;
        QString to;
        const char* there; // what the target held before; nullptr: nothing
        bool moved;
    };
    const Case cases[] = {
        {"a new file", target.filePath(QStringLiteral("cards.zip")), nullptr, true},
        {"a file the user chose to replace", target.filePath(QStringLiteral("old.zip")), "old", true},
        {"a folder that takes no file", QStringLiteral("/proc/cards.zip"), nullptr, false},
        {"a missing folder", target.filePath(QStringLiteral("gone/cards.zip")), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectMove(c.to, c.there, c.moved, target.path());
    }
}

// Across volumes the file is copied, and still arrives whole.
TEST(StagedFile, MovedWholeToAnotherVolume)
{
    ASSERT_TRUE(QDir().mkpath(StagedFile::folder()));
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tavio-staged-XXXXXX"));
    if (!elsewhere.isValid())
        GTEST_SKIP() << "no folder could be made in /dev/shm, the other volume this test moves to";
    if (QStorageInfo(elsewhere.path()).device() == QStorageInfo(StagedFile::folder()).device())
        GTEST_SKIP() << "/dev/shm is the volume of the staging folder " << StagedFile::folder().toStdString()
                     << ": there is no other volume to move to";
    expectMove(elsewhere.filePath(QStringLiteral("cards.zip")), nullptr, true, elsewhere.path());
}

} // namespace
