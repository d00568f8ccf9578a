// Seam cut: sizes beside the fade's, the path search against brute force,
// where every output pixel comes from, tiling, a tile that comes back whole,
// and thread independence.
#include "tools/seamless/seamcut.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "../test_pictures.h"
#include "common/parallel.h"
#include "tools/color/seams.h"
#include "tools/seamless/fade.h"

namespace {

using test_pictures::Difference;
using test_pictures::Noise;

struct SizeCase {
  int W, H, Band;
  bool CutX, CutY;
};

TEST(SeamCut, SizesAreTheFadeSizesForTheSameBand) {
  const SizeCase cases[] = {{256, 256, 10, true, true}, {100, 37, 10, true, true},
                            {5, 5, 10, true, true},     {9, 300, 50, true, false},
                            {301, 7, 50, false, true},  {640, 480, 1, true, true},
                            {3, 3, 50, true, true},     {1000, 10, 33, false, false}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " band " << c.Band);
    SeamCutParams p;
    p.Band = c.Band, p.CutX = c.CutX, p.CutY = c.CutY;
    SeamCutSizes s;
    ASSERT_TRUE(ComputeSeamCutSizes(c.W, c.H, p, s));
    FadeParams f;
    f.FadeX = c.CutX, f.FadeY = c.CutY, f.StaticArea = true;
    f.FadeWidth = SeamCutBand(c.Band, c.W), f.FadeHeight = SeamCutBand(c.Band, c.H);
    FadeSizes fs;
    ASSERT_TRUE(ComputeFadeSizes(c.W, c.H, f, fs));
    EXPECT_EQ(s.OutputWidth, fs.OutputWidth);
    EXPECT_EQ(s.OutputHeight, fs.OutputHeight);
    EXPECT_EQ(s.BandWidth, c.CutX ? f.FadeWidth : 0);
  }
  SeamCutSizes s;
  EXPECT_FALSE(ComputeSeamCutSizes(0, 5, SeamCutParams{}, s));
}

TEST(SeamCut, RefusesPicturesTooSmallAndKeepsTheResult) {
  TDIB result = Noise(3, 3, 1), before = test_pictures::Copy(result);
  SeamCutParams p;
  p.Band = 50;
  EXPECT_FALSE(SeamCut(Noise(2, 9, 2), p, result));
  EXPECT_FALSE(SeamCut(TDIB(), p, result));
  EXPECT_EQ(Difference(result, before), "");
  // Three pixels with a half band leave a tile of two.
  ASSERT_TRUE(SeamCut(Noise(3, 3, 3), p, result));
  EXPECT_EQ(result.Width(), 2);
  EXPECT_EQ(result.Height(), 2);
}

uint64_t PathCost(const std::vector<uint32_t>& costs, int g, const std::vector<int>& path) {
  uint64_t sum = 0;
  for (size_t l = 0; l < path.size(); ++l) sum += costs[l * g + size_t(path[l])];
  return sum;
}

bool ValidPath(const std::vector<int>& path, int lines, int g, bool closed) {
  if (int(path.size()) != lines) return false;
  for (int l = 0; l < lines; ++l) {
    if (path[size_t(l)] < 0 || path[size_t(l)] >= g) return false;
    if ((l > 0 || closed) && std::abs(path[size_t(l)] - path[size_t((l + lines - 1) % lines)]) > 1)
      return false;
  }
  return true;
}

// The cheapest open path by trying every one.
uint64_t BruteForce(const std::vector<uint32_t>& costs, int lines, int g) {
  uint64_t best = UINT64_MAX;
  std::vector<int> path(size_t(lines), 0);
  for (;;) {
    if (ValidPath(path, lines, g, false)) best = std::min(best, PathCost(costs, g, path));
    int l = 0;
    while (l < lines && ++path[size_t(l)] == g) path[size_t(l++)] = 0;
    if (l == lines) return best;
  }
}

