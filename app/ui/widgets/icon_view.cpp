#include "ui/widgets/icon_view.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QPainter>

IconView::IconView(QString icon, int size, QString role, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon)), m_size(size), m_role(std::move(role))
{
    setFixedSize(size, size);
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
    m_color.reset();
    update();
}

void IconView::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

QColor IconView::color() const { return m_color.value_or(theme::roleColor(m_role)); }

void IconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    icons::paint(p, m_icon, color(), QRectF(rect()));
}
