#include "ui/widgets/splash.h"

#include "ui/widgets/painting.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

Splash::Splash(QString logoPath, QWidget* parent) : QWidget(parent), m_logo(logoPath)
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
        m_scale = v.toDouble();
        update();
    });
    m_grow = grow;
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

void Splash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    ui::paintRoundedImage(p, logoRect(), kCornerRadius * m_scale, m_logo, ui::ImageFit::Stretch,
                          m_logo.isNull() ? palette().color(QPalette::Highlight) : QColor());
}
