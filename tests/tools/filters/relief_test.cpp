// The relief operator and kernel, the Relief page, bump and its textures.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../test_pictures.h"
#include "common/fixed.h"
#include "common/parallel.h"
#include "tools/filters/combine.h"
#include "tools/filters/reliefparams.h"

using test_pictures::Difference;
using test_pictures::Noise;

namespace {

TDIB Uniform(int w, int h, TColor c, int bits = 24) {
  TDIB d(w, h, bits);
  d.Fill(c);
  return d;
}

// A 4 x 3 picture whose columns 2 and 3 hold red 100 (green 10), the rest 0.
TDIB Edge() {
  TDIB d(4, 3, 24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) d.SetPixel(x, y, x >= 2 ? RGB(100, 10, 0) : 0);
  return d;
}

}  // namespace

TEST(ReliefKernel, WorkedAngles) {
  const struct {
    int angle, strength;
    int k[9];  // rows dy = -1, 0, 1; columns dx = -1, 0, 1
  } cases[] = {
      {0, 400, {0, 0, 0, 400, 0, -400, 0, 0, 0}},   {90, 400, {0, -400, 0, 0, 0, 0, 0, 400, 0}},
      {180, 400, {0, 0, 0, -400, 0, 400, 0, 0, 0}}, {45, 400, {0, -91, -219, 91, 0, -91, 219, 91, 0}},
      {135, 8, {-4, -2, 0, -2, 0, 2, 0, 2, 4}},
  };
  for (const auto& c : cases) {
    const TReliefKernel k = ReliefKernel(c.angle, c.strength);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(k.K[size_t(i)], c.k[i]) << c.angle << " tap " << i;
  }
}

TEST(ReliefImage, HandCheckedEdge) {
  // Light from the right (angle 0): K(-1, 0) = s, K(1, 0) = -s on red.
  const struct {
    int strength;
    bool wrap, both;
    int out[4];  // the red relief of columns 0..3
  } cases[] = {
      {400, false, false, {128, 0, 0, 128}},       // -40000 clamps to -32768
      {400, true, false, {255, 0, 0, 255}},        // across the wrapped edge
      {1, false, false, {128, 127, 127, 128}},     // -100 >> 8 = -1
      {1, false, true, {128, 128, 128, 128}},      // |-100| >> 8 = 0
      {400, true, true, {255, 255, 255, 255}},     // every edge lit
      {-300, false, false, {128, 245, 245, 128}},  // 30000 >> 8 = 117
  };
  const TDIB src = Edge();
  for (const auto& c : cases) {
    TDIB r;
    ReliefImage(src, r, c.both, c.wrap, kReliefRed, c.strength, 0);
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(r.GetPixel(x, 1), RGB(c.out[x], c.out[x], c.out[x])) << c.strength << " column " << x;
      EXPECT_EQ(r.GetPixel(x, 0), r.GetPixel(x, 2));
    }
  }
  // Gray sums the channels with strength div 3; RGB embosses each channel.
  TDIB r;
  ReliefImage(src, r, false, false, kReliefGray, 5, 0);  // 1 * -110 >> 8
  EXPECT_EQ(r.GetPixel(1, 1), RGB(127, 127, 127));
  ReliefImage(src, r, false, false, kReliefRgb, 3, 0);  // red -300, green -30
  EXPECT_EQ(r.GetPixel(1, 1), RGB(126, 127, 128));
  // 32 bits: the fourth byte comes from the source.
  TDIB a = Uniform(3, 2, RGB(10, 20, 30), 32);
  a.ScanLine(1)[4 * 2 + 3] = 77;
  ReliefImage(a, r, false, true, kReliefGray, 100, 135);
  EXPECT_EQ(r.BitCount(), 32);
  EXPECT_EQ(r.ConstScanLine(1)[4 * 2 + 3], 77);
  EXPECT_EQ(r.ConstScanLine(1)[0], 128);
}