TEST(SeamCut, PathSearchFindsTheCheapestPathAndClosesIt) {
  // Hand-checked: the diagonal costs nothing but cannot close; the closed
  // path keeps the start and bends back (ties to the lower entry).
  const std::vector<uint32_t> diagonal = {0, 9, 9, 9, 0, 9, 9, 9, 0};
  EXPECT_EQ(CheapestPath(diagonal, 3, 3, false), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(CheapestPath(diagonal, 3, 3, true), (std::vector<int>{0, 1, 0}));
  // Flat costs: straight down the lowest entry.
  EXPECT_EQ(CheapestPath(std::vector<uint32_t>(8, 1), 4, 2, true), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_TRUE(CheapestPath({}, 0, 3, false).empty());

  std::mt19937 rng(7);
  for (int trial = 0; trial < 40; ++trial) {
    const int lines = 1 + int(rng() % 6), g = 1 + int(rng() % 4);
    std::vector<uint32_t> costs(size_t(lines) * g);
    for (uint32_t& c : costs) c = rng() % 50;
    const std::vector<int> open = CheapestPath(costs, lines, g, false);
    ASSERT_TRUE(ValidPath(open, lines, g, false));
    EXPECT_EQ(PathCost(costs, g, open), BruteForce(costs, lines, g));
    const std::vector<int> closed = CheapestPath(costs, lines, g, true);
    ASSERT_TRUE(ValidPath(closed, lines, g, true)) << trial;
    EXPECT_GE(PathCost(costs, g, closed), PathCost(costs, g, open));
  }
}

// A picture whose pixels name their place: blue x, green y, red random.
TDIB Coordinates(int w, int h, unsigned seed) {
  TDIB d = Noise(w, h, seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.ScanLine(y)[3 * x] = uint8_t(x), d.ScanLine(y)[3 * x + 1] = uint8_t(y);
  return d;
}

struct Place {
  int X, Y;
};
Place SourceOf(const TDIB& d, int u, int v) {
  return {d.ConstScanLine(v)[3 * u], d.ConstScanLine(v)[3 * u + 1]};
}

TEST(SeamCut, HorizontalCutStaysInTheBandAndIsTheRowsOnlyJoint) {
  for (TSeamError error : {TSeamError::Color, TSeamError::Edges})
    for (int band : {1, 10, 50}) {
      SCOPED_TRACE(testing::Message() << "band " << band << " error " << int(error));
      const int w = 120, h = 90;
      SeamCutParams p;
      p.CutY = false, p.Band = band, p.Error = error, p.Shading = false;
      TDIB out;
      SeamCutPaths paths;
      ASSERT_TRUE(SeamCut(Coordinates(w, h, 5), p, out, &paths));
      const int g = SeamCutBand(band, w), a = w - g;
      ASSERT_EQ(out.Width(), a);
      ASSERT_EQ(out.Height(), h);
      ASSERT_TRUE(ValidPath(paths.X, h, g, true));
      EXPECT_TRUE(paths.Y.empty());
      for (int v = 0; v < h; ++v) {
        const int cut = paths.X[size_t(v)];
        for (int u = 0; u < a; ++u) {
          const Place s = SourceOf(out, u, v);
          ASSERT_EQ(s.Y, v);
          ASSERT_EQ(s.X, u < cut ? a + u : u) << u << ", " << v;
        }
        // Around the row, wrapping from the last column to the first, every
        // step is a step in the source but the one onto the cut pixel.
        for (int u = 0; u < a; ++u) {
          const int next = (u + 1) % a;
          const bool neighbours = SourceOf(out, next, v).X == SourceOf(out, u, v).X + 1;
          EXPECT_EQ(neighbours, next != cut) << "row " << v << " column " << u;
        }
      }
    }
}

TEST(SeamCut, BothCutsTileAndTakeEveryPixelFromItsOverlap) {
  const int w = 100, h = 80;
  SeamCutParams p;
  p.Band = 20, p.Shading = false;
  TDIB out;
  SeamCutPaths paths;
  ASSERT_TRUE(SeamCut(Coordinates(w, h, 9), p, out, &paths));
  const int gx = SeamCutBand(20, w), gy = SeamCutBand(20, h), a = w - gx, b = h - gy;
  ASSERT_EQ(out.Width(), a);
  ASSERT_EQ(out.Height(), b);
  ASSERT_TRUE(ValidPath(paths.X, h, gx, false));
  ASSERT_TRUE(ValidPath(paths.Y, a, gy, true));
  for (int v = 0; v < b; ++v)
    for (int u = 0; u < a; ++u) {
      const Place s = SourceOf(out, u, v);
      const int row = v < paths.Y[size_t(u)] ? b + v : v;
      ASSERT_EQ(s.Y, row) << u << ", " << v;
      ASSERT_EQ(s.X, u < paths.X[size_t(row)] ? a + u : u) << u << ", " << v;
    }
  // The bottom row continues into the top row and the last column into the
  // first, except where a cut meets the edge.
  for (int u = 0; u < a; ++u)
    if (paths.Y[size_t(u)] > 0) {
      EXPECT_EQ(SourceOf(out, u, 0).Y, SourceOf(out, u, b - 1).Y + 1) << u;
    }
  for (int v = gy; v < b; ++v)
    if (paths.X[size_t(v)] > 0) {
      EXPECT_EQ(SourceOf(out, 0, v).X, SourceOf(out, a - 1, v).X + 1) << v;
    }
}

// T wrapped onto a picture larger by the bands: the overlap agrees
// everywhere, so any cut gives T back.
TEST(SeamCut, TileExtendedByItsBandsComesBackUnchanged) {
  const TDIB tile = Noise(45, 36, 11);
  TDIB extended(50, 40, 24);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x)
      std::memcpy(extended.ScanLine(y) + 3 * x, tile.ConstScanLine(y % 36) + 3 * (x % 45), 3);
  for (TSeamError error : {TSeamError::Color, TSeamError::Edges})
    for (int feather : {0, 3}) {
      SeamCutParams p;
      p.Error = error, p.Feather = feather;
      TDIB out;
      ASSERT_TRUE(SeamCut(extended, p, out));
      EXPECT_EQ(Difference(out, tile), "") << int(error) << " feather " << feather;
    }
}

// A smooth texture that does not tile: value noise on a grid that does not
// wrap.
TDIB Smooth(int w, int h, unsigned seed) {
  const int cell = 16, gw = w / cell + 2, gh = h / cell + 2;
  std::mt19937 rng(seed);
  std::vector<int> grid(size_t(gw) * gh * 3);
  for (int& g : grid) g = int(rng() % 256);
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int gx = x / cell, gy = y / cell, fx = x % cell, fy = y % cell;
        auto at = [&](int i, int j) { return grid[(size_t(j) * gw + i) * 3 + c]; };
        const int top = at(gx, gy) * (cell - fx) + at(gx + 1, gy) * fx;
        const int bottom = at(gx, gy + 1) * (cell - fx) + at(gx + 1, gy + 1) * fx;
        d.ScanLine(y)[3 * x + c] = uint8_t((top * (cell - fy) + bottom * fy) / (cell * cell));
      }
  return d;
}

TEST(SeamCut, MakesASmoothTextureSeamless) {
  const TDIB source = Smooth(160, 128, 3);
  TSeamScores before, after;
  EXPECT_FALSE(IsSeamless(source, before));
  for (int feather : {0, 2}) {
    SeamCutParams p;
    p.Feather = feather;
    TDIB out;
    ASSERT_TRUE(SeamCut(source, p, out));
    EXPECT_TRUE(IsSeamless(out, after)) << after.Horizontal << " " << after.Vertical;
  }
}

// The largest channel step between neighbours of the tiled picture.
int LargestStep(const TDIB& d) {
  const int w = d.Width(), h = d.Height();
  int largest = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int v = d.ConstScanLine(y)[3 * x + c];
        largest = std::max({largest, std::abs(v - d.ConstScanLine(y)[3 * ((x + 1) % w) + c]),
                            std::abs(v - d.ConstScanLine((y + 1) % h)[3 * x + c])});
      }
  return largest;
}

