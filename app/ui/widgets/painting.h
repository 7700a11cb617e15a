#pragma once
// Drawing that several widgets share, each done by one function here so that
// every control looks the same: the ring of a focused control, a picture cut
// to round corners, and a country's flag.
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace ui {

enum class FocusRing {
    Solid, // the navigation's buttons: the primary colour, 2 px
    Soft,  // chips: the primary colour at half strength, 1.5 px
};

// The ring of a focused control, one pixel inside its outline (a rounded
// rectangle of that radius).
void paintFocusRing(QPainter& p, const QRectF& outline, qreal radius, FocusRing ring = FocusRing::Solid);

// Runs draw with the painter cut to a rounded rectangle (a radius of half the
// side of a square: a circle), and restores the painter after.
void withRoundedClip(QPainter& p, const QRectF& rect, qreal radius, const std::function<void()>& draw);

enum class ImageFit {
    Cover,   // scaled to cover the rectangle, centred, the rest cut off
    Stretch, // scaled to the rectangle
};

// A picture cut to a rounded rectangle, over background (when valid) in the
// same shape. A null image leaves the background alone.
void paintRoundedImage(QPainter& p, const QRectF& rect, qreal radius, const QImage& image, ImageFit fit,
                       const QColor& background = QColor());

// The flag of a country code of the shipped set (4:3, round corners, a faint
// edge), scaled to rect; false, and nothing drawn, for any other code.
bool paintFlag(QPainter& p, const QRectF& rect, const QString& code);

// The colour at this opacity (0 to 1).
QColor withAlpha(QColor color, double alpha);

// An antialiased rounded rectangle filled with fill and outlined 1 px wide
// in border (none when invalid), as QPainter::drawRoundedRect draws it. The
// shape is drawn once per size, radius and colours and copied after: list
// tiles draw it for every frame, and an antialiased rounded path costs far
// more than a copy. A painter that scales or turns draws it directly.
void paintRoundedBox(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill,
                     const QColor& border = QColor());

} // namespace ui
