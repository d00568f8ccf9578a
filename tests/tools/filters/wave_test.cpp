// Wave 2D and 3D, spherize and mosaic: the tables and worked amplitudes,
// hand-checked displacements, seamless output, identity settings, and the
// same pixels with one thread or two.
#include <gtest/gtest.h>

#include <vector>

#include "../test_pictures.h"
#include "common/parallel.h"
#include "common/sine.h"
#include "tools/color/resize.h"
#include "tools/filters/mosaic.h"
#include "tools/filters/spherize.h"
#include "tools/filters/waveparams.h"

using test_pictures::Difference;
using test_pictures::Noise;

namespace {

// Two copies of p side by side (across) or one above the other.
TDIB Tiled(const TDIB& p, bool across) {
  const int w = p.Width(), h = p.Height();
  TDIB t(across ? 2 * w : w, across ? h : 2 * h, 24);
  for (int y = 0; y < t.Height(); ++y)
    for (int x = 0; x < t.Width(); ++x) t.SetPixel(x, y, p.GetPixel(x % w, y % h));
  return t;
}

TWaveGenerators Randomized(uint64_t seed) {
  TWaveGenerators g;
  TRandom random(seed);
  RandomizeGenerators(g, 0, kWaveGeneratorCount - 1, random);
  return g;
}

}  // namespace

TEST(WaveTable, Shapes) {
  TWaveTable t;
  FillWaveTable(t, wsTriangle);
  const struct {
    int index, value;
  } triangle[] = {{0, 0}, {512, 2048}, {1024, 4096}, {1536, 2048}, {2048, 0}, {3072, -4096}, {4095, -4}};
  for (auto c : triangle) EXPECT_EQ(t[size_t(c.index)], c.value) << c.index;
  FillWaveTable(t, wsRectangle);
  EXPECT_EQ(t[0], 4096);
  EXPECT_EQ(t[2047], 4096);
  EXPECT_EQ(t[2048], -4096);
  EXPECT_EQ(t[4095], -4096);
  FillWaveTable(t, wsSine);
  for (int i : {0, 1, 1024, 2000, 3072}) EXPECT_EQ(t[size_t(i)], SinTable[i]);
}

TEST(WaveGenerators, RandomizeDrawsPhaseWeightSignSpeed) {
  TRandom a(7), b(7);
  TWaveGenerator g;
  RandomizeGenerator(g, a);
  EXPECT_EQ(g.Phase, b.Next(4096));
  EXPECT_EQ(g.Weight, 1 + b.Next(256));
  const int sign = b.Next(2) == 0 ? -1 : 1;
  EXPECT_EQ(g.Speed, sign * (30 + b.Next(30)));
  const TWaveGenerators all = Randomized(99);
  for (const TWaveGenerator& w : all) {
    EXPECT_TRUE(w.Phase >= 0 && w.Phase < 4096 && w.Weight >= 1 && w.Weight <= 256);
    EXPECT_TRUE(std::abs(w.Speed) >= 30 && std::abs(w.Speed) <= 59);
  }
  // The printed records read back, and bad texts change nothing.
  TWaveGenerators copy{};
  ASSERT_TRUE(ParseGenerators(FormatGenerators(all, 40, 89), copy, 40, 89));
  for (int i = 40; i < 90; ++i) EXPECT_EQ(copy[size_t(i)].Speed, all[size_t(i)].Speed);
  EXPECT_TRUE(ParseGenerators("1:2:-30", copy, 0, 0));
  for (const char* bad : {"", "4096:1:30", "1:0:30", "1:1:29", "1;1;30", "1:1:30x", "1:2:30,1:2:30"})
    EXPECT_FALSE(ParseGenerators(bad, copy, 0, 0)) << bad;
  EXPECT_EQ(copy[0].Speed, -30);
}

