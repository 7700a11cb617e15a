/*
 * Reads and writes the main window's rectangle as a small JSON file and works out where a
 * rectangle can go among the available screen areas. In memory a rectangle is four edges, on disk
 * it is an origin and a size, and the conversions treat right and bottom as exclusive. The fitting
 * functions depend on nothing but their arguments and keep no state, so they need no order of
 * calls. Failure comes back as a value: an empty optional when reading, an error text when
 * writing.
 */
#include "desktop/window_bounds.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace desktop {
namespace {

// Half-open on both axes, so a point on an edge shared by two areas belongs to one of them: x =
// 1920 is outside 0..1920 but inside 1920..3840.
bool containsCentre(const WindowRect& area, double x, double y)
{
    return x >= area.left && x < area.right && y >= area.top && y < area.bottom;
}

// Clamp that tolerates hi < lo by letting lo win, as the fitting rules want.
double clampLow(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

// Widened to 64 bits before multiplying, so large rectangles do not overflow int.
qint64 area(const QRect& r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); }

// Distance between two rectangles (0 when they touch or overlap), squared.
qint64 gap2(const QRect& a, const QRect& b)
{
    // QRect::right() is left + width - 1, hence the + 1 to get the exclusive edge. With a spanning
    // 0..100 and b starting at 110, this gives 110 - (99 + 1) = 10.
    const qint64 dx = std::max<qint64>({0, qint64(b.left()) - (a.right() + 1), qint64(a.left()) - (b.right() + 1)});
    const qint64 dy = std::max<qint64>({0, qint64(b.top()) - (a.bottom() + 1), qint64(a.top()) - (b.bottom() + 1)});
    return dx * dx + dy * dy;
}

} // namespace

QRect WindowRect::rounded() const
{
    // Rounding the width instead of the right edge keeps the size independent of the position:
    // edges 10.4 and 110.6 give x = 10 and width 100, where rounded edges would give 101.
    return QRect(int(std::lround(left)), int(std::lround(top)), int(std::lround(width())),
                 int(std::lround(height())));
}

WindowRect WindowRect::from(const QRect& r)
{
    // Adds the size to the origin because QRect::right() is one less: x = 10 with width 300 gives
    // 310, not 309.
    return {double(r.x()), double(r.y()), double(r.x()) + r.width(), double(r.y()) + r.height()};
}

WindowRect fitWindow(const WindowRect& rect, const QList<WindowRect>& areas, QSizeF min)
{
    if (areas.isEmpty())
        return rect;
    const double cx = rect.left + rect.width() / 2;
    const double cy = rect.top + rect.height() / 2;
    WindowRect a = areas.first();
    for (const WindowRect& candidate : areas) {
        if (containsCentre(candidate, cx, cy)) {
            a = candidate;
            break;
        }
    }
    // The size is settled first because the position limits below depend on it. In an area of 1920
    // by 1040, an 800 by 600 window at (1500, 600) keeps its size, and left becomes 1920 - 800 =
    // 1120 and top 1040 - 600 = 440.
    const double width = clampLow(rect.width(), min.width(), std::max(a.width(), min.width()));
    const double height = clampLow(rect.height(), min.height(), std::max(a.height(), min.height()));
    const double left = clampLow(rect.left, a.left, std::max(a.right - width, a.left));
    const double top = clampLow(rect.top, a.top, std::max(a.bottom - height, a.top));
    return {left, top, left + width, top + height};
}

std::optional<QRect> nearestArea(const QRect& rect, const QList<QRect>& areas)
{
    if (areas.isEmpty())
        return std::nullopt;
    const QRect* best = nullptr;
    qint64 bestOverlap = 0;
    for (const QRect& a : areas) {
        const qint64 overlap = area(a.intersected(rect));
        // Strictly greater than a start of 0, so areas that merely touch rect do not count and the
        // earlier of two equal overlaps wins.
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = &a;
        }
    }
    if (best)
        return *best;
    // Reached only when nothing overlaps. Squared distances order the areas just as real ones
    // would, without leaving integers.
    best = &areas.first();
    qint64 bestGap = std::numeric_limits<qint64>::max();
    for (const QRect& a : areas) {
        const qint64 g = gap2(rect, a);
        if (g < bestGap) {
            bestGap = g;
            best = &a;
        }
    }
    return *best;
}

} // namespace desktop

using desktop::WindowRect;

QString WindowRectStore::file(const QString& folder) { return QDir(folder).filePath(QLatin1String(fileName)); }

std::optional<WindowRect> WindowRectStore::parse(const QByteArray& text)
{
    // The last argument turns exceptions off: malformed text yields a discarded value, tested
    // next.
    const auto json = nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    double v[4];
    const char* keys[4] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; ++i) {
        const auto it = json.find(keys[i]);
        if (it == json.end() || !it->is_number())
            return std::nullopt;
        v[i] = it->get<double>();
        if (!std::isfinite(v[i]) || std::abs(v[i]) > desktop::kMaxCoordinate)
            return std::nullopt;
    }
    if (!(v[2] > 0) || !(v[3] > 0))
        return std::nullopt;
    return WindowRect{v[0], v[1], v[0] + v[2], v[1] + v[3]};
}

std::optional<WindowRect> WindowRectStore::read(const QString& folder)
{
    QFile f(file(folder));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(f.readAll());
}

QString WindowRectStore::write(const QString& folder, const WindowRect& rect)
{
    // Edges get twice the limit of a single value, because parse() accepts x and w of up to
    // kMaxCoordinate each and adds them to form the right edge.
    for (double v : {rect.left, rect.top, rect.right, rect.bottom}) {
        if (!std::isfinite(v) || std::abs(v) > 2 * desktop::kMaxCoordinate)
            return QStringLiteral("not a window rectangle");
    }
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QStringLiteral("cannot create the folder %1").arg(folder);
    const QRect r = rect.rounded();
    nlohmann::ordered_json json;
    json["x"] = r.x();
    json["y"] = r.y();
    json["w"] = r.width();
    json["h"] = r.height();
    const std::string text = json.dump();
    QSaveFile f(file(folder));
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    // Nothing replaces the old file until commit() succeeds; returning earlier drops the temporary
    // file with f.
    if (f.write(text.data(), qint64(text.size())) != qint64(text.size()) || !f.commit())
        return f.errorString();
    return {};
}
