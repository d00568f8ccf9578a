#include "tools/filters/relief.h"

#include <gtest/gtest.h>

#include "../test_pictures.h"
#include "common/parallel.h"

namespace {

TEST(ReliefKernel, WorkedAngles) {
  struct Case {
    double angle;
    TReliefKernel k;  // rows dy = -1, 0, 1; columns dx = -1, 0, 1
  };
  const Case cases[] = {
      {0, {{{0, 0, 0}, {400, 0, -400}, {0, 0, 0}}}},         // light from the right
      {90, {{{0, -400, 0}, {0, 0, 0}, {0, 400, 0}}}},        // from the top
      {45, {{{0, -91, -219}, {91, 0, -91}, {219, 91, 0}}}},  // l = m = 91, o = 219
      {180, {{{0, 0, 0}, {-400, 0, 400}, {0, 0, 0}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReliefKernel(c.angle, 400), c.k) << c.angle;
}

TEST(ReliefImage, UniformIsFlatAndBothSidesAreBright) {
  TDIB flat(9, 7, 24);
  flat.Fill(RGB(40, 90, 200));
  for (int channel : {0, 2, kReliefGray, kReliefRGB}) {
    TDIB r;
    ReliefImage(flat, r, false, true, channel, 800, 135);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) ASSERT_EQ(r.GetPixel(x, y), RGB(128, 128, 128)) << channel;
  }
  const TDIB noise = test_pictures::Noise(33, 21, 8);
  TDIB r;
  ReliefImage(noise, r, true, true, kReliefRGB, 400, 30);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 33; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_GE(r.ConstScanLine(y)[3 * x + c], 128);
}

TEST(ReliefImage, WrapsOrRepeatsTheEdgesAndKeepsAlpha) {
  // A vertical step: light from the right makes its left side bright.
  TDIB step(6, 3, 32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) {
      uint8_t* p = step.ScanLine(y) + 4 * x;
      p[0] = p[1] = p[2] = x < 3 ? 0 : 100;
      p[3] = uint8_t(10 * x + y);
    }
  TDIB wrapped, clamped;
  ReliefImage(step, wrapped, false, true, 1, 100, 0);
  ReliefImage(step, clamped, false, false, 1, 100, 0);
  auto grey = [](const TDIB& d, int x) { return int(d.ConstScanLine(1)[4 * x + 1]); };
  // Sum at x: 100 (v(x - 1) - v(x + 1)), shifted right by 8 (toward minus
  // infinity), plus 128.
  EXPECT_EQ(grey(wrapped, 2), 88);  // -10000 >> 8 = -40
  EXPECT_EQ(grey(wrapped, 3), 88);
  EXPECT_EQ(grey(wrapped, 0), 167);  // wraps to the bright right edge: 10000 >> 8 = 39
  EXPECT_EQ(grey(clamped, 0), 128);  // repeats the dark edge
  EXPECT_EQ(clamped.ConstScanLine(2)[4 * 5 + 3], 52);
  SetWorkerThreads(1);
  TDIB one;
  ReliefImage(test_pictures::Noise(40, 40, 3), one, false, true, kReliefGray, 300, 135);
  SetWorkerThreads(2);
  TDIB two;
  ReliefImage(test_pictures::Noise(40, 40, 3), two, false, true, kReliefGray, 300, 135);
  SetWorkerThreads(0);
  EXPECT_EQ(test_pictures::Difference(one, two), "");
}

}  // namespace