TEST(WaveGenerators, AmplitudesRoundHalfToEven) {
  TWaveGenerators g{};
  for (TWaveGenerator& w : g) w.Weight = 100;
  // Amplitude 0-25 %, weight 100, m = 64: P = 25 * 100 * 64 = 160000;
  // smoothness 50 gives s = 1 - 2500 / 10001.
  SetupWave2D(g, 2, 4, 0, 25, 50, 64);
  EXPECT_EQ(g[0].Amplitude, 312);  // 312.5
  EXPECT_EQ(g[1].Amplitude, 234);  // 234.38
  EXPECT_EQ(g[2].Amplitude, 176);  // 175.79
  EXPECT_EQ(g[20].Amplitude, 312);
  EXPECT_EQ(g[0].Frequency, 2);
  EXPECT_EQ(g[21].Frequency, 3);
  // Smoothness 0: every generator as strong as the first.
  SetupWave2D(g, 1, 3, 10, 10, 0, 100);
  EXPECT_EQ(g[19].Amplitude, 500);  // 10 * 256 * 100 / 512
  // Wave 3D: k = 3 gives 9 pairs covering every pair of frequencies.
  EXPECT_EQ(SetupWave3D(g, 1, 3, 0, 25, 50, 0, 64), 9);
  EXPECT_EQ(g[40 + 5].Frequency, 1 + 5 % 3);
  EXPECT_EQ(g[65 + 5].Frequency, 1 + 5 / 3);
  EXPECT_EQ(g[40].Amplitude, 156);        // 160000 / 1024 = 156.25
  EXPECT_EQ(g[40].LightAmplitude, 3906);  // 2500 * 50 / 32 = 3906.25
  EXPECT_EQ(SetupWave3D(g, 1, 5, 0, 25, 50, 0, 64), 25);
}

TEST(SampleBilinear, FractionsAndEdges) {
  TDIB p(2, 2, 24);
  p.SetPixel(0, 0, RGB(0, 0, 0));
  p.SetPixel(1, 0, RGB(255, 0, 0));
  p.SetPixel(0, 1, RGB(0, 255, 0));
  p.SetPixel(1, 1, RGB(255, 255, 0));
  int32_t c[3];
  SampleBilinear(p, 128, 0, true, c);  // halfway along the top row
  EXPECT_EQ(c[2], 128 * 256 * 255);
  SampleBilinear(p, 256 + 128, 0, true, c);  // wraps from column 1 to 0
  EXPECT_EQ(c[2], 128 * 256 * 255);
  SampleBilinear(p, 256 + 128, 0, false, c);  // clamped: column 1 twice
  EXPECT_EQ(c[2], 65536 * 255);
  SampleBilinear(p, -256, -64, true, c);  // (-1, -0.25) is (1, 1.75): a quarter of row 1
  EXPECT_EQ(c[2], 65536 * 255);
  EXPECT_EQ(c[1], 64 * 256 * 255);
}

TEST(WaveFilter2D, ShiftsColumnsByHand) {
  // One rectangle wave with amplitude 256 over 4 columns shifts columns 0
  // and 3 down by a row and columns 1 and 2 up by one.
  const TDIB src = Noise(4, 5, 3);
  TWaveGenerators g{};
  g[0] = {1, 0, 1, 256, 0, 30};
  TWaveTable t;
  FillWaveTable(t, wsRectangle);
  TDIB out;
  WaveFilter2D(src, out, t, g, true, true, false, 1, {});
  const int shift[] = {1, -1, -1, 1};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(out.GetPixel(x, y), src.GetPixel(x, (y + shift[x] + 5) % 5)) << x << y;
  // Without wrap-around the shifted columns repeat the edge rows.
  WaveFilter2D(src, out, t, g, false, true, false, 1, {});
  EXPECT_EQ(out.GetPixel(0, 4), src.GetPixel(0, 4));
  EXPECT_EQ(out.GetPixel(1, 0), src.GetPixel(1, 0));
}

