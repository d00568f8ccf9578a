#include "tools/color/hsb.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// GCC 12 sees the intrinsics' deliberately undefined upper lanes as
// uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "tools/color/rowpass.h"

namespace {

constexpr int kGreenHue = 21845, kBlueHue = 43691;

// One channel of HueColor: t is the hue moved so that the channel's own
// colour lies at 21845.
int HueChannel(uint16_t t) {
  if (t < 10922) return int(t) * 1530 / 65536;
  if (t <= 32768) return 255;
  if (t < 43690) return (43690 - int(t)) * 1530 / 65536;
  return 0;
}

// HueChannel without branches, for the per-pixel pass: a table of all hues
// would not stay in the cache.
inline int FastHueChannel(int t) {
  const int rise = t >= 10922 ? 255 : (t * 1530) >> 16;
  const int fall = t <= 32768 ? 255 : ((43690 - t) * 1530) >> 16;  // negative beyond 43690
  return std::max(0, std::min(rise, fall));
}

inline int HsbChannel(int p, int s, int v) { return ((256 - (((256 - p) * s) >> 16)) * v) >> 16; }

// The adjustment of one picture: saturation and brightness by table (a
// conversion yields s = 65280 - 256 q for q = 0..254, or 0 for grey, and
// v = 256 max), the hue by offset and direction: new hue = (Hue + Turn h)
// mod 65536 with Turn 1, -1 (mirror) or 0 (SetHue).
struct THuePass {
  int32_t Sat[256] = {};  // new s by q (255: unused)
  int32_t Bri[256] = {};  // new v by the largest channel
  int Hue = 0, Turn = 1;
  int Invert = 0;  // 0 or 255, xor-ed into every channel

  explicit THuePass(const THueAdjust& a)
      : Hue(a.Hue), Turn(a.SetHue ? 0 : a.Mirror ? -1 : 1), Invert(a.Invert ? 255 : 0) {
    const int sat = std::clamp(a.Sat, -1024, 1024), bri = std::clamp(a.Bri, -1024, 1024);
    for (int q = 0; q < 255; ++q) Sat[q] = AdjustSaturation(65280 - 256 * q, sat);
    for (int m = 0; m < 256; ++m) Bri[m] = AdjustBrightness(256 * m, bri);
  }
  static int AdjustSaturation(int s, int sat) {
    if (sat > 0) return s < 65536 - 64 * sat ? s * 1024 / (1024 - sat) : 65535;
    if (sat < 0) return s + ((sat * s) >> 10);  // the shift floors
    return s;
  }
  static int AdjustBrightness(int v, int bri) {
    if (bri > 0) return v + (65280 - v) * bri / 1024;
    if (bri < 0) return v + ((bri * v) >> 10);
    return v;
  }
};

constexpr int kHueBlock = 256;

// One block of up to kHueBlock pixels in two short loops (colour to hue,
// saturation and brightness; those to colour), every step branch-free:
// random colours would mispredict each branch.
//
// The quotients are exact: 256 min / max and 256 (mid - min) / max have
// numerators below 2^16 and divisors up to 255, so the float quotient is off
// by less than 2^-16 while a fraction lies at least 1/255 from the next
// integer; d 2796288 / s = d 10923 / (255 - q) is taken in double. The tests
// compare the pass with RgbToHsb / HsbToRgb over millions of colours.
void HueBlock(const THuePass& pass, const uint8_t* in, uint8_t* out, int n) {
  int32_t hue[kHueBlock], sat[kHueBlock], bri[kHueBlock];
  // Locals: stores through out could alias pass as far as the compiler knows.
  const int turn = pass.Turn, offset = pass.Hue, invert = pass.Invert;
  const int32_t *satTable = pass.Sat, *briTable = pass.Bri;
  for (int i = 0; i < n; ++i) {
    const int b = in[3 * i], g = in[3 * i + 1], r = in[3 * i + 2];
    const int max = std::max(r, std::max(g, b)), min = std::min(r, std::min(g, b));
    const int mid = r + g + b - max - min;
    // Ties decide which channel counts as the largest (red before green
    // before blue), and with it the base and the direction.
    const int maxR = (g <= r) & (b <= r), maxG = (maxR ^ 1) & (b <= g), maxB = (maxR | maxG) ^ 1;
    const int plus = (maxR & (g > b)) | (maxG & (r <= b)) | (maxB & (r > g));
    const int base = maxG * kGreenHue + maxB * kBlueHue;
    const float m = float(std::max(max, 1));
    const int q = int(float(256 * min) / m), d = int(float(256 * (mid - min)) / m);
    const int o = int(double(d * 10923) / double(std::max(255 - q, 1)));
    const int h = base + (2 * plus - 1) * o;
    // Grey (max = min) has no saturation and no hue.
    const int saturation = satTable[std::min(q, 254)];
    sat[i] = max == min ? 0 : saturation;
    bri[i] = briTable[max];
    hue[i] = (offset + turn * h) & 0xFFFF;
  }
  for (int i = 0; i < n; ++i) {
    const int t = hue[i], s = sat[i], v = bri[i];
    out[3 * i + 2] = uint8_t(HsbChannel(FastHueChannel((t + kGreenHue) & 0xFFFF), s, v) ^ invert);
    out[3 * i + 1] = uint8_t(HsbChannel(FastHueChannel(t), s, v) ^ invert);
    out[3 * i] = uint8_t(HsbChannel(FastHueChannel((t + kBlueHue) & 0xFFFF), s, v) ^ invert);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define TESSLY_HAVE_AVX512_HUE 1
// One output channel of sixteen pixels (HsbChannel of FastHueChannel).
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) __m128i HueChannel16(__m512i hue, int shift, __m512i sat,
                                                                           __m512i bri, __m512i invert) {
  const __m512i zero = _mm512_setzero_si512(), c255 = _mm512_set1_epi32(255), c256 = _mm512_set1_epi32(256);
  const __m512i f1530 = _mm512_set1_epi32(1530);
  const __m512i t = _mm512_and_si512(_mm512_add_epi32(hue, _mm512_set1_epi32(shift)), _mm512_set1_epi32(0xFFFF));
  __m512i rise = _mm512_srli_epi32(_mm512_mullo_epi32(t, f1530), 16);
  rise = _mm512_mask_mov_epi32(rise, _mm512_cmpge_epi32_mask(t, _mm512_set1_epi32(10922)), c255);
  __m512i fall = _mm512_srai_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(_mm512_set1_epi32(43690), t), f1530), 16);
  fall = _mm512_mask_mov_epi32(fall, _mm512_cmple_epi32_mask(t, _mm512_set1_epi32(32768)), c255);
  const __m512i p = _mm512_max_epi32(zero, _mm512_min_epi32(rise, fall));
  const __m512i keep = _mm512_srli_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(c256, p), sat), 16);
  const __m512i c = _mm512_srli_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(c256, keep), bri), 16);
  return _mm512_cvtepi32_epi8(_mm512_xor_si512(c, invert));
}

