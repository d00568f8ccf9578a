/*
 * Checks the texture generators against formulas worked out in the tests themselves. Most tests
 * follow one path: parameters with fixed seeds make a noise buffer, a gradient becomes a palette,
 * and the two are mapped to a 32-bit texture or composed straight onto a source picture. The
 * mapping tests compare single pixels with palette entries, while the compose tests compare whole
 * pictures or the steps between neighbouring pixels. The noise buffer has to have the size of the
 * source picture, and the last test expects an exception when it has not.
 */
#include "tools/generators/generate.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "../test_pictures.h"
#include "common/parallel.h"

namespace {

using test_pictures::Difference;

// The buffer depends on the type, the seeds and the frequencies, and for wood on Rings too, so set
// those in p before calling. Stripes, direction and the colours come in later, when the noise is
// mapped.
TNoiseBuffer NoiseFor(const TGeneratorParams& p, int w, int h) {
  TNoiseBuffer n;
  GeneratorNoise(p, w, h, n);
  return n;
}

// The default seeds are the same for each type. The comparison of wood with clouds relies on this,
// since it needs two generators started from equal seeds.
TGeneratorParams Params(int type, int seedX = 1234, int seedY = 5678) {
  TGeneratorParams p = DefaultGeneratorParams(type);
  p.SeedX = seedX;
  p.SeedY = seedY;
  return p;
}

TTexturePalette PaletteOf(int type, int transparence = 0) {
  TTarnimColorGradient g;
  DefaultGeneratorGradient(type, g);
  TTexturePalette palette;
  TexturePalette(g, transparence, palette);
  return palette;
}

// Builds the pixel byte by byte, blue lowest and alpha highest, so it can be compared directly
// with a palette entry whatever the byte order of the machine. It steps four bytes a pixel, so t
// must be a 32-bit picture.
uint32_t TexturePixel(const TDIB& t, int x, int y) {
  const uint8_t* p = t.ConstScanLine(y) + 4 * x;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

TEST(Generators, DefaultGradients) {
  struct Case {
    int type;
    const char* name;
    bool seamless;
    int keys;
    TColor first;
  };
  for (const Case& c : {Case{genClouds, "Default cloud colors", false, 2, RGB(65, 65, 218)},
                        Case{genMarble, "Default marble color", true, 2, RGB(71, 71, 78)},
                        Case{genSkin, "Default skin colors", false, 2, RGB(125, 98, 85)},
                        Case{genWood, "Default wood colors", true, 4, RGB(61, 36, 8)}}) {
    TTarnimColorGradient g;
    DefaultGeneratorGradient(c.type, g);
    EXPECT_EQ(g.Name(), c.name);
    EXPECT_EQ(g.Seamless(), c.seamless);
    // A fatal check, because the next line reads key 0 and needs it to exist.
    ASSERT_EQ(g.Color().Keys().Count(), c.keys);
    EXPECT_EQ(g.Color().Keys().Items(0)->Color(), c.first);
    EXPECT_EQ(g.Opacity().Keys().Count(), 2);
  }
  TTarnimColorGradient wood;
  DefaultGeneratorGradient(genWood, wood);
  EXPECT_EQ(wood.Color().Noise().Frequency(), 4);
  EXPECT_EQ(wood.Color().Noise().RandomKey(), 730795 % 1000000);
  TTarnimColorGradient marble;
  DefaultGeneratorGradient(genMarble, marble);
  EXPECT_EQ(marble.Color().Smoothness(), 0);
  EXPECT_EQ(marble.Color().Noise().Strength(), 13);
  EXPECT_EQ(marble.Color().Noise().Roughness(), 179);
  // The clouds' table starts with the first key as a texture pixel: bytes
  // blue, green, red, opaque alpha.
  EXPECT_EQ(PaletteOf(genClouds)[0] & 0xFFFFFF, 0x4141DAu);
  // The alpha may fall one short of 255, so only a lower bound is checked.
  EXPECT_GE(PaletteOf(genClouds)[0] >> 24, 254u);
  EXPECT_EQ(DefaultGeneratorParams(genWood).FreqMin, 1);
  EXPECT_EQ(DefaultGeneratorParams(genWood).FreqMax, 2);
  EXPECT_EQ(DefaultGeneratorParams(genSkin).FreqMax, 7);
}

TEST(Generators, TransparenceScalesTheAlpha) {
  for (int t : {0, 30, 100}) {
    const TTexturePalette opaque = PaletteOf(genWood), p = PaletteOf(genWood, t);
    // The factor is in 256ths and truncates: transparence 0 gives 256, which leaves the alpha as
    // it is, 30 gives 17920 / 100 = 179, and 100 gives 0. With 179 an alpha of 255 becomes 255 *
    // 179 >> 8 = 178.
    const uint32_t a = uint32_t((100 - t) * 256 / 100);
    for (size_t i = 0; i < p.size(); i += 97) {
      EXPECT_EQ(p[i] & 0xFFFFFF, opaque[i] & 0xFFFFFF);
      EXPECT_EQ(p[i] >> 24, ((opaque[i] >> 24) * a) >> 8) << t;
    }
  }
}

TEST(Generators, IndexFormulas) {
  const int w = 50, h = 36;
  // Each case: type, direction, stripes, intertwist, the expected index.
  struct Case {
    const char* name;
    int type, direction, stripes, intertwist;
    // A plain function pointer, so the lambdas below can't capture w and h. Their 50 and 36 are
    // those sizes written out and must change together with them.
    int (*index)(const TNoiseBuffer&, int x, int y);
  };
  // The mask 4095 starts the gradient again at each band: with 3 stripes on 36 rows, row 12 gives
  // 12 * 4096 * 3 / 36 = 4096, which is index 0 again. It also brings negative sums into range:
  // for the backslash x = 0, y = 1 gives -227, which becomes 3869. Skin needs the clamp instead,
  // as column 0 gives 4096, one past the last index.
  const Case cases[] = {
      {"clouds", genClouds, 0, 5, 50, [](const TNoiseBuffer& n, int x, int y) { return n.At(x, y) >> 4; }},
      {"wood", genWood, 0, 5, 50, [](const TNoiseBuffer& n, int x, int y) { return n.At(x, y) >> 4; }},
      // Intertwist 0: s plain bands, each running once through the gradient.
      {"marble H", genMarble, sdHorizontal, 3, 0,
       [](const TNoiseBuffer&, int, int y) { return (y * 4096 * 3 / 36) & 4095; }},
      {"marble V", genMarble, sdVertical, 3, 0,
       [](const TNoiseBuffer&, int x, int) { return (x * 4096 * 3 / 50) & 4095; }},
      {"marble S", genMarble, sdSlash, 2, 0,
       [](const TNoiseBuffer&, int x, int y) { return (x * 4096 * 2 / 50 + y * 4096 * 2 / 36) & 4095; }},
      {"marble B", genMarble, sdBackslash, 2, 0,
       [](const TNoiseBuffer&, int x, int y) { return (x * 4096 * 2 / 50 - y * 4096 * 2 / 36) & 4095; }},
      // Skin with intertwist 0 and one stripe: the start colour along the
      // centre lines, the end colour near the corners.
      {"skin", genSkin, 0, 1, 0,
       [](const TNoiseBuffer&, int x, int y) {
         return std::min(std::min(std::abs(4096 - 8192 * x / 50), std::abs(4096 - 8192 * y / 36)), 4095);
       }},
  };
  for (const Case& c : cases) {
    TGeneratorParams p = Params(c.type);
    p.Direction = c.direction, p.Stripes = c.stripes, p.Intertwist = c.intertwist;
    const TNoiseBuffer noise = NoiseFor(p, w, h);
    const TTexturePalette palette = PaletteOf(c.type);
    TDIB texture;
    MapTexture(noise, p, palette, texture);
    // TexturePixel reads four bytes a pixel, so the depth has to be certain before the loop.
    ASSERT_EQ(texture.BitCount(), 32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(TexturePixel(texture, x, y), palette[size_t(c.index(noise, x, y))])
            << c.name << " at " << x << "," << y;
  }
  // Bent stripes: the noise times intertwist x stripes, then the band.
  TGeneratorParams p = Params(genMarble);
  const TNoiseBuffer noise = NoiseFor(p, w, h);
  const TTexturePalette palette = PaletteOf(genMarble);
  TDIB texture;
  MapTexture(noise, p, palette, texture);
  // The default intertwist times the default stripes, since p is used unchanged; other defaults
  // would need another t. A noise value of 32768 moves the index by 32768 * 250 >> 10 = 8000
  // entries, nearly two bands.
  const uint32_t t = 50 * 5;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(TexturePixel(texture, x, y),
                palette[((noise.At(x, y) * t >> 10) + uint32_t(y * 4096 * 5 / h)) & 4095]);
  // Skin reads its second bend half a picture lower.
  p = Params(genSkin);
  const TNoiseBuffer skinNoise = NoiseFor(p, w, h);
  MapTexture(skinNoise, p, PaletteOf(genSkin), texture);
  // Row 30 is in the lower half, so the second noise read wraps around: (30 + 18) % 36 = 12.
  const int x = 7, y = 30;
  // One skin stripe is 8192 long, twice the palette, because the distance from 4096 runs down to 0
  // and up again. The noise is therefore shifted by 9 here and not by 10 as for marble. Without
  // noise, column 7 gives 8192 * 5 * 7 / 50 = 5734, which is 1638 from the middle.
  const int pp = int(8192 * 5 * x / w + (skinNoise.At(x, y) * t >> 9)) & 8191;
  const int q = int(8192 * 5 * y / h + (skinNoise.At(x, (y + h / 2) % h) * t >> 9)) & 8191;
  EXPECT_EQ(TexturePixel(texture, x, y),
            PaletteOf(genSkin)[size_t(std::min(std::min(std::abs(4096 - pp), std::abs(4096 - q)), 4095))]);
}

TEST(Generators, WoodWithOneRingIsCloudsFoldedInsteadOfClamped) {
  TGeneratorParams wood = Params(genWood), clouds = Params(genClouds);
  wood.Rings = 1;
  // Both get the same frequencies as well as the same seeds, so the only differences left are the
  // type and the single ring.
  clouds.FreqMin = wood.FreqMin = 2;
  clouds.FreqMax = wood.FreqMax = 7;
  const TNoiseBuffer w = NoiseFor(wood, 80, 64), c = NoiseFor(clouds, 80, 64);
  TDIB woodTexture, cloudsTexture;
  const TTexturePalette palette = PaletteOf(genWood);
  MapTexture(w, wood, palette, woodTexture);
  MapTexture(c, clouds, palette, cloudsTexture);
  // At the default smoothness the sums rarely leave the range: the same
  // noise and the same texture nearly everywhere.
  int same = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 80; ++x)
      if (w.At(x, y) == c.At(x, y)) {
        // Where the noise is equal the texture must be too, as both types map it with the same
        // shift and here share one palette.
        ++same;
        ASSERT_EQ(TexturePixel(woodTexture, x, y), TexturePixel(cloudsTexture, x, y));
      }
  // More than 4608 of the 5120 pixels have to agree. Without this bound the loop would also pass
  // if no noise value matched.
  EXPECT_GT(same, 80 * 64 * 9 / 10);
}

// The fused blend equals drawing the whole texture with DrawBlended.
TEST(Generators, ComposeBlendsTheTextureByItsAlpha) {
  const TDIB source = test_pictures::Noise(45, 31, 3);
  for (int mode : {0, 1, 10, 17, 23}) {
    for (int type : {genClouds, genMarble, genSkin, genWood}) {
      TGeneratorParams p = Params(type);
      p.Mode = mode;
      p.Transparence = 30;
      const TNoiseBuffer noise = NoiseFor(p, 45, 31);
      TTarnimColorGradient g;
      DefaultGeneratorGradient(type, g);
      TDIB result;
      ComposeTexture(source, noise, g, p, result);
      TTexturePalette palette;
      TexturePalette(g, p.Transparence, palette);
      // The reference takes the long way: a separate texture, drawn over a copy of the source. The
      // transparence reaches it through the alpha of the palette.
      TDIB texture, expected = test_pictures::Copy(source);
      MapTexture(noise, p, palette, texture);
      expected.DrawBlended(texture, 0, 0, mode, 256);
      EXPECT_EQ(Difference(result, expected), "") << "mode " << mode << " type " << type;
      // Painted over in place, the same; the source's other users keep theirs.
      TDIB inPlace = source;
      // Source and result are one object here, so clearing or replacing the result before the
      // source has been read would show up as a difference.
      ComposeTexture(inPlace, noise, g, p, inPlace);
      EXPECT_EQ(Difference(inPlace, expected), "") << "in place, mode " << mode << " type " << type;
      // The noise picture is made again from its seed, so a write that reached source through
      // inPlace can't go unnoticed.
      EXPECT_EQ(Difference(source, test_pictures::Noise(45, 31, 3)), "");
    }
  }
}

TEST(Generators, FullTransparenceKeepsTheSource) {
  const TDIB source = test_pictures::Noise(20, 17, 9);
  TGeneratorParams p = Params(genMarble);
  p.Transparence = 100;
  const TNoiseBuffer noise = NoiseFor(p, 20, 17);
  TTarnimColorGradient g;
  DefaultGeneratorGradient(genMarble, g);
  // At transparence 100 the palette's alpha is 0 throughout, so each blend mode has to give back
  // the exact source, without a rounding error of even one level.
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    p.Mode = mode;
    TDIB result;
    ComposeTexture(source, noise, g, p, result);
    EXPECT_EQ(Difference(result, source), "") << "mode " << mode;
  }
}

TEST(Generators, ReliefOfAUniformTextureChangesNothing) {
  // One colour: every relief sum is 0, so the relief is 128 and colours 100
  // give the colours back.
  TTarnimColorGradient g({RGB(90, 160, 30)});
  g.Opacity().SetSmoothness(0);  // linear opacity reaches 255: the texture covers the source
  const TDIB source = test_pictures::Noise(24, 24, 1);
  TGeneratorParams p = Params(genClouds);
  const TNoiseBuffer noise = NoiseFor(p, 24, 24);
  TDIB plain, embossed;
  ComposeTexture(source, noise, g, p, plain);
  // ReliefColors still has its default here, so the texture's own colours are expected back.
  p.Relief = 70;
  ComposeTexture(source, noise, g, p, embossed);
  EXPECT_EQ(Difference(plain, embossed), "");
  // With colours 0 the relief replaces the colours by grey 2 * 128 - 128.
  p.ReliefColors = 0;
  ComposeTexture(source, noise, g, p, embossed);
  EXPECT_EQ(embossed.GetPixel(5, 5), RGB(128, 128, 128));
}

TEST(Generators, ReliefFollowsTheNoiseAndWrapsAround) {
  TTarnimColorGradient g({RGB(0, 0, 0), RGB(255, 255, 255)});
  g.Opacity().SetSmoothness(0);
  TGeneratorParams p = Params(genClouds);
  p.Relief = 100;
  // Without the colours the result is pure grey, so one channel is enough to measure the steps
  // below.
  p.ReliefColors = 0;
  const int w = 64, h = 48;
  const TNoiseBuffer noise = NoiseFor(p, w, h);
  TDIB result;
  ComposeTexture(test_pictures::Noise(w, h, 2), noise, g, p, result);
  // Grey everywhere, not flat, and as continuous across the edges as inside.
  int seam = 0, inside = 0, lo = 255, hi = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = int(result.GetPixel(x, y) & 255);
      ASSERT_EQ(result.GetPixel(x, y), RGB(v, v, v));
      lo = std::min(lo, v), hi = std::max(hi, v);
      // The last column is compared with column 0. That step goes into seam and the others into
      // inside, the conditional expression below choosing which variable is assigned.
      const int step = std::abs(v - int(result.GetPixel((x + 1) % w, y) & 255));
      (x == w - 1 ? seam : inside) = std::max(x == w - 1 ? seam : inside, step);
    }
  // A flat relief would be 128 everywhere, so the picture must reach more than 8 levels to both
  // sides.
  EXPECT_LT(lo, 120);
  EXPECT_GT(hi, 136);
  EXPECT_LE(seam, inside);
}

