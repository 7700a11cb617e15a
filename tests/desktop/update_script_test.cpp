// The update script: quoting, its text, and the script run for real against
// folders whose names hold blanks, quotes, "$" and "%": the new files replace
// the old ones, or a failed copy leaves the old ones working.
#include "core/update_script.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Mixes what a shell would act on: blanks, both kinds of quote, a variable, a command in
// backquotes and separators. It holds no slash, so as a folder name it stays one path component.
const QString kHostile = QStringLiteral("it's a \"test\" $HOME %PATH% `id` ;&|");

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

// A missing file reads like an empty one, so a non-empty result proves both existence and content,
// and a poll may start before the file is there.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The process id of a process that has ended.
qint64 endedPid()
{
    QProcess p;
    p.start(QStringLiteral("/bin/true"), {});
    p.waitForFinished();
    return p.processId() > 0 ? p.processId() : 999'999;
}

// An installed program and an unpacked update for the real script to work on. The constructor
// fixes the paths, and root deletes the whole tree when the object goes out of scope.
struct Install {
    QTemporaryDir root;
    QString program;      // <root>/<hostile>/app/tavio
    QString folder;       // its folder
    QString work;         // <root>/work <hostile>
    QString unpacked;     // work/new
    QString source;       // unpacked/tavio-1.0.25
    QString marker;

    Install()
    {
        // The awkward name goes into both the install branch and the work branch, so the program,
        // its folder, the source, the unpacked folder and the marker all carry it into the script.
        const QDir base(QDir(root.path()).filePath(kHostile));
        folder = base.filePath(QStringLiteral("app"));
        program = QDir(folder).filePath(QStringLiteral("tavio"));
        work = QDir(root.path()).filePath(QStringLiteral("work ") + kHostile);
        unpacked = QDir(work).filePath(QStringLiteral("new"));
        source = QDir(unpacked).filePath(QStringLiteral("tavio-1.0.25"));
        marker = QDir(work).filePath(QStringLiteral("update_failed.txt"));
        // The installed program writes which build started into its folder.
        writeFile(program, "#!/bin/sh\necho old > \"$(dirname \"$0\")/started\"\n", true);
        // app.so lies in both trees with different text, which shows whether it was replaced.
        // kept.txt has no counterpart in the update, which shows whether the script merges or
        // wipes the folder.
        writeFile(QDir(folder).filePath(QStringLiteral("data/app.so")), "old library");
        writeFile(QDir(folder).filePath(QStringLiteral("data/kept.txt")), "only in the old install");
        writeFile(QDir(source).filePath(QStringLiteral("tavio")),
                  "#!/bin/sh\necho new > \"$(dirname \"$0\")/started\"\n", true);
        writeFile(QDir(source).filePath(QStringLiteral("data/app.so")), "new library");
    }

    update_script::Input input(qint64 pid) const
    {
        update_script::Input in;
        in.pid = pid;
        in.source = source;
        in.programFolder = folder;
        in.marker = marker;
        in.program = program;
        in.unpacked = unpacked;
        in.tools = update_script::Tools::system();
        // Short, so that waiting for a program that does not end stays well within the 20 seconds
        // that run() allows.
        in.waitSeconds = 2;
        return in;
    }

