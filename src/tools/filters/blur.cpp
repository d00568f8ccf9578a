#include "tools/filters/blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "common/fixed.h"
#include "common/parallel.h"
#include "common/scratch.h"
#include "tools/filters/pairsum.h"
#include "tools/filters/scratch.h"

// ---------------------------------------------------------------- kernel

namespace {

float& Weight(TBlurKernel& k, int i) { return k.Weights[i + kBlurMaxRadius]; }

void IdentityKernel(TBlurKernel& k) {
  k = TBlurKernel();
  Weight(k, 0) = 1;
  k.Fixed[kBlurMaxRadius] = 1 << kBlurWeightShift;
}

// Weights over the whole record, normalised to sum 1; the radius where the
// tail beyond it weighs at least 1/64 on each side.
void GaussianWeights(TBlurKernel& k, double sigma) {
  double sum = 0;
  for (int i = -kBlurMaxRadius; i <= kBlurMaxRadius; ++i) {
    const double t = i / sigma;
    Weight(k, i) = float(std::exp(-t * t / 2));
    sum += Weight(k, i);
  }
  for (int i = -kBlurMaxRadius; i <= kBlurMaxRadius; ++i) Weight(k, i) = float(Weight(k, i) / sum);
  int r = kBlurMaxRadius;
  double h = 0;
  while (h < 0.015625 && r > 1) {
    h += Weight(k, r);
    --r;
  }
  k.Radius = r;
}

void ConstantWeights(TBlurKernel& k, double half) {
  const int h = int(std::min(std::trunc(half), 99.0));
  for (int i = -h; i <= h; ++i) Weight(k, i) = 1;
  Weight(k, -h - 1) = Weight(k, h + 1) = float(half - std::trunc(half));
  k.Radius = int(std::min(std::trunc(half + 0.9999), double(kBlurMaxRadius)));
}

}  // namespace

void BuildBlurKernel(TBlurKernel& k, int kind, int flash, int side, double size) {
  if (!(size > 0) || !std::isfinite(size)) return IdentityKernel(k);
  k = TBlurKernel();
  if (kind == bkConstant)
    ConstantWeights(k, size);
  else
    GaussianWeights(k, size);
  const int r = k.Radius;
  if (flash != 0)
    for (int i = -r; i <= r; ++i)
      Weight(k, i) = float(Weight(k, i) * (1 + std::cos(i * std::numbers::pi / flash)));
  if (side > 0)
    for (int i = -r; i <= -1; ++i) Weight(k, i) = 0;
  if (side < 0)
    for (int i = 1; i <= r; ++i) Weight(k, i) = 0;
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += Weight(k, i);
  // The middle tap is never cancelled, so the sum is positive; the test
  // only keeps a damaged kernel from dividing by zero.
  if (!(sum > 0)) return IdentityKernel(k);
  for (int i = -r; i <= r; ++i) Weight(k, i) = float(Weight(k, i) / sum);
  // nearbyint rounds ties to even in the default rounding mode.
  for (int i = -r; i <= r; ++i)
    k.Fixed[i + kBlurMaxRadius] = uint16_t(std::nearbyint(double(Weight(k, i)) * (1 << kBlurWeightShift)));
  while (k.Radius > 1 && Weight(k, k.Radius) == 0 && Weight(k, -k.Radius) == 0) --k.Radius;
}

// ---------------------------------------------------------------- reference line convolution

namespace {

template <typename Index>
void ConvolveLine(const TBlurKernel& k, uint8_t* line, uint8_t* temp, int n, Index q) {
  const int r = k.Radius;
  for (int p = 0; p < n; ++p)
    for (int c = 0; c < 3; ++c) {
      uint32_t acc = kBlurRounding;
      for (int i = -r; i <= r; ++i) acc += uint32_t(k.F(i)) * line[3 * q(p + i) + c];
      temp[3 * p + c] = uint8_t(std::min<uint32_t>(acc >> kBlurWeightShift, 255));
    }
  std::memcpy(line, temp, 3 * size_t(n));
}

}  // namespace

void ConvolveLineClamp(const TBlurKernel& k, uint8_t* line, uint8_t* temp, int n) {
  if (n > 0) ConvolveLine(k, line, temp, n, [n](int j) { return ClampIndex(j, n); });
}

void ConvolveLineWrap(const TBlurKernel& k, uint8_t* line, uint8_t* temp, int n) {
  if (n > 0) ConvolveLine(k, line, temp, n, [n](int j) { return WrapIndex(j, n); });
}

// ---------------------------------------------------------------- row and column passes

