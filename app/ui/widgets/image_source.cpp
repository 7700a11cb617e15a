#include "ui/widgets/image_source.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace ui {
namespace {

ImageSource* g_source = nullptr;

// What one decoded picture may take; a larger one is no picture we show.
constexpr int kDecodeLimitMb = 96;

} // namespace

ImageSource* imageSource() { return g_source; }

void setImageSource(ImageSource* source) { g_source = source; }

QImage decodeImage(const QByteArray& bytes, int width)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kDecodeLimitMb);
    const QSize size = reader.size();
    if (width > 0 && size.isValid() && size.width() > width)
        reader.setScaledSize(QSize(width, std::max(1, int(qint64(size.height()) * width / size.width()))));
    return reader.read();
}

} // namespace ui