    // Writes and runs the script; returns its exit code.
    int run(const update_script::Input& in) const
    {
        // The script lies beside the unpacked folder and not inside it, since a successful run
        // deletes that folder.
        const QString script = QDir(work).filePath(QStringLiteral("update.sh"));
        const QString text = update_script::text(in);
        // This helper's own failures are negative, while a shell's exit code lies between 0 and
        // 255: -100 means no script text or no file, -101 no end within 20 seconds.
        if (text.isEmpty() || !writeFile(script, text.toUtf8()))
            return -100;
        QProcess sh;
        sh.start(QStringLiteral("/bin/sh"), {script});
        if (!sh.waitForFinished(20'000))
            return -101;
        return sh.exitCode();
    }
};

} // namespace

// Inside single quotes sh expands nothing, so an apostrophe is the one character that needs work:
// close the quotes, add an escaped apostrophe, open them again. An empty string still yields a
// pair of quotes and so remains an argument.
TEST(UpdateScript, ShellQuoting)
{
    EXPECT_EQ(update_script::shQuote(QStringLiteral("/a b/c")), QStringLiteral("'/a b/c'"));
    EXPECT_EQ(update_script::shQuote(QStringLiteral("it's")), QStringLiteral("'it'\\''s'"));
    EXPECT_EQ(update_script::shQuote(QStringLiteral("$HOME %x% \"q\" `id`")), QStringLiteral("'$HOME %x% \"q\" `id`'"));
    EXPECT_EQ(update_script::shQuote(QString()), QStringLiteral("''"));
}

TEST(UpdateScript, EveryPathIsQuotedAndEveryToolAbsolute)
{
    Install in;
    const QString text = update_script::text(in.input(4242));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.startsWith(QStringLiteral("#!/bin/sh\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\npid=4242\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\ndst=") + update_script::shQuote(in.folder) + QLatin1Char('\n')));
    EXPECT_TRUE(text.contains(QStringLiteral("\nprogram=") + update_script::shQuote(in.program) + QLatin1Char('\n')));
    // The names never appear as they are: every quote in them is written as '\''.
    EXPECT_FALSE(text.contains(kHostile));
    const update_script::Tools tools = update_script::Tools::system();
    // An absolute path keeps the environment's search path out of the choice of tool. The blank
    // after the quoted name shows that it is called with arguments.
    for (const QString& tool : {tools.cp, tools.mv, tools.rm, tools.sleep}) {
        EXPECT_TRUE(tool.startsWith(QLatin1Char('/'))) << tool.toStdString();
        EXPECT_TRUE(text.contains(update_script::shQuote(tool) + QLatin1Char(' '))) << tool.toStdString();
    }
}

