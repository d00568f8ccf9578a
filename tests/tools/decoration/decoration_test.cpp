#include "tools/decoration/decoration.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/parallel.h"
#include "pictures.h"
#include "tools/seamless/shift.h"

namespace {

using namespace decotest;

TDIB Uniform(int w, int h, TColor c) {
  TDIB d(w, h, 24);
  d.Fill(c);
  return d;
}

int Grey(const TDIB& d, int x, int y) { return int(d.GetPixel(x, y) & 255); }

TDIB Decorated(const TDIB& source, const DecoParams& p, uint64_t seed, int* count = nullptr) {
  TRandom random(seed);
  TDIB out;
  const int n = ComputeDecoration(source, p, random, out);
  if (count) *count = n;
  return out;
}

struct TTorus {
  int w, h;
  int64_t Dist2(const PlacedItem& a, const PlacedItem& b) const {
    const int64_t dx = std::min(std::abs(a.X - b.X), w - std::abs(a.X - b.X));
    const int64_t dy = std::min(std::abs(a.Y - b.Y), h - std::abs(a.Y - b.Y));
    return dx * dx + dy * dy;
  }
};

}  // namespace

// Worked pixels on black in white with full alpha, each hand-computed from
// the tables (falloff, alpha, distance) of its drawing.
TEST(Decoration, DrawingsHitTheirWorkedNumbers) {
  struct Case {
    const char* name;
    std::function<void(TDIB&)> draw;
    int dx, dy, expected;
  };
  const TColor white = RGB(255, 255, 255);
  auto star = [&](TDIB& d) { DrawStarRays(d, 20, 20, 255, white, 0, 10); };
  auto spot = [&](TDIB& d) { DrawSpot(d, 20, 20, false, 255, white, 0, 3); };
  auto faded = [&](TDIB& d) { DrawSpot(d, 20, 20, true, 255, white, 0, 4); };
  auto ring = [&](TDIB& d) { DrawStarCircle(d, 20, 20, 255, white, 3); };
  // Light from straight above (inclination 90 -> 0 from the normal).
  auto drop = [&](TDIB& d) { DrawWaterDrop(d, 20, 20, 255, white, 50, 50, 0, 0, 8); };
  const Case cases[] = {
      // F[0] = 255, w = A[254] = 253: 255 * 253 >> 8.
      {"star centre", star, 0, 0, 252},
      // F[4] = round(255 / 3.6) = 71, (71 * 255) >> 8 = 70, w = 69.
      {"star ray", star, 1, 0, 68},
      {"star ray turned", star, 0, -1, 68},
      // (71 * 71) >> 8 = 19, w = 18.
      {"star diagonal", star, 1, 1, 17},
      {"spot centre", spot, 0, 0, 254},
      // d = 2 is not below R - 1: trunc((3 - 2) * 255) = 255.
      {"spot at R - 1", spot, 2, 0, 254},
      // d = sqrt 5: trunc(0.7639 * 255) = 194.
      {"spot rim", spot, 1, 2, 193},
      {"spot outside", spot, 3, 0, 0},
      // (4 - 2) / 4 * 255 = 127.5 -> 127.
      {"faded spot half way", faded, 2, 0, 126},
      {"faded spot centre", faded, 0, 0, 254},
      {"ring on the radius", ring, 3, 0, 254},
      // e = 3 - sqrt 8 = 0.1716: trunc(0.8284 * 255) = 211.
      {"ring diagonal", ring, 2, 2, 210},
      {"inside the ring", ring, 0, 0, 0},
      // Highlight Hl[0] = 127 + 63 = 190 times 255 >> 8; the darkening of
      // the centre multiplies black.
      {"drop centre", drop, 0, 0, 189},
  };
  for (const Case& c : cases) {
    TDIB d = Uniform(41, 41, 0);
    c.draw(d);
    EXPECT_EQ(Grey(d, 20 + c.dx, 20 + c.dy), c.expected) << c.name;
  }
  // The drop's darkening at its centre: Fo[R] = round(255 / 23) = 11, so
  // grey 100 under a black drop keeps 244 / 256 of itself.
  TDIB grey = Uniform(41, 41, RGB(100, 100, 100));
  DrawWaterDrop(grey, 20, 20, 255, 0, 50, 50, 0, 0, 8);
  EXPECT_EQ(Grey(grey, 20, 20), 95);
  // The second light adds its colour only.
  TDIB black = Uniform(41, 41, 0);
  DrawDropLight(black, 20, 20, RGB(255, 0, 0), 50, 50, 0, 0, 8);
  EXPECT_EQ(black.GetPixel(20, 20), RGB(189, 0, 0));
}

