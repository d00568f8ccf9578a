// Blend modes, Fill, DrawOpacity and DrawBlended. The row kernels are
// optimised per mode; they are checked here against a plain scalar model of
// the channel functions written independently of the code under test.
#include "image/blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "image/dib.h"

namespace {

// ---------------------------------------------------------------- reference

int RefC(int i) { return int(std::nearbyint(64.0 - 64.0 * std::cos(3.14159265358979323846 * i / 255.0))); }

// Stamp is the formula that needs both bounds: d + 2 * s - 256 runs from -256 at (0, 0) to 509 at
// (255, 255). The other modes that can leave the byte range do so on one side only.
int Clamp(int v) { return std::max(0, std::min(255, v)); }

// f(s, d) of one mode; channel 0 blue, 1 green, 2 red (memory order).
int RefBlend(int mode, int channel, int s, int d) {
  // Expects s and d in 0..255. The shifts divide by 256 or 128 rather than 255, so some results
  // are one off the ideal: Screen of 0 and 0 is 255 - (65025 >> 8) = 1.
  switch (mode) {
    case 0:
      return s;
    case 1:
      return (s * d) >> 8;
    case 2:
      return 255 - (((255 - s) * (255 - d)) >> 8);
    case 3:
      return std::min(s, d);
    case 4:
      return std::max(s, d);
    case 5:
      return std::abs(s - d);
    case 6:
      return s + d - ((s * d) >> 7);
    case 7:
      return 255 - std::abs(255 - s - d);
    case 8:
      // RefC reaches 128 at 255, so two white inputs add up to 256 and need the upper bound.
      return std::min(255, RefC(s) + RefC(d));
    case 9:
      return Clamp(d + 2 * s - 256);
    case 10:
      // The destination picks the half; mode 12 is the same formula with the source picking it.
      // With the tested factor limited to 127, each product shifted by 7 still fits a byte.
      return d < 128 ? (s * d) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7);
    case 11: {
      const int m = (s * d) >> 8;
      // Moves from the Multiply value m toward the Screen value by d / 256. For s = d = 100, m is
      // 39 and Screen is 162, giving 39 + ((123 * 100) >> 8) = 87.
      return m + (((255 - (((255 - d) * (255 - s)) >> 8) - m) * d) >> 8);
    }
    case 12:
      return s < 128 ? (s * d) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7);
    case 13:
      // A white destination would make the divisor 0, so it is answered first. Otherwise the
      // quotient can pass 255: 100 over 155 gives 25600 / 100 = 256, hence the bound.
      return d == 255 ? 255 : std::min(255, (s * 256) / (255 - d));
    case 14:
      return d == 0 ? 0 : std::max(0, 255 - ((255 - s) * 256) / d);
    case 15:
      // In this half s can be 255 only when d is 0; the divisor would then be 0, so that pair is
      // answered separately.
      if (s + d < 256) return s == 255 ? 255 : std::min(255, (d * 128) / (255 - s));
      // Here s + d is at least 256, so d is at least 1 and the division needs no guard. For 200
      // over 100: 255 - 7040 / 100 = 185.
      return std::max(0, 255 - ((255 - s) * 128) / d);
    case 16:
      // Mode 15 with s and d exchanged, so the zero divisor now belongs to d = 255, and in the
      // other half s is at least 1.
      if (s + d < 256) return d == 255 ? 255 : std::min(255, (s * 128) / (255 - d));
      return std::max(0, 255 - ((255 - d) * 128) / s);
    case 17:
      return std::min(255, s + d);
    case 18:
      return std::max(0, s + d - 256);
    case 19:
      return s == 255 ? 255 : std::min(255, (d * d) / (255 - s));
    case 20:
      // Mode 19 with s and d exchanged; modes 21 and 22 form such a pair too. The guard moves with
      // whichever value is in the divisor.
      return d == 255 ? 255 : std::min(255, (s * s) / (255 - d));
    case 21:
      return s == 0 ? 0 : std::max(0, 255 - ((255 - d) * (255 - d)) / s);
    case 22:
      return d == 0 ? 0 : std::max(0, 255 - ((255 - s) * (255 - s)) / d);
    case 23:
      return channel == 2 ? s : d;
    case 24:
      return channel == 1 ? s : d;
    case 25:
      return channel == 0 ? s : d;
  }
  // A mode outside 0..25 leaves the destination as it is.
  return d;
}

