/*
 * Recolours 24-bit pictures, mostly by reducing a mode's settings to three 256-entry byte tables.
 * ComputeRecolor picks the mode: table modes build a TChannelLookup and run it from source to
 * result in one pass, with GreyLookupInto taking the pixel's grey as index where colour should be
 * dropped first. Hue mode hands over to AdjustHue, while replace, desaturate, mixer and average
 * colour copy source into result and then work in place. Pixels and tables run blue, green, red
 * but many settings run red, green, blue, so the index swaps between the two orders must be kept.
 */
#include "tools/color/recolor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// GCC 12 sees the intrinsics' deliberately undefined upper lanes as
// uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "tools/color/colorops.h"
#include "tools/color/rowpass.h"

const char* const kRecolorModeCaptions[kRecolorModeCount] = {
    "Brightness / Contrast", "Hue / Saturation / Brightness", "RGB / CMY", "Replace color", "Gradient",
    "Colorize",              "Desaturate",                    "Curves",    "Channel mixer", "Average color"};
// Indexed by TRecolorMode like the captions above, so a new or moved mode has to change at the
// same place in the enum and in both arrays.
const char* const kRecolorModeNames[kRecolorModeCount] = {
    "brightness-contrast", "hue-saturation-brightness", "rgb-cmy", "replace-color", "gradient",
    "colorize",            "desaturate",                "curves",  "channel-mixer", "average-color"};
const char* const kColorizeTypeCaptions[3] = {"All colors", "Dark colors", "Bright colors"};
const char* const kCmyCaptions[3] = {"Cyan: <pos>", "Magenta: <pos>", "Yellow: <pos>"};

// The last number, the default, is 100 where input and output channel agree and 0 elsewhere. That
// equals TRecolorParams::Mix, and MixChannels then returns each pixel unchanged.
const TSliderSpec kMixerSliders[9] = {
    {"red-channel-red", "Red: <pos>%", "", -100, 200, 5, 100},
    {"red-channel-green", "Green: <pos>%", "", -100, 200, 5, 0},
    {"red-channel-blue", "Blue: <pos>%", "", -100, 200, 5, 0},
    {"green-channel-red", "Red: <pos>%", "", -100, 200, 5, 0},
    {"green-channel-green", "Green: <pos>%", "", -100, 200, 5, 100},
    {"green-channel-blue", "Blue: <pos>%", "", -100, 200, 5, 0},
    {"blue-channel-red", "Red: <pos>%", "", -100, 200, 5, 0},
    {"blue-channel-green", "Green: <pos>%", "", -100, 200, 5, 0},
    {"blue-channel-blue", "Blue: <pos>%", "", -100, 200, 5, 100},
};

std::array<TColor, 256> TRecolorParams::GreyRamp() {
  std::array<TColor, 256> a{};
  for (int i = 0; i < 256; ++i) a[size_t(i)] = RGB(i, i, i);
  return a;
}

