/*
 * Turns an update's paths into the text of a shell script that swaps the installed folder, and
 * derives a file name from a download address. text() checks its inputs first and returns nothing
 * when one is unfit, then quotes them and lays the script out line by line. The staging and old
 * folders are siblings of the program folder, named by a suffix on its trimmed path. Nothing here
 * runs the script or changes a file; the one look at the disk is the test for an executable tool.
 */
#include "core/update_script.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace update_script {
namespace {

bool usablePath(const QString& path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && !path.contains(QChar(0));
}

QString trimmedFolder(QString path)
{
    // Without this, "/opt/tavio/" plus a suffix would name a folder inside the program folder
    // instead of one beside it. A lone "/" is kept, so that text() can recognise the root and
    // refuse it.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString Tools::systemTool(const char* name)
{
    const QString usr = QStringLiteral("/usr/bin/") + QLatin1String(name);
    return QFileInfo(usr).isExecutable() ? usr : QStringLiteral("/bin/") + QLatin1String(name);
}

Tools Tools::system() { return {systemTool("sleep"), systemTool("cp"), systemTool("mv"), systemTool("rm")}; }

QString shQuote(const QString& text)
{
    QString quoted = text;
    // The shell has no escape inside single quotes, so the text is closed, a quote is added and
    // the text is reopened: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString stagingFolder(const QString& programFolder) { return trimmedFolder(programFolder) + QStringLiteral(".update-staged"); }

QString oldFolder(const QString& programFolder) { return trimmedFolder(programFolder) + QStringLiteral(".update-old"); }

QString text(const Input& in)
{
    const QString dst = trimmedFolder(in.programFolder);
    for (const QString& p : {in.source, dst, in.marker, in.program, in.unpacked, in.tools.sleep, in.tools.cp,
                             in.tools.mv, in.tools.rm}) {
        if (!usablePath(p))
            return {};
    }
    // A pid of 0 would make kill -0 ask about the script's own process group, which is there as
    // long as the script is, so the wait could only end in the timeout.
    if (dst == QLatin1String("/") || in.pid <= 0 || in.waitSeconds < 0)
        return {};
    const QString sleep = shQuote(in.tools.sleep);
    const QString cp = shQuote(in.tools.cp);
    const QString mv = shQuote(in.tools.mv);
    const QString rm = shQuote(in.tools.rm);
    // The stage and old folders are cleared before use because cp -a and mv put their source
    // inside a target folder that already exists. With waitSeconds 60 the loop sleeps 60 times for
    // one second, then writes the marker and exits without starting the program, which is still
    // running. Later errors go through failed(), which does start it again; by then dst is the old
    // installation, either untouched or renamed back.
    const QStringList lines{
        QStringLiteral("#!/bin/sh"),
        QStringLiteral("# Replaces the program's files once it has ended, then starts it again."),
        QStringLiteral("pid=%1").arg(in.pid),
        QStringLiteral("src=%1").arg(shQuote(trimmedFolder(in.source))),
        QStringLiteral("dst=%1").arg(shQuote(dst)),
        QStringLiteral("stage=%1").arg(shQuote(stagingFolder(dst))),
        QStringLiteral("old=%1").arg(shQuote(oldFolder(dst))),
        QStringLiteral("marker=%1").arg(shQuote(in.marker)),
        QStringLiteral("program=%1").arg(shQuote(in.program)),
        QStringLiteral("unpacked=%1").arg(shQuote(in.unpacked)),
        QStringLiteral("n=0"),
        QStringLiteral("while kill -0 \"$pid\" 2>/dev/null; do"),
        QStringLiteral("  if [ \"$n\" -ge %1 ]; then").arg(in.waitSeconds),
        QStringLiteral("    printf '%s\\n' 'the program did not end' > \"$marker\""),
        QStringLiteral("    exit 1"),
        QStringLiteral("  fi"),
        QStringLiteral("  n=$((n + 1))"),
        QStringLiteral("  %1 1").arg(sleep),
        QStringLiteral("done"),
        QStringLiteral("failed() {"),
        QStringLiteral("  %1 -rf -- \"$stage\" \"$unpacked\"").arg(rm),
        QStringLiteral("  printf '%s\\n' \"$1\" > \"$marker\""),
        QStringLiteral("  \"$program\" </dev/null >/dev/null 2>&1 &"),
        QStringLiteral("  exit 1"),
        QStringLiteral("}"),
        QStringLiteral("%1 -rf -- \"$stage\" \"$old\" || failed 'cannot clear the staging folder'").arg(rm),
        QStringLiteral("%1 -a -- \"$dst\" \"$stage\" || failed 'cannot copy the installed files'").arg(cp),
        QStringLiteral("%1 -a -- \"$src/.\" \"$stage/\" || failed 'cannot copy the new files'").arg(cp),
        QStringLiteral("%1 -- \"$dst\" \"$old\" || failed 'cannot move the installed files aside'").arg(mv),
        QStringLiteral("if ! %1 -- \"$stage\" \"$dst\"; then").arg(mv),
        QStringLiteral("  %1 -- \"$old\" \"$dst\"").arg(mv),
        QStringLiteral("  failed 'cannot put the new files in place'"),
        QStringLiteral("fi"),
        QStringLiteral("%1 -rf -- \"$old\"").arg(rm),
        QStringLiteral("%1 -f -- \"$marker\"").arg(rm),
        QStringLiteral("\"$program\" </dev/null >/dev/null 2>&1 &"),
        QStringLiteral("%1 -rf -- \"$unpacked\"").arg(rm),
        QStringLiteral("exit 0"),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString archiveFileName(const QString& address)
{
    // Taking only the path drops a query, and decoding comes before the filter:
    // "/dl/a%20b.tar?x=1" yields "a b.tar" and then "a_b.tar".
    const QUrl url(address);
    const QString path = url.path(QUrl::FullyDecoded);
    const QString segment = path.section(QLatin1Char('/'), -1);
    QString name;
    for (QChar c : segment) {
        const ushort u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                           u == '_' || u == '-';
        name += plain ? c : QLatin1Char('_');
    }
    // A segment of ".." is emptied here and so ends as the fallback name.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name.truncate(100);
    // The archive lies in the same folder as these three, so an archive called "new", for example,
    // would stand where the unpack folder has to be made.
    const bool reserved = name.compare(QLatin1String(kUnpackFolder), Qt::CaseInsensitive) == 0 ||
                          name.compare(QLatin1String(kScriptName), Qt::CaseInsensitive) == 0 ||
                          name.compare(QLatin1String(kMarkerName), Qt::CaseInsensitive) == 0;
    if (name.isEmpty() || reserved)
        return QLatin1String(kFallbackArchiveName);
    return name;
}

} // namespace update_script
