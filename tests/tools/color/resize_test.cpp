// Resampling: the worked corners and weights, the area average and the
// bilinear interpolation against their step-by-step definitions, wrap-around
// commuting with shifts, nearest-pixel paths, and the resize tool's limits.
#include "tools/color/resize.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "../test_pictures.h"
#include "common/parallel.h"
#include "tools/seamless/shift.h"

namespace {

using test_pictures::Difference;
using test_pictures::Noise;

// Steps three bytes per pixel, so it is valid for 24-bit pictures only; c is the byte's place
// within the pixel.
int Channel(const TDIB& d, int x, int y, int c) { return d.ConstScanLine(y)[3 * x + c]; }

// The size of t tells the resampler how far to scale. The repeat counts rx and ry matter only when
// wrapping and are ignored otherwise.
TDIB Resampled(const TDIB& s, int w, int h, bool wrap, int rx = 1, int ry = 1) {
  TDIB t(w, h, 24);
  wrap ? ResampleWrapped(s, t, rx, ry) : ResampleBounded(s, t);
  return t;
}

// The area average written out: covered columns and rows with their edge
// weights, one 2-D sum per output pixel.
TDIB AreaReference(const TDIB& s, int dw, int dh, int rx, int ry) {
  const int sw = s.Width(), sh = s.Height();
  auto cover = [](int64_t span, int d, int i, std::vector<std::pair<int64_t, int>>& out) {
    out.clear();
    // Positions are in 1/256 of a source pixel, and b is the last unit covered, not the one after
    // it. Going from 100 to 50, output 0 covers 0..511: column 0 weighs 256 and column 1 weighs
    // 511 % 256 = 255. The -1 also keeps the last output from touching a column beyond the span.
    const int64_t a = i * span * 256 / d, b = (i + 1) * span * 256 / d - 1;
    for (int64_t c = a / 256; c <= b / 256; ++c)
      out.push_back({c, c == a / 256 ? int(256 - a % 256) : c == b / 256 ? int(b % 256) : 256});
  };
  TDIB t(dw, dh, 24);
  std::vector<std::pair<int64_t, int>> cols, rows;
  for (int y = 0; y < dh; ++y) {
    cover(int64_t(sh) * ry, dh, y, rows);
    for (int x = 0; x < dw; ++x) {
      cover(int64_t(sw) * rx, dw, x, cols);
      for (int c = 0; c < 3; ++c) {
        // One covered pixel adds up to 65536 * 255, so 32 bits overflow after about 257 pixels.
        // The 500 x 300 to 7 x 9 case covers some 72 x 34 of them.
        uint64_t num = 0, den = 0;
        for (auto [r, wr] : rows)
          for (auto [q, wc] : cols) {
            // With repeats the covered columns run past the source width, and the remainder brings
            // them back to the next copy. With one repeat it changes nothing.
            num += uint64_t(wr) * wc * Channel(s, int(q % sw), int(r % sh), c);
            den += uint64_t(wr) * wc;
          }
        t.ScanLine(y)[3 * x + c] = uint8_t(num / den);
      }
    }
  }
  return t;
}

// Bilinear with the four corner products of the description.
TDIB LinearReference(const TDIB& s, int dw, int dh, bool wrap, int rx = 1, int ry = 1) {
  const int sw = s.Width(), sh = s.Height();
  TDIB t(dw, dh, 24);
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      int64_t fx, fy;
      int c0, r0, c1, r1;
      if (wrap) {
        // Wrapped output spreads over the full period, so the last column interpolates back to
        // column 0. From 4 to 8, x = 7 gives 896: column 3 with u = 128.
        fx = int64_t(x) * sw * rx * 256 / dw, fy = int64_t(y) * sh * ry * 256 / dh;
        c0 = int(fx / 256 % sw), r0 = int(fy / 256 % sh), c1 = (c0 + 1) % sw, r1 = (r0 + 1) % sh;
      } else {
        // Bounded output maps corner to corner, hence the -1 on both sides. From 4 to 8, x = 7
        // gives 768: column 3 with u = 0. The target must be at least 2 pixels each way, or this
        // divides by zero.
        fx = int64_t(x) * (sw - 1) * 256 / (dw - 1), fy = int64_t(y) * (sh - 1) * 256 / (dh - 1);
        // At the far edge the neighbour would lie outside the picture. It is clamped, and its
        // weight is 0 there anyway.
        c0 = int(fx / 256), r0 = int(fy / 256), c1 = std::min(c0 + 1, sw - 1), r1 = std::min(r0 + 1, sh - 1);
      }
      const int u = int(fx % 256), v = int(fy % 256);
      for (int c = 0; c < 3; ++c)
        t.ScanLine(y)[3 * x + c] =
            uint8_t(((256 - u) * (256 - v) * Channel(s, c0, r0, c) + u * (256 - v) * Channel(s, c1, r0, c) +
                     (256 - u) * v * Channel(s, c0, r1, c) + u * v * Channel(s, c1, r1, c)) /
                    65536);
    }
  return t;
}

}  // namespace

