// Rendering gradients into tables: the worked values of the key walk, the
// interpolations, the options, the noise and its application.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gradients/gradient.h"
#include "gradients/gradient_color.h"
#include "gradients/gradient_noise.h"

namespace {

constexpr TColor kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255), kRed = RGB(255, 0, 0),
                 kBlue = RGB(0, 0, 255);

TTarnimColorArray Colors(const TTarnimCustomColorGradient& g, size_t n, unsigned options = 0,
                         bool swap = false, int reps = 1) {
  // The filler is no colour the tests expect, so an entry that GetColors fails to write shows up
  // in the comparison.
  TTarnimColorArray t(n, 0xDEADBEEF);
  g.Color().GetColors(t, options, swap, reps);
  return t;
}

// scale is the value that stands for full opacity in the result. The filler -7 marks entries left
// unwritten.
TTarnimOpacityArray Opacities(const TTarnimCustomColorGradient& g, size_t n, int scale,
                              unsigned options = 0) {
  TTarnimOpacityArray t(n, -7);
  g.Opacity().GetOpacities(t, options, scale);
  return t;
}

// Moves the two keys of g to the given positions.
void PlaceKeys(TTarnimColorGradient& g, int first, int second) {
  // Outside a batch each move sorts the list at once. The first key must not pass the current
  // place of the second, or Items(1) would then be a different key.
  g.Color().Keys().Items(0)->SetPosition(first);
  g.Color().Keys().Items(1)->SetPosition(second);
}

// Noise that always hits one target colour: collapsed ranges, full strength.
void FixedNoise(TTarnimColorGradient& g, int r, int gr, int b) {
  auto& n = g.Color().Noise();
  // Full strength replaces the rendered colour completely by the noise colour. Setting minimum and
  // maximum to the same value leaves the noise just one colour to pick.
  n.SetStrength(256);
  n.SetRedMin(r), n.SetRedMax(r), n.SetGreenMin(gr), n.SetGreenMax(gr), n.SetBlueMin(b), n.SetBlueMax(b);
}

}  // namespace

TEST(GradientTables, BlackToWhiteWorkedEntries) {
  struct TCase {
    int smoothness;
    std::vector<std::pair<int, int>> entryGrey;
  } cases[] = {
      {0, {{0, 0}, {1, 0}, {128, 127}, {254, 253}, {255, 254}}},  // the last entry does not reach white
      {256, {{0, 0}, {64, 39}, {128, 127}, {192, 215}, {255, 254}}},
  };
  // Entry i of 256 sits at position i * 1000 / 256. Entry 255 is at 996, MulDiv(996, 256, 1000) =
  // 255, and 255 * 255 / 256 gives 254. Entry 1 is at 3 with weight 1, which truncates to 0. Full
  // smoothness bends the curve, so entry 64 is 39 and not 63, while the middle stays at 127.
  for (const TCase& c : cases) {
    TTarnimColorGradient g({kBlack, kWhite});
    g.Color().SetSmoothness(c.smoothness);
    const TTarnimColorArray t = Colors(g, 256);
    for (auto [i, grey] : c.entryGrey)
      EXPECT_EQ(t[size_t(i)], RGB(grey, grey, grey)) << c.smoothness << " entry " << i;
    TTarnimColor64Array w(256);
    g.Color().GetColors64(w);
    EXPECT_EQ(w[0], 0u);
    // The wide table has more steps per channel but also stops short of full white, 65280.
    EXPECT_LT(w[255] & 0xFFFF, 65280u);
  }
}

