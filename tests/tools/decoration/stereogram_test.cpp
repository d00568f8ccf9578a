#include "tools/decoration/stereogram.h"

#include <gtest/gtest.h>

#include "common/parallel.h"
#include "image/files.h"
#include "pictures.h"

namespace {

using namespace decotest;

TDIB Depth(int w, int h, int level) {
  TDIB d(w, h, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.ScanLine(y)[x] = uint8_t(level);
  return d;
}

// A depth map with hills: every grey level from 0 to 255 somewhere.
TDIB Hills(int w, int h) {
  TDIB d(w, h, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.ScanLine(y)[x] = uint8_t((x * 5 + y * 3) % 256 ^ (x * y) % 97);
  return d;
}

TDIB Stereo(const TDIB& depth, const TDIB& pattern, int a, int step) {
  TDIB out;
  EXPECT_TRUE(ComputeStereogram(depth, pattern, a, step, out));
  return out;
}

// Row y of a stereogram whose separation is `period` whole pixels: the
// first slice right of the centre is the pattern from its column 0 with
// step 1, everything else repeats one period away.
void ExpectRepetition(const TDIB& out, const TDIB& pattern, int y, int period, const char* what) {
  const int wd = out.Width(), jc = wd / 2, wp = pattern.Width();
  const int py = y % pattern.Height();
  for (int k = 0; k < period && jc + k < wd; ++k)
    ASSERT_EQ(out.GetPixel(jc + k, y), pattern.GetPixel(k % wp, py)) << what << " slice " << k;
  for (int x = jc + period; x < wd; ++x)
    ASSERT_EQ(out.GetPixel(x, y), out.GetPixel(x - period, y)) << what << " right x " << x;
  for (int x = jc - 1; x >= 0; --x)
    ASSERT_EQ(out.GetPixel(x, y), out.GetPixel(x + period, y)) << what << " left x " << x;
}

}  // namespace

// A flat depth map without a static slice width gives the picture tiled
// unchanged, its column 0 on the centre column: O(x, y) = P((x - jc) mod Wp,
// y mod Hp); at every depth, for odd and even widths.
TEST(Stereogram, FlatDepthMapTilesThePattern) {
  const struct {
    int wd, hd, wp, hp;
  } cases[] = {{100, 50, 16, 7}, {81, 9, 40, 3}, {80, 20, 1, 1}, {233, 12, 77, 30}};
  for (const auto& c : cases) {
    const TDIB pattern = Pattern(c.wp, c.hp);
    for (int a : {10, 55, 100}) {
      const TDIB out = Stereo(Depth(c.wd, c.hd, 77), pattern, a, 256);
      ASSERT_EQ(out.Width(), c.wd);
      ASSERT_EQ(out.Height(), c.hd);
      ASSERT_EQ(out.BitCount(), 24);
      const int jc = c.wd / 2;
      for (int y = 0; y < c.hd; ++y)
        for (int x = 0; x < c.wd; ++x)
          ASSERT_EQ(out.GetPixel(x, y), pattern.GetPixel(((x - jc) % c.wp + c.wp) % c.wp, y % c.hp))
              << c.wd << "x" << c.hd << " a " << a << " at " << x << "," << y;
    }
  }
}

// Where the depth differs from the centre pixel's by 128 levels, the
// separation grows by a * 128 / 256 pixels: 5 at 10 %, ten times as much
// at 100 %, and the rows repeat at exactly that period.
TEST(Stereogram, DepthMovesTheSeparationInProportion) {
  const TDIB pattern = Pattern(30, 11);
  TDIB depth = Depth(200, 21, 72);
  depth.ScanLine(10)[100] = 200;  // the reference: h = 200
  for (const auto& [a, extra] : {std::pair{10, 5}, std::pair{100, 50}, std::pair{40, 20}}) {
    const TDIB out = Stereo(depth, pattern, a, 256);
    for (int y : {0, 9, 11, 20}) ExpectRepetition(out, pattern, y, 30 + extra, "deeper");
  }
  // A brighter plane than the reference comes nearer: smaller separations.
  TDIB near = Depth(200, 5, 200);
  near.ScanLine(2)[100] = 72;
  const TDIB wide = Pattern(60, 11);
  ExpectRepetition(Stereo(near, wide, 100, 256), wide, 0, 60 - 50, "nearer");
}

// With a static slice width of 140 and a picture 280 wide, the step is 512
// and s0 = 140 pixels: the first slice shows every second column.
TEST(Stereogram, StaticSliceWidthStretchesThePattern) {
  const struct {
    int wp;
    bool on;
    int slice, step;
  } steps[] = {{280, true, 140, 512}, {280, false, 140, 256}, {100, true, 999, 25},
               {3, true, 999, 1},     {1, true, 20, 12},      {0, true, 140, 1}};
  for (const auto& s : steps) EXPECT_EQ(StereoPatternStep(s.wp, s.on, s.slice), s.step) << s.wp;

  const TDIB pattern = Pattern(280, 4);
  const TDIB out = Stereo(Depth(300, 4, 90), pattern, 50, StereoPatternStep(280, true, 140));
  const int jc = 150;
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(out.GetPixel(jc, y), pattern.GetPixel(0, y));
    for (int k = 1; k < 140; ++k) ASSERT_EQ(out.GetPixel(jc + k, y), pattern.GetPixel(2 * k - 1, y)) << k;
    for (int x = jc + 140; x < 300; ++x) ASSERT_EQ(out.GetPixel(x, y), out.GetPixel(x - 140, y));
  }
}

// Sizes: the result has the depth map's size whatever the picture's; maps
// narrower than 80 pixels (also 1 x 1) compute nothing and leave the result.
TEST(Stereogram, SizesAndTooSmallDepthMaps) {
  const TDIB pattern = Pattern(50, 40);
  const TDIB before = Pattern(7, 5);
  for (int w : {1, 79}) {
    TDIB out(before);
    EXPECT_FALSE(ComputeStereogram(Depth(w, w == 1 ? 1 : 30, 100), pattern, 50, 256, out)) << w;
    EXPECT_TRUE(out.SharesWith(before)) << w;
  }
  TDIB out;
  EXPECT_FALSE(ComputeStereogram(TDIB(), pattern, 50, 256, out));
  EXPECT_FALSE(ComputeStereogram(Depth(100, 10, 0), TDIB(), 50, 256, out));
  EXPECT_TRUE(out.Empty());
  for (auto [w, h] : {std::pair{80, 1}, std::pair{80, 300}, std::pair{640, 13}}) {
    EXPECT_TRUE(ComputeStereogram(Hills(w, h), pattern, 70, 256, out));
    EXPECT_EQ(out.Width(), w);
    EXPECT_EQ(out.Height(), h);
  }
  // A depth map of the pattern's own size: the separation of 80 pixels is
  // more than half of the 80-pixel map, so it is held at 40.
  const TDIB own = Stereo(Depth(80, 40, 33), Pattern(80, 40), 50, 256);
  for (int y : {0, 17, 39}) ExpectRepetition(own, Pattern(80, 40), y, 40, "own size");
}

// Separations outside one pixel .. half the width are held at those limits:
// any picture width, step and depth map stays inside its rows (the
// sanitizer run checks the reads) and a one-pixel pattern stays uniform.
TEST(Stereogram, SeparationsStayInsideTheRow) {
  const TDIB hills = Hills(97, 31);
  for (int wp : {1, 2, 5, 48, 49, 300, 5000})
    for (int a : {10, 100})
      for (int step : {1, 7, 256, 4096}) {
        const TDIB pattern = Pattern(wp, 3);
        TDIB out;
        ASSERT_TRUE(ComputeStereogram(hills, pattern, a, step, out));
        if (wp != 1) continue;
        for (int y = 0; y < 31; ++y)
          for (int x = 0; x < 97; ++x) ASSERT_EQ(out.GetPixel(x, y), pattern.GetPixel(0, y % 3));
      }
}

TEST(Stereogram, GreyConversionAndThreads) {
  const TDIB pattern = Pattern(37, 9);
  const TDIB hills = Hills(150, 70);
  TDIB colour(150, 70, 24);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 150; ++x) {
      const int v = hills.ConstScanLine(y)[x];
      colour.SetPixel(x, y, RGB(v, v, v));
    }
  SetWorkerThreads(1);
  const TDIB one = Stereo(hills, pattern, 80, StereoPatternStep(37, true, 60));
  SetWorkerThreads(2);
  const TDIB two = Stereo(hills, pattern, 80, StereoPatternStep(37, true, 60));
  SetWorkerThreads(0);
  EXPECT_TRUE(Same(one, two));
  EXPECT_TRUE(Same(one, Stereo(colour, pattern, 80, StereoPatternStep(37, true, 60))));
  EXPECT_FALSE(Same(one, Stereo(hills, pattern, 20, StereoPatternStep(37, true, 60))));
}

// The built-in depth map, as it describes itself.
TEST(Stereogram, BuiltinDepthMap) {
  const TDIB map = BuiltinDepthMap();
  ASSERT_EQ(map.Width(), 800);
  ASSERT_EQ(map.Height(), 600);
  ASSERT_EQ(map.BitCount(), 8);
  auto at = [&](int x, int y) { return int(map.ConstScanLine(y)[x]); };
  const int centre = at(400, 300);
  EXPECT_EQ(centre, 255);
  // Five smaller, darker spheres: above, at the sides, below.
  for (auto [x, y] : {std::pair{400, 82}, std::pair{128, 300}, std::pair{672, 300}, std::pair{235, 500},
                      std::pair{565, 500}}) {
    EXPECT_LT(at(x, y), centre - 40) << x << "," << y;
    EXPECT_GT(at(x, y), at(x, 2) + 60) << x << "," << y;
  }
  // The background runs from dark grey at the top to light grey below.
  for (int x : {5, 795}) {
    EXPECT_LT(at(x, 0), 60);
    EXPECT_GT(at(x, 599), 120);
    for (int y = 1; y < 600; y += 37) EXPECT_GE(at(x, y), at(x, y - 1));
  }
}