namespace {

// The row loops here step three bytes per pixel, so any other depth is refused before they run.
bool Editable(const TDIB& image) { return !image.Empty() && image.BitCount() == 24; }

uint8_t Clamp255(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// The grey of the "&Desaturate" weights (blue 3, green 7, red 6) as tables:
// gray = (kB B + kG G + kR R) / 256.
struct TGreyWeights {
  int KB = 0, KG = 0, KR = 0;
  int B[256], G[256], R[256];
  TGreyWeights() {
    const int sum = kDesaturateBlue + kDesaturateGreen + kDesaturateRed;
    // Red takes the remainder so that the three weights add up to exactly 256: with 3, 7 and 6
    // they are 48, 112 and 96. White then stays 255 and a grey never exceeds a table's last index.
    KB = kDesaturateBlue * 256 / sum, KG = kDesaturateGreen * 256 / sum, KR = 256 - KB - KG;
    for (int i = 0; i < 256; ++i) B[i] = KB * i, G[i] = KG * i, R[i] = KR * i;
  }
  int Grey(const uint8_t* p) const { return (B[p[0]] + G[p[1]] + R[p[2]]) >> 8; }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define TESSLY_HAVE_VBMI_LOOKUP 1
// Byte permutes look up 64 bytes at once: each 256-byte table lies in four
// registers, two two-register permutes cover its halves and the index's
// top bit picks between them. Pixels interleave the three tables, so each
// vector takes all three and keeps, lane by lane, its channel's. Returns the
// bytes done (whole 192-byte periods, three vectors of 64 pixels' worth).
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int LookupRowVbmi(const uint8_t* in, uint8_t* out, int n,
                                                                        const TChannelLookup& lut) {
  __m512i t[3][4];
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j) t[k][j] = _mm512_loadu_si512(lut.Table[k] + 64 * j);
  // Lanes of channel k in vector v: byte 64 v + i belongs to channel (64 v + i) mod 3.
  __mmask64 lanes[3][3] = {};
  // The channel order shifts from vector to vector because 64 is no multiple of 3: byte 64 is a
  // green and byte 128 a red. After 192 bytes the pattern starts again with blue.
  for (int v = 0; v < 3; ++v)
    for (int i = 0; i < 64; ++i) lanes[v][(64 * v + i) % 3] |= __mmask64(1) << i;
  int x = 0;
  for (; x + 192 <= n; x += 192)
    for (int v = 0; v < 3; ++v) {
      // The whole vector is read before the same positions are written, so in and out may be the
      // same row.
      const __m512i idx = _mm512_loadu_si512(in + x + 64 * v);
      // The permutes below use only the low seven bits of an index. Index 200 fetches entry 72 of
      // both halves, and its set top bit then selects the one from the upper half, which is entry
      // 200 of the table.
      const __mmask64 high = _mm512_movepi8_mask(idx);
      __m512i r = _mm512_setzero_si512();
      for (int k = 0; k < 3; ++k) {
        const __m512i lo = _mm512_permutex2var_epi8(t[k][0], idx, t[k][1]);
        const __m512i hi = _mm512_permutex2var_epi8(t[k][2], idx, t[k][3]);
        r = _mm512_mask_mov_epi8(r, lanes[v][k], _mm512_mask_blend_epi8(high, lo, hi));
      }
      _mm512_storeu_si512(out + x + 64 * v, r);
    }
  return x;
}

// The grey of sixteen pixels at a time, then its entry of each table: the
// three channels are taken apart and put together again by byte permutes.
// Returns the pixels done, a multiple of 16.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int GreyLookupRowVbmi(const uint8_t* in, uint8_t* out,
                                                                            int width, const TChannelLookup& lut,
                                                                            const TGreyWeights& grey) {
  const TPixels16 pixels;
  __m512i t[3][4];
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j) t[k][j] = _mm512_loadu_si512(lut.Table[k] + 64 * j);
  const __m512i kB = _mm512_set1_epi32(grey.KB), kG = _mm512_set1_epi32(grey.KG), kR = _mm512_set1_epi32(grey.KR);
  // Byte positions of the blue, green and red groups while the channels are apart; the top sixteen
  // bytes belong to none and stay zero.
  const __mmask64 group[3] = {0xFFFFull, 0xFFFFull << 16, 0xFFFFull << 32};
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m512i raw = pixels.Load(in + 3 * x);
    const __m512i b = _mm512_cvtepu8_epi32(_mm512_castsi512_si128(raw));
    const __m512i g = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(raw, 1));
    const __m512i r = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(raw, 2));
    // The sum is at most 255 * 256, and shifting it by 8 gives the same grey as
    // TGreyWeights::Grey, so pixels done here match those of the scalar loop that finishes the
    // row.
    const __m512i sum = _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(b, kB), _mm512_mullo_epi32(g, kG)),
                                         _mm512_mullo_epi32(r, kR));
    // The sixteen greys in each of the three 16-byte groups.
    const __m512i idx = _mm512_broadcast_i32x4(_mm512_cvtepi32_epi8(_mm512_srli_epi32(sum, 8)));
    const __mmask64 high = _mm512_movepi8_mask(idx);
    __m512i looked = _mm512_setzero_si512();
    for (int k = 0; k < 3; ++k) {
      const __m512i lo = _mm512_permutex2var_epi8(t[k][0], idx, t[k][1]);
      const __m512i hi = _mm512_permutex2var_epi8(t[k][2], idx, t[k][3]);
      looked = _mm512_mask_mov_epi8(looked, group[k], _mm512_mask_blend_epi8(high, lo, hi));
    }
    pixels.Store(out + 3 * x, looked);
  }
  return x;
}
#endif