TEST(GradientTables, FewKeysGiveConstants) {
  TTarnimColorGradient none;
  // Without colour keys the table is white, and the options change nothing about that.
  EXPECT_EQ(Colors(none, 7, tgoReverse | tgoSymmetrical), TTarnimColorArray(7, 0xFFFFFF));
  TTarnimColor64Array w(3);
  none.Color().GetColors64(w);
  EXPECT_EQ(w[2], 65280ull | 65280ull << 16 | 65280ull << 32);
  TTarnimColorGradient one({RGB(1, 2, 3)});
  EXPECT_EQ(Colors(one, 5), TTarnimColorArray(5, RGB(1, 2, 3)));
  EXPECT_EQ(Colors(one, 5, 0, true), TTarnimColorArray(5, RGB(3, 2, 1)));
  one.Color().GetColors64(w);
  // Each byte is multiplied by 256 in a wide table, so 1, 2, 3 become 256, 512, 768, with the
  // first channel in the lowest word.
  EXPECT_EQ(w[0], 256ull | 512ull << 16 | 768ull << 32);

  none.Opacity().Keys().Clear();
  EXPECT_EQ(Opacities(none, 4, 255), TTarnimOpacityArray(4, 255));
  none.Opacity().Keys().AddKey(300, 128);
  // A lone key fills the whole table whatever its position: 128 * 255 / 256 = 127 after
  // truncation.
  EXPECT_EQ(Opacities(none, 4, 255), TTarnimOpacityArray(4, 127));
  // With tgoIgnoreOpacity the key does not count and each entry gets the full scale, here 99.
  EXPECT_EQ(Opacities(none, 4, 99, tgoIgnoreOpacity), TTarnimOpacityArray(4, 99));
  // An empty table is left alone; repetitions below 1 count as 1.
  TTarnimColorArray empty;
  one.Color().GetColors(empty);
  TTarnimColorGradient g({kBlack, kWhite});
  EXPECT_EQ(Colors(g, 64, 0, false, 0), Colors(g, 64));
}

TEST(GradientTables, StretchesBeforeAndAfterTheKeys) {
  TTarnimColorGradient g({kRed, kBlue});
  PlaceKeys(g, 250, 750);
  g.Color().SetSmoothness(0);
  const TTarnimColorArray t = Colors(g, 1000);  // entry i sits at position i
  EXPECT_TRUE(std::all_of(t.begin(), t.begin() + 250, [](TColor c) { return c == kRed; }));
  EXPECT_TRUE(std::all_of(t.begin() + 750, t.end(), [](TColor c) { return c == kBlue; }));
  g.SetSeamless(true);
  const TTarnimColorArray s = Colors(g, 1000);
  // From the last key the walk runs on into the first and continues from it.
  EXPECT_EQ(s[999], RGB(126, 0, 129));
  EXPECT_EQ(s[0], RGB(127, 0, 128));
  EXPECT_EQ(s[250], kRed);
  EXPECT_EQ(s[750], kBlue);
}

TEST(GradientTables, FrequencyAndRepetitionsRepeatTheKeys) {
  TTarnimColorGradient g({kRed, RGB(0, 200, 0), kBlue});
  struct {
    int frequency, repetitions, period;
  } cases[] = {{3, 1, 100}, {3, 2, 50}, {1, 3, 100}};
  // The period is the table length divided by both factors: 300 / (3 * 2) = 50 for the second
  // case.
  for (const auto& c : cases) {
    g.Color().SetFrequency(c.frequency);
    const TTarnimColorArray t = Colors(g, 300, 0, false, c.repetitions);
    for (size_t i = 0; i + size_t(c.period) < t.size(); ++i)
      ASSERT_EQ(t[i], t[i + size_t(c.period)]) << c.frequency << "x" << c.repetitions << " at " << i;
    // A table of one colour would pass the loop above, so the entry half a period on has to
    // differ.
    EXPECT_NE(t[0], t[size_t(c.period / 2)]);
  }
}