// d + e (r - d) / 256, the division truncating toward zero.
int RefMove(int d, int r, int e) {
  // t is negative when the result is darker than the destination, and an arithmetic shift would
  // round that down. From 255 toward 0 at e = 128, t is -32640 and the step is -127, giving 128;
  // rounding down would give 127.
  const int t = e * (r - d);
  return d + (t >= 0 ? t / 256 : -(-t / 256));
}

// Adding 1 to alpha lets 255 reach the full weight of 256 when the opacity is 256. It also means
// alpha 0 still weighs 1 there, while at lower opacities it weighs 0.
int RefAlphaWeight(int o, int alpha) { return o == 256 ? alpha + 1 : (o * (alpha + 1)) >> 8; }

// RefBlend of every mode, channel and pair, computed once: index
// ((mode * 3 + channel) << 16) + s * 256 + d.
int Ref(int mode, int channel, int s, int d) {
  // Built by the lambda on the first call and kept for the run, about 5 MB. The row tests look up
  // the same pairs for many opacities and alphas, so the formulas are not evaluated again for each
  // byte.
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(size_t(26) * 3 << 16);
    // p packs a pair as source in the high byte and destination in the low byte, which is the
    // layout the lookup below relies on.
    for (int m = 0; m < 26; ++m)
      for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 65536; ++p) t[((m * 3 + c) << 16) + p] = uint8_t(RefBlend(m, c, p >> 8, p & 255));
    return t;
  }();
  // There is no range check: mode must be 0..25, channel 0..2, and s and d bytes, or the index
  // lands on another entry or outside the table.
  return table[((mode * 3 + channel) << 16) + s * 256 + d];
}

// At 1 even a difference of 255 truncates to no movement, and at 256 the blend result replaces the
// destination. 255 checks that nearly full opacity is not treated as full.
const int kOpacities[] = {1, 77, 128, 255, 256};

// Pixel i of a 65536-pixel row gives channel c the pair number
// (i + c * 21845) mod 65536, so every channel sees every (s, d) once.
int PairOf(int i, int c) { return (i + c * 21845) & 0xFFFF; }

// ------------------------------------------------------------ channel values

struct ChannelCase {
  // Added to the failure message through SCOPED_TRACE, since the loop would otherwise not tell
  // which row failed.
  const char* what;
  int mode, s, d, expected;
};

// The modes listed here give the same result on each channel, so one expected value serves for
// red, green and blue. Mode 11 has no row and is covered by the formula comparison; modes 23 to 25
// depend on the channel and have their own test.
const ChannelCase kChannelCases[] = {
    {"Multiply 255*255 loses one", 1, 255, 255, 254},
    {"Multiply by 0", 1, 0, 200, 0},
    {"Screen of black stays above 0", 2, 0, 0, 1},
    {"Screen of white", 2, 255, 10, 255},
    {"Darken", 3, 40, 90, 40},
    {"Lighten", 4, 40, 90, 90},
    {"Difference", 5, 10, 200, 190},
    {"Exclusion", 6, 128, 128, 128},
    {"Negation", 7, 200, 200, 110},
    {"Interpolation clamps C[255]+C[255]", 8, 255, 255, 255},
    {"Interpolation of mid grey", 8, 128, 128, 128},
    {"Interpolation of black", 8, 0, 0, 0},
    {"Stamp clamps low", 9, 10, 100, 0},
    {"Stamp", 9, 200, 100, 244},
    {"Stamp clamps high", 9, 255, 255, 255},
    {"Overlay dark destination", 10, 100, 100, 78},
    {"Overlay light destination", 10, 100, 200, 189},
    {"Hard light dark source", 12, 100, 100, 78},
    {"Hard light light source", 12, 200, 100, 189},
    {"Color dodge of white destination", 13, 0, 255, 255},
    {"Color dodge clamps 256", 13, 100, 155, 255},
    {"Color dodge unclamped", 13, 50, 55, 64},
    {"Color burn of black destination", 14, 255, 0, 0},
    {"Color burn", 14, 200, 100, 115},
    {"Soft dodge, s + d < 256", 15, 100, 100, 82},
    {"Soft dodge, white source", 15, 255, 0, 255},
    {"Soft dodge, s + d >= 256", 15, 200, 100, 185},
    {"Soft burn, s + d < 256", 16, 100, 100, 82},
    {"Soft burn, s + d >= 256", 16, 100, 200, 185},
    {"Additive clamps", 17, 200, 100, 255},
    {"Subtractive subtracts 256", 18, 128, 128, 0},
    {"Subtractive", 18, 200, 100, 44},
    {"Reflect of white source", 19, 255, 3, 255},
    {"Reflect", 19, 55, 100, 50},
    {"Glow", 20, 100, 55, 50},
    {"Freeze of black source", 21, 0, 100, 0},
    {"Freeze", 21, 200, 155, 205},
    {"Heat of black destination", 22, 100, 0, 0},
    {"Heat", 22, 155, 200, 205},
};