// Sides that differ in shading: a cut alone leaves a step inside the band
// (the edges themselves always meet), which the fade of the shading
// removes, while the band's ends and the rest stay the source.
TEST(SeamCut, ShadingCrossFadesWhereTheSidesDifferInBrightness) {
  const int w = 120, h = 100;
  TDIB ramp = Noise(w, h, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        uint8_t& v = ramp.ScanLine(y)[3 * x + c];
        v = uint8_t(x + y + v % 8);
      }
  SeamCutParams p;
  p.Shading = false;
  TDIB out;
  ASSERT_TRUE(SeamCut(ramp, p, out));
  EXPECT_GT(LargestStep(out), 80);
  p.Shading = true;
  SeamCutPaths paths;
  ASSERT_TRUE(SeamCut(ramp, p, out, &paths));
  // The fade spreads the 108 levels between the sides over the 12 band
  // pixels (9 a step), on top of the slope and the grain (8).
  EXPECT_LE(LargestStep(out), 9 + 8 + 1);
  const int gx = SeamCutBand(10, w), gy = SeamCutBand(10, h), a = w - gx;
  for (int v = gy; v < out.Height(); ++v) {
    for (int u = gx; u < a; ++u) ASSERT_EQ(out.GetPixel(u, v), ramp.GetPixel(u, v)) << u << ", " << v;
    if (paths.X[size_t(v)] > 0) {
      EXPECT_EQ(out.GetPixel(0, v), ramp.GetPixel(a, v)) << v;
    }
  }
}

TEST(SeamCut, OneThreadAndTwoGiveTheSameResult) {
  const TDIB source = Smooth(301, 203, 8);
  SeamCutParams p;
  p.Band = 23, p.Feather = 2, p.Error = TSeamError::Edges;
  TDIB one, two;
  SeamCutPaths pathsOne, pathsTwo;
  const int threads = WorkerThreads();
  SetWorkerThreads(1);
  ASSERT_TRUE(SeamCut(source, p, one, &pathsOne));
  SetWorkerThreads(2);
  ASSERT_TRUE(SeamCut(source, p, two, &pathsTwo));
  SetWorkerThreads(threads);
  EXPECT_EQ(Difference(one, two), "");
  EXPECT_EQ(pathsOne.X, pathsTwo.X);
  EXPECT_EQ(pathsOne.Y, pathsTwo.Y);
}

TEST(SeamCut, ResultMayBeTheSourceAndGreyPicturesBecome24Bits) {
  TDIB grey(40, 30, 8);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) grey.ScanLine(y)[x] = uint8_t(x * 5 + y);
  TDIB expected;
  ASSERT_TRUE(SeamCut(grey, SeamCutParams{}, expected));
  EXPECT_EQ(expected.BitCount(), 24);
  TDIB same = grey;
  ASSERT_TRUE(SeamCut(same, SeamCutParams{}, same));
  EXPECT_EQ(Difference(same, expected), "");
  EXPECT_EQ(grey.BitCount(), 8);  // the shared original stays as it was
}

}  // namespace
