#include "image/blend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "common/fixed.h"

namespace {

std::array<uint8_t, 256> MakeInterpolation() {
  std::array<uint8_t, 256> c{};
  for (int i = 0; i < 256; ++i) c[i] = uint8_t(std::nearbyint(64.0 - 64.0 * std::cos(M_PI * i / 255.0)));
  return c;
}

int Channel(int mode, int s, int d) {
  static const std::array<uint8_t, 256> C = MakeInterpolation();
  switch (mode) {
    case 1: return (s * d) >> 8;
    case 2: return 255 - (((255 - s) * (255 - d)) >> 8);
    case 3: return std::min(s, d);
    case 4: return std::max(s, d);
    case 5: return std::abs(s - d);
    case 6: return s + d - ((s * d) >> 7);
    case 7: return 255 - std::abs(255 - s - d);
    case 8: return std::min(255, C[s] + C[d]);
    case 9: return ClampByte(d + 2 * s - 256);
    case 10: return d < 128 ? (s * d) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7);
    case 11: {
      int m = (s * d) >> 8;
      return m + (((255 - (((255 - d) * (255 - s)) >> 8) - m) * d) >> 8);
    }
    case 12: return s < 128 ? (s * d) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7);
    case 13: return d == 255 ? 255 : std::min(255, (s * 256) / (255 - d));
    case 14: return d == 0 ? 0 : std::max(0, 255 - ((255 - s) * 256) / d);
    case 15:
      if (s + d < 256) return s == 255 ? 255 : std::min(255, (d * 128) / (255 - s));
      return std::max(0, 255 - ((255 - s) * 128) / d);
    case 16:
      if (s + d < 256) return d == 255 ? 255 : std::min(255, (s * 128) / (255 - d));
      return std::max(0, 255 - ((255 - d) * 128) / s);
    case 17: return std::min(255, s + d);
    case 18: return std::max(0, s + d - 256);
    case 19: return s == 255 ? 255 : std::min(255, (d * d) / (255 - s));
    case 20: return d == 255 ? 255 : std::min(255, (s * s) / (255 - d));
    case 21: return s == 0 ? 0 : std::max(0, 255 - ((255 - d) * (255 - d)) / s);
    case 22: return d == 0 ? 0 : std::max(0, 255 - ((255 - s) * (255 - s)) / d);
  }
  return s;
}

// f(s, d) for every mode and channel as 64 KiB tables, built on first use:
// index s * 256 + d.
struct BlendTables {
  std::array<std::array<uint8_t, 65536>, 23> mode{};
  BlendTables() {
    for (int m = 1; m <= 22; ++m)
      for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d) mode[m][s * 256 + d] = uint8_t(Channel(m, s, d));
  }
};

const BlendTables& Tables() {
  static const BlendTables t;
  return t;
}

// The table for a mode on one channel, or nullptr where the channel keeps d
// (modes 23..25 off their channel) or takes s (on their channel).
const uint8_t* ChannelTable(int mode, TBlendChannel ch, bool& takeSource) {
  takeSource = false;
  if (mode >= 23) {
    takeSource = (mode - 23) == int(ch);
    return nullptr;
  }
  return Tables().mode[mode].data();
}

inline uint8_t Apply(const uint8_t* table, bool takeSource, int s, int d, int e) {
  int r = table ? table[s * 256 + d] : (takeSource ? s : d);
  return uint8_t(MoveToward(d, r, e));
}

}  // namespace

const uint8_t* InterpolationTable() {
  static const std::array<uint8_t, 256> C = MakeInterpolation();
  return C.data();
}

int BlendChannel(int mode, TBlendChannel channel, int s, int d) {
  if (mode >= 23 && mode <= 25) return (mode - 23) == int(channel) ? s : d;
  return Channel(mode, s, d);
}

void BlendRow24(int mode, const uint8_t* s, uint8_t* d, int n, int o) {
  bool tb, tg, tr;
  const uint8_t* fb = ChannelTable(mode, kBlendBlue, tb);
  const uint8_t* fg = ChannelTable(mode, kBlendGreen, tg);
  const uint8_t* fr = ChannelTable(mode, kBlendRed, tr);
  for (int i = 0; i < n; ++i, s += 3, d += 3) {
    d[0] = Apply(fb, tb, s[0], d[0], o);
    d[1] = Apply(fg, tg, s[1], d[1], o);
    d[2] = Apply(fr, tr, s[2], d[2], o);
  }
}

void BlendRow32(int mode, const uint8_t* s, uint8_t* d, int n, int o) {
  bool tb, tg, tr;
  const uint8_t* fb = ChannelTable(mode, kBlendBlue, tb);
  const uint8_t* fg = ChannelTable(mode, kBlendGreen, tg);
  const uint8_t* fr = ChannelTable(mode, kBlendRed, tr);
  for (int i = 0; i < n; ++i, s += 4, d += 3) {
    const int e = o == 256 ? s[3] + 1 : (o * (s[3] + 1)) >> 8;
    d[0] = Apply(fb, tb, s[0], d[0], e);
    d[1] = Apply(fg, tg, s[1], d[1], e);
    d[2] = Apply(fr, tr, s[2], d[2], e);
  }
}

void BlendRowGrey(int mode, const uint8_t* s, uint8_t* d, int n, int o) {
  bool tb, tg, tr;
  const uint8_t* fb = ChannelTable(mode, kBlendBlue, tb);
  const uint8_t* fg = ChannelTable(mode, kBlendGreen, tg);
  const uint8_t* fr = ChannelTable(mode, kBlendRed, tr);
  for (int i = 0; i < n; ++i, d += 3) {
    d[0] = Apply(fb, tb, s[i], d[0], o);
    d[1] = Apply(fg, tg, s[i], d[1], o);
    d[2] = Apply(fr, tr, s[i], d[2], o);
  }
}

void BlendRow8(int mode, const uint8_t* s, uint8_t* d, int n, int o) {
  bool tr;
  const uint8_t* fr = ChannelTable(mode, kBlendRed, tr);
  for (int i = 0; i < n; ++i) d[i] = Apply(fr, tr, s[i], d[i], o);
}
