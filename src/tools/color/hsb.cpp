#include "tools/color/hsb.h"

#include <algorithm>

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

void HueRow(const THuePass& pass, const uint8_t* in, uint8_t* out, int width) {
  for (int x = 0; x < width; x += kHueBlock)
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
