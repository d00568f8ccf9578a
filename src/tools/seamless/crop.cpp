/*
 * Does the integer arithmetic behind the crop editor, without keeping any state. A press goes
 * through CropHandleAt, and the handle number it returns selects in CropDrag which edges follow
 * the pointer, so both rely on the same numbering. The other functions place the scroll view, word
 * the status texts and size the window.
 */
#include "tools/seamless/crop.h"

#include <algorithm>
#include <cstdlib>

TPoint CropHandlePosition(const TRect& r, int handle) {
  const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  const int R = r.Right - 1, B = r.Bottom - 1;
  switch (handle) {
    case 0:
      return {r.Left, r.Top};
    case 1:
      return {R, r.Top};
    case 2:
      return {r.Left, B};
    case 3:
      return {R, B};
    case 4:
      return {cx, r.Top};
    case 5:
      return {r.Left, cy};
    case 6:
      return {R, cy};
    case 7:
      return {cx, B};
    default:
      return {cx, cy};
  }
}

int CropHandleAt(const TRect& r, int x, int y) {
  int grabbed = -1;
  // Runs downwards without stopping, so the lowest number is stored last. In a 6 x 6 rectangle at
  // the origin, a press at (3, 3) reaches all nine handles and yields 0.
  for (int i = kCropHandleCount - 1; i >= 0; --i) {
    const TPoint h = CropHandlePosition(r, i);
    if (std::abs(x - h.X) <= kCropGrabDistance && std::abs(y - h.Y) <= kCropGrabDistance) grabbed = i;
  }
  return grabbed;
}

namespace {
struct TEdges {
  bool Left, Top, Right, Bottom;
};
// Indexed by handle number. No row moves two opposite edges, so each edge in CropDrag is limited
// by one that stays put.
constexpr TEdges kMovedEdges[8] = {{true, true, false, false},  {false, true, true, false},
                                   {true, false, false, true},  {false, false, true, true},
                                   {false, true, false, false}, {true, false, false, false},
                                   {false, false, true, false}, {false, false, false, true}};
}  // namespace

TRect CropDrag(const TRect& r, int handle, TPoint p, int w, int h) {
  TRect n = r;
  if (handle == 8) {
    // The limits keep the size unchanged at the border: with Left 10, Right 30 and w 100, a target
    // of 95 asks for 75 but moves by 70, giving 80 to 100. They are in order only if r lies inside
    // the image.
    const int dx = std::clamp(p.X - (r.Left + r.Right) / 2, -r.Left, w - r.Right);
    const int dy = std::clamp(p.Y - (r.Top + r.Bottom) / 2, -r.Top, h - r.Bottom);
    n = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  } else if (handle >= 0 && handle < 8) {
    const TEdges e = kMovedEdges[handle];
    // Dragging past the opposite edge stops one pixel short: with Right 30, a target of 50 gives
    // Left 29.
    if (e.Left) n.Left = std::min(p.X, n.Right - 1);
    if (e.Right) n.Right = std::max(p.X + 1, n.Left + 1);
    if (e.Top) n.Top = std::min(p.Y, n.Bottom - 1);
    if (e.Bottom) n.Bottom = std::max(p.Y + 1, n.Top + 1);
  }
  n.Left = std::clamp(n.Left, 0, w);
  n.Right = std::clamp(n.Right, 0, w);
  n.Top = std::clamp(n.Top, 0, h);
  n.Bottom = std::clamp(n.Bottom, 0, h);
  return n;
}

// With pos 0, a view of 100 and target 150 the result is 51, showing 51 to 150. A negative maxPos
// counts as 0.
int ScrollToShow(int pos, int viewSize, int maxPos, int target) {
  if (target < pos)
    pos = target;
  else if (target >= pos + viewSize)
    pos = target - viewSize + 1;
  return std::clamp(pos, 0, std::max(maxPos, 0));
}

std::string CropSizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

std::string CropRectText(const TRect& r) {
  return "(" + std::to_string(r.Left) + " / " + std::to_string(r.Top) + ") - (" +
         std::to_string(r.Right - 1) + " / " + std::to_string(r.Bottom - 1) + ")";
}

// Window minus view is the room taken by borders and controls: 400 - 360 + 500 gives 540, below
// the limit of 750 on a screen of 1000.
TPoint CropWindowSize(TPoint window, TPoint view, TPoint image, TPoint screen) {
  return {std::min(window.X + image.X - view.X, screen.X * 3 / 4),
          std::min(window.Y + image.Y - view.Y, screen.Y * 3 / 4)};
}