// result := source through the tables (one pass). Without byte permutes,
// four pixels at a time leave as three 32-bit words: byte stores would be
// the bottleneck.
void LookupInto(const TDIB& source, TDIB& result, const TChannelLookup& lut) {
#ifdef TESSLY_HAVE_VBMI_LOOKUP
  // Asked at run time because the row functions are compiled for instructions that the rest of the
  // program does not require of the processor.
  const bool vbmi = HaveAvx512Vbmi();
#endif
  MapRows(source, result, [&](const uint8_t* in, uint8_t* out, int w) {
    const uint8_t *tb = lut.Table[0], *tg = lut.Table[1], *tr = lut.Table[2];
    const int n = 3 * w;
    int x = 0;
#ifdef TESSLY_HAVE_VBMI_LOOKUP
    // The count returned is a multiple of 3, so the loops below resume on a blue byte.
    if (vbmi) x = LookupRowVbmi(in, out, n, lut);
#endif
    for (; x + 12 <= n; x += 12) {
      // The first byte of each group goes into the low bits, which a little-endian machine stores
      // first. All twelve inputs are read before the first memcpy, which keeps the loop correct
      // when source and result are the same image; memcpy also needs no alignment.
      const uint32_t w0 = uint32_t(tb[in[x]]) | uint32_t(tg[in[x + 1]]) << 8 | uint32_t(tr[in[x + 2]]) << 16 |
                          uint32_t(tb[in[x + 3]]) << 24;
      const uint32_t w1 = uint32_t(tg[in[x + 4]]) | uint32_t(tr[in[x + 5]]) << 8 | uint32_t(tb[in[x + 6]]) << 16 |
                          uint32_t(tg[in[x + 7]]) << 24;
      const uint32_t w2 = uint32_t(tr[in[x + 8]]) | uint32_t(tb[in[x + 9]]) << 8 | uint32_t(tg[in[x + 10]]) << 16 |
                          uint32_t(tr[in[x + 11]]) << 24;
      std::memcpy(out + x, &w0, 4);
      std::memcpy(out + x + 4, &w1, 4);
      std::memcpy(out + x + 8, &w2, 4);
    }
    for (; x < n; x += 3) {
      out[x] = tb[in[x]];
      out[x + 1] = tg[in[x + 1]];
      out[x + 2] = tr[in[x + 2]];
    }
  });
}

// result := the grey of source (desaturated with the menu's weights), then
// through the tables: desaturation and lookup in one pass.
void GreyLookupInto(const TDIB& source, TDIB& result, const TChannelLookup& lut) {
  const TGreyWeights grey;
#ifdef TESSLY_HAVE_VBMI_LOOKUP
  const bool vbmi = HaveAvx512Vbmi();
#endif
  MapRows(source, result, [&](const uint8_t* in, uint8_t* out, int w) {
    int x = 0;
#ifdef TESSLY_HAVE_VBMI_LOOKUP
    // The vector function counts pixels, but x counts bytes here.
    if (vbmi) x = 3 * GreyLookupRowVbmi(in, out, w, lut, grey);
#endif
    for (; x < 3 * w; x += 3) {
      const int g = grey.Grey(in + x);
      out[x] = lut.Table[0][g];
      out[x + 1] = lut.Table[1][g];
      out[x + 2] = lut.Table[2][g];
    }
  });
}

// Darkest and brightest grey of the source, as the gradient's "Adjust
// levels" stretches the desaturated picture (all channels equal).
void GreyRange(const TDIB& source, int& lo, int& hi) {
  const TGreyWeights grey;
  const int h = source.Height(), w = source.Width();
  // Each band writes only its own slot of found, so the threads need no lock. A band ends where
  // the next begins: with 1000 rows, band 0 covers rows 0 to 14 and band 1 rows 15 to 30.
  const int bands = std::min(h, 64);
  std::vector<std::array<int, 2>> found(size_t(bands), {255, 0});
  ParallelRows(0, bands, [&](int band) {
    int mn = 255, mx = 0;
    for (int y = int(int64_t(h) * band / bands); y < int(int64_t(h) * (band + 1) / bands); ++y) {
      const uint8_t* p = source.ConstScanLine(y);
      for (int x = 0; x < 3 * w; x += 3) {
        const int g = grey.Grey(p + x);
        mn = std::min(mn, g), mx = std::max(mx, g);
      }
    }
    found[size_t(band)] = {mn, mx};
  });
  lo = 255, hi = 0;
  for (const auto& f : found) lo = std::min(lo, f[0]), hi = std::max(hi, f[1]);
}

