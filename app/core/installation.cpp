/*
 * Finds out where the running program and its data live, and keeps its launcher entry current.
 * ensureStartMenuShortcut() compares a marker file beside the entry with the text it would write
 * now, and rewrites entry and marker when they differ. The entry goes first and the marker last,
 * so a failure in between leaves no fresh marker to vouch for an entry that was not written.
 */
#include "core/installation.h"

#include "core/prefs_boot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString Installation::programFolder() const { return QFileInfo(programPath).absolutePath(); }

Installation Installation::current()
{
    Installation i;
    i.programPath = QCoreApplication::applicationFilePath();
    i.dataFolder = prefs_boot::preferencesFolder();
    i.storePackage = false;
    return i;
}

namespace app_link {

QString markerText(const QString& program)
{
    // For /opt/tavio/app this gives "/opt/tavio/app|Tavio.App|icon2"; a change in one part makes
    // existing markers mismatch, so the entry is rewritten once.
    return program + QLatin1Char('|') + QLatin1String(kAppUserModelId) + QStringLiteral("|icon2");
}

bool ensureStartMenuShortcut(platform::StartupEntries& entries, const Installation& installation)
{
    if (installation.storePackage)
        return false;
    const QString shortcut = entries.shortcutPath();
    if (shortcut.isEmpty())
        return false;
    const QString marker = shortcut + QLatin1String(kMarkerSuffix);
    const QByteArray expected = markerText(installation.programPath).toUtf8();
    {
        // The block closes the marker before it is replaced below.
        QFile f(marker);
        if (QFileInfo(shortcut).isFile() && f.open(QIODevice::ReadOnly) && f.readAll() == expected)
            return false;
    }
    if (!QDir().mkpath(QFileInfo(shortcut).absolutePath()))
        return false;
    if (!entries.writeShortcut(installation.programPath, installation.programFolder()))
        return false;
    QSaveFile f(marker);
    if (!f.open(QIODevice::WriteOnly) || f.write(expected) != expected.size() || !f.commit())
        return false;
    // The desktop notices new entries in its applications folder by itself;
    // no refresh tool needs to run.
    return true;
}

} // namespace app_link
