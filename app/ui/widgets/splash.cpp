#include "ui/widgets/splash.h"

#include "ui/widgets/painting.h"
#include "ui/widgets/png_file.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

Splash::Splash(QString logoPath, QWidget* parent) : QWidget(parent), m_logo(ui::readPng(logoPath))
{
    setObjectName(QStringLiteral("splash"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("Tavio"));
}

QRectF Splash::logoRect() const
{
    const double side = kLogoSize * m_scale;
    return QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side);
}

void Splash::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    auto* grow = new QVariantAnimation(this);
    grow->setStartValue(kStartScale);
    grow->setEndValue(1.0);
    grow->setDuration(kGrowMs);
    grow->setEasingCurve(QEasingCurve::OutBack);
    connect(grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // Only the logo changes: repainting the whole window on every step
        // would hold up the start the splash is waiting for.
        const QRectF before = logoRect();
        m_scale = v.toDouble();
        update(before.united(logoRect()).toAlignedRect().adjusted(-2, -2, 2, 2));
    });
    m_grow = grow;
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

const QImage& Splash::logoForScreen(qreal pixelRatio)
{
    // The logo ships far larger than it is shown: scaled down once to its
    // full size on this screen, every frame of the growth only nudges it.
    if (m_logo.isNull() || (!m_shown.isNull() && m_shownRatio == pixelRatio))
        return m_shown.isNull() ? m_logo : m_shown;
    const int side = int(std::ceil(kLogoSize * pixelRatio));
    // Premultiplied first: the smooth scaling of that format is several
    // times faster, and this runs before the first frame.
    m_shown = m_logo.width() > side || m_logo.height() > side
                  ? m_logo.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                        .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  : m_logo;
    m_shownRatio = pixelRatio;
    return m_shown;
}

void Splash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& logo = logoForScreen(devicePixelRatioF());
    ui::paintRoundedImage(p, logoRect(), kCornerRadius * m_scale, logo, ui::ImageFit::Stretch,
                          logo.isNull() ? palette().color(QPalette::Highlight) : QColor());
}
