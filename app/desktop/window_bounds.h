#pragma once
// The main window comes back where the user left it: its last normal
// rectangle (see platform::WindowControl::frameRect) is kept in "window.json"
// in the application data folder, and fitted onto a screen that exists when
// it is restored.
//
// The file holds {"x", "y", "w", "h"}: integers in the desktop's logical
// pixels (negative left of or above the primary screen). A file that is
// missing, unreadable or malformed, or holds values no window can have
// (non-finite, not above zero in size, or beyond any screen), gives nothing.
#include <QList>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <optional>

namespace desktop {

// A rectangle as left, top, right and bottom edges.
struct WindowRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    double width() const { return right - left; }
    double height() const { return bottom - top; }
    // Left, top, width and height each rounded to the nearest integer,
    // halves away from zero.
    QRect rounded() const;
    static WindowRect from(const QRect& r);
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// The largest value a coordinate or size in the file may have; beyond it the
// value is no position of any desktop (and would not fit an integer pixel).
inline constexpr double kMaxCoordinate = 1 << 20;

// The smallest size of the main window.
inline constexpr double kMinWindowWidth = 720;
inline constexpr double kMinWindowHeight = 520;

// Fits rect into the area of areas that holds its centre (left and top edges
// inclusive), else the first: shrunk to the area but never below min, then
// pushed inside; one wider or taller than the area is aligned with its left
// or top edge. With no areas, rect unchanged.
WindowRect fitWindow(const WindowRect& rect, const QList<WindowRect>& areas, QSizeF min);

// The area that overlaps rect the most; when none overlaps, the nearest one.
// Nothing when there are no areas.
std::optional<QRect> nearestArea(const QRect& rect, const QList<QRect>& areas);

} // namespace desktop

class WindowRectStore final {
public:
    static constexpr const char* fileName = "window.json";

    // "<folder>/window.json".
    static QString file(const QString& folder);
    // The saved rectangle (right = x + w, bottom = y + h), or nothing.
    static std::optional<desktop::WindowRect> read(const QString& folder);
    // Parses the file's text; nothing for anything but four sound numbers.
    static std::optional<desktop::WindowRect> parse(const QByteArray& text);
    // Writes the rounded rectangle atomically (a reader never sees half a
    // file; a crash while writing leaves the old file). Returns the failure,
    // empty on success.
    static QString write(const QString& folder, const desktop::WindowRect& rect);
};