// The same two steps on sixteen pixels at a time with AVX-512 (the
// quotients as above, so the results are the scalar ones); returns the
// pixels done, a multiple of 16.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int HueRowAvx512(const THuePass& pass, const uint8_t* in,
                                                                       uint8_t* out, int width) {
  const TPixels16 pixels;
  const __m512i c255 = _mm512_set1_epi32(255), mask16 = _mm512_set1_epi32(0xFFFF);
  const __m512i offset = _mm512_set1_epi32(pass.Hue), turn = _mm512_set1_epi32(pass.Turn);
  const __m512i invert = _mm512_set1_epi32(pass.Invert);
  int x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m512i raw = pixels.Load(in + 3 * x);
    const __m512i b = _mm512_cvtepu8_epi32(_mm512_castsi512_si128(raw));
    const __m512i g = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(raw, 1));
    const __m512i r = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(raw, 2));
    const __m512i mx = _mm512_max_epi32(r, _mm512_max_epi32(g, b)), mn = _mm512_min_epi32(r, _mm512_min_epi32(g, b));
    const __m512i mid = _mm512_sub_epi32(_mm512_sub_epi32(_mm512_add_epi32(_mm512_add_epi32(r, g), b), mx), mn);
    const __mmask16 maxR = _mm512_cmple_epi32_mask(g, r) & _mm512_cmple_epi32_mask(b, r);
    const __mmask16 maxG = __mmask16(~maxR) & _mm512_cmple_epi32_mask(b, g);
    const __mmask16 maxB = __mmask16(~(maxR | maxG));
    const __mmask16 plus = (maxR & _mm512_cmpgt_epi32_mask(g, b)) | (maxG & _mm512_cmple_epi32_mask(r, b)) |
                           (maxB & _mm512_cmpgt_epi32_mask(r, g));
    __m512i base = _mm512_maskz_mov_epi32(maxG, _mm512_set1_epi32(kGreenHue));
    base = _mm512_mask_mov_epi32(base, maxB, _mm512_set1_epi32(kBlueHue));
    const __m512 m = _mm512_cvtepi32_ps(_mm512_max_epi32(mx, _mm512_set1_epi32(1)));
    const __m512i q = _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(_mm512_slli_epi32(mn, 8)), m));
    const __m512i d =
        _mm512_cvttps_epi32(_mm512_div_ps(_mm512_cvtepi32_ps(_mm512_slli_epi32(_mm512_sub_epi32(mid, mn), 8)), m));
    const __m512i num = _mm512_mullo_epi32(d, _mm512_set1_epi32(10923));
    const __m512i den = _mm512_max_epi32(_mm512_sub_epi32(c255, q), _mm512_set1_epi32(1));
    const __m256i oLo = _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(num)),
                                                          _mm512_cvtepi32_pd(_mm512_castsi512_si256(den))));
    const __m256i oHi = _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(num, 1)),
                                                          _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(den, 1))));
    const __m512i o = _mm512_inserti64x4(_mm512_castsi256_si512(oLo), oHi, 1);
    const __m512i h = _mm512_mask_sub_epi32(_mm512_add_epi32(base, o), __mmask16(~plus), base, o);
    const __mmask16 grey = _mm512_cmpeq_epi32_mask(mx, mn);
    const __m512i satIdx = _mm512_min_epi32(q, _mm512_set1_epi32(254));
    const __m512i sat = _mm512_maskz_mov_epi32(__mmask16(~grey), _mm512_i32gather_epi32(satIdx, pass.Sat, 4));
    const __m512i bri = _mm512_i32gather_epi32(mx, pass.Bri, 4);
    const __m512i hue = _mm512_and_si512(_mm512_add_epi32(offset, _mm512_mullo_epi32(turn, h)), mask16);
    __m512i joined = _mm512_castsi128_si512(HueChannel16(hue, kBlueHue, sat, bri, invert));
    joined = _mm512_inserti32x4(joined, HueChannel16(hue, 0, sat, bri, invert), 1);
    joined = _mm512_inserti32x4(joined, HueChannel16(hue, kGreenHue, sat, bri, invert), 2);
    pixels.Store(out + 3 * x, joined);
  }
  return x;
}
#endif

