// Window snapping: outside to partners, inside to areas.
#include "shell/core/magnet.h"

#include <gtest/gtest.h>

// `expect` is the window's top-left corner after snapping; the size does not change.
struct SnapCase {
  const char* name;
  TRect window, partner;
  bool inside;
  TPoint expect;
};

TEST(Magnet, Table) {
  const TRect partner = Rect(100, 100, 300, 400);  // right 300, bottom 400
  // Width counts when a right or bottom edge snaps: the window from -3 to 95 is 98 wide, so its
  // right edge at 100 puts the left at 2. A gap of 6 still snaps and 8 does not. A near edge alone
  // is not enough: the window at top 500 lies below the partner and stays.
  const SnapCase cases[] = {
      {"left edge onto the partner's right", Rect(305, 150, 405, 250), partner, false, {300, 150}},
      {"and aligned with its top", Rect(305, 104, 405, 204), partner, false, {300, 100}},
      {"right edge onto the partner's left", Rect(-3, 200, 95, 300), partner, false, {2, 200}},
      {"too far", Rect(308, 150, 408, 250), partner, false, {308, 150}},
      {"no vertical overlap", Rect(303, 500, 403, 600), partner, false, {303, 500}},
      {"top onto the partner's bottom, aligned left", Rect(103, 406, 203, 506), partner, false, {100, 400}},
      {"bottom onto the partner's top", Rect(150, -5, 250, 95), partner, false, {150, 0}},
      {"inside: left to left", Rect(104, 200, 204, 300), partner, true, {100, 200}},
      {"inside: bottom-right corner", Rect(197, 296, 297, 396), partner, true, {200, 300}},
      {"inside: in the middle nothing", Rect(150, 150, 200, 200), partner, true, {150, 150}},
  };
  for (const SnapCase& c : cases) {
    const TPoint p = c.inside ? SnapInside(c.window, c.partner) : SnapOutside(c.window, c.partner);
    EXPECT_EQ(p, c.expect) << c.name;
  }
  // The main window's smaller distance.
  EXPECT_EQ(SnapOutside(Rect(306, 150, 406, 250), partner, kMainMagnetDistance), (TPoint{306, 150}));
  // With this distance a gap of 4 snaps, while 6 no longer does.
  EXPECT_EQ(SnapOutside(Rect(304, 150, 404, 250), partner, kMainMagnetDistance), (TPoint{300, 150}));
}
