/*
 * Paints glyphs that take no mouse input: IconView alone in its square, IconBadge on a tinted box.
 * IconView works out its glyph and colour at each paint and keeps neither, so a repaint is enough
 * to follow the theme or the direction. IconBadge paints the colour it was last given.
 */
#include "ui/widgets/icon_view.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/painting.h"

#include <QEvent>
#include <QPainter>

IconView::IconView(QString icon, int size, QString role, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_size(size), m_role(std::move(role))
{
    setFixedSize(size, size);
    // Clicks go through to the widget beneath, so a glyph on a button or card does not swallow
    // them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setIcon(const QString& icon)
{
    m_icon = icon;
    update();
}

void IconView::setRole(const QString& role)
{
    m_role = role;
    // A fixed colour wins over the role, so it has to go or the new role would not show.
    m_color.reset();
    update();
}

void IconView::setColor(std::optional<QColor> color)
{
    // No value hands the colour back to the role.
    m_color = color;
    update();
}

QColor IconView::color() const { return m_color.value_or(theme::roleColor(m_role)); }

QString IconView::shownIcon() const { return icons::forDirection(m_icon, layoutDirection()); }

void IconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    icons::paint(p, shownIcon(), color(), QRectF(rect()));
}

void IconView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        update();
    QWidget::changeEvent(event);
}

IconBadge::IconBadge(QWidget* parent) : QWidget(parent)
{
    setFixedSize(36, 36);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconBadge::set(const QString& icon, const QColor& color)
{
    // Setting the same values again, as a refreshed list may, costs no repaint.
    if (icon == m_icon && color == m_color)
        return;
    m_icon = icon;
    m_color = color;
    update();
}

void IconBadge::paintEvent(QPaintEvent*)
{
    QColor soft = m_color;
    // The colour's own alpha counts too: at 0.5 the box gets 0.06.
    soft.setAlphaF(0.12 * m_color.alphaF());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Copied from a shape drawn once: every tile of a list has a badge, and
    // an antialiased rounded fill at each paint costs far more.
    ui::paintRoundedBox(p, QRectF(rect()), 10, soft);
    const QPixmap glyph = icons::pixmap(m_icon, m_color, 20, devicePixelRatioF());
    // Centres the 20-pixel glyph: (36 - 20) / 2 leaves 8 on each side. The pixmap is asked for at
    // the screen's pixel ratio to stay sharp.
    p.drawPixmap(QPoint((width() - 20) / 2, (height() - 20) / 2), glyph);
}
