#include "ui/widgets/linear_progress.h"

#include "ui/theme.h"
#include "ui/widgets/text_name.h"

#include <QPainter>
#include <QVariantAnimation>

LinearProgress::LinearProgress(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ui::nameFromTexts(this, QStringLiteral("please_wait"));
    m_anim = new QVariantAnimation(this);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(1600);
    m_anim->setLoopCount(-1);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_phase = v.toDouble();
        update();
    });
}

void LinearProgress::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    follow();
    update();
}

void LinearProgress::follow()
{
    // Runs only while it has something to show: an idle page keeps the CPU at rest.
    if (m_active && isVisible() && theme::animationsEnabled())
        m_anim->start();
    else
        m_anim->stop();
}

void LinearProgress::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    follow();
}

void LinearProgress::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_anim->stop();
}

void LinearProgress::paintEvent(QPaintEvent*)
{
    if (!m_active)
        return;
    QPainter p(this);
    const QColor primary = ThemeX::cs().primary;
    QColor track = primary;
    track.setAlphaF(0.2);
    p.fillRect(rect(), track);
    // A segment of 40 % of the width running from the start side to the end
    // side; without animations it stands still in the middle.
    const double w = width();
    const double segment = w * 0.4;
    const double x = theme::animationsEnabled() ? -segment + (w + segment) * m_phase : (w - segment) / 2;
    QRectF bar(x, 0, segment, height());
    if (layoutDirection() == Qt::RightToLeft)
        bar.moveLeft(w - bar.right());
    p.fillRect(bar.intersected(QRectF(rect())), primary);
}