TEST(GradientTables, SymmetricalAndReverse) {
  TTarnimColorGradient g({kRed, RGB(0, 200, 0), kBlue});
  const TTarnimColorArray three = Colors(g, 3);
  // Five entries are a half of three, mirrored about the middle entry, which is not doubled. With
  // tgoReverse it is the half that gets reversed, so the last colour ends up at both edges.
  const TTarnimColorArray sym = Colors(g, 5, tgoSymmetrical);
  EXPECT_EQ(TTarnimColorArray(sym.begin(), sym.begin() + 3), three);
  EXPECT_EQ(sym[3], sym[1]);
  EXPECT_EQ(sym[4], sym[0]);
  const TTarnimColorArray both = Colors(g, 5, tgoSymmetrical | tgoReverse);
  EXPECT_EQ(both, (TTarnimColorArray{three[2], three[1], three[0], three[1], three[2]}));

  // Reverse is the exact mirror of the plain table, noise included.
  g.SetSeamless(true);
  g.Color().SetMode(tgmHSB);
  g.Color().Noise().SetStrength(90);
  g.Opacity().Noise().SetStrength(200);
  g.Opacity().Keys().Items(0)->SetOpacity(30);
  // Covers a single entry, odd and even lengths. In an odd table the middle entry has to mirror
  // onto itself.
  for (size_t n : {1u, 2u, 255u, 256u, 4096u}) {
    TTarnimColorArray plain = Colors(g, n), reversed = Colors(g, n, tgoReverse);
    std::reverse(plain.begin(), plain.end());
    EXPECT_EQ(plain, reversed) << n;
    TTarnimOpacityArray op = Opacities(g, n, 65536), rop = Opacities(g, n, 65536, tgoReverse);
    std::reverse(op.begin(), op.end());
    EXPECT_EQ(op, rop) << n;
    const TTarnimColorArray s = Colors(g, n, tgoSymmetrical);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(s[i], s[n - 1 - i]);
  }
}

TEST(GradientTables, HsbInterpolation) {
  // Half a turn apart: the way round is the negative one from either end.
  TTarnimColorGradient g({kBlue, RGB(255, 255, 0)});
  g.Color().SetMode(tgmHSB);
  g.Color().SetSmoothness(0);
  ASSERT_EQ((GradientRgbToHsb(RGB(255, 255, 0)).Hue - GradientRgbToHsb(kBlue).Hue) & 0xFFFF, 32768);
  // Entry 1 of 2 is at position 500, half way. Blue has hue 0 and going down by 16384 gives 49152,
  // between red and blue. After ReverseKeys the walk starts at 32768 and arrives at 16384, between
  // blue and green.
  EXPECT_EQ(Colors(g, 2)[1], RGB(255, 0, 127));
  g.Color().Keys().ReverseKeys();
  EXPECT_EQ(Colors(g, 2)[1], RGB(0, 255, 127));

  // A grey key takes its partner's hue: grey to red never shows another hue.
  for (int smooth : {0, 128, 256}) {
    TTarnimColorGradient grey({RGB(128, 128, 128), kRed});
    grey.Color().SetMode(tgmHSB);
    grey.Color().SetSmoothness(smooth);
    // Grey and the shades of red between the two keys have equal green and blue, so a difference
    // would reveal a foreign hue.
    for (TColor c : Colors(grey, 256)) ASSERT_EQ(GetGValue(c), GetBValue(c)) << std::hex << c;
  }
  // White renders as 254; smooth HSB never exceeds brightness 65280.
  TTarnimColorGradient white({kWhite, kWhite});
  white.Color().SetMode(tgmHSB);
  EXPECT_EQ(Colors(white, 16), TTarnimColorArray(16, RGB(254, 254, 254)));
  TTarnimColorGradient bright({kRed, kBlue});
  bright.Color().SetMode(tgmHSB);
  for (TColor c : Colors(bright, 256)) ASSERT_LE(std::max({GetRValue(c), GetGValue(c), GetBValue(c)}), 254);
}

