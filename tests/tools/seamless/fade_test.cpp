// Fade tool: sizes, hand-checked pixels for each option, the refusal, and
// the whole synthesis against a plain per-pixel transcription of the rules.
#include "tools/seamless/fade.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../test_pictures.h"
#include "common/parallel.h"

using test_pictures::Noise;
using test_pictures::Same;

namespace {

// A 24-bit picture whose three channels hold f(x, y), f + 1 and f + 2.
template <typename F>
TDIB MakeGrey(int w, int h, F f) {
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = d.ScanLine(y) + 3 * x;
      const int v = f(x, y);
      p[0] = uint8_t(v), p[1] = uint8_t(v + 1), p[2] = uint8_t(v + 2);
    }
  return d;
}


int Channel0(const TDIB& d, int x, int y) { return d.ConstScanLine(y)[3 * x]; }

std::vector<int> Row0(const TDIB& d, int y = 0) {
  std::vector<int> r;
  for (int x = 0; x < d.Width(); ++x) r.push_back(Channel0(d, x, y));
  return r;
}


// The rules written out per pixel and per case, with 64-bit sums.
struct RefSource {
  int Near, WNear, Far, WFar;
  bool Blended;
};
RefSource RefAxis(int u, int n, int a, int g, bool mirror) {
  if (u < g) return {u, u, mirror ? g - 1 - u : a + u, g - u, true};
  if (u < a) return {u, 0, u, 0, false};
  int d = u - a;
  if (mirror && d < g) return {n - 1 - d, d, a + d, g - d, true};
  return {n - 1 - d, 0, n - 1 - d, 0, false};
}

TDIB ReferenceFade(const TDIB& s, const TRect& c, FadeParams p) {
  FadeSizes z;
  ComputeFadeSizes(c.Width(), c.Height(), p, z);
  const int a = z.TileWidth, b = z.TileHeight, W = c.Width(), H = c.Height();
  const int64_t gx = W - a, gy = H - b;
  TDIB r(z.OutputWidth, z.OutputHeight, 24);
  auto S = [&](int x, int y, int k) -> int64_t { return s.ConstScanLine(c.Top + y)[3 * (c.Left + x) + k]; };
  for (int v = 0; v < z.OutputHeight; ++v) {
    RefSource ry = RefAxis(v, H, b, int(gy), p.MirrorY);
    for (int u = 0; u < z.OutputWidth; ++u) {
      RefSource rx = RefAxis(u, W, a, int(gx), p.MirrorX);
      for (int k = 0; k < 3; ++k) {
        int64_t val;
        if (rx.Blended && ry.Blended)
          val = (rx.WNear * ry.WNear * S(rx.Near, ry.Near, k) +
                 int64_t(rx.WFar) * ry.WNear * S(rx.Far, ry.Near, k) +
                 int64_t(rx.WNear) * ry.WFar * S(rx.Near, ry.Far, k) +
                 int64_t(rx.WFar) * ry.WFar * S(rx.Far, ry.Far, k)) /
                (gx * gy);
        else if (rx.Blended)
          val = (rx.WNear * S(rx.Near, ry.Near, k) + rx.WFar * S(rx.Far, ry.Near, k)) / gx;
        else if (ry.Blended)
          val = (ry.WNear * S(rx.Near, ry.Near, k) + ry.WFar * S(rx.Near, ry.Far, k)) / gy;
        else
          val = S(rx.Near, ry.Near, k);
        r.ScanLine(v)[3 * u + k] = uint8_t(val);
      }
    }
  }
  return r;
}

FadeParams Params(bool fx, bool fy, bool mx, bool my, bool area = false, int fw = 0, int fh = 0) {
  FadeParams p;
  p.FadeX = fx, p.FadeY = fy, p.MirrorX = mx, p.MirrorY = my, p.StaticArea = area;
  p.FadeWidth = fw, p.FadeHeight = fh;
  return p;
}

}  // namespace

struct SizeCase {
  const char* name;
  int w, h;
  FadeParams p;
  int tileW, tileH, outW, outH, fadeW, fadeH;  // fadeW/H: bands after folding
};

