#pragma once
// Pictures and comparisons shared by the decoration and stereogram tests.
#include "../test_pictures.h"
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

using test_pictures::Copy;
using test_pictures::Pattern;
using test_pictures::Same;

}  // namespace decotest
