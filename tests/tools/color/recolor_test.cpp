/*
 * Checks the recolouring core against worked colours and against slower per-pixel definitions.
 * Small one-row pictures go through ComputeRecolor with a parameter set, and the pixels read back
 * are mostly compared as text, so a failure shows its channels. The hue pass and two table modes
 * also run on larger pictures and are compared with arithmetic written out here. Further tests
 * cover results that depend on the whole picture, such as its grey range and average, and check
 * that neither the thread count nor shared pixels change the outcome.
 */
#include "tools/color/recolor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "tools/color/colorops.h"
#include "../test_pictures.h"

namespace {

// Lays the colours out in one row with colour i at column i, so a test can address its inputs by
// index.
TDIB Pixels(const std::vector<TColor>& colors) {
  TDIB d(int(colors.size()), 1, 24);
  for (size_t i = 0; i < colors.size(); ++i) d.SetPixel(int(i), 0, colors[i]);
  return d;
}

// Runs one colour through as a 1 x 1 picture. That is enough where a pixel's result depends on
// that pixel alone. Level stretching and average matching read the whole picture, so their tests
// build several pixels instead.
TColor Recolored(const TRecolorParams& p, TColor c) {
  TDIB result;
  EXPECT_TRUE(ComputeRecolor(Pixels({c}), p, result));
  return result.GetPixel(0, 0);
}

// Gives decimal channels, not hexadecimal. The longest text, "(255, 255, 255)", has 15 characters
// and with its terminator fills the 16-byte buffer exactly, so a longer format needs a larger
// buffer.
std::string Hex(TColor c) {
  char t[16];
  std::snprintf(t, sizeof t, "(%d, %d, %d)", GetRValue(c), GetGValue(c), GetBValue(c));
  return t;
}

// HSB adjustment of one colour straight from its definition, to hold the
// table-driven pass against.
TColor HueAdjusted(TColor c, const THueAdjust& a) {
  THsb x = RgbToHsb(c);
  int s = x.S, v = x.V;
  // The limit is the point where the quotient would reach 65536. With Sat 512 it is 32768: s =
  // 20000 gives 40000, and s = 32768 or more gives 65535. With Sat 1024 the limit is 0, so the
  // division by zero is never reached. Greys are left out because they have no hue to strengthen.
  if (a.Sat > 0 && s != 0) s = s < 65536 - 64 * a.Sat ? s * 1024 / (1024 - a.Sat) : 65535;
  // Negative products are rounded down, not towards zero as integer division would do. With Sat =
  // -1 and s = 1 the step is -1, so s becomes 0 instead of staying 1. At -1024 the step is exactly
  // -s.
  if (a.Sat < 0) s += int(std::floor(double(a.Sat) * s / 1024));
  // Brightness moves towards 65280, which is 255 * 256 and the largest V an 8-bit channel gives.
  // At 1024 the whole remaining distance is added, so the sum cannot pass it.
  if (a.Bri > 0) v += (65280 - v) * a.Bri / 1024;
  if (a.Bri < 0) v += int(std::floor(double(a.Bri) * v / 1024));
  // The sum may leave the 16-bit range in either direction. The cast to uint16_t below wraps it,
  // and 65536 is one full turn, so hue 0 shifted by -5000 becomes 60536. SetHue takes precedence
  // over Mirror.
  const int h = a.SetHue ? a.Hue : a.Mirror ? a.Hue - x.H : a.Hue + x.H;
  TColor out = HsbToRgb({uint16_t(h), uint16_t(s), uint16_t(v)});
  // Inversion comes last, on the finished colour, and flips the 24 channel bits.
  return a.Invert ? out ^ 0xFFFFFFu : out;
}

}  // namespace