void HueRow(const THuePass& pass, const uint8_t* in, uint8_t* out, int width) {
  int x = 0;
#ifdef TESSLY_HAVE_AVX512_HUE
  if (HaveAvx512Vbmi()) x = HueRowAvx512(pass, in, out, width);
#endif
  for (; x < width; x += kHueBlock)
    HueBlock(pass, in + 3 * x, out + 3 * x, std::min(kHueBlock, width - x));
}

}  // namespace

THsb RgbToHsb(TColor color) {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  if (r == g && g == b) return {0, 0, uint16_t(256 * r)};
  // Channels as indices 0 red, 1 green, 2 blue.
  const int c[3] = {r, g, b};
  int max, min;
  if (g <= r && b <= r) {
    max = 0, min = g > b ? 2 : 1;
  } else if (b <= g) {
    max = 1, min = r > b ? 2 : 0;
  } else {
    max = 2, min = r > g ? 1 : 0;
  }
  const int mid = 3 - max - min;
  const int v = 256 * c[max];
  const int s = 65280 - 256 * (256 * c[min] / c[max]);
  const int d = 256 * (c[mid] - c[min]) / c[max];
  const int o = int(int64_t(d) * 2796288 / s);
  const int base = max == 0 ? 0 : max == 1 ? kGreenHue : kBlueHue;
  const bool plus = mid == (max + 1) % 3;
  return {uint16_t(plus ? base + o : base - o), uint16_t(s), uint16_t(v)};
}

TColor HueColor(uint16_t hue) {
  return RGB(HueChannel(uint16_t(hue + kGreenHue)), HueChannel(hue), HueChannel(uint16_t(hue + kBlueHue)));
}

TColor HsbToRgb(THsb hsb) {
  const TColor p = HueColor(hsb.H);
  return RGB(HsbChannel(GetRValue(p), hsb.S, hsb.V), HsbChannel(GetGValue(p), hsb.S, hsb.V),
             HsbChannel(GetBValue(p), hsb.S, hsb.V));
}

bool AdjustHue(const TDIB& source, TDIB& result, const THueAdjust& a, const ProgressFn& progress) {
  if (source.Empty() || source.BitCount() != 24) return false;
  const THuePass pass(a);
  MapRows(source, result, [&](const uint8_t* in, uint8_t* out, int w) { HueRow(pass, in, out, w); }, progress);
  return true;
}

bool ShiftHue(TDIB& image, int offset, bool mirror, int bri, int sat, bool invert, const ProgressFn& progress) {
  THueAdjust a;
  a.Hue = offset, a.Mirror = mirror, a.Bri = bri, a.Sat = sat, a.Invert = invert;
  return AdjustHue(image, image, a, progress);
}

bool SetHue(TDIB& image, int hue, int bri, int sat, bool invert, const ProgressFn& progress) {
  THueAdjust a;
  a.SetHue = true, a.Hue = hue, a.Bri = bri, a.Sat = sat, a.Invert = invert;
  return AdjustHue(image, image, a, progress);
}

TColor ChannelSliderColor(uint16_t hue, int position) {
  const int l = int16_t(uint16_t(std::clamp(position, -255, 255) * 127 - 32768));
  if (l < 0) return HsbToRgb({hue, uint16_t(-2 * l - 2), 65535});
  return HsbToRgb({hue, 65535, uint16_t(2 * l)});
}
