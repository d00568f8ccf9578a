// Blur kernel, line convolution, Gaussian and motion blur: the kernels' worked
// radii, the fast paths against the step-by-step definitions, the edge
// modes, wrap-around commuting with shifting, and one or two threads.
#include "tools/filters/blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "../test_pictures.h"
#include "common/parallel.h"
#include "tools/seamless/shift.h"

namespace {

using test_pictures::Copy;
using test_pictures::Difference;
using test_pictures::Noise;

TDIB Uniform(int w, int h, TColor c) {
  TDIB d(w, h, 24);
  d.Fill(c);
  return d;
}

// BlurPath and the worker count are global, so a test that sets them would change the tests after
// it. The destructor puts back bpAuto and 0 on every way out of the scope, including the early
// return of a failed ASSERT.
struct PathGuard {
  ~PathGuard() {
    BlurPath = bpAuto;
    SetWorkerThreads(0);
  }
};

// The Gaussian blur as described: each row convolved in place, then each
// column gathered into a buffer, convolved, written back.
void GaussianReference(TDIB& image, bool wrap, double sigma) {
  // The zeros are flash and wind, so the kernel is symmetric and no taps are cancelled.
  TBlurKernel k;
  BuildBlurKernel(k, bkGaussian, 0, 0, sigma);
  const int w = image.Width(), h = image.Height();
  // One buffer serves rows and columns, so it holds the longer side at 3 bytes per pixel. The
  // convolution leaves its result in line; temp is only scratch space of the same size.
  std::vector<uint8_t> line(3 * size_t(std::max(w, h))), temp(line.size());
  auto convolve = [&](int n) {
    wrap ? ConvolveLineWrap(k, line.data(), temp.data(), n)
         : ConvolveLineClamp(k, line.data(), temp.data(), n);
  };
  // Rows come first, and their results are already rounded to bytes when the columns read them.
  // Swapping the two passes would round at other places and break the byte-exact comparison.
  for (int y = 0; y < h; ++y) {
    std::memcpy(line.data(), image.ScanLine(y), 3 * size_t(w));
    convolve(w);
    std::memcpy(image.ScanLine(y), line.data(), 3 * size_t(w));
  }
  for (int x = 0; x < w; ++x) {
    // The pixels of a column are not adjacent in memory, so they are gathered into line, convolved
    // there and scattered back before the next column starts.
    for (int y = 0; y < h; ++y) std::memcpy(&line[3 * size_t(y)], image.ScanLine(y) + 3 * x, 3);
    convolve(h);
    for (int y = 0; y < h; ++y) std::memcpy(image.ScanLine(y) + 3 * x, &line[3 * size_t(y)], 3);
  }
}

// The oblique motion blur walked step by step: positions move by (dx, dy)
// per tap and are brought into range after every step.
TDIB ObliqueReference(const TDIB& src, bool wrap, bool wind, int flash, int kind, double angle,
                      double length) {
  // The angle is mirrored because rows count downward. Angle 30 gives e = 330; angles 0 and 360
  // both end at 0, the first through the fold of e = 360.
  double e = 360 - angle;
  if (e < 0 || e >= 360) e = 0;
  TBlurKernel k;
  // With wind, the half circle that e lies in decides which side of the kernel stays. Angle 300
  // gives e = 60 and keeps the taps t >= 0; angle 120 gives e = 240 and keeps t <= 0. Both walk
  // the same line, since yd is 60 either way.
  BuildBlurKernel(k, kind, flash, wind ? (e < 180 ? 1 : -1) : 0, length);
  const double yd = e < 180 ? e : e - 180;
  // The step per tap is in 1/256 pixel. For angle 30, yd is 150, so dx = round(-221.7) = -222 and
  // dy = 128.
  const int dx = int(std::nearbyint(256 * std::cos(yd * std::numbers::pi / 180)));
  const int dy = int(std::nearbyint(256 * std::sin(yd * std::numbers::pi / 180)));
  const int w = src.Width(), h = src.Height(), W = 256 * w, H = 256 * h;
  // A single correction per axis is enough because a step is at most 256 units, one pixel, and the
  // picture is at least that wide and high. This holds only if range runs after every step. When
  // clamping, an axis that has hit the border stays there while the other one moves on.
  auto range = [&](int& X, int& V) {
    if (wrap) {
      if (X < 0) X += W;
      if (X >= W) X -= W;
      if (V < 0) V += H;
      if (V >= H) V -= H;
    } else {
      X = std::clamp(X, 0, W - 1);
      V = std::clamp(V, 0, H - 1);
    }
  };
  TDIB out(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t acc[3] = {0, 0, 0};
      auto sample = [&](int X, int V, uint32_t f) {
        // The upper bits are the pixel and the low 8 bits the blend fraction, which needs X and V
        // to be in range already. The second pixel of the blend may still lie one past the edge,
        // so x1 and y1 are wrapped or held separately.
        int x0 = X >> 8, y0 = V >> 8, fx = X & 255, fy = V & 255, x1 = x0 + 1, y1 = y0 + 1;
        if (wrap) {
          if (x1 == w) x1 = 0;
          if (y1 == h) y1 = 0;
        } else {
          x1 = std::min(x1, w - 1);
          y1 = std::min(y1, h - 1);
        }
        // A full weight of 32768 times 256 * 256 is 2^31, which still fits in uint32_t. Each of
        // the four products is truncated, so a tap can lose up to 3 units: f = 1489 with fx = fy =
        // 128 gives 4 * 372 = 1488.
        const uint32_t w00 = (f * (256 - fx) * (256 - fy)) >> 16, w10 = (f * fx * (256 - fy)) >> 16,
                       w01 = (f * (256 - fx) * fy) >> 16, w11 = (f * fx * fy) >> 16;
        for (int c = 0; c < 3; ++c)
          acc[c] += w00 * src.ConstScanLine(y0)[3 * x0 + c] + w10 * src.ConstScanLine(y0)[3 * x1 + c] +
                    w01 * src.ConstScanLine(y1)[3 * x0 + c] + w11 * src.ConstScanLine(y1)[3 * x1 + c];
      };
      // The centre tap is taken before the first move and needs no range call, since x and y are
      // inside the picture.
      int X = 256 * x, V = 256 * y;
      for (int t = 0; t <= k.Radius; ++t) {
        sample(X, V, uint32_t(k.F(t)));
        X += dx, V += dy;
        range(X, V);
      }
      // The negative side starts one step back so that the centre is not counted twice. For a
      // pixel at the border this start may already be outside, hence the range call before the
      // first sample.
      X = 256 * x - dx, V = 256 * y - dy;
      range(X, V);
      for (int t = -1; t >= -k.Radius; --t) {
        sample(X, V, uint32_t(k.F(t)));
        X -= dx, V -= dy;
        range(X, V);
      }
      // The sum is truncated here, while the line convolution adds 16384 first to round. A
      // reference that rounded would differ from the filter by one level in places.
      for (int c = 0; c < 3; ++c) out.ScanLine(y)[3 * x + c] = uint8_t(acc[c] >> 15);
    }
  return out;
}

// Taps are addressed by signed distance from the centre, -Radius to Radius. A total of 32768
// stands for weight 1.
int FixedSum(const TBlurKernel& k) {
  int s = 0;
  for (int i = -k.Radius; i <= k.Radius; ++i) s += k.F(i);
  return s;
}

}  // namespace