// The expected values are literals rather than RefBlend results, so a mistake made both in the
// reference and in the tested code can still show up here.
TEST(BlendChannel, HandCheckedValues) {
  for (const ChannelCase& c : kChannelCases) {
    SCOPED_TRACE(c.what);
    for (TBlendChannel ch : {kBlendRed, kBlendGreen, kBlendBlue})
      EXPECT_EQ(BlendChannel(c.mode, ch, c.s, c.d), c.expected);
  }
}

// The source is 10 and the destination 20, so the returned value tells directly which of the two
// was taken.
TEST(BlendChannel, SingleChannelModesTakeTheSourceOnTheirChannelOnly) {
  EXPECT_EQ(BlendChannel(23, kBlendRed, 10, 20), 10);
  EXPECT_EQ(BlendChannel(23, kBlendGreen, 10, 20), 20);
  EXPECT_EQ(BlendChannel(23, kBlendBlue, 10, 20), 20);
  EXPECT_EQ(BlendChannel(24, kBlendGreen, 10, 20), 10);
  EXPECT_EQ(BlendChannel(24, kBlendRed, 10, 20), 20);
  EXPECT_EQ(BlendChannel(25, kBlendBlue, 10, 20), 10);
  EXPECT_EQ(BlendChannel(25, kBlendGreen, 10, 20), 20);
}

TEST(BlendChannel, AllModesMatchTheFormulas) {
  // Ordered to match RefBlend's channel index: blue 0, green 1, red 2. A different order would
  // break the comparison for modes 23 to 25.
  const TBlendChannel channels[3] = {kBlendBlue, kBlendGreen, kBlendRed};
  // Starts at 1; mode 0 is exercised through the row kernels instead.
  for (int mode = 1; mode <= 25; ++mode)
    for (int c = 0; c < 3; ++c)
      for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d)
          ASSERT_EQ(BlendChannel(mode, channels[c], s, d), RefBlend(mode, c, s, d))
              << "mode " << mode << " channel " << c << " s " << s << " d " << d;
}

TEST(InterpolationTable, RisesFromZeroTo128) {
  const uint8_t* c = InterpolationTable();
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[64], 19);
  EXPECT_EQ(c[128], 64);
  EXPECT_EQ(c[255], 128);
  // Compares each entry with the rounded cosine curve, so the four literals above guard against an
  // error in RefC itself.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(c[i], RefC(i)) << i;
}

// ------------------------------------------------------- exhaustive kernels

// Run on every instruction set's kernels the processor has.
class BlendKernels : public ::testing::TestWithParam<TBlendKernels> {
 protected:
  // Skipping in SetUp keeps the test body from running, so a processor without the instructions
  // reports a skip and not a failure.
  void SetUp() override {
    if (!UseBlendKernels(GetParam())) GTEST_SKIP() << "the processor lacks these instructions";
  }
  // The kernel choice outlives the test, so it is put back for the tests that follow. This also
  // runs after a skip.
  void TearDown() override { UseBlendKernels(TBlendKernels::Best); }
};

// Indexes the names by the enum's numeric value, so they must stay in the order of the
// enumerators. A new enumerator needs a name here and an entry in the instantiation below.
std::string KernelsName(const ::testing::TestParamInfo<TBlendKernels>& info) {
  static const char* const names[] = {"Best", "Baseline", "Avx2", "Avx512"};
  return names[int(info.param)];
}

// Runs each TEST_P of the fixture once per listed value, with the name from KernelsName as the
// suffix.
INSTANTIATE_TEST_SUITE_P(Kernels, BlendKernels,
                         ::testing::Values(TBlendKernels::Best, TBlendKernels::Baseline, TBlendKernels::Avx2,
                                           TBlendKernels::Avx512),
                         KernelsName);