TEST(ReliefImage, UniformGives128AndThreadsAgree) {
  for (int channel : {0, 1, 2, 3, 4, -1, -2})
    for (int angle : {0, 135, 200}) {
      TDIB r;
      ReliefImage(Uniform(9, 5, RGB(200, 10, 90)), r, angle == 200, true, channel, 800, angle);
      EXPECT_EQ(Difference(r, Uniform(9, 5, RGB(128, 128, 128))), "") << channel << " " << angle;
    }
  // One pixel: every neighbour is the pixel itself.
  TDIB r;
  ReliefImage(Uniform(1, 1, RGB(255, 0, 0)), r, false, false, kReliefRed, 800, 45);
  EXPECT_EQ(r.GetPixel(0, 0), RGB(128, 128, 128));

  const TDIB src = Noise(71, 90, 4);
  TDIB one, two;
  SetWorkerThreads(1);
  ReliefImage(src, one, false, true, kReliefRgb, 300, 30);
  SetWorkerThreads(2);
  ReliefImage(src, two, false, true, kReliefRgb, 300, 30);
  SetWorkerThreads(0);
  EXPECT_EQ(Difference(one, two), "");
}

// With wrap-around the relief commutes with shifting the edges.
TEST(ReliefImage, CommutesWithShiftingTheEdges) {
  const TDIB src = Noise(23, 17, 6);
  auto shift = [](const TDIB& p, int dx, int dy) {
    TDIB s(p.Width(), p.Height(), 24);
    for (int y = 0; y < p.Height(); ++y)
      for (int x = 0; x < p.Width(); ++x)
        s.SetPixel((x + dx) % p.Width(), (y + dy) % p.Height(), p.GetPixel(x, y));
    return s;
  };
  for (int channel : {kReliefRed, kReliefGray, kReliefRgb}) {
    TDIB a, b;
    ReliefImage(shift(src, 5, 11), a, channel == kReliefGray, true, channel, 500, 135);
    ReliefImage(src, b, channel == kReliefGray, true, channel, 500, 135);
    EXPECT_EQ(Difference(a, shift(b, 5, 11)), "") << channel;
  }
}

TEST(ReliefPage, CombinesReliefWithTheSource) {
  // Uniform: colours 100 and brightness 0 give the source back; colours 0
  // a flat grey of 2 * 128 - 128 = 128 (+ brightness).
  const TDIB flat = Uniform(6, 4, RGB(30, 150, 240));
  TDIB r;
  ComputeReliefPage(flat, r, true, TReliefSettings{3, 135, 50, 100, 0, false, false});
  EXPECT_EQ(Difference(r, flat), "");
  ComputeReliefPage(flat, r, true, TReliefSettings{3, 135, 50, 0, 10, false, false});
  EXPECT_EQ(r.GetPixel(2, 2), RGB(153, 153, 153));  // 128 + 25
  // Invert negates the strength: the edge of Edge() turns bright.
  ComputeReliefPage(Edge(), r, false, TReliefSettings{0, 0, 50, 0, 0, true, false});
  EXPECT_EQ(r.GetPixel(1, 1), RGB(255, 255, 255));  // relief 255: 2 * 255 - 128, clamped
  ComputeReliefPage(Edge(), r, false, TReliefSettings{0, 0, 50, 0, 0, false, false});
  EXPECT_EQ(r.GetPixel(1, 1), RGB(0, 0, 0));
}

TEST(Bump, TilesAndEmbosses) {
  // 20 x 20 copies of a 4 x 4 texture over 80 x 80: every copy whole.
  const TDIB tex = Noise(4, 4, 8);
  TDIB tiled(80, 80, 24);
  TileTexture(tex, tiled, 20, 20);
  for (int y = 0; y < 80; y += 7)
    for (int x = 0; x < 80; x += 3)
      ASSERT_EQ(tiled.GetPixel(x, y), tex.GetPixel(x % 4, y % 4)) << x << "," << y;
  // 1 x 1 stretches it: corner pixels are the texture's corner.
  TDIB one(8, 8, 24);
  TileTexture(tex, one, 1, 1);
  EXPECT_EQ(one.GetPixel(0, 0), tex.GetPixel(0, 0));

  const TDIB src = Noise(20, 20, 1);
  TDIB r;
  // A uniform texture has no relief: the source stays.
  BumpFilter(src, Uniform(16, 16, RGB(90, 90, 90)), r, TBumpParams{});
  EXPECT_EQ(Difference(r, src), "");
  // Without relief each channel moves by brightness + 4 V (red - 128) / 256.
  TBumpParams p;
  p.Relief = false;
  p.Strength = 50;
  p.Brightness = 10;  // 25 of 256
  BumpFilter(Uniform(5, 5, RGB(100, 0, 250)), Uniform(3, 3, RGB(192, 0, 0)), r, p);
  EXPECT_EQ(r.GetPixel(4, 4), RGB(175, 75, 255));  // (256 v + 6400 + 200 * 64) >> 8
  // A 1 x 1 picture, and textures of other depths, work too.
  BumpFilter(Uniform(1, 1, RGB(1, 2, 3)), Noise(5, 5, 2), r, TBumpParams{});
  EXPECT_EQ(r.GetPixel(0, 0), RGB(1, 2, 3));
  TDIB grey = Uniform(16, 16, RGB(50, 50, 50));
  grey.SetBitCount(8);
  BumpFilter(src, grey, r, TBumpParams{});
  EXPECT_EQ(Difference(r, src), "");
  BumpFilter(src, TDIB(), r, TBumpParams{});
  EXPECT_EQ(Difference(r, src), "");
}