bool GradientMode(const TDIB& source, const TRecolorParams& p, TDIB& result) {
  TChannelLookup lut = GradientLookup(p.GradientColors);
  int lo = 0, hi = 255;
  if (p.AdjustLevels) GreyRange(source, lo, hi);
  // A full range needs no stretch, and a picture of a single grey would divide by zero, so both
  // keep the plain tables.
  if (hi - lo != 255 && hi > lo) {
    // The stretch of the grey picture folded into the tables.
    const TChannelLookup plain = lut;
    for (int k = 0; k < 3; ++k)
      for (int g = lo; g <= hi; ++g) lut.Table[k][g] = plain.Table[k][(g - lo) * 255 / (hi - lo)];
  }
  GreyLookupInto(source, result, lut);
  return true;
}

// Inverting the channels turns a hue by half a turn, so the modes with Invert set a hue half a
// turn away (32768 steps) to cancel that. Colorize with hue 60 has a = 10922: without inversion it
// sets -43690, which wraps to 21846, green; with inversion it sets -10922, magenta, which inverts
// to green as well.
bool HueMode(const TDIB& source, const TRecolorParams& p, TDIB& result, const ProgressFn& progress) {
  const int a = HueFromDegrees(p.Hue);
  THueAdjust h;
  h.Bri = AdjustFromPercent(p.HueBrightness);
  h.Sat = AdjustFromPercent(p.Saturation);
  h.Invert = p.InvertBrightness;
  if (p.Colorize) {
    h.SetHue = true;
    h.Hue = p.InvertBrightness ? HueFromDegrees(-p.Hue) : -a - 32768;
  } else if (p.InvertBrightness) {
    h.Hue = a - 32768, h.Mirror = p.InvertHue;
  } else if (HuePageActive(p)) {
    h.Hue = a, h.Mirror = p.InvertHue;
  } else {
    // Nothing on the page is set, so the pixels are copied without passing through HSB.
    CopyToResult(source, result);
    return true;
  }
  return AdjustHue(source, result, h, progress);
}

TChannelLookup CurvesLookup(const TRecolorParams& p) {
  TChannelLookup lut;
  CurveTables(p.Curves, p.CurveChannels, lut.Table);
  return lut;
}

}  // namespace

void TChannelLookup::Identity() {
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 256; ++i) Table[k][i] = uint8_t(i);
}

bool ApplyChannelLookup(TDIB& image, const TChannelLookup& lut) {
  if (!Editable(image)) return false;
  // Source and result are the same image; this works because LookupInto reads the bytes of a step
  // before it writes them.
  LookupInto(image, image, lut);
  return true;
}

TChannelLookup BrightnessContrastLookup(int gamma, int brightness, int contrast, bool invert,
                                        TColorChannels ignore) {
  TChannelLookup lut;
  const double g = gamma / 100.0, b = brightness * 255 / 100.0;
  // The slope of the contrast line: -100 gives tan(0) = 0, a flat picture, 0 gives tan(45°) = 1,
  // no change, and 50 gives tan(67.5°), about 2.41.
  const double k = std::tan((contrast + 100) * std::numbers::pi / 400);
  for (int i = 0; i < 256; ++i) {
    // Gamma bends the middle and keeps both ends: at gamma 200 the exponent is 0.5 and 64 becomes
    // about 128, while 0 and 255 stay.
    const double x = i == 0 ? 0 : 255 * std::pow(i / 255.0, 1 / g);
    // Contrast pivots on the middle of the range, and brightness is added afterwards so that the
    // slope does not scale it; brightness 20 always adds 51.
    const double y = (x - 127.5) * k + 127.5 + b;
    // nearbyint rounds ties to even in the default rounding mode.
    int e = int(std::nearbyint(std::clamp(y, 0.0, 255.0)));
    if (invert) e = 255 - e;
    for (int c = 0; c < 3; ++c) lut.Table[c][i] = uint8_t(e);
  }
  // Ignored channels: tables in pixel order, channel bits red, green, blue.
  const int tableOf[3] = {2, 1, 0};
  // Restoring the identity last also cancels the inversion for ignored channels. When the tables
  // are used by GreyLookupInto, an ignored channel still receives the grey, not its old value.
  for (int c = 0; c < 3; ++c)
    if (ignore & (1u << c))
      for (int i = 0; i < 256; ++i) lut.Table[tableOf[c]][i] = uint8_t(i);
  return lut;
}

