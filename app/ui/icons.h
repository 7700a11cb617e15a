#pragma once
// The application's glyphs: the bundled symbol SVGs ("assets/icon/symbols/
// <name>.svg", drawn in black) tinted to any colour at any size.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QPainter;

namespace icons {

// Whether the glyph ships with the application.
bool exists(const QString& name);

// The glyph tinted to colour, size logical pixels square, at a device pixel
// ratio. A glyph that is missing gives a null pixmap.
QPixmap pixmap(const QString& name, const QColor& color, int size, qreal dpr = 1.0);

// The glyph that points the same way along a line of the direction: in
// right-to-left layouts back and forward arrows and chevrons turn round
// ("arrow_back" is "arrow_forward", "chevron_right" is "chevron_left"), and
// the glyphs that point without a counterpart (send, log in, log out) are
// drawn mirrored ("send" is "send-mirrored", a name every function here
// takes but tintedFile); every other glyph stays as it is.
QString forDirection(const QString& name, Qt::LayoutDirection direction);

// The first glyph of names that ships (fallback chains for optional glyphs).
QString firstOf(std::initializer_list<const char*> names);

// Paints the glyph centred in rect; nothing when it is missing.
void paint(QPainter& p, const QString& name, const QColor& color, const QRectF& rect);

// An icon with the glyph in one colour (normal) and optionally another
// (active/selected); for tool buttons and menus.
QIcon icon(const QString& name, const QColor& color, int size = 24);

// Gives button the glyph of forDirection() for its layout direction, now and
// whenever the direction changes (a button made before it has a place).
void setDirectionalIcon(QAbstractButton* button, const QString& name, const QColor& color, int size);

// A file path of the glyph recoloured, for style sheets (which cannot tint).
// The file lives in a cache folder and is written once per colour.
QString tintedFile(const QString& name, const QColor& color);

} // namespace icons
