#pragma once
// Where the main window opens: a pure function of the primary screen's work
// area (device pixels) and its DPI, so it can be checked against tables.
#include <QRect>

#include <optional>

namespace runner {

struct Placement {
    int x = 10;
    int y = 10;
    int width = 1360;
    int height = 860;
    bool operator==(const Placement&) const = default;
};

// DPI scale of a screen; a reported DPI of 0 counts as 96.
double dpiScale(int dpi);

// Logical placement (1/96 inch): 1360 by 860, each side at most the work area
// minus 32 but never below 720 by 520, centred in the work area; (10, 10,
// 1360, 860) when the screen cannot be queried. Divisions truncate toward
// zero, also for work areas left of or above the origin.
Placement initialPlacement(std::optional<QRect> workAreaDevice, int dpi);

// The same from what Qt reports of the primary screen (logical geometry and
// device pixel ratio).
Placement initialPlacementForPrimaryScreen();

} // namespace runner
