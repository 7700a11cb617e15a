/*
 * Fills the whole section with one SectionPlaceholder, laid out without margins and owned by this
 * widget; nothing changes after the constructor.
 */
#include "ui/screens/menu_screen.h"

#include "ui/screens/section_placeholder.h"

#include <QVBoxLayout>

MenuScreen::MenuScreen(AppState& state, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("menuScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_body = new shell::SectionPlaceholder(state, QStringLiteral("nav_menu"), QStringLiteral("restaurant_menu"), this);
    col->addWidget(m_body);
}
