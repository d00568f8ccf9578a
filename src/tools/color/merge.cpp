#include "tools/color/merge.h"

#include <algorithm>
#include <vector>

#include "common/fixed.h"
#include "common/parallel.h"

namespace {

// The source columns (or rows) one target column covers when shrinking, and
// their weights in 1/256.
struct TSpan {
  int First = 0, Count = 0;  // first index (before wrapping), number of indices
  int FirstWeight = 0, LastWeight = 0;
  int Weight(int i) const { return i == 0 ? FirstWeight : i == Count - 1 ? LastWeight : 256; }
};

// Target index d of dn over a repeated source of span (size x repeats).
TSpan AreaSpan(int d, int dn, int64_t span) {
  const int64_t a = d * span * 256 / dn, b = (d + 1) * span * 256 / dn - 1;
  TSpan s;
  s.First = int(a / 256);
  s.Count = int(b / 256 - a / 256 + 1);
  s.FirstWeight = 256 - int(a % 256);
  s.LastWeight = s.Count > 1 ? int(b % 256) : s.FirstWeight;
  return s;
}

// Area average: the vertical weighted sums of each source column for one
// target row, then the horizontal weighted sum of those. Separable, so the
// block sum is the same integer as the two-dimensional one.
void ShrinkTiled(const TDIB& source, TDIB& target, int rx, int ry, const ProgressFn& progress) {
  const int sw = source.Width(), sh = source.Height(), dw = target.Width(), dh = target.Height();
  std::vector<TSpan> cols(static_cast<size_t>(dw));
  for (int x = 0; x < dw; ++x) cols[size_t(x)] = AreaSpan(x, dw, int64_t(sw) * rx);
  uint8_t* top = target.ScanLine(0);
  const uint8_t* sourceTop = source.ConstScanLine(0);
  const int stride = target.RowBytes(), sourceStride = source.RowBytes();
  ParallelRowsWithProgress(0, dh, progress, [&](int y) {
    const TSpan rows = AreaSpan(y, dh, int64_t(sh) * ry);
    std::vector<int64_t> column(size_t(3) * sw, 0);
    int64_t rowWeights = 0;
    for (int i = 0; i < rows.Count; ++i) {
      const int w = rows.Weight(i);
      rowWeights += w;
      const uint8_t* s = sourceTop - ptrdiff_t(WrapIndex(rows.First + i, sh)) * sourceStride;
      for (int k = 0; k < 3 * sw; ++k) column[size_t(k)] += int64_t(w) * s[k];
    }
    uint8_t* d = top - ptrdiff_t(y) * stride;
    for (int x = 0; x < dw; ++x, d += 3) {
      const TSpan& c = cols[size_t(x)];
      int64_t sum[3] = {0, 0, 0}, weights = 0;
      for (int i = 0; i < c.Count; ++i) {
        const int w = c.Weight(i);
        const int64_t* v = &column[size_t(3) * WrapIndex(c.First + i, sw)];
        weights += w;
        for (int k = 0; k < 3; ++k) sum[k] += w * v[k];
      }
      const int64_t total = weights * rowWeights;
      for (int k = 0; k < 3; ++k) d[k] = uint8_t(sum[k] / total);
    }
  });
}

// Where one target column (or row) samples the repeating tile.
struct TTap {
  int Near = 0, Far = 0;  // source index and its wrapped neighbour
  int Frac = 0;           // weight of Far in 1/256
};

TTap BilinearTap(int d, int dn, int sn, int repeats) {
  const int64_t f = int64_t(d) * sn * repeats * 256 / dn;
  TTap t;
  t.Near = int((f / 256) % sn);
  t.Far = t.Near + 1 == sn ? 0 : t.Near + 1;
  t.Frac = int(f % 256);
  return t;
}

void BilinearTiled(const TDIB& source, TDIB& target, int rx, int ry, const ProgressFn& progress) {
  const int sw = source.Width(), sh = source.Height(), dw = target.Width(), dh = target.Height();
  std::vector<TTap> cols(static_cast<size_t>(dw));
  for (int x = 0; x < dw; ++x) cols[size_t(x)] = BilinearTap(x, dw, sw, rx);
  uint8_t* top = target.ScanLine(0);
  const uint8_t* sourceTop = source.ConstScanLine(0);
  const int stride = target.RowBytes(), sourceStride = source.RowBytes();
  ParallelRowsWithProgress(0, dh, progress, [&](int y) {
    const TTap r = BilinearTap(y, dh, sh, ry);
    const uint8_t* s0 = sourceTop - ptrdiff_t(r.Near) * sourceStride;
    const uint8_t* s1 = sourceTop - ptrdiff_t(r.Far) * sourceStride;
    const int v = r.Frac;
    uint8_t* d = top - ptrdiff_t(y) * stride;
    for (int x = 0; x < dw; ++x, d += 3) {
      const TTap& c = cols[size_t(x)];
      const int u = c.Frac;
      const int w00 = (256 - u) * (256 - v), w10 = u * (256 - v), w01 = (256 - u) * v, w11 = u * v;
      const uint8_t *a = s0 + 3 * c.Near, *b = s0 + 3 * c.Far, *e = s1 + 3 * c.Near, *g = s1 + 3 * c.Far;
      for (int k = 0; k < 3; ++k) d[k] = uint8_t((w00 * a[k] + w10 * b[k] + w01 * e[k] + w11 * g[k]) >> 16);
    }
  });
}

void NearestTiled(const TDIB& source, TDIB& target, int rx, int ry) {
  const int sw = source.Width(), sh = source.Height(), dw = target.Width(), dh = target.Height();
  for (int y = 0; y < dh; ++y) {
    const int sy = int(int64_t(y) * sh * ry / dh % sh);
    const uint8_t* s = source.ConstScanLine(sy);
    uint8_t* d = target.ScanLine(y);
    for (int x = 0; x < dw; ++x) {
      const int sx = int(int64_t(x) * sw * rx / dw % sw);
      for (int k = 0; k < 3; ++k) d[3 * x + k] = s[3 * sx + k];
    }
  }
}

}  // namespace