TEST(BlurKernel, GaussianRadiiOfTheWorkedDeviations) {
  const struct {
    double sigma;
    int radius;
  } cases[] = {{0.5, 1}, {1, 1}, {2, 3}, {3, 5}, {5, 10}, {10, 21}, {20, 42}, {30, 63}};
  for (auto c : cases) {
    TBlurKernel k;
    BuildBlurKernel(k, bkGaussian, 0, 0, c.sigma);
    EXPECT_EQ(k.Radius, c.radius) << c.sigma;
    // Each of the 2 * Radius + 1 weights is rounded and so off by at most one half, which adds up
    // to Radius + 0.5. For sigma 10 the radius is 21 and the tolerance 22.
    EXPECT_NEAR(FixedSum(k), 32768, k.Radius + 1) << c.sigma;
    for (int i = 1; i <= k.Radius; ++i) EXPECT_EQ(k.F(i), k.F(-i)) << c.sigma;
  }
}

TEST(BlurKernel, ConstantKernelsAndTheirFractionalEnds) {
  TBlurKernel k;
  BuildBlurKernel(k, bkConstant, 0, 0, 10.0);
  EXPECT_EQ(k.Radius, 10);
  for (int i = -10; i <= 10; ++i) EXPECT_FLOAT_EQ(k.W(i), 1.0f / 21) << i;
  // A fractional size adds one tap at each end with the fraction as its weight: 21 whole taps and
  // two halves make 22 units, so the centre gets 32768 / 22 = 1489.
  BuildBlurKernel(k, bkConstant, 0, 0, 10.5);
  EXPECT_EQ(k.Radius, 11);
  EXPECT_FLOAT_EQ(k.W(11), k.W(0) / 2);
  EXPECT_FLOAT_EQ(k.W(-11), k.W(0) / 2);
  EXPECT_EQ(k.F(0), 1489);  // 32768 / 22, rounded
}

