#include "tools/filters/blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <tuple>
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

// One row of n pixels convolved across, into any row (also itself), with
// buffers of the calling thread.
class TRowFilter {
 public:
  TRowFilter(const TBlurKernel& k, bool wrap, int n, TThreadScratch<uint8_t>& bytes,
             TThreadScratch<uint32_t>& words)
      : r_(k.Radius), n_(n), wrap_(wrap) {
    ext_ = bytes.Get(3 * size_t(r_ + 2)).data();
    pairs_ = words.Get(3 * size_t(n + 2 * r_)).data();
    count_ = LineSteps(k, steps_);
    for (int s = 0; s < count_; ++s) steps_[s].Source = pairs_ + 6 * s;
  }
  // The pairs of the row continued by r pixels on each side; only the
  // continued ends go through a small buffer.
  void operator()(const uint8_t* src, uint8_t* out) {
    const int r = r_, n = n_;
    auto edge = [&](int p, uint8_t* to) { std::memcpy(to, src + 3 * EdgeIndex(wrap_, p, n), 3); };
    for (int p = -r; p <= 0; ++p) edge(p, ext_ + 3 * (p + r));
    MakePairs(ext_, 3, 3 * r, pairs_);
    MakePairs(src, 3, 3 * n - 3, pairs_ + 3 * r);
    for (int p = n - 1; p <= n + r; ++p) edge(p, ext_ + 3 * (p - n + 1));
    MakePairs(ext_, 3, 3 * r + 3, pairs_ + 3 * (r + n - 1));
    SumPairs(steps_, count_, 3 * n, kBlurRounding, out);
  }

 private:
  int r_, n_;
  bool wrap_;
  uint8_t* ext_;
  uint32_t* pairs_;
  TPairStep steps_[kBlurMaxRadius + 1];
  int count_ = 0;
};

