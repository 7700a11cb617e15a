#pragma once
// A name from the text catalogue for a widget that shows no words (a
// spinner, a progress bar), in the language of the place it stands in: the
// nearest localisation scope, looked up again when the widget moves under
// another parent, is shown, or the language changes.
#include <QString>

class QWidget;

namespace ui {

void nameFromTexts(QWidget* widget, const QString& key);

} // namespace ui
