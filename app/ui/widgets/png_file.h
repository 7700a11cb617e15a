#pragma once
// The PNG pictures the program ships (logo, wordmarks), read without asking
// Qt's image-format plug-ins: reading a file by its content makes Qt load
// every one of them (and the libraries behind them) to ask whether it knows
// the file, a cost the first screen should not pay.
#include <QImage>
#include <QString>

namespace ui {

// The PNG file at path, read by Qt's own PNG reader; a null image when it is
// missing or not a PNG.
QImage readPng(const QString& path);

} // namespace ui