// The sums are put in table order, blue first. Cyan 40, magenta 10 and yellow 0 add 50 to blue, 40
// to green and 10 to red; two sliders together can pass 255, hence the clamp.
TChannelLookup RgbCmyLookup(const int (&offsets)[3], bool cmy) {
  const int r = offsets[0], g = offsets[1], b = offsets[2];
  // With CMY the offsets are cyan, magenta, yellow: cyan adds to green and
  // blue, magenta to red and blue, yellow to red and green.
  const int add[3] = {cmy ? g + r : b, cmy ? b + r : g, cmy ? g + b : r};
  TChannelLookup lut;
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 256; ++i) lut.Table[k][i] = Clamp255(i + add[k]);
  return lut;
}

TChannelLookup ColorizeLookup(TColor color, int type) {
  const int channel[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};
  TChannelLookup lut;
  for (int k = 0; k < 3; ++k) {
    const int c = channel[k];
    for (int i = 0; i < 256; ++i) {
      int e;
      // Dark colours run from black to c, bright ones from c to white, and all colours from black
      // through c at 128 to white. With c = 200 the last gives 100 at 64, 200 at 128 and 255 at
      // 255. The divisors 128 and 127 make the two parts meet at c and end on 255, so no clamp is
      // needed.
      if (type == ctDarkColors)
        e = i * c / 255;
      else if (type == ctBrightColors)
        e = i * (255 - c) / 255 + c;
      else
        e = i < 128 ? i * c / 128 : (i - 128) * (255 - c) / 127 + c;
      lut.Table[k][i] = uint8_t(e);
    }
  }
  return lut;
}

TChannelLookup GradientLookup(const std::array<TColor, 256>& colors) {
  TChannelLookup lut;
  for (int i = 0; i < 256; ++i) {
    lut.Table[0][i] = uint8_t(GetBValue(colors[size_t(i)]));
    lut.Table[1][i] = uint8_t(GetGValue(colors[size_t(i)]));
    lut.Table[2][i] = uint8_t(GetRValue(colors[size_t(i)]));
  }
  return lut;
}

bool ReplaceColor(TDIB& image, TColor oldColor, TColor newColor, int tolerance, int fuzziness,
                  const ProgressFn& progress) {
  if (!Editable(image)) return false;
  const int o[3] = {GetBValue(oldColor), GetGValue(oldColor), GetRValue(oldColor)};
  const int n[3] = {GetBValue(newColor), GetGValue(newColor), GetRValue(newColor)};
  // The largest possible distance is 3 * 255 = 765, so a tolerance of 768 replaces every pixel.
  const int t = std::clamp(tolerance, 0, 768), f = std::clamp(fuzziness, 0, 768);
  // Pixels beyond both ranges are not written at all, so the pass relies on input and output being
  // the same image.
  MapRows(
      image, image,
      [&](const uint8_t* in, uint8_t* out, int w) {
        for (int x = 0; x < 3 * w; x += 3) {
          const int d = std::abs(in[x] - o[0]) + std::abs(in[x + 1] - o[1]) + std::abs(in[x + 2] - o[2]);
          if (d <= t) {
            out[x] = uint8_t(n[0]), out[x + 1] = uint8_t(n[1]), out[x + 2] = uint8_t(n[2]);
          } else if (d <= t + f) {
            // The farther from the old colour, the more of the pixel stays.
            const int wt = (d - t) * 256 / f;
            for (int k = 0; k < 3; ++k) out[x + k] = uint8_t((n[k] * (256 - wt) + in[x + k] * wt) >> 8);
          }
        }
      },
      progress);
  return true;
}

