/*
 * Opens addresses through the desktop and shows files by an asynchronous D-Bus call. Without a
 * session bus, revealFile opens the containing folder at once and returns that outcome. With one,
 * it returns true once the call is sent, and a later error reply leads to the same folder
 * fallback.
 */
#include "desktop_open_linux.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>

namespace platform {
namespace {

// For "/home/a/b.pdf" this opens "/home/a"; the file itself is never handed to a handler.
bool openFolderOf(const QString& path)
{
    // A folder is never run: the desktop opens it in the file manager.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace

bool LinuxDesktopOpen::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool LinuxDesktopOpen::revealFile(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return openFolderOf(path);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()} << QString();
    // The watcher has no parent, so the handler must delete it. No answer within 5000 ms counts as
    // an error.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [path](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<> reply = *w;
        if (reply.isError()) {
            // No file manager service on this desktop: its folder will do.
            if (!openFolderOf(path))
                qDebug().noquote() << "reveal file failed:" << reply.error().message();
        }
        w->deleteLater();
    });
    return true;
}

} // namespace platform
