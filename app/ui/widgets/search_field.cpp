/*
 * Builds a line edit whose glyph takes the theme's muted text colour once, at creation; the parent
 * owns the field.
 */
#include "ui/widgets/search_field.h"

#include "ui/icons.h"
#include "ui/theme.h"

#include <QLineEdit>

namespace ui {

QLineEdit* searchField(QWidget* parent, int glyphSize)
{
    auto* field = new QLineEdit(parent);
    field->setClearButtonEnabled(true);
    field->addAction(icons::icon(QStringLiteral("search"), ThemeX::cc().textMuted, glyphSize), QLineEdit::LeadingPosition);
    return field;
}

} // namespace ui