// Drawing on a shifted picture at the shifted place is the shifted drawing:
// items crossing an edge continue at the opposite edge, and a seamless
// picture stays seamless. Also for items larger than the picture.
TEST(Decoration, EveryDrawingWrapsAroundTheEdges) {
  const TColor c = RGB(250, 200, 30);
  const std::function<void(TDIB&, int, int)> draws[] = {
      [&](TDIB& d, int x, int y) { DrawStarRays(d, x, y, 200, c, 700, 40); },
      [&](TDIB& d, int x, int y) { DrawStarCircle(d, x, y, 255, c, 9); },
      [&](TDIB& d, int x, int y) { DrawSpot(d, x, y, false, 255, c, 4, 12); },
      [&](TDIB& d, int x, int y) { DrawSpot(d, x, y, true, 180, c, 5, 12); },
      [&](TDIB& d, int x, int y) { DrawWaterDrop(d, x, y, 230, c, 70, 40, 30, 300, 14); },
      [&](TDIB& d, int x, int y) { DrawDropLight(d, x, y, c, 70, 40, 45, 1000, 14); },
  };
  const TDIB base = Noise(37, 29);
  const struct {
    int x, y, sx, sy;
  } places[] = {{0, 0, 5, 7}, {36, 28, 20, 3}, {3, 15, 30, 27}, {18, 1, -11, -13}};
  int i = 0;
  for (const auto& draw : draws) {
    for (const auto& at : places) {
      TDIB drawn = Copy(base);
      draw(drawn, at.x, at.y);
      TDIB expected;
      ShiftImage(drawn, at.sx, at.sy, expected);
      TDIB shifted;
      ShiftImage(base, at.sx, at.sy, shifted);
      draw(shifted, WrapIndex(at.x - at.sx, 37), WrapIndex(at.y - at.sy, 29));
      EXPECT_TRUE(Same(shifted, expected)) << "drawing " << i << " at " << at.x << "," << at.y;
    }
    ++i;
  }
  // A star longer than the picture is wide and high meets pixels twice; the
  // result still commutes.
  TDIB small = Noise(9, 7);
  TDIB a = Copy(small);
  DrawStarRays(a, 2, 3, 255, c, 100, 25);
  TDIB expected, shifted;
  ShiftImage(a, 4, 2, expected);
  ShiftImage(small, 4, 2, shifted);
  DrawStarRays(shifted, 7, 1, 255, c, 100, 25);
  EXPECT_TRUE(Same(shifted, expected));
}

TEST(Decoration, SameSeedSameDecorationAndTheSequenceContinues) {
  const TDIB source = Noise(64, 48);
  for (int kind : {decoStars, decoWaterDrops, decoSpots}) {
    DecoParams p;
    p.Kind = kind;
    p.InnerMax = 50;
    p.SecondLight = true;
    const TDIB a = Decorated(source, p, 2411), b = Decorated(source, p, 2411);
    EXPECT_TRUE(Same(a, b)) << kind;
    EXPECT_FALSE(Same(a, Decorated(source, p, 2412))) << kind;
    EXPECT_FALSE(Same(a, source)) << kind;
  }
  // Seeding a saved generator and restoring it leaves the program's
  // sequence as if nothing had been drawn.
  TRandom program(99);
  TRandom reference(99);
  reference.Next(1000);
  program.Next(1000);
  {
    TSeededRandomScope scope(program, 2411);
    TDIB out;
    ComputeDecoration(source, DecoParams(), program, out);
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(program.Next(1000000), reference.Next(1000000));
}

TEST(Decoration, PlacementRules) {
  TRandom random(7);
  // Size 0-0 gives radius 5 for every item; Overlapping draws exactly the
  // quantity, one candidate each.
  DecoParams p;
  p.SizeMin = p.SizeMax = 0;
  p.Overlapping = true;
  p.Quantity = 100;
  const auto small = PlaceDecoration(50, 40, p, random);
  ASSERT_EQ(small.size(), 100u);
  for (const PlacedItem& i : small) {
    EXPECT_EQ(i.Radius, 5);
    EXPECT_EQ(i.Inner, 0);
    EXPECT_TRUE(i.X >= 0 && i.X < 50 && i.Y >= 0 && i.Y < 40);
  }
  // Large items on a small picture without overlapping: fewer items, none
  // closer than the radii plus 2, measured across the edges.
  p = DecoParams();
  p.Quantity = 100;
  p.SizeMin = 5;
  p.SizeMax = 30;
  p.InnerMin = 20;
  p.InnerMax = 60;
  for (uint64_t seed : {1, 2, 3}) {
    random.Seed(seed);
    const auto items = PlaceDecoration(160, 120, p, random);
    EXPECT_LT(items.size(), 100u);
    EXPECT_GE(items.size(), 3u);
    const TTorus torus{160, 120};
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_GE(items[i].Radius, 10);
      EXPECT_LE(items[i].Radius, 34);
      EXPECT_GE(items[i].Inner, items[i].Radius * 20 / 100);
      EXPECT_LT(items[i].Inner, items[i].Radius * 60 / 100 + 1);
      for (size_t j = 0; j < i; ++j) {
        const int64_t k = items[i].Radius + items[j].Radius + 2;
        EXPECT_GT(torus.Dist2(items[i], items[j]), k * k) << seed << ": " << i << " and " << j;
      }
    }
  }
  // Ranges given the wrong way round, or beyond the controls, are brought
  // into them instead of failing.
  DecoParams odd;
  odd.SizeMin = 90;
  odd.SizeMax = 10;
  odd.Quantity = 1000;
  odd.Overlapping = true;
  random.Seed(3);
  const auto clamped = PlaceDecoration(30, 30, odd, random);
  EXPECT_EQ(clamped.size(), 100u);
  for (const PlacedItem& i : clamped) EXPECT_EQ(i.Radius, 95);
  EXPECT_TRUE(PlaceDecoration(0, 10, p, random).empty());
}

