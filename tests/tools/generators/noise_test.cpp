#include "tools/generators/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/parallel.h"

namespace {

TEST(NoiseHash, WorkedValues) {
  EXPECT_EQ(NoiseHash(0, 0), 56589);  // c = 0: -8947 mod 65536
  // n = x + 57 y wraps at 32 bits and only its low 16 bits count.
  EXPECT_EQ(NoiseHash(57, 0), NoiseHash(0, 1));
  EXPECT_EQ(NoiseHash(65536, 0), NoiseHash(0, 0));
  EXPECT_EQ(NoiseHash(-1, 0), NoiseHash(65535, 0));
  // c = 1: 1 * (15731 + 2789) - 8947 = 9573.
  EXPECT_EQ(NoiseHash(1, 0), 9573);
  // c = 2: 2 * (8 * 15731 + 2789) - 8947 = 2 * 128637 - 8947 = 248327 mod 65536.
  EXPECT_EQ(NoiseHash(2, 0), 248327 % 65536);
}

TEST(CosineInterpolation, TableAndLerp) {
  const uint16_t* t = CosineInterpolationTable();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[2048], 2048);
  EXPECT_EQ(t[4096], 4096);
  EXPECT_EQ(t[1024], 600);  // (1 - cos(pi / 4)) * 2048 = 599.85
  for (int i = 1; i <= 4096; ++i) ASSERT_LE(t[i - 1], t[i]) << i;
  for (int i = 0; i <= 4096; ++i) ASSERT_EQ(t[i] + t[4096 - i], 4096) << i;  // symmetric about the middle
  struct Case {
    uint16_t u, v;
    int t;
    uint16_t expected;
  };
  for (const Case& c : {Case{1000, 3000, 0, 1000}, Case{1000, 3001, 2048, 2000}, Case{65535, 0, 2048, 32767},
                        Case{0, 65535, 2048, 32767}, Case{40000, 20000, 1024, 37070}})
    EXPECT_EQ(CosineLerp(c.u, c.v, c.t), c.expected) << c.u << " " << c.v << " " << c.t;
}

// The noise as its definition computes it: pixel by pixel, octave by octave.
std::vector<uint16_t> ReferenceNoise(int w, int h, int a, int b, bool clamped, int k, int seedY, int seedX,
                                     float p) {
  std::vector<uint16_t> buf(size_t(w) * h, 32768);
  for (int f = a; f <= b; ++f) {
    const int g = 1 << f;
    const int A = int(std::nearbyint(127.0L * NoisePower(p, float(f - a))));
    std::vector<uint16_t> L(size_t(g) * g);
    for (int j = 0; j < g; ++j)
      for (int i = 0; i < g; ++i)
        L[size_t(j) * g + i] = uint16_t(
            (A * (NoiseHash(int32_t(uint32_t(seedX) << f) + i, int32_t(uint32_t(seedY) << f) + j) - 32768) +
             8388608) >>
            8);
    for (int y = 0; y < h; ++y) {
      const int j0 = int((int64_t(y) << f) / h), j1 = j0 + 1 == g ? 0 : j0 + 1;
      const int ty = int(((int64_t(y) << (f + 12)) / h) & 4095);
      for (int x = 0; x < w; ++x) {
        const int i0 = int((int64_t(x) << f) / w), i1 = i0 + 1 == g ? 0 : i0 + 1;
        const int tx = int(((int64_t(x) << (f + 12)) / w) & 4095);
        const uint16_t top = CosineLerp(L[size_t(j0) * g + i0], L[size_t(j0) * g + i1], tx);
        const uint16_t bottom = CosineLerp(L[size_t(j1) * g + i0], L[size_t(j1) * g + i1], tx);
        const int v = CosineLerp(top, bottom, ty);
        uint16_t& o = buf[size_t(y) * w + x];
        if (clamped)
          o = uint16_t(std::clamp(o + v - 32768, 0, 65535));
        else
          o = uint16_t(o + uint16_t(int16_t(v - 32768) * int16_t(k)));
      }
    }
  }
  return buf;
}

