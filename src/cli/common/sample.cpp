#include "cli/common/sample.h"

#include <algorithm>
#include <cstdint>

namespace {

// Lattice value 0..255 at (x, y) of one octave, from an integer hash.
int LatticeValue(int x, int y, int octave) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(octave) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return int((h ^ (h >> 16)) & 255);
}

// Smooth weight 0..256 for a position 0..cell-1 inside a cell (3t^2 - 2t^3).
int Smooth(int pos, int cell) {
  const int64_t t = int64_t(pos) * 256 / cell;
  return int(t * t * (768 - 2 * t) / 65536);
}

// Noise of one octave with `cells` lattice cells across the picture; the
// lattice index wraps, so the octave tiles.
int Octave(int x, int y, int size, int cells, int octave) {
  const int cell = size / cells;
  const int cx = x / cell, cy = y / cell;
  const int nx = (cx + 1) % cells, ny = (cy + 1) % cells;
  const int wx = Smooth(x % cell, cell), wy = Smooth(y % cell, cell);
  const int top = LatticeValue(cx, cy, octave) * (256 - wx) + LatticeValue(nx, cy, octave) * wx;
  const int bottom = LatticeValue(cx, ny, octave) * (256 - wx) + LatticeValue(nx, ny, octave) * wx;
  return (top * (256 - wy) + bottom * wy) >> 16;
}

}  // namespace

TDIB SamplePicture(int size) {
  if (size < 32) size = 32;
  size -= size % 32;  // every octave's cells divide the side
  TDIB picture(size, size, 24);
  for (int y = 0; y < size; ++y) {
    uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < size; ++x) {
      // Four octaves, each half as strong as the one before: 0..255.
      const int v = (Octave(x, y, size, 4, 0) * 8 + Octave(x, y, size, 8, 1) * 4 +
                     Octave(x, y, size, 16, 2) * 2 + Octave(x, y, size, 32, 3)) /
                    15;
      // Dark cracks where a fine octave is near its middle value.
      const int crack = Octave(x, y, size, 16, 4);
      const int dark = crack > 120 && crack < 136 ? 40 : 0;
      uint8_t* p = row + 3 * x;
      p[0] = uint8_t(std::max(0, 60 + v * 110 / 255 - dark));  // blue
      p[1] = uint8_t(std::max(0, 75 + v * 130 / 255 - dark));  // green
      p[2] = uint8_t(std::max(0, 90 + v * 150 / 255 - dark));  // red
    }
  }
  return picture;
}