// Each case starts from the acceptable input and spoils one field, so the empty text can be put
// down to that field. Empty text is the refusal, which run() above reports as -100.
TEST(UpdateScript, RefusesInputsItCannotUseSafely)
{
    Install in;
    const struct {
        const char* name;
        std::function<void(update_script::Input&)> spoil;
    } cases[] = {
        {"relative program", [](update_script::Input& i) { i.program = QStringLiteral("tavio"); }},
        {"root as program folder", [](update_script::Input& i) { i.programFolder = QStringLiteral("/"); }},
        {"relative tool", [](update_script::Input& i) { i.tools.cp = QStringLiteral("cp"); }},
        {"NUL in a path", [](update_script::Input& i) { i.source += QChar(0); }},
        {"no process", [](update_script::Input& i) { i.pid = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        update_script::Input input = in.input(1234);
        c.spoil(input);
        EXPECT_TRUE(update_script::text(input).isEmpty());
    }
}

TEST(UpdateScript, ReplacesTheFilesAndStartsTheNewProgram)
{
    Install in;
    writeFile(in.marker, "8\n"); // from an earlier failed update
    ASSERT_EQ(in.run(in.input(endedPid())), 0);
    EXPECT_EQ(readFile(QDir(in.folder).filePath(QStringLiteral("data/app.so"))), QByteArray("new library"));
    // Files the update does not carry stay.
    EXPECT_EQ(readFile(QDir(in.folder).filePath(QStringLiteral("data/kept.txt"))), QByteArray("only in the old install"));
    EXPECT_FALSE(QFileInfo::exists(in.marker));
    EXPECT_FALSE(QFileInfo::exists(in.unpacked));
    EXPECT_FALSE(QFileInfo::exists(update_script::stagingFolder(in.folder)));
    EXPECT_FALSE(QFileInfo::exists(update_script::oldFolder(in.folder)));
    const QString started = QDir(in.folder).filePath(QStringLiteral("started"));
    // The started program may write its file after the script has exited, hence the wait.
    // Comparing the whole line also passes over a file that is created but still empty.
    ASSERT_TRUE(test::waitUntil([&] { return readFile(started) == "new\n"; }));
    // Nothing was written where an unquoted name would have sent it.
    EXPECT_FALSE(QFileInfo::exists(QDir(in.root.path()).filePath(QStringLiteral("it"))));
}

TEST(UpdateScript, AFailedCopyLeavesTheOldProgramWorking)
{
    Install in;
    QDir(in.source).removeRecursively(); // the new files are gone: the copy fails
    EXPECT_EQ(in.run(in.input(endedPid())), 1);
    EXPECT_EQ(readFile(QDir(in.folder).filePath(QStringLiteral("data/app.so"))), QByteArray("old library"));
    EXPECT_FALSE(readFile(in.marker).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(update_script::stagingFolder(in.folder)));
    const QString started = QDir(in.folder).filePath(QStringLiteral("started"));
    // After a failed copy the script starts the old program again, so the user is not left without
    // one.
    ASSERT_TRUE(test::waitUntil([&] { return readFile(started) == "old\n"; }));
}

TEST(UpdateScript, ARunningProgramIsNotTouched)
{
    Install in;
    // This test process stands for a program that does not end.
    EXPECT_EQ(in.run(in.input(QCoreApplication::applicationPid())), 1);
    EXPECT_EQ(readFile(QDir(in.folder).filePath(QStringLiteral("data/app.so"))), QByteArray("old library"));
    EXPECT_EQ(readFile(in.marker), QByteArray("the program did not end\n"));
    // The old program still runs, so the script must not start a second one.
    EXPECT_FALSE(QFileInfo::exists(QDir(in.folder).filePath(QStringLiteral("started"))));
}

// The name is the last path component after percent-decoding, without query or fragment. Decoding
// comes before the cut: ..%2F..%2Fetc%2Fpasswd turns into a path whose last part is passwd.
// Leading dots go, characters such as blanks, quotes, $ and % become an underscore, and an empty
// rest gives update.tar.
TEST(ArchiveName, APlainFileNameFromAnyAddress)
{
    // new, update.sh and update_failed.txt are names the updater itself uses in the work folder,
    // so an archive called that is stored as update.tar. NEW shows that case does not matter.
    const struct {
        const char* address;
        const char* name;
    } cases[] = {
        {"https://cdn.example/files/tavio-1.0.25.tar.gz", "tavio-1.0.25.tar.gz"},
        {"https://cdn.example/files/tavio.tar?sig=abc#frag", "tavio.tar"},
        {"https://cdn.example/files/", "update.tar"},
        {"https://cdn.example", "update.tar"},
        {"https://cdn.example/..", "update.tar"},
        {"https://cdn.example/a/..%2F..%2F..%2Fetc%2Fpasswd", "passwd"},
        {"https://cdn.example/a/%2e%2e", "update.tar"},
        {"https://cdn.example/.bashrc", "bashrc"},
        {"https://cdn.example/new", "update.tar"},
        {"https://cdn.example/NEW", "update.tar"},
        {"https://cdn.example/update.sh", "update.tar"},
        {"https://cdn.example/update_failed.txt", "update.tar"},
        {"https://cdn.example/a%20b$c'd%22e%25.tar", "a_b_c_d_e_.tar"},
        {"https://cdn.example/x%00y.tar", "x_y.tar"},
        {"https://cdn.example/%E2%80%AEraw.tar", "_raw.tar"},
        {"/files/tavio.tar", "tavio.tar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(update_script::archiveFileName(QString::fromUtf8(c.address)), QString::fromUtf8(c.name));
    }
    // 300 letters are cut to 100, well under the 255 bytes that common file systems allow for a
    // name.
    const QString longName = update_script::archiveFileName(QStringLiteral("https://h/") + QString(300, QLatin1Char('a')));
    EXPECT_EQ(longName.size(), 100);
}
