/*
 * Decodes a file as PNG only, whatever its suffix; failure gives a null image.
 */
#include "ui/widgets/png_file.h"

#include <QImageReader>

namespace ui {

QImage readPng(const QString& path)
{
    QImageReader reader(path, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace ui
