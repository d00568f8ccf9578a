// The pixel combiners: worked values per channel, offsets and clipping, the
// 32-bit form of CombineRelief.
#include "tools/filters/combine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

TDIB Filled(int w, int h, int bits, TColor c) {
  TDIB d(w, h, bits);
  d.Fill(c);
  return d;
}

// The red byte of (x, y) in a 24-bit picture.
int Red(const TDIB& d, int x, int y) { return GetRValue(d.GetPixel(x, y)); }

}  // namespace

TEST(MixImages, WeightsAndOffsets) {
  const struct {
    int dest, src, t, expected;
  } cases[] = {
      {200, 100, 4096, 200},                       // keeps dest
      {200, 100, 0, 100},                          // copies src
      {200, 100, 2048, 150}, {255, 0, 4095, 254},  // (4095 * 255) >> 12
      {10, 250, 1229, 177},                        // transparence 70: t = 30 * 4096 / 100
      {0, 255, 9999, 0},                           // t beyond 4096 counts as 4096
  };
  for (auto c : cases) {
    TDIB d = Filled(3, 2, 24, RGB(c.dest, c.dest, c.dest));
    const TDIB s = Filled(3, 2, 24, RGB(c.src, c.src, c.src));
    MixImages(d, s, 0, c.t, 0);
    EXPECT_EQ(Red(d, 2, 1), c.expected) << c.dest << " " << c.src << " " << c.t;
  }
  // Offsets: the 2x2 source lands at (3, 1) of a 5x3 picture and is cut at
  // its right edge; a source entirely outside changes nothing.
  TDIB d = Filled(5, 3, 24, 0);
  const TDIB s = Filled(4, 2, 24, RGB(255, 255, 255));
  MixImages(d, s, 3, 0, 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Red(d, x, y), x >= 3 && y >= 1 ? 255 : 0) << x << "," << y;
  MixImages(d, s, -10, 0, 0);
  MixImages(d, s, 0, 0, 7);
  EXPECT_EQ(Red(d, 0, 0), 0);
}

TEST(AddRelief, ShiftsTheDifferenceFromGrey) {
  const struct {
    int dest, relief, shift, expected;
  } cases[] = {
      {100, 128, 1, 100}, {100, 140, 1, 124}, {100, 60, 1, 0}, {200, 200, 1, 255}, {100, 129, 0, 101}};
  for (auto c : cases) {
    TDIB d = Filled(2, 2, 24, RGB(c.dest, c.dest, c.dest));
    AddRelief(d, Filled(2, 2, 24, RGB(c.relief, c.relief, c.relief)), 0, c.shift, 0);
    EXPECT_EQ(Red(d, 1, 1), c.expected) << c.dest << " " << c.relief;
  }
}

TEST(CombineRelief, WorkedValuesAndLimits) {
  // (512 R + 256 b + colours (C - 128) - 32768) >> 8
  const struct {
    int r, c, colours, brightness, expected;
  } cases[] = {
      {128, 128, 256, 0, 128},                            // 32768
      {128, 200, 256, 0, 200},                            // 51200
      {0, 0, 256, 0, 0},                                  // -65536: below 0
      {0, 128, 0, 127, 0},                                // -256: still below 0
      {191, 128, 0, 0, 254},                              // 65024
      {192, 128, 0, 0, 255},                              // 65536: 65281 and beyond
      {255, 255, 256, 10, 255}, {100, 50, 100, -20, 21},  // 51200 - 5120 - 7800 - 32768 = 5512
  };
  for (auto c : cases) {
    TDIB first = Filled(2, 1, 24, RGB(c.r, c.r, c.r));
    CombineRelief(first, Filled(2, 1, 24, RGB(c.c, c.c, c.c)), 0, c.colours, c.brightness, 0);
    EXPECT_EQ(Red(first, 1, 0), c.expected) << c.r << " " << c.c;
  }
  // 32 bits: the relief comes from the second picture, the colour from the
  // first, and the first keeps its fourth byte.
  TDIB texture = Filled(2, 2, 32, RGB(200, 200, 200));
  texture.ScanLine(0)[3] = 77;
  CombineRelief(texture, Filled(2, 2, 32, RGB(128, 128, 128)), 0, 256, 0, 0);
  EXPECT_EQ(texture.ScanLine(0)[0], 200);
  EXPECT_EQ(texture.ScanLine(0)[3], 77);
  // Mixed depths change nothing.
  TDIB mixed = Filled(2, 2, 24, RGB(9, 9, 9));
  CombineRelief(mixed, Filled(2, 2, 32, 0), 0, 256, 0, 0);
  EXPECT_EQ(Red(mixed, 0, 0), 9);
}

TEST(AddTextureChannel, TakesOneByteOfTheTexture) {
  TDIB d = Filled(2, 2, 24, RGB(100, 100, 100));
  // Texture pixel bytes in memory: blue 10, green 128, red 250.
  const TDIB texture = Filled(2, 2, 24, RGB(250, 128, 10));
  TDIB green = d, blue = d;
  green.MakeUnique(), blue.MakeUnique();
  AddTextureChannel(green, texture, 0, 256, 0, 1, 0);
  AddTextureChannel(blue, texture, 0, 128, 5, 0, 0);
  EXPECT_EQ(Red(green, 0, 0), 100);                // texture 128: no change
  EXPECT_EQ(Red(blue, 0, 0), 46);                  // (25600 + 1280 + 128 * (10 - 128)) >> 8
  AddTextureChannel(d, texture, 0, 256, 0, 3, 0);  // no such byte
  EXPECT_EQ(Red(d, 1, 1), 100);
}

// The rows against their formulas, in place and not, over the limits of the
// fast forms and row lengths around their steps, fast rows on and off.
TEST(CombineRows, MatchTheirFormulas) {
  std::mt19937 rng(7);
  for (bool avx2 : {true, false}) {
    ReliefAllowAvx2 = avx2;
    for (int n : {1, 31, 32, 33, 95, 200}) {
      const size_t count = size_t(n);
      std::vector<uint8_t> a(count), b(count), out(count);
      for (int i = 0; i < n; ++i) a[size_t(i)] = uint8_t(rng()), b[size_t(i)] = uint8_t(rng());
      a[0] = 0, b[0] = 255;
      for (int shift = 0; shift <= 8; ++shift) {
        AddReliefRow(out.data(), a.data(), b.data(), n, shift);
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(out[size_t(i)], std::clamp(a[size_t(i)] + (b[size_t(i)] - 128) * (1 << shift), 0, 255))
              << avx2 << " n " << n << " shift " << shift << " at " << i;
      }
      for (int colours : {-65536, -32768, -32767, -1, 0, 100, 256, 32767, 32768, 65536})
        for (int brightness : {-65536, -14872, -14871, -100, 0, 127, 128, 15128, 15129, 65536}) {
          std::vector<uint8_t> inPlace = a;
          CombineReliefRow(out.data(), a.data(), b.data(), n, colours, brightness);
          CombineReliefRow(inPlace.data(), inPlace.data(), b.data(), n, colours, brightness);
          for (int i = 0; i < n; ++i) {
            const int64_t v = (512 * a[size_t(i)] + 256 * int64_t(brightness) - 32768 +
                               int64_t(colours) * (b[size_t(i)] - 128)) >>
                              8;
            ASSERT_EQ(out[size_t(i)], std::clamp<int64_t>(v, 0, 255))
                << avx2 << " n " << n << " colours " << colours << " brightness " << brightness << " at "
                << i;
            ASSERT_EQ(inPlace[size_t(i)], out[size_t(i)]);
          }
        }
    }
  }
  ReliefAllowAvx2 = true;
}
