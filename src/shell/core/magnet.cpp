#include "shell/core/magnet.h"

#include <cstdlib>

namespace {

// One snapping pass. nearX/farX: the partner edges the window's left and
// right edges go to (outside: partner right and left; inside: left and
// right), likewise for y.
TPoint Snap(const TRect& w, const TRect& p, int s, bool inside) {
  int x = w.Left, y = w.Top;
  const int W = w.Width(), H = w.Height();
  const int leftTo = inside ? p.Left : p.Right, rightTo = inside ? p.Right : p.Left;
  const int topTo = inside ? p.Top : p.Bottom, bottomTo = inside ? p.Bottom : p.Top;
  if (y + H >= p.Top && y <= p.Bottom) {
    bool snapped = false;
    if (std::abs(x - leftTo) < s) x = leftTo, snapped = true;
    if (std::abs(x + W - rightTo) < s) x = rightTo - W, snapped = true;
    if (snapped) {
      if (std::abs(y - p.Top) < s) y = p.Top;
      if (std::abs(y + H - p.Bottom) < s) y = p.Bottom - H;
    }
  }
  if (x + W >= p.Left && x <= p.Right) {
    bool snapped = false;
    if (std::abs(y - topTo) < s) y = topTo, snapped = true;
    if (std::abs(y + H - bottomTo) < s) y = bottomTo - H, snapped = true;
    if (snapped) {
      if (std::abs(x - p.Left) < s) x = p.Left;
      if (std::abs(x + W - p.Right) < s) x = p.Right - W;
    }
  }
  return {x, y};
}

}  // namespace

TPoint SnapOutside(const TRect& window, const TRect& partner, int distance) {
  return Snap(window, partner, distance, false);
}

TPoint SnapInside(const TRect& window, const TRect& area, int distance) {
  return Snap(window, area, distance, true);
}