// Convolves each row of in (n pixels) into the same row of out; in and out
// may be the same rows.
void FilterRows(const TBlurKernel& k, bool wrap, const Rows& in, const Rows& out, int n,
                const ProgressFn& progress) {
  TThreadScratch<uint8_t> byteScratch;
  TThreadScratch<uint32_t> wordScratch;
  ParallelBands(int(in.size()), progress, [&](int y0, int y1) {
    TRowFilter across(k, wrap, n, byteScratch, wordScratch);
    for (int y = y0; y < y1; ++y) across(in[size_t(y)], out[size_t(y)]);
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

// Short kernels in one sweep down the picture: each band of rows filters
// its rows across into a ring just ahead of the rows it writes, so the
// picture is read once and written once (two passes would move it through
// memory twice, which costs more than the arithmetic). The rows around a
// band, which neighbouring bands overwrite and the wrap-around reads, are
// filtered across before any band starts.
constexpr int kFusedMaxRadius = 8;
constexpr int kNoRow = -(1 << 30);

void FilterRowsAndColumns(const TBlurKernel& k, bool wrap, const Rows& rows, int w,
                          const ProgressFn& progress) {
  const int r = k.Radius, h = int(rows.size()), bytes = 3 * w;
  const int bands = std::clamp(h / std::max(64, 8 * r), 1, 32), band = (h + bands - 1) / bands;
  // Each band's rows y0 - r .. y0 - 1 and y1 .. y1 + r, filtered across.
  const int halo = 2 * r + 1;
  std::vector<uint8_t> halos(size_t(bands) * halo * bytes);
  auto haloRow = [&](int b, int row) {
    const int y0 = b * band, i = row < y0 ? row - (y0 - r) : r + (row - std::min(h, y0 + band));
    return halos.data() + (size_t(b) * halo + size_t(i)) * bytes;
  };
  TThreadScratch<uint8_t> byteScratch;
  TThreadScratch<uint32_t> wordScratch;
  ParallelRows(0, bands, [&](int b) {
    TRowFilter across(k, wrap, w, byteScratch, wordScratch);
    const int y0 = b * band, y1 = std::min(h, y0 + band);
    for (int row = y0 - r; row < y0; ++row) across(rows[size_t(EdgeIndex(wrap, row, h))], haloRow(b, row));
    for (int row = y1; row <= y1 + r; ++row) across(rows[size_t(EdgeIndex(wrap, row, h))], haloRow(b, row));
  });
  TPairStep steps[kFusedMaxRadius + 1];
  const int count = LineSteps(k, steps), ring = 2 * r + 3;
  TThreadScratch<uint8_t> acrossScratch;
  TThreadScratch<uint32_t> pairScratch;
  TThreadScratch<int> tagScratch;
  ParallelRowsWithProgress(0, bands, progress, [&](int b) {
    const int y0 = b * band, y1 = std::min(h, y0 + band);
    if (y0 >= y1) return;
    TRowFilter across(k, wrap, w, byteScratch, wordScratch);
    uint8_t* filtered = acrossScratch.Get(size_t(ring) * bytes).data();
    uint32_t* pairs = pairScratch.Get(size_t(ring) * bytes).data();
    int* tags = tagScratch.Get(2 * size_t(ring)).data();  // the row each slot holds
    std::fill(tags, tags + 2 * ring, kNoRow);
    // The row filtered across: from the band's halo outside it, else
    // computed from the picture (not yet overwritten: rows are needed
    // before the output reaches them).
    auto acrossRow = [&](int row) -> const uint8_t* {
      if (row < y0 || row >= y1) return haloRow(b, row);
      const int slot = WrapIndex(row, ring);
      uint8_t* dst = filtered + size_t(slot) * bytes;
      if (tags[slot] != row) {
        across(rows[size_t(row)], dst);
        tags[slot] = row;
      }
      return dst;
    };
    auto pairRow = [&](int row) -> const uint32_t* {
      const int slot = WrapIndex(row, ring);
      uint32_t* dst = pairs + size_t(slot) * bytes;
      if (tags[ring + slot] != row) {
        const uint8_t* first = acrossRow(row);
        MakePairs(first, acrossRow(row + 1), bytes, dst);
        tags[ring + slot] = row;
      }
      return dst;
    };
    TPairStep down[kFusedMaxRadius + 1];
    for (int y = y0; y < y1; ++y) {
      for (int s = 0; s < count; ++s) down[s] = {pairRow(y - r + 2 * s), steps[s].Weights};
      SumPairs(down, count, bytes, kBlurRounding, rows[size_t(y)]);
    }
  });
}

}  // namespace

void GaussianBlur(TDIB& image, bool wrap, double sigma, const ProgressFn& progress) {
  if (image.BitCount() != 24 || image.Empty()) return;
  if (progress) progress(0);
  TBlurKernel k;
  BuildBlurKernel(k, bkGaussian, 0, 0, sigma);
  const int w = image.Width(), h = image.Height();
  const Rows rows = RowPointers(image);
  if (k.Radius <= kFusedMaxRadius) {
    FilterRowsAndColumns(k, wrap, rows, w, progress);
    if (progress) progress(1);
    return;
  }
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

// Cells ((line, offset), weight) of a kernel: equal cells summed (exact:
// every corner's weight was truncated on its own), empty ones dropped, and
// each cell joined with its neighbour at offset + 1 into one pair step:
// (line, offset, pair weights).
using TCell = std::pair<std::pair<int, int>, uint32_t>;
std::vector<std::tuple<int, int, uint32_t>> PairCells(std::vector<TCell> cells) {
  std::sort(cells.begin(), cells.end());
  std::vector<TCell> merged;
  for (const auto& c : cells) {
    if (!merged.empty() && merged.back().first == c.first)
      merged.back().second += c.second;
    else
      merged.push_back(c);
  }
  std::erase_if(merged, [](const auto& c) { return c.second == 0; });
  std::vector<std::tuple<int, int, uint32_t>> out;
  for (size_t i = 0; i < merged.size();) {
    const auto [line, offset] = merged[i].first;
    uint32_t second = 0;
    size_t next = i + 1;
    if (next < merged.size() && merged[next].first == std::make_pair(line, offset + 1))
      second = merged[next++].second;
    // Weights beyond 16 bits cannot occur: all of them together are about 2^15.
    out.emplace_back(line, offset, PairWeights(int(merged[i].second), int(second)));
    i = next;
  }
  return out;
}

TPlaneKernel MergeTaps(const std::vector<TMotionTap>& taps) {
  std::vector<TCell> cells;  // ((oy, ox), weight)
  for (const TMotionTap& t : taps) {
    const int ox = t.X >> 8, oy = t.V >> 8;
    const TCorners c = CornerWeights(t.F, t.X & 255, t.V & 255);
    cells.push_back({{oy, ox}, c.W00});
    cells.push_back({{oy, ox + 1}, c.W10});
    cells.push_back({{oy + 1, ox}, c.W01});
    cells.push_back({{oy + 1, ox + 1}, c.W11});
  }
  TPlaneKernel k;
  for (const auto& [oy, ox, weights] : PairCells(std::move(cells))) {
    k.Steps.push_back({oy, ox, weights});
    k.OyMin = std::min(k.OyMin, oy);
    k.OyMax = std::max(k.OyMax, oy);
    k.OxMin = std::min(k.OxMin, ox);
    k.OxMax = std::max(k.OxMax, ox);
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

// Rows [y0, y1) of the plane kernel, in place. The work is cut into tiles:
// wide vertical strips, each cut into a few segments of rows so that every
// core gets some. A tile pairs each source row's bytes under it once, into
// a ring that follows the tile down the picture, and writes its own part.
// What a tile reads outside its part (neighbouring tiles overwrite it, and
// the wrap-around reads the far edges) is set aside before any tile
// starts: every row's bytes left and right of each strip, and the rows of
// its own columns above and below each segment. Where that would be more
// than a copy of the picture is worth, the tiles read a copy instead.
void PlaneStrips(const TPlaneKernel& k, bool wrap, const Rows& rows, int w, int y0, int y1,
                 const ProgressFn& progress) {
  const int h = int(rows.size()), bytes = 3 * w, ring = k.OyMax - k.OyMin + 1;
  const int left = -3 * k.OxMin, right = 3 * k.OxMax + 3, reach = left + right - 3;
  // A ring of about 512 KB; strips as wide as that allows, since each row
  // of a tile costs a fixed amount besides its sums, and whole pixels wide
  // (so every strip has at least one).
  const int widest = std::clamp((131072 / ring - reach) / 192 * 192, 192, 4032);
  const int strip =
      ((bytes + (bytes + widest - 1) / widest - 1) / ((bytes + widest - 1) / widest) + 191) / 192 * 192;
  const int strips = (bytes + strip - 1) / strip, span = strip + reach;
  const int segments =
      std::clamp((2 * kMinParallelRows + strips - 1) / strips, 1, std::max(1, (y1 - y0) / (4 * ring)));
  const int tall = (y1 - y0 + segments - 1) / segments, tiles = strips * segments;
  const bool aside = size_t(strips) * (left + right) <= size_t(bytes) / 4;
  const int above = -k.OyMin, below = k.OyMax + 1;  // rows of its own columns a segment reads outside itself
  const size_t perRow = size_t(left + right), perStrip = size_t(h) * perRow;
  const size_t perTile = size_t(above + below) * strip;
  const TLargeBuffer saved(aside ? strips * perStrip + tiles * perTile : size_t(bytes) * h);
  Rows in = rows;
  auto tileOf = [&](int t, int& j0, int& width, int& ya, int& yb) {
    const int si = t % strips, seg = t / strips;
    j0 = si * strip, width = std::min(strip, bytes - j0);
    ya = y0 + seg * tall, yb = std::min(y1, ya + tall);
  };
  if (aside) {
    ParallelRows(0, strips, [&](int si) {
      const int j0 = si * strip, width = std::min(strip, bytes - j0);
      uint8_t* s = saved.Data() + si * perStrip;
      for (int q = 0; q < h; ++q) {
        PaddedBytes(rows[size_t(q)], w, wrap, j0 - left, left, s + q * perRow);
        PaddedBytes(rows[size_t(q)], w, wrap, j0 + width, right, s + q * perRow + left);
      }
    });
    ParallelRows(0, tiles, [&](int t) {
      int j0, width, ya, yb;
      tileOf(t, j0, width, ya, yb);
      uint8_t* s = saved.Data() + strips * perStrip + t * perTile;
      for (int i = 0; i < above + below; ++i) {
        const int row = i < above ? ya - above + i : yb + (i - above);
        std::memcpy(s + size_t(i) * strip, rows[size_t(EdgeIndex(wrap, row, h))] + j0, size_t(width));
      }
    });
  } else {
    for (int q = 0; q < h; ++q) {
      in[size_t(q)] = saved.Data() + size_t(q) * bytes;
      std::memcpy(in[size_t(q)], rows[size_t(q)], size_t(bytes));
    }
  }
  TThreadScratch<uint8_t> byteScratch;
  TThreadScratch<uint32_t> wordScratch;
  ParallelRowsWithProgress(0, tiles, progress, [&](int t) {
    int j0, width, ya, yb;
    tileOf(t, j0, width, ya, yb);
    if (ya >= yb) return;
    uint8_t* ext = byteScratch.Get(size_t(span) + 3).data();
    uint32_t* pairs = wordScratch.Get(size_t(ring) * span).data();
    const uint8_t* sides = saved.Data() + (j0 / strip) * perStrip;
    const uint8_t* outside = saved.Data() + strips * perStrip + t * perTile;
    // The pairs of bytes j0 - left .. j0 + width + right of source row
    // `row`: the tile's own bytes straight from the row, the ends through ext.
    auto pairRow = [&](int row, uint32_t* to) {
      const int q = EdgeIndex(wrap, row, h);
      if (!aside) {
        PaddedBytes(in[size_t(q)], w, wrap, j0 - left, width + left + right, ext);
        return MakePairs(ext, 3, width + reach, to);
      }
      const uint8_t* own = row < ya    ? outside + size_t(row - (ya - above)) * strip
                           : row >= yb ? outside + size_t(above + row - yb) * strip
                                       : rows[size_t(q)] + j0;
      std::memcpy(ext, sides + q * perRow, left);
      std::memcpy(ext + left, own, 3);
      MakePairs(ext, 3, left, to);
      MakePairs(own, 3, width - 3, to + left);
      std::memcpy(ext, own + width - 3, 3);
      std::memcpy(ext + 3, sides + q * perRow + left, right);
      MakePairs(ext, 3, right, to + left + width - 3);
    };
    // Each step reads its kernel row's ring slot at a fixed offset.
    std::vector<TPairStep> steps(k.Steps.size());
    std::vector<int> offset(k.Steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
      offset[i] = 3 * (k.Steps[i].Ox - k.OxMin);
      steps[i].Weights = k.Steps[i].Weights;
    }
    // Source row y + OyMax enters the ring as row y is computed.
    for (int row = ya + k.OyMin; row < ya + k.OyMax; ++row)
      pairRow(row, pairs + size_t(WrapIndex(row, ring)) * span);
    for (int y = ya; y < yb; ++y) {
      const int row = y + k.OyMax;
      pairRow(row, pairs + size_t(WrapIndex(row, ring)) * span);
      for (size_t i = 0; i < steps.size(); ++i)
        steps[i].Source = pairs + size_t(WrapIndex(y + k.Steps[i].Oy, ring)) * span + offset[i];
      SumPairs(steps.data(), int(steps.size()), width, 0, rows[size_t(y)] + j0);
    }
  });
}

// The pixels near the edges without wrap-around, where positions are
// clamped along one axis only: the top and bottom bands (rows clamped) and
// the left and right ones (columns clamped), each outside the corners.
// There the clamped taps fall on absolute lines of the picture and the
// other axis is a plain offset, so each output line is one weighted sum of
// whole source lines, like the inside: rows of the band in the row case,
// columns (gathered as lines) in the column case. The sums are the corner
// weights of the walk, merged by PairCells as for the inside.
class TEdgeLines {
 public:
  // rowsClamped: outputs are rows p of the picture (lines are rows),
  // else columns p (lines are columns); n is the size across the lines.
  TEdgeLines(const std::vector<TMotionTap>& taps, const Rows& rows, int w, int h, bool rowsClamped)
      : taps_(taps), rows_(rows), w_(w), h_(h), byRows_(rowsClamped) {}

  // Output line p over positions u0..u1 along it into out (3 bytes each).
  // The lines it reads must have been made with MakeLines.
  void Line(int p, int u0, int u1, uint8_t* out) const {
    std::vector<TPairStep> steps;
    for (const auto& [b, a, weights] : Cells(p)) {
      steps.push_back({lines_[size_t(b - first_)].data() + 3 * (kPad + u0 + a), weights});
    }
    SumPairs(steps.data(), int(steps.size()), 3 * (u1 - u0 + 1), 0, out);
  }

  // The pairs of every line that outputs p0..p1 read.
  void MakeLines(int p0, int p1) {
    int lo = INT32_MAX, hi = INT32_MIN;
    for (int p : {p0, p1})
      for (const auto& c : Cells(p)) lo = std::min(lo, std::get<0>(c)), hi = std::max(hi, std::get<0>(c));
    first_ = lo;
    lines_.assign(size_t(hi - lo + 1), {});
    const int len = byRows_ ? w_ : h_;
    ParallelRows(lo, hi + 1, [&](int b) {
      std::vector<uint8_t> bytes(3 * size_t(len + 2 * kPad));
      for (int u = -kPad; u < len + kPad; ++u) {
        const int v = std::clamp(u, 0, len - 1);
        const uint8_t* s = byRows_ ? rows_[size_t(b)] + 3 * v : rows_[size_t(v)] + 3 * b;
        std::memcpy(&bytes[3 * size_t(u + kPad)], s, 3);
      }
      std::vector<uint32_t>& pairs = lines_[size_t(b - lo)];
      pairs.resize(bytes.size() - 3);
      MakePairs(bytes.data(), 3, int(pairs.size()), pairs.data());
    });
  }

 private:
  static constexpr int kPad = 2;  // pixels repeated beyond each end of a line

  // (line, offset, pair weights of offsets a and a + 1) of output line p.
  std::vector<std::tuple<int, int, uint32_t>> Cells(int p) const {
    const int n = byRows_ ? h_ : w_;
    std::vector<TCell> cells;  // ((line, offset), weight)
    for (const TMotionTap& t : taps_) {
      const int along = byRows_ ? t.X : t.V;
      const int across = std::clamp(256 * p + (byRows_ ? t.V : t.X), 0, 256 * n - 1);
      const int a = along >> 8, b0 = across >> 8, b1 = std::min(b0 + 1, n - 1);
      const TCorners c = byRows_ ? CornerWeights(t.F, along & 255, across & 255)
                                 : CornerWeights(t.F, across & 255, along & 255);
      // W10 is the next column, W01 the next row.
      cells.push_back({{b0, a}, c.W00});
      cells.push_back({{b1, a + 1}, c.W11});
      cells.push_back(byRows_ ? TCell{{b0, a + 1}, c.W10} : TCell{{b1, a}, c.W10});
      cells.push_back(byRows_ ? TCell{{b1, a}, c.W01} : TCell{{b0, a + 1}, c.W01});
    }
    return PairCells(std::move(cells));
  }

  const std::vector<TMotionTap>& taps_;
  const Rows& rows_;
  int w_, h_;
  bool byRows_;
  int first_ = 0;
  std::vector<std::vector<uint32_t>> lines_;
};

// The oblique motion blur: the plane kernel where every tap lies inside the
// picture (everywhere with wrap-around), the taps one by one elsewhere.
void ObliqueMotion(TDIB& image, bool wrap, const TBlurKernel& kernel, double y, const ProgressFn& progress) {
  const double rad = y * std::numbers::pi / 180;
  const int dx = int(std::nearbyint(256 * std::cos(rad))), dy = int(std::nearbyint(256 * std::sin(rad)));
  const std::vector<TMotionTap> taps = MotionTaps(kernel, dx, dy);
  const TPlaneKernel plane = MergeTaps(taps);
  const int w = image.Width(), h = image.Height();
  const Rows rows = RowPointers(image);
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
  const bool inside = xLo <= xHi && yLo <= yHi;
  // Pixels near the edges, computed from the picture as it is and kept
  // aside until the rest is written: per row, the columns outside xLo..xHi
  // (all columns outside the rows yLo..yHi).
  auto outsideRow = [&](int row) { return !inside || row < yLo || row > yHi; };
  std::vector<size_t> at(size_t(h) + 1, 0);
  for (int row = 0; row < h; ++row)
    at[size_t(row) + 1] = at[size_t(row)] + 3 * size_t(outsideRow(row) ? w : xLo + (w - 1 - xHi));
  std::vector<uint8_t> edges(at[size_t(h)]);
  auto forEdges = [&](int row, auto&& f) {
    uint8_t* e = edges.data() + at[size_t(row)];
    for (int x = 0; x < w; ++x) {
      if (!outsideRow(row) && x == xLo) x = xHi + 1;
      if (x < w) f(x, e), e += 3;
    }
  };
  // Step by step only where both axes may be clamped: everywhere without
  // an inside, else the corners.
  auto corner = [&](int x, int row) { return !inside || ((row < yLo || row > yHi) && (x < xLo || x > xHi)); };
  if (!edges.empty())
    ParallelBands(h, Part(progress, 0, 0.1), [&](int r0, int r1) {
      for (int row = r0; row < r1; ++row)
        forEdges(row, [&](int x, uint8_t* e) {
          if (corner(x, row)) MotionPixel(taps, rows, w, h, wrap, x, row, e);
        });
    });
  if (inside && !edges.empty()) {
    auto edgeAt = [&](int x, int row) {
      return edges.data() + at[size_t(row)] + 3 * size_t(outsideRow(row) || x < xLo ? x : xLo + x - xHi - 1);
    };
    TEdgeLines across(taps, rows, w, h, true);
    for (auto [p0, p1] : {std::pair{0, yLo - 1}, {yHi + 1, h - 1}}) {
      if (p0 > p1) continue;
      across.MakeLines(p0, p1);
      ParallelRows(p0, p1 + 1, [&](int p) { across.Line(p, xLo, xHi, edgeAt(xLo, p)); });
    }
    TEdgeLines down(taps, rows, w, h, false);
    TThreadScratch<uint8_t> columnScratch;
    for (auto [p0, p1] : {std::pair{0, xLo - 1}, {xHi + 1, w - 1}}) {
      if (p0 > p1) continue;
      down.MakeLines(p0, p1);
      ParallelRows(p0, p1 + 1, [&](int p) {
        uint8_t* column = columnScratch.Get(3 * size_t(yHi - yLo + 1)).data();
        down.Line(p, yLo, yHi, column);
        for (int row = yLo; row <= yHi; ++row) std::memcpy(edgeAt(p, row), column + 3 * (row - yLo), 3);
      });
    }
  }
  if (inside) PlaneStrips(plane, wrap, rows, w, yLo, yHi + 1, Part(progress, 0.1, 0.9));
  for (int row = 0; row < h && !edges.empty(); ++row)
    forEdges(row, [&](int x, uint8_t* e) { std::memcpy(rows[size_t(row)] + 3 * x, e, 3); });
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
