// Add image: the colour key, the placements on the torus, picking, the
// position lists.
#include "tools/color/addimage.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "../test_pictures.h"
#include "common/parallel.h"
#include "tools/seamless/shift.h"

using test_pictures::Filled;
using test_pictures::Noise;
using test_pictures::Same;

namespace {
TColor Grey(int v) { return RGB(v, v, v); }

}  // namespace

// The distance is the sum of the three channel differences from the key. With t the tolerance and
// f the fuzziness as thresholds, the target stays up to t, the added picture is copied from t + f
// on, and between them the two are mixed.
TEST(DrawColorKeyed, DistanceRules) {
  struct Case {
    const char* name;
    TColor add;
    int tolerance, fuzziness;
    TColor expected;  // over a grey-100 target, key black
  } cases[] = {
      {"at t: unchanged", Grey(51), 20, 20, Grey(100)},
      {"below t: unchanged", RGB(0, 20, 130), 20, 20, Grey(100)},
      // keep 306 - 229 = 77, take 229 - 153 = 76, over f = 153:
      // 77 * 100 / 153 + 76 * 76 / 153 = 50 + 37; with 77: 50 + 38.
      {"halfway mixes", RGB(76, 76, 77), 20, 20, RGB(87, 87, 88)},
      {"at t + f: copied", Grey(102), 20, 20, Grey(102)},
      {"far: copied", RGB(255, 255, 255), 20, 20, RGB(255, 255, 255)},
      {"no key: the key colour itself is copied", Grey(0), 0, 0, Grey(0)},
      {"no fuzziness: hard edge at t", Grey(51), 20, 0, Grey(51)},
      {"tolerance 100 draws nothing", RGB(255, 255, 255), 100, 0, Grey(100)},
  };
  for (const Case& c : cases) {
    // The target is larger than the single added pixel, so the check of (0, 1) shows that nothing
    // beside it is touched.
    TDIB target = Filled(3, 2, [](int, int) { return Grey(100); });
    const TDIB add = Filled(1, 1, [&](int, int) { return c.add; });
    DrawColorKeyed(target, add, 1, 1, RGB(0, 0, 0), KeyThreshold(c.tolerance), KeyThreshold(c.fuzziness));
    EXPECT_EQ(target.GetPixel(1, 1), c.expected) << c.name;
    EXPECT_EQ(target.GetPixel(0, 1), Grey(100)) << c.name;
  }
  // 20 percent of 768 is 153.6, cut to 153. 100 percent gives 768, above the largest possible
  // distance of 3 * 255 = 765, which is why tolerance 100 draws nothing.
  EXPECT_EQ(KeyThreshold(20), 153);
  EXPECT_EQ(KeyThreshold(100), 768);
}

TEST(DrawColorKeyed, MatchesThePerPixelRuleForEveryThreshold) {
  const TDIB target = Noise(64, 24, 1), add = Noise(64, 24, 2);
  const TColor key = RGB(90, 160, 30);
  // For this key the largest distance is 165 + 160 + 225 = 550, so t = 765 has to leave the whole
  // target as it was.
  for (int t : {0, 1, 153, 500, 765})
    for (int f = 0; f <= 768; f += (f < 8 || f > 760 ? 1 : 37)) {
      // Drawing goes into a copy because the expected mix needs the target's original pixels.
      TDIB drawn = target;
      DrawColorKeyed(drawn, add, 0, 0, key, t, f);
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 64; ++x) {
          const TColor a = add.GetPixel(x, y), d = target.GetPixel(x, y);
          int dist = 0;
          for (int k = 0; k < 3; ++k) dist += std::abs(int((a >> 8 * k) & 255) - int((key >> 8 * k) & 255));
          TColor expected = d;
          // This test has to come first: with f = 0 it takes every distance from t up, so the
          // divisions by f below are never reached with zero.
          if (dist >= t + f) {
            expected = a;
          } else if (dist >= t) {
            expected = 0;
            for (int k = 0; k < 3; ++k) {
              const int dc = (d >> 8 * k) & 255, ac = (a >> 8 * k) & 255;
              // Each term is divided and cut on its own, and DrawColorKeyed must round the same
              // way. With f = 153, 77 * 100 / 153 + 76 * 76 / 153 is 50 + 37 = 87, while one
              // common division would give 88. The weights add up to f, so a channel cannot pass
              // 255 and spill into the next.
              expected |= TColor((t + f - dist) * dc / f + ac * (dist - t) / f) << 8 * k;
            }
          }
          ASSERT_EQ(drawn.GetPixel(x, y), expected) << "t " << t << " f " << f << " at " << x << "," << y;
        }
    }
}

