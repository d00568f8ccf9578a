#include "tools/seamless/geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/parallel.h"
#include "image/dib.h"

namespace {

// Pixel (x, y) as red | green << 8 | blue << 16.
TDIB Picture(int w, int h, const std::vector<uint32_t>& pixels) {
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.SetPixel(x, y, pixels[size_t(y) * w + x]);
  return d;
}

TDIB RandomPicture(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = d.ScanLine(y);
    for (int i = 0; i < 3 * w; ++i) row[i] = uint8_t(rng());
  }
  return d;
}

// Exact comparison of size and pixel bytes (padding excluded).
::testing::AssertionResult SamePixels(const TDIB& a, const TDIB& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return ::testing::AssertionFailure()
           << a.Width() << "x" << a.Height() << " vs " << b.Width() << "x" << b.Height();
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << "): " << std::hex
                                             << a.GetPixel(x, y) << " vs " << b.GetPixel(x, y);
  return ::testing::AssertionSuccess();
}

// The seamless rotation walk exactly as written down, one pixel at a time
// with the remainder sums, to hold the optimised version to.
TDIB ReferenceSeamlessRotate(const TDIB& t, int code) {
  static const int kVec[4][2] = {{1, 1}, {2, 1}, {3, 1}, {3, 2}};
  const int64_t c = kVec[code / 2][0], b = kVec[code / 2][1];
  const int64_t W = t.Width(), H = t.Height();
  int e, f;
  SeamlessRotationSize(int(W), int(H), code, e, f);
  const int64_t E = e, F = f;
  const int64_t AXc = c * W * 256, AYc = b * H * 256, AXr = b * W * 256, AYr = c * H * 256;
  const int64_t qXc = AXc / E, rXc = AXc % E, qYc = AYc / E, rYc = AYc % E;
  const int64_t qXr = AXr / F, rXr = AXr % F, qYr = AYr / F, rYr = AYr % F;
  int64_t colX = 0, colY = 0, sXc = 0, sYc = 0, rowX = AXr, rowY = 0, sXr = 0, sYr = 0;
  auto T = [&](int64_t x, int64_t y, int k) {
    return int64_t((t.GetPixel(int(x), int(y)) >> (8 * k)) & 255);
  };
  TDIB out(e, f, 24);
  for (int64_t y = 0; y < F; ++y) {
    for (int64_t x = 0; x < E; ++x) {
      const int64_t px = ((colX + rowX) % (W * 256) + W * 256) % (W * 256);
      const int64_t py = ((colY + rowY) % (H * 256) + H * 256) % (H * 256);
      const int64_t x0 = px / 256, y0 = py / 256, fx = px % 256, fy = py % 256;
      const int64_t x1 = x0 + 1 == W ? 0 : x0 + 1, y1 = y0 + 1 == H ? 0 : y0 + 1;
      uint32_t v = 0;
      for (int k = 0; k < 3; ++k) {
        const int64_t s = ((256 - fx) * (256 - fy) * T(x0, y0, k) + fx * (256 - fy) * T(x1, y0, k) +
                           (256 - fx) * fy * T(x0, y1, k) + fx * fy * T(x1, y1, k)) /
                          65536;
        v |= uint32_t(s) << (8 * k);
      }
      out.SetPixel(int(x), int(y), v);
      colX += qXc, sXc += rXc;
      if (sXc > E) colX += 1, sXc -= E;
      colY += qYc, sYc += rYc;
      if (sYc > E) colY += 1, sYc -= E;
      colX %= W * 256, colY %= H * 256;
    }
    rowX -= qXr, sXr += rXr;
    if (sXr > F) rowX -= 1, sXr -= F;
    rowY += qYr, sYr += rYr;
    if (sYr > F) rowY += 1, sYr -= F;
  }
  return out;
}

}  // namespace

TEST(Geometry, FlipsAndHalfTurnOnSmallPicture) {
  // 3 x 2: a b c / d e f
  const TDIB src = Picture(3, 2, {1, 2, 3, 4, 5, 6});
  TDIB r;
  ASSERT_TRUE(FlipHorizontal(src, r));
  EXPECT_TRUE(SamePixels(r, Picture(3, 2, {3, 2, 1, 6, 5, 4})));
  ASSERT_TRUE(FlipVertical(src, r));
  EXPECT_TRUE(SamePixels(r, Picture(3, 2, {4, 5, 6, 1, 2, 3})));
  ASSERT_TRUE(TurnHalf(src, r));
  EXPECT_TRUE(SamePixels(r, Picture(3, 2, {6, 5, 4, 3, 2, 1})));
}

