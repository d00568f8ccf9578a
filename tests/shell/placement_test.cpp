// Fitting stored placements into the work area and finding a free spot for
// a window among those already shown.
#include "shell/core/placement.h"

#include <gtest/gtest.h>

namespace {

// Rect takes four edges, so the size is added to the corner here. Right and bottom lie just past
// the window: a box at 880 with width 400 ends at 1280, the right edge of the work area.
TRect Box(int x, int y, int w, int h) { return Rect(x, y, x + w, y + h); }

}  // namespace

TEST(Placement, FitIntoWorkArea) {
  const TRect area = Rect(0, 30, 1280, 800);
  struct Case {
    const char* name;
    TRect frame, expected;
  } cases[] = {
      {"inside stays", Box(100, 100, 400, 300), Box(100, 100, 400, 300)},
      {"too large is cut to the area", Box(50, 60, 20000, 20000), Box(0, 30, 1280, 770)},
      {"above the area moves down", Box(100, -500, 400, 300), Box(100, 30, 400, 300)},
      {"past the right edge moves back", Box(1200, 100, 400, 300), Box(880, 100, 400, 300)},
      {"too wide and off to the left", Box(-3000, 100, 1500, 300), Box(0, 100, 1280, 300)},
  };
  // The size is cut first and the place corrected afterwards. In the last case width 1500 becomes
  // 1280, then left -3000 moves to 0, while top 100 and height 300 already fit and stay.
  for (const Case& c : cases) EXPECT_EQ(FitIntoWorkArea(c.frame, area), c.expected) << c.name;
}

TEST(Placement, FreeSpotAvoidsTheWindowsShown) {
  const TRect area = Rect(0, 0, 1280, 800);
  const TRect image = Box(20, 40, 240, 220);  // the Image window
  const TRect tool = Box(20, 260, 240, 300);  // a tool window below it
  struct Case {
    const char* name;
    TRect wanted;
    std::vector<TRect> taken;
    TPoint expected;
  } cases[] = {
      {"free: where wanted", Box(20, 300, 240, 200), {}, {20, 300}},
      {"over the Image window's buttons: just below it", Box(20, 240, 240, 200), {image}, {20, 260}},
      {"two stacked windows: beside them, nearer than below",
       Box(20, 240, 240, 200),
       {image, tool},
       {260, 240}},
      {"right side taken: below both",
       Box(20, 240, 240, 200),
       {image, tool, Box(260, 0, 1020, 800)},
       {20, 560}},
      {"off the work area: moved inside", Box(-100, 900, 240, 200), {}, {0, 600}},
      {"no room below: beside them", Box(20, 240, 240, 300), {image, Box(20, 260, 240, 540)}, {260, 240}},
  };
  // Of the free places the one nearest to the wanted corner wins. From (20, 240), beside the stack
  // at (260, 240) is 240 away and below it at (20, 560) is 320, so beside is taken. Windows that
  // only touch do not count as overlapping, hence the result 260 directly under the Image window.
  for (const Case& c : cases) EXPECT_EQ(FreeSpot(c.wanted, c.taken, area), c.expected) << c.name;
}

TEST(Placement, FreeSpotFallsBackInsideTheArea) {
  const TRect area = Rect(0, 0, 400, 300);
  // The whole area is taken: the wanted place, moved inside.
  EXPECT_EQ(FreeSpot(Box(350, 10, 100, 100), {area}, area), (TPoint{300, 10}));
}

// Any number of windows: each one placed in turn keeps clear of all before it.
TEST(Placement, ManyWindowsNeverOverlap) {
  const TRect area = Rect(0, 0, 1280, 800);
  std::vector<TRect> shown = {Box(20, 40, 240, 220)};
  // The thirteen windows cover about half of the area, so a free spot should remain for each.
  for (int i = 0; i < 12; ++i) {
    const TRect wanted = Box(20, 260, 200 + 10 * i, 150);
    const TPoint p = FreeSpot(wanted, shown, area);
    const TRect placed = Box(p.X, p.Y, wanted.Width(), wanted.Height());
    EXPECT_GE(placed.Left, area.Left);
    EXPECT_LE(placed.Right, area.Right);
    EXPECT_GE(placed.Top, area.Top);
    EXPECT_LE(placed.Bottom, area.Bottom);
    for (const TRect& t : shown)
      EXPECT_FALSE(placed.Left < t.Right && t.Left < placed.Right && placed.Top < t.Bottom &&
                   t.Top < placed.Bottom)
          << "window " << i;
    // Added only after the check, or the window would be found to overlap itself.
    shown.push_back(placed);
  }
}