TEST(DrawColorKeyed, ClipsToTheTargetAndItsOwnTopLeftPart) {
  const TDIB add = Noise(9, 7, 3);
  struct Case {
    // The corners cut the picture at each side or put it wholly outside. At (-7, 0) a picture 9
    // wide would still reach columns 0 and 1, but only its first 6 columns count, so nothing may
    // be drawn.
    int x, y;
  } corners[] = {{0, 0}, {-3, -2}, {2, 1}, {-4, 3}, {-6, -5}, {5, 4}, {-7, 0}, {6, 0}, {0, -6}, {0, 5}};
  for (const Case& c : corners) {
    TDIB target = Filled(6, 5, [](int, int) { return Grey(1); });
    // With both thresholds 0 each pixel is copied, even one of the key colour, so only the
    // clipping decides the result.
    DrawColorKeyed(target, add, c.x, c.y, RGB(0, 0, 0), 0, 0);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        // Only add's top-left 6 x 5 part is used, whatever the corner.
        const int u = x - c.x, v = y - c.y;
        const bool inside = u >= 0 && u < 6 && v >= 0 && v < 5;
        ASSERT_EQ(target.GetPixel(x, y), inside ? add.GetPixel(u, v) : Grey(1))
            << c.x << "," << c.y << " at " << x << "," << y;
      }
  }
}

TEST(AddImage, CopyCrossingTheCornersContinuesOpposite) {
  const int w = 64, h = 48;
  const TDIB source = Filled(w, h, [](int, int) { return Grey(0); });
  const TDIB add = Filled(30, 30, [](int x, int y) { return RGB(x + 100, y + 100, 200); });
  TAddImageParams p;
  // At (54, 38) only 10 columns and 10 rows of the 30 x 30 copy fit. The rest continues at the
  // opposite edges, through further placements at x = 54 - 64 = -10 and y = 38 - 48 = -10.
  p.Positions[0] = {w - 10, h - 10};
  std::vector<TAddPlacement> drawn;
  TDIB result;
  ComputeAddImage(source, add, p, result, &drawn);
  ASSERT_EQ(drawn.size(), 4u);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Undoes the wrap: column 3 gives 3 - 54 = -51, which WrapIndex turns into 13, the added
      // picture's column shown there.
      const int u = WrapIndex(x - (w - 10), w), v = WrapIndex(y - (h - 10), h);
      const TColor expected = u < 30 && v < 30 ? add.GetPixel(u, v) : Grey(0);
      ASSERT_EQ(result.GetPixel(x, y), expected) << x << "," << y;
    }
}

TEST(AddImage, MovingCopiesCommutesWithShiftingTheEdges) {
  const TDIB source = Noise(40, 30, 1);
  const TDIB add = Filled(17, 13, [](int x, int y) { return (x + y) % 4 ? RGB(x * 15, 250, y * 19) : 0; });
  TAddImageParams p;
  p.Number = 6;
  // The copies must keep their index order. In an order by position the offset could carry a copy
  // across an edge and change which of two overlapping copies lies on top.
  p.Sort = TAddSort::None;
  std::mt19937 rng(4);
  RandomizeAddPositions(p, 40, 30, rng);
  TDIB plain;
  ComputeAddImage(source, add, p, plain);
  for (TPoint s : {TPoint{7, 3}, TPoint{-11, 29}, TPoint{39, -1}}) {
    TDIB shifted, moved, expected;
    ShiftImage(source, s.X, s.Y, shifted);
    TAddImageParams q = p;
    // ShiftImage by s moves the contents by -s, so the copies have to move by -s too. Shifting
    // first and adding then equals adding first and shifting the result.
    q.Offset = {-s.X, -s.Y};
    ComputeAddImage(shifted, add, q, moved);
    ShiftImage(plain, s.X, s.Y, expected);
    EXPECT_TRUE(Same(moved, expected)) << s.X << "," << s.Y;
  }
}