TEST(GradientTables, OpacityScales) {
  TTarnimColorGradient g({kBlack, kWhite});
  g.Opacity().SetSmoothness(0);
  EXPECT_EQ(Opacities(g, 8, 255), TTarnimOpacityArray(8, 255));  // linear reaches N
  g.Opacity().SetSmoothness(256);
  EXPECT_EQ(Opacities(g, 8, 255), TTarnimOpacityArray(8, 254));  // smooth stays below N
  // The opacity keys were both full until now, which gave constant tables. With the first at 0 the
  // track becomes a ramp.
  g.Opacity().Keys().Items(0)->SetOpacity(0);
  g.Opacity().SetSmoothness(0);
  const TTarnimOpacityArray lin = Opacities(g, 256, 65536);
  EXPECT_EQ(lin[0], 0);
  EXPECT_EQ(lin[128], 32768);  // t = MulDiv(500, 65536, 1000); 32768 * 256 / 256
  EXPECT_TRUE(std::is_sorted(lin.begin(), lin.end()));
  // Keys outside 0..256 (files keep them) neither overflow nor wrap.
  g.Opacity().Keys().Items(1)->SetOpacity(INT32_MAX);
  for (int smooth : {0, 256}) {
    g.Opacity().SetSmoothness(smooth);
    const TTarnimOpacityArray big = Opacities(g, 64, 65536);
    // A product that overflowed would turn up as a drop somewhere in the table, so a sorted result
    // is enough to rule it out.
    EXPECT_TRUE(std::is_sorted(big.begin(), big.end())) << smooth;
  }
}

TEST(GradientTables, KeysMovedInsideABatchRenderInOrder) {
  TTarnimColorGradient g({kRed, RGB(0, 200, 0), kBlue});
  const TTarnimColorArray before = Colors(g, 100);
  g.BeginUpdate();
  // Inside the batch the list still reads red, green, blue while the positions are 1000, 500, 0.
  // Rendering cannot rely on list order here and has to match a gradient built in the sorted
  // order.
  g.Color().Keys().Items(0)->SetPosition(1000);
  g.Color().Keys().Items(2)->SetPosition(0);
  TTarnimColorGradient sorted({kBlue, RGB(0, 200, 0), kRed});
  EXPECT_EQ(Colors(g, 100), Colors(sorted, 100));
  g.EndUpdate();
  EXPECT_NE(Colors(g, 100), before);
}

TEST(GradientNoise, HashCubicAndOctaves) {
  // Exact values are pinned because a different hash would give stored gradients another noise
  // pattern for the same random key.
  const int hashes[2][4] = {{23821, -23195, 24175, -1827}, {6249, 22493, 20507, 29141}};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(GradientNoiseHash(0, 0, 0, x), hashes[0][x]);
    EXPECT_EQ(GradientNoiseHash(0, 4, 0, x), hashes[1][x]);
  }
  // The curve passes through the two middle values: weight 0 gives the second argument and 256 the
  // third. The outer two only shape the bend.
  EXPECT_EQ(GradientNoiseCubic(0, 100, 200, 300, 0), 100);
  EXPECT_EQ(GradientNoiseCubic(0, 100, 200, 300, 256), 200);
  EXPECT_EQ(GradientNoiseCubic(0, 100, 200, 300, 128), 150);
  EXPECT_EQ(GradientNoiseOctaves(4096, 2), 9);  // Round(log2 2048) - 2
  // log2(4 / 2) - 10 is negative, and the count stops at 0.
  EXPECT_EQ(GradientNoiseOctaves(4, 10), 0);
  EXPECT_EQ(SmoothValue(0, 255, 64, 256), 39);
  EXPECT_EQ(SmoothValue(0, 256, 128, 0), 128);
}

TEST(GradientNoise, RangeRepetitionsAndSeam) {
  TTarnimColorGradient g;
  auto& n = g.Color().Noise();
  n.SetRandomKey(4711);
  for (int roughness : {0, 128, 256}) {
    n.SetRoughness(roughness);
    for (bool seamless : {false, true}) {
      TTarnimNoiseArray v(512), twice(512);
      BuildNoiseArray(n, v, 1, 1, seamless);
      EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](int x) { return x >= 0 && x <= 65280; }));
      // Constant values would satisfy the range check, so the smallest and largest have to differ.
      EXPECT_NE(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
      // Two repetitions: the first half again in the second.
      BuildNoiseArray(n, twice, 1, 2, seamless);
      EXPECT_TRUE(std::equal(twice.begin(), twice.begin() + 256, twice.begin() + 256));
    }
  }
  // Seamless noise runs from its last entry into its first without a jump.
  n.SetRoughness(0);
  TTarnimNoiseArray s(1024);
  BuildNoiseArray(n, s, 0, 1, true);
  // The largest step between neighbours is the yardstick: going from the last entry to the first
  // may not jump further than the noise does inside the table.
  int step = 0;
  for (size_t i = 0; i + 1 < s.size(); ++i) step = std::max(step, std::abs(s[i + 1] - s[i]));
  EXPECT_LE(std::abs(s.back() - s.front()), step);
}