TEST(FadeSizes, Table) {
  const SizeCase cases[] = {
      {"halves of an odd crop", 5, 7, Params(true, true, false, false), 3, 4, 3, 4, 0, 0},
      {"halves of an even crop", 6, 8, Params(true, true, false, false), 3, 4, 3, 4, 0, 0},
      {"mirrors double", 6, 8, Params(true, true, true, true), 3, 4, 6, 8, 0, 0},
      {"no fading keeps the crop", 6, 8, Params(false, false, false, false), 6, 8, 6, 8, 0, 0},
      {"no fading, mirrored", 6, 8, Params(false, false, true, false), 6, 8, 12, 8, 0, 0},
      {"static bands", 100, 50, Params(true, true, false, false, true, 10, 5), 90, 45, 90, 45, 10, 5},
      {"band in the far half folds", 100, 50, Params(true, true, false, false, true, 80, 45), 80, 45, 80, 45,
       20, 5},
      {"band beyond the crop folds below 0 and clamps", 100, 50,
       Params(true, true, false, false, true, 150, -3), 100, 50, 100, 50, 0, 0},
      {"static, fade vert. only", 100, 50, Params(false, true, false, false, true, 10, 5), 100, 45, 100, 45,
       10, 5},
  };
  for (const SizeCase& c : cases) {
    FadeParams p = c.p;
    FadeSizes s;
    ASSERT_TRUE(ComputeFadeSizes(c.w, c.h, p, s)) << c.name;
    EXPECT_EQ(s.TileWidth, c.tileW) << c.name;
    EXPECT_EQ(s.TileHeight, c.tileH) << c.name;
    EXPECT_EQ(s.OutputWidth, c.outW) << c.name;
    EXPECT_EQ(s.OutputHeight, c.outH) << c.name;
    if (c.p.StaticArea) {
      EXPECT_EQ(p.FadeWidth, c.fadeW) << c.name;
      EXPECT_EQ(p.FadeHeight, c.fadeH) << c.name;
    }
  }
  FadeParams p;
  FadeSizes s{7, 7, 7, 7};
  EXPECT_FALSE(ComputeFadeSizes(0, 5, p, s));
  EXPECT_EQ(s.OutputWidth, 7);
}

TEST(FadeSizes, SliderPercent) {
  EXPECT_EQ(FadeBandFromPercent(50, 100), 25);
  EXPECT_EQ(FadeBandFromPercent(100, 77), 0);  // at 100 % nothing is blended
  EXPECT_EQ(FadeBandFromPercent(0, 77), 38);   // at 0 % the same as without a static area
  EXPECT_EQ(FadeBandFromPercent(33, 77), (77 - 33 * 77 / 100) / 2);
  EXPECT_EQ(PercentFromFadeBand(25, 100), 50);
  EXPECT_EQ(PercentFromFadeBand(10, 77), (77 - 20) * 100 / 77);
  // Static area at 0 % equals no static area.
  FadeParams a =
      Params(true, true, false, false, true, FadeBandFromPercent(0, 77), FadeBandFromPercent(0, 31));
  FadeParams b = Params(true, true, false, false);
  FadeSizes sa, sb;
  ComputeFadeSizes(77, 31, a, sa);
  ComputeFadeSizes(77, 31, b, sb);
  EXPECT_EQ(sa.TileWidth, sb.TileWidth);
  EXPECT_EQ(sa.TileHeight, sb.TileHeight);
}