namespace {

using Rows = std::vector<uint8_t*>;

// Row pointers, top row first; makes the image unique on the calling thread.
Rows RowPointers(TDIB& image) {
  Rows rows(size_t(image.Height()));
  for (int y = 0; y < image.Height(); ++y) rows[size_t(y)] = image.ScanLine(y);
  return rows;
}

int EdgeIndex(bool wrap, int j, int n) { return wrap ? WrapIndex(j, n) : ClampIndex(j, n); }

// Tap i of the kernel, 0 outside -R..R.
int Tap(const TBlurKernel& k, int i) { return i < -k.Radius || i > k.Radius ? 0 : k.F(i); }

// Steps over taps -R..R in pairs (the last pair's second tap is R + 1,
// weight 0); step s reads base + s * pairGap.
int LineSteps(const TBlurKernel& k, TPairStep* steps) {
  const int r = k.Radius;
  for (int s = 0; s <= r; ++s) steps[s].Weights = PairWeights(Tap(k, -r + 2 * s), Tap(k, -r + 2 * s + 1));
  return r + 1;
}

// Splits count lines into bands run in parallel; body(first, end) makes
// its buffers once per band.
template <typename Body>
void ParallelBands(int count, const ProgressFn& progress, Body&& body) {
  const int band = std::clamp(count / 64, 1, 32);
  const int bands = (count + band - 1) / band;
  ParallelRowsWithProgress(0, bands, progress,
                           [&](int b) { body(b * band, std::min(count, (b + 1) * band)); });
}

// Convolves each row of in (n pixels) into the same row of out; in and out
// may be the same rows.
void FilterRows(const TBlurKernel& k, bool wrap, const Rows& in, const Rows& out, int n,
                const ProgressFn& progress) {
  const int r = k.Radius;
  TThreadScratch<uint8_t> byteScratch;
  TThreadScratch<uint32_t> wordScratch;
  ParallelBands(int(in.size()), progress, [&](int y0, int y1) {
    uint8_t* ext = byteScratch.Get(3 * size_t(n + 2 * r + 1)).data();
    uint32_t* pairs = wordScratch.Get(3 * size_t(n + 2 * r)).data();
    TPairStep steps[kBlurMaxRadius + 1];
    const int count = LineSteps(k, steps);
    for (int s = 0; s < count; ++s) steps[s].Source = pairs + 6 * s;
    for (int y = y0; y < y1; ++y) {
      const uint8_t* src = in[size_t(y)];
      std::memcpy(ext + 3 * r, src, 3 * size_t(n));
      for (int p = -r; p < 0; ++p) std::memcpy(&ext[3 * size_t(p + r)], src + 3 * EdgeIndex(wrap, p, n), 3);
      for (int p = n; p <= n + r; ++p)
        std::memcpy(&ext[3 * size_t(p + r)], src + 3 * EdgeIndex(wrap, p, n), 3);
      MakePairs(ext, 3, 3 * (n + 2 * r), pairs);
      SumPairs(steps, count, 3 * n, kBlurRounding, out[size_t(y)]);
    }
  });
}

// Convolves every column of the rows (bytes per row, one channel per byte
// column) in place. Vertical strips of the rows go to the threads; each strip
// keeps the pairs of neighbouring rows it needs in a ring, so every source
// row is paired once per strip, and computes output rows of one parity
// together so that each pair row is loaded once for several of them. Rows
// are read before they are overwritten, except the first ones that the
// wrap-around reads again at the end: a strip keeps their bytes aside.
void FilterColumns(const TBlurKernel& k, bool wrap, const Rows& rows, int bytes, const ProgressFn& progress) {
  TPairStep steps[kBlurMaxRadius + 1];
  const int count = LineSteps(k, steps);
  uint32_t weights[kBlurMaxRadius + 1];
  for (int s = 0; s < count; ++s) weights[s] = steps[s].Weights;
  // Short kernels gain nothing from sharing loads between rows.
  const int together = count >= 8 ? kMaxShiftedRows : 1;
  const int r = k.Radius, h = int(rows.size()), ring = 2 * r + 2 * together + 2, kept = std::min(h, r + 2);
  // A strip's ring stays within about 128 KB, and there are enough strips
  // to share out.
  int strip = std::clamp((32768 / ring) & ~63, 64, 2048);
  strip = std::min(strip, std::max(64, ((bytes + 23) / 24 + 63) & ~63));
  const int strips = (bytes + strip - 1) / strip;
  TThreadScratch<uint8_t> byteScratch;
  TThreadScratch<uint32_t> wordScratch;
  ParallelRowsWithProgress(0, strips, progress, [&](int si) {
    const int j0 = si * strip, width = std::min(strip, bytes - j0);
    uint32_t* pairs = wordScratch.Get(size_t(ring) * width).data();
    uint8_t* first = byteScratch.Get(size_t(kept) * width).data();
    for (int y = 0; y < kept; ++y)
      std::memcpy(first + size_t(y) * width, rows[size_t(y)] + j0, size_t(width));
    auto source = [&](int row) {
      const int q = EdgeIndex(wrap, row, h);
      return q < kept ? first + size_t(q) * width : rows[size_t(q)] + j0;
    };
    auto slot = [&](int row) { return pairs + size_t((row + r) % ring) * width; };
    const uint32_t* sources[2 * kBlurMaxRadius + kMaxShiftedRows];
    uint8_t* out[kMaxShiftedRows];
    int built = -r;
    for (int y = 0; y < h; y += 2 * together) {
      const int last = std::min(h - 1, y + 2 * together - 1);
      for (; built <= last + r; ++built) MakePairs(source(built), source(built + 1), width, slot(built));
      for (int parity = 0; parity < 2; ++parity) {
        int n = 0;
        for (int row = y + parity; row <= last && n < together; row += 2) out[n++] = rows[size_t(row)] + j0;
        if (n == 0) continue;
        for (int t = 0; t < count + n - 1; ++t) sources[t] = slot(y + parity - r + 2 * t);
        SumPairsShifted(sources, weights, count, n, width, kBlurRounding, out);
      }
    }
  });
}

// progress over [from, from + share) of the whole.
ProgressFn Part(const ProgressFn& progress, double from, double share) {
  if (!progress) return {};
  return [progress, from, share](double f) { progress(from + f * share); };
}

}  // namespace