std::vector<uint16_t> Noise(int w, int h, int a, int b, bool clamped, int k, int seedY, int seedX, float p) {
  TNoiseBuffer n;
  n.Width = w;
  n.Height = h;
  GenerateNoise(n, a, b, clamped, k, seedY, seedX, p);
  EXPECT_EQ(n.Width, w);
  EXPECT_EQ(n.Height, h);
  return std::vector<uint16_t>(n.Values.begin(), n.Values.end());
}

TEST(GenerateNoise, MatchesThePixelByPixelDefinition) {
  struct Case {
    int w, h, a, b;
    bool clamped;
    int k, seedY, seedX;
    float p;
  };
  const Case cases[] = {
      {1, 1, 1, 8, true, 1, 0, 0, 0.5f},                       // one pixel, every octave
      {37, 23, 2, 7, true, 1, 12345, 999999999, 0.50495049f},  // default clouds, odd size, largest seed
      {300, 5, 1, 8, true, 1, 7, 3, 1.0f},                     // wider than the finest lattice; p = 1
      {5, 300, 3, 8, true, 1, 1, 2, 0.0099f},                  // taller; p close to 0
      {64, 48, 1, 2, false, 20, 42, 43, 0.50495049f},          // wood: folding around 65536
      {33, 17, 1, 5, false, 40, 999999999, 1, 1.0f},
      {16, 16, 4, 4, false, -3, 5, 6, 0.5f},  // a negative factor
  };
  for (const Case& c : cases)
    EXPECT_EQ(Noise(c.w, c.h, c.a, c.b, c.clamped, c.k, c.seedY, c.seedX, c.p),
              ReferenceNoise(c.w, c.h, c.a, c.b, c.clamped, c.k, c.seedY, c.seedX, c.p))
        << c.w << "x" << c.h << " octaves " << c.a << ".." << c.b;
}

TEST(GenerateNoise, SameOnOneAndTwoThreadsAndForTheSameSeeds) {
  SetWorkerThreads(1);
  const auto one = Noise(257, 131, 2, 7, true, 1, 11, 22, 0.5f);
  SetWorkerThreads(2);
  const auto two = Noise(257, 131, 2, 7, true, 1, 11, 22, 0.5f);
  SetWorkerThreads(0);
  EXPECT_EQ(one, two);
  EXPECT_EQ(Noise(257, 131, 2, 7, true, 1, 11, 22, 0.5f), one);
  EXPECT_NE(Noise(257, 131, 2, 7, true, 1, 11, 23, 0.5f), one);
  EXPECT_NE(Noise(257, 131, 2, 7, true, 1, 12, 22, 0.5f), one);
}

TEST(GenerateNoise, OctaveWeights) {
  // One octave has weight 127 whatever p: the lattice spans 32768 +- 128 * 127.
  for (float p : {0.0099f, 0.5f, 1.0f}) {
    const auto v = Noise(128, 128, 3, 3, true, 1, 1, 1, p);
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    EXPECT_GE(*lo, 32768 - 128 * 127);
    EXPECT_LE(*hi, 32768 + 128 * 127);
    EXPECT_LT(*lo, 32768 - 64 * 127);  // and uses a good part of it
  }
  // p = 1 gives every octave the full weight; p near 0 leaves only the first.
  const auto first = Noise(64, 64, 2, 2, true, 1, 5, 9, 1.0f);
  const auto almostOnlyFirst = Noise(64, 64, 2, 8, true, 1, 5, 9, 0.0099f);
  const auto all = Noise(64, 64, 2, 8, true, 1, 5, 9, 1.0f);
  int near = 0, far = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    near = std::max(near, std::abs(first[i] - almostOnlyFirst[i]));
    far = std::max(far, std::abs(first[i] - all[i]));
  }
  EXPECT_LE(near, 256);
  EXPECT_GT(far, 8192);
}