TEST(WaveFilters, IdentitySettingsCopy) {
  const TDIB src = Noise(23, 17, 5);
  TWaveGenerators g = Randomized(1);
  TDIB out;
  // Frequency 1-1, amplitude 0-0.
  ComputeWave2DPage(src, out, true, TWave2DSettings{1, 1, 0, 0, 50, wsSine, true, true}, g);
  EXPECT_EQ(Difference(out, src), "");
  // Wave 3D: amplitude 0-0 copies, whatever the light (its amplitude is
  // scaled by the same weights); light 0 with waves changes only places.
  for (int light : {0, 60}) {
    ComputeWave3DPage(src, out, true, TWave3DSettings{1, 3, 0, 0, light, 50}, g);
    EXPECT_EQ(Difference(out, src), "") << light;
  }
  TDIB flat(16, 16, 24);
  flat.Fill(RGB(100, 120, 140));
  ComputeWave3DPage(flat, out, true, TWave3DSettings{1, 3, 10, 30, 0, 50}, g);
  EXPECT_EQ(Difference(out, flat), "");
  ComputeWave3DPage(flat, out, true, TWave3DSettings{1, 3, 10, 30, 60, 50}, g);
  EXPECT_NE(Difference(out, flat), "");
}

// With wrap-around a wave over a picture equals the same wave with doubled
// frequencies over two copies of the picture, cut in half: column W - 1
// continues into column 0 and row H - 1 into row 0.
TEST(WaveFilters, SeamlessWithWrap) {
  const TDIB src = Noise(40, 30, 11);
  TWaveGenerators g = Randomized(5);
  SetupWave2D(g, 1, 3, 10, 40, 30, 30);
  TWaveGenerators g3 = Randomized(6);
  SetupWave3D(g3, 1, 3, 10, 40, 40, 30, 30);
  for (int shape : {wsSine, wsTriangle, wsRectangle}) {
    TWaveTable t;
    FillWaveTable(t, shape);
    TDIB one, two;
    WaveFilter2D(src, one, t, g, true, true, true, 3);
    TWaveGenerators doubled = g;
    for (int j = 0; j < 3; ++j) doubled[size_t(j)].Frequency *= 2;
    WaveFilter2D(Tiled(src, true), two, t, doubled, true, true, true, 3);
    EXPECT_EQ(Difference(two, Tiled(one, true)), "");
    doubled = g;
    for (int j = 20; j < 23; ++j) doubled[size_t(j)].Frequency *= 2;
    WaveFilter2D(Tiled(src, false), two, t, doubled, true, true, true, 3);
    EXPECT_EQ(Difference(two, Tiled(one, false)), "");
  }
  TWaveTable sine;
  FillWaveTable(sine, wsSine);
  TDIB one, two;
  WaveFilter3D(src, one, sine, g3, true, 9);
  TWaveGenerators doubled = g3;
  for (int l = 0; l < 9; ++l) doubled[size_t(40 + l)].Frequency *= 2;
  WaveFilter3D(Tiled(src, true), two, sine, doubled, true, 9);
  EXPECT_EQ(Difference(two, Tiled(one, true)), "");
  doubled = g3;
  for (int l = 0; l < 9; ++l) doubled[size_t(65 + l)].Frequency *= 2;
  WaveFilter3D(Tiled(src, false), two, sine, doubled, true, 9);
  EXPECT_EQ(Difference(two, Tiled(one, false)), "");
}

TEST(Spherize, AmountZeroCopiesAndTheRimStays) {
  const TDIB src = Noise(31, 20, 2);
  TDIB out;
  for (int type : {stSpherize, stMirror, stFlat})
    for (bool rescale : {false, true}) {
      SpherizeFilter(src, out, true, rescale, 90, 0, type);
      EXPECT_EQ(Difference(out, src), "") << type;
    }
  // At 100 % the pixels outside the inscribed ellipse keep their place.
  SpherizeFilter(src, out, true, false, 90, 256, stSpherize);
  for (auto [x, y] : {std::pair{0, 0}, {30, 0}, {0, 19}, {30, 19}, {1, 1}})
    EXPECT_EQ(out.GetPixel(x, y), src.GetPixel(x, y)) << x << "," << y;
  EXPECT_NE(Difference(out, src), "");
  // The centre of a sphere samples the centre: (15, 9.5) on a 31 x 20.
  TDIB even(5, 5, 24);
  even.Fill(RGB(9, 9, 9));
  even.SetPixel(2, 2, RGB(200, 100, 50));
  for (int type : {stSpherize, stMirror}) {
    SpherizeFilter(even, out, false, false, 90, 256, type);
    EXPECT_EQ(out.GetPixel(2, 2), RGB(200, 100, 50)) << type;
  }
  // A one-pixel-high picture is copied.
  const TDIB line = Noise(7, 1, 4);
  SpherizeFilter(line, out, true, false, 90, 256, stMirror);
  EXPECT_EQ(Difference(out, line), "");
}