TEST(BumpTextures, SpritesAndBuiltIns) {
  // Half of STAR01 added at the bottom right corner wraps to the top left.
  TDIB d = Uniform(4, 4, RGB(200, 200, 200));
  AddSprite(d, StarSprite(1), 7, -1);               // the same as (3, 3)
  EXPECT_EQ(d.GetPixel(0, 0), RGB(255, 255, 255));  // 200 + 211 div 2, at most 255
  EXPECT_EQ(d.GetPixel(2, 0), RGB(200, 200, 200));
  EXPECT_EQ(d.GetPixel(3, 0), RGB(255, 255, 255));  // 200 + 59
  EXPECT_EQ(d.GetPixel(3, 3), RGB(200, 200, 200));
  const TSprite& star2 = StarSprite(2);
  EXPECT_EQ(star2.At(3, 3), 255);
  EXPECT_EQ(star2.At(0, 3), 76);
  EXPECT_EQ(star2.At(3, 1), 114);
  EXPECT_EQ(star2.At(2, 2), 76);
  EXPECT_EQ(star2.At(1, 1), 0);
  EXPECT_EQ(StarSprite(3).Width, 11);
  EXPECT_EQ(StarSprite(4).Height, 19);
  EXPECT_EQ(StarSprite(4).At(9, 9), 255);

  TRandom random(1);
  for (int kind = 0; kind < kDrawnTextureCount; ++kind) {
    TDIB t;
    DrawBuiltInTexture(kind, t, random);
    EXPECT_EQ(t.Width(), kind == 6 ? 256 : 128) << kind;
    EXPECT_EQ(t.BitCount(), 24);
  }
  TDIB checker;
  DrawBuiltInTexture(0, checker, random);
  EXPECT_NEAR(GetRValue(checker.GetPixel(32, 32)), 160, 1);
  EXPECT_NEAR(GetRValue(checker.GetPixel(96, 32)), 96, 1);
  // The blur wraps: the corners of the four squares meet across the edges.
  EXPECT_EQ(checker.GetPixel(0, 10), checker.GetPixel(64, 74));
  TDIB a, b;
  TRandom r1(5), r2(5);
  DrawBuiltInTexture(6, a, r1);
  DrawBuiltInTexture(6, b, r2);
  EXPECT_EQ(Difference(a, b), "");
  for (int n = 1; n <= 3; ++n) {
    TDIB t;
    ASSERT_TRUE(LoadBumpResource(n, t)) << n;
    EXPECT_EQ(t.Width(), 256);
    EXPECT_EQ(t.Height(), 256);
    EXPECT_EQ(t.BitCount(), 24);
  }
  TDIB kept = Uniform(2, 2, 0);
  EXPECT_FALSE(LoadBumpResource(4, kept));
  EXPECT_FALSE(BuiltInBumpTexture(kBumpPaste, kept, random));
  EXPECT_EQ(kept.Width(), 2);
}

namespace {

// w x h of the given depth, every byte random.
TDIB RandomPicture(int w, int h, int bits, unsigned seed) {
  std::mt19937 rng(seed);
  TDIB d(w, h, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * bits / 8; ++x) d.ScanLine(y)[x] = uint8_t(rng());
  return d;
}

// The first differing pixel byte of two pictures of one depth, or "".
std::string ByteDifference(const TDIB& a, const TDIB& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.BitCount() != b.BitCount())
    return "shapes differ";
  const int n = a.Width() * a.BitCount() / 8;
  for (int y = 0; y < a.Height(); ++y)
    for (int i = 0; i < n; ++i)
      if (a.ConstScanLine(y)[i] != b.ConstScanLine(y)[i])
        return "byte " + std::to_string(i) + " of row " + std::to_string(y) + ": " +
               std::to_string(a.ConstScanLine(y)[i]) + " vs " + std::to_string(b.ConstScanLine(y)[i]);
  return "";
}