TEST(GenerateNoise, WrappingWithFactorOneDiffersOnlyWhereClampingCuts) {
  // With p = 1 every octave has weight 127, so octave f alone is the noise
  // of f..f: the running sums of the octaves show where clamping cuts.
  const int w = 96, h = 80;
  const auto clamped = Noise(w, h, 1, 8, true, 1, 3, 4, 1.0f);
  const auto wrapped = Noise(w, h, 1, 8, false, 1, 3, 4, 1.0f);
  std::vector<std::vector<uint16_t>> octave;
  for (int f = 1; f <= 8; ++f) octave.push_back(Noise(w, h, f, f, true, 1, 3, 4, 1.0f));
  int cut = 0, differing = 0;
  for (size_t i = 0; i < clamped.size(); ++i) {
    int sum = 32768;
    bool leaves = false;
    for (const auto& o : octave) {
      sum += o[i] - 32768;
      leaves = leaves || sum < 0 || sum > 65535;
    }
    cut += leaves;
    differing += clamped[i] != wrapped[i];
    if (!leaves) {
      ASSERT_EQ(clamped[i], wrapped[i]) << i;
      ASSERT_EQ(clamped[i], sum) << i;
    }
  }
  EXPECT_GT(differing, 0);
  EXPECT_LT(cut, int(clamped.size()) / 2);
}

// The largest step between neighbours across the seam (column W-1 to 0, or
// row H-1 to 0) and inside the picture.
struct TSteps {
  int seam = 0, inside = 0;
};
TSteps Steps(const std::vector<uint16_t>& v, int w, int h, bool columns) {
  TSteps s;
  const int n = columns ? w : h, m = columns ? h : w;
  for (int line = 0; line < m; ++line)
    for (int i = 0; i < n; ++i) {
      auto at = [&](int k) { return columns ? v[size_t(line) * w + k] : v[size_t(k) * w + line]; };
      const int step = std::abs(at((i + 1) % n) - at(i));
      (i == n - 1 ? s.seam : s.inside) = std::max(i == n - 1 ? s.seam : s.inside, step);
    }
  return s;
}

TEST(GenerateNoise, ContinuesAcrossTheEdges) {
  struct Case {
    int w, h, a, b;
  };
  for (const Case& c : {Case{100, 60, 1, 1}, Case{257, 129, 2, 7}, Case{64, 64, 1, 8}, Case{33, 300, 3, 6}}) {
    const auto v = Noise(c.w, c.h, c.a, c.b, true, 1, 77, 88, 0.5f);
    for (bool columns : {true, false}) {
      const TSteps s = Steps(v, c.w, c.h, columns);
      EXPECT_LE(s.seam, s.inside) << c.w << "x" << c.h << (columns ? " columns" : " rows");
    }
  }
}

TEST(GenerateNoise, SingleOctaveIsPeriodicWithThePicture) {
  // Octave 1 at twice the size is octave 1 at the size, sampled twice as
  // finely: every even pixel of the larger one is the pixel of the smaller.
  const auto small = Noise(40, 30, 1, 1, true, 1, 6, 7, 0.5f);
  const auto large = Noise(80, 60, 1, 1, true, 1, 6, 7, 0.5f);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(large[size_t(2 * y) * 80 + 2 * x], small[size_t(y) * 40 + x]) << x << "," << y;
}

TEST(GenerateNoise, RefusesOctavesOutsideTheRange) {
  TNoiseBuffer n;
  n.SetSize(4, 4);
  EXPECT_THROW(GenerateNoise(n, 0, 3, true, 1, 0, 0, 0.5f), std::invalid_argument);
  EXPECT_THROW(GenerateNoise(n, 1, 9, true, 1, 0, 0, 0.5f), std::invalid_argument);
  EXPECT_THROW(GenerateNoise(n, 5, 4, true, 1, 0, 0, 0.5f), std::invalid_argument);
  // An empty buffer stays empty.
  TNoiseBuffer empty;
  GenerateNoise(empty, 1, 8, true, 1, 0, 0, 0.5f);
  EXPECT_TRUE(empty.Empty());
}

}  // namespace
