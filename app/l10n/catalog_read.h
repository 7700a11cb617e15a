#pragma once
// What the text catalogue has turned into texts so far: a language's texts
// are read from the file the first time that language is asked for, so a
// start reads only the languages it shows.
#include <QStringList>

namespace l10n_catalog {

// The languages whose texts have been read, in alphabetical order.
QStringList languagesRead();

} // namespace l10n_catalog
