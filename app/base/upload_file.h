#pragma once
// A file to send: its name (which also gives the part's content type) and its
// bytes. Built from picked files with files::readPickedFile.
#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>
#include <vector>

struct UploadFile {
    QString name;
    QByteArray bytes;

    QString contentType() const { return contentTypeFor(name); }
    // By the lower-cased text after the name's last "."; a name without "." or
    // an extension not known gives "application/octet-stream".
    static QString contentTypeFor(const QString& name);
};

// File parts of a form, in order: the part name and the files sent under it.
using FileParts = std::vector<std::pair<QString, QList<UploadFile>>>;
