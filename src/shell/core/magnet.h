#pragma once
// Snapping of a moving window to partner windows and areas. Rectangles have
// exclusive right and bottom edges (left + width, top + height).
#include "common/types.h"

constexpr int kMagnetDistance = 8;      // default snap distance in pixels
constexpr int kMainMagnetDistance = 5;  // the main window's

// Side by side: the moving window's left edge to the partner's right edge
// and its right edge to the partner's left edge (when their vertical ranges
// overlap), then aligned with the partner's top or bottom; likewise above
// and below. Returns the adjusted top-left corner.
TPoint SnapOutside(const TRect& window, const TRect& partner, int distance = kMagnetDistance);
// Inside an area (work area, image view): left to left, right to right, top
// to top, bottom to bottom.
TPoint SnapInside(const TRect& window, const TRect& area, int distance = kMagnetDistance);
