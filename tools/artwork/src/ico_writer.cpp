/*
 * Packs square images into one icon file: a 6-byte header, a 16-byte directory entry per image,
 * then the image data in the same order. encodeIco checks and encodes the images first, because a
 * directory entry needs the size of its own data and of the data before it. writeIco saves the
 * finished bytes and treats an empty array as failure. The put helpers emit the low byte first,
 * the order that icon files and bitmaps use.
 */
#include "ico_writer.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

namespace artwork {
namespace {

void putU8(QByteArray& out, quint8 v) { out.append(static_cast<char>(v)); }

void putU16(QByteArray& out, quint16 v) {
  putU8(out, static_cast<quint8>(v & 0xFF));
  putU8(out, static_cast<quint8>(v >> 8));
}

void putU32(QByteArray& out, quint32 v) {
  putU16(out, static_cast<quint16>(v & 0xFFFF));
  putU16(out, static_cast<quint16>(v >> 16));
}

// A 32-bit BI_RGB bitmap as icons store it: the header states twice the height (colour rows
// followed by the mask rows), rows run bottom-up, colours are straight (not premultiplied) BGRA,
// and the 1-bit AND mask marks fully transparent pixels for consumers that ignore alpha.
QByteArray encodeDib(const QImage& source) {
  // The conversion gives one straight-alpha QRgb per pixel, which the casts of the scan lines
  // below rely on.
  const QImage img = source.convertToFormat(QImage::Format_ARGB32);
  const int w = img.width();
  const int h = img.height();
  // Mask rows are padded to a multiple of 4 bytes: 16 px needs 2 and takes 4, 48 px needs 6 and
  // takes 8.
  const int maskStride = ((w + 31) / 32) * 4;

  QByteArray out;
  out.reserve(40 + w * h * 4 + maskStride * h);
  putU32(out, 40);                                      // biSize
  putU32(out, static_cast<quint32>(w));                 // biWidth
  putU32(out, static_cast<quint32>(h * 2));             // biHeight: colour + mask
  putU16(out, 1);                                       // biPlanes
  putU16(out, 32);                                      // biBitCount
  putU32(out, 0);                                       // biCompression = BI_RGB
  putU32(out, static_cast<quint32>(w * h * 4 + maskStride * h));  // biSizeImage
  putU32(out, 0);                                       // biXPelsPerMeter
  putU32(out, 0);                                       // biYPelsPerMeter
  putU32(out, 0);                                       // biClrUsed
  putU32(out, 0);                                       // biClrImportant

  for (int y = h - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      putU8(out, static_cast<quint8>(qBlue(line[x])));
      putU8(out, static_cast<quint8>(qGreen(line[x])));
      putU8(out, static_cast<quint8>(qRed(line[x])));
      putU8(out, static_cast<quint8>(qAlpha(line[x])));
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    QByteArray row(maskStride, '\0');
    for (int x = 0; x < w; ++x) {
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Only alpha 0 sets a
      // bit; partly transparent pixels stay unmasked.
      if (qAlpha(line[x]) == 0)
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    out.append(row);
  }
  return out;
}

QByteArray encodePng(const QImage& img) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
  return bytes;
}

}  // namespace

QByteArray encodeIco(const QList<QImage>& images, QString* error) {
  auto fail = [error](const QString& why) {
    if (error)
      *error = why;
    return QByteArray();
  };
  if (images.isEmpty())
    return fail(QStringLiteral("no images"));
  // The header stores the image count in 16 bits.
  if (images.size() > 0xFFFF)
    return fail(QStringLiteral("too many images"));

  QList<QByteArray> payloads;
  payloads.reserve(images.size());
  for (const QImage& img : images) {
    if (img.isNull())
      return fail(QStringLiteral("null image"));
    if (img.width() != img.height())
      return fail(QStringLiteral("image %1x%2 is not square").arg(img.width()).arg(img.height()));
    if (img.width() > 256)
      return fail(QStringLiteral("image %1 px is larger than 256 px").arg(img.width()));
    payloads.append(img.width() == 256 ? encodePng(img) : encodeDib(img));
  }

  QByteArray out;
  putU16(out, 0);  // reserved
  putU16(out, 1);  // type: icon
  putU16(out, static_cast<quint16>(images.size()));
  // The first payload follows the directory, so with two images it starts at 6 + 32 = 38; each
  // pass then moves offset past its own payload.
  quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
  for (qsizetype i = 0; i < images.size(); ++i) {
    const int side = images[i].width();
    putU8(out, static_cast<quint8>(side == 256 ? 0 : side));  // 0 stands for 256
    putU8(out, static_cast<quint8>(side == 256 ? 0 : side));
    putU8(out, 0);   // palette size
    putU8(out, 0);   // reserved
    putU16(out, 1);  // colour planes
    putU16(out, 32); // bits per pixel
    putU32(out, static_cast<quint32>(payloads[i].size()));
    putU32(out, offset);
    offset += static_cast<quint32>(payloads[i].size());
  }
  for (const QByteArray& p : payloads)
    out.append(p);
  return out;
}

bool writeIco(const QString& path, const QList<QImage>& images, QString* error) {
  const QByteArray bytes = encodeIco(images, error);
  // encodeIco has already set *error here; a successful result holds at least the header and one
  // image, so it cannot be empty.
  if (bytes.isEmpty())
    return false;
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and replaces path only at commit, so a short write leaves
  // an earlier icon as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error)
      *error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace artwork
