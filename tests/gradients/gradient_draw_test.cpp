// Drawing gradients into 32-bit pixels: the projection, the ordered dither,
// blending by the opacity and the opacity shade.
#include "gradients/gradient_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct TPixels {
  int w, h;
  std::vector<uint32_t> p;
  TPixels(int width, int height, uint32_t fill = 0) : w(width), h(height), p(size_t(width * height), fill) {}
  TGradientBitmap Bitmap() { return {p.data(), ptrdiff_t(w * 4), w, h}; }
  uint32_t At(int x, int y) const { return p[size_t(y * w + x)]; }
};

}  // namespace

TEST(GradientDraw, DitherMatrix) {
  std::vector<int> seen(256, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ++seen[size_t(GradientDither(x, y))];
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
  // The first four values spread over the four 8 x 8 quarters.
  EXPECT_EQ(GradientDither(0, 0), 0);
  EXPECT_EQ(GradientDither(8, 8), 1);
  EXPECT_EQ(GradientDither(8, 0), 2);
  EXPECT_EQ(GradientDither(0, 8), 3);
  EXPECT_EQ(GradientDither(16 + 8, -16 + 8), 1);  // repeats every 16 pixels
}

TEST(GradientDraw, PlainFollowsTheSwappedTable) {
  TTarnimColorGradient g({RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0)});
  TTarnimColorArray table(4096);
  g.Color().GetColors(table, 0, true);
  TPixels px(4096, 2);
  TGradientDrawParams plain;
  plain.Mode = TGradientDrawMode::Plain;
  plain.Alpha = 0x80;
  DrawLinear(g, px.Bitmap(), {0, 0, 4096, 2}, {0, 0}, {4096, 0}, plain);
  for (int x = 0; x < 4096; ++x) ASSERT_EQ(px.At(x, 1), table[size_t(x)] | 0x80000000u) << x;
  EXPECT_EQ(px.At(0, 0), 0x80FF0000u);  // red in the pixel byte order

  // Start and end swapped run it backwards; start == end runs straight down.
  TPixels back(4096, 1);
  DrawLinear(g, back.Bitmap(), {0, 0, 4096, 1}, {4096, 0}, {0, 0}, plain);
  EXPECT_EQ(back.At(4095, 0), table[1] | 0x80000000u);
  TPixels down(3, 3);
  DrawLinear(g, down.Bitmap(), {0, 0, 3, 3}, {1, 1}, {1, 1}, plain);
  EXPECT_EQ(down.At(0, 0), table[0] | 0x80000000u);     // clamped at the start
  EXPECT_EQ(down.At(2, 2), table[4095] | 0x80000000u);  // one pixel down is the whole line
}

TEST(GradientDraw, DitherSpreadsTheFraction) {
  // Grey 0 at 0 to 255 at 1000: table entry 5 holds the 16-bit value 65.
  TTarnimColorGradient g({RGB(0, 0, 0), RGB(255, 255, 255)});
  g.Color().SetSmoothness(0);
  TTarnimColor64Array w(4096);
  g.Color().GetColors64(w, 0, true);
  ASSERT_EQ(w[5] & 0xFFFF, 65u);
  TPixels px(16, 16);
  // Every pixel projects onto entry 5: Round((y + 5000) / 1000).
  DrawLinear(g, px.Bitmap(), {0, 0, 16, 16}, {0, -5000}, {0, -5000 + 4096000});
  int ones = 0;
  for (uint32_t v : px.p) {
    ASSERT_LE(v & 0xFF, 1u);
    ASSERT_EQ(v >> 24, 255u);
    ones += int(v & 0xFF);
  }
  EXPECT_EQ(ones, 65);
}

TEST(GradientDraw, BlendedAndShade) {
  TTarnimColorGradient g({RGB(0, 0, 0)});
  g.Opacity().Keys().Items(0)->SetOpacity(0);  // transparent at the start, opaque at the end
  g.Opacity().SetSmoothness(0);
  TPixels px(101, 1, 0xFFFFFFFFu);
  TGradientDrawParams blended;
  blended.Mode = TGradientDrawMode::Blended;
  DrawLinear(g, px.Bitmap(), {0, 0, 101, 1}, {0, 0}, {100, 0}, blended);
  EXPECT_EQ(px.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(px.At(50, 0), 0xFF808080u);   // 255 - 255 * 32768 / 65536
  EXPECT_EQ(px.At(100, 0), 0xFF010101u);  // the last entry stops short of the end key

  TGradientDrawParams shade;
  shade.Mode = TGradientDrawMode::Shade;  // white = transparent, black = opaque
  DrawLinear(g, px.Bitmap(), {0, 0, 101, 1}, {0, 0}, {100, 0}, shade);
  EXPECT_EQ(px.At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(px.At(100, 0), 0xFF010101u);
  shade.Mode = TGradientDrawMode::ShadeDithered;
  shade.ShadeFrom = RGB(255, 0, 0);
  shade.ShadeTo = RGB(255, 0, 0);
  DrawLinear(g, px.Bitmap(), {0, 0, 101, 1}, {0, 0}, {100, 0}, shade);
  EXPECT_EQ(px.At(37, 0), 0xFFFF0000u);

  // Rectangles are clipped to the bitmap; an empty one draws nothing.
  TPixels small(4, 4, 7);
  DrawLinear(g, small.Bitmap(), {-10, -10, 2, 50}, {0, 0}, {0, 4});
  DrawLinear(g, small.Bitmap(), {3, 3, 3, 9}, {0, 0}, {0, 4});
  EXPECT_NE(small.At(1, 3), 7u);
  EXPECT_EQ(small.At(2, 0), 7u);
  EXPECT_EQ(small.At(3, 3), 7u);

  // Bottom-up rows: a negative stride from the last row.
  TPixels up(1, 2);
  TGradientBitmap b{up.p.data() + 1, -4, 1, 2};
  DrawLinear(g, b, {0, 0, 1, 2}, {0, 0}, {0, 1}, shade);
  EXPECT_EQ(up.At(0, 1), 0xFFFF0000u);
}