TEST(GradientNoise, AppliedToTables) {
  // Full strength with collapsed ranges reaches the target everywhere, in
  // either byte order and in 16-bit tables.
  TTarnimColorGradient g({kBlack, kWhite});
  FixedNoise(g, 10, 20, 30);
  EXPECT_EQ(Colors(g, 50), TTarnimColorArray(50, RGB(10, 20, 30)));
  EXPECT_EQ(Colors(g, 50, 0, true), TTarnimColorArray(50, RGB(30, 20, 10)));
  TTarnimColor64Array w(9);
  g.Color().GetColors64(w);
  // The target 10, 20, 30 is multiplied by 256 per channel, which gives 2560, 5120 and 7680.
  EXPECT_EQ(w, TTarnimColor64Array(9, 2560ull | 5120ull << 16 | 7680ull << 32));
  TTarnimColorGradient plain({kBlack, kWhite});
  EXPECT_EQ(Colors(g, 50, tgoIgnoreNoise), Colors(plain, 50));

  // HSB noise: hue 0 is red.
  g.Color().SetMode(tgmHSB);
  auto& n = g.Color().Noise();
  // A range of 0 around average 0 fixes the hue. The minimums of 65536 meet the default maximums,
  // so saturation and brightness are fixed at full as well.
  n.SetHueRange(0), n.SetHueAvg(0);
  n.SetSaturationMin(65536), n.SetBrightnessMin(65536);
  EXPECT_EQ(Colors(g, 8), TTarnimColorArray(8, kRed));
  EXPECT_EQ(Colors(g, 8, 0, true), TTarnimColorArray(8, RGB(0, 0, 255)));

  // Half strength moves half way.
  TTarnimColorGradient half({kBlack});
  FixedNoise(half, 200, 100, 0);
  half.Color().Noise().SetStrength(128);
  // Starting from black, strength 128 of 256 gives 200 * 128 / 256 = 100 and 100 * 128 / 256 = 50.
  EXPECT_EQ(Colors(half, 4), TTarnimColorArray(4, RGB(100, 50, 0)));

  TTarnimColorGradient o({kBlack});
  o.Opacity().Noise().SetStrength(256);
  o.Opacity().Noise().SetOpacityMax(128);
  o.Opacity().Noise().SetOpacityMin(128);
  EXPECT_EQ(Opacities(o, 16, 256), TTarnimOpacityArray(16, 128));
  EXPECT_EQ(Opacities(o, 16, 256, tgoIgnoreNoise), TTarnimOpacityArray(16, 255));  // smooth: below N
}

TEST(GradientNoise, CompressedByRepetitionsNotByFrequency) {
  // A single key renders as one flat colour, so differences between the tables come from the noise
  // alone.
  TTarnimColorGradient g({RGB(90, 90, 90)});
  g.Color().Noise().SetStrength(200);
  const TTarnimColorArray base = Colors(g, 512);
  g.Color().SetFrequency(3);
  EXPECT_EQ(Colors(g, 512), base);
  const TTarnimColorArray twice = Colors(g, 512, 0, false, 2);
  EXPECT_TRUE(std::equal(twice.begin(), twice.begin() + 256, twice.begin() + 256));
  // The two halves hold the whole noise pattern squeezed into 256 entries each, so the table
  // cannot equal the one with a single repetition.
  EXPECT_NE(twice, base);
}