TEST_P(BlendKernels, Row24EveryPairEveryMode) {
  const int n = 65536;
  std::vector<uint8_t> src(3 * n), dst0(3 * n);
  // The high byte of the pair number is the source and the low byte the destination. The three
  // channels of one pixel hold different pairs, so a kernel that mixes channels up is likely to be
  // caught.
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c)
      src[3 * i + c] = uint8_t(PairOf(i, c) >> 8), dst0[3 * i + c] = uint8_t(PairOf(i, c));
  for (int mode = 0; mode <= 25; ++mode)
    for (int o : kOpacities) {
      // The kernel writes its result over the destination, so each mode and opacity starts from a
      // fresh copy, and dst0 keeps the values the expectation needs.
      std::vector<uint8_t> dst = dst0;
      BlendRow24(mode, src.data(), dst.data(), n, o);
      for (int i = 0; i < 3 * n; ++i) {
        const int s = src[i], d = dst0[i];
        ASSERT_EQ(dst[i], RefMove(d, Ref(mode, i % 3, s, d), o))
            << "mode " << mode << " o " << o << " channel " << i % 3 << " s " << s << " d " << d;
      }
    }
}

TEST_P(BlendKernels, Row32EveryPairEveryModeSeveralAlphas) {
  const int n = 65536;
  std::vector<uint8_t> src(4 * n), dst0(3 * n);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c)
      src[4 * i + c] = uint8_t(PairOf(i, c) >> 8), dst0[3 * i + c] = uint8_t(PairOf(i, c));
  // Constant alphas at the ends of the range, and one varying per pixel.
  for (int alphaPattern : {0, 255, 128, -1}) {
    // For the varying pattern, i * 37 alone would repeat every 256 pixels and tie alpha to blue's
    // destination byte. Adding i / 256 shifts it in each block: pixel 300 gets (11100 + 1) & 255 =
    // 93.
    for (int i = 0; i < n; ++i)
      src[4 * i + 3] = uint8_t(alphaPattern >= 0 ? alphaPattern : (i * 37 + i / 256) & 255);
    for (int mode = 0; mode <= 25; ++mode)
      for (int o : kOpacities) {
        std::vector<uint8_t> dst = dst0;
        BlendRow32(mode, src.data(), dst.data(), n, o);
        for (int i = 0; i < 3 * n; ++i) {
          // Source pixels are 4 bytes apart and destination pixels 3, so the index is split into
          // pixel and channel before the source is read.
          const int p = i / 3, c = i % 3, s = src[4 * p + c], d = dst0[i];
          const int e = RefAlphaWeight(o, src[4 * p + 3]);
          ASSERT_EQ(dst[i], RefMove(d, Ref(mode, c, s, d), e))
              << "mode " << mode << " o " << o << " alpha " << int(src[4 * p + 3]) << " s " << s << " d "
              << d;
        }
      }
  }
}

TEST_P(BlendKernels, RowGreyEveryPairEveryMode) {
  const int n = 65536;
  std::vector<uint8_t> src(n), dst0(3 * n);
  // Each source value lasts 256 pixels, during which the destination bytes step through all 256
  // values. The offset of 85 per channel changes only where each one starts.
  for (int i = 0; i < n; ++i) {
    src[i] = uint8_t(i >> 8);
    for (int c = 0; c < 3; ++c) dst0[3 * i + c] = uint8_t(i + c * 85);
  }
  // Mode 0 is left out because an 8-bit source has no plain copy onto 24 bits; the DrawBlended
  // test for grey sources checks that such a draw changes nothing.
  for (int mode = 1; mode <= 25; ++mode)
    for (int o : kOpacities) {
      std::vector<uint8_t> dst = dst0;
      BlendRowGrey(mode, src.data(), dst.data(), n, o);
      for (int i = 0; i < 3 * n; ++i) {
        const int s = src[i / 3], d = dst0[i];
        ASSERT_EQ(dst[i], RefMove(d, Ref(mode, i % 3, s, d), o))
            << "mode " << mode << " o " << o << " channel " << i % 3 << " s " << s << " d " << d;
      }
    }
}