TEST(Geometry, QuarterTurnsOnThreeByTwo) {
  // a b c     clockwise: d a     counterclockwise: c f
  // d e f                e b                       b e
  //                      f c                       a d
  const TDIB src = Picture(3, 2, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
  TDIB r;
  ASSERT_TRUE(TurnClockwise(src, r));
  EXPECT_TRUE(SamePixels(r, Picture(2, 3, {0x40, 0x10, 0x50, 0x20, 0x60, 0x30})));
  ASSERT_TRUE(TurnCounterclockwise(src, r));
  EXPECT_TRUE(SamePixels(r, Picture(2, 3, {0x30, 0x60, 0x20, 0x50, 0x10, 0x40})));
}

TEST(Geometry, InvariantsOnOddSizes) {
  // Sizes across the turn's block size and the flip's four-pixel step.
  for (auto [w, h] : {std::pair{1, 1}, {1, 7}, {5, 1}, {33, 65}, {67, 31}, {130, 70}, {260, 131}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const TDIB src = RandomPicture(w, h, unsigned(w * 1000 + h));
    TDIB a, b;
    FlipHorizontal(src, a);
    FlipHorizontal(a, b);
    EXPECT_TRUE(SamePixels(b, src));
    FlipVertical(src, a);
    FlipVertical(a, b);
    EXPECT_TRUE(SamePixels(b, src));
    // Counterclockwise then clockwise restores; four turns are the identity.
    TurnCounterclockwise(src, a);
    TurnClockwise(a, b);
    EXPECT_TRUE(SamePixels(b, src));
    TDIB t = src;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(TransformImage(t, kTurnClockwise));
    EXPECT_TRUE(SamePixels(t, src));
    // Two quarter turns are a half turn, which is both flips.
    TurnClockwise(src, a);
    TurnClockwise(a, b);
    TurnHalf(src, a);
    EXPECT_TRUE(SamePixels(a, b));
    FlipHorizontal(src, a);
    FlipVertical(a, b);
    TurnHalf(src, a);
    EXPECT_TRUE(SamePixels(a, b));
    // Pixel mapping of the clockwise turn, checked directly.
    TurnClockwise(src, a);
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.GetPixel(x, y), src.GetPixel(y, h - 1 - x));
  }
}

// Every instruction level moves the same bytes, on sizes with full and
// partial blocks of the vector code (128 pixels) and odd row ends.
TEST(Geometry, InstructionLevelsAgree) {
  const TDIB src = RandomPicture(301, 259, 17);
  for (int code = kFlipHorizontal; code <= kTurnCounterclockwise; ++code) {
    TDIB expected = src;
    SetGeometryInstructionLevel(0);
    ASSERT_TRUE(TransformImage(expected, code));
    for (int level = 1; level <= 3; ++level) {
      SetGeometryInstructionLevel(level);
      TDIB r = src;
      ASSERT_TRUE(TransformImage(r, code));
      EXPECT_TRUE(SamePixels(r, expected)) << "code " << code << " level " << level;
    }
  }
  SetGeometryInstructionLevel(3);
  TDIB r;
  TurnCounterclockwise(src, r);
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) ASSERT_EQ(r.GetPixel(x, y), src.GetPixel(300 - y, x));
}

TEST(Geometry, InPlaceLeavesSharedCopyUntouched) {
  const TDIB src = RandomPicture(9, 4, 3);
  TDIB keep = src;  // as an undo step keeps the picture
  TDIB doc = src;
  ASSERT_TRUE(TransformImage(doc, kTurnClockwise));
  EXPECT_EQ(doc.Width(), 4);
  EXPECT_EQ(doc.Height(), 9);
  EXPECT_TRUE(SamePixels(keep, src));
  EXPECT_FALSE(TransformImage(doc, 7));
  TDIB empty;
  EXPECT_FALSE(TransformImage(empty, kFlipHorizontal));
  EXPECT_TRUE(empty.Empty());
}

