#include "tools/seamless/seamcut.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/fixed.h"
#include "common/parallel.h"
#include "tools/seamless/fade.h"

bool ComputeSeamCutSizes(int w, int h, const SeamCutParams& p, SeamCutSizes& s) {
  if (w <= 0 || h <= 0) return false;
  s.BandWidth = p.CutX ? SeamCutBand(p.Band, w) : 0;
  s.BandHeight = p.CutY ? SeamCutBand(p.Band, h) : 0;
  s.OutputWidth = w - s.BandWidth;
  s.OutputHeight = h - s.BandHeight;
  return true;
}

namespace {

// With TSeamError::Edges the squared difference is scaled by
// kContrastScale / (kContrastScale + contrast), contrast being the summed
// channel steps to the previous band pixel on both sides: a cut through busy
// detail or along an edge hides better than one through a flat area.
constexpr uint32_t kContrastScale = 16;

inline uint32_t Squared(int d) { return uint32_t(d * d); }

// The shading is averaged over a square of 2 r + 1 pixels, r a quarter of
// the band: small enough to follow the band's change of shading, large
// enough to leave the texture's detail to the cut.
constexpr int kMaxShadingRadius = 16;
int ShadingRadius(int g) { return std::clamp(g / 4, 1, kMaxShadingRadius); }

inline uint32_t Contrast(const uint8_t* x, const uint8_t* y) {
  return uint32_t(std::abs(x[0] - y[0]) + std::abs(x[1] - y[1]) + std::abs(x[2] - y[2]));
}

// The costs of the g pixel pairs of one line across the band: near and far
// point at the first pixel of each side, step bytes between band pixels;
// low (3 per pixel, or null) is the shading difference that the cross-fade
// of the shading takes away, so only what the cut leaves counts.
void BandCosts(TSeamError error, const uint8_t* nearp, const uint8_t* farp, ptrdiff_t step, int g,
               const int16_t* low, uint32_t* out) {
  for (int k = 0; k < g; ++k) {
    const uint8_t* n = nearp + k * step;
    const uint8_t* f = farp + k * step;
    uint32_t e = 0;
    for (int c = 0; c < 3; ++c) e += Squared(n[c] - f[c] - (low ? low[3 * k + c] : 0));
    if (error == TSeamError::Edges && g > 1) {
      // The first band pixel compares with the second: the band is all the
      // two sides are known to share.
      const ptrdiff_t o = k > 0 ? -step : step;
      e = e * kContrastScale / (kContrastScale + Contrast(n, n + o) + Contrast(f, f + o));
    }
    out[k] = e;
  }
}

// The differences near - far of a line of g band pixels, 3 per pixel.
void BandDifferences(const uint8_t* nearp, const uint8_t* farp, ptrdiff_t step, int g, int16_t* out) {
  for (int k = 0; k < g; ++k)
    for (int c = 0; c < 3; ++c) out[3 * k + c] = int16_t(nearp[k * step + c] - farp[k * step + c]);
}

// The shading of the differences: their box average of radius r over a
// lines x g band (3 values per pixel), wrapping along the lines and
// repeating the band's first and last pixel across it; truncated toward 0.
std::vector<int16_t> Shading(const std::vector<int16_t>& delta, int lines, int g, int r) {
  const size_t line3 = 3 * size_t(g);
  // Sums across the band fit 16 bits: (2 r + 1) * 255 for r <= kMaxShadingRadius.
  std::vector<int16_t> across(delta.size()), low(delta.size());
  ParallelRows(0, lines, [&](int l) {
    const int16_t* d = delta.data() + size_t(l) * line3;
    int16_t* o = across.data() + size_t(l) * line3;
    for (int c = 0; c < 3; ++c) {
      int sum = 0;
      for (int j = -r; j <= r; ++j) sum += d[3 * ClampIndex(j, g) + c];
      for (int k = 0; k < g; ++k) {
        o[3 * k + c] = int16_t(sum);
        sum += d[3 * ClampIndex(k + r + 1, g) + c] - d[3 * ClampIndex(k - r, g) + c];
      }
    }
  });
  const int area = (2 * r + 1) * (2 * r + 1);
  std::vector<int32_t> sum(line3, 0);
  for (int i = -r; i <= r; ++i) {
    const int16_t* a = across.data() + size_t(WrapIndex(i, lines)) * line3;
    for (size_t j = 0; j < line3; ++j) sum[j] += a[j];
  }
  for (int l = 0; l < lines; ++l) {
    int16_t* o = low.data() + size_t(l) * line3;
    const int16_t* add = across.data() + size_t(WrapIndex(l + r + 1, lines)) * line3;
    const int16_t* sub = across.data() + size_t(WrapIndex(l - r, lines)) * line3;
    for (size_t j = 0; j < line3; ++j) {
      o[j] = int16_t(sum[j] / area);
      sum[j] += add[j] - sub[j];
    }
  }
  return low;
}

// Band pixel k of g: the near side from the cut on, the far side before it,
// blended within feather of the cut (near weight k - cut + feather + 1 of
// 2 feather + 1). With the shading difference low, the two sides are first
// moved toward each other by the fade's weights (near k, far g - k), so
// the shading cross-fades like the fade's while the cut keeps the detail;
// at the band's ends the correction vanishes and the pixels stay the
// source's.
inline void BandPixel(const uint8_t* n, const uint8_t* f, const int16_t* low, int k, int g,
                      const TExactDivider& byG, int cut, int feather, uint8_t* o) {
  const int den = 2 * feather + 1;
  const int wn = std::clamp(k - cut + feather + 1, 0, den);
  // weight * d / g truncated toward zero, as a plain division would.
  auto part = [&](int weight, int d) {
    return d < 0 ? -int(byG(uint64_t(weight * -d))) : int(byG(uint64_t(weight * d)));
  };
  for (int c = 0; c < 3; ++c) {
    int nearV = n[c], farV = f[c];
    if (low) {
      nearV = std::clamp(nearV - part(g - k, low[c]), 0, 255);
      farV = std::clamp(farV + part(k, low[c]), 0, 255);
    }
    o[c] = uint8_t(wn == den ? nearV : (wn == 0 ? farV : (wn * nearV + (den - wn) * farV) / den));
  }
}

// One row of the horizontally cut picture: a pixels from a source row; low
// is the row's shading difference (or null).
void CutRow(const uint8_t* src, int a, int g, int cut, int feather, const int16_t* low, uint8_t* out) {
  const size_t far = 3 * size_t(a);
  if (!low && feather == 0) {
    const size_t left = 3 * size_t(cut);
    std::memcpy(out, src + far, left);
    std::memcpy(out + left, src + left, far - left);
    return;
  }
  std::memcpy(out + 3 * size_t(g), src + 3 * size_t(g), far - 3 * size_t(g));
  const TExactDivider byG{uint64_t(std::max(g, 1))};
  for (int k = 0; k < g; ++k)
    BandPixel(src + 3 * k, src + far + 3 * k, low ? low + 3 * k : nullptr, k, g, byG, cut, feather,
              out + 3 * k);
}

// Output row v < g of the vertical cut from the near and far band rows of
// the horizontally cut picture; low holds the shading per column (g x 3
// values each) or is null.
void CutBandRow(const uint8_t* nearRow, const uint8_t* farRow, const std::vector<int>& cuts, int v, int g,
                int a, int feather, const int16_t* low, uint8_t* out) {
  const TExactDivider byG{uint64_t(g)};
  for (int u = 0; u < a; ++u) {
    const size_t i = 3 * size_t(u);
    BandPixel(nearRow + i, farRow + i, low ? low + (size_t(u) * g + v) * 3 : nullptr, v, g, byG,
              cuts[size_t(u)], feather, out + i);
  }
}

// One pass of the path search over the lines in the order first, first + 1,
// ... (wrapping); start >= 0 fixes the first line's entry and makes the
// last line end next to it.
std::vector<int> PathPass(const std::vector<uint32_t>& costs, int lines, int g, int first, int start) {
  constexpr uint64_t kUnreachable = std::numeric_limits<uint64_t>::max() / 4;
  std::vector<int8_t> from(size_t(lines) * g);
  std::vector<uint64_t> prev(static_cast<size_t>(g)), cur(static_cast<size_t>(g));
  const uint32_t* line0 = costs.data() + size_t(first) * g;
  for (int k = 0; k < g; ++k) prev[size_t(k)] = start < 0 || k == start ? line0[k] : kUnreachable;
  for (int i = 1; i < lines; ++i) {
    const uint32_t* line = costs.data() + size_t((first + i) % lines) * g;
    int8_t* step = from.data() + size_t(i) * g;
    for (int k = 0; k < g; ++k) {
      uint64_t best = prev[size_t(k)];
      int8_t d = 0;
      if (k > 0 && prev[size_t(k - 1)] < best) best = prev[size_t(k - 1)], d = -1;
      if (k + 1 < g && prev[size_t(k + 1)] < best) best = prev[size_t(k + 1)], d = 1;
      cur[size_t(k)] = best + line[k];
      step[k] = d;
    }
    prev.swap(cur);
  }
  const int lo = start < 0 ? 0 : std::max(0, start - 1), hi = start < 0 ? g - 1 : std::min(g - 1, start + 1);
  int k = lo;
  for (int j = lo + 1; j <= hi; ++j)
    if (prev[size_t(j)] < prev[size_t(k)]) k = j;
  std::vector<int> path(static_cast<size_t>(lines));
  for (int i = lines - 1; i >= 0; --i) {
    path[size_t((first + i) % lines)] = k;
    k += from[size_t(i) * g + size_t(k)];
  }
  return path;
}

}  // namespace