TEST_P(BlendKernels, Row8EveryPairEveryModeUsesTheRedFunction) {
  const int n = 65536;
  std::vector<uint8_t> src(n), dst0(n);
  for (int i = 0; i < n; ++i) src[i] = uint8_t(i >> 8), dst0[i] = uint8_t(i);
  for (int mode = 0; mode <= 25; ++mode)
    for (int o : kOpacities) {
      std::vector<uint8_t> dst = dst0;
      BlendRow8(mode, src.data(), dst.data(), n, o);
      // Channel 2 selects the red function, so mode 23 takes the source byte while modes 24 and 25
      // leave the destination alone.
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(dst[i], RefMove(dst0[i], Ref(mode, 2, src[i], dst0[i]), o))
            << "mode " << mode << " o " << o << " s " << int(src[i]) << " d " << int(dst0[i]);
    }
}

// Short rows at odd addresses: vector bodies and their scalar tails must
// agree and never touch bytes beyond the row. Lengths around one vector and
// one piece of the rows spread into 3-byte layout (256 pixels).
const int kLengths[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,  15,  16,  17,  21, 22,
                        31, 32, 33, 37, 42, 43, 63, 64, 65, 85, 86, 255, 256, 257, 300, 700};

TEST_P(BlendKernels, ShortRowsAtOddOffsetsStayInside) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  const int guard = 0xA5;
  for (int mode = 0; mode <= 25; ++mode)
    for (int o : {100, 256})
      for (int n : kLengths)
        for (int offset = 0; offset < 4; ++offset) {
          // The 8 spare bytes cover the largest offset of 3 and still leave at least 5 guard bytes
          // after the row. For n = 0 the destination is nothing but guard bytes.
          std::vector<uint8_t> src(4 * n + 8), dst(3 * n + 8, uint8_t(guard));
          for (auto& v : src) v = uint8_t(rng());
          for (int i = 0; i < 3 * n; ++i) dst[offset + i] = uint8_t(rng());
          const std::vector<uint8_t> before = dst;
          BlendRow32(mode, src.data() + offset, dst.data() + offset, n, o);
          for (int i = 0; i < int(dst.size()); ++i) {
            const int k = i - offset;
            // Bytes before the offset or past the row's 3 * n bytes must still hold the guard
            // value.
            if (k < 0 || k >= 3 * n) {
              ASSERT_EQ(dst[i], guard);
              continue;
            }
            const int p = k / 3, e = RefAlphaWeight(o, src[offset + 4 * p + 3]);
            const int s = src[offset + 4 * p + k % 3], d = before[i];
            ASSERT_EQ(dst[i], RefMove(d, RefBlend(mode, k % 3, s, d), e)) << "mode " << mode << " n " << n;
          }
          // Starts again from the saved bytes, because dst already holds the 32-bit result.
          std::vector<uint8_t> dst24 = before;
          BlendRow24(mode, src.data() + offset, dst24.data() + offset, n, o);
          for (int i = 0; i < int(dst24.size()); ++i) {
            const int k = i - offset;
            if (k < 0 || k >= 3 * n) {
              ASSERT_EQ(dst24[i], guard);
              continue;
            }
            // Both rows are 3 bytes per pixel and start at the same offset, so one index serves
            // source and destination here, unlike in the 32-bit check.
            const int s = src[i], d = before[i];
            ASSERT_EQ(dst24[i], RefMove(d, RefBlend(mode, k % 3, s, d), o)) << "mode " << mode << " n " << n;
          }
        }
}

// ------------------------------------------------------------ draw and fill

TDIB Solid24(int w, int h, int b, int g, int r) {
  // The colour arguments come in memory order, the reverse of RGB: Solid24(w, h, 1, 2, 3) reads
  // back as RGB(3, 2, 1).
  TDIB img(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = img.ScanLine(y);
    for (int x = 0; x < w; ++x) p[3 * x] = uint8_t(b), p[3 * x + 1] = uint8_t(g), p[3 * x + 2] = uint8_t(r);
  }
  return img;
}

// Rows as "b,g,r b,g,r|..." is unreadable in failures; compare pixels.
std::vector<uint32_t> Pixels(const TDIB& img) {
  std::vector<uint32_t> v;
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x) v.push_back(img.GetPixel(x, y));
  return v;
}

// A 4x3 source whose pixel (x, y) is RGB(10 + x, 20 + y, 30).
TDIB Numbered() {
  TDIB img(4, 3, 24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) img.SetPixel(x, y, RGB(10 + x, 20 + y, 30));
  return img;
}