void GaussianBlur(TDIB& image, bool wrap, double sigma, const ProgressFn& progress) {
  if (image.BitCount() != 24 || image.Empty()) return;
  if (progress) progress(0);
  TBlurKernel k;
  BuildBlurKernel(k, bkGaussian, 0, 0, sigma);
  const int w = image.Width(), h = image.Height();
  const Rows rows = RowPointers(image);
  const double rowShare = double(h) / (double(w) + h);
  FilterRows(k, wrap, rows, rows, w, Part(progress, 0, rowShare));
  FilterColumns(k, wrap, rows, 3 * w, Part(progress, rowShare, 1 - rowShare));
  if (progress) progress(1);
}

// ---------------------------------------------------------------- motion blur

namespace {

int FloorDiv256(int v) { return v >> 8; }  // arithmetic shift: rounds toward minus infinity

// One tap of an oblique motion kernel: offset from (256x, 256y) in 1/256
// pixel, and its weight.
struct TMotionTap {
  int X, V;
  uint32_t F;
};

// The bilinear sample of one tap as the corners' weights.
struct TCorners {
  uint32_t W00, W10, W01, W11;
};

TCorners CornerWeights(uint32_t f, int fx, int fy) {
  const uint32_t gx = uint32_t(256 - fx), gy = uint32_t(256 - fy);
  return {(f * gx * gy) >> 16, (f * uint32_t(fx) * gy) >> 16, (f * gx * uint32_t(fy)) >> 16,
          (f * uint32_t(fx) * uint32_t(fy)) >> 16};
}

std::vector<TMotionTap> MotionTaps(const TBlurKernel& k, int dx, int dy) {
  std::vector<TMotionTap> taps;
  for (int i = -k.Radius; i <= k.Radius; ++i)
    if (k.F(i) != 0) taps.push_back({i * dx, i * dy, uint32_t(k.F(i))});
  return taps;
}

// One output pixel of the oblique motion blur, tap by tap: positions wrap
// modulo the picture or are clamped into it (the walk along the line moves
// monotonically, so clamping each step equals clamping the end position).
void MotionPixel(const std::vector<TMotionTap>& taps, const Rows& in, int w, int h, bool wrap, int x, int y,
                 uint8_t* out) {
  uint32_t acc[3] = {0, 0, 0};
  const int xs = 256 * w, ys = 256 * h;
  for (const TMotionTap& t : taps) {
    int X = 256 * x + t.X, V = 256 * y + t.V;
    X = wrap ? WrapIndex(X, xs) : std::clamp(X, 0, xs - 1);
    V = wrap ? WrapIndex(V, ys) : std::clamp(V, 0, ys - 1);
    const int x0 = X >> 8, y0 = V >> 8;
    const int x1 = wrap ? (x0 + 1 == w ? 0 : x0 + 1) : std::min(x0 + 1, w - 1);
    const int y1 = wrap ? (y0 + 1 == h ? 0 : y0 + 1) : std::min(y0 + 1, h - 1);
    const TCorners c = CornerWeights(t.F, X & 255, V & 255);
    const uint8_t *r0 = in[size_t(y0)], *r1 = in[size_t(y1)];
    for (int ch = 0; ch < 3; ++ch)
      acc[ch] += c.W00 * r0[3 * x0 + ch] + c.W10 * r0[3 * x1 + ch] + c.W01 * r1[3 * x0 + ch] +
                 c.W11 * r1[3 * x1 + ch];
  }
  for (int ch = 0; ch < 3; ++ch) out[ch] = uint8_t(std::min<uint32_t>(acc[ch] >> kBlurWeightShift, 255));
}

// The taps merged into one weight per pixel offset (exact: every corner's
// weight is truncated on its own before the sum), as pairs of horizontal
// neighbours for SumPairs.
struct TPlaneStep {
  int Oy, Ox;
  uint32_t Weights;
};

struct TPlaneKernel {
  std::vector<TPlaneStep> Steps;
  int OyMin = 0, OyMax = 0, OxMin = 0, OxMax = 0;  // rows and columns spanned (pairs reach OxMax + 1)
};

TPlaneKernel MergeTaps(const std::vector<TMotionTap>& taps) {
  std::vector<std::pair<std::pair<int, int>, uint32_t>> cells;  // ((oy, ox), weight)
  for (const TMotionTap& t : taps) {
    const int ox = t.X >> 8, oy = t.V >> 8;
    const TCorners c = CornerWeights(t.F, t.X & 255, t.V & 255);
    cells.push_back({{oy, ox}, c.W00});
    cells.push_back({{oy, ox + 1}, c.W10});
    cells.push_back({{oy + 1, ox}, c.W01});
    cells.push_back({{oy + 1, ox + 1}, c.W11});
  }
  std::sort(cells.begin(), cells.end());
  std::vector<std::pair<std::pair<int, int>, uint32_t>> merged;
  for (const auto& c : cells) {
    if (!merged.empty() && merged.back().first == c.first)
      merged.back().second += c.second;
    else
      merged.push_back(c);
  }
  std::erase_if(merged, [](const auto& c) { return c.second == 0; });
  TPlaneKernel k;
  for (size_t i = 0; i < merged.size();) {
    const auto [oy, ox] = merged[i].first;
    uint32_t second = 0;
    size_t next = i + 1;
    if (next < merged.size() && merged[next].first == std::make_pair(oy, ox + 1))
      second = merged[next++].second;
    // Weights beyond 16 bits cannot occur: all of them together are about 2^15.
    k.Steps.push_back({oy, ox, PairWeights(int(merged[i].second), int(second))});
    k.OyMin = std::min(k.OyMin, oy);
    k.OyMax = std::max(k.OyMax, oy);
    k.OxMin = std::min(k.OxMin, ox);
    k.OxMax = std::max(k.OxMax, ox);
    i = next;
  }
  return k;
}

// Bytes [b0, b0 + n) of a row of w pixels continued beyond its ends by
// wrapping or repeating its edge pixels.
void PaddedBytes(const uint8_t* row, int w, bool wrap, int b0, int n, uint8_t* out) {
  auto edge = [&](int i) {
    const int b = b0 + i, p = b >= 0 ? b / 3 : -((2 - b) / 3);
    out[i] = row[3 * EdgeIndex(wrap, p, w) + (b - 3 * p)];
  };
  int i = 0;
  for (; i < n && b0 + i < 0; ++i) edge(i);
  const int inside = std::min(n, 3 * w - b0);
  if (i < inside) {
    std::memcpy(out + i, row + b0 + i, size_t(inside - i));
    i = inside;
  }
  for (; i < n; ++i) edge(i);
}

// Rows [y0, y1) of the plane kernel over in, in vertical strips: each strip
// pairs each source row's bytes under it once, into a ring that follows the
// strip down the picture.
void PlaneStrips(const TPlaneKernel& k, bool wrap, const Rows& in, const Rows& out, int w, int y0, int y1,
                 const ProgressFn& progress) {
  const int h = int(in.size()), bytes = 3 * w, ring = k.OyMax - k.OyMin + 1, reach = 3 * (k.OxMax - k.OxMin);
  int strip = std::clamp((32768 / ring - reach) & ~63, 64, 2048);
  strip = std::min(strip, std::max(64, ((bytes + 23) / 24 + 63) & ~63));
  const int strips = (bytes + strip - 1) / strip, span = strip + reach;
  TThreadScratch<uint8_t> byteScratch;
  TThreadScratch<uint32_t> wordScratch;
  ParallelRowsWithProgress(0, strips, progress, [&](int si) {
    const int j0 = si * strip, width = std::min(strip, bytes - j0);
    uint8_t* ext = byteScratch.Get(size_t(span) + 3).data();
    uint32_t* pairs = wordScratch.Get(size_t(ring) * span).data();
    std::vector<int> holds(size_t(ring), -1 << 30);  // the source row in each ring slot
    std::vector<TPairStep> steps(k.Steps.size());
    for (int y = y0; y < y1; ++y) {
      for (int row = y + k.OyMin; row <= y + k.OyMax; ++row) {
        const int slot = WrapIndex(row, ring);
        if (holds[size_t(slot)] == row) continue;
        holds[size_t(slot)] = row;
        PaddedBytes(in[size_t(EdgeIndex(wrap, row, h))], w, wrap, j0 + 3 * k.OxMin, span + 3, ext);
        MakePairs(ext, 3, span, pairs + size_t(slot) * span);
      }
      for (size_t s = 0; s < steps.size(); ++s) {
        const TPlaneStep& p = k.Steps[s];
        steps[s] = {pairs + size_t(WrapIndex(y + p.Oy, ring)) * span + 3 * (p.Ox - k.OxMin), p.Weights};
      }
      SumPairs(steps.data(), int(steps.size()), width, 0, out[size_t(y)] + j0);
    }
  });
}

void ObliqueMotion(TDIB& image, bool wrap, const TBlurKernel& kernel, double y, const ProgressFn& progress) {
  const double rad = y * std::numbers::pi / 180;
  const int dx = int(std::nearbyint(256 * std::cos(rad))), dy = int(std::nearbyint(256 * std::sin(rad)));
  const std::vector<TMotionTap> taps = MotionTaps(kernel, dx, dy);
  const TPlaneKernel plane = MergeTaps(taps);
  const int w = image.Width(), h = image.Height();
  // Every output reads pixels around it: they come from a copy, and the
  // results go straight into the picture.
  const TPictureCopy original(image);
  const Rows in = original.Rows(), out = RowPointers(image);
  // Without wrap-around the sums hold only where no tap reaches beyond the
  // last column or row; elsewhere the taps are followed one by one.
  int xLo = 0, xHi = w - 1, yLo = 0, yHi = h - 1;
  if (!wrap) {
    int minX = 0, maxX = 0, minV = 0, maxV = 0;
    for (const TMotionTap& t : taps) {
      minX = std::min(minX, t.X), maxX = std::max(maxX, t.X);
      minV = std::min(minV, t.V), maxV = std::max(maxV, t.V);
    }
    xLo = (-minX + 255) / 256, xHi = FloorDiv256(256 * (w - 1) - maxX);
    yLo = (-minV + 255) / 256, yHi = FloorDiv256(256 * (h - 1) - maxV);
  }
  const bool edges = yLo > 0 || yHi < h - 1 || xLo > 0 || xHi < w - 1;
  if (xLo <= xHi && yLo <= yHi) PlaneStrips(plane, wrap, in, out, w, yLo, yHi + 1, Part(progress, 0, 0.9));
  if (!edges) return;
  ParallelBands(h, Part(progress, 0.9, 0.1), [&](int y0, int y1) {
    for (int row = y0; row < y1; ++row) {
      const bool inside = row >= yLo && row <= yHi && xLo <= xHi;
      for (int x = 0; x < w; ++x) {
        if (inside && x == xLo) x = xHi + 1;
        if (x < w) MotionPixel(taps, in, w, h, wrap, x, row, out[size_t(row)] + 3 * x);
      }
    }
  });
}

}  // namespace

void MotionBlur(TDIB& image, bool wrap, bool wind, int flash, int kind, double angle, double length,
                const ProgressFn& progress) {
  if (image.BitCount() != 24 || image.Empty()) return;
  if (progress) progress(0);
  double e = 360 - angle;
  if (e < 0 || e >= 360) e = 0;
  const int side = wind ? (e < 180 ? 1 : -1) : 0;
  TBlurKernel k;
  BuildBlurKernel(k, kind, flash, side, length);
  const double y = e < 180 ? e : e - 180;
  const int w = image.Width();
  if (y < 0.1 || y > 179.9) {
    const Rows rows = RowPointers(image);
    FilterRows(k, wrap, rows, rows, w, progress);
  } else if (std::abs(y - 90) < 0.1) {
    FilterColumns(k, wrap, RowPointers(image), 3 * w, progress);
  } else {
    ObliqueMotion(image, wrap, k, y, progress);
  }
  if (progress) progress(1);
}
