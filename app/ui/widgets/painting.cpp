#include "ui/widgets/painting.h"

#include "base/assets.h"
#include "ui/theme.h"
#include "ui/widgets/common.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <memory>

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
    p.drawRoundedRect(outline.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    p.restore();
}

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
        if (image.isNull())
            return;
        if (fit == ImageFit::Stretch) {
            p.drawImage(rect, image);
            return;
        }
        const QSizeF is = image.size();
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
    p.drawRoundedRect(rect.adjusted(0.4, 0.4, -0.4, -0.4), 3, 3);
    p.restore();
    return true;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace ui