TEST(Generators, TexturesTileWithoutASeam) {
  const int w = 131, h = 77;
  for (int type : {genClouds, genMarble, genSkin, genWood})
    for (int direction : {sdHorizontal, sdSlash, sdVertical, sdBackslash}) {
      // The direction matters to marble alone, so the other types run once.
      if (type != genMarble && direction != sdHorizontal) continue;
      TGeneratorParams p = Params(type);
      p.Direction = direction;
      TTarnimColorGradient g;
      DefaultGeneratorGradient(type, g);
      TDIB result;
      ComposeTexture(test_pictures::Noise(w, h, 5), NoiseFor(p, w, h), g, p, result);
      // Largest channel step from column W-1 to 0 and row H-1 to 0, against
      // the largest step inside.
      int seam = 0, inside = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int shift : {0, 8, 16}) {
            // The shift picks one channel at a time, so a jump in a single colour can't hide
            // behind the other two.
            const int v = int(result.GetPixel(x, y) >> shift & 255);
            const int right = std::abs(v - int(result.GetPixel((x + 1) % w, y) >> shift & 255));
            const int down = std::abs(v - int(result.GetPixel(x, (y + 1) % h) >> shift & 255));
            (x == w - 1 ? seam : inside) = std::max(x == w - 1 ? seam : inside, right);
            (y == h - 1 ? seam : inside) = std::max(y == h - 1 ? seam : inside, down);
          }
      EXPECT_LE(seam, inside) << "type " << type << " direction " << direction;
      // A uniform picture would meet the seam check with 0 on both sides; this rules it out.
      EXPECT_GT(inside, 0);
    }
}

