// Shift edges: the wrap-around shifted image and the slider rules.
#include "tools/seamless/shift.h"

#include <gtest/gtest.h>

#include "../test_pictures.h"

using test_pictures::Noise;
using test_pictures::Same;

TEST(ShiftImage, EveryPixelComesFromTheWrappedSource) {
  TDIB src = Noise(13, 9, 1);
  const int shifts[][2] = {{0, 0}, {1, 0},   {0, 1},    {12, 8},    {13, 9},
                           {5, 7}, {-1, -1}, {-27, 40}, {100, -100}};
  for (auto& s : shifts) {
    TDIB out;
    ShiftImage(src, s[0], s[1], out);
    ASSERT_EQ(out.Width(), 13);
    ASSERT_EQ(out.Height(), 9);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 13; ++x)
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(out.ConstScanLine(y)[3 * x + k],
                    src.ConstScanLine(WrapIndex(y + s[1], 9))[3 * WrapIndex(x + s[0], 13) + k])
              << s[0] << "," << s[1];
  }
}

TEST(ShiftImage, FullTurnIsIdentityAndShiftsCompose) {
  TDIB src = Noise(17, 11, 2);
  TDIB out;
  ShiftImage(src, 17, 11, out);
  EXPECT_TRUE(Same(out, src));
  TDIB a, b, c;
  ShiftImage(src, 5, 3, a);
  ShiftImage(a, 9, 4, b);
  ShiftImage(src, 14, 7, c);
  EXPECT_TRUE(Same(b, c));
}

// Slider at 50 on a 101-pixel image: ShiftX 50, result column 0 is source
// column 50 and column 51 is source column 0. At 100 it acts like 0.
TEST(ShiftImage, SliderPositions) {
  EXPECT_EQ(ShiftFromPercent(50, 101), 50);
  EXPECT_EQ(ShiftFromPercent(100, 101), 101);
  TDIB src = Noise(101, 3, 3);
  TDIB out;
  ShiftImage(src, ShiftFromPercent(50, 101), 0, out);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(out.ConstScanLine(1)[k], src.ConstScanLine(1)[3 * 50 + k]);
    EXPECT_EQ(out.ConstScanLine(1)[3 * 51 + k], src.ConstScanLine(1)[k]);
  }
  ShiftImage(src, ShiftFromPercent(100, 101), 0, out);
  EXPECT_TRUE(Same(out, src));
}

// Dragging the view 10 pixels to the right (previous - current = -10) with
// ShiftX 0 on a 64-pixel image gives ShiftX 54, and the slider shows 84.
TEST(ShiftImage, DragWrapsAndSliderFollows) {
  const int shift = WrapIndex(0 + (-10), 64);
  EXPECT_EQ(shift, 54);
  EXPECT_EQ(PercentFromShift(shift, 64), 84);
  EXPECT_EQ(WrapIndex(64 * 3 + 5, 64), 5);
  EXPECT_EQ(WrapIndex(-64 * 3 - 5, 64), 59);
}

TEST(ShiftImage, InPlaceAndEmpty) {
  TDIB src = Noise(8, 6, 4);
  TDIB keep(src);
  keep.MakeUnique();
  TDIB self(src);
  ShiftImage(self, 3, 2, self);
  TDIB expect;
  ShiftImage(keep, 3, 2, expect);
  EXPECT_TRUE(Same(self, expect));
  EXPECT_TRUE(Same(src, keep));  // the shared original is untouched
  TDIB none, out = Noise(2, 2, 5);
  ShiftImage(none, 1, 1, out);
  EXPECT_TRUE(out.Empty());
}