TEST(Hsb, WorkedValuesAndEdgeColours) {
  struct Case {
    TColor color;
    THsb hsb;
  } cases[] = {
      {RGB(255, 0, 0), {0, 65280, 65280}},
      {RGB(0, 255, 0), {21845, 65280, 65280}},
      {RGB(0, 0, 255), {43691, 65280, 65280}},
      {RGB(0, 0, 0), {0, 0, 0}},
      {RGB(128, 128, 128), {0, 0, 32768}},
      {RGB(255, 255, 255), {0, 0, 65280}},
      // Red with a little blue lies just below hue 0: the hue wraps.
      // d = 256 * 10 / 255 = 10, o = 10 * 2796288 / 65280 = 428.
      {RGB(255, 0, 10), {65108, 65280, 65280}},
      {RGB(255, 255, 0), {10965, 65280, 65280}},  // d = 256, o = 10965
      // max 200, min 50: s = 65280 - 256 * 64 = 48896; d = 256 * 50 / 200 = 64,
      // o = 64 * 2796288 / 48896 = 3660; the middle (green) follows red.
      {RGB(200, 100, 50), {3660, 48896, 51200}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RgbToHsb(c.color), c.hsb) << Hex(c.color);
    // Greys and the three pure primaries must come back exactly. The other rows carry hues cut by
    // integer division, such as 3660 from 3660.06, so no exact return is asked of them.
    if (c.hsb.S == 0 || c.hsb.H == 0 || c.hsb.H == 21845 || c.hsb.H == 43691) {  // exact round trips
      EXPECT_EQ(HsbToRgb(c.hsb), c.color) << Hex(c.color);
    }
  }
  EXPECT_EQ(HueColor(0), RGB(255, 0, 0));
  EXPECT_EQ(HueColor(21845), RGB(0, 255, 0));
  EXPECT_EQ(HueColor(43691), RGB(0, 0, 255));
  // A sixth of the circle is 65536 / 6 = 10922.67, so 10922 stands for yellow here, although
  // RgbToHsb gives 10965 for the same colour. The two directions are not exact inverses.
  EXPECT_EQ(HueColor(10922), RGB(255, 255, 0));
  // One degree is 65536 / 360 = 182.04 units. The negative result is -182, so it is not rounded
  // down to -183.
  EXPECT_EQ(HueFromDegrees(-1), -182);
  // The RGB / CMY slider buttons: black, the pure colour, white.
  EXPECT_EQ(ChannelSliderColor(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(ChannelSliderColor(21845, -255), RGB(0, 2, 0));  // brightness 766: nearly black
  EXPECT_EQ(ChannelSliderColor(43691, 255), RGB(253, 253, 255));
}

TEST(Hsb, PassMatchesDefinitionForEveryColour) {
  // Colours c = 4096 y + x on every `step`-th of 4096 rows: every 5th row
  // for the neutral setting (every red, green and blue value still meets
  // most others), every 31st for the others.
  auto colours = [](int step) {
    // The row count is rounded up so that the last partial step still gets a row. Step 5 gives 820
    // rows ending at y * step = 4095, and step 31 gives 133 rows ending at 4092, so c stays within
    // 24 bits.
    TDIB d(4096, (4096 + step - 1) / step, 24);
    for (int y = 0; y < d.Height(); ++y) {
      uint8_t* p = d.ScanLine(y);
      for (int x = 0; x < 4096; ++x) {
        const uint32_t c = uint32_t(y * step) * 4096 + uint32_t(x);
        // Rows hold blue, green, red. The low byte of c is therefore red, which runs through all
        // its values 16 times along a row, while blue changes only from row to row.
        p[3 * x] = uint8_t(c >> 16), p[3 * x + 1] = uint8_t(c >> 8), p[3 * x + 2] = uint8_t(c);
      }
    }
    return d;
  };
  const TDIB dense = colours(5), sparse = colours(31);
  THueAdjust settings[] = {{}, {false, true, false, 9000, 500, -300}, {true, false, true, 40000, -700, 1024},
                           {false, false, false, -5000, 1024, -1024}, {false, false, false, 123, 64, 700}};
  for (size_t k = 0; k < std::size(settings); ++k) {
    const THueAdjust& a = settings[k];
    // Index 0 must remain the neutral setting, because the dense picture is chosen by position in
    // the list.
    const TDIB& in = k == 0 ? dense : sparse;
    TDIB out;
    ASSERT_TRUE(AdjustHue(in, out, a));
    for (int y = 0; y < in.Height(); ++y)
      for (int x = 0; x < 4096; ++x) {
        const TColor c = in.GetPixel(x, y);
        // An assertion that stops at the first mismatch keeps a broken pass from printing one
        // message for each of up to 3.3 million pixels.
        ASSERT_EQ(out.GetPixel(x, y), HueAdjusted(c, a)) << "setting " << k << " colour " << Hex(c);
      }
  }
}

TEST(Recolor, IdentitySettingsLeaveThePictureUnchanged) {
  const TDIB source = test_pictures::Noise(37, 11, 5);
  auto with = [](int mode) {
    TRecolorParams p;
    p.Mode = mode;
    return p;
  };
  TRecolorParams replace = with(rmReplaceColor);
  replace.Fuzziness = 0;
  // The default intensity makes greys of colours, as the "desaturate" row of TableModes shows, so
  // it has to be 0 for an unchanged picture.
  TRecolorParams desaturate = with(rmDesaturate);
  desaturate.Intensity = 0;
  TRecolorParams average = with(rmAverageColor);
  average.AllowLessContrast = false;
  // With the picture's own average as the target there is no distance to shift, so each channel
  // must stay as it is.
  average.AverageColor = ImageHistogram(source).Average;
  // Colorize and gradient are absent because they build their output from the pixel's grey and so
  // lose its colour even with default settings.
  const TRecolorParams cases[] = {with(rmBrightnessContrast), with(rmHueSaturation), with(rmRgbCmy), replace,
                                  desaturate, with(rmCurves), with(rmChannelMixer), average};
  for (const TRecolorParams& p : cases) {
    TDIB result;
    ASSERT_TRUE(ComputeRecolor(source, p, result));
    EXPECT_EQ(test_pictures::Difference(result, source), "") << kRecolorModeNames[p.Mode];
  }
}

TEST(Recolor, BrightnessContrastTables) {
  struct Case {
    int gamma, brightness, contrast;
    bool invert;
    TColorChannels ignore;
    TColor in, out;
  } cases[] = {
      {100, 0, -100, false, 0, RGB(0, 77, 255), RGB(128, 128, 128)},   // 127.5 rounds to even
      {100, 20, -100, false, 0, RGB(3, 4, 5), RGB(178, 178, 178)},     // 127.5 + 51 = 178.5
      {100, 100, 0, false, 0, RGB(0, 1, 2), RGB(255, 255, 255)},
      {200, 0, 0, false, 0, RGB(64, 0, 255), RGB(128, 0, 255)},        // 255 sqrt(64 / 255) = 127.75
      {100, 0, 0, true, ChannelBit(ccRed), RGB(10, 20, 30), RGB(10, 235, 225)},
      {100, 0, 100, false, 0, RGB(127, 128, 0), RGB(0, 255, 0)},        // unbounded contrast
  };
  // Mode is not set here, so these rows also rely on brightness and contrast being the default
  // mode.
  for (const Case& c : cases) {
    TRecolorParams p;
    p.Gamma = c.gamma, p.Brightness = c.brightness, p.Contrast = c.contrast;
    p.Invert = c.invert, p.IgnoreChannels = c.ignore;
    EXPECT_EQ(Hex(Recolored(p, c.in)), Hex(c.out)) << c.gamma << " " << c.brightness << " " << c.contrast;
  }
  TRecolorParams grey;
  grey.Desaturate = true;
  // Grey weighs red with 96 of 256: 96 * 255 / 256 = 95.6, cut to 95.
  EXPECT_EQ(Hex(Recolored(grey, RGB(255, 0, 0))), Hex(RGB(95, 95, 95)));
}

TEST(Recolor, HuePage) {
  struct Case {
    int hue, sat, bri;
    bool invertHue, invertBri, colorize;
    TColor in, out;
  } cases[] = {
      {120, 0, 0, false, false, false, RGB(255, 0, 0), RGB(0, 255, 0)},
      {-120, 0, 0, false, false, false, RGB(255, 0, 0), RGB(0, 0, 255)},
      {0, 0, 0, true, false, false, RGB(0, 255, 0), RGB(0, 0, 255)},   // mirrored: -21845 = 43691
      {0, -100, 0, false, false, false, RGB(255, 0, 0), RGB(255, 255, 255)},  // no saturation left
      {0, 0, -100, false, false, false, RGB(30, 200, 90), RGB(0, 0, 0)},
      {0, 0, 0, false, true, false, RGB(100, 100, 100), RGB(155, 155, 155)},
      // Colorize: hue -(H) - 180 degrees; greys stay grey.
      {-180, 0, 0, false, false, true, RGB(0, 0, 255), RGB(255, 0, 0)},
      {45, 0, 0, false, false, true, RGB(90, 90, 90), RGB(90, 90, 90)},
      {0, 0, 0, false, true, true, RGB(255, 0, 0), RGB(0, 255, 255)},
  };
  // Hue is given in degrees: 120 is a third of the circle, 21845 units, which takes red to green.
  // Removing the saturation of red leaves V at its maximum, so the result is white and not a
  // middle grey.
  for (const Case& c : cases) {
    TRecolorParams p;
    p.Mode = rmHueSaturation;
    p.Hue = c.hue, p.Saturation = c.sat, p.HueBrightness = c.bri;
    p.InvertHue = c.invertHue, p.InvertBrightness = c.invertBri, p.Colorize = c.colorize;
    EXPECT_EQ(Hex(Recolored(p, c.in)), Hex(c.out)) << c.hue << " " << c.sat << " " << c.bri;
  }
}

TEST(Recolor, TableModes) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. One that captures
    // would not convert.
    void (*set)(TRecolorParams&);
    TColor in, out;
  } cases[] = {
      {"rgb", [](TRecolorParams& p) { p.Mode = rmRgbCmy, p.Offsets[0] = 10, p.Offsets[2] = -40; },
       RGB(250, 20, 30), RGB(255, 20, 0)},
      // Cyan adds to green and blue, magenta to red and blue, yellow to red and green.
      {"cmy", [](TRecolorParams& p) { p.Mode = rmRgbCmy, p.Cmy = true, p.Offsets[0] = 50, p.Offsets[2] = -10; },
       RGB(100, 100, 100), RGB(90, 140, 150)},
      // Grey of red is 95; "All colors": entries below 128 are i c / 128.
      {"colorize all", [](TRecolorParams& p) { p.Mode = rmColorize, p.ColorizeColor = RGB(255, 0, 64); },
       RGB(255, 0, 0), RGB(189, 0, 47)},
      {"colorize all bright", [](TRecolorParams& p) { p.Mode = rmColorize, p.ColorizeColor = RGB(255, 0, 64); },
       RGB(200, 200, 200), RGB(255, 144, 172)},  // 72 * 255 / 127 + 0 = 144, 72 * 191 / 127 + 64 = 172
      {"colorize dark", [](TRecolorParams& p) { p.Mode = rmColorize, p.ColorizeType = ctDarkColors, p.ColorizeColor = RGB(255, 0, 128); },
       RGB(200, 200, 200), RGB(200, 0, 100)},
      {"colorize bright", [](TRecolorParams& p) { p.Mode = rmColorize, p.ColorizeType = ctBrightColors, p.ColorizeColor = RGB(255, 0, 128); },
       RGB(200, 200, 200), RGB(255, 200, 227)},
      // Weights 30/60/10: kB 25, kG 153, kR 78; red 255 gives 77.
      {"desaturate", [](TRecolorParams& p) { p.Mode = rmDesaturate; }, RGB(255, 0, 0), RGB(77, 77, 77)},
      {"desaturate half", [](TRecolorParams& p) { p.Mode = rmDesaturate, p.Intensity = 50; },
       RGB(255, 0, 0), RGB(166, 39, 39)},  // 77 + 178 * 128 / 256, 77 - 77 * 128 / 256
      {"mixer", [](TRecolorParams& p) { p.Mode = rmChannelMixer, p.Mix[1] = 100, p.Mix[2] = 50, p.Mix[4] = -100; },
       RGB(200, 100, 0), RGB(200, 100, 100)},  // green 200 - 100, blue 200 * 128 / 256
      {"mixer clamps", [](TRecolorParams& p) { p.Mode = rmChannelMixer, p.Mix[0] = 200, p.Mix[4] = -100; },
       RGB(200, 100, 0), RGB(255, 0, 0)},
      {"gradient", [](TRecolorParams& p) { p.Mode = rmGradient; }, RGB(255, 0, 0), RGB(95, 95, 95)},
  };
  for (const Case& c : cases) {
    TRecolorParams p;
    // Each row starts from fresh defaults and states only what differs. In the mixer rows Mix is
    // indexed 3 * source + target: Mix[1] carries red into green, Mix[2] red into blue and Mix[4]
    // green into green. Red stays 200 in the first mixer row because Mix[0] keeps its default.
    c.set(p);
    EXPECT_EQ(Hex(Recolored(p, c.in)), Hex(c.out)) << c.name;
  }
}