TEST(DrawOpacity, OpacityZeroOrBelowDrawsNothingAboveFullActsAsFull) {
  const TDIB src = Solid24(2, 2, 200, 100, 50);
  for (int o : {0, -1, -1000}) {
    // A new destination for each opacity, so that a draw that wrongly changed it cannot affect the
    // next case.
    TDIB dst = Solid24(2, 2, 1, 2, 3);
    dst.DrawOpacity(src, 0, 0, o);
    EXPECT_EQ(dst.GetPixel(1, 1), RGB(3, 2, 1)) << o;
    dst.DrawBlended(src, 0, 0, 1, o);
    EXPECT_EQ(dst.GetPixel(1, 1), RGB(3, 2, 1)) << o;
  }
  for (int o : {256, 257, 100000}) {
    TDIB dst = Solid24(2, 2, 1, 2, 3);
    dst.DrawOpacity(src, 0, 0, o);
    EXPECT_EQ(dst.GetPixel(1, 1), RGB(50, 100, 200)) << o;
    // Depends on the draw before it: the destination now equals the source, so each channel's
    // difference is 0.
    dst.DrawBlended(src, 0, 0, 5, o);  // Difference with itself
    EXPECT_EQ(dst.GetPixel(1, 1), 0u) << o;
  }
}

TEST(DrawOpacity, PartialOpacityTruncatesTowardZero) {
  TDIB dst = Solid24(1, 1, 0, 255, 100);
  dst.DrawOpacity(Solid24(1, 1, 255, 0, 101), 0, 0, 128);
  // blue 0 + 128*255/256 = 127; green 255 - 127.5 -> 128; red 100 + 0.5 -> 100.
  EXPECT_EQ(dst.GetPixel(0, 0), RGB(100, 128, 127));
}

TEST(DrawOpacity, SourceOutsideTheDestinationDrawsNothing) {
  const TDIB src = Numbered();
  // The first four places put the source exactly one image away on each side, where an off-by-one
  // in the clipping would show. In the last, INT_MAX - 1 plus the height of 3 does not fit an int,
  // so a plain sum would overflow.
  const std::vector<std::pair<int, int>> places = {{4, 0},  {-4, 0},     {0, 3},
                                                   {0, -3}, {100000, 5}, {INT_MIN + 1, INT_MAX - 1}};
  for (auto [x, y] : places) {
    TDIB dst = Solid24(4, 3, 0, 0, 0);
    const auto before = Pixels(dst);
    dst.DrawOpacity(src, x, y, 256);
    dst.DrawBlended(src, x, y, 4, 256);
    EXPECT_EQ(Pixels(dst), before) << x << "," << y;
  }
}

TEST(DrawOpacity, NegativeSourceRectIsClippedNotShifted) {
  const TDIB src = Numbered();
  TDIB dst = Solid24(4, 3, 0, 0, 0);
  // If the rectangle's negative corner were moved to the drawing position instead, source pixel
  // (0, 0) would land at (3, 1) rather than (1, 0).
  const TRect sr = Rect(-2, -1, 2, 2);  // clipped to (0, 0, 2, 2)
  dst.DrawOpacity(src, 1, 0, 256, &sr);
  // Destination (x, y) gets source (x - 1, y): only columns 1..2, rows 0..1.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool drawn = x >= 1 && x <= 2 && y <= 1;
      EXPECT_EQ(dst.GetPixel(x, y), drawn ? RGB(10 + x - 1, 20 + y, 30) : 0u) << x << "," << y;
    }
}

TEST(DrawOpacity, DestinationRectLimitsTheDrawnRegion) {
  const TDIB src = Numbered();
  TDIB dst = Solid24(4, 3, 0, 0, 0);
  // Right and bottom are exclusive, and the parts beyond the image fall away, leaving columns 0..2
  // and rows 1..2.
  const TRect dr = Rect(-5, 1, 3, 99);
  dst.DrawBlended(src, -1, 0, 23, 256, nullptr, &dr);  // "Red": only red taken
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool drawn = x < 3 && y >= 1;
      // Drawing at x = -1 hides source column 0, so destination (2, 1) shows source (3, 1) with
      // red 13. Green and blue stay at the destination's 0.
      EXPECT_EQ(dst.GetPixel(x, y), drawn ? RGB(10 + x + 1, 0, 0) : 0u) << x << "," << y;
    }
}

