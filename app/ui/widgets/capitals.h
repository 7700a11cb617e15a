#pragma once
// Texts set in capitals (section titles, menu categories) in every language.
#include <QString>

namespace ui {

// The text in capitals. Greek capitals carry no accents: the tonos (and the
// perispomeni of polytonic texts) goes, the dialytika stays ("Συσκευές" is
// "ΣΥΣΚΕΥΕΣ", not "ΣΥΣΚΕΥΈΣ"); the accents of every other script stay
// ("Ágyak" is "ÁGYAK").
QString capitals(const QString& text);

} // namespace ui