// A picture nobody else holds is rewritten where it lies; a shared one gets
// a new block. Both, on one thread and on two, give the same pixels (odd
// sizes cover the middle row and pixel of the in-place swaps, and rows
// longer than the swap's stack piece).
TEST(Geometry, InPlaceAndCopyAgreeOnEveryThreadCount) {
  for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {7, 5}, {1100, 37}, {64, 130}}) {
    const TDIB src = RandomPicture(w, h, unsigned(w + 7 * h));
    for (int code = kFlipHorizontal; code <= kTiltRight; ++code) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " code " << code);
      SetWorkerThreads(1);
      TDIB expected = src;  // shared with src: written into a new block
      ASSERT_TRUE(TransformImage(expected, code));
      for (int threads : {1, 2}) {
        SetWorkerThreads(threads);
        TDIB alone = RandomPicture(w, h, unsigned(w + 7 * h));  // held by nobody else
        const uint8_t* block = alone.ConstBits();
        ASSERT_TRUE(TransformImage(alone, code));
        EXPECT_TRUE(SamePixels(alone, expected)) << threads << " threads";
        if (code != kTurnClockwise && code != kTurnCounterclockwise) {
          EXPECT_EQ(alone.ConstBits(), block);
        }
        TDIB shared = src;
        ASSERT_TRUE(TransformImage(shared, code));
        EXPECT_TRUE(SamePixels(shared, expected)) << threads << " threads";
      }
    }
  }
  SetWorkerThreads(0);
}

TEST(Geometry, TiltRowsAndWeights) {
  // 256 x 256: row 0 unchanged by both; with "&Right" row 128 moves left by
  // exactly 128 pixels (s = 128 * 256 * 256 / 256, d = 0).
  const TDIB src = RandomPicture(256, 256, 7);
  TDIB right, left;
  ASSERT_TRUE(Tilt(src, true, right));
  ASSERT_TRUE(Tilt(src, false, left));
  for (int x = 0; x < 256; ++x) {
    ASSERT_EQ(right.GetPixel(x, 0), src.GetPixel(x, 0));
    ASSERT_EQ(left.GetPixel(x, 0), src.GetPixel(x, 0));
    ASSERT_EQ(right.GetPixel(x, 128), src.GetPixel((x + 128) % 256, 128));
    // "&Left": s = 256 * 128 * 256 / 256, the same shift from the other side.
    ASSERT_EQ(left.GetPixel(x, 128), src.GetPixel((x + 128) % 256, 128));
  }
}

TEST(Geometry, TiltInterpolatesByTheFraction) {
  // 4 x 3, "&Right": row 1 has s = 1 * 4 * 256 / 3 = 341, k = 1, d = 85;
  // row 2 s = 682, k = 2, d = 170. "&Left" row 1: s = 4 * 2 * 256 / 3 = 682.
  const TDIB src = Picture(4, 3, {0, 0, 0, 0, 0, 30, 60, 90, 10, 20, 40, 200});
  TDIB r;
  ASSERT_TRUE(Tilt(src, true, r));
  auto mix = [](int a, int b, int d) { return uint32_t(((256 - d) * a + d * b) / 256); };
  const int row1[4] = {0, 30, 60, 90}, row2[4] = {10, 20, 40, 200};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(r.GetPixel(x, 1) & 255, mix(row1[(1 + x) % 4], row1[(2 + x) % 4], 85)) << x;
    EXPECT_EQ(r.GetPixel(x, 2) & 255, mix(row2[(2 + x) % 4], row2[(3 + x) % 4], 170)) << x;
  }
  ASSERT_TRUE(Tilt(src, false, r));
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(r.GetPixel(x, 1) & 255, mix(row1[(2 + x) % 4], row1[(3 + x) % 4], 170));
}

TEST(Geometry, SeamlessRotationSizesAndChecks) {
  struct Case {
    int code, w, h, e, f;
  };
  for (const Case& c :
       {Case{0, 100, 100, 100, 100}, Case{1, 100, 100, 141, 141}, Case{3, 100, 50, 224, 112},
        Case{5, 10, 10, 32, 32}, Case{7, 100, 100, 361, 361}, Case{1, 1500, 1500, 2121, 2121}}) {
    int e = 0, f = 0;
    ASSERT_TRUE(SeamlessRotationSize(c.w, c.h, c.code, e, f));
    EXPECT_EQ(e, c.e) << c.code;
    EXPECT_EQ(f, c.f) << c.code;
  }
  int e, f;
  EXPECT_FALSE(SeamlessRotationSize(10, 10, 8, e, f));
  EXPECT_FALSE(SeamlessRotationSize(10, 10, -1, e, f));

  // "45° seamless 141%" on 1500 x 1500 is refused; "45° seamless 100%" runs.
  TDIB big(1500, 1500, 24);
  EXPECT_TRUE(CheckSeamlessRotation(big, 1).TooLarge);
  EXPECT_FALSE(CheckSeamlessRotation(big, 0).TooLarge);
  EXPECT_FALSE(CheckSeamlessRotation(big, 0).NotSquare);
  TDIB wide(30, 20, 24);
  EXPECT_TRUE(CheckSeamlessRotation(wide, 2).NotSquare);
  EXPECT_TRUE(CheckSeamlessRotation(TDIB(), 2).NoImage);
  EXPECT_EQ(std::string(kSeamlessNotSquareQuestion),
            "The image is not an exact square, so some distortion will occur.\nContinue?");
}

