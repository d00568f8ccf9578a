// The seam test, the histogram and the average colour of the statistics.
#include "tools/color/seams.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "../test_pictures.h"
#include "common/parallel.h"
#include "tools/color/colorops.h"
#include "tools/seamless/fade.h"

using test_pictures::Filled;

namespace {
// Checks the seam measures, histogram and colour helpers against small pictures whose results can
// be worked out by hand. SeamJump rates the step between four neighbouring pixels, SeamScore turns
// the average jump along an edge into 0 to 100, and IsSeamless judges both directions together.
// Two tests go further: one runs the fade and scores its output, the other compares histograms
// made with one and two worker threads.
TColor Grey(int v) { return RGB(v, v, v); }

}  // namespace

// The seam lies between q and r, while p and s give the slope on either side. With flat sides the
// jump is eight times the step, 25 * 8 = 200, but steep slopes hide a step: the zigzag also moves
// by 255 and yields 30 instead of 2040.
TEST(SeamJump, HandCheckedLines) {
  struct Case {
    const char* name;
    TColor p, q, r, s;
    int expected;
  } cases[] = {
      {"flat", Grey(77), Grey(77), Grey(77), Grey(77), 0},
      {"ramp continues across", Grey(10), Grey(20), Grey(30), Grey(40), 0},
      {"black to white step", Grey(0), Grey(0), Grey(255), Grey(255), 2040},
      {"zigzag with steep slopes", Grey(0), Grey(255), Grey(0), Grey(255), 15 + 15},
      {"step of 25", Grey(0), Grey(0), Grey(25), Grey(25), 200},
      // Blue jumps by 100 while red keeps a slope: the largest channel counts.
      {"channels apart", RGB(0, 50, 0), RGB(10, 50, 0), RGB(10, 50, 100), RGB(10, 50, 100), 400 + 400},
  };
  for (const Case& c : cases) EXPECT_EQ(SeamJump(c.p, c.q, c.r, c.s), c.expected) << c.name;
  // Before and after mirror each other.
  EXPECT_EQ(SeamJump(Grey(3), Grey(90), Grey(14), Grey(200)),
            SeamJump(Grey(200), Grey(14), Grey(90), Grey(3)));
}

// The scores fit 100 * exp(-average / 100) with the fraction cut: averages of 200, 100 and 66 give
// 13, 36 and 51. A perfect 100 one way does not make up for a poor score the other way.
TEST(SeamScore, Pictures) {
  struct Case {
    const char* name;
    TDIB picture;
    int horizontal, vertical;
    bool seamless;
  } cases[] = {
      {"one flat colour", Filled(9, 7, [](int, int) { return RGB(200, 30, 90); }), 100, 100, true},
      {"two pixels wide", Filled(2, 7, [](int, int) { return Grey(5); }), 0, 100, false},
      {"two pixels high", Filled(7, 2, [](int, int) { return Grey(5); }), 100, 0, false},
      {"vertical black-to-white ramp", Filled(16, 256, [](int, int y) { return Grey(y); }), 100, 0, false},
      // Every row jumps 200 (average 200), or half of them do (average 100;
      // vertically 2 of 6 columns: average 66).
      {"average 200", Filled(6, 5, [](int x, int) { return Grey(x < 2 ? 25 : 0); }), 13, 100, false},
      {"average 100", Filled(6, 4, [](int x, int y) { return Grey(x < 2 && y < 2 ? 25 : 0); }), 36, 51, true},
  };
  for (const Case& c : cases) {
    TSeamScores s;
    EXPECT_EQ(IsSeamless(c.picture, s), c.seamless) << c.name;
    EXPECT_EQ(s.Horizontal, c.horizontal) << c.name;
    EXPECT_EQ(s.Vertical, c.vertical) << c.name;
    EXPECT_EQ(SeamScore(c.picture, TSeamDirection::Horizontal), c.horizontal) << c.name;
  }
  // Starts from 7 so that the zeros below prove the scores are written for an empty picture too.
  TSeamScores s{7, 7};
  EXPECT_FALSE(IsSeamless(TDIB(), s));
  EXPECT_EQ(s.Horizontal, 0);
  EXPECT_EQ(s.Vertical, 0);
}

