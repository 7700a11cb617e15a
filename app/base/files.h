#pragma once
// Files the user picked in a file dialog, read with a size limit before they
// are sent (chat attachments, images of the forms).
#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace files {

// Chat attachments: 10 MiB; images picked through the forms: 8 MiB.
inline constexpr qint64 kMaxAttachmentBytes = 10'485'760;
inline constexpr qint64 kMaxImageBytes = 8'388'608;

// One picked file: its path, the name to send it under, and the length the
// dialog reported (none when it reported none).
struct PickedFile {
    QString path;
    QString name;
    std::optional<qint64> size;
};

// A picked file that could not be read.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A name proposed for a file the user saves, made safe to stand alone: any
// character but a letter, a digit, "-", "_" or "." becomes "_" (so no folder
// separator, drive, control character or quote is left), leading dots and
// trailing dots and blanks go, names the Windows file system reserves (CON,
// NUL, COM1 ...) get a "_" in front, and the name is cut to 120 characters
// with its extension kept. Parts of it come from the server (room numbers,
// the hotel's short name). An empty result gives fallback.
QString safeFileName(const QString& name, const QString& fallback = QStringLiteral("file"));

// The dialog's length, else the length of the file at the path, else none.
QCoro::Task<std::optional<qint64>> pickedSize(PickedFile file);

// The file's bytes, or none when it is larger than max, read on a worker
// thread. A file whose known size is over the limit is not read at all; one
// that turns out larger while being read (a size that was wrong, a growing
// file, a device) is read no further than max + 1 bytes. Raises ReadError
// when the file cannot be read.
QCoro::Task<std::optional<QByteArray>> readPickedFile(PickedFile file, qint64 max = kMaxAttachmentBytes);

} // namespace files
