/*
 * Draws shared shapes through the caller's QPainter: focus rings, clipped pictures, flags and
 * rounded boxes. Pictures and flags both go through the rounded clip, and painter state changed
 * along the way is restored before returning. Two function-level caches outlive the calls: one
 * keeps an SVG renderer per flag asset, the other keeps up to 32 finished box images. Neither
 * cache takes a lock, so these calls belong on one thread.
 */
#include "ui/widgets/painting.h"

#include "base/assets.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ui {
namespace {

// One renderer per flag file for the whole run; none for a file that does
// not render.
QSvgRenderer* flagRenderer(const QString& asset)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(asset);
    if (it == cache.end()) {
        auto r = std::make_shared<QSvgRenderer>(assets::path(asset));
        if (!r->isValid())
            r.reset();
        // A file that fails is stored as a null pointer, so later paints find the entry and don't
        // load it again.
        it = cache.insert(asset, r);
    }
    return it->get();
}

} // namespace

void paintFocusRing(QPainter& p, const QRectF& outline, qreal radius, FocusRing ring)
{
    QColor color = ThemeX::cs().primary;
    qreal width = 2;
    if (ring == FocusRing::Soft) {
        color.setAlphaF(0.5);
        width = 1.5;
    }
    p.save();
    p.setPen(QPen(color, width));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on its path: inset by 1, a 2 px stroke covers the outermost 2 px inside
    // the outline. The radius shrinks by the same 1 so the corners stay concentric.
    p.drawRoundedRect(outline.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    p.restore();
}

// The clip replaces the one in force while draw runs, and restore() brings the old one back. draw
// is called before this returns, so it may capture locals by reference.
void withRoundedClip(QPainter& p, const QRectF& rect, qreal radius, const std::function<void()>& draw)
{
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    p.save();
    p.setClipPath(clip);
    draw();
    p.restore();
}

void paintRoundedImage(QPainter& p, const QRectF& rect, qreal radius, const QImage& image, ImageFit fit,
                       const QColor& background)
{
    withRoundedClip(p, rect, radius, [&] {
        if (background.isValid())
            p.fillRect(rect, background);
        // Leaves before the scale below, which would divide by a zero width and height.
        if (image.isNull())
            return;
        if (fit == ImageFit::Stretch) {
            p.drawImage(rect, image);
            return;
        }
        const QSizeF is = image.size();
        // The larger ratio fills both sides. A 200x100 image in a 50x50 rectangle has ratios 0.25
        // and 0.5; 0.5 gives 100x50, centred so that 25 is cut off at the left and at the right.
        const double scale = std::max(rect.width() / is.width(), rect.height() / is.height());
        const QSizeF ds = is * scale;
        p.drawImage(QRectF(rect.center().x() - ds.width() / 2, rect.center().y() - ds.height() / 2, ds.width(),
                           ds.height()),
                    image);
    });
}

bool paintFlag(QPainter& p, const QRectF& rect, const QString& code)
{
    const auto asset = common::flagAsset(code);
    QSvgRenderer* svg = asset ? flagRenderer(*asset) : nullptr;
    if (!svg)
        return false;
    withRoundedClip(p, rect, 3, [&] { svg->render(&p, rect); });
    QColor edge(0, 0, 0);
    edge.setAlphaF(0.12);
    p.save();
    p.setPen(QPen(edge, 0.8));
    p.setBrush(Qt::NoBrush);
    // Half the 0.8 pen width is taken off each side, so the stroke stays within rect. It is drawn
    // after the clip is lifted, which would otherwise trim its corners.
    p.drawRoundedRect(rect.adjusted(0.4, 0.4, -0.4, -0.4), 3, 3);
    p.restore();
    return true;
}

QColor withAlpha(QColor color, double alpha)
{
    // Replaces the alpha the colour had instead of multiplying it.
    color.setAlphaF(float(alpha));
    return color;
}

namespace {

// Shared by the direct and the cached path so both look the same. It leaves its pen and brush set,
// so the caller saves the painter or uses a temporary one.
void drawRoundedBox(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border)
{
    if (border.isValid())
        p.setPen(QPen(border, 1));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, radius, radius);
}

} // namespace

void paintRoundedBox(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border)
{
    const QTransform& t = p.deviceTransform();
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Copies land on whole device pixels only under a plain shift by whole pixels.
    const bool plain = t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
        t.dy() == std::floor(t.dy()) && dpr == 1.0 && p.testRenderHint(QPainter::Antialiasing) &&
        p.compositionMode() == QPainter::CompositionMode_SourceOver && p.opacity() == 1.0;
    // An empty rectangle also goes this way, so the image below has a real size.
    if (!plain || rect.isEmpty()) {
        p.save();
        drawRoundedBox(p, rect, radius, fill, border);
        p.restore();
        return;
    }
    // The copy starts at the whole pixel at or before the rectangle, which
    // keeps its place within that pixel (a 1 px outline sits on half pixels).
    const QPointF origin(std::floor(rect.left()), std::floor(rect.top()));
    const QRectF local = rect.translated(-origin);
    // The spare pixel leaves room for the outline's outer half. A 30x20 box at (10.5, 4.5) has its
    // origin at (10, 4) and its local right and bottom at 30.5 and 20.5, giving a 32x22 image.
    const QSize size(int(std::ceil(local.right())) + 1, int(std::ceil(local.bottom())) + 1);
    struct Key {
        QRectF rect;
        qreal radius;
        QRgb fill;
        QRgb border;
        bool hasBorder;
        bool operator==(const Key& o) const
        {
            return rect == o.rect && radius == o.radius && fill == o.fill && border == o.border &&
                hasBorder == o.hasBorder;
        }
    };
    static std::vector<std::pair<Key, QImage>> cache; // the most recently used last
    // The key holds the local rectangle, so equal boxes at 10.5 and 50.5 share one image, while
    // one at 10.25 gets its own. hasBorder tells no border from a valid one whose value is also 0.
    const Key key{local, radius, fill.rgba(), border.isValid() ? border.rgba() : 0, border.isValid()};
    auto it = std::find_if(cache.begin(), cache.end(), [&](const auto& e) { return e.first == key; });
    if (it == cache.end()) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter ip(&image);
            ip.setRenderHint(QPainter::Antialiasing);
            drawRoundedBox(ip, local, radius, fill, border);
        }
        // A few sizes and looks are in use at a time (a list's tiles, their states).
        if (cache.size() >= 32)
            cache.erase(cache.begin());
        cache.emplace_back(key, std::move(image));
        it = cache.end() - 1;
    } else if (it != cache.end() - 1) {
        // Moves the hit to the end and shifts the later entries down by one, so the front stays
        // the least recently used, the one dropped when the cache is full.
        std::rotate(it, it + 1, cache.end());
        it = cache.end() - 1;
    }
    p.drawImage(origin, it->second);
}

} // namespace ui