TEST(Recolor, ReplaceColorMixesThePixelsOwnChannels) {
  // The distance is the sum of the channel differences, so these pixels lie 0, 10, 1, 80 and 300
  // away from the original colour.
  const TDIB source =
      Pixels({RGB(100, 100, 100), RGB(110, 100, 100), RGB(101, 100, 100), RGB(180, 100, 100), RGB(0, 0, 0)});
  TRecolorParams p;
  p.Mode = rmReplaceColor;
  p.OriginalColor = RGB(100, 100, 100), p.NewColor = RGB(200, 0, 0);
  // Without fuzziness just the exact colour is replaced; a distance of 10 already leaves the pixel
  // alone.
  p.Fuzziness = 0;
  TDIB exact;
  ComputeRecolor(source, p, exact);
  EXPECT_EQ(Hex(exact.GetPixel(0, 0)), Hex(RGB(200, 0, 0)));
  EXPECT_EQ(Hex(exact.GetPixel(1, 0)), Hex(RGB(110, 100, 100)));
  // Fuzziness 20%: f = 153; d = 10 gives w = 10 * 256 / 153 = 16:
  // red (200 * 240 + 110 * 16) / 256 = 194, green and blue 100 * 16 / 256 = 6.
  p.Fuzziness = 20;
  TDIB mixed;
  ComputeRecolor(source, p, mixed);
  EXPECT_EQ(Hex(mixed.GetPixel(1, 0)), Hex(RGB(194, 6, 6)));
  EXPECT_EQ(Hex(mixed.GetPixel(2, 0)), Hex(RGB(199, 0, 0)));    // w = 1
  // Red is (200 * 123 + 180 * 133) / 256 = 189, green and blue are 100 * 133 / 256 = 51.
  EXPECT_EQ(Hex(mixed.GetPixel(3, 0)), Hex(RGB(189, 51, 51)));  // d = 80, w = 133
  EXPECT_EQ(Hex(mixed.GetPixel(4, 0)), Hex(RGB(0, 0, 0)));      // d = 300, beyond t + f
}

