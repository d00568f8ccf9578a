#include "tools/seamless/seamcut.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/parallel.h"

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

inline uint32_t ColorError(const uint8_t* n, const uint8_t* f) {
  return Squared(n[0] - f[0]) + Squared(n[1] - f[1]) + Squared(n[2] - f[2]);
}

inline uint32_t Contrast(const uint8_t* x, const uint8_t* y) {
  return uint32_t(std::abs(x[0] - y[0]) + std::abs(x[1] - y[1]) + std::abs(x[2] - y[2]));
}

// The costs of the g pixel pairs of one line across the band: near and far
// point at the first pixel of each side, step bytes between band pixels.
void BandCosts(TSeamError error, const uint8_t* nearp, const uint8_t* farp, ptrdiff_t step, int g,
               uint32_t* out) {
  for (int k = 0; k < g; ++k) {
    const uint8_t* n = nearp + k * step;
    const uint8_t* f = farp + k * step;
    uint32_t e = ColorError(n, f);
    if (error == TSeamError::Edges && g > 1) {
      // The first band pixel compares with the second: the band is all the
      // two sides are known to share.
      const ptrdiff_t o = k > 0 ? -step : step;
      e = e * kContrastScale / (kContrastScale + Contrast(n, n + o) + Contrast(f, f + o));
    }
    out[k] = e;
  }
}

// Blends the pixels within feather of the cut at k = cut (near weight
// k - cut + feather + 1 of 2 feather + 1); out, nearp and farp step the
// same way along the band.
void FeatherCut(uint8_t* out, ptrdiff_t outStep, const uint8_t* nearp, const uint8_t* farp, ptrdiff_t step,
                int cut, int g, int feather) {
  const int d = 2 * feather + 1;
  for (int k = std::max(0, cut - feather); k < std::min(g, cut + feather); ++k) {
    const int wn = k - cut + feather + 1, wf = d - wn;
    const uint8_t* n = nearp + k * step;
    const uint8_t* f = farp + k * step;
    uint8_t* o = out + k * outStep;
    for (int c = 0; c < 3; ++c) o[c] = uint8_t((wn * n[c] + wf * f[c]) / d);
  }
}

// One row of the horizontally cut picture: a pixels from a source row; the
// band's first cut pixels come from the far side (source column a + u).
void CutRow(const uint8_t* src, int a, int g, int cut, int feather, uint8_t* out) {
  const size_t far = 3 * size_t(a), left = 3 * size_t(cut);
  std::memcpy(out, src + far, left);
  std::memcpy(out + left, src + left, far - left);
  if (feather > 0 && g > 0) FeatherCut(out, 3, src, src + far, 3, cut, g, feather);
}

// Output row v < g of the vertical cut: per column, the far row (source row
// b + v of the horizontally cut picture) above the cut, the near row from
// the cut on, blended within feather of it.
void CutBandRow(const uint8_t* nearRow, const uint8_t* farRow, const std::vector<int>& cuts, int v, int a,
                int feather, uint8_t* out) {
  const int d = 2 * feather + 1;
  for (int u = 0; u < a; ++u) {
    const int wn = std::clamp(v - cuts[size_t(u)] + feather + 1, 0, d), wf = d - wn;
    const uint8_t* n = nearRow + 3 * size_t(u);
    const uint8_t* f = farRow + 3 * size_t(u);
    uint8_t* o = out + 3 * size_t(u);
    if (wf == 0) {
      o[0] = n[0], o[1] = n[1], o[2] = n[2];
    } else if (wn == 0) {
      o[0] = f[0], o[1] = f[1], o[2] = f[2];
    } else {
      for (int c = 0; c < 3; ++c) o[c] = uint8_t((wn * n[c] + wf * f[c]) / d);
    }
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

  std::vector<int> cutX;
  if (gx > 0) {
    std::vector<uint32_t> costs(size_t(h) * gx);
    ParallelRows(0, h, [&](int y) {
      const uint8_t* row = src.ConstScanLine(y);
      BandCosts(p.Error, row, row + 3 * size_t(a), 3, gx, costs.data() + size_t(y) * gx);
    });
    // Without a vertical cut the rows keep their order, so the path closes
    // top to bottom to keep a picture that tiles that way tiling.
    cutX = CheapestPath(costs, h, gx, gy == 0);
  }
  auto cutRow = [&](int y, uint8_t* out) {
    CutRow(src.ConstScanLine(y), a, gx, gx > 0 ? cutX[size_t(y)] : 0, feather, out);
  };

  // The vertical cut works on the horizontally cut picture's band rows.
  const size_t rowBytes = 3 * size_t(a);
  std::vector<uint8_t> nearRows, farRows;
  std::vector<int> cutY;
  if (gy > 0) {
    nearRows.resize(size_t(gy) * rowBytes);
    farRows.resize(size_t(gy) * rowBytes);
    ParallelRows(0, gy, [&](int v) {
      cutRow(v, nearRows.data() + size_t(v) * rowBytes);
      cutRow(b + v, farRows.data() + size_t(v) * rowBytes);
    });
    std::vector<uint32_t> costs(size_t(a) * gy);
    ParallelRows(0, a, [&](int u) {
      BandCosts(p.Error, nearRows.data() + 3 * size_t(u), farRows.data() + 3 * size_t(u), ptrdiff_t(rowBytes),
                gy, costs.data() + size_t(u) * gy);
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
      CutBandRow(nearRows.data() + size_t(v) * rowBytes, farRows.data() + size_t(v) * rowBytes, cutY, v, a,
                 feather, out);
  });
  if (paths) {
    paths->X = std::move(cutX);
    paths->Y = std::move(cutY);
  }
  if (progress) progress(1);
  return true;
}