TEST(BlurKernel, WindKeepsOneSideAndFlashZeroesOddMultiples) {
  TBlurKernel k;
  BuildBlurKernel(k, bkConstant, 0, 1, 5.0);
  for (int i = -5; i < 0; ++i) EXPECT_EQ(k.F(i), 0) << i;
  for (int i = 0; i <= 5; ++i) EXPECT_GT(k.F(i), 0) << i;
  BuildBlurKernel(k, bkConstant, 0, -1, 5.0);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(k.F(i), 0) << i;
  // Period 2 cancels the taps at 2 and 6, which are 1 and 3 periods away, but keeps 4, which is 2
  // periods away.
  BuildBlurKernel(k, bkConstant, 2, 0, 8.0);
  for (int i : {-6, -2, 2, 6}) EXPECT_EQ(k.F(i), 0) << i;
  EXPECT_GT(k.F(4), 0);
  // A flash period that cancels the outermost taps shortens the kernel.
  BuildBlurKernel(k, bkConstant, 3, 0, 3.0);
  // The taps at -3 and 3 are one period from the centre and become zero, so the radius drops from
  // 3 to 2.
  EXPECT_EQ(k.Radius, 2);
  // Degenerate sizes copy.
  for (double bad : {0.0, -1.0, std::nan("")}) {
    BuildBlurKernel(k, bkGaussian, 0, 0, bad);
    EXPECT_EQ(k.Radius, 1);
    EXPECT_EQ(k.F(0), 32768);
  }
}

TEST(ConvolveLine, EdgesRepeatOrWrapEvenBeyondTheLine) {
  TBlurKernel k;
  BuildBlurKernel(k, bkConstant, 0, 0, 4.0);  // 9 equal taps
  // Three pixels of 0, 90 and 180: wrapped, every output sees each pixel
  // three times; clamped, the first output sees five 0s, one 90, three 180s.
  uint8_t line[9] = {0, 0, 0, 90, 90, 90, 180, 180, 180}, temp[9];
  // Worked through: 3641 * 3 * (0 + 90 + 180) + 16384 = 2965594, and shifted right by 15 that is
  // 90.
  ConvolveLineWrap(k, line, temp, 3);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(line[i], 90) << i;
  uint8_t clamp[9] = {0, 0, 0, 90, 90, 90, 180, 180, 180};
  ConvolveLineClamp(k, clamp, temp, 3);
  ASSERT_EQ(k.F(0), 3641);  // 32768 / 9, rounded
  // The first pixel's taps reach from -4 to 4, so the one at 2 and the two beyond it read 180. The
  // result is (16384 + 3641 * 630) >> 15 = 70.
  EXPECT_EQ(clamp[0], (16384 + 3641 * (90 + 3 * 180)) >> 15);
  EXPECT_EQ(clamp[4], (16384 + 3641 * (90 + 4 * 180)) >> 15);
  EXPECT_EQ(clamp[8], (16384 + 3641 * (90 + 5 * 180)) >> 15);
  // One pixel: every tap reads it.
  uint8_t one[3] = {10, 200, 255};
  ConvolveLineClamp(k, one, temp, 1);
  EXPECT_EQ(one[0], 10);
  EXPECT_EQ(one[2], 255);
}