TEST(Recolor, GradientAdjustLevelsStretchesTheGrey) {
  // The stretch runs from the darkest to the brightest grey of the picture, here 50 and 150, so
  // the three pixels have to be in one picture.
  const TDIB source = Pixels({RGB(50, 50, 50), RGB(100, 100, 100), RGB(150, 150, 150)});
  TRecolorParams p;
  p.Mode = rmGradient;
  // Red equals the table index and blue its complement, so the output colour shows directly which
  // entry was used.
  for (int i = 0; i < 256; ++i) p.GradientColors[size_t(i)] = RGB(i, 0, 255 - i);
  p.AdjustLevels = true;
  TDIB result;
  ComputeRecolor(source, p, result);
  EXPECT_EQ(Hex(result.GetPixel(0, 0)), Hex(RGB(0, 0, 255)));
  EXPECT_EQ(Hex(result.GetPixel(1, 0)), Hex(RGB(127, 0, 128)));  // (100 - 50) * 255 / 100
  EXPECT_EQ(Hex(result.GetPixel(2, 0)), Hex(RGB(255, 0, 0)));
}

TEST(Recolor, GrayWeightsKeepTheirSum) {
  int w[3] = {30, 60, 10}, last = ccRed, before = ccGreen;
  // The caller stores the new weight first and then balances the others. The sum is now 110; red
  // keeps its 30 and blue gives up its 10.
  w[ccGreen] = 70;
  BalanceGrayWeights(w, ccGreen, last, before);
  EXPECT_EQ(std::vector<int>(w, w + 3), (std::vector<int>{30, 70, 0}));
  w[ccGreen] = 80;
  // Blue is already 0 and cannot go below it, so the missing 10 come from red.
  BalanceGrayWeights(w, ccGreen, last, before);
  EXPECT_EQ(std::vector<int>(w, w + 3), (std::vector<int>{20, 80, 0}));
  // Red moved now: green (changed before) keeps, blue gives way - none left,
  // so green does.
  w[ccRed] = 50;
  BalanceGrayWeights(w, ccRed, last, before);
  EXPECT_EQ(std::vector<int>(w, w + 3), (std::vector<int>{50, 50, 0}));
}

