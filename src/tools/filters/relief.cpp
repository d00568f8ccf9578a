#include "tools/filters/relief.h"

#include <cmath>
#include <vector>

#include "common/fixed.h"
#include "common/parallel.h"
#include "common/scratch.h"

TReliefKernel ReliefKernel(double angle, int strength) {
  TReliefKernel k{};
  const double a = angle / 180.0 * M_PI, c = std::cos(a), s = std::sin(a);
  const int ex = c >= 0 ? 1 : -1, ey = s >= 0 ? 1 : -1;
  const double C = std::fabs(c), S = std::fabs(s), g = 1 - (1 - C) * (1 - S);
  auto at = [&k](int dx, int dy) -> int& { return k[size_t(dy + 1)][size_t(dx + 1)]; };
  const int l = int(std::nearbyint(strength * C * (1 - S) / g));
  at(-ex, 0) += l;
  at(ex, 0) -= l;
  const int m = int(std::nearbyint(strength * S * (1 - C) / g));
  at(0, ey) += m;
  at(0, -ey) -= m;
  const int o = int(std::nearbyint(strength * C * S / g));
  at(-ex, ey) += o;
  at(ex, -ey) -= o;
  return k;
}

namespace {

// One row's values of a channel (0..2) or of the gray sum (-1), with one
// column of margin on each side taken from the wrapped or clamped column.
void ValueRow(const uint8_t* row, int bpp, int width, int channel, bool wrap, int* out) {
  auto value = [&](int x) {
    const uint8_t* p = row + size_t(x) * size_t(bpp);
    return channel < 0 ? p[0] + p[1] + p[2] : p[channel];
  };
  for (int x = 0; x < width; ++x) out[x + 1] = value(x);
  out[0] = value(wrap ? width - 1 : 0);
  out[width + 1] = value(wrap ? 0 : width - 1);
}

int RowIndex(int y, int height, bool wrap) { return wrap ? WrapIndex(y, height) : ClampIndex(y, height); }

}  // namespace

void ReliefImage(const TDIB& source, TDIB& dest, bool bothSides, bool wrap, int channel, int strength,
                 double angle, const ProgressFn& progress) {
  const int bits = source.BitCount();
  if (bits != 24 && bits != 32) {
    dest = TDIB();
    return;
  }
  const int w = source.Width(), h = source.Height(), bpp = bits / 8;
  TDIB out(w, h, bits);
  const bool gray = channel == -1 || channel == kReliefGray;
  const bool rgb = channel == -2 || channel == kReliefRGB;
  const TReliefKernel k = ReliefKernel(angle, gray ? strength / 3 : strength);
  const int planes = rgb ? 3 : 1;
  TThreadScratch<int> scratch;
  ParallelRowsWithProgress(0, h, progress, [&](int y) {
    std::vector<int>& values = scratch.Get(size_t(3) * size_t(w + 2));
    uint8_t* d = out.ScanLine(y);
    const uint8_t* rows[3];
    for (int dy = -1; dy <= 1; ++dy) rows[dy + 1] = source.ConstScanLine(RowIndex(y + dy, h, wrap));
    for (int plane = 0; plane < planes; ++plane) {
      const int c = rgb ? plane : (gray ? -1 : channel);
      for (int r = 0; r < 3; ++r)
        ValueRow(rows[r], bpp, w, c, wrap, values.data() + size_t(r) * size_t(w + 2));
      for (int x = 0; x < w; ++x) {
        int sum = 0;
        for (int r = 0; r < 3; ++r) {
          const int* v = values.data() + size_t(r) * size_t(w + 2) + x;
          sum += k[size_t(r)][0] * v[0] + k[size_t(r)][1] * v[1] + k[size_t(r)][2] * v[2];
        }
        if (bothSides && sum < 0) sum = -sum;
        sum = sum < -32768 ? -32768 : (sum > 32512 ? 32512 : sum);
        const uint8_t byte = uint8_t(128 + (sum >> 8));
        uint8_t* p = d + size_t(x) * size_t(bpp);
        if (rgb) {
          p[plane] = byte;
        } else {
          p[0] = p[1] = p[2] = byte;
        }
      }
    }
    if (bpp == 4) {
      const uint8_t* s = rows[1];
      for (int x = 0; x < w; ++x) d[size_t(x) * 4 + 3] = s[size_t(x) * 4 + 3];
    }
  });
  if (progress) progress(1.0);
  dest = out;
}
