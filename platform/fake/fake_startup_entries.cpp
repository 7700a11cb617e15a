/*
 * Imitates the desktop's startup registration: autostart entry, approval, shortcut and installed
 * version. Each operation logs its call, then checks its failure switch, and only then changes
 * anything, so a refused call leaves a log line and no other trace.
 */
#include "platform/fake_startup_entries.h"

#include <QDir>
#include <QFile>

namespace platform {

FakeStartupEntries::FakeStartupEntries(QString shortcutFolder) : m_folder(std::move(shortcutFolder)) {}

Status FakeStartupEntries::writeAutostart(const QString& program, bool on)
{
    calls << QStringLiteral("autostart %1 %2").arg(on ? QStringLiteral("on") : QStringLiteral("off"), program);
    if (failAutostart)
        return Status::failure(QStringLiteral("autostart entry not writable"));
    // Rewriting the entry keeps an earlier disapproval: approved stays false until
    // approveAutostart() sets it. A first entry starts out approved.
    const bool approved = entry ? entry->approved : true;
    entry = AutostartEntry{on, approved};
    autostartProgram = program;
    return {};
}

Status FakeStartupEntries::approveAutostart()
{
    calls << QStringLiteral("approve");
    if (failApprove)
        return Status::failure(QStringLiteral("approval not writable"));
    if (!entry)
        return Status::failure(QStringLiteral("no autostart entry"));
    entry->approved = true;
    return {};
}

QString FakeStartupEntries::shortcutPath() const { return QDir(m_folder).filePath(QStringLiteral("tavio.desktop")); }

Status FakeStartupEntries::writeShortcut(const QString& program, const QString& workingFolder)
{
    calls << QStringLiteral("shortcut %1 %2").arg(program, workingFolder);
    // An empty folder must fail here, since the path would otherwise resolve against the current
    // directory.
    if (failShortcut || m_folder.isEmpty())
        return Status::failure(QStringLiteral("shortcut not writable"));
    QFile file(shortcutPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Status::failure(file.errorString());
    // The program goes on the first line and the working folder on the second, replacing any
    // previous content.
    file.write((program + QLatin1Char('\n') + workingFolder).toUtf8());
    return {};
}

Status FakeStartupEntries::writeInstalledVersion(const QString& version)
{
    calls << QStringLiteral("version ") + version;
    if (failVersion)
        return Status::failure(QStringLiteral("version not writable"));
    installedVersion = version;
    return {};
}

} // namespace platform
