#include "tools/filters/relief.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "common/fixed.h"
#include "common/parallel.h"

TReliefKernel ReliefKernel(double angle, int strength) {
  TReliefKernel k;
  const double a = angle / 180.0 * std::numbers::pi;
  const double c = std::cos(a), s = std::sin(a);
  const int ex = c >= 0 ? 1 : -1, ey = s >= 0 ? 1 : -1;
  const double C = std::fabs(c), S = std::fabs(s), g = 1.0 - (1.0 - C) * (1.0 - S);
  const int l = int(std::nearbyint(strength * C * (1.0 - S) / g));
  const int m = int(std::nearbyint(strength * S * (1.0 - C) / g));
  const int o = int(std::nearbyint(strength * C * S / g));
  k.At(-ex, 0) += l;
  k.At(ex, 0) -= l;
  k.At(0, ey) += m;
  k.At(0, -ey) -= m;
  k.At(-ex, ey) += o;
  k.At(ex, -ey) -= o;
  return k;
}

namespace {

enum TReliefMode { rmSingle, rmGray, rmRgb };

// The row loops are compiled twice, for AVX2 and for any x86-64; the
// arithmetic is the same.
#define TESSLY_CLONES __attribute__((target_clones("avx2", "default")))

// The values of one source row in planes (one, or three for RGB), padded
// with the neighbours of its first and last pixel: plane p holds columns
// -1..W at p * (W + 2).
TESSLY_CLONES void ReadRow(const uint8_t* row, int W, int bpp, TReliefMode mode, int channel, int left,
                           int right, int32_t* planes) {
  const int stride = W + 2;
  auto put = [&](int i, int x) {
    const uint8_t* p = row + size_t(x) * bpp;
    switch (mode) {
      case rmSingle:
        planes[i] = p[channel];
        break;
      case rmGray:
        planes[i] = p[0] + p[1] + p[2];
        break;
      case rmRgb:
        planes[i] = p[0];
        planes[stride + i] = p[1];
        planes[2 * stride + i] = p[2];
        break;
    }
  };
  put(0, left);
  if (mode == rmRgb) {
    for (int x = 0; x < W; ++x) {
      planes[x + 1] = row[x * bpp];
      planes[stride + x + 1] = row[x * bpp + 1];
      planes[2 * stride + x + 1] = row[x * bpp + 2];
    }
  } else if (mode == rmGray) {
    for (int x = 0; x < W; ++x) planes[x + 1] = row[x * bpp] + row[x * bpp + 1] + row[x * bpp + 2];
  } else {
    for (int x = 0; x < W; ++x) planes[x + 1] = row[x * bpp + channel];
  }
  put(W + 1, right);
}

// out[x] := 128 + (clamp(sum) >> 8) of the kernel over three padded rows.
// The kernel is antisymmetric with a zero centre, K(-d) = -K(d), so the sum
// is taken over the four tap pairs as K(-d) (v(-d) - v(d)), skipping pairs
// of weight 0: the same integer sum with fewer products.
TESSLY_CLONES void ReliefRow(const TReliefKernel& k, const int32_t* up, const int32_t* mid,
                             const int32_t* down, int W, bool bothSides, uint8_t* out) {
  const int32_t cx = k.At(-1, 0), cy = k.At(0, -1), cd = k.At(-1, -1), ca = k.At(1, -1);
  for (int x = 0; x < W; ++x) {
    int32_t s = cx * (mid[x] - mid[x + 2]) + cy * (up[x + 1] - down[x + 1]) + cd * (up[x] - down[x + 2]) +
                ca * (up[x + 2] - down[x]);
    if (bothSides) s = s < 0 ? -s : s;
    s = s < -32768 ? -32768 : (s > 32512 ? 32512 : s);
    out[x] = uint8_t(128 + (s >> 8));
  }
}

}  // namespace

void ReliefImage(const TDIB& source, TDIB& dest, bool bothSides, bool wrap, int channel, int strength,
                 double angle, const ProgressFn& progress) {
  if (progress) progress(0);
  const int W = source.Width(), H = source.Height();
  const int bits = source.BitCount() == 32 ? 32 : 24;
  dest.SetSize(W, H, bits);
  if (source.Empty() || (source.BitCount() != 24 && source.BitCount() != 32)) {
    dest.Fill(RGB(128, 128, 128));
    if (progress) progress(1);
    return;
  }
  dest.MakeUnique();  // before the threads write rows
  const TReliefMode mode = (channel == -1 || channel == 3)   ? rmGray
                           : (channel == -2 || channel == 4) ? rmRgb
                                                             : rmSingle;
  const int single = std::clamp(channel, 0, 2);
  const TReliefKernel k = ReliefKernel(angle, mode == rmGray ? strength / 3 : strength);
  const int bpp = bits / 8, planes = mode == rmRgb ? 3 : 1, stride = W + 2;
  auto index = [&](int i, int n) { return wrap ? WrapIndex(i, n) : ClampIndex(i, n); };
  const int left = index(-1, W), right = index(W, W);
  // Bands of rows, each keeping the three source rows it reads in a ring.
  const int band = 32, bands = (H + band - 1) / band;
  ParallelRowsWithProgress(0, bands, progress, [&](int b) {
    const int y0 = b * band, y1 = std::min(H, y0 + band);
    std::vector<int32_t> ring(size_t(3 * planes * stride));
    std::vector<uint8_t> out(size_t(planes * W));
    auto slot = [&](int y) { return ring.data() + size_t(WrapIndex(y, 3)) * planes * stride; };
    for (int y = y0 - 1; y <= y0; ++y)
      ReadRow(source.ConstScanLine(index(y, H)), W, bpp, mode, single, left, right, slot(y));
    for (int y = y0; y < y1; ++y) {
      ReadRow(source.ConstScanLine(index(y + 1, H)), W, bpp, mode, single, left, right, slot(y + 1));
      for (int p = 0; p < planes; ++p)
        ReliefRow(k, slot(y - 1) + p * stride, slot(y) + p * stride, slot(y + 1) + p * stride, W, bothSides,
                  out.data() + size_t(p) * W);
      uint8_t* d = dest.ScanLine(y);
      const uint8_t* s = source.ConstScanLine(y);
      if (planes == 3) {
        for (int x = 0; x < W; ++x) {
          d[x * bpp] = out[size_t(x)];
          d[x * bpp + 1] = out[size_t(W + x)];
          d[x * bpp + 2] = out[size_t(2 * W + x)];
        }
      } else {
        // One 4-byte store per pixel, the next pixel's store mending the
        // fourth byte; the last pixel is written byte by byte so that
        // nothing beyond the row is touched.
        if (bpp == 3) {
          for (int x = 0; x + 1 < W; ++x) {
            const uint32_t v = out[size_t(x)] * 0x010101u;
            std::memcpy(d + 3 * x, &v, 4);
          }
          d[3 * (W - 1)] = d[3 * (W - 1) + 1] = d[3 * (W - 1) + 2] = out[size_t(W - 1)];
        } else {
          for (int x = 0; x < W; ++x) d[x * bpp] = d[x * bpp + 1] = d[x * bpp + 2] = out[size_t(x)];
        }
      }
      if (bpp == 4)
        for (int x = 0; x < W; ++x) d[x * 4 + 3] = s[x * 4 + 3];
    }
  });
  if (progress) progress(1);
}