// Crop width 5 without static area: band 2, tile 3. Columns 0, 11, 20, 30, 40.
TEST(FadeCompute, HorizontalBandOfTwo) {
  const int col[5] = {0, 11, 20, 30, 40};
  TDIB src = MakeGrey(5, 2, [&](int x, int) { return col[x]; });
  TDIB out;
  FadeParams p = Params(true, false, false, false);
  ASSERT_TRUE(ComputeFade(src, Rect(0, 0, 5, 2), p, out));
  // u0: (0*0 + 2*30)/2, u1: (1*11 + 1*40)/2 = 25 (truncated), u2 pure.
  EXPECT_EQ(Row0(out), (std::vector<int>{30, 25, 20}));
  EXPECT_EQ(out.ConstScanLine(1)[3 * 1 + 2], 27);  // red = value + 2: (13 + 42) / 2
  p = Params(true, false, true, false);
  ASSERT_TRUE(ComputeFade(src, Rect(0, 0, 5, 2), p, out));
  // Mirrored: u0 far = gx-1-0 = 1; u1 (11 + 0)/2; u2 pure; u3 = (0*40 + 2*30)/2;
  // u4 = (1*30 + 1*40)/2; u5 = column 2.
  EXPECT_EQ(Row0(out), (std::vector<int>{11, 5, 20, 30, 35, 20}));
}

TEST(FadeCompute, BothBandsOneDivision) {
  // 4x4 with both bands 2 (static area at 0 %): the inner output pixel (1,1)
  // blends source (1,1), (3,1), (1,3), (3,3) with weights 1 each over 4.
  TDIB src = MakeGrey(4, 4, [](int x, int y) {
    if (x == 1 && y == 1) return 10;
    if (x == 3 && y == 1) return 20;
    if (x == 1 && y == 3) return 30;
    if (x == 3 && y == 3) return 41;
    return 100 + x + 10 * y;
  });
  FadeParams p = Params(true, true, false, false, true, 2, 2);
  TDIB out;
  ASSERT_TRUE(ComputeFade(src, Rect(0, 0, 4, 4), p, out));
  ASSERT_EQ(out.Width(), 2);
  ASSERT_EQ(out.Height(), 2);
  EXPECT_EQ(Channel0(out, 1, 1), 101 / 4);
  EXPECT_EQ(Channel0(out, 0, 0), 100 + 2 + 20);     // weights 0 on the near side
  EXPECT_EQ(Channel0(out, 1, 0), (121 + 123) / 2);  // row 2 only, columns 1 and 3
  EXPECT_EQ(Channel0(out, 0, 1), (100 + 2 + 10 + 100 + 2 + 30) / 2);
}

TEST(FadeCompute, NoFadingCopiesTheCrop) {
  TDIB src = Noise(9, 7, 3);
  TDIB out;
  FadeParams p = Params(false, false, false, false);
  ASSERT_TRUE(ComputeFade(src, Rect(2, 1, 8, 6), p, out));
  ASSERT_EQ(out.Width(), 6);
  ASSERT_EQ(out.Height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 18; ++x) EXPECT_EQ(out.ConstScanLine(y)[x], src.ConstScanLine(y + 1)[x + 6]);
  // Mirrored: the crop followed by its left-right mirror image.
  p = Params(false, false, true, false);
  ASSERT_TRUE(ComputeFade(src, Rect(2, 1, 8, 6), p, out));
  ASSERT_EQ(out.Width(), 12);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(out.ConstScanLine(y)[3 * x + k], src.ConstScanLine(y + 1)[3 * (x + 2) + k]);
        EXPECT_EQ(out.ConstScanLine(y)[3 * (11 - x) + k], src.ConstScanLine(y + 1)[3 * (x + 2) + k]);
      }
}

TEST(FadeCompute, StaticAreaAtHundredKeepsWidth) {
  TDIB src = Noise(10, 10, 4);
  FadeParams p =
      Params(true, true, false, false, true, FadeBandFromPercent(100, 10), FadeBandFromPercent(50, 10));
  TDIB out;
  ASSERT_TRUE(ComputeFade(src, Rect(0, 0, 10, 10), p, out));
  EXPECT_EQ(out.Width(), 10);
  EXPECT_EQ(out.Height(), 8);
}

