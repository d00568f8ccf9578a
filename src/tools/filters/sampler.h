#pragma once
// The bilinear sampler of the displacing filters (waves, spherize).
// Positions are in 1/256 pixel; x0 = X >> 8 and fx = X & 255 (so negative
// positions round down), x1 = x0 + 1, likewise for y. Coordinates outside
// the picture wrap around (any number of times) or are clamped. A channel is
// the 16.16 value (256 - fx)(256 - fy) P00 + fx (256 - fy) P10 + (256 - fx)
// fy P01 + fx fy P11.
#include <cstdint>
#include <vector>

#include "common/fixed.h"
#include "image/dib.h"

// 16.16 to a byte, rounded.
constexpr int kSampleRounding = 32768;

// The vertical shifts of a picture's columns (1/256 pixel), split into
// whole rows (brought into 0..height-1 when wrapping) and fractions.
struct TColumnShifts {
  TColumnShifts(const std::vector<int32_t>& dy, int height, bool wrap);
  std::vector<int32_t> Rows;
  std::vector<int32_t> Fractions;
};

class TBilinearSampler {
 public:
  // source must be 24 bits and outlive the sampler.
  TBilinearSampler(const TDIB& source, bool wrap);

  int Index(int i, int n) const {
    if (unsigned(i) < unsigned(n)) return i;
    return wrap_ ? WrapIndex(i, n) : ClampIndex(i, n);
  }

  // out[0..2]: the 16.16 values of blue, green, red at (X, Y).
  void Sample(int32_t X, int32_t Y, int32_t out[3]) const {
    const int x0 = X >> 8, y0 = Y >> 8;
    const int fx = X & 255, fy = Y & 255;
    const int c0 = Index(x0, w_) * 3, c1 = Index(x0 + 1, w_) * 3;
    const uint8_t* r0 = rows_[size_t(Index(y0, h_))];
    const uint8_t* r1 = rows_[size_t(Index(y0 + 1, h_))];
    const int32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
    for (int k = 0; k < 3; ++k)
      out[k] = w00 * r0[c0 + k] + w10 * r0[c1 + k] + w01 * r1[c0 + k] + w11 * r1[c1 + k];
  }
  // Sample, rounded to bytes into d[0..2].
  void SampleRounded(int32_t X, int32_t Y, uint8_t* d) const {
    int32_t c[3];
    Sample(X, Y, c);
    for (int k = 0; k < 3; ++k) d[k] = uint8_t((c[k] + kSampleRounding) >> 16);
  }

  // Row y of a picture whose rows are shifted horizontally by dx (1/256
  // pixel, the same for the whole row) and whose columns vertically by
  // columns: pixel x is the rounded sample at (256 x + dx, 256 y + dy[x]),
  // for x in xBegin..xEnd - 1 (dest is the whole row).
  void ShiftedRow(int y, int32_t dx, const TColumnShifts& columns, uint8_t* dest, int xBegin, int xEnd) const;

 private:
  std::vector<const uint8_t*> rows_;
  int w_, h_;
  bool wrap_;
};
