/*
 * Draws a turning arc whose length swells and shrinks. A looping animation of 1400 ms writes
 * m_phase and asks for a repaint, and paintEvent() derives the arc from that phase alone. It runs
 * between show and hide events; with animations off the phase stays 0 and a short still arc is
 * drawn.
 */
#include "ui/widgets/spinner.h"

#include "ui/theme.h"
#include "ui/widgets/text_name.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

Spinner::Spinner(int size, double stroke, QWidget* parent) : QWidget(parent), m_size(size), m_stroke(stroke)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ui::nameFromTexts(this, QStringLiteral("please_wait"));
    m_anim = new QVariantAnimation(this);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(1400);
    m_anim->setLoopCount(-1);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_phase = v.toDouble();
        update();
    });
}

void Spinner::setColor(QColor color)
{
    m_color = color;
    update();
}

bool Spinner::isSpinning() const { return m_anim->state() == QAbstractAnimation::Running; }

void Spinner::showEvent(QShowEvent* event)
{
    // Runs only while visible: an idle screen must not keep the CPU busy.
    if (theme::animationsEnabled())
        m_anim->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event)
{
    m_anim->stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = m_color.isValid() ? m_color : ThemeX::cs().primary;
    // Half the stroke lies outside the arc's path, and one more pixel leaves room for smooth
    // edges: a stroke of 2 insets by 2.
    const double inset = m_stroke / 2 + 1;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPen pen(c, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The arc grows and shrinks while the whole turns, like the platform's indicator.
    const double t = m_phase;
    // The length goes from 40 degrees at t = 0 through 155 at 0.25 to 270 at 0.5 and back. The
    // start makes two whole turns meanwhile, so t = 1 matches t = 0 and the loop has no jump.
    const double sweep = 40 + 230 * (0.5 - 0.5 * std::cos(2 * M_PI * t));
    const double start = -360.0 * t * 2 - 90;
    // drawArc counts in sixteenths of a degree, counterclockwise from three o'clock: t = 0 starts
    // at 90 degrees, the top, and the negative span runs clockwise.
    p.drawArc(r, int(-start * 16), int(-sweep * 16));
}