TEST(DrawOpacity, DrawingAnImageOntoItselfUsesTheOriginalPixels) {
  TDIB img = Numbered();
  // Source and destination share memory. Copying left to right without a saved row would spread
  // the first pixel's red of 10 along the row, where 10, 11, 12 is expected.
  img.DrawOpacity(img, 1, 0, 256);
  for (int x = 1; x < 4; ++x) EXPECT_EQ(img.GetPixel(x, 0), RGB(10 + x - 1, 20, 30)) << x;
}

TEST(DrawBlended, GreySourceOnColourImage) {
  TDIB grey(2, 1, 8);
  // Both values are above each channel of the base colour, so the Lighten check below must return
  // the grey byte on all three.
  grey.ScanLine(0)[0] = 200, grey.ScanLine(0)[1] = 100;
  const TDIB base = Solid24(2, 1, 10, 20, 30);
  // The opacity draw (and mode 0) has no 24 <- 8 pair.
  TDIB dst = base;
  dst.DrawOpacity(grey, 0, 0, 256);
  EXPECT_EQ(Pixels(dst), Pixels(base));
  dst.DrawBlended(grey, 0, 0, 0, 256);
  EXPECT_EQ(Pixels(dst), Pixels(base));
  // Lighten: the byte is the grey value of all three channels.
  dst.DrawBlended(grey, 0, 0, 4, 256);
  EXPECT_EQ(dst.GetPixel(0, 0), RGB(200, 200, 200));
  EXPECT_EQ(dst.GetPixel(1, 0), RGB(100, 100, 100));
  // "Green" takes the byte on green only.
  dst = base;
  dst.DrawBlended(grey, 0, 0, 24, 256);
  EXPECT_EQ(dst.GetPixel(0, 0), RGB(30, 200, 10));
}

TEST(DrawBlended, AlphaSource) {
  TDIB src(1, 1, 32);
  const TDIB base = Solid24(1, 1, 100, 100, 100);
  // Alpha 255 at full opacity: the blend result exactly (Screen of 100, 200, 0).
  src.SetPixel(0, 0, 0xFF000000u | (200u << 16) | (0u << 8) | 100u);  // red 200, green 0, blue 100
  TDIB dst = base;
  dst.DrawBlended(src, 0, 0, 2, 256);
  // The destination is 100, so its inverse is 155: the results are 162, 222 and 101 for source
  // values 100, 200 and 0.
  const int s100 = 255 - ((155 * 155) >> 8), s200 = 255 - ((55 * 155) >> 8), s0 = 255 - ((255 * 155) >> 8);
  EXPECT_EQ(dst.GetPixel(0, 0), RGB(s200, s0, s100));
  // Alpha 0 at full opacity weighs 1: no byte difference can move by it.
  src.SetPixel(0, 0, 0x00FFFFFFu);
  dst = Solid24(1, 1, 0, 0, 0);
  dst.DrawBlended(src, 0, 0, 4, 256);
  dst.DrawOpacity(src, 0, 0, 256);
  EXPECT_EQ(dst.GetPixel(0, 0), 0u);
  // Alpha 1 weighs 2: 255 over 0 moves by 2 * 255 / 256 = 1.
  src.SetPixel(0, 0, 0x01FFFFFFu);
  // The destination is still black from the previous step, which the expected value of 1 depends
  // on.
  dst.DrawBlended(src, 0, 0, 4, 256);
  EXPECT_EQ(dst.GetPixel(0, 0), RGB(1, 1, 1));
  // At opacity 128, alpha 255 weighs (128 * 256) >> 8 = 128.
  src.SetPixel(0, 0, 0xFF000000u | (200u << 16) | (200u << 8) | 200u);
  dst = base;
  dst.DrawOpacity(src, 0, 0, 128);
  EXPECT_EQ(dst.GetPixel(0, 0), RGB(150, 150, 150));
}

TEST(DrawBlended, GreyOnGreyUsesTheRedFunction) {
  TDIB src(3, 1, 8), base(3, 1, 8);
  for (int x = 0; x < 3; ++x) src.ScanLine(0)[x] = uint8_t(100 + x), base.ScanLine(0)[x] = uint8_t(50);
  // expected0 is for the first pixel only, where the source is 100 and the destination 50;
  // Multiply gives 5000 >> 8 = 19.
  struct {
    int mode;
    int expected0;
  } cases[] = {{23, 100}, {24, 50}, {25, 50}, {1, (100 * 50) >> 8}, {0, 100}};
  for (auto c : cases) {
    TDIB dst = base;
    dst.DrawBlended(src, 0, 0, c.mode, 256);
    EXPECT_EQ(dst.ScanLine(0)[0], c.expected0) << c.mode;
  }
  TDIB dst = base;
  dst.DrawOpacity(src, 0, 0, 128);
  // Halfway from 50 to 100: 50 + 128 * 50 / 256 = 75.
  EXPECT_EQ(dst.ScanLine(0)[0], 75);
}

