#include "core/staged_file.h"

#include "base/off_thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

namespace {

// The staged files of this run, by path.
QSet<QString>& live()
{
    static QSet<QString> paths;
    return paths;
}

// Runs on a worker: see StagedFile::moveIntoPlace.
bool moveFile(const QString& from, const QString& to)
{
    const QFileInfo target(to);
    if (!target.exists() && !target.isSymLink()) {
        QFile file(from);
        if (file.rename(to))
            return true;
        if (!QFile::exists(from))
            return false;
    }
    QFile in(from);
    QSaveFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 kPiece = 1 << 20;
    QByteArray piece;
    while (!in.atEnd()) {
        piece = in.read(kPiece);
        // Left uncommitted, the copy goes and the file there stays.
        if (piece.isEmpty() || out.write(piece) != piece.size())
            return false;
    }
    if (!out.commit())
        return false;
    in.close();
    QFile::remove(from);
    return true;
}

} // namespace

QString StagedFile::folder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : QDir(cache).filePath(QStringLiteral("staged"));
}

std::unique_ptr<StagedFile> StagedFile::create(const QString& name)
{
    const QString path = folder();
    if (path.isEmpty() || QFileInfo(path).isSymLink() || !QDir().mkpath(path))
        return nullptr;
    // What is inside is this user's business alone while it arrives.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDir dir(path);
    for (const QFileInfo& left : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!live().contains(left.absoluteFilePath()))
            QFile::remove(left.absoluteFilePath());
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString file = dir.absoluteFilePath(
            QStringLiteral("%1-%2").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')).arg(name));
        QFile made(file);
        // Made here or not at all: a file that is already there is left alone.
        if (made.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            made.close();
            live().insert(file);
            return std::unique_ptr<StagedFile>(new StagedFile(file));
        }
        if (!QFileInfo::exists(file))
            return nullptr; // the folder takes no file
    }
    return nullptr;
}

StagedFile::~StagedFile()
{
    live().remove(m_path);
    QFile::remove(m_path);
}

QCoro::Task<bool> StagedFile::moveIntoPlace(QString from, QString to)
{
    auto work = [from = std::move(from), to = std::move(to)] { return moveFile(from, to); };
    const bool moved = co_await offthread::run(std::move(work));
    co_return moved;
}
