// Merge, its tiled resampling, and fade recent effect.
#include "tools/color/merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "common/fixed.h"
#include "common/parallel.h"
#include "tools/color/seams.h"

namespace {

TDIB Filled(int w, int h, const std::function<TColor(int x, int y)>& pixel) {
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.SetPixel(x, y, pixel(x, y));
  return d;
}

TDIB Noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  return Filled(w, h, [&](int, int) { return TColor(rng() & 0xFFFFFF); });
}

bool Same(const TDIB& a, const TDIB& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

int Channel(TColor c, int k) { return int((c >> (8 * k)) & 255); }

}  // namespace

TEST(Merge, EveryModeIsDrawBlendedOfTheLayer) {
  const TDIB source = Noise(23, 17, 1), second = Noise(23, 17, 2);
  for (int mode = 0; mode < kBlendModeCount; ++mode)
    for (int t : {0, 37, 100}) {
      MergeParams p;
      p.Mode = mode;
      p.Transparence = t;
      TDIB result, expected = source;
      ComputeMerge(source, second, p, result);
      expected.DrawBlended(second, 0, 0, mode, TransparenceToOpacity(t));
      ASSERT_TRUE(Same(result, expected)) << BlendModeNames[mode] << " at " << t << "%";
      if (t == 100) EXPECT_TRUE(Same(result, source)) << BlendModeNames[mode];
    }
}

TEST(Merge, WorkedValues) {
  MergeParams normal;
  normal.Mode = 0;
  normal.Transparence = 50;
  struct Case {
    const char* name;
    MergeParams p;
    TColor current, layer, expected;
  } cases[] = {
      {"Normal 50%: 0 under 255", normal, RGB(0, 0, 0), RGB(255, 255, 255), RGB(127, 127, 127)},
      {"Normal 50%: 255 under 0", normal, RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)},
  };
  for (const Case& c : cases) {
    TDIB result;
    ComputeMerge(Filled(3, 3, [&](int, int) { return c.current; }),
                 Filled(3, 3, [&](int, int) { return c.layer; }), c.p, result);
    EXPECT_EQ(result.GetPixel(1, 1), c.expected) << c.name;
  }
  // "Red" keeps the current picture's green and blue exactly.
  const TDIB source = Noise(9, 8, 3);
  MergeParams red;
  red.Mode = 23;
  TDIB result;
  ComputeMerge(source, Noise(5, 4, 4), red, result);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 9; ++x)
      ASSERT_EQ(result.GetPixel(x, y) & 0xFFFF00u, source.GetPixel(x, y) & 0xFFFF00u);
  // Nothing loaded: the picture as it was.
  ComputeMerge(source, TDIB(), red, result);
  EXPECT_TRUE(Same(result, source));
}

TEST(ResampleTiled, WorkedCases) {
  const TDIB s = Noise(4, 4, 5);
  TDIB same(4, 4, 24);
  ResampleTiled(s, same, 1, 1);
  EXPECT_TRUE(Same(same, s));

  // 4 x 4 to 8 x 8: the last column lies halfway between columns 3 and 0.
  TDIB big(8, 8, 24);
  ResampleTiled(s, big, 1, 1);
  for (int y = 0; y < 8; y += 2)
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(Channel(big.GetPixel(7, y), k),
                (128 * Channel(s.GetPixel(3, y / 2), k) + 128 * Channel(s.GetPixel(0, y / 2), k)) >> 8);

  // 100 x 100 to 50 x 50: 2 x 2 blocks weighted 256 and 255.
  const TDIB n = Noise(100, 100, 6);
  TDIB half(50, 50, 24);
  ResampleTiled(n, half, 1, 1);
  for (int y : {0, 17, 49})
    for (int x : {0, 30, 49})
      for (int k = 0; k < 3; ++k) {
        const int64_t sum = 256 * 256 * Channel(n.GetPixel(2 * x, 2 * y), k) +
                            255 * 256 * Channel(n.GetPixel(2 * x + 1, 2 * y), k) +
                            256 * 255 * Channel(n.GetPixel(2 * x, 2 * y + 1), k) +
                            255 * 255 * Channel(n.GetPixel(2 * x + 1, 2 * y + 1), k);
        ASSERT_EQ(Channel(half.GetPixel(x, y), k), sum / (511 * 511)) << x << "," << y;
      }

  // Targets under 2 pixels pick source pixels.
  TDIB column(1, 3, 24);
  ResampleTiled(s, column, 1, 1);
  EXPECT_EQ(column.GetPixel(0, 2), s.GetPixel(0, 2));
}

