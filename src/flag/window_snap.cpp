/*
 * Moves the flag window's frame against an edge of the control window once the two are close
 * enough, then lines up the adjoining edges too; only the position changes, the size is kept.
 */
#include "flag/window_snap.h"

#include <cstdlib>

namespace {
bool Near(int a, int b) { return std::abs(a - b) < kFlagSnapDistance; }
}  // namespace

TPoint SnapFlagWindow(const TRect& flag, const TRect& control) {
  int x = flag.Left, y = flag.Top;
  const int w = flag.Width(), h = flag.Height();
  auto alignVertically = [&] {
    if (Near(y, control.Top)) y = control.Top;
    // Tests the y that the line above may have set, so when top and bottom are both near, the
    // bottom edge wins.
    if (Near(y + h, control.Bottom)) y = control.Bottom - h;
  };
  auto alignHorizontally = [&] {
    if (Near(x, control.Left)) x = control.Left;
    if (Near(x + w, control.Right)) x = control.Right - w;
  };
  // Side by side: the windows overlap vertically.
  if (y <= control.Bottom && y + h >= control.Top) {
    if (Near(x, control.Right)) {
      x = control.Right;
      alignVertically();
    } else if (Near(x + w, control.Left)) {
      x = control.Left - w;
      alignVertically();
    }
  }
  // One above the other: they overlap horizontally.
  if (x <= control.Right && x + w >= control.Left) {
    if (Near(y, control.Bottom)) {
      y = control.Bottom;
      alignHorizontally();
    } else if (Near(y + h, control.Top)) {
      y = control.Top - h;
      alignHorizontally();
    }
  }
  return {x, y};
}