TEST(Resample, EqualSizesCopyWithEveryType) {
  const TDIB s = Noise(13, 7, 1);
  // With equal sizes no type may blur or shift a pixel.
  for (int type : {ztNormal, ztWrapAround, ztBlocks}) {
    TDIB r;
    ResizeImage(s, 13, 7, type, r);
    EXPECT_EQ(Difference(r, s), "") << type;
  }
}

TEST(Resample, WorkedCornersAndHalfway) {
  const TDIB s = Noise(4, 4, 2);
  const TDIB normal = Resampled(s, 8, 8, false);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(Channel(normal, 7, 7, c), Channel(s, 3, 3, c));
    EXPECT_EQ(Channel(normal, 0, 0, c), Channel(s, 0, 0, c));
    EXPECT_EQ(Channel(normal, 7, 0, c), Channel(s, 3, 0, c));
  }
  // Wrapped, output column 7 lies at source 3.5: half column 3, half column 0.
  const TDIB wrap = Resampled(s, 8, 8, true);
  for (int y : {0, 2, 4, 6})  // rows that fall on source rows
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(Channel(wrap, 7, y, c),
                (128 * Channel(s, 3, y / 2, c) + 128 * Channel(s, 0, y / 2, c)) / 256);
  // 100 x 100 to 50 x 50: 2 x 2 blocks weighted 256 then 255 each way.
  const TDIB big = Noise(100, 100, 3);
  const TDIB half = Resampled(big, 50, 50, false);
  for (auto [x, y] : {std::pair{0, 0}, {17, 31}, {49, 49}})
    for (int c = 0; c < 3; ++c) {
      // The weights of a block add up to (256 + 255) * (256 + 255) = 511 * 511, which is the
      // divisor below. Dividing by 4 * 65536 would make the result slightly too dark.
      const int sum =
          256 * 256 * Channel(big, 2 * x, 2 * y, c) + 255 * 256 * Channel(big, 2 * x + 1, 2 * y, c) +
          256 * 255 * Channel(big, 2 * x, 2 * y + 1, c) + 255 * 255 * Channel(big, 2 * x + 1, 2 * y + 1, c);
      EXPECT_EQ(Channel(half, x, y, c), sum / (511 * 511)) << x << "," << y;
    }
}

TEST(Resample, MatchesTheDefinitionsOnEveryPath) {
  // ResampleAllowVbmi is global, so the destructor sets it back to true however the test is left.
  struct Guard {
    ~Guard() { ResampleAllowVbmi = true; }
  } guard;
  const struct {
    int sw, sh, dw, dh, rx, ry;
  } cases[] = {{100, 100, 37, 37, 1, 1}, {64, 48, 17, 5, 1, 1}, {30, 20, 29, 19, 1, 1},
               {500, 300, 7, 9, 1, 1},   {40, 40, 7, 3, 3, 2},  {9, 5, 23, 40, 1, 1},
               {16, 16, 40, 7, 1, 1},    {5, 3, 2, 2, 1, 1},    {1, 1, 9, 4, 1, 1},
               {7, 1, 3, 5, 1, 1},       {8, 6, 20, 15, 2, 3},  {50, 20, 170, 33, 1, 1},
               {31, 7, 64, 9, 3, 1}};
  for (bool vbmi : {true, false})
    for (auto c : cases) {
      ResampleAllowVbmi = vbmi;
      const TDIB s = Noise(c.sw, c.sh, unsigned(c.sw * 31 + c.dh));
      // Averaging needs both sides to shrink. 16 x 16 to 40 x 7 grows in width and is therefore
      // interpolated in both directions.
      const bool area = c.dw < c.sw && c.dh < c.sh;
      // Here the repeats count too: 40 x 40 to 7 x 3 with 3 x 2 repeats is averaged, as 7 * 3 and
      // 3 * 2 both stay below 40.
      const bool wrapArea = int64_t(c.dw) * c.rx < c.sw && int64_t(c.dh) * c.ry < c.sh;
      // The bounded call has no repeats, so cases with more than one are compared only in the
      // wrapped form.
      if (c.rx == 1 && c.ry == 1) {
        const TDIB expected =
            area ? AreaReference(s, c.dw, c.dh, 1, 1) : LinearReference(s, c.dw, c.dh, false);
        EXPECT_EQ(Difference(Resampled(s, c.dw, c.dh, false), expected), "")
            << "bounded " << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
      }
      const TDIB expected = wrapArea ? AreaReference(s, c.dw, c.dh, c.rx, c.ry)
                                     : LinearReference(s, c.dw, c.dh, true, c.rx, c.ry);
      EXPECT_EQ(Difference(Resampled(s, c.dw, c.dh, true, c.rx, c.ry), expected), "")
          << "wrapped " << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh;
    }
}

