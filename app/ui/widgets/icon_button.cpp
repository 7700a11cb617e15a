/*
 * Draws a glyph button from three stored values: the icon's name, its colour role and its size.
 * The setters for glyph and role change one value and call refresh, which builds the icon anew;
 * style and direction changes do the same, because a built icon keeps its old colour and
 * direction.
 */
#include "ui/widgets/icon_button.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/widgets/control_faces.h"

#include <QEvent>

IconButton::IconButton(QString icon, const QString& tooltip, QWidget* parent, int iconSize, QString role)
    : QToolButton(parent), m_icon(std::move(icon)), m_role(std::move(role)), m_size(iconSize)
{
    setIconSize(QSize(iconSize, iconSize));
    // A border of 9 pixels on each side: an icon of 22 makes a button of 40.
    setFixedSize(iconSize + 18, iconSize + 18);
    setCursor(Qt::PointingHandCursor);
    setTip(tooltip);
    refresh();
}

void IconButton::setGlyph(const QString& icon)
{
    m_icon = icon;
    refresh();
}

void IconButton::setRole(const QString& role)
{
    m_role = role;
    refresh();
}

void IconButton::setTip(const QString& tooltip, const QString& which)
{
    setToolTip(tooltip);
    ui::nameWhich(this, tooltip, which);
}

// m_icon keeps the name as given, so turning the layout back restores the first glyph.
QString IconButton::shownGlyph() const { return icons::forDirection(m_icon, layoutDirection()); }

void IconButton::refresh() { setIcon(icons::icon(shownGlyph(), theme::roleColor(m_role), m_size)); }

void IconButton::changeEvent(QEvent* event)
{
    // A new style sheet comes with every switch of brightness.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::LayoutDirectionChange)
        refresh();
    QToolButton::changeEvent(event);
}
