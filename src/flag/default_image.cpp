#include "flag/default_image.h"

TDIB DefaultFlagImage() {
  constexpr int kW = 150, kH = 100;
  TDIB img(kW, kH, 24);
  // Three horizontal bands with a disc in a canton: enough structure to see
  // the waves and the lighting at work.
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = img.ScanLine(y);
    for (int x = 0; x < kW; ++x) {
      int r, g, b;
      if (y < kH / 3)
        r = 0, g = 82, b = 165;
      else if (y < 2 * kH / 3)
        r = 250, g = 250, b = 245;
      else
        r = 200, g = 16, b = 46;
      const int dx = x - 30, dy = y - 25;
      if (dx * dx + dy * dy <= 15 * 15) r = 255, g = 204, b = 0;
      if (x < 4 || y < 4 || x >= kW - 4 || y >= kH - 4) r = 40, g = 40, b = 40;
      row[3 * x] = uint8_t(b);
      row[3 * x + 1] = uint8_t(g);
      row[3 * x + 2] = uint8_t(r);
    }
  }
  return img;
}