TEST(Recolor, AverageColor) {
  // Channels spread 100..200 around 150.
  std::vector<TColor> colors;
  for (int v = 100; v <= 200; v += 25) colors.push_back(RGB(v, v, v));
  const TDIB source = Pixels(colors);
  TRecolorParams p;
  p.Mode = rmAverageColor;
  p.AverageColor = RGB(255, 140, 0);
  p.AllowLessContrast = false;
  TDIB result;
  TAverageMatch m;
  ComputeRecolor(source, p, result, &m);
  EXPECT_EQ(Hex(m.Before), Hex(RGB(150, 150, 150)));
  // Red can rise by 55 before the 200 pixel reaches 255, giving 205. Blue can fall by 100 before
  // the 100 pixel reaches 0, giving 50. Green needs only -10 and arrives at 140.
  EXPECT_EQ(Hex(m.Achievable), Hex(RGB(205, 140, 50)));  // shifted until a channel hits its end
  EXPECT_EQ(Hex(ImageHistogram(result).Average), Hex(m.Achievable));
  // Allowed to flatten, it reaches the target.
  p.AllowLessContrast = true;
  // An average of 255 or 0 is possible only if all pixels have that value, so red and blue lose
  // their contrast completely. The result and m are reused and must be overwritten in full.
  ComputeRecolor(source, p, result, &m);
  EXPECT_EQ(Hex(m.Achievable), Hex(p.AverageColor));
  EXPECT_EQ(Hex(ImageHistogram(result).Average), Hex(p.AverageColor));
}