// The relief written pixel by pixel from its definition: the 3 x 3 kernel
// sum at every pixel and channel, neighbours wrapped or clamped.
TDIB PlainRelief(const TDIB& src, bool both, bool wrap, int channel, int strength, int angle) {
  const int W = src.Width(), H = src.Height(), bpp = src.BitCount() / 8;
  const bool gray = channel == -1 || channel == 3, rgb = channel == -2 || channel == 4;
  const TReliefKernel k = ReliefKernel(angle, gray ? strength / 3 : strength);
  auto at = [&](int x, int y, int c) {
    x = wrap ? WrapIndex(x, W) : ClampIndex(x, W);
    y = wrap ? WrapIndex(y, H) : ClampIndex(y, H);
    const uint8_t* p = src.ConstScanLine(y) + x * bpp;
    return gray ? p[0] + p[1] + p[2] : rgb ? p[c] : p[std::clamp(channel, 0, 2)];
  };
  TDIB out(W, H, bpp * 8);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < bpp; ++c) {
        uint8_t& o = out.ScanLine(y)[x * bpp + c];
        if (c == 3) {
          o = src.ConstScanLine(y)[x * bpp + 3];
          continue;
        }
        int s = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) s += k.At(dx, dy) * at(x + dx, y + dy, c);
        if (both) s = std::abs(s);
        o = uint8_t(128 + (std::clamp(s, -32768, 32512) >> 8));
      }
  return out;
}

}  // namespace

// Every path of the relief, the Relief page and bump against the plain
// definition, on random pictures of narrow and odd widths.
TEST(ReliefImage, MatchesThePlainDefinition) {
  const int sizes[][2] = {{1, 1}, {2, 3}, {3, 2}, {17, 5}, {70, 4}, {131, 3}};
  for (bool avx2 : {true, false})
    for (const auto& size : sizes)
      for (int bits : {24, 32}) {
        ReliefAllowAvx2 = avx2;
        SCOPED_TRACE(avx2 ? "AVX2 rows" : "plain rows");
        const TDIB src = RandomPicture(size[0], size[1], bits, unsigned(size[0] * bits));
        for (int channel : {0, 1, 2, 3, 4, -1, -2})
          for (int angle : {0, 45, 135, 200, 290})
            for (int strength : {800, -300, 37})
              for (int mode = 0; mode < 4; ++mode) {
                const bool both = mode & 1, wrap = mode & 2;
                TDIB r;
                ReliefImage(src, r, both, wrap, channel, strength, angle);
                ASSERT_EQ(ByteDifference(r, PlainRelief(src, both, wrap, channel, strength, angle)), "")
                    << size[0] << "x" << size[1] << " bits " << bits << " channel " << channel << " angle "
                    << angle << " strength " << strength << " both " << both << " wrap " << wrap;
              }
        if (bits != 24) continue;
        for (int channel = 0; channel <= 4; ++channel)
          for (int mode = 0; mode < 8; ++mode) {
            TReliefSettings s{channel,         45 * mode,      100 - 13 * mode, 15 * mode,
                              30 * mode - 100, bool(mode & 1), bool(mode & 2)};
            const bool wrap = mode & 4;
            const int strength = (s.Invert && !s.BothSides ? -8 : 8) * s.Intensity;
            const TDIB relief =
                PlainRelief(src, s.BothSides, wrap, ReliefChannelCode(channel), strength, s.Angle);
            TDIB want(src.Width(), src.Height(), 24);
            const int colours = s.Colors * 256 / 100, base = 256 * (s.Brightness * 256 / 100) - 32768;
            for (int y = 0; y < src.Height(); ++y)
              for (int i = 0; i < 3 * src.Width(); ++i)
                want.ScanLine(y)[i] = uint8_t(ClampByte(
                    (512 * relief.ConstScanLine(y)[i] + base + colours * (src.ConstScanLine(y)[i] - 128)) >>
                    8));
            TDIB r;
            ComputeReliefPage(src, r, wrap, s);
            ASSERT_EQ(ByteDifference(r, want), "") << size[0] << "x" << size[1] << " page mode " << mode;
          }
        for (int strength : {50, -100, 100, 7}) {
          const TDIB texture = RandomPicture(5, 3, 24, unsigned(strength + 200));
          TBumpParams p;
          p.Strength = strength;
          p.Angle = 37 * (strength + 100) % 360;
          p.RepeatX = 3;
          TDIB tiled(src.Width(), src.Height(), 24);
          TileTexture(texture, tiled, p.RepeatX, p.RepeatY);
          const TDIB relief = PlainRelief(tiled, false, true, kReliefRed, 3 * strength, p.Angle);
          TDIB want(src.Width(), src.Height(), 24);
          for (int y = 0; y < src.Height(); ++y)
            for (int i = 0; i < 3 * src.Width(); ++i)
              want.ScanLine(y)[i] =
                  uint8_t(ClampByte(src.ConstScanLine(y)[i] + 2 * (relief.ConstScanLine(y)[i] - 128)));
          TDIB r;
          BumpFilter(src, texture, r, p);
          ASSERT_EQ(ByteDifference(r, want), "") << size[0] << "x" << size[1] << " bump " << strength;
        }
      }
  ReliefAllowAvx2 = true;
}

