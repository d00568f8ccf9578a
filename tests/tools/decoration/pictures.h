#pragma once
// Pictures and comparisons shared by the decoration and stereogram tests.
#include "image/dib.h"

namespace decotest {

// Pseudo-random bytes, the same for the same seed.
inline TDIB Noise(int w, int h, uint32_t seed = 1) {
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = d.ScanLine(y);
    for (int x = 0; x < 3 * w; ++x) row[x] = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  }
  return d;
}

// Every pixel different from its neighbours in a way a shift would show.
inline TDIB Pattern(int w, int h) {
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.SetPixel(x, y, RGB(x * 37 + 3, y * 53 + 7, (x * 7 + y * 11) & 255));
  return d;
}

inline bool Same(const TDIB& a, const TDIB& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

// A private copy (assignment would share the pixels).
inline TDIB Copy(const TDIB& d) {
  TDIB c(d);
  c.MakeUnique();
  return c;
}

}  // namespace decotest