TEST(ConvolveLine, SumsAboveFullScaleStayWhite) {
  // Rounded weights may add up to a little more than 32768; white must not
  // wrap around to black.
  TBlurKernel k;
  // The kernel is filled by hand to get a sum the test can rely on. White gives (255 * 33000 +
  // 16384) >> 15 = 257, which would become 1 if it were simply cut to a byte.
  k.Radius = 2;
  for (int i = -2; i <= 2; ++i) k.Fixed[i + kBlurMaxRadius] = 6600;  // 33000
  uint8_t line[6] = {255, 255, 255, 255, 255, 255}, temp[6];
  ConvolveLineClamp(k, line, temp, 2);
  for (uint8_t v : line) EXPECT_EQ(v, 255);
}

TEST(GaussianBlur, MatchesRowsThenColumnsOnEveryPath) {
  PathGuard guard;
  // Sigma 30 has radius 63, far more than the 5-pixel rows, so taps pass the edge many times over.
  // The 1-pixel-wide and 1-pixel-high pictures make one of the two passes a line of a single
  // pixel.
  const struct {
    int w, h;
    double sigma;
  } cases[] = {{37, 23, 0.5}, {64, 40, 2}, {70, 90, 5.5}, {300, 17, 20},
               {5, 130, 30},  {1, 9, 3},   {9, 1, 3},     {40, 300, 2.5}};
  for (TBlurPath path : {bpScalar, bpAvx2, bpAvx512})
    for (auto c : cases)
      for (bool wrap : {false, true}) {
        // The path is forced for each run, and the seed depends only on the size, so every path
        // blurs the same picture and must give the same bytes as the reference.
        BlurPath = path;
        const TDIB src = Noise(c.w, c.h, unsigned(c.w * 7 + c.h));
        TDIB fast = Copy(src), slow = Copy(src);
        GaussianBlur(fast, wrap, c.sigma);
        GaussianReference(slow, wrap, c.sigma);
        EXPECT_EQ(Difference(fast, slow), "")
            << "path " << path << " " << c.w << "x" << c.h << " sigma " << c.sigma << " wrap " << wrap;
      }
}

TEST(GaussianBlur, UniformStaysWithinOneLevelAndOtherDepthsStay) {
  for (double sigma : {0.5, 2.0, 7.5, 30.0})
    for (TColor c : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(1, 128, 254)}) {
      TDIB img = Uniform(50, 40, c);
      GaussianBlur(img, false, sigma);
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
          const TColor p = img.GetPixel(x, y);
          // The shifts 0, 8 and 16 pick the three channel bytes of the packed colour. One level is
          // allowed because rounded weights need not add up to exactly 32768.
          for (int s : {0, 8, 16}) EXPECT_LE(std::abs(int((p >> s) & 255) - int((c >> s) & 255)), 1);
        }
    }
  TDIB grey(8, 8, 8);
  grey.Fill(0x808080);
  // The single odd pixel gives the filters something to smear; on a flat grey picture a blur would
  // go unnoticed. Both filters must leave 8-bit pictures byte for byte alone.
  grey.SetPixel(3, 3, 255);
  const TDIB before = Copy(grey);
  GaussianBlur(grey, true, 5);
  MotionBlur(grey, true, false, 0, 0, 30, 5);
  EXPECT_EQ(std::memcmp(grey.ConstBits(), before.ConstBits(), size_t(grey.Size())), 0);
  TDIB empty;
  GaussianBlur(empty, true, 2);
  MotionBlur(empty, false, false, 0, 0, 45, 2);
  EXPECT_TRUE(empty.Empty());
}

