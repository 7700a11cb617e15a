/*
 * Turns a card's animation progress and top edge into rectangles, so that the card and its close
 * button slide together.
 */
#include "toast.h"

#include <algorithm>
#include <cmath>

namespace runner::toast_geometry {

float clampedAppear(float appear) { return std::clamp(appear, 0.0f, 1.0f); }

qreal cardLeft(float appear)
{
    // Cubic ease-out: at appear 0.5 the card is 28 · 0.125 = 3.5 from its resting place.
    const qreal rest = 1.0 - clampedAppear(appear);
    return kCardLeft + kSlideDistance * rest * rest * rest;
}

qreal cardOpacity(float appear)
{
    const qreal rest = 1.0 - clampedAppear(appear);
    return 1.0 - rest * rest * rest;
}

QRectF cardRect(const Toast& toast)
{
    return QRectF(cardLeft(toast.appear), toast.top, kCardWidth, kCardHeight);
}

QRectF closeButtonRect(const Toast& toast)
{
    // At rest this is 374, so the button spans 344 to 368.
    const qreal right = cardLeft(toast.appear) + kCardWidth;
    return QRectF(right - kCloseInset - kCloseSize, toast.top + kCloseInset, kCloseSize, kCloseSize);
}

bool containsPoint(const QRectF& rect, QPointF point)
{
    return point.x() >= rect.left() && point.x() < rect.left() + rect.width() && point.y() >= rect.top()
        && point.y() < rect.top() + rect.height();
}

QSize deviceSize(qreal scale)
{
    // A zero or negative scale would give an unusable size.
    if (scale <= 0)
        scale = 1;
    return QSize(static_cast<int>(std::ceil(kWindowWidth * scale)), static_cast<int>(std::ceil(kWindowHeight * scale)));
}

} // namespace runner::toast_geometry