TEST(ReliefImage, OneAndTwoThreadsAgree) {
  const TDIB src = RandomPicture(203, 97, 24, 3), texture = RandomPicture(37, 29, 24, 4);
  auto run = [&](int threads) {
    SetWorkerThreads(threads);
    std::vector<TDIB> out(4);
    ReliefImage(src, out[0], false, true, kReliefRgb, 300, 30);
    ComputeReliefPage(src, out[1], true, TReliefSettings{ccGray, 135, 70, 40, -20, false, false});
    ComputeReliefPage(src, out[2], false, TReliefSettings{ccRed, 250, 90, 0, 0, false, true});
    BumpFilter(src, texture, out[3], TBumpParams{});
    SetWorkerThreads(0);
    return out;
  };
  const std::vector<TDIB> one = run(1), two = run(2);
  for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(ByteDifference(one[i], two[i]), "") << i;
}

// Written over their own source the results are the same, across the bands
// the rows are split into and with either thread count.
TEST(ReliefImage, InPlaceMatchesSeparateResult) {
  const TDIB src = RandomPicture(45, 100, 24, 9), texture = RandomPicture(7, 6, 24, 10);
  const TReliefSettings page{ccGray, 60, 80, 30, 10, false, false};
  for (int threads : {1, 2}) {
    SetWorkerThreads(threads);
    for (bool wrap : {false, true}) {
      TDIB want, same = test_pictures::Copy(src);
      ReliefImage(src, want, false, wrap, kReliefRgb, 500, 300);
      ReliefImage(same, same, false, wrap, kReliefRgb, 500, 300);
      EXPECT_EQ(ByteDifference(same, want), "") << threads << " threads, wrap " << wrap;
      same = test_pictures::Copy(src);
      ComputeReliefPage(src, want, wrap, page);
      ComputeReliefPage(same, same, wrap, page);
      EXPECT_EQ(ByteDifference(same, want), "") << threads << " threads, wrap " << wrap;
      // The mosaic's relief: a picture embossed with its own relief.
      want = test_pictures::Copy(src);
      TDIB relief;
      ReliefImage(src, relief, false, true, kReliefGray, 240, 135);
      AddRelief(want, relief, 0, 1, 0);
      same = test_pictures::Copy(src);
      AddReliefOf(same, same, same, false, true, kReliefGray, 240, 135, 1);
      EXPECT_EQ(ByteDifference(same, want), "") << threads << " threads";
    }
    TDIB want, same = test_pictures::Copy(src), shared = src;
    BumpFilter(src, texture, want, TBumpParams{});
    BumpFilter(same, texture, same, TBumpParams{});
    EXPECT_EQ(ByteDifference(same, want), "");
    BumpFilter(src, texture, shared, TBumpParams{});  // shares the source's pixels
    EXPECT_EQ(ByteDifference(shared, want), "");
    EXPECT_EQ(ByteDifference(src, RandomPicture(45, 100, 24, 9)), "");
  }
  SetWorkerThreads(0);
}
