#pragma once
// The search field over a list: a magnifier at its start and, while it holds
// text, a button at its end that clears it. To assistive technology the
// clear button is a button named "Clear" and the magnifier a picture.
class QLineEdit;
class QWidget;

namespace ui {

QLineEdit* searchField(QWidget* parent, int glyphSize = 20);

} // namespace ui