TEST(Recolor, SameResultOnOneOrTwoThreads) {
  const TDIB source = test_pictures::Noise(301, 97, 9);
  TRecolorParams hue;
  hue.Mode = rmHueSaturation, hue.Hue = 33, hue.Saturation = 40;
  TRecolorParams gradient;
  // Adjusted levels need the grey range of the whole picture, so a range taken from each thread's
  // share alone would show up here.
  gradient.Mode = rmGradient, gradient.AdjustLevels = true;
  TRecolorParams mixer;
  mixer.Mode = rmChannelMixer, mixer.Mix[3] = 45;
  for (const TRecolorParams& p : {hue, gradient, mixer}) {
    TDIB one, two;
    SetWorkerThreads(1);
    ComputeRecolor(source, p, one);
    SetWorkerThreads(2);
    ComputeRecolor(source, p, two);
    EXPECT_EQ(test_pictures::Difference(one, two), "") << kRecolorModeNames[p.Mode];
  }
  // The thread count would otherwise stay at 2 for the tests that follow. The checks above do not
  // abort, so this line is reached even after a mismatch.
  SetWorkerThreads(0);
}

TEST(Recolor, SharedSourceStaysUntouched) {
  const TDIB source = test_pictures::Noise(8, 8, 3);
  // This must be a real copy. If it shared the pixels, a write into the source would change both
  // sides and go unnoticed.
  const TDIB keep = test_pictures::Copy(source);
  for (int mode = 0; mode < kRecolorModeCount; ++mode) {
    TRecolorParams p;
    p.Mode = mode;
    p.Hue = 50, p.Offsets[1] = 20, p.Mix[0] = 50;
    TDIB result = source;  // shares the pixels, as the tool's result does
    // Input and output are the same object, so the pass has to detach from the shared pixels
    // without losing the input it still reads.
    ComputeRecolor(result, p, result);
    ASSERT_EQ(test_pictures::Difference(source, keep), "") << kRecolorModeNames[mode];
  }
}

TEST(Recolor, WidePicturesMatchThePixelDefinition) {
  // Wide enough for the vector paths, with a ragged end.
  const TDIB source = test_pictures::Noise(301, 5, 12);
  TRecolorParams colorize;
  colorize.Mode = rmColorize, colorize.ColorizeColor = RGB(200, 60, 90);
  TRecolorParams rgb;
  rgb.Mode = rmRgbCmy, rgb.Offsets[0] = 40, rgb.Offsets[1] = -70, rgb.Offsets[2] = 5;
  for (const TRecolorParams& p : {colorize, rgb}) {
    // The tables come from the library itself, so this test checks how the pass applies them to
    // pixels; TableModes checks what they contain.
    const TChannelLookup lut = p.Mode == rmColorize ? ColorizeLookup(p.ColorizeColor, p.ColorizeType)
                                                    : RgbCmyLookup(p.Offsets, p.Cmy);
    TDIB result;
    ComputeRecolor(source, p, result);
    for (int y = 0; y < source.Height(); ++y)
      for (int x = 0; x < source.Width(); ++x) {
        const uint8_t* s = source.ConstScanLine(y) + 3 * x;
        // Grey of the menu's weights: kB 48, kG 112, kR 96.
        const int grey = (48 * s[0] + 112 * s[1] + 96 * s[2]) >> 8;
        // Colorize looks up the one grey value in all three tables, whereas RGB / CMY looks up
        // each channel in its own table. Table 0 belongs to blue, in the byte order of the row.
        const TColor expected =
            p.Mode == rmColorize
                ? RGB(lut.Table[2][grey], lut.Table[1][grey], lut.Table[0][grey])
                : RGB(lut.Table[2][s[2]], lut.Table[1][s[1]], lut.Table[0][s[0]]);
        ASSERT_EQ(Hex(result.GetPixel(x, y)), Hex(expected)) << kRecolorModeNames[p.Mode] << " at " << x << ", " << y;
      }
  }
}