TEST(SeamScore, FadingMakesAPictureSeamless) {
  // A smooth picture whose far edges do not meet, with a little grain.
  std::mt19937 rng(5);
  const TDIB picture =
      Filled(120, 90, [&](int x, int y) { return RGB(x * 2 + int(rng() % 3), y * 2 + int(rng() % 3), 128); });
  TSeamScores before, after;
  EXPECT_FALSE(IsSeamless(picture, before));
  FadeParams p;
  TDIB faded;
  ASSERT_TRUE(ComputeFade(picture, Rect(0, 0, 120, 90), p, faded));
  EXPECT_TRUE(IsSeamless(faded, after));
  // One bad direction is enough for the refusal above, so both are checked separately.
  EXPECT_LT(before.Horizontal, kSeamlessThreshold);
  EXPECT_LT(before.Vertical, kSeamlessThreshold);
  EXPECT_GT(after.Horizontal, 60);
  EXPECT_GT(after.Vertical, 60);
}

TEST(SeamScore, OtherDepthsReadThroughGetPixel) {
  TDIB grey(6, 5, 8);
  // Two columns of 25 keep the slope beside the seam flat, so each row jumps by the full 200.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) grey.SetPixel(x, y, x < 2 ? 25 : 0);
  // The index lands in the red byte only: a step of 25 in one channel.
  EXPECT_EQ(SeamScore(grey, TSeamDirection::Horizontal), 13);
  EXPECT_EQ(SeamScore(grey, TSeamDirection::Vertical), 100);
}

TEST(Histogram, HandCheckedPicture) {
  const TDIB picture = Filled(2, 2, [](int x, int y) {
    const TColor c[4] = {RGB(255, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(10, 20, 30)};
    return c[y * 2 + x];
  });
  const TImageHistogram h = ImageHistogram(picture);
  // Largest bin: value 0 over all channels, 2 + 3 + 3 = 8.
  EXPECT_EQ(h.Bins[0][0], 100);
  EXPECT_EQ(h.Bins[0][255], 12);
  // Red is 0 in two pixels, so its bin is 2 * 100 / 8 = 25; three zeros in green give 37.5, cut to
  // 37.
  EXPECT_EQ(h.Bins[1][0], 25);
  EXPECT_EQ(h.Bins[2][0], 37);
  EXPECT_EQ(h.Bins[3][0], 37);
  EXPECT_EQ(h.Bins[1][10], 12);
  EXPECT_EQ(h.Bins[2][20], 12);
  EXPECT_EQ(h.Bins[3][30], 12);
  EXPECT_EQ(h.Bins[1][20], 0);
  // Counts has no combined row: index 0 is red here, while red in Bins is index 1.
  EXPECT_EQ(h.Counts[0][0], 2);
  EXPECT_EQ(h.Pixels, 4);
  // Means are cut, not rounded: red 265 / 4 = 66, green 20 / 4 = 5, blue 30 / 4 = 7.
  EXPECT_EQ(h.Average, RGB(66, 5, 7));
  EXPECT_EQ(HtmlColorAttribute(RGB(255, 0, 0)), "bgcolor=\"#FF0000\"");
  EXPECT_EQ(HtmlColorAttribute(RGB(10, 171, 254)), "bgcolor=\"#0AABFE\"");
  const TImageHistogram none = ImageHistogram(TDIB());
  EXPECT_EQ(none.Pixels, 0);
  EXPECT_EQ(none.Bins[0][0], 0);
}

TEST(Histogram, SameOnOneAndTwoThreads) {
  std::mt19937 rng(9);
  const TDIB picture = Filled(301, 257, [&](int, int) { return TColor(rng() & 0xFFFFFF); });
  SetWorkerThreads(1);
  const TImageHistogram one = ImageHistogram(picture);
  SetWorkerThreads(2);
  const TImageHistogram two = ImageHistogram(picture);
  // Reset before the checks, because a failing ASSERT_EQ leaves the test at once and would carry
  // two threads into later tests.
  SetWorkerThreads(0);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(one.Counts[k][i], two.Counts[k][i]);
  EXPECT_EQ(one.Average, two.Average);
  // Equal histograms could both miss the same pixels; the green counts must add up to the whole
  // picture.
  int64_t total = 0;
  for (int i = 0; i < 256; ++i) total += one.Counts[1][i];
  EXPECT_EQ(total, 301 * 257);
}
