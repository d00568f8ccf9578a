#include "tools/color/colorops.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "common/parallel.h"

#include "common/parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const char* const kMaximumContrastMessage = "Image already has maximum contrast.";

namespace {

bool Editable(const TDIB& image) { return !image.Empty() && image.BitCount() == 24; }

// Calls fn(row, bytes) for the pixel bytes of every row (padding excluded),
// rows split over the worker threads: fn may only change its own row.
template <class Fn>
void ForEachRow(TDIB& image, Fn fn) {
  const size_t bytes = size_t(3) * image.Width();
  uint8_t* top = image.ScanLine(0);  // makes the pixels private once
  const ptrdiff_t stride = image.RowBytes();
  ParallelRows(0, image.Height(), [&](int y) { fn(top - y * stride, bytes); });
}

template <class Fn>
void ForEachConstRow(const TDIB& image, Fn fn) {
  const size_t bytes = size_t(3) * image.Width();
  const uint8_t* row = image.ConstScanLine(0);
  for (int y = 0; y < image.Height(); ++y, row -= image.RowBytes()) fn(row, bytes);
}

// Per-channel lookup: every pixel's blue, green, red byte through lut[0..2].
void ApplyLookup(TDIB& image, const uint8_t (&lut)[3][256]) {
  ForEachRow(image, [&](uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i += 3) {
      p[i] = lut[0][p[i]];
      p[i + 1] = lut[1][p[i + 1]];
      p[i + 2] = lut[2][p[i + 2]];
    }
  });
}

// Rows are scanned in blocks of 16 pixels: lane i of the block always holds
// channel i mod 3, so the per-lane minima and maxima vectorise.
constexpr size_t kRangeBlock = 48;

// Minima and maxima of the byte lanes of one row's whole blocks; returns the
// number of bytes covered.
size_t ScanBlocks(const uint8_t* p, size_t n, uint8_t (&lo)[kRangeBlock], uint8_t (&hi)[kRangeBlock]) {
  size_t i = 0;
#if defined(__SSE2__)
  __m128i l[3], h[3];
  for (int v = 0; v < 3; ++v) {
    l[v] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo + 16 * v));
    h[v] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi + 16 * v));
  }
  for (; i + kRangeBlock <= n; i += kRangeBlock)
    for (int v = 0; v < 3; ++v) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * v));
      l[v] = _mm_min_epu8(l[v], x);
      h[v] = _mm_max_epu8(h[v], x);
    }
  for (int v = 0; v < 3; ++v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lo + 16 * v), l[v]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hi + 16 * v), h[v]);
  }
#else
  for (; i + kRangeBlock <= n; i += kRangeBlock)
    for (size_t k = 0; k < kRangeBlock; ++k) {
      lo[k] = std::min(lo[k], p[i + k]);
      hi[k] = std::max(hi[k], p[i + k]);
    }
#endif
  return i;
}

}  // namespace

bool InvertImage(TDIB& image) {
  if (!Editable(image)) return false;
  ForEachRow(image, [](uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(255 - p[i]);
  });
  return true;
}

bool DesaturateImage(TDIB& image, int blueWeight, int greenWeight, int redWeight, int amount) {
  if (!Editable(image) || blueWeight < 0 || greenWeight < 0 || redWeight < 0) return false;
  const int sum = blueWeight + greenWeight + redWeight;
  if (sum <= 0) return false;
  const int kB = blueWeight * 256 / sum, kG = greenWeight * 256 / sum, kR = 256 - kB - kG;
  amount = std::clamp(amount, 0, 256);
  // Channel products as tables: one load instead of a multiply per channel.
  int tb[256], tg[256], tr[256];
  for (int i = 0; i < 256; ++i) tb[i] = kB * i, tg[i] = kG * i, tr[i] = kR * i;
  if (amount == 0) {
    ForEachRow(image, [&](uint8_t* p, size_t n) {
      for (size_t i = 0; i < n; i += 3) {
        const uint8_t gray = uint8_t((tb[p[i]] + tg[p[i + 1]] + tr[p[i + 2]]) >> 8);
        p[i] = p[i + 1] = p[i + 2] = gray;
      }
    });
    return true;
  }
  // (c - gray) * amount / 256 truncated toward zero, by difference -255..255.
  int scaled[511];
  for (int d = -255; d <= 255; ++d) scaled[d + 255] = d * amount / 256;
  ForEachRow(image, [&](uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i += 3) {
      const int gray = (tb[p[i]] + tg[p[i + 1]] + tr[p[i + 2]]) >> 8;
      for (int k = 0; k < 3; ++k) p[i + k] = uint8_t(gray + scaled[p[i + k] - gray + 255]);
    }
  });
  return true;
}