TEST(Generators, SameSeedsSameTextureOnAnyThreadCount) {
  const TDIB source = test_pictures::Noise(300, 90, 4);
  // The thread count is set before the noise is made, so noise, relief and blending all run with
  // it. Setting 0 afterwards keeps the count from carrying over into later tests.
  auto make = [&](int threads, int seedX) {
    SetWorkerThreads(threads);
    TGeneratorParams p = Params(genSkin, seedX);
    p.Relief = 40;
    p.Mode = 12;
    TTarnimColorGradient g;
    DefaultGeneratorGradient(genSkin, g);
    TDIB result;
    ComposeTexture(source, NoiseFor(p, 300, 90), g, p, result);
    SetWorkerThreads(0);
    return result;
  };
  const TDIB one = make(1, 10);
  EXPECT_EQ(Difference(make(2, 10), one), "");
  // Another seed has to change the picture, which shows that the equality above isn't just two
  // pictures that ignore their seeds.
  EXPECT_NE(Difference(make(2, 11), one), "");
}

TEST(Generators, NoiseMustMatchThePicture) {
  TGeneratorParams p = Params(genClouds);
  TTarnimColorGradient g;
  TDIB result;
  // One row too many is enough to be refused, even though the width matches.
  EXPECT_THROW(ComposeTexture(TDIB(10, 10, 24), NoiseFor(p, 10, 11), g, p, result), std::invalid_argument);
  EXPECT_THROW(ComposeTexture(TDIB(10, 10, 24), TNoiseBuffer(), g, p, result), std::invalid_argument);
}

}  // namespace
