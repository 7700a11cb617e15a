// Downloads of chat attachments: the names files are saved under, files made
// afresh and never overwritten, addresses outside the service refused, the
// PDF of the sample hotel saved and opened, and the viewer's decode width.
#include "chats_fixture.h"

#include "base/api_exception.h"
#include "platform/fake_desktop_open.h"
#include "ui/media/attachments_view.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace chatstest {
namespace {

using namespace attachments_view;

TEST(SaveNames, CleanedOfWhatCouldChangeWhereOrWhatTheFileIs)
{
    struct Case {
        QString in, out;
    };
    // Separators and other special characters each become an underscore, and leading dots are
    // dropped: "../../etc/passwd" turns into ".._.._etc_passwd" and then "_.._etc_passwd". When
    // only dots or spaces were given, nothing usable remains and the name is "file".
    const Case cases[] = {
        {QStringLiteral("invoice.pdf"), QStringLiteral("invoice.pdf")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("_.._etc_passwd")},
        {QStringLiteral("a\\b/c:d*e?f\"g<h>i|j.png"), QStringLiteral("a_b_c_d_e_f_g_h_i_j.png")},
        {QStringLiteral("50%#1.pdf"), QStringLiteral("50__1.pdf")},
        {QStringLiteral(".bashrc"), QStringLiteral("bashrc")},
        {QStringLiteral("..."), QStringLiteral("file")},
        {QStringLiteral(".."), QStringLiteral("file")},
        {QStringLiteral("."), QStringLiteral("file")},
        {QStringLiteral("  "), QStringLiteral("file")},
        {QStringLiteral("line\nbreak\t.txt"), QStringLiteral("line_break_.txt")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saveName(c.in), c.out) << c.in.toStdString();

    // Long names are cut to their byte budget, the extension kept, never inside a character.
    const QString longName = QString(300, QChar(0x00E9)) + QStringLiteral(".pdf");
    // Each of the 300 letters takes two bytes in UTF-8, so the name is 604 bytes long with its
    // extension. The limit is therefore checked on the UTF-8 form and not on the number of
    // characters.
    const QString cut = saveName(longName);
    EXPECT_LE(cut.toUtf8().size(), kMaxNameBytes);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(cut.startsWith(QChar(0x00E9)));
}

TEST(SaveNames, AFileIsMadeAfreshAndNothingIsOverwritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile existing(dir.filePath(QStringLiteral("menu.pdf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    // Closing flushes the content to disk, so the later read compares what is really in the file.
    existing.close();

    // The plain name is taken, so the number passed in goes before the extension.
    const std::optional<QString> second = createUniqueFile(dir.path(), QStringLiteral("menu.pdf"), 1234);
    ASSERT_TRUE(second);
    EXPECT_EQ(QFileInfo(*second).fileName(), QStringLiteral("menu-1234.pdf"));
    // The same number again: the call above already created menu-1234.pdf, so a counter starting
    // at 2 is added.
    const std::optional<QString> third = createUniqueFile(dir.path(), QStringLiteral("menu.pdf"), 1234);
    ASSERT_TRUE(third);
    EXPECT_EQ(QFileInfo(*third).fileName(), QStringLiteral("menu-1234-2.pdf"));
    QFile check(dir.filePath(QStringLiteral("menu.pdf")));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("keep me"));
    // The file is created empty, which reserves its name before there is any content to write.
    EXPECT_EQ(QFileInfo(*second).size(), 0);
}

TEST(ViewerDecodeWidth, TwiceTheLongestSideFrom1024To4096)
{
    // The four cases are 400 × 2 = 800, raised to 1024; 1280 × 2 = 2560; 1280 × 2.0 × 2 = 5120,
    // lowered to 4096; and 1000 × 1.5 × 2 = 3000.
    EXPECT_EQ(viewerDecodeWidth(400, 1.0), 1024);
    EXPECT_EQ(viewerDecodeWidth(1280, 1.0), 2560);
    EXPECT_EQ(viewerDecodeWidth(1280, 2.0), 4096);
    EXPECT_EQ(viewerDecodeWidth(1000, 1.5), 3000);
}

class DownloadsTest : public ChatsTest {
protected:
    platform::ScopedFakeDesktopOpen desktop;

    QStringList downloaded() const { return QDir(downloadFolder()).entryList(QDir::Files); }
};

TEST_F(DownloadsTest, AddressesOutsideTheServiceAreRefusedAndNothingIsWritten)
{
    signInAs(kReception);
    // The folder may already hold files, so the test compares its listing before and after instead
    // of expecting it to be empty.
    const QStringList before = downloaded();
    // Each address breaks a different condition. The ftp one names the host the fake server runs
    // on, so a matching host and path aren't enough when the scheme is wrong.
    const QString refused[] = {
        QStringLiteral("https://elsewhere.example/storage/x.pdf"),
        QStringLiteral("file:///etc/passwd"),
        QStringLiteral("ftp://127.0.0.1/storage/x.pdf"),
        QStringLiteral("javascript:alert(1)"),
    };
    for (const QString& url : refused) {
        try {
            test::await(openAttachment(state->api(), models::Attachment::of(url)));
            // Reached only if the download returns without throwing. An exception of another type
            // isn't caught below and fails the test as well.
            ADD_FAILURE() << url.toStdString() << " was fetched";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.error(), QStringLiteral("download_failed")) << url.toStdString();
        }
    }
    EXPECT_EQ(downloaded(), before);
    EXPECT_TRUE(desktop.fake.opened().isEmpty());
}

TEST_F(DownloadsTest, TheSampleInvoiceIsSavedUnderAFreshNameAndOpened)
{
    signInAs(kReception);
    const models::Attachment pdf = models::Attachment::of(QString::fromLatin1(sample::SampleHotel::kInvoicePdf));
    EXPECT_EQ(test::await(openAttachment(state->api(), pdf)), AttachmentResult::opened);
    EXPECT_EQ(test::await(openAttachment(state->api(), pdf)), AttachmentResult::opened);
    // Fatal, because both entries are read by index right after.
    ASSERT_EQ(desktop.fake.opened().size(), 2);
    const QString first = desktop.fake.opened()[0].toLocalFile();
    const QString second = desktop.fake.opened()[1].toLocalFile();
    EXPECT_NE(first, second) << "a second download never overwrites the first";
    // The plain name is expected only for the first download, and only while the folder has no
    // invoice.pdf yet.
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("invoice.pdf"));
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    // Both files are removed so that a later run finds the plain name free again.
    QFile::remove(first);
    QFile::remove(second);
}

} // namespace
} // namespace chatstest