// The optimised walk (column and row positions precomputed, tiles, whole-
// pixel fast path) against the walk as written, for every code on square and
// non-square pictures.
TEST(Geometry, SeamlessRotationMatchesTheWalk) {
  for (auto [w, h] : {std::pair{16, 16}, {13, 13}, {24, 9}, {7, 20}, {70, 70}, {1, 1}, {2, 3}}) {
    const TDIB src = RandomPicture(w, h, unsigned(w * 31 + h));
    for (int code = 0; code < kSeamlessRotationCount; ++code) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " code " << code);
      TDIB r;
      ASSERT_TRUE(SeamlessRotate(src, code, r));
      EXPECT_TRUE(SamePixels(r, ReferenceSeamlessRotate(src, code)));
    }
  }
}

// The vector walks (eight and sixteen pixels at a time, straight from the
// rows) and the scalar one, on one thread and on two, over sizes with many
// tiles and row ends at every offset of the vector steps.
TEST(Geometry, SeamlessRotationSameOnEveryPathAndThreadCount) {
  for (auto [w, h] : {std::pair{150, 90}, {129, 129}, {61, 203}}) {
    const TDIB src = RandomPicture(w, h, unsigned(w * 5 + h));
    for (int code = 0; code < kSeamlessRotationCount; ++code) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " code " << code);
      SetGeometryInstructionLevel(0);
      SetWorkerThreads(1);
      TDIB expected;
      ASSERT_TRUE(SeamlessRotate(src, code, expected));
      for (int level : {2, 3})
        for (int threads : {1, 2}) {
          SetGeometryInstructionLevel(level);
          SetWorkerThreads(threads);
          TDIB r;
          ASSERT_TRUE(SeamlessRotate(src, code, r));
          EXPECT_TRUE(SamePixels(r, expected)) << "level " << level << ", " << threads << " threads";
        }
    }
  }
  SetWorkerThreads(0);
  // A source above the size where the vector walk starts to prefetch, a
  // whole-pixel code and one between pixels.
  const TDIB large = RandomPicture(900, 900, 3);
  for (int code : {1, 6}) {
    TDIB expected, r;
    SetGeometryInstructionLevel(0);
    ASSERT_TRUE(SeamlessRotate(large, code, expected));
    SetGeometryInstructionLevel(3);
    ASSERT_TRUE(SeamlessRotate(large, code, r));
    EXPECT_TRUE(SamePixels(r, expected)) << "code " << code;
  }
  // And the plain walk once at a size with whole tiles and partial ones.
  const TDIB src = RandomPicture(100, 77, 9);
  TDIB r;
  ASSERT_TRUE(SeamlessRotate(src, 5, r));
  EXPECT_TRUE(SamePixels(r, ReferenceSeamlessRotate(src, 5)));
}

TEST(Geometry, SeamlessRotationOfSquareIsLatticeMap) {
  // Same-size codes on a square picture walk on whole pixels:
  // out(x, y) = in((c x - b y) mod W, (b x + c y) mod H).
  const int n = 20;
  const TDIB src = RandomPicture(n, n, 11);
  const int vec[4][2] = {{1, 1}, {2, 1}, {3, 1}, {3, 2}};
  for (int code = 0; code < 8; code += 2) {
    const int c = vec[code / 2][0], b = vec[code / 2][1];
    TDIB r;
    ASSERT_TRUE(SeamlessRotate(src, code, r));
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const int sx = ((c * x - b * y) % n + n) % n, sy = (b * x + c * y) % n;
        ASSERT_EQ(r.GetPixel(x, y), src.GetPixel(sx, sy)) << code << " " << x << "," << y;
      }
  }
}