TEST(FadeCompute, Refusals) {
  TDIB src = Noise(8, 8, 5);
  TDIB out = Noise(3, 3, 6);
  const TDIB before = out;
  FadeParams p;
  EXPECT_FALSE(ComputeFade(src, Rect(2, 2, 4, 4), p, out));  // 2 x 2 crop: tile 1 x 1
  EXPECT_FALSE(ComputeFade(TDIB(), Rect(0, 0, 8, 8), p, out));
  EXPECT_FALSE(ComputeFade(src, Rect(4, 4, 4, 9), p, out));    // empty crop
  EXPECT_FALSE(ComputeFade(src, Rect(20, 0, 30, 8), p, out));  // outside the picture
  FadeParams q = Params(false, true, false, false);
  EXPECT_FALSE(ComputeFade(src, Rect(0, 0, 1, 8), q, out));  // one column, no fading
  EXPECT_TRUE(Same(out, before));
  EXPECT_TRUE(out.SharesWith(before));
  // 3 x 3 gives tile 2 x 2 and is accepted.
  EXPECT_TRUE(ComputeFade(src, Rect(0, 0, 3, 3), p, out));
  EXPECT_EQ(out.Width(), 2);
}

TEST(FadeCompute, ProgressEveryEighthRow) {
  TDIB src = Noise(40, 40, 7);
  FadeParams p;
  TDIB out;
  std::vector<double> seen;
  ASSERT_TRUE(ComputeFade(src, Rect(0, 0, 40, 40), p, out, [&](double f) { seen.push_back(f); }));
  EXPECT_EQ(seen, (std::vector<double>{0, 1.0 / 20, 9.0 / 20, 17.0 / 20, 1}));
}

// Rows in groups on two threads give what one thread gives, for every kind
// of row (mirrored, both bands, wide sums) and with progress reported.
TEST(FadeCompute, SameOnOneAndTwoThreads) {
  TDIB src = Noise(301, 283, 5);
  for (int mask : {0, 3, 15, 31}) {
    FadeParams p = Params(true, true, mask & 1, mask & 2, mask & 4, 60, 33), q = p;
    TDIB one, two;
    SetWorkerThreads(1);
    ASSERT_TRUE(ComputeFade(src, Rect(0, 0, 301, 283), p, one));
    SetWorkerThreads(2);
    int reports = 0;
    ASSERT_TRUE(ComputeFade(src, Rect(0, 0, 301, 283), q, two, [&](double) { ++reports; }));
    SetWorkerThreads(0);
    EXPECT_TRUE(Same(one, two)) << mask;
    EXPECT_EQ(reports, (two.Height() + 7) / 8 + 2) << mask;
  }
}

// Every option against the per-pixel rules, on odd and even crops inside a
// larger picture.
TEST(FadeCompute, MatchesPerPixelRules) {
  TDIB src = Noise(37, 29, 11);
  const TRect crops[] = {Rect(0, 0, 37, 29), Rect(3, 2, 30, 24), Rect(5, 4, 13, 12), Rect(1, 1, 4, 5)};
  int checked = 0;
  for (const TRect& c : crops)
    for (int mask = 0; mask < 32; ++mask)
      for (int band : {0, 3, 7, 100}) {
        FadeParams p = Params(mask & 1, mask & 2, mask & 4, mask & 8, mask & 16, band, band / 2 + 1);
        FadeParams q = p;
        TDIB out;
        if (!ComputeFade(src, c, p, out)) continue;
        TDIB ref = ReferenceFade(src, c, q);
        ASSERT_TRUE(Same(out, ref))
            << "crop " << c.Left << "," << c.Top << " mask " << mask << " band " << band;
        ++checked;
      }
  EXPECT_GT(checked, 400);
}

// Wide rows run through the vectorised kernels (blocks of 32 values, eight
// pixels reversed at a time); compare them and their tails with the rules.
TEST(FadeCompute, WideRowsMatchPerPixelRules) {
  TDIB src = Noise(301, 77, 21);
  const TRect crops[] = {Rect(0, 0, 301, 77), Rect(7, 3, 290, 70), Rect(1, 2, 132, 40)};
  for (bool avx2 : {true, false})
    for (const TRect& c : crops)
      for (int mask = 0; mask < 32; ++mask) {
        FadeParams p = Params(mask & 1, mask & 2, mask & 4, mask & 8, mask & 16, 37, 11);
        FadeParams q = p;
        TDIB out;
        FadeAllowAvx2 = avx2;
        ASSERT_TRUE(ComputeFade(src, c, p, out));
        FadeAllowAvx2 = true;
        ASSERT_TRUE(Same(out, ReferenceFade(src, c, q)))
            << "crop " << c.Left << " mask " << mask << " avx2 " << avx2;
      }
}