TEST(ResampleTiled, RepeatsAreTiles) {
  const TDIB s = Noise(30, 20, 7);
  // Enlarging (bilinear) and shrinking (area) paths alike.
  for (int size : {24, 60}) {
    TDIB t(size, size, 24);
    ResampleTiled(s, t, 2, 3, {});
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size / 2; ++x) ASSERT_EQ(t.GetPixel(x, y), t.GetPixel(x + size / 2, y)) << size;
    for (int y = 0; y < size / 3; ++y)
      for (int x = 0; x < size; ++x) ASSERT_EQ(t.GetPixel(x, y), t.GetPixel(x, y + size / 3)) << size;
  }
  // A uniform picture stays uniform on every path.
  const TDIB flat = Filled(7, 5, [](int, int) { return RGB(9, 200, 77); });
  for (int size : {1, 3, 50})
    for (int r : {1, 4}) {
      TDIB t(size, size + 1, 24);
      ResampleTiled(flat, t, r, r);
      for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < size; ++x) ASSERT_EQ(t.GetPixel(x, y), RGB(9, 200, 77)) << size << " " << r;
    }
}

TEST(ResampleTiled, SeamlessStaysSeamless) {
  const double pi = 3.14159265358979;
  const TDIB tile = Filled(64, 48, [&](int x, int y) {
    return RGB(int(127 + 120 * std::sin(2 * pi * x / 64)), int(127 + 120 * std::cos(2 * pi * y / 48)),
               int(127 + 100 * std::sin(2 * pi * (x / 64.0 + 2.0 * y / 48))));
  });
  TSeamScores before;
  ASSERT_TRUE(IsSeamless(tile, before));
  for (int w : {37, 64, 150})
    for (int r : {1, 3}) {
      TDIB t(w, 2 * w / 3, 24);
      ResampleTiled(tile, t, r, r);
      TSeamScores after;
      EXPECT_TRUE(IsSeamless(t, after)) << w << " x" << r;
    }
}

TEST(ResampleTiled, SameOnOneAndTwoThreads) {
  const TDIB s = Noise(97, 61, 8);
  for (int w : {40, 300}) {
    TDIB one(w, w, 24), two(w, w, 24);
    SetWorkerThreads(1);
    ResampleTiled(s, one, 3, 2);
    SetWorkerThreads(2);
    ResampleTiled(s, two, 3, 2);
    SetWorkerThreads(0);
    EXPECT_TRUE(Same(one, two)) << w;
  }
}

TEST(FadeRecent, MixesWithTheEarlierPicture) {
  const TDIB current = Noise(11, 7, 9), earlier = Noise(11, 7, 10);
  TDIB result;
  ASSERT_TRUE(ComputeFadeRecent(current, earlier, 0, result));
  EXPECT_TRUE(Same(result, current));
  ASSERT_TRUE(ComputeFadeRecent(current, earlier, 100, result));
  EXPECT_TRUE(Same(result, earlier));
  ASSERT_TRUE(ComputeFadeRecent(current, earlier, 30, result));
  EXPECT_EQ(FadeRecentWeight(30), 2867);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 11; ++x)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(
            Channel(result.GetPixel(x, y), k),
            (2867 * Channel(current.GetPixel(x, y), k) + 1229 * Channel(earlier.GetPixel(x, y), k)) >> 12);
  // The current picture itself is never written.
  EXPECT_TRUE(Same(current, Noise(11, 7, 9)));
  TDIB untouched = Noise(2, 2, 1);
  EXPECT_FALSE(ComputeFadeRecent(current, Noise(11, 8, 1), 50, untouched));
  EXPECT_FALSE(ComputeFadeRecent(current, TDIB(), 50, untouched));
  EXPECT_TRUE(Same(untouched, Noise(2, 2, 1)));
}