TEST(AddImage, NothingToDrawLeavesTheSource) {
  const TDIB source = Noise(20, 10, 2);
  TAddImageParams p;
  p.Number = 0;
  TDIB result;
  ComputeAddImage(source, Noise(5, 5, 3), p, result);
  EXPECT_TRUE(Same(result, source));
  p.Number = 3;
  // Starts with a stale entry to show that the list is cleared even when there is nothing to add.
  std::vector<TAddPlacement> drawn{{1, 1, 1}};
  ComputeAddImage(source, TDIB(), p, result, &drawn);
  EXPECT_TRUE(Same(result, source));
  EXPECT_TRUE(drawn.empty());
}

TEST(AddImage, PlacementOrders) {
  TAddImageParams p;
  p.Number = 2;
  p.Positions[0] = {5, 1};
  p.Positions[1] = {2, 7};
  p.Offset = {10, 10};  // wraps: (15, 11) -> (5, 1), (12, 17) -> (2, 7) on 10 x 10
  using P = TAddPlacement;
  // The third number of a placement is the index of its copy. Each copy gives four placements: its
  // wrapped position and the ones a full width, a full height or both before it. Up sorts by
  // rising y and Down by falling y, with ties by rising x; Left sorts by rising x and Right by
  // falling x, with ties by rising y.
  struct Case {
    TAddSort sort;
    std::vector<P> expected;
  } cases[] = {
      {TAddSort::None,
       {{5, 1, 0}, {-5, 1, 0}, {5, -9, 0}, {-5, -9, 0}, {2, 7, 1}, {-8, 7, 1}, {2, -3, 1}, {-8, -3, 1}}},
      {TAddSort::Up,
       {{-5, -9, 0}, {5, -9, 0}, {-8, -3, 1}, {2, -3, 1}, {-5, 1, 0}, {5, 1, 0}, {-8, 7, 1}, {2, 7, 1}}},
      {TAddSort::Down,
       {{-8, 7, 1}, {2, 7, 1}, {-5, 1, 0}, {5, 1, 0}, {-8, -3, 1}, {2, -3, 1}, {-5, -9, 0}, {5, -9, 0}}},
      {TAddSort::Left,
       {{-8, -3, 1}, {-8, 7, 1}, {-5, -9, 0}, {-5, 1, 0}, {2, -3, 1}, {2, 7, 1}, {5, -9, 0}, {5, 1, 0}}},
      {TAddSort::Right,
       {{5, -9, 0}, {5, 1, 0}, {2, -3, 1}, {2, 7, 1}, {-5, -9, 0}, {-5, 1, 0}, {-8, -3, 1}, {-8, 7, 1}}},
  };
  for (const Case& c : cases) {
    p.Sort = c.sort;
    EXPECT_EQ(AddPlacements(p, 10, 10), c.expected) << int(c.sort);
  }
  // With "upper side visible" the lower copy covers the upper one.
  TAddImageParams q;
  q.Number = 2;
  q.Positions[0] = {3, 5};
  q.Positions[1] = {3, 3};
  q.Sort = TAddSort::Up;
  // Point (4, 6) lies in both 4 x 4 copies, rows 5 to 8 and rows 3 to 6. Picking returns the one
  // drawn last: Up draws copy 1 at y = 3 first, so copy 0 is on top.
  EXPECT_EQ(AddCopyAt(AddPlacements(q, 10, 10), 4, 4, 4, 6), 0);
  q.Sort = TAddSort::Down;
  EXPECT_EQ(AddCopyAt(AddPlacements(q, 10, 10), 4, 4, 4, 6), 1);
  // No placement covers (0, 0), since the nearest ones end at column -4 or row -2, and -1 stands
  // for no copy.
  EXPECT_EQ(AddCopyAt(AddPlacements(q, 10, 10), 4, 4, 0, 0), -1);
  // A copy wrapped past the right edge is found at the left.
  q.Positions[0] = {8, 0};
  q.Number = 1;
  // The copy spans columns 8 to 11, so its placement at 8 - 10 = -2 covers -2 to 1 and holds the
  // point.
  EXPECT_EQ(AddCopyAt(AddPlacements(q, 10, 10), 4, 4, 1, 2), 0);
}

