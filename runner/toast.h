#pragma once
// One toast card and the fixed geometry of the toast window. Every size is in
// logical pixels; Qt maps them to the screen's device pixels.
#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QtGlobal>

namespace runner {

struct Toast {
    QByteArray id;          // the application's identifier, compared byte for byte
    QString title;
    QString body;
    quint64 remainingMs = 0; // display time left
    float top = 0;           // top edge in the window, animated towards its resting place
    float appear = 0;        // 0 = out, 1 = fully in; drives the slide and the fade
    bool dismissed = false;  // no longer counts, takes no input, fades out until removed
    // Which card this is to assistive technology: one shown again with its
    // id is another card, with another serial.
    quint64 serial = 0;
};

namespace toast_geometry {

inline constexpr qreal kWindowWidth = 388;
inline constexpr qreal kWindowHeight = 308;
inline constexpr qreal kCardWidth = 360;
inline constexpr qreal kCardHeight = 76;
inline constexpr qreal kCardRadius = 12;
inline constexpr qreal kCardLeft = 14;
inline constexpr qreal kSlideDistance = 28;
// The newest card rests 14 above the window's bottom; older ones stack above it.
inline constexpr float kNewestTop = 218;
inline constexpr float kStride = 84; // card height plus a gap of 8
inline constexpr qreal kCloseSize = 24;
inline constexpr qreal kCloseInset = 6;
inline constexpr qreal kPillRight = 374;
inline constexpr qreal kPillGap = 8;
inline constexpr qreal kPillHeight = 28;
inline constexpr qreal kPillRadius = 14;
inline constexpr qreal kPillPadding = 28;
inline constexpr qreal kPillFallbackWidth = 96;
inline constexpr int kMaxLive = 3;

// appear limited to 0..1.
float clampedAppear(float appear);
// A card slides in from 28 further right: 14 + 28·(1 − a)³.
qreal cardLeft(float appear);
// Everything on a card is drawn with this opacity: 1 − (1 − a)³.
qreal cardOpacity(float appear);
QRectF cardRect(const Toast& toast);
// The 24 by 24 square near the card's top right corner.
QRectF closeButtonRect(const Toast& toast);
// Rectangles include their left and top edges and exclude their right and
// bottom edges (QRectF::contains would take the far edges too).
bool containsPoint(const QRectF& rect, QPointF point);
// The toast window's size in device pixels at a scale, each side rounded up.
QSize deviceSize(qreal scale);

} // namespace toast_geometry
} // namespace runner
