#pragma once
// Deterministic test pictures for the file benchmarks, one of each kind a
// texture artist saves: photo-like (smooth structure at many scales, hard
// edges, a little sensor noise), noisy (gradients under strong grain) and
// smooth (pure gradients). Made in memory, the same on every machine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "image/dib.h"

namespace bench_pictures {

inline uint32_t Hash(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Value noise of one octave (cells of c pixels, smoothstep between corners)
// added into f with weight amp.
inline void AddOctave(std::vector<float>& f, int w, int h, int c, float amp, int seed) {
  auto corner = [&](int gx, int gy) { return float(Hash(gx, gy, seed) & 0xFFFF) / 65535.f; };
  for (int y = 0; y < h; ++y) {
    const int gy = y / c;
    float fy = float(y % c) / float(c);
    fy = fy * fy * (3 - 2 * fy);
    for (int x = 0; x < w; ++x) {
      const int gx = x / c;
      float fx = float(x % c) / float(c);
      fx = fx * fx * (3 - 2 * fx);
      const float a = corner(gx, gy), b = corner(gx + 1, gy), cc = corner(gx, gy + 1), d = corner(gx + 1, gy + 1);
      f[size_t(y) * w + x] += amp * ((a + (b - a) * fx) * (1 - fy) + (cc + (d - cc) * fx) * fy);
    }
  }
}

inline uint8_t Clamp(int v) { return uint8_t(std::clamp(v, 0, 255)); }

inline TDIB Photo(int w, int h) {
  std::vector<float> l(size_t(w) * h, 0), t(size_t(w) * h, 0);
  float amp = 0.5f;
  for (int c = std::max(2, w / 8), o = 0; c >= 2; c /= 2, amp *= 0.55f, ++o) {
    AddOctave(l, w, h, c, amp, 10 + o);
    AddOctave(t, w, h, c, amp, 40 + o);
  }
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = d.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const size_t i = size_t(y) * w + x;
      const float v = l[i], u = t[i];
      float r = 40 + 200 * v * v, g = 60 + 150 * v * (0.6f + 0.4f * u), b = 30 + 120 * u * (1 - v);
      if (v > 0.62f) r *= 0.6f, g *= 0.7f, b = b * 0.5f + 90;  // hard edges
      const int n = int(Hash(x, y, 99) % 7) - 3;
      p[0] = Clamp(int(b) + n), p[1] = Clamp(int(g) + n), p[2] = Clamp(int(r) + n);
    }
  }
  return d;
}

inline TDIB Noisy(int w, int h) {
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = d.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const uint32_t r = Hash(x, y, 7);
      const int n = int(r & 31) + int((r >> 5) & 31) - 31;
      p[0] = Clamp(x * 255 / w + n), p[1] = Clamp(y * 255 / h + n), p[2] = Clamp(128 + int((r >> 10) & 63) - 31);
    }
  }
  return d;
}

inline TDIB Smooth(int w, int h) {
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = d.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const double u = double(x) / w, v = double(y) / h;
      p[0] = uint8_t(128 + 127 * std::sin(6.28 * u + 3 * v)), p[1] = uint8_t(255 * v), p[2] = uint8_t(255 * u * (1 - v));
    }
  }
  return d;
}

struct TNamedPicture {
  const char* Name;
  TDIB (*Make)(int, int);
};
inline const TNamedPicture kPictures[3] = {{"photo", Photo}, {"noisy", Noisy}, {"smooth", Smooth}};

}  // namespace bench_pictures
