/*
 * Cleans names proposed for saved files and reads picked files under a size limit.
 * readPickedFile() hands readNow() to a worker, and readNow() asks sizeOf() first, so that a file
 * known to be too large is not opened. Too large comes back as none, unreadable as a ReadError
 * rethrown at the await.
 */
#include "base/files.h"

#include "base/off_thread.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace files {

QString safeFileName(const QString& name, const QString& fallback)
{
    constexpr int kMaxLength = 120;
    QString out;
    out.reserve(name.size());
    // Goes by code points, not UTF-16 units, so that a letter stored as a surrogate pair is judged
    // whole and a refused one gives a single "_".
    for (const char32_t c : name.toUcs4()) {
        const bool kept = QChar::isLetterOrNumber(c) || c == U'-' || c == U'_' || c == U'.';
        if (kept)
            out += QString::fromUcs4(&c, 1);
        else
            out += u'_';
    }
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    while (out.endsWith(u'.') || out.endsWith(u' '))
        out.chop(1);
    if (out.size() > kMaxLength) {
        const int dot = int(out.lastIndexOf(u'.'));
        // An extension counts only up to 10 characters, dot included. 130 letters and ".pdf" keep
        // the first 116 letters plus the 4 of ".pdf", 120 in all.
        const QString ext = dot > 0 && out.size() - dot <= 10 ? out.mid(dot) : QString();
        out = out.left(kMaxLength - int(ext.size()));
        // The cut may fall inside a surrogate pair; the half left over is dropped.
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
        out += ext;
    }
    if (out.isEmpty())
        return fallback;
    // CON, PRN, AUX, NUL, COM1..9 and LPT1..9, alone or before an extension.
    static const QStringList reserved = [] {
        QStringList r = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i)
            r << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        return r;
    }();
    // The stem ends at the first dot, so "con.tar.gz" is caught too and becomes "_con.tar.gz".
    const QString stem = out.section(u'.', 0, 0);
    if (reserved.contains(stem, Qt::CaseInsensitive))
        out.prepend(u'_');
    return out;
}

namespace {

std::optional<qint64> sizeOf(const PickedFile& file)
{
    // A negative reported length counts as unknown, and the disk is asked instead.
    if (file.size && *file.size >= 0)
        return file.size;
    if (file.path.isEmpty())
        return std::nullopt;
    const QFileInfo info(file.path);
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    return info.size();
}

std::optional<QByteArray> readNow(const PickedFile& file, qint64 max)
{
    const std::optional<qint64> size = sizeOf(file);
    if (size && *size > max)
        return std::nullopt;
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReadError(QStringLiteral("cannot read %1: %2").arg(file.name, f.errorString()).toStdString());
    QByteArray bytes;
    // One byte over the limit is enough to know it is too large.
    const qint64 want = max + 1;
    while (bytes.size() < want) {
        const QByteArray chunk = f.read(std::min<qint64>(want - bytes.size(), 1 << 20));
        // An empty chunk means either the end or a failure; only error() tells them apart.
        if (chunk.isEmpty()) {
            if (f.error() != QFileDevice::NoError)
                throw ReadError(QStringLiteral("cannot read %1: %2").arg(file.name, f.errorString()).toStdString());
            break;
        }
        bytes += chunk;
    }
    if (bytes.size() > max)
        return std::nullopt;
    return bytes;
}

} // namespace

QCoro::Task<std::optional<qint64>> pickedSize(PickedFile file) { co_return sizeOf(file); }

QCoro::Task<std::optional<QByteArray>> readPickedFile(PickedFile file, qint64 max)
{
    // Megabytes from a disk, a network folder or a device: read on a worker,
    // so that the window keeps answering meanwhile.
    auto work = [file = std::move(file), max] { return readNow(file, max); };
    std::optional<QByteArray> bytes = co_await offthread::run(std::move(work));
    co_return bytes;
}

} // namespace files