// Source and result may be one picture (the frame previews into its result).
TEST(FadeCompute, ResultMaySharePixelsWithSource) {
  TDIB src = Noise(20, 16, 12);
  TDIB keep(src);
  keep.MakeUnique();
  TDIB out(src);
  FadeParams p;
  ASSERT_TRUE(ComputeFade(src, Rect(0, 0, 20, 16), p, out));
  EXPECT_TRUE(Same(src, keep));
  TDIB self(src);
  FadeParams q;
  ASSERT_TRUE(ComputeFade(self, Rect(0, 0, 20, 16), q, self));
  EXPECT_TRUE(Same(self, out));
}

// The tile continues across its edges: without mirroring, output column 0 is
// source column a and column a - 1 is source column a - 1 (static rows), so
// wrapping around puts two source neighbours side by side; the same for rows.
TEST(FadeInvariant, TileWrapsOntoSourceNeighbours) {
  TDIB src = Noise(41, 33, 13);
  for (int fw : {3, 5, 12, 20}) {
    FadeParams p = Params(true, true, false, false, true, fw, fw);
    FadeSizes s;
    FadeParams probe = p;
    ComputeFadeSizes(41, 33, probe, s);
    TDIB out;
    ASSERT_TRUE(ComputeFade(src, Rect(0, 0, 41, 33), p, out));
    const int a = s.TileWidth, b = s.TileHeight, gx = 41 - a, gy = 33 - b;
    for (int v = gy; v < b; ++v)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(out.ConstScanLine(v)[k], src.ConstScanLine(v)[3 * a + k]);
        if (a - 1 >= gx) {
          EXPECT_EQ(out.ConstScanLine(v)[3 * (a - 1) + k], src.ConstScanLine(v)[3 * (a - 1) + k]);
        }
      }
    for (int u = gx; u < a; ++u)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(out.ConstScanLine(0)[3 * u + k], src.ConstScanLine(b)[3 * u + k]);
        if (b - 1 >= gy) {
          EXPECT_EQ(out.ConstScanLine(b - 1)[3 * u + k], src.ConstScanLine(b - 1)[3 * u + k]);
        }
      }
  }
}

// A smooth ramp stays smooth across the tile's wrap-around edges: no seam
// larger than the ramp's own step.
TEST(FadeInvariant, RampHasNoSeam) {
  TDIB src = MakeGrey(64, 48, [](int x, int y) { return x * 2 + y * 2; });
  for (bool mirror : {false, true}) {
    FadeParams p = Params(true, true, mirror, mirror);
    TDIB out;
    ASSERT_TRUE(ComputeFade(src, Rect(0, 0, 64, 48), p, out));
    const int w = out.Width(), h = out.Height();
    for (int y = 0; y < h; ++y)
      EXPECT_LE(std::abs(Channel0(out, 0, y) - Channel0(out, w - 1, y)), 6) << "row " << y;
    for (int x = 0; x < w; ++x)
      EXPECT_LE(std::abs(Channel0(out, x, 0) - Channel0(out, x, h - 1)), 6) << "column " << x;
  }
}

TEST(FadeDivider, ExactBelowTwoToThe31) {
  std::mt19937 rng(1);
  for (uint64_t d : {1ull, 2ull, 3ull, 7ull, 255ull, 1000ull, 2048ull, 4193025ull, 8421504ull}) {
    TExactDivider div(d);
    const uint64_t limit = uint64_t(1) << 31;
    for (uint64_t n : {uint64_t(0), d - 1, d, d + 1, limit - 1, limit - 1 - (limit - 1) % d, limit - 2})
      EXPECT_EQ(div(n), n / d) << n << " / " << d;
    for (int i = 0; i < 20000; ++i) {
      uint64_t n = rng() & (limit - 1);
      ASSERT_EQ(div(n), n / d) << n << " / " << d;
    }
  }
}