void ResampleTiled(const TDIB& source, TDIB& target, int rx, int ry, const ProgressFn& progress) {
  if (source.Empty() || target.Empty() || target.BitCount() != 24) return;
  rx = std::max(rx, 1), ry = std::max(ry, 1);
  TDIB src = source;
  if (src.BitCount() != 24) src.SetBitCount(24);
  const int dw = target.Width(), dh = target.Height();
  if (progress) progress(0.0);
  if (dw < 2 || dh < 2)
    NearestTiled(src, target, rx, ry);
  else if (int64_t(dw) * rx < src.Width() && int64_t(dh) * ry < src.Height())
    ShrinkTiled(src, target, rx, ry, progress);
  else
    BilinearTiled(src, target, rx, ry, progress);
  if (progress) progress(1.0);
}

void ComputeMerge(const TDIB& source, const TDIB& merge, const MergeParams& p, TDIB& result,
                  const ProgressFn& progress) {
  result = source;
  if (merge.Empty() || source.Empty()) return;
  TDIB layer(source.Width(), source.Height(), 24);
  ResampleTiled(merge, layer, std::clamp(p.XRepeat, 1, 20), std::clamp(p.YRepeat, 1, 20), progress);
  result.DrawBlended(layer, 0, 0, std::clamp(p.Mode, 0, kBlendModeCount - 1),
                     TransparenceToOpacity(std::clamp(p.Transparence, 0, 100)));
}

bool ComputeFadeRecent(const TDIB& current, const TDIB& earlier, int transparence, TDIB& result) {
  if (current.Empty() || earlier.Empty() || earlier.Width() != current.Width() ||
      earlier.Height() != current.Height())
    return false;
  transparence = std::clamp(transparence, 0, 100);
  TDIB out = current;
  if (transparence > 0) {
    TDIB before = earlier;
    if (before.BitCount() != 24) before.SetBitCount(24);
    if (out.BitCount() != 24) out.SetBitCount(24);
    const int a = FadeRecentWeight(transparence), b = 4096 - a;
    const int n = 3 * out.Width(), stride = out.RowBytes(), beforeStride = before.RowBytes();
    uint8_t* top = out.ScanLine(0);
    const uint8_t* beforeTop = before.ConstScanLine(0);
    ParallelRows(0, out.Height(), [&](int y) {
      uint8_t* d = top - ptrdiff_t(y) * stride;
      const uint8_t* s = beforeTop - ptrdiff_t(y) * beforeStride;
      for (int i = 0; i < n; ++i) d[i] = uint8_t((a * d[i] + b * s[i]) >> 12);
    });
  }
  result = out;
  return true;
}