TEST(AddImage, RandomizeKeepsTheFirstCopy) {
  TAddImageParams p;
  p.Positions[0] = {3, 4};
  std::mt19937 rng(1);
  RandomizeAddPositions(p, 50, 20, rng);
  EXPECT_EQ(p.Positions[0], (TPoint{3, 4}));
  bool moved = false;
  for (int i = 1; i < kAddCopies; ++i) {
    EXPECT_TRUE(p.Positions[size_t(i)].X >= 0 && p.Positions[size_t(i)].X < 50);
    EXPECT_TRUE(p.Positions[size_t(i)].Y >= 0 && p.Positions[size_t(i)].Y < 20);
    // A random position may happen to be (0, 0), so it is enough that one copy has left it.
    moved = moved || !(p.Positions[size_t(i)] == TPoint{});
  }
  EXPECT_TRUE(moved);
}

TEST(AddImage, PositionLists) {
  TAddImageParams p;
  int n = -1;
  // A comma joins the two numbers of a pair; a space or a semicolon separates pairs. Formatting
  // writes spaces only, as the next check shows.
  ASSERT_TRUE(ParseAddPositions("1,2 -3,4;5,6", p, &n));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(FormatAddPositions(p, 3), "1,2 -3,4 5,6");
  TAddImageParams q;
  // Without a count all kAddCopies positions are written, so the round trip covers the whole
  // array.
  ASSERT_TRUE(ParseAddPositions(FormatAddPositions(p), q, &n));
  EXPECT_EQ(n, kAddCopies);
  EXPECT_EQ(q.Positions, p.Positions);
  for (const char* bad : {"1", "1,", "1;2", "a,b", "1,2,3", "1,2x", "99999999,1"}) {
    TAddImageParams r;
    // A marker value: a refused list must leave the positions as they were, even when its first
    // pair was readable, as in "1,2,3".
    r.Positions[0] = {9, 9};
    EXPECT_FALSE(ParseAddPositions(bad, r)) << bad;
    EXPECT_EQ(r.Positions[0], (TPoint{9, 9})) << bad;
  }
  std::string many;
  // The loop runs to kAddCopies inclusive, which makes one pair more than the array holds.
  for (int i = 0; i <= kAddCopies; ++i) many += "1,1 ";
  EXPECT_FALSE(ParseAddPositions(many, p));
  ASSERT_TRUE(ParseAddPositions("", p, &n));
  EXPECT_EQ(n, 0);
}

TEST(AddImage, SameOnOneAndTwoThreads) {
  const TDIB source = Noise(200, 150, 5), add = Noise(120, 90, 6);
  TAddImageParams p;
  p.Number = 5;
  p.KeyColor = RGB(128, 128, 128);
  std::mt19937 rng(2);
  // The positions are fixed before either run, so both draw the same copies and only the thread
  // count differs.
  RandomizeAddPositions(p, 200, 150, rng);
  TDIB one, two;
  SetWorkerThreads(1);
  ComputeAddImage(source, add, p, one);
  SetWorkerThreads(2);
  ComputeAddImage(source, add, p, two);
  // The thread count outlives the test, so it is not left at 2 for the tests that follow.
  SetWorkerThreads(0);
  EXPECT_TRUE(Same(one, two));
}

TEST(AddImage, ProgressPerPlacement) {
  TAddImageParams p;
  p.Number = 2;
  std::vector<double> seen;
  TDIB result;
  ComputeAddImage(Noise(8, 8, 1), Noise(3, 3, 2), p, result, nullptr, [&](double f) { seen.push_back(f); });
  // Two copies make eight placements, so progress moves in steps of 1/8 from 0 to 1, and a closing
  // 1 follows. Eighths are exact in binary, which allows comparing the doubles for equality.
  EXPECT_EQ(seen, (std::vector<double>{0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1, 1}));
}
