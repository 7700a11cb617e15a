#include "core/attachments.h"

#include "platform/desktop_open.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QUrl>

namespace attachments {
namespace {

const QSet<QString>& dangerousExtensions()
{
    static const QSet<QString> kinds = {
        // Programs, scripts, shortcuts, installers and disk images of Windows.
        "exe", "msi", "msp", "bat", "cmd", "com", "scr", "pif", "js", "jse", "vbs", "vbe", "vb", "wsf", "wsh", "ws",
        "hta", "lnk", "ps1", "psm1", "psd1", "ps1xml", "reg", "jar", "cpl", "msc", "dll", "sys", "ocx", "appx",
        "msix", "appxbundle", "msixbundle", "application", "url", "scf", "inf", "chm", "iso", "img", "vhd", "vhdx",
        "settingcontent-ms", "library-ms", "search-ms",
        // Their counterparts on this desktop: shell and interpreter scripts,
        // desktop entries (a file manager runs their Exec line), AppImages
        // and self-extracting installers, packages that install with a click,
        // shared libraries.
        "sh", "bash", "zsh", "ksh", "csh", "tcsh", "fish", "run", "bin", "appimage", "desktop", "py", "pyw", "pl",
        "rb", "deb", "rpm", "snap", "flatpak", "flatpakref", "flatpakrepo", "so"};
    return kinds;
}

// Types the shared MIME database gives to content that runs or installs
// something; a type that inherits one of them (a Python or shell script
// inherits application/x-executable) counts as well.
const QStringList& dangerousTypes()
{
    static const QStringList types = {
        "application/x-executable",        "application/x-sharedlib",
        "application/x-shellscript",       "application/x-desktop",
        "application/vnd.appimage",        "application/x-ms-dos-executable",
        "application/x-msi",               "application/x-java-archive",
        "application/vnd.debian.binary-package", "application/x-rpm",
        "application/vnd.flatpak.ref",     "application/vnd.flatpak",
        "application/x-perl",              "application/x-ruby",
        "text/x-python",                   "application/x-php",
    };
    return types;
}

} // namespace

QString fileExtension(const QString& fileName)
{
    QString name = fileName.trimmed();
    while (!name.isEmpty() && (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))))
        name.chop(1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toLower();
}

bool isDangerousAttachment(const QString& fileName)
{
    const QString ext = fileExtension(fileName);
    return !ext.isEmpty() && dangerousExtensions().contains(ext);
}

bool isDangerousContent(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    // Any interpreter line makes a script, whatever the interpreter.
    if (file.peek(2) == "#!")
        return true;
    const QMimeType type = QMimeDatabase().mimeTypeForData(&file);
    for (const QString& dangerous : dangerousTypes()) {
        if (type.inherits(dangerous))
            return true;
    }
    return false;
}

QCoro::Task<> markFromInternet(QString filePath)
{
    QFile file(filePath);
    const QFileDevice::Permissions perms = file.permissions();
    const QFileDevice::Permissions exec =
        QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    if ((perms & exec) && !file.setPermissions(perms & ~exec))
        qDebug().noquote() << "mark download failed:" << file.errorString();
    co_return;
}

QCoro::Task<> revealInExplorer(QString filePath)
{
    if (!platform::DesktopOpen::current().revealFile(filePath))
        qDebug().noquote() << "reveal file failed: the desktop refused";
    co_return;
}

QCoro::Task<OpenOutcome> openDownloaded(QString filePath, QString sentName)
{
    co_await markFromInternet(filePath);
    if (isDangerousAttachment(sentName) || isDangerousAttachment(QFileInfo(filePath).fileName())
        || isDangerousContent(filePath)) {
        const bool shown = platform::DesktopOpen::current().revealFile(filePath);
        co_return shown ? OpenOutcome::Revealed : OpenOutcome::Failed;
    }
    const bool opened = platform::DesktopOpen::current().openUrl(QUrl::fromLocalFile(filePath));
    co_return opened ? OpenOutcome::Opened : OpenOutcome::Failed;
}

} // namespace attachments
