#include "gradients/gradient_color.h"

#include <atomic>
#include <cstdint>

namespace {

std::atomic<TSystemColorResolver> systemColorResolver{nullptr};

// One channel of the hue wheel on the scale `full` (255 or 65280): rising over
// the first sixth, full for the next two sixths, falling over the fourth,
// zero for the rest. `shift` is 16 for bytes and 8 for words.
inline uint32_t HueChannel(int hue, int offset, int shift, uint32_t full) {
  const uint32_t x = uint32_t(hue + offset) & 0xFFFF;
  if (x <= 10921) return (x * 1530u) >> shift;
  if (x <= 32768) return full;
  if (x >= 43690) return 0;
  return ((43690u - x) * 1530u) >> shift;
}

constexpr int kHueOffsets[3] = {43690, 0, 21845};

}  // namespace

uint32_t GradientHueColor(int hue) {
  uint32_t v = 0;
  for (int k = 0; k < 3; ++k) v |= HueChannel(hue, kHueOffsets[k], 16, 255) << (8 * k);
  return v;
}

uint64_t GradientHueColor64(int hue) {
  uint64_t v = 0;
  for (int k = 0; k < 3; ++k) v |= uint64_t(HueChannel(hue, kHueOffsets[k], 8, 65280)) << (16 * k);
  return v;
}

uint32_t GradientHsbToRgb(int hue, int saturation, int brightness) {
  const uint32_t p = GradientHueColor(hue);
  const uint32_t s = uint32_t(saturation), b = uint32_t(brightness);
  uint32_t v = 0;
  for (int k = 0; k < 3; ++k) {
    const uint32_t pk = (p >> (8 * k)) & 255;
    const uint32_t c = (b * (4080u - (((255u - pk) * s) >> 12))) >> 20;
    v |= (c & 255) << (8 * k);
  }
  return v;
}

uint64_t GradientHsbToRgb64(int hue, int saturation, int brightness) {
  const uint64_t w = GradientHueColor64(hue);
  const int64_t s = saturation, b = brightness;
  uint64_t v = 0;
  for (int k = 0; k < 3; ++k) {
    const int64_t wk = int64_t((w >> (16 * k)) & 0xFFFF);
    const int64_t c = (b * (16320 - ((s * ((65280 - wk) >> 2)) >> 16))) >> 14;
    v |= uint64_t(c & 0xFFFF) << (16 * k);
  }
  return v;
}

TGradientHsb GradientRgbToHsb(uint32_t value) {
  const int c[3] = {int(value & 255), int((value >> 8) & 255), int((value >> 16) & 255)};
  if (c[0] == c[1] && c[1] == c[2]) return {0, 0, c[0] * 256};
  int mx, mn;
  if (c[0] >= c[1] && c[0] >= c[2]) {
    mx = 0;
    mn = c[2] < c[1] ? 2 : 1;
  } else if (c[1] < c[2]) {
    mx = 2;
    mn = c[1] < c[0] ? 1 : 0;
  } else {
    mx = 1;
    mn = c[2] < c[0] ? 2 : 0;
  }
  const int md = 3 - mx - mn;
  TGradientHsb r;
  r.Brightness = c[mx] * 65536 / 255;
  r.Saturation = 65536 - c[mn] * 65536 / c[mx];
  const int q = (c[md] - c[mn]) * 65536 / c[mx] * 10922 / r.Saturation;
  static constexpr int kBase[3] = {43690, 21845, 0};
  static constexpr int kNext[3] = {2, 0, 1};
  r.Hue = (md == kNext[mx] ? kBase[mx] + q : kBase[mx] - q) & 0xFFFF;
  return r;
}

uint32_t MixColors(uint32_t a, uint32_t b, int w) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) {
    const int ak = int((a >> (8 * k)) & 255), bk = int((b >> (8 * k)) & 255);
    v |= (uint32_t(ak + (bk - ak) * w / 256) & 255u) << (8 * k);
  }
  return v;
}

uint32_t ClassicSystemColor(int index) {
  // Scrollbar, background, active caption, inactive caption, menu, window,
  // window frame, menu text, window text, caption text, active border,
  // inactive border, app workspace, highlight, highlight text, button face,
  // button shadow, grey text, button text, inactive caption text, button
  // highlight, 3D dark shadow, 3D light, info text, info background, (none),
  // hot light, gradient active caption, gradient inactive caption, menu
  // highlight, menu bar; as 0x00BBGGRR.
  static constexpr uint32_t kTable[31] = {
      0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
      0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
      0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
      0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};
  return index >= 0 && index < 31 ? kTable[index] : 0;
}

void SetSystemColorResolver(TSystemColorResolver resolver) { systemColorResolver = resolver; }

uint32_t ResolveGradientColor(uint32_t value) {
  if ((value & 0x80000000u) == 0) return value & 0xFFFFFF;
  const TSystemColorResolver r = systemColorResolver.load();
  return (r ? r(int(value & 0xFF)) : ClassicSystemColor(int(value & 0xFF))) & 0xFFFFFF;
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t p = int64_t(a) * b;
  const int64_t ac = c < 0 ? -int64_t(c) : c;
  const int64_t ap = p < 0 ? -p : p;
  const int64_t q = ap / ac + (ap % ac * 2 >= ac ? 1 : 0);  // |p| / |c|, halves up
  const int64_t r = (p < 0) != (c < 0) ? -q : q;
  if (r > INT32_MAX || r < INT32_MIN) return -1;
  return int(r);
}
