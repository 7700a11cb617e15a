#pragma once
// Making a downloaded file safe to open. A file from a guest or the server
// may be a program in disguise; opening it with the desktop's default
// handler would run it. So a downloaded file loses any right to run, and a
// file that is dangerous by its name or by its content is only shown in its
// folder, never opened.
//
// What counts as dangerous covers both the executable kinds of Windows (the
// service's guests mostly send from there, and such files travel on) and
// those of this desktop: scripts, desktop entries, AppImages, packages and
// executables, recognised also by their content so that a renamed program
// is caught.
#include <QCoroTask>
#include <QString>

namespace attachments {

// The lower-cased text after the last "." of the name, once blanks around it
// and trailing dots and blanks are gone; "" when there is no "." or nothing
// follows it. "Report.PDF " gives "pdf", "a.tar.gz" gives "gz".
QString fileExtension(const QString& fileName);

// Whether the name's extension is one of the dangerous kinds.
bool isDangerousAttachment(const QString& fileName);

// Whether the file's content is a program or a script: an executable or
// shared library, a script with an interpreter line, a desktop entry, an
// installer package, as the shared MIME database recognises them. A file
// that cannot be read counts as dangerous.
bool isDangerousContent(const QString& filePath);

// Takes every execute permission from a downloaded file, so that no file
// manager or shell can run it by a click: this desktop's counterpart of
// marking a file as coming from the Internet. Never fails.
QCoro::Task<> markFromInternet(QString filePath);

// Shows the file in its folder through the desktop (platform::DesktopOpen).
// Never fails.
QCoro::Task<> revealInExplorer(QString filePath);

enum class OpenOutcome {
    Opened,   // handed to the desktop's default program
    Revealed, // dangerous: shown in its folder instead
    Failed,   // the desktop took neither
};

// What the attachments view does with a file it has downloaded: marks it,
// then opens it with its default program, or only shows it in its folder
// when its name (the one it was sent under or the one on disk) or its
// content is dangerous.
QCoro::Task<OpenOutcome> openDownloaded(QString filePath, QString sentName);

} // namespace attachments
