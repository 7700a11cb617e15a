#include "base/files.h"

#include <QFile>
#include <QFileInfo>

namespace files {

QCoro::Task<std::optional<qint64>> pickedSize(PickedFile file)
{
    if (file.size && *file.size >= 0)
        co_return file.size;
    if (file.path.isEmpty())
        co_return std::nullopt;
    const QFileInfo info(file.path);
    if (!info.exists() || !info.isFile())
        co_return std::nullopt;
    co_return info.size();
}

QCoro::Task<std::optional<QByteArray>> readPickedFile(PickedFile file, qint64 max)
{
    const std::optional<qint64> size = co_await pickedSize(file);
    if (size && *size > max)
        co_return std::nullopt;
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReadError(QStringLiteral("cannot read %1: %2").arg(file.name, f.errorString()).toStdString());
    QByteArray bytes;
    // One byte over the limit is enough to know it is too large.
    const qint64 want = max + 1;
    while (bytes.size() < want) {
        const QByteArray chunk = f.read(std::min<qint64>(want - bytes.size(), 1 << 20));
        if (chunk.isEmpty()) {
            if (f.error() != QFileDevice::NoError)
                throw ReadError(QStringLiteral("cannot read %1: %2").arg(file.name, f.errorString()).toStdString());
            break;
        }
        bytes += chunk;
    }
    if (bytes.size() > max)
        co_return std::nullopt;
    co_return bytes;
}

} // namespace files