TEST(MotionBlur, DirectionsPickRowsColumnsOrTheObliquePath) {
  // Rows and columns behave as the Gaussian's passes would with the motion
  // kernel; everything else follows the oblique walk.
  const TDIB src = Noise(41, 29, 5);
  // Angles within 0.05 degrees of the horizontal count as horizontal, while the oblique test below
  // starts at 0.2. Without wind the kernel is symmetric, so 0 and 180 give the same result.
  for (double angle : {0.0, 180.0, 360.0, 0.05, 179.95, 359.95}) {
    TDIB m = Copy(src), r = Copy(src);
    MotionBlur(m, true, false, 0, bkConstant, angle, 3.5);
    TBlurKernel k;
    BuildBlurKernel(k, bkConstant, 0, 0, 3.5);
    std::vector<uint8_t> temp(3 * 41);
    for (int y = 0; y < 29; ++y) ConvolveLineWrap(k, r.ScanLine(y), temp.data(), 41);
    EXPECT_EQ(Difference(m, r), "") << angle;
  }
  for (double angle : {90.0, 270.0, 89.95, 270.05}) {
    TDIB m = Copy(src), r = Copy(src);
    // The columns are checked with clamping and a Gaussian kernel, the rows above with wrapping
    // and a constant one, so both edge modes and both kernel kinds are covered.
    MotionBlur(m, false, false, 0, bkGaussian, angle, 2.5);
    TBlurKernel k;
    BuildBlurKernel(k, bkGaussian, 0, 0, 2.5);
    std::vector<uint8_t> line(3 * 29), temp(3 * 29);
    for (int x = 0; x < 41; ++x) {
      for (int y = 0; y < 29; ++y) std::memcpy(&line[3 * y], r.ScanLine(y) + 3 * x, 3);
      ConvolveLineClamp(k, line.data(), temp.data(), 29);
      for (int y = 0; y < 29; ++y) std::memcpy(r.ScanLine(y) + 3 * x, &line[3 * y], 3);
    }
    EXPECT_EQ(Difference(m, r), "") << angle;
  }
}

TEST(MotionBlur, ObliqueMatchesTheStepByStepWalk) {
  PathGuard guard;
  const struct {
    int w, h;
    double angle, length;
    int kind, flash;
    bool wind;
  } cases[] = {
      {40, 30, 30, 10, 0, 0, false},   {40, 30, 45, 3.5, 1, 0, false},   {33, 47, 120, 6, 1, 2, true},
      {33, 47, 300, 4, 0, 0, true},    {64, 8, 10, 20, 1, 0, false},     {7, 50, 95, 12, 0, 3, false},
      {1, 20, 60, 5, 1, 0, false},     {20, 1, 150, 5, 0, 0, true},      {90, 70, 0.2, 15, 1, 0, false},
      {25, 25, 135, 0.5, 0, 1, false}, {1000, 14, 45, 3.5, 1, 0, false}, {900, 40, 160, 6, 0, 0, true},
      {150, 90, 30, 10, 0, 0, false},  {70, 120, 250, 8, 1, 3, true}};
  for (TBlurPath path : {bpScalar, bpAvx512})
    for (auto c : cases)
      for (bool wrap : {false, true}) {
        BlurPath = path;
        const TDIB src = Noise(c.w, c.h, unsigned(c.w + 100 * c.h));
        TDIB fast = Copy(src);
        MotionBlur(fast, wrap, c.wind, c.flash, c.kind, c.angle, c.length);
        const TDIB slow = ObliqueReference(src, wrap, c.wind, c.flash, c.kind, c.angle, c.length);
        EXPECT_EQ(Difference(fast, slow), "") << c.w << "x" << c.h << " angle " << c.angle << " length "
                                              << c.length << " wrap " << wrap << " path " << path;
      }
}

TEST(MotionBlur, WindBlowsTowardTheAngle) {
  // A single bright pixel in the middle of a dark row: wind at 0 degrees
  // spreads it to the left (each output gathers from its right), at 180 to
  // the right.
  TDIB src = Uniform(21, 1, 0);
  src.SetPixel(10, 0, RGB(255, 255, 255));
  TDIB right = Copy(src), left = Copy(src);
  // Angle 0 keeps the taps 0 to 4. Pixel 6 still reaches the bright pixel 10 with tap 4, pixel 5
  // does not, so x = 6 to 10 light up. Angle 180 keeps the taps -4 to 0 and lights 10 to 14.
  MotionBlur(right, false, true, 0, bkConstant, 0, 4);
  MotionBlur(left, false, true, 0, bkConstant, 180, 4);
  for (int x = 0; x < 21; ++x) {
    EXPECT_EQ(right.GetPixel(x, 0) != 0, x >= 6 && x <= 10) << x;
    EXPECT_EQ(left.GetPixel(x, 0) != 0, x >= 10 && x <= 14) << x;
  }
}

