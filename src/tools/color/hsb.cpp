#include "tools/color/hsb.h"

#include <algorithm>
#include <array>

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

// Exact quotients n / m for n < 2^22 and m = 1..255 as (n * r[m]) >> 32,
// r[m] = ceil(2^32 / m): the error n * (r[m] m - 2^32) / 2^32 stays below
// n m / 2^32 < 1/m for such n, so the floor is never off (the tests compare
// every colour with RgbToHsb).
const std::array<uint64_t, 256>& Reciprocals() {
  static const auto table = [] {
    std::array<uint64_t, 256> r{};
    for (uint64_t m = 1; m < 256; ++m) r[m] = ((uint64_t(1) << 32) + m - 1) / m;
    return r;
  }();
  return table;
}

// The adjustment of one picture: saturation and brightness by table (a
// conversion yields s = 65280 - 256 q for q = 0..254, or 0 for grey, and
// v = 256 max), the hue by offset and direction.
struct THuePass {
  std::array<uint16_t, 255> Sat{};   // new s by q
  std::array<uint16_t, 256> Bri{};   // new v by the largest channel
  std::array<uint8_t, 256> Grey{};   // the output channel of a grey pixel by its value
  int Hue = 0;                        // offset, or the hue itself
  bool SetHue = false, Mirror = false;
  uint8_t Invert = 0;                 // 0 or 255, xor-ed into every channel

  THuePass(const THueAdjust& a) : Hue(a.Hue), SetHue(a.SetHue), Mirror(a.Mirror), Invert(a.Invert ? 255 : 0) {
    const int sat = std::clamp(a.Sat, -1024, 1024), bri = std::clamp(a.Bri, -1024, 1024);
    for (int q = 0; q < 255; ++q) Sat[size_t(q)] = uint16_t(AdjustSaturation(65280 - 256 * q, sat));
    for (int m = 0; m < 256; ++m) {
      Bri[size_t(m)] = uint16_t(AdjustBrightness(256 * m, bri));
      Grey[size_t(m)] = uint8_t((Bri[size_t(m)] >> 8) ^ Invert);
    }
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

  void Row(const uint8_t* in, uint8_t* out, int width) const {
    const uint64_t* rcp = Reciprocals().data();
    for (int x = 0; x < width; ++x, in += 3, out += 3) {
      const int b = in[0], g = in[1], r = in[2];
      if (r == g && g == b) {
        out[0] = out[1] = out[2] = Grey[size_t(r)];
        continue;
      }
      // Branch-free ordering: random colours would mispredict every branch.
      // Ties change only which channel counts as the largest (red before
      // green before blue), and with it the base and the direction.
      const int max = std::max(r, std::max(g, b)), min = std::min(r, std::min(g, b));
      const int mid = r + g + b - max - min;
      const int maxR = (g <= r) & (b <= r), maxG = (maxR ^ 1) & (b <= g), maxB = (maxR | maxG) ^ 1;
      const int plus = (maxR & (g > b)) | (maxG & (r <= b)) | (maxB & (r > g));
      const int base = maxG * kGreenHue + maxB * kBlueHue;
      const int q = int((uint64_t(256 * min) * rcp[max]) >> 32);
      const int d = int((uint64_t(256 * (mid - min)) * rcp[max]) >> 32);
      const int o = int((uint64_t(d * 10923) * rcp[255 - q]) >> 32);  // d 2796288 / s
      const int h = base + (2 * plus - 1) * o;
      const int s = Sat[size_t(q)], v = Bri[size_t(max)];
      const int hue = SetHue ? Hue : Mirror ? Hue - h : Hue + h;
      const int t = hue & 0xFFFF;
      out[2] = uint8_t(HsbChannel(FastHueChannel((t + kGreenHue) & 0xFFFF), s, v) ^ Invert);
      out[1] = uint8_t(HsbChannel(FastHueChannel(t), s, v) ^ Invert);
      out[0] = uint8_t(HsbChannel(FastHueChannel((t + kBlueHue) & 0xFFFF), s, v) ^ Invert);
    }
  }
};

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
  MapRows(source, result, [&](const uint8_t* in, uint8_t* out, int w) { pass.Row(in, out, w); }, progress);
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
