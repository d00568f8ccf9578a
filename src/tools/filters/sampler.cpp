/*
 * Samples a 24-bit picture at displaced positions, blending four source pixels into one. The
 * constructor caches a pointer per source row, so the source's pixels must stay in place while the
 * sampler is used. ShiftedRow joins a row's single horizontal shift with the column shifts, which
 * TColumnShifts must have split for the same height and wrap setting.
 */
#include "tools/filters/sampler.h"

TColumnShifts::TColumnShifts(const std::vector<int32_t>& dy, int height, bool wrap)
    : Rows(dy.size()), Fractions(dy.size()) {
  for (size_t x = 0; x < dy.size(); ++x) {
    Rows[x] = wrap ? WrapIndex(dy[x] >> 8, height) : dy[x] >> 8;
    Fractions[x] = dy[x] & 255;
  }
}

TBilinearSampler::TBilinearSampler(const TDIB& source, bool wrap)
    : rows_(size_t(source.Height())), w_(source.Width()), h_(source.Height()), wrap_(wrap) {
  for (int y = 0; y < h_; ++y) rows_[size_t(y)] = source.ConstScanLine(y);
}

void TBilinearSampler::ShiftedRow(int y, int32_t dx, const TColumnShifts& columns, uint8_t* dest, int xBegin,
                                  int xEnd) const {
  const int ox = dx >> 8, fx = dx & 255;
  // Columns x0 = x + ox and x1 = x0 + 1 walk along the row; only their
  // first values need the edge rule, the rest step with it.
  int x0 = Index(xBegin + ox, w_), x1 = Index(xBegin + ox + 1, w_);
  dest += 3 * xBegin;
  for (int x = xBegin; x < xEnd; ++x, dest += 3) {
    int y0, y1;
    if (wrap_) {
      y0 = y + columns.Rows[size_t(x)];
      // Rows holds 0..h_ - 1 when wrapping, so the sum stays below 2 h_ and one subtraction is
      // enough.
      if (y0 >= h_) y0 -= h_;
      y1 = y0 + 1 == h_ ? 0 : y0 + 1;
    } else {
      const int r = y + columns.Rows[size_t(x)];
      y0 = ClampIndex(r, h_);
      y1 = ClampIndex(r + 1, h_);
    }
    const int fy = columns.Fractions[size_t(x)];
    const uint8_t* p0 = rows_[size_t(y0)];
    const uint8_t* p1 = rows_[size_t(y1)];
    // The weights sum to 65536: fx = 64, fy = 128 gives 24576, 8192, 24576, 8192.
    const int32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
    const int c0 = x0 * 3, c1 = x1 * 3;
    for (int k = 0; k < 3; ++k)
      dest[k] = uint8_t(
          (w00 * p0[c0 + k] + w10 * p0[c1 + k] + w01 * p1[c0 + k] + w11 * p1[c1 + k] + kSampleRounding) >>
          16);
    // Next column: x0 + 1 and x1 + 1 under the edge rule.
    const int nx = x + 1 + ox;
    if (wrap_) {
      x0 = x1;
      x1 = x1 + 1 == w_ ? 0 : x1 + 1;
    } else {
      // Clamping restarts from the unclamped nx: left of the picture both columns must stay 0,
      // while stepping from x1 would move off the edge too early.
      x0 = ClampIndex(nx, w_);
      x1 = ClampIndex(nx + 1, w_);
    }
  }
}
