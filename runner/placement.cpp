/*
 * Works out where the main window opens. The screen query turns Qt's logical work area into device
 * pixels and a DPI, and the pure calculation divides them back by the scale, limits the size and
 * centres the result.
 */
#include "placement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace runner {

double dpiScale(int dpi) { return (dpi == 0 ? 96 : dpi) / 96.0; }

Placement initialPlacement(std::optional<QRect> workAreaDevice, int dpi)
{
    Placement p;
    if (!workAreaDevice)
        return p;
    const QRect& w = *workAreaDevice;
    const double s = dpiScale(dpi);
    const int workW = static_cast<int>(std::trunc(w.width() / s));
    const int workH = static_cast<int>(std::trunc(w.height() / s));
    // A work area of 1920 by 1040 at 144 DPI gives s = 1.5 and 1280 by 693, so the window is 1248
    // by 661 with a 16 margin.
    p.width = std::max(std::min(workW - 32, 1360), 720);
    p.height = std::max(std::min(workH - 32, 860), 520);
    // Without the max, a window held at its minimum size would start left of or above a smaller
    // work area.
    p.x = static_cast<int>(std::trunc(w.left() / s)) + std::max(0, (workW - p.width) / 2);
    p.y = static_cast<int>(std::trunc(w.top() / s)) + std::max(0, (workH - p.height) / 2);
    return p;
}

Placement initialPlacementForPrimaryScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return initialPlacement(std::nullopt, 96);
    const double dpr = screen->devicePixelRatio();
    const QRect logical = screen->availableGeometry();
    // Qt hands out logical geometry already; turning it back into device
    // pixels is exact at whole scales and within a pixel at fractional ones.
    const QRect device(static_cast<int>(std::lround(logical.x() * dpr)), static_cast<int>(std::lround(logical.y() * dpr)),
                       static_cast<int>(std::lround(logical.width() * dpr)),
                       static_cast<int>(std::lround(logical.height() * dpr)));
    return initialPlacement(device, static_cast<int>(std::lround(96 * dpr)));
}

} // namespace runner