TEST(Decoration, TransparenceAndBrightness) {
  const TDIB source = Noise(48, 40);
  DecoParams p;
  p.Transparence = 100;
  p.Quantity = 30;
  p.Overlapping = true;
  for (int kind : {decoStars, decoSpots}) {
    p.Kind = kind;
    p.DoubleRay = p.Circle = true;
    EXPECT_TRUE(Same(Decorated(source, p, 5), source)) << kind;
  }
  // Fully transparent drops only add their highlight.
  p.Kind = decoWaterDrops;
  const TDIB drops = Decorated(source, p, 5);
  EXPECT_FALSE(Same(drops, source));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x)
      for (int ch = 0; ch < 3; ++ch)
        ASSERT_GE(drops.ConstScanLine(y)[3 * x + ch], source.ConstScanLine(y)[3 * x + ch]);

  // Stars of the largest radius get the full alpha, smaller ones less,
  // unless "Equal brightness": the centre of a lone white star on black.
  auto centre = [](int sizeMin, int sizeMax, bool equal, int* radius = nullptr) {
    DecoParams s;
    s.Quantity = 1;
    s.SizeMin = sizeMin;
    s.SizeMax = sizeMax;
    s.EqualBrightness = equal;
    TRandom r(11);
    const PlacedItem item = PlaceDecoration(200, 200, s, r).front();
    if (radius) *radius = item.Radius;
    return Grey(Decorated(Uniform(200, 200, 0), s, 11), item.X, item.Y);
  };
  EXPECT_EQ(centre(40, 40, false), 252);  // r = top = 45: alpha 255
  EXPECT_EQ(centre(0, 95, true), 252);
  // Below the top of 100 the alpha is r * 255 / 100, and the centre weight
  // (alpha * 254) >> 8.
  int r = 0;
  const int faint = centre(0, 95, false, &r);
  ASSERT_LT(r, 100);
  EXPECT_EQ(faint, (255 * ((r * 255 / 100 * 254) >> 8)) >> 8);
  EXPECT_LT(faint, 252);
}

TEST(Decoration, SameResultOnOneOrTwoThreads) {
  const TDIB source = Noise(120, 30);
  for (int kind : {decoStars, decoWaterDrops, decoSpots}) {
    DecoParams p;
    p.Kind = kind;
    p.Quantity = 40;
    p.SizeMin = 10;
    p.SizeMax = 100;  // squares taller than the picture, too
    p.Overlapping = true;
    p.DoubleRay = p.Circle = p.SecondLight = true;
    SetWorkerThreads(1);
    const TDIB one = Decorated(source, p, 77);
    SetWorkerThreads(2);
    const TDIB two = Decorated(source, p, 77);
    SetWorkerThreads(0);
    EXPECT_TRUE(Same(one, two)) << kind;
  }
}

TEST(Decoration, EmptyAndTinyPictures) {
  TDIB out = Uniform(3, 3, 0);
  TRandom r(1);
  EXPECT_EQ(ComputeDecoration(TDIB(), DecoParams(), r, out), 0);
  EXPECT_TRUE(out.Empty());
  for (int kind : {decoStars, decoWaterDrops, decoSpots}) {
    DecoParams p;
    p.Kind = kind;
    p.SizeMin = p.SizeMax = 100;
    int n = 0;
    const TDIB one = Decorated(Noise(1, 1), p, 3, &n);
    EXPECT_EQ(one.Width(), 1);
    EXPECT_EQ(n, 1) << "a second item always touches the first on a 1 x 1 picture";
  }
}
