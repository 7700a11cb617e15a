#pragma once
// The shipped catalogue and its allow-list, read as they are in the source tree.
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace catalogue_files {

// "assets/i18n/app.json": language code -> key -> text. Empty (and a test
// failure recorded) when the file cannot be read.
const QJsonObject& catalogue();
// The languages of the catalogue other than English, in the file's order.
QStringList translatedLanguages();
// The keys allowed to keep their English text in a language: those listed
// under "*" and under the language's code in tests/l10n/same_as_english.json,
// which maps each of these codes to {key: the reason the text stays}.
QSet<QString> sameAsEnglish(const QString& lang);
// The whole allow-list file.
const QJsonObject& allowList();

} // namespace catalogue_files