TChannelRange ChannelRange(const TDIB& image, bool perChannel) {
  TChannelRange r;
  if (image.Empty() || image.BitCount() != 24) return r;
  uint8_t lo[kRangeBlock], hi[kRangeBlock];
  std::memset(lo, 255, sizeof lo);
  std::memset(hi, 0, sizeof hi);
  int mn[3] = {255, 255, 255}, mx[3] = {0, 0, 0};
  ForEachConstRow(image, [&](const uint8_t* p, size_t n) {
    for (size_t i = ScanBlocks(p, n, lo, hi); i < n; i += 3)
      for (int k = 0; k < 3; ++k) {
        mn[k] = std::min<int>(mn[k], p[i + k]);
        mx[k] = std::max<int>(mx[k], p[i + k]);
      }
  });
  for (size_t k = 0; k < kRangeBlock; ++k) {
    mn[k % 3] = std::min<int>(mn[k % 3], lo[k]);
    mx[k % 3] = std::max<int>(mx[k % 3], hi[k]);
  }
  if (!perChannel) {
    const int allMin = std::min({mn[0], mn[1], mn[2]}), allMax = std::max({mx[0], mx[1], mx[2]});
    std::fill(mn, mn + 3, allMin);
    std::fill(mx, mx + 3, allMax);
  }
  for (int k = 0; k < 3; ++k) {
    r.Min[k] = mn[k];
    r.Max[k] = mx[k];
    r.Range[k] = mx[k] - mn[k];
  }
  return r;
}

bool HasMaximumContrast(const TDIB& image, bool perChannel) {
  return Editable(image) && ChannelRange(image, perChannel).Full();
}

bool StretchLevels(TDIB& image, bool perChannel) {
  if (!Editable(image)) return false;
  const TChannelRange r = ChannelRange(image, perChannel);
  if (r.Full()) return false;
  uint8_t lut[3][256];
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 256; ++c)
      // Values outside min..max do not occur; the clamp only keeps the table
      // defined for them.
      lut[k][c] =
          r.Range[k] == 0 ? uint8_t(c) : uint8_t(std::clamp((c - r.Min[k]) * 255 / r.Range[k], 0, 255));
  ApplyLookup(image, lut);
  return true;
}

TImageHistogram ImageHistogram(const TDIB& image) {
  TImageHistogram h;
  if (!Editable(image)) return h;
  const int w = image.Width(), rows = image.Height();
  // Bands of rows count into their own tables, so both cores can count
  // without sharing a table; the sums do not depend on the split.
  const int bands = std::min(rows, 64);
  std::vector<std::array<int64_t, 3 * 256>> counts(size_t(bands), std::array<int64_t, 3 * 256>{});
  ParallelRows(0, bands, [&](int band) {
    int64_t* c = counts[size_t(band)].data();
    const int y0 = int(int64_t(rows) * band / bands), y1 = int(int64_t(rows) * (band + 1) / bands);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* p = image.ConstScanLine(y);
      for (int x = 0; x < w; ++x, p += 3) {
        ++c[2 * 256 + p[0]];  // blue
        ++c[1 * 256 + p[1]];  // green
        ++c[p[2]];            // red
      }
    }
  });
  for (const auto& band : counts)
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 256; ++i) h.Counts[k][i] += band[size_t(k * 256 + i)];
  h.Pixels = int64_t(w) * rows;
  int64_t sums[3] = {0, 0, 0}, largest = 0;
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) sums[k] += h.Counts[k][i] * i;
    // The summed table's bin is never smaller than a channel's.
    largest = std::max(largest, h.Counts[0][i] + h.Counts[1][i] + h.Counts[2][i]);
  }
  for (int i = 0; i < 256; ++i) {
    const int64_t all = h.Counts[0][i] + h.Counts[1][i] + h.Counts[2][i];
    h.Bins[0][i] = int(all * 100 / largest);
    for (int k = 0; k < 3; ++k) h.Bins[k + 1][i] = int(h.Counts[k][i] * 100 / largest);
  }
  h.Average = RGB(int(sums[0] / h.Pixels), int(sums[1] / h.Pixels), int(sums[2] / h.Pixels));
  return h;
}
