/*
 * Keeps role, opacity, padding and inset as given; each paint looks the colour up afresh, while
 * spacing reaches the layout only through applyPadding.
 */
#include "ui/screens/shell/banner_surface.h"

#include "ui/theme.h"

#include <QLayout>
#include <QPainter>

BannerSurface::BannerSurface(QString role, double opacity, QWidget* parent)
    : QWidget(parent), m_role(std::move(role)), m_opacity(opacity)
{
    // QWidget::update is overloaded; the empty qOverload picks the one without arguments.
    connect(&theme::Manager::I(), &theme::Manager::changed, this, qOverload<>(&QWidget::update));
}

void BannerSurface::setRole(const QString& role, double opacity)
{
    m_role = role;
    m_opacity = opacity;
    update();
}

void BannerSurface::setPadding(int start, int top, int end, int bottom)
{
    m_start = start;
    m_top = top;
    m_end = end;
    m_bottom = bottom;
    applyPadding();
}

void BannerSurface::setTopInset(int inset)
{
    if (inset == m_inset)
        return;
    m_inset = inset;
    applyPadding();
}

// Without a layout the values are only stored, so install it before calling setPadding. Top 8 with
// inset 24 gives 32.
void BannerSurface::applyPadding()
{
    // Layouts mirror left and right in right-to-left languages themselves.
    if (layout())
        layout()->setContentsMargins(m_start, m_top + m_inset, m_end, m_bottom);
}

void BannerSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor c = theme::roleColor(m_role);
    // Scales the colour's own alpha: 0.8 at opacity 0.5 paints at 0.4.
    c.setAlphaF(float(c.alphaF() * m_opacity));
    p.fillRect(rect(), c);
}
