#pragma once
// Where the kit's views get the pictures of the service (avatars, the photos
// a form already has). The kit fetches nothing itself: the start-up installs
// the screens' image cache, and without a source the views keep their
// placeholders.
#include <QCoroTask>
#include <QImage>
#include <QString>

namespace ui {

class ImageSource {
public:
    virtual ~ImageSource() = default;
    // The picture of a file reference of the service, decoded to at most
    // decodeWidth pixels wide (0: as it is); a null image when it cannot be
    // had. Never throws.
    virtual QCoro::Task<QImage> image(QString reference, int decodeWidth) = 0;
};

// The source in force, nullptr before one is installed; nullptr removes it.
ImageSource* imageSource();
void setImageSource(ImageSource* source);

// Decodes image bytes to at most width pixels wide (0: full size), with a
// limit on the memory a decoded image may take; null when they are no image.
QImage decodeImage(const QByteArray& bytes, int width);

} // namespace ui
