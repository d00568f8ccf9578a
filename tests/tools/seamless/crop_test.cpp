// Crop window rules: handles, grab order, dragging, scrolling, texts, size.
#include "tools/seamless/crop.h"

#include <gtest/gtest.h>

// Pins down the crop window's pure helper functions by feeding them literal rectangles and points,
// with no window or picture involved. Rectangles exclude Right and Bottom, so the last pixel
// inside is at Right - 1, and most expected values turn on that one-pixel difference. Handle
// numbers link the groups: positions define them, hit testing returns them and dragging takes
// them, with -1 for no handle.
TEST(CropHandles, Positions) {
  const TRect r = Rect(10, 20, 31, 41);  // cx = 20, cy = 30, R = 30, B = 40
  // Index order: corners 0 to 3 (top-left, top-right, bottom-left, bottom-right), then top 4, left
  // 5, right 6, bottom 7 and centre 8.
  const TPoint expect[9] = {{10, 20}, {30, 20}, {10, 40}, {30, 40}, {20, 20},
                            {10, 30}, {30, 30}, {20, 40}, {20, 30}};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(CropHandlePosition(r, i), expect[i]) << i;
}

struct GrabCase {
  const char* name;
  TRect r;
  int x, y, handle;
};

// Priority decides, not distance: in the 20 x 6 case the point (10, 2) is nearer the centre, yet
// the top handle wins. Reach is 4 pixels inclusive, so 99 + 4 hits and 99 + 5 misses.
TEST(CropHandles, GrabOrder) {
  const GrabCase cases[] = {
      {"exactly on a corner", Rect(0, 0, 100, 100), 0, 0, 0},
      // 8 x 8: the top handle (4, 0) is within reach of the top-left corner.
      {"corner beats a near edge handle", Rect(0, 0, 8, 8), 0, 0, 0},
      {"edge handle beats the centre", Rect(0, 0, 20, 6), 10, 2, 4},
      {"centre of a large rectangle", Rect(0, 0, 100, 100), 52, 47, 8},
      {"right edge", Rect(0, 0, 100, 100), 99 + 4, 50, 6},
      {"just out of reach", Rect(0, 0, 100, 100), 99 + 5, 50, -1},
      {"bottom-right corner", Rect(0, 0, 100, 100), 96, 96, 3},
      {"nothing", Rect(0, 0, 100, 100), 30, 70, -1},
  };
  for (const GrabCase& c : cases) EXPECT_EQ(CropHandleAt(c.r, c.x, c.y), c.handle) << c.name;
}

struct DragCase {
  const char* name;
  TRect r;
  int handle;
  TPoint p;
  TRect expect;
};

// A dragged right or bottom edge lands at p + 1, so x = 199 gives Right = 200. Edges never swap: a
// left edge pulled past Right = 150 stops at 149.
TEST(CropDrag, Rules) {
  const int W = 256, H = 200;
  const TRect r = Rect(50, 40, 150, 140);
  const DragCase cases[] = {
      {"top-left corner", r, 0, {60, 45}, Rect(60, 45, 150, 140)},
      {"unmoved right handle keeps the rectangle", r, 6, {149, 90}, r},
      {"unmoved bottom-right corner", r, 3, {149, 139}, r},
      {"right edge outward", r, 6, {199, 0}, Rect(50, 40, 200, 140)},
      {"left edge past the right edge: one pixel wide", r, 5, {220, 90}, Rect(149, 40, 150, 140)},
      {"right edge past the left edge", r, 6, {10, 90}, Rect(50, 40, 51, 140)},
      {"top edge past the bottom", r, 4, {0, 199}, Rect(50, 139, 150, 140)},
      {"bottom edge only moves vertically", r, 7, {3, 100}, Rect(50, 40, 150, 101)},
      {"edges clamp into the image", r, 0, {-30, -8}, Rect(0, 0, 150, 140)},
      {"right edge clamps to the width", r, 3, {400, 500}, Rect(50, 40, 256, 200)},
      {"centre moves the whole", r, 8, {110, 100}, Rect(60, 50, 160, 150)},
      {"centre stops at the left/top", r, 8, {-500, -500}, Rect(0, 0, 100, 100)},
      {"centre stops at the right/bottom", r, 8, {1000, 1000}, Rect(156, 100, 256, 200)},
      {"no handle changes nothing", r, -1, {0, 0}, r},
  };
  for (const DragCase& c : cases) EXPECT_EQ(CropDrag(c.r, c.handle, c.p, W, H), c.expect) << c.name;
}

TEST(CropDrag, CentreNeverLeavesTheImage) {
  TRect r = Rect(10, 10, 60, 40);
  for (int i = 0; i < 200; ++i) {
    TPoint p{(i * 37) % 300 - 50, (i * 53) % 260 - 30};
    // Each result feeds the next drag, so a size change at the image border would carry on into
    // later steps.
    r = CropDrag(r, 8, p, 200, 150);
    ASSERT_EQ(r.Width(), 50);
    ASSERT_EQ(r.Height(), 30);
    ASSERT_GE(r.Left, 0);
    ASSERT_GE(r.Top, 0);
    ASSERT_LE(r.Right, 200);
    ASSERT_LE(r.Bottom, 150);
  }
}

TEST(CropScroll, FollowsTheTarget) {
  EXPECT_EQ(ScrollToShow(100, 50, 500, 120), 100);  // visible: stays
  EXPECT_EQ(ScrollToShow(100, 50, 500, 80), 80);    // left of the view
  // The view shows 100 to 149; 160 - 50 + 1 = 111 makes the target its last visible pixel.
  EXPECT_EQ(ScrollToShow(100, 50, 500, 160), 111);  // at the right border
  EXPECT_EQ(ScrollToShow(100, 50, 500, 900), 500);  // limited
  EXPECT_EQ(ScrollToShow(100, 50, 500, -9), 0);
}

TEST(CropTexts, InclusiveCoordinates) {
  EXPECT_EQ(CropRectText(Rect(0, 0, 256, 256)), "(0 / 0) - (255 / 255)");
  EXPECT_EQ(CropRectText(Rect(3, 4, 10, 20)), "(3 / 4) - (9 / 19)");
  EXPECT_EQ(CropSizeText(640, 480), "640 x 480");
}

TEST(CropWindow, SizeShowsTheImageUpToThreeQuarters) {
  // Window 300 x 250 with a 280 x 200 view, image 400 x 300 on 1920 x 1080.
  EXPECT_EQ(CropWindowSize({300, 250}, {280, 200}, {400, 300}, {1920, 1080}), (TPoint{420, 350}));
  // The frame adds 20 x 50, but 4020 x 3050 exceeds three quarters of the screen, 1440 x 810.
  EXPECT_EQ(CropWindowSize({300, 250}, {280, 200}, {4000, 3000}, {1920, 1080}), (TPoint{1440, 810}));
}
