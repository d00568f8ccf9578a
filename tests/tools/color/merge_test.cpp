// Merge, its tiled resampling, and fade recent effect.
#include "tools/color/merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "../test_pictures.h"
#include "common/fixed.h"
#include "common/parallel.h"
#include "tools/color/resize.h"
#include "tools/color/seams.h"

using test_pictures::Filled;
using test_pictures::Noise;
using test_pictures::Same;

namespace {
// k counts from the low byte, so 0 is red, 1 green and 2 blue.
int Channel(TColor c, int k) { return int((c >> (8 * k)) & 255); }

}  // namespace

// The second picture has the source's size and the repeat counts keep their defaults, so the layer
// must reach the blend unresampled. Any filtering of a layer that already fits would break the
// exact match.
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
      // At 100% the layer has no weight, so even modes that ignore or mix channels must give back
      // the source exactly.
      if (t == 100) EXPECT_TRUE(Same(result, source)) << BlendModeNames[mode];
    }
}

TEST(Merge, RepeatedLayerThenDrawBlended) {
  const TDIB source = Noise(61, 47, 11);
  // One layer is smaller than the 61 x 47 source and one is larger even when repeated once, so
  // both directions of scaling are covered.
  for (const TDIB& second : {Noise(13, 9, 12), Noise(200, 150, 13)})
    for (int r : {1, 3}) {
      MergeParams p;
      // The two repeat counts differ so that exchanging the axes would show.
      p.Mode = 12, p.Transparence = 20, p.XRepeat = r, p.YRepeat = r + 1;
      TDIB layer(61, 47, 24), expected = source, one, two;
      ResampleWrapped(second, layer, r, r + 1);
      expected.DrawBlended(layer, 0, 0, 12, TransparenceToOpacity(20));
      SetWorkerThreads(1);
      ComputeMerge(source, second, p, one);
      SetWorkerThreads(2);
      ComputeMerge(source, second, p, two);
      // The thread count outlasts the calls, so it goes back to 0 before anything is checked.
      SetWorkerThreads(0);
      EXPECT_TRUE(Same(one, expected)) << second.Width() << " x" << r;
      EXPECT_TRUE(Same(two, expected)) << second.Width() << " x" << r;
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
  // result still held the red merge, so the source has to be written over it; returning early
  // would fail here.
  EXPECT_TRUE(Same(result, source));
}

TEST(Merge, IterationsRepeatTheSecondPicture) {
  // "Normal" at 0%: the result is the repeated picture itself, on the
  // enlarging and the shrinking path alike.
  const TDIB second = Noise(30, 20, 7);
  MergeParams p;
  // The noise underneath does not repeat, so any of it showing through would break the comparisons
  // below.
  p.Mode = 0, p.XRepeat = 2, p.YRepeat = 3;
  // Both sizes divide by 2 and 3, so every copy starts on a whole pixel: 12 x 8 pixels each at 24,
  // and 30 x 20 at 60.
  for (int size : {24, 60}) {
    TDIB t;
    ComputeMerge(Noise(size, size, 8), second, p, t);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size / 2; ++x) ASSERT_EQ(t.GetPixel(x, y), t.GetPixel(x + size / 2, y)) << size;
    for (int y = 0; y < size / 3; ++y)
      for (int x = 0; x < size; ++x) ASSERT_EQ(t.GetPixel(x, y), t.GetPixel(x, y + size / 3)) << size;
  }
}

TEST(Merge, SeamlessStaysSeamless) {
  const double pi = 3.14159265358979;
  auto tile = [&](int w, int h, double phase) {
    return Filled(w, h, [&](int x, int y) {
      // Each wave runs a whole number of periods across and down, so opposite edges meet. The
      // values stay within 7..247, so no channel overflows its byte.
      return RGB(int(127 + 120 * std::sin(2 * pi * x / w + phase)), int(127 + 120 * std::cos(2 * pi * y / h)),
                 int(127 + 100 * std::sin(2 * pi * (double(x) / w + 2.0 * y / h))));
    });
  };
  const TDIB picture = tile(150, 100, 0), second = tile(64, 48, 1);
  TSeamScores before;
  // The source has to pass first, otherwise a failure after merging would say nothing about the
  // merge.
  ASSERT_TRUE(IsSeamless(picture, before));
  for (int mode : {0, 8, 11, 19})
    for (int r : {1, 3}) {
      MergeParams p;
      // Whole repeat counts end the layer on a full copy, which keeps its edges meeting at the
      // picture's border.
      p.Mode = mode, p.XRepeat = p.YRepeat = r;
      TDIB merged;
      ComputeMerge(picture, second, p, merged);
      TSeamScores after;
      EXPECT_TRUE(IsSeamless(merged, after)) << BlendModeNames[mode] << " x" << r;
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
  // Weights are parts of 4096: 70% is 2867.2, cut to 2867, and the earlier picture gets the
  // remaining 1229. The shift by 12 rounds down: 200 over 100 gives 696300 / 4096 = 169, not 170.
  // Equal pixels stay exact because the weights add up to 4096.
  EXPECT_EQ(FadeRecentWeight(30), 2867);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 11; ++x)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(
            Channel(result.GetPixel(x, y), k),
            (2867 * Channel(current.GetPixel(x, y), k) + 1229 * Channel(earlier.GetPixel(x, y), k)) >> 12);
  // The current picture itself is never written.
  EXPECT_TRUE(Same(current, Noise(11, 7, 9)));
  // Filled beforehand so that a refused call can be seen to leave its output alone. One extra row
  // is enough for a refusal, and so is an empty earlier picture.
  TDIB untouched = Noise(2, 2, 1);
  EXPECT_FALSE(ComputeFadeRecent(current, Noise(11, 8, 1), 50, untouched));
  EXPECT_FALSE(ComputeFadeRecent(current, TDIB(), 50, untouched));
  EXPECT_TRUE(Same(untouched, Noise(2, 2, 1)));
}
