#pragma once
// Pictures and exact comparisons for the tool tests.
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "image/dib.h"

namespace test_pictures {

// w x h, 24 bits, every byte random (the same for the same seed).
inline TDIB Noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) d.ScanLine(y)[x] = uint8_t(rng());
  return d;
}

// w x h, 24 bits, each pixel the colour value pixel(x, y).
inline TDIB Filled(int w, int h, const std::function<TColor(int x, int y)>& pixel) {
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.SetPixel(x, y, pixel(x, y));
  return d;
}

// w x h, 24 bits, every pixel different from its neighbours in a way a
// shift or a mirror would show.
inline TDIB Pattern(int w, int h) {
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.SetPixel(x, y, RGB(x * 37 + 3, y * 53 + 7, (x * 7 + y * 11) & 255));
  return d;
}

// Same size and the same colour at every pixel, whatever the depths.
inline bool Same(const TDIB& a, const TDIB& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

// A private copy.
inline TDIB Copy(const TDIB& d) {
  TDIB c = d;
  c.MakeUnique();
  return c;
}

// The first differing byte of two 24-bit pictures as "(x, y) channel c: a vs
// b", or "" when they are equal.
inline std::string Difference(const TDIB& a, const TDIB& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return "sizes differ";
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < 3 * a.Width(); ++x)
      if (a.ConstScanLine(y)[x] != b.ConstScanLine(y)[x]) {
        char text[80];
        std::snprintf(text, sizeof text, "(%d, %d) channel %d: %d vs %d", x / 3, y, x % 3, a.ConstScanLine(y)[x],
                      b.ConstScanLine(y)[x]);
        return text;
      }
  return "";
}

}  // namespace test_pictures