TEST(MotionBlur, UniformRowsAndColumnsStayWithinOneLevel) {
  for (double angle : {0.0, 90.0, 45.0})
    for (int kind : {0, 1}) {
      TDIB img = Uniform(30, 30, RGB(200, 100, 7));
      MotionBlur(img, true, false, 0, kind, angle, 7);
      // One pixel is enough: the picture is uniform and wraps, so each output gathers the same
      // colour with the same weights.
      const TColor p = img.GetPixel(13, 17);
      const int slack = angle == 45.0 ? 3 : 1;  // truncated bilinear weights darken a little
      EXPECT_LE(std::abs(GetRValue(p) - 200), slack) << angle;
      EXPECT_LE(std::abs(GetGValue(p) - 100), slack) << angle;
      EXPECT_LE(std::abs(GetBValue(p) - 7), slack) << angle;
    }
}

// A wrapped picture has no edges, so shifting before or after the filter must give the same bytes.
// A border treated differently from the interior would show up as a difference.
TEST(WrapAround, BlurAndMotionCommuteWithShiftingTheEdges) {
  const TDIB src = Noise(53, 38, 11);
  // The shift by 52, 37 is one less than the size of 53 x 38, so it moves the seam by a single
  // pixel the other way.
  const int shifts[][2] = {{1, 0}, {17, 29}, {52, 37}};
  auto blur = [](TDIB& d) { GaussianBlur(d, true, 4.5); };
  auto motion = [](double angle) { return [angle](TDIB& d) { MotionBlur(d, true, false, 0, 0, angle, 6); }; };
  const std::function<void(TDIB&)> filters[] = {blur, motion(0), motion(90), motion(30), motion(200)};
  for (const auto& f : filters)
    for (auto s : shifts) {
      // The filters work in place, so b has to be copied from src again for every shift.
      TDIB a, b = Copy(src);
      ShiftImage(src, s[0], s[1], a);
      f(a);
      f(b);
      TDIB shifted;
      ShiftImage(b, s[0], s[1], shifted);
      EXPECT_EQ(Difference(a, shifted), "") << s[0] << "," << s[1];
    }
}

TEST(Threads, OneOrTwoGiveTheSameBytes) {
  PathGuard guard;
  const TDIB src = Noise(301, 277, 3);
  for (int variant = 0; variant < 5; ++variant) {
    TDIB results[2];
    for (int threads : {1, 2}) {
      SetWorkerThreads(threads);
      TDIB d = Copy(src);
      if (variant == 0) GaussianBlur(d, false, 6);
      if (variant == 1) MotionBlur(d, true, false, 0, 0, 30, 8);
      if (variant == 2) MotionBlur(d, false, true, 2, 1, 250, 12);
      if (variant == 3) MotionBlur(d, false, false, 0, 0, 90, 8);
      if (variant == 4) {
        d = Noise(30, 1100, 9);  // enough rows for the one-sweep blur to use both threads
        GaussianBlur(d, true, 2);
      }
      // The thread count, 1 or 2, selects the slot; the two results are compared once both runs
      // are done.
      results[threads - 1] = d;
    }
    EXPECT_EQ(Difference(results[0], results[1]), "") << variant;
  }
}

TEST(Progress, RisesFromZeroToOne) {
  TDIB img = Noise(200, 300, 1);
  for (int which = 0; which < 2; ++which) {
    std::vector<double> seen;
    auto progress = [&](double f) { seen.push_back(f); };
    if (which == 0) GaussianBlur(img, true, 3, progress);
    if (which == 1) MotionBlur(img, true, false, 0, 0, 40, 3, progress);
    // Beyond the first and last call there must be at least one in between. The values may repeat
    // but not fall, and the ends must be exactly 0 and 1.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 1);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  }
}