bool MixChannels(TDIB& image, const int (&percent)[9]) {
  if (!Editable(image)) return false;
  // t[k][i] = i K / 256 truncated toward zero, K = percent 256 / 100.
  int t[9][256];
  for (int k = 0; k < 9; ++k) {
    // 100 percent becomes 256 and leaves a value as it is. Each product is truncated by itself, so
    // two inputs at 50 percent turn 255 into 127 + 127 = 254.
    const int K = percent[k] * 256 / 100;
    for (int i = 0; i < 256; ++i) t[k][i] = i * K / 256;
  }
  enum { RR, RG, RB, GR, GG, GB, BR, BG, BB };
  MapRows(image, image, [&](const uint8_t* in, uint8_t* out, int w) {
    for (int x = 0; x < 3 * w; x += 3) {
      const int b = in[x], g = in[x + 1], r = in[x + 2];
      // An output gathers one entry from each slider group, those sharing the second letter: RR,
      // GR and BR for red. All three inputs are read before any output is written, as the pass
      // runs in place.
      const int nr = t[RR][r] + t[GR][g] + t[BR][b];
      const int ng = t[RG][r] + t[GG][g] + t[BG][b];
      const int nb = t[RB][r] + t[GB][g] + t[BB][b];
      out[x] = Clamp255(nb), out[x + 1] = Clamp255(ng), out[x + 2] = Clamp255(nr);
    }
  });
  return true;
}

// Works in up to three steps, hue, contrast, then shift, and measures the average again after a
// step that changed the pixels, because the next one starts from it. A picture that is not
// editable returns both colours as 0.
TAverageMatch MatchAverageColor(TDIB& image, TColor target, bool hueShift, bool lessContrast, bool rgbShift) {
  TAverageMatch m;
  if (!Editable(image)) return m;
  TColor avg = ImageHistogram(image).Average;
  m.Before = avg;
  if (hueShift) {
    const int th = RgbToHsb(target).H, ah = RgbToHsb(avg).H;
    if (th != ah) {
      // The offset carries the average's hue ah to th; a negative difference wraps round the hue
      // circle.
      ShiftHue(image, th - ah, false, 0, 0);
      avg = ImageHistogram(image).Average;
    }
  }
  // Channels in the order red, green, blue; ranges in pixel order.
  const int tgt[3] = {GetRValue(target), GetGValue(target), GetBValue(target)};
  int a[3], lo[3], hi[3], d[3];
  auto measure = [&] {
    const TChannelRange r = ChannelRange(image, rgbShift);
    a[0] = GetRValue(avg), a[1] = GetGValue(avg), a[2] = GetBValue(avg);
    for (int c = 0; c < 3; ++c) lo[c] = r.Min[2 - c], hi[c] = r.Max[2 - c], d[c] = tgt[c] - a[c];
  };
  measure();
  if (lessContrast) {
    int kc[3], k = 256;
    for (int c = 0; c < 3; ++c) {
      // The largest scale, in 256ths, at which the brightest and darkest values still fit once the
      // average sits on the target. With target 200, average 100 and maximum 250, q1 is 55 * 256 /
      // 151 = 93: the average drops to 36, the maximum to 90, and the shift of 164 ends at 254.
      // The added 1 prevents a division by zero.
      const int q1 = (255 - tgt[c]) * 256 / (hi[c] - a[c] + 1), q2 = tgt[c] * 256 / (a[c] - lo[c] + 1);
      kc[c] = std::min({256, q1, q2});
      k = std::min(k, kc[c]);
    }
    if (k < 256) {
      TChannelLookup lut;
      // With rgbShift each channel takes its own scale; without it all share the smallest, so that
      // they are flattened alike.
      for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) lut.Table[2 - c][i] = uint8_t(i * (rgbShift ? kc[c] : k) / 256);
      ApplyChannelLookup(image, lut);
      avg = ImageHistogram(image).Average;
      measure();
    }
  }
  for (int c = 0; c < 3; ++c) {
    // The shift stops where the channel's extreme reaches the end of the range: a wish of 60 with
    // a maximum of 220 becomes 35. This is why Achievable can fall short of the target.
    if (d[c] > 0 && hi[c] + d[c] > 255) d[c] = 255 - hi[c];
    if (d[c] < 0 && lo[c] + d[c] < 0) d[c] = -lo[c];
  }
  m.Achievable = RGB(a[0] + d[0], a[1] + d[1], a[2] + d[2]);
  TChannelLookup shift;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) shift.Table[2 - c][i] = Clamp255(i + d[c]);
  ApplyChannelLookup(image, shift);
  return m;
}

