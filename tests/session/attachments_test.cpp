// Downloaded files: extensions, dangerous kinds by name and by content, and
// what opening one does.
#include "core/attachments.h"

#include "platform/fake_desktop_open.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// These rows fix the rule the name check builds on: trailing dots and spaces go first, then
// whatever follows the last dot is lower-cased. "setup.exe. . " is cut to "setup.exe" and gives
// "exe", while "..." has nothing left and gives an empty extension.
TEST(Attachments, FileExtensions)
{
    // A slash is not treated as a path separator, so "a.b/c" gives "b/c", and a leading dot counts
    // like any other.
    const std::pair<const char*, const char*> rows[] = {
        {"Report.PDF ", "pdf"},    {"archive.tar.gz", "gz"}, {"README", ""},        {"notes.", ""},
        {"setup.exe. . ", "exe"},  {" photo.JPG", "jpg"},    {".bashrc", "bashrc"}, {"", ""},
        {"a.b/c", "b/c"},          {"...", ""},
    };
    for (const auto& [name, ext] : rows)
        EXPECT_EQ(attachments::fileExtension(QString::fromUtf8(name)), QString::fromUtf8(ext)) << name;
}

TEST(Attachments, DangerousByName)
{
    // Only names are passed here and no such files exist, so the answer must come from the text
    // alone. The last extension decides, in any case: "INVOICE.PDF.EXE" is judged by "exe".
    const char* dangerous[] = {"setup.exe", "setup.exe. . ", "INVOICE.PDF.EXE", "run.BAT", "x.ps1", "x.lnk",
                               "x.settingcontent-ms", "x.iso", "x.jar",
                               // and on this desktop
                               "install.sh", "app.AppImage", "start.desktop", "tool.run", "script.py",
                               "pkg.deb", "pkg.rpm", "lib.so", "app.flatpakref"};
    for (const char* name : dangerous)
        EXPECT_TRUE(attachments::isDangerousAttachment(QString::fromUtf8(name))) << name;
    // "exe" and "sh" have no dot and so no extension; a match on the whole name would wrongly flag
    // them.
    const char* harmless[] = {"photo.jpg", "menu.pdf", "notes.txt", "exe", "report.docx", "sheet.xlsx", "", "sh"};
    for (const char* name : harmless)
        EXPECT_FALSE(attachments::isDangerousAttachment(QString::fromUtf8(name))) << name;
}

