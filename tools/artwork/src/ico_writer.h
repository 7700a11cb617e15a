#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace artwork {

// Builds a Windows icon file holding every image given, one entry per image. Images up to
// 255 pixels are stored as 32-bit DIBs with an AND mask (readable by every icon consumer,
// including Qt's own reader); 256-pixel images as embedded PNG, as the format allows.
// Returns an empty array and sets *error when an image is null, not square or larger than 256.
QByteArray encodeIco(const QList<QImage>& images, QString* error);

// encodeIco, then writes the bytes to path. False with *error set on failure.
bool writeIco(const QString& path, const QList<QImage>& images, QString* error);

}  // namespace artwork
