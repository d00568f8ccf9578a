/*
 * Chooses window positions with plain rectangle arithmetic. Both entry points rely on
 * KeepInWorkArea: one calls it after trimming the frame's size, the other on every candidate
 * corner before testing it against the taken windows.
 */
#include "shell/core/placement.h"

#include <algorithm>
#include <cstdint>

#include "shell/core/settingsbase.h"

namespace {

bool Overlap(const TRect& a, const TRect& b) {
  // Strict comparisons: frames that only touch, one ending at x = 100 and the next starting there,
  // do not overlap.
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

TRect At(const TRect& r, int x, int y) { return Rect(x, y, x + r.Width(), y + r.Height()); }

}  // namespace

TRect FitIntoWorkArea(const TRect& frame, const TRect& area) {
  const int w = std::min(frame.Width(), area.Width()), h = std::min(frame.Height(), area.Height());
  return KeepInWorkArea(Rect(frame.Left, frame.Top, frame.Left + w, frame.Top + h), area);
}

TPoint FreeSpot(const TRect& wanted, const std::vector<TRect>& taken, const TRect& area) {
  const int w = wanted.Width(), h = wanted.Height();
  std::vector<int> xs = {wanted.Left, area.Left, area.Right - w};
  std::vector<int> ys = {wanted.Top, area.Top, area.Bottom - h};
  for (const TRect& t : taken) {
    xs.insert(xs.end(), {t.Right, t.Left - w, t.Left});
    ys.insert(ys.end(), {t.Bottom, t.Top - h, t.Top});
  }
  const TRect fallback = KeepInWorkArea(wanted, area);
  TPoint best{fallback.Left, fallback.Top};
  int64_t bestDistance = -1;
  for (int x : xs)
    for (int y : ys) {
      const TRect r = KeepInWorkArea(At(wanted, x, y), area);
      if (std::any_of(taken.begin(), taken.end(), [&](const TRect& t) { return Overlap(r, t); })) continue;
      const int64_t dx = r.Left - wanted.Left, dy = r.Top - wanted.Top;
      const int64_t d = dx * dx + dy * dy;
      // A negative bestDistance means no free spot yet. Strictly less keeps the earlier candidate
      // on a tie, and wanted's own corner is tried first.
      if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = {r.Left, r.Top};
    }
  return best;
}