TEST(DrawBlended, ModesOutsideTheRangeDrawNothing) {
  const TDIB src = Solid24(1, 1, 200, 200, 200);
  // -1 and 26 are the nearest values outside the valid range 0..25.
  for (int mode : {-1, 26, 1000}) {
    TDIB dst = Solid24(1, 1, 1, 2, 3);
    dst.DrawBlended(src, 0, 0, mode, 256);
    EXPECT_EQ(dst.GetPixel(0, 0), RGB(3, 2, 1)) << mode;
  }
}

TEST(DrawOpacity, UndefinedPairsDrawNothing) {
  TDIB dst32(1, 1, 32), src24 = Solid24(1, 1, 9, 9, 9), dst8(1, 1, 8);
  // Both destinations get a known value first, so that "unchanged" can be checked as 0.
  dst32.SetPixel(0, 0, 0);
  dst8.SetPixel(0, 0, 0);
  dst32.DrawOpacity(src24, 0, 0, 256);
  dst32.DrawBlended(src24, 0, 0, 1, 256);
  EXPECT_EQ(dst32.GetPixel(0, 0), 0u);
  dst8.DrawOpacity(src24, 0, 0, 256);
  EXPECT_EQ(dst8.GetPixel(0, 0), 0u);
}

struct FillCase {
  const char* what;
  // keep is a bit mask of channels to leave alone: 1 blue, 2 green, 4 red, 8 alpha. Thus 6 lets
  // only blue change, and 12 preserves red and alpha. The 8-bit case writes its byte even with 7.
  int bits, opacity, keep;
  uint32_t before, expected;  // GetPixel values
};

// The fill colour is RGB(200, 100, 50) throughout. Only the 32-bit rows react to the opacity,
// where 1000 acts like 256 and values of 0 or below leave the pixel as it was.
const FillCase kFillCases[] = {
    {"24 bits ignore the opacity", 24, 0, 0, RGB(1, 2, 3), RGB(200, 100, 50)},
    {"24 bits keep blue", 24, 256, 1, RGB(1, 2, 3), RGB(200, 100, 3)},
    {"24 bits keep green and red", 24, 128, 6, RGB(1, 2, 3), RGB(1, 2, 50)},
    {"24 bits keep everything", 24, 256, 15, RGB(1, 2, 3), RGB(1, 2, 3)},
    {"8 bits write the red byte", 8, 0, 7, 5, 200},
    {"32 bits at 256 set alpha", 32, 256, 0, 0x11223344u, 0xFF000000u | (200u << 16) | (100u << 8) | 50u},
    {"32 bits keep alpha and red", 32, 1000, 12, 0x11223344u,
     0x11000000u | (0x22u << 16) | (100u << 8) | 50u},
    {"32 bits at 0 change nothing", 32, 0, 0, 0x11223344u, 0x11223344u},
    {"32 bits below 0 change nothing", 32, -5, 0, 0x11223344u, 0x11223344u},
    // 0x44 + 128 * (50 - 0x44) / 256 = 68 - 9 = 59; 0x33 + (100 - 51) / 2 = 75;
    // 0x22 + (200 - 34) / 2 = 117; alpha 0x11 + (255 - 17) / 2 = 136.
    {"32 bits at 128 move halfway", 32, 128, 0, 0x11223344u, (136u << 24) | (117u << 16) | (75u << 8) | 59u},
};

TEST(Fill, PerDepthRules) {
  for (const FillCase& c : kFillCases) {
    SCOPED_TRACE(c.what);
    TDIB img(3, 2, c.bits);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) img.SetPixel(x, y, c.before);
    img.Fill(RGB(200, 100, 50), c.opacity, c.keep);
    // Checks each pixel of both rows, so a fill that stops short of a row's end or misses the
    // second row fails too.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(img.GetPixel(x, y), c.expected) << x << "," << y;
  }
}

}  // namespace
