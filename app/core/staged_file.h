#pragma once
// A download that becomes a file the user keeps arrives first in a file of
// our own: made new (never a file that was there) in a folder of this user's
// with owner-only rights, so that nothing half written ever stands where the
// user looks, and nothing of another program's is written over. Once whole
// it is moved to the place the user chose.
#include <QCoroTask>
#include <QString>

#include <memory>

class StagedFile final {
public:
    // A new empty file whose name ends in name; none when the folder takes
    // no file. Files an earlier run left there (it ended mid-download) go
    // first: only this run's staged files are ever in the folder.
    static std::unique_ptr<StagedFile> create(const QString& name);
    // The folder: the user's cache folder, "staged".
    static QString folder();

    // Removes the file, unless it was moved into place.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const QString& path() const { return m_path; }

    // Moves the file at from to the path to. On one volume it is renamed,
    // which never replaces a file; onto another volume, or over a file the
    // user chose to replace in the save dialog, it is copied whole or not at
    // all (a file there stays as it was when the copy fails), on a worker
    // thread, since it may be large. True once the file is at to and gone
    // from from; on failure from stays.
    static QCoro::Task<bool> moveIntoPlace(QString from, QString to);

private:
    explicit StagedFile(QString path) : m_path(std::move(path)) {}

    QString m_path;
};