// Each test gets a fresh fixture, so files and recorded desktop calls do not carry over from one
// test to the next.
class AttachmentFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    platform::ScopedFakeDesktopOpen desktop;

    // Writes a file into the temporary folder and returns its full path. An existing file of that
    // name is truncated. The open is checked with EXPECT_TRUE because ASSERT_TRUE returns without
    // a value and would not compile in a function that returns a string.
    QString write(const QString& name, const QByteArray& bytes, bool executable = false)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // The run bits are added to the permissions the file already has, so its read and write
        // rights stay.
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        return path;
    }
    // A file that cannot be opened gives an empty array, not a test failure at this point.
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(AttachmentFiles, DangerousByContentWhateverTheName)
{
    // A real program of this system, renamed.
    const QString elf = write("invoice.pdf", fileBytes(QStringLiteral("/bin/true")));
    const QString script = write("notes.txt", "#!/bin/sh\necho pwned\n");
    const QString python = write("menu.txt", "#!/usr/bin/env python3\nprint(1)\n");
    const QString entry = write("photo.jpg", "[Desktop Entry]\nType=Application\nName=x\nExec=sh -c id\n");
    // The length is given because the bytes contain zeros: built from the bare literal, the array
    // would end after three bytes.
    const QString windows = write("report.doc", QByteArray("MZ\x90\x00\x03\x00\x00\x00\x04\x00", 10));
    for (const QString& path : {elf, script, python, entry, windows})
        EXPECT_TRUE(attachments::isDangerousContent(path)) << path.toStdString();

    const QString pdf = write("menu.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    const QString text = write("notes.txt2", "Breakfast from 7 to 10.\n");
    // Here too the length of 16 keeps the zeros; without it only the first 8 bytes would be
    // written.
    const QString png = write("a.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    for (const QString& path : {pdf, text, png})
        EXPECT_FALSE(attachments::isDangerousContent(path)) << path.toStdString();
    EXPECT_TRUE(attachments::isDangerousContent(dir.filePath("missing"))) << "unreadable counts as dangerous";
}

TEST_F(AttachmentFiles, MarkingTakesTheRightToRun)
{
    const QString path = write("tool", "#!/bin/sh\n", true);
    // Without this precondition the check after marking could pass although nothing had been taken
    // away.
    ASSERT_TRUE(QFileInfo(path).isExecutable());
    test::await(attachments::markFromInternet(path));
    EXPECT_FALSE(QFileInfo(path).isExecutable());
    EXPECT_TRUE(QFileInfo(path).isReadable());
    test::await(attachments::markFromInternet(dir.filePath("missing"))); // never fails
}

TEST_F(AttachmentFiles, OpeningShowsDangerousFilesInTheirFolderInstead)
{
    // The name on disk and the name the file was sent under are separate inputs. "file1" holds
    // plain text without a script header, so only its sent name "install.sh" can give it away;
    // "photo.jpg" has harmless names and is caught by its content.
    struct Row {
        const char* name;
        const char* sentAs;
        QByteArray bytes;
        attachments::OpenOutcome outcome;
    };
    const Row rows[] = {
        {"menu.pdf", "menu.pdf", "%PDF-1.4\n", attachments::OpenOutcome::Opened},
        {"setup.exe", "setup.exe", "MZ", attachments::OpenOutcome::Revealed},
        {"file1", "install.sh", "echo hi\n", attachments::OpenOutcome::Revealed},
        {"photo.jpg", "photo.jpg", "#!/bin/sh\nrm -rf ~\n", attachments::OpenOutcome::Revealed},
        {"start.desktop", "start", "[Desktop Entry]\nExec=id\n", attachments::OpenOutcome::Revealed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One fake serves all rows, so the calls recorded for the previous row must go before this
        // one is counted.
        desktop.fake.clear();
        // Every file starts out executable, even the PDF, so the check below shows that the right
        // to run is removed whether the file is opened or revealed.
        const QString path = write(QString::fromUtf8(row.name), row.bytes, true);
        EXPECT_EQ(test::await(attachments::openDownloaded(path, QString::fromUtf8(row.sentAs))), row.outcome);
        EXPECT_FALSE(QFileInfo(path).isExecutable()) << "marked first";
        // Exactly one of the two lists may hold an entry, and it must name this very file.
        if (row.outcome == attachments::OpenOutcome::Opened) {
            EXPECT_EQ(desktop.fake.opened(), QList<QUrl>{QUrl::fromLocalFile(path)});
            EXPECT_TRUE(desktop.fake.revealed().isEmpty());
        } else {
            EXPECT_TRUE(desktop.fake.opened().isEmpty()) << "never opened";
            EXPECT_EQ(desktop.fake.revealed(), QList<QString>{path});
        }
    }
    desktop.fake.clear();
    // From here the desktop turns requests down, which must come back as Failed even for a
    // harmless PDF.
    desktop.fake.setAccepts(false);
    EXPECT_EQ(test::await(attachments::openDownloaded(write("b.pdf", "%PDF-1.4\n"), "b.pdf")),
              attachments::OpenOutcome::Failed);
    test::await(attachments::revealInExplorer(dir.filePath("b.pdf"))); // never fails
    // Nothing is cleared after the failed open, so a single entry also shows that the failure did
    // not reveal the file by itself; that would make two.
    EXPECT_EQ(desktop.fake.revealed().size(), 1);
}

} // namespace