TEST(Geometry, SeamlessRotationKeepsUniformColour) {
  // Weights sum to 65536, so a uniform picture stays that colour everywhere.
  TDIB src(37, 23, 24);
  src.Fill(0x00C08040);
  for (int code = 0; code < kSeamlessRotationCount; ++code) {
    TDIB r;
    ASSERT_TRUE(SeamlessRotate(src, code, r));
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x) ASSERT_EQ(r.GetPixel(x, y), 0x00C08040u) << code;
  }
}

TEST(Geometry, SeamlessRotationOfSeamlessPictureIsSeamless) {
  // A picture made of a repeated tile: the same-size rotations of a square
  // repeat with the tile's period in both directions, so a tile cut from the
  // result is seamless.
  const int n = 24, p = 6;
  const TDIB tile = RandomPicture(p, p, 5);
  TDIB src(n, n, 24);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) src.SetPixel(x, y, tile.GetPixel(x % p, y % p));
  for (int code = 0; code < 8; code += 2) {
    TDIB r;
    ASSERT_TRUE(SeamlessRotate(src, code, r));
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        ASSERT_EQ(r.GetPixel(x, y), r.GetPixel((x + p) % n, y)) << code;
        ASSERT_EQ(r.GetPixel(x, y), r.GetPixel(x, (y + p) % n)) << code;
      }
  }
}

TEST(Geometry, SeamlessRotationInPlaceAndEmpty) {
  const TDIB src = RandomPicture(10, 10, 2);
  TDIB doc = src, expected;
  SeamlessRotate(src, 3, expected);
  ASSERT_TRUE(SeamlessRotate(doc, 3, doc));
  EXPECT_TRUE(SamePixels(doc, expected));
  EXPECT_EQ(doc.Width(), 22);
  TDIB empty, r = src;
  EXPECT_FALSE(SeamlessRotate(empty, 0, r));
  EXPECT_TRUE(SamePixels(r, src));
  EXPECT_FALSE(SeamlessRotate(src, 8, r));
}

TEST(Geometry, CaleidoscopeMirrorsQuarters) {
  // a b        a b b a
  // c d   ->   c d d c
  //            c d d c
  //            a b b a
  const TDIB src = Picture(2, 2, {1, 2, 3, 4});
  TDIB r;
  ASSERT_TRUE(Caleidoscope(src, r));
  EXPECT_TRUE(SamePixels(r, Picture(4, 4, {1, 2, 2, 1, 3, 4, 4, 3, 3, 4, 4, 3, 1, 2, 2, 1})));

  const TDIB odd = RandomPicture(7, 5, 9);
  ASSERT_TRUE(Caleidoscope(odd, r));
  ASSERT_EQ(r.Width(), 14);
  ASSERT_EQ(r.Height(), 10);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const uint32_t v = odd.GetPixel(x, y);
      ASSERT_EQ(r.GetPixel(x, y), v);
      ASSERT_EQ(r.GetPixel(13 - x, y), v);
      ASSERT_EQ(r.GetPixel(x, 9 - y), v);
      ASSERT_EQ(r.GetPixel(13 - x, 9 - y), v);
    }
}

TEST(Geometry, CaleidoscopeLimit) {
  EXPECT_TRUE(CaleidoscopeAllowed(1000, 1000));
  EXPECT_FALSE(CaleidoscopeAllowed(1001, 10));
  EXPECT_FALSE(CaleidoscopeAllowed(10, 1001));
  EXPECT_FALSE(CaleidoscopeAllowed(0, 10));
  TDIB src(1000, 1000, 24), r;
  src.Fill(0x123456);
  ASSERT_TRUE(Caleidoscope(src, r));
  EXPECT_EQ(r.Width(), 2000);
  EXPECT_EQ(r.Height(), 2000);
  EXPECT_EQ(r.GetPixel(1999, 1999), 0x123456u);
}

TEST(Geometry, OtherBitCountsAreConverted) {
  TDIB grey(3, 1, 8);
  uint8_t* row = grey.ScanLine(0);
  row[0] = 10, row[1] = 20, row[2] = 30;
  TDIB r;
  ASSERT_TRUE(FlipHorizontal(grey, r));
  EXPECT_EQ(r.BitCount(), 24);
  EXPECT_EQ(r.GetPixel(0, 0), 30u * 0x010101);
  EXPECT_EQ(grey.BitCount(), 8);  // the source stays as it was
}