TEST(Resample, WrappedCommutesWithShiftingTheEdges) {
  // Shifting the source by s pixels shifts the output by s * d / sw when
  // that is whole.
  const struct {
    // The shift t is s * dw / sw, for example 2 * 18 / 12 = 3. The list has enlarging, shrinking
    // and equal sizes, so both averaging and interpolation are held to the rule.
    int sw, dw, s, t;
  } cases[] = {{12, 18, 2, 3}, {20, 8, 5, 2}, {9, 27, 1, 3}, {16, 16, 5, 5}, {30, 12, 10, 4}};
  for (auto c : cases) {
    const TDIB src = Noise(c.sw, c.sw, unsigned(c.sw + c.dw));
    TDIB shifted;
    ShiftImage(src, c.s, c.s, shifted);
    TDIB a = Resampled(shifted, c.dw, c.dw, true), moved;
    ShiftImage(Resampled(src, c.dw, c.dw, true), c.t, c.t, moved);
    EXPECT_EQ(Difference(a, moved), "") << c.sw << " to " << c.dw;
  }
}

TEST(Resample, NearestBelowTwoPixelsAndBlocks) {
  const TDIB s = Noise(10, 6, 4);
  // One column leaves no distance to interpolate over, since dw - 1 is 0, so the nearest pixel is
  // taken. The rows read are 0, 1, 3 and 4.
  const TDIB line = Resampled(s, 1, 4, false);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(line.GetPixel(0, y), s.GetPixel(0, y * 6 / 4)) << y;
  // Two repeats make a span of 20 columns, so the five outputs read columns 0, 4, 8, 2 and 6 of
  // the first row.
  const TDIB column = Resampled(s, 5, 1, true, 2, 1);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(column.GetPixel(x, 0), s.GetPixel(x * 20 / 5 % 10, 0)) << x;
  // Blocks: growing 3x gives 3 x 3 blocks; shrinking maps corners to corners.
  TDIB grown;
  ResizeImage(s, 30, 18, ztBlocks, grown);
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(grown.GetPixel(x, y), s.GetPixel(x / 3, y / 3)) << x << "," << y;
  TDIB shrunk;
  ResizeImage(s, 4, 3, ztBlocks, shrunk);
  EXPECT_EQ(shrunk.GetPixel(0, 0), s.GetPixel(0, 0));
  EXPECT_EQ(shrunk.GetPixel(3, 2), s.GetPixel(9, 5));
  EXPECT_EQ(shrunk.GetPixel(1, 1), s.GetPixel(3, 3));  // 1 * 9 / 3 = 3, 1 * 5 / 2 = 2.5 -> 3
}

TEST(Resample, BadTargetsAndOtherDepths) {
  const TDIB s = Noise(8, 8, 5);
  TDIB empty, grey(4, 4, 8);
  // An empty target or an empty source must simply be accepted. The first call must also leave its
  // target empty; for the second it is enough to return.
  ResampleBounded(s, empty);
  ResampleWrapped(TDIB(), grey, 1, 1);
  EXPECT_TRUE(empty.Empty());
  // An 8-bit source reads as its 24-bit conversion.
  TDIB g(6, 6, 8);
  g.Fill(0x404040);
  // A weighted average of equal values is exactly that value, so any other result would point at
  // the conversion to 24 bits.
  const TDIB r = Resampled(g, 3, 3, false);
  EXPECT_EQ(r.GetPixel(1, 1), RGB(0x40, 0x40, 0x40));
}

TEST(Resample, OneOrTwoThreadsGiveTheSameBytes) {
  const TDIB s = Noise(333, 257, 6);
  // The first size is averaged and the second interpolated, so both ways of resampling are split
  // among threads.
  for (auto [w, h] : {std::pair{123, 97}, {700, 512}})
    for (bool wrap : {false, true}) {
      SetWorkerThreads(1);
      const TDIB one = Resampled(s, w, h, wrap);
      SetWorkerThreads(2);
      EXPECT_EQ(Difference(one, Resampled(s, w, h, wrap)), "") << w << " " << wrap;
    }
  SetWorkerThreads(0);
}

TEST(ZoomLimits, FollowTheSourceSize) {
  // Both pixels and percent are held within 2..2000, and each limit narrows the other. For 4096,
  // 2% is 81.92 and gives 81 pixels, while 2000 pixels are 48.8% and give 49. For 60, 2000% is
  // 1200 pixels and 2 pixels are 3%. A source of 1 pixel has to grow to at least 200%.
  const struct {
    int n;
    TZoomLimits l;
  } cases[] = {{100, {2, 2000, 2, 2000}},
               {4096, {81, 2000, 2, 49}},
               {60, {2, 1200, 3, 2000}},
               {1, {2, 20, 200, 2000}},
               {150, {3, 2000, 2, 1333}}};
  for (auto c : cases) {
    const TZoomLimits l = ZoomLimits(c.n);
    EXPECT_EQ(l.MinPixels, c.l.MinPixels) << c.n;
    EXPECT_EQ(l.MaxPixels, c.l.MaxPixels) << c.n;
    EXPECT_EQ(l.MinPercent, c.l.MinPercent) << c.n;
    EXPECT_EQ(l.MaxPercent, c.l.MaxPercent) << c.n;
  }
  EXPECT_EQ(RoundDiv(5, 2), 2);  // ties to even
  EXPECT_EQ(RoundDiv(7, 2), 4);
  EXPECT_EQ(RoundDiv(200, 3), 67);
  EXPECT_EQ(RoundDiv(150 * 200, 300), 100);
}