std::vector<int> CheapestPath(const std::vector<uint32_t>& costs, int lines, int g, bool closed) {
  if (lines <= 0 || g <= 0 || costs.size() < size_t(lines) * size_t(g)) return {};
  std::vector<int> path = PathPass(costs, lines, g, 0, -1);
  if (!closed || lines < 2 || g < 2) return path;
  // Closing the path exactly would need a search per start entry; starting
  // at the open path's cheapest pixel keeps its best part and lets the
  // search bend the rest back to it.
  int first = 0;
  for (int l = 1; l < lines; ++l)
    if (costs[size_t(l) * g + size_t(path[size_t(l)])] <
        costs[size_t(first) * g + size_t(path[size_t(first)])])
      first = l;
  return PathPass(costs, lines, g, first, path[size_t(first)]);
}

bool SeamCut(const TDIB& source, const SeamCutParams& p, TDIB& result, SeamCutPaths* paths,
             const ProgressFn& progress) {
  if (source.Empty()) return false;
  SeamCutSizes s;
  if (!ComputeSeamCutSizes(source.Width(), source.Height(), p, s)) return false;
  if (s.OutputWidth < 2 || s.OutputHeight < 2) return false;

  TDIB src(source);  // keeps the pixels alive when result is source
  if (src.BitCount() != 24) {
    src.MakeUnique();
    src.SetBitCount(24);
  }
  if (progress) progress(0);
  const int h = src.Height(), gx = s.BandWidth, gy = s.BandHeight;
  const int a = s.OutputWidth, b = s.OutputHeight;
  const int feather = std::clamp(p.Feather, 0, kSeamCutMaxFeather);

  const bool shading = p.Shading;

  std::vector<int> cutX;
  std::vector<int16_t> lowX;
  if (gx > 0) {
    if (shading) {
      std::vector<int16_t> delta(size_t(h) * gx * 3);
      ParallelRows(0, h, [&](int y) {
        const uint8_t* row = src.ConstScanLine(y);
        BandDifferences(row, row + 3 * size_t(a), 3, gx, delta.data() + size_t(y) * gx * 3);
      });
      lowX = Shading(delta, h, gx, ShadingRadius(gx));
    }
    std::vector<uint32_t> costs(size_t(h) * gx);
    ParallelRows(0, h, [&](int y) {
      const uint8_t* row = src.ConstScanLine(y);
      BandCosts(p.Error, row, row + 3 * size_t(a), 3, gx,
                shading ? lowX.data() + size_t(y) * gx * 3 : nullptr, costs.data() + size_t(y) * gx);
    });
    // Without a vertical cut the rows keep their order, so the path closes
    // top to bottom to keep a picture that tiles that way tiling.
    cutX = CheapestPath(costs, h, gx, gy == 0);
  }
  auto cutRow = [&](int y, uint8_t* out) {
    CutRow(src.ConstScanLine(y), a, gx, gx > 0 ? cutX[size_t(y)] : 0, feather,
           gx > 0 && shading ? lowX.data() + size_t(y) * gx * 3 : nullptr, out);
  };

  // The vertical cut works on the horizontally cut picture's band rows;
  // its lines are the columns.
  const size_t rowBytes = 3 * size_t(a);
  std::vector<uint8_t> nearRows, farRows;
  std::vector<int> cutY;
  std::vector<int16_t> lowY;
  if (gy > 0) {
    nearRows.resize(size_t(gy) * rowBytes);
    farRows.resize(size_t(gy) * rowBytes);
    ParallelRows(0, gy, [&](int v) {
      cutRow(v, nearRows.data() + size_t(v) * rowBytes);
      cutRow(b + v, farRows.data() + size_t(v) * rowBytes);
    });
    if (shading) {
      std::vector<int16_t> delta(size_t(a) * gy * 3);
      ParallelRows(0, a, [&](int u) {
        BandDifferences(nearRows.data() + 3 * size_t(u), farRows.data() + 3 * size_t(u), ptrdiff_t(rowBytes),
                        gy, delta.data() + size_t(u) * gy * 3);
      });
      lowY = Shading(delta, a, gy, ShadingRadius(gy));
    }
    std::vector<uint32_t> costs(size_t(a) * gy);
    ParallelRows(0, a, [&](int u) {
      BandCosts(p.Error, nearRows.data() + 3 * size_t(u), farRows.data() + 3 * size_t(u), ptrdiff_t(rowBytes),
                gy, shading ? lowY.data() + size_t(u) * gy * 3 : nullptr, costs.data() + size_t(u) * gy);
    });
    cutY = CheapestPath(costs, a, gy, true);
  }

  // A result sharing pixels would be copied on the first write only to be
  // overwritten; give it fresh pixels instead.
  if (result.IsShared()) result.Assign(nullptr);
  result.SetSize(a, b, 24);
  ProgressFn rows;
  if (progress) rows = [&](double f) { progress(0.25 + 0.75 * f); };
  ParallelRowsWithProgress(0, b, rows, [&](int v) {
    uint8_t* out = result.ScanLine(v);
    if (v >= gy)
      cutRow(v, out);
    else
      CutBandRow(nearRows.data() + size_t(v) * rowBytes, farRows.data() + size_t(v) * rowBytes, cutY, v, gy,
                 a, feather, shading ? lowY.data() : nullptr, out);
  });
  if (paths) {
    paths->X = std::move(cutX);
    paths->Y = std::move(cutY);
  }
  if (progress) progress(1);
  return true;
}
