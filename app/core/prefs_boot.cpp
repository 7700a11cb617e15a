/*
 * Gets the program a usable preferences store whatever happens on disk. openPreferences() tries
 * the file, and only when its content is corrupt does it quarantine the file and try once more;
 * every other failure ends in a store held in memory. The callers therefore never receive null.
 */
#include "core/prefs_boot.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace prefs_boot {

namespace {

void log(const QString& line)
{
    qDebug().noquote() << line;
}

std::shared_ptr<PrefsStore> inMemoryFallback()
{
    log(QStringLiteral("preferences: using defaults in memory for this run; changes will not be kept"));
    return PrefsStore::inMemory();
}

} // namespace

QString preferencesFolder()
{
    // Qt builds this path from the organization and application names, so both must be set before
    // the first call.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

std::shared_ptr<PrefsStore> openPreferences()
{
    return openPreferences(preferencesFolder());
}

std::shared_ptr<PrefsStore> openPreferences(const QString& folder)
{
    auto first = PrefsStore::open(folder);
    if (first.store)
        return first.store;
    log(QStringLiteral("preferences unreadable: %1").arg(first.message));

    if (first.error != PrefsStore::OpenError::Corrupt) {
        // A read that failed this time may well work next time: moving the
        // file aside would throw away every preference over a passing error.
        log(QStringLiteral("preferences: file left in place"));
        return inMemoryFallback();
    }

    const Quarantine moved = quarantinePreferencesFile(folder);
    if (!moved.ok()) {
        log(QStringLiteral("preferences still unreadable: %1").arg(moved.error));
        return inMemoryFallback();
    }
    // With the old file out of the way this normally finds none and returns an empty store that
    // saves to the usual path.
    auto second = PrefsStore::open(folder);
    if (second.store)
        return second.store;
    log(QStringLiteral("preferences still unreadable: %1").arg(second.message));
    return inMemoryFallback();
}

Quarantine quarantinePreferencesFile(const QString& folder)
{
    Quarantine result;
    if (folder.isEmpty()) {
        result.error = QStringLiteral("no application data folder");
        return result;
    }
    const QString path = QDir(folder).filePath(QLatin1String(PrefsStore::fileName));
    const QString bad = path + QStringLiteral(".bad");
    // exists() follows links and reports a dangling one as missing, hence the second test. With
    // nothing to move, the result has moved false and no error, which still counts as ok().
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return result;
    // QFile::rename() refuses to overwrite, so the older copy has to go first. If it cannot be
    // removed, the preferences file stays where it is.
    if ((QFileInfo::exists(bad) || QFileInfo(bad).isSymLink()) && !QFile::remove(bad)) {
        result.error = QStringLiteral("cannot remove %1").arg(bad);
        return result;
    }
    QFile file(path);
    if (!file.rename(bad)) {
        result.error = QStringLiteral("cannot move %1 aside: %2").arg(path, file.errorString());
        return result;
    }
    result.moved = true;
    return result;
}

} // namespace prefs_boot
