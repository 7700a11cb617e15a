/*
 * Reads the shipped catalogue and the allow-list for the tests and derives language and key sets
 * from them. Each file is read once, on first use, and kept for the rest of the run. A failed read
 * is recorded in the test running at that moment; later callers get the same empty object without
 * a new failure.
 */
#include "catalogue_files.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace catalogue_files {

namespace {

QJsonObject readObject(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    // Covers both broken JSON, which gives a null document, and valid JSON with an array at the
    // top.
    if (!doc.isObject()) {
        ADD_FAILURE() << path.toStdString() << " is not a JSON object: " << error.errorString().toStdString();
        return {};
    }
    return doc.object();
}

} // namespace

const QJsonObject& catalogue()
{
    static const QJsonObject root = readObject(QStringLiteral(TAVIO_SOURCE_DIR "/assets/i18n/app.json"));
    return root;
}

QStringList translatedLanguages()
{
    QStringList langs = catalogue().keys();
    langs.removeAll(QStringLiteral("en"));
    return langs;
}

const QJsonObject& allowList()
{
    static const QJsonObject root = readObject(QStringLiteral(TAVIO_SOURCE_DIR "/tests/l10n/same_as_english.json"));
    return root;
}

QSet<QString> sameAsEnglish(const QString& lang)
{
    QSet<QString> keys;
    // A code without an entry adds nothing, and a key listed under both counts once.
    for (const QString& code : {QStringLiteral("*"), lang})
        for (const QString& key : allowList().value(code).toObject().keys())
            keys.insert(key);
    return keys;
}

} // namespace catalogue_files