void BalanceGrayWeights(int (&w)[3], int changed, int& last, int& before) {
  const int x = changed, y = (x + 1) % 3, z = (x + 2) % 3;
  // Moving the same slider again leaves the history alone, so before keeps naming the other weight
  // that was moved last.
  if (x != last) before = last, last = x;
  const int e = w[x] + w[y] + w[z] - 100;
  // The weight not named by before absorbs the excess first, and the other takes what is left.
  // From 30, 60, 10 with green moved last, raising red to 80 gives an excess of 50: blue falls to
  // 0 and green to 20.
  if (y == before) {
    w[z] = std::clamp(w[z] - e, 0, 100);
    if (w[x] + w[y] + w[z] != 100) w[y] = 100 - w[z] - w[x];
  } else {
    w[y] = std::clamp(w[y] - e, 0, 100);
    if (w[x] + w[y] + w[z] != 100) w[z] = 100 - w[y] - w[x];
  }
}

bool HuePageActive(const TRecolorParams& p) {
  return p.Hue != 0 || p.Saturation != 0 || p.HueBrightness != 0 || p.InvertHue || p.InvertBrightness ||
         p.Colorize;
}

bool ComputeRecolor(const TDIB& source, const TRecolorParams& p, TDIB& result, TAverageMatch* match,
                    const ProgressFn& progress) {
  if (!Editable(source)) {
    CopyToResult(source, result);
    return false;
  }
  switch (p.Mode) {
    case rmBrightnessContrast: {
      const TChannelLookup lut =
          BrightnessContrastLookup(p.Gamma, p.Brightness, p.Contrast, p.Invert, p.IgnoreChannels);
      if (p.Desaturate)
        GreyLookupInto(source, result, lut);
      else
        LookupInto(source, result, lut);
      return true;
    }
    case rmHueSaturation:
      return HueMode(source, p, result, progress);
    case rmRgbCmy:
      LookupInto(source, result, RgbCmyLookup(p.Offsets, p.Cmy));
      return true;
    case rmReplaceColor:
      CopyToResult(source, result);
      // Percentages are scaled to the distance range of ReplaceColor: the default fuzziness of 20
      // becomes 153.
      return ReplaceColor(result, p.OriginalColor, p.NewColor, p.Tolerance * 768 / 100, p.Fuzziness * 768 / 100,
                          progress);
    case rmGradient:
      return GradientMode(source, p, result);
    case rmColorize:
      GreyLookupInto(source, result, ColorizeLookup(p.ColorizeColor, p.ColorizeType));
      return true;
    case rmDesaturate:
      CopyToResult(source, result);
      // The weights are stored red, green, blue and passed in reverse. The last argument falls as
      // intensity rises: 0 at intensity 100, 64 at 75 and 256 at 0.
      return DesaturateImage(result, p.GrayWeights[2], p.GrayWeights[1], p.GrayWeights[0],
                             (100 - p.Intensity) * 256 / 100);
    case rmCurves:
      LookupInto(source, result, CurvesLookup(p));
      return true;
    case rmChannelMixer:
      CopyToResult(source, result);
      return MixChannels(result, p.Mix);
    case rmAverageColor: {
      CopyToResult(source, result);
      const TAverageMatch m =
          MatchAverageColor(result, p.AverageColor, p.AllowHueShift, p.AllowLessContrast, p.AllowRgbShift);
      // Only this mode writes match; in the others the caller's struct keeps its contents.
      if (match) *match = m;
      return true;
    }
    // A mode number outside the enum still leaves a usable copy in result, and false tells the
    // caller that nothing was recoloured.
    default:
      CopyToResult(source, result);
      return false;
  }
}