TEST(Mosaic, BlocksMeansAndPresets) {
  // 4 x 4 blocks on 40 x 40: means of 10 x 10 areas, or one pixel each.
  TDIB src(40, 40, 24);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      src.SetPixel(x, y, RGB(x % 10 < 5 ? 0 : 200, y % 10 < 5 ? 40 : 80, (x / 10) * 50));
  TDIB out;
  for (bool wrap : {true, false}) {
    MosaicFilter(src, out, wrap, TMosaicParams{4, 4, true, 0, 135, 3});
    // The area average of the resampler (its weights truncate a little).
    TDIB blocks(4, 4, 24);
    if (wrap)
      ResampleWrapped(src, blocks, 1, 1);
    else
      ResampleBounded(src, blocks);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(out.GetPixel(10 * b + 9, 10 * b), blocks.GetPixel(b, b)) << wrap;
    EXPECT_NEAR(GetRValue(out.GetPixel(0, 0)), 100, 1);
    EXPECT_NEAR(GetGValue(out.GetPixel(0, 0)), 60, 1);
    EXPECT_EQ(out.GetPixel(39, 39), out.GetPixel(30, 30));
    EXPECT_EQ(GetBValue(out.GetPixel(25, 3)), 100);
  }
  MosaicFilter(src, out, true, TMosaicParams{4, 4, false, 0, 135, 3});
  for (int b = 0; b < 4; ++b) {
    EXPECT_EQ(out.GetPixel(10 * b + 3, 10 * b + 9), src.GetPixel(10 * b, 10 * b)) << b;
  }
  // Counts outside width div 10 .. width div 2 are clamped.
  MosaicFilter(src, out, true, TMosaicParams{1, 100, false, 0, 135, 3});
  EXPECT_EQ(out.GetPixel(9, 0), src.GetPixel(0, 0));
  EXPECT_EQ(out.GetPixel(10, 0), src.GetPixel(10, 0));
  EXPECT_EQ(out.GetPixel(0, 1), src.GetPixel(0, 0));
  EXPECT_EQ(out.GetPixel(0, 2), src.GetPixel(0, 2));
  // A relief over uniform blocks changes only their edges.
  TDIB flat(20, 20, 24);
  flat.Fill(RGB(50, 60, 70));
  MosaicFilter(flat, out, true, TMosaicParams{4, 4, true, 80, 135, 3});
  EXPECT_EQ(Difference(out, flat), "");

  const std::vector<TMosaicPreset> presets = MosaicPresets(256, 128, 12, 64);
  ASSERT_EQ(presets.size(), 3u);
  EXPECT_EQ(presets[0].N, 16);
  EXPECT_EQ(presets[0].Text, "32x16 blocks");
  EXPECT_EQ(presets[1].N, 32);
  EXPECT_EQ(presets[2].N, 64);
  EXPECT_EQ(MosaicLimits(7).Min, 1);
  EXPECT_EQ(MosaicLimits(7).Max, 3);
}

TEST(DisplacingFilters, OneThreadOrTwoGiveTheSamePixels) {
  const TDIB src = Noise(97, 83, 9);
  TWaveGenerators g = Randomized(3);
  auto all = [&] {
    std::vector<TDIB> r(4);
    ComputeWave2DPage(src, r[0], true, TWave2DSettings{1, 4, 5, 30, 20, wsSine, true, true}, g);
    ComputeWave3DPage(src, r[1], false, TWave3DSettings{1, 4, 5, 30, 40, 20}, g);
    SpherizeFilter(src, r[2], true, true, 90, -128, stMirror);
    MosaicFilter(src, r[3], true, TMosaicParams{12, 9, true, 40, 30, 4});
    return r;
  };
  SetWorkerThreads(1);
  const std::vector<TDIB> one = all();
  SetWorkerThreads(2);
  const std::vector<TDIB> two = all();
  SetWorkerThreads(0);
  for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(Difference(one[i], two[i]), "") << i;
}
