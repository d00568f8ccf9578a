#include "tools/color/merge.h"

#include <algorithm>
#include <vector>

#include "common/fixed.h"
#include "common/parallel.h"
#include "image/blend.h"
#include "tools/color/result.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ------------------------------------------------------------ tiled rows
//
// The repeated source is produced row by row into a caller's buffer, so the
// merge blends each row while it is still in the cache and no layer of the
// picture's size is ever allocated.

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

// Where one target column (or row) samples the repeating tile: the source
// index, its wrapped neighbour and the neighbour's weight in 1/256.
struct TTap {
  int Near = 0, Far = 0, Frac = 0;
};

TTap BilinearTap(int d, int dn, int sn, int repeats) {
  const int64_t f = int64_t(d) * sn * repeats * 256 / dn;
  TTap t;
  t.Near = int((f / 256) % sn);
  t.Far = t.Near + 1 == sn ? 0 : t.Near + 1;
  t.Frac = int(f % 256);
  return t;
}

// n values: d = ((256 - v) a + v b) >> 16.
#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void VerticalMix(const uint16_t* __restrict a, const uint16_t* __restrict b, uint8_t* __restrict d, int n, int v) {
  const uint32_t lower = uint32_t(v), upper = 256 - lower;
  for (int i = 0; i < n; ++i) d[i] = uint8_t((upper * a[i] + lower * b[i]) >> 16);
}

// Scratch memory of one thread.
struct TScratch {
  std::vector<int64_t> Columns;   // area path: vertical sums per source column
  std::vector<uint16_t> Rows[2];  // bilinear path: horizontally mixed source rows
  int RowOf[2] = {-1, -1};        // the source row each holds
  std::vector<uint8_t> Out;       // one finished row
};

class TTiledRows {
 public:
  TTiledRows(const TDIB& source, int width, int height, int rx, int ry)
      : src_(source), dw_(width), dh_(height), rx_(rx), ry_(ry) {
    sw_ = src_.Width(), sh_ = src_.Height();
    top_ = src_.ConstScanLine(0);
    stride_ = src_.RowBytes();
    if (dw_ < 2 || dh_ < 2) {
      path_ = kNearest;
    } else if (int64_t(dw_) * rx_ < sw_ && int64_t(dh_) * ry_ < sh_) {
      path_ = kArea;
      spans_.resize(size_t(dw_));
      for (int x = 0; x < dw_; ++x) spans_[size_t(x)] = AreaSpan(x, dw_, int64_t(sw_) * rx_);
    } else {
      path_ = kBilinear;
      taps_.resize(size_t(dw_));
      for (int x = 0; x < dw_; ++x) {
        const TTap t = BilinearTap(x, dw_, sw_, rx_);
        taps_[size_t(x)] = {3 * t.Near, 3 * t.Far, t.Frac};
      }
    }
  }

  // Target row y (3 * width bytes) into out.
  void Row(int y, uint8_t* out, TScratch& scratch) const {
    switch (path_) {
      case kNearest:
        return NearestRow(y, out);
      case kArea:
        return AreaRow(y, out, scratch);
      case kBilinear:
        return BilinearRow(y, out, scratch);
    }
  }

 private:
  enum { kNearest, kArea, kBilinear };

  const uint8_t* SourceRow(int r) const { return top_ - ptrdiff_t(r) * stride_; }

  void NearestRow(int y, uint8_t* d) const {
    const uint8_t* s = SourceRow(int(int64_t(y) * sh_ * ry_ / dh_ % sh_));
    for (int x = 0; x < dw_; ++x, d += 3) {
      const uint8_t* p = s + 3 * (int64_t(x) * sw_ * rx_ / dw_ % sw_);
      d[0] = p[0], d[1] = p[1], d[2] = p[2];
    }
  }

  // Separable: the vertical weighted sums of each source column, then the
  // horizontal weighted sum of those; the block sum is the same integer as
  // the two-dimensional one.
  void AreaRow(int y, uint8_t* d, TScratch& scratch) const {
    const TSpan rows = AreaSpan(y, dh_, int64_t(sh_) * ry_);
    std::vector<int64_t>& column = scratch.Columns;
    column.assign(size_t(3) * sw_, 0);
    int64_t rowWeights = 0;
    for (int i = 0; i < rows.Count; ++i) {
      const int w = rows.Weight(i);
      rowWeights += w;
      const uint8_t* s = SourceRow(WrapIndex(rows.First + i, sh_));
      for (int k = 0; k < 3 * sw_; ++k) column[size_t(k)] += int64_t(w) * s[k];
    }
    for (int x = 0; x < dw_; ++x, d += 3) {
      const TSpan& c = spans_[size_t(x)];
      int64_t sum[3] = {0, 0, 0}, weights = 0;
      for (int i = 0; i < c.Count; ++i) {
        const int w = c.Weight(i);
        const int64_t* v = &column[size_t(3) * WrapIndex(c.First + i, sw_)];
        weights += w;
        for (int k = 0; k < 3; ++k) sum[k] += w * v[k];
      }
      const int64_t total = weights * rowWeights;
      for (int k = 0; k < 3; ++k) d[k] = uint8_t(sum[k] / total);
    }
  }

  // (256 - u) a + u b of source row r for every target column (at most
  // 256 x 255, so 16 bits hold it). Two such rows are kept, as consecutive
  // target rows mostly sample the same source rows; the row keep is never
  // replaced.
  const uint16_t* MixedRow(int r, int keep, TScratch& scratch) const {
    for (int i = 0; i < 2; ++i)
      if (scratch.RowOf[i] == r) return scratch.Rows[i].data();
    const int slot = scratch.RowOf[0] == keep ? 1 : 0;
    std::vector<uint16_t>& h = scratch.Rows[slot];
    h.resize(size_t(3) * dw_);
    const uint8_t* s = SourceRow(r);
    uint16_t* o = h.data();
    for (const TTap& t : taps_) {
      const int u = t.Frac, nu = 256 - u;
      const uint8_t *a = s + t.Near, *b = s + t.Far;
      o[0] = uint16_t(nu * a[0] + u * b[0]);
      o[1] = uint16_t(nu * a[1] + u * b[1]);
      o[2] = uint16_t(nu * a[2] + u * b[2]);
      o += 3;
    }
    scratch.RowOf[slot] = r;
    return h.data();
  }

  // ((256 - v) upper + v lower) >> 16 of the two mixed rows: the same
  // integer as the four-weight sum over 65536.
  void BilinearRow(int y, uint8_t* d, TScratch& scratch) const {
    const TTap r = BilinearTap(y, dh_, sh_, ry_);
    const uint16_t* a = MixedRow(r.Near, r.Far, scratch);
    const uint16_t* b = r.Frac ? MixedRow(r.Far, r.Near, scratch) : a;
    VerticalMix(a, b, d, 3 * dw_, r.Frac);
  }

  const TDIB& src_;
  int dw_, dh_, rx_, ry_, sw_ = 0, sh_ = 0;
  const uint8_t* top_ = nullptr;
  int stride_ = 0;
  int path_ = kBilinear;
  std::vector<TSpan> spans_;
  std::vector<TTap> taps_;
};

// n bytes: out = (a now + (4096 - a) before) >> 12, a in 0..4096.
void MixRow(const uint8_t* now, const uint8_t* before, uint8_t* out, int n, int a) {
  const int b = 4096 - a;
  int i = 0;
#if defined(__SSE2__)
  // Channel pairs (now, before) times weight pairs (a, b), summed in 32 bits.
  const __m128i weights = _mm_set1_epi32(int(uint32_t(a) | uint32_t(b) << 16)), zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(now + i));
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(before + i));
    const __m128i cl = _mm_unpacklo_epi8(c, zero), ch = _mm_unpackhi_epi8(c, zero);
    const __m128i pl = _mm_unpacklo_epi8(p, zero), ph = _mm_unpackhi_epi8(p, zero);
    const __m128i m0 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(cl, pl), weights), 12);
    const __m128i m1 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(cl, pl), weights), 12);
    const __m128i m2 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(ch, ph), weights), 12);
    const __m128i m3 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(ch, ph), weights), 12);
    const __m128i lo = _mm_packs_epi32(m0, m1), hi = _mm_packs_epi32(m2, m3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) out[i] = uint8_t((a * now[i] + b * before[i]) >> 12);
}

// Calls body(y, scratch) for every target row, in contiguous bands of rows
// per thread so that a thread's scratch rows carry over to its next row.
template <typename Body>
void ForEachRowBand(int height, const ProgressFn& progress, Body&& body) {
  const int bands = std::min(height, std::max(1, WorkerThreads()) * 4);
  int done = 0;
  if (progress) progress(0.0);
  // Progress comes from the calling thread between rounds of bands.
  const int perRound = std::max(1, WorkerThreads());
  for (int b0 = 0; b0 < bands; b0 += perRound) {
    const int b1 = std::min(bands, b0 + perRound);
    ParallelRows(b0, b1, [&](int band) {
      TScratch scratch;
      const int y0 = int(int64_t(height) * band / bands), y1 = int(int64_t(height) * (band + 1) / bands);
      for (int y = y0; y < y1; ++y) body(y, scratch);
    });
    done = int(int64_t(height) * b1 / bands);
    if (progress) progress(double(done) / height);
  }
}

}  // namespace

void ResampleTiled(const TDIB& source, TDIB& target, int rx, int ry, const ProgressFn& progress) {
  if (source.Empty() || target.Empty()) return;
  TDIB src = source;
  if (src.BitCount() != 24) src.SetBitCount(24);
  const int w = target.Width(), h = target.Height();
  uint8_t* top = PrepareResult(target, w, h);
  const int stride = target.RowBytes();
  const TTiledRows rows(src, w, h, std::max(rx, 1), std::max(ry, 1));
  ForEachRowBand(h, progress,
                 [&](int y, TScratch& scratch) { rows.Row(y, top - ptrdiff_t(y) * stride, scratch); });
}

void ComputeMerge(const TDIB& source, const TDIB& merge, const MergeParams& p, TDIB& result,
                  const ProgressFn& progress) {
  const int opacity = TransparenceToOpacity(std::clamp(p.Transparence, 0, 100));
  if (merge.Empty() || source.Empty() || opacity <= 0) {
    result = source;
    return;
  }
  TDIB layer = merge;
  if (layer.BitCount() != 24) layer.SetBitCount(24);
  const int w = source.Width(), h = source.Height(), mode = std::clamp(p.Mode, 0, kBlendModeCount - 1);
  uint8_t* top = CopyToResult(source, result);
  const int stride = result.RowBytes();
  const TTiledRows rows(layer, w, h, std::clamp(p.XRepeat, 1, 20), std::clamp(p.YRepeat, 1, 20));
  // Each layer row is blended by DrawBlended's own row kernel as soon as it
  // is made.
  ForEachRowBand(h, progress, [&](int y, TScratch& scratch) {
    scratch.Out.resize(size_t(3) * w);
    rows.Row(y, scratch.Out.data(), scratch);
    BlendRow24(mode, scratch.Out.data(), top - ptrdiff_t(y) * stride, w, opacity);
  });
}

bool ComputeFadeRecent(const TDIB& current, const TDIB& earlier, int transparence, TDIB& result) {
  if (current.Empty() || earlier.Empty() || earlier.Width() != current.Width() ||
      earlier.Height() != current.Height())
    return false;
  transparence = std::clamp(transparence, 0, 100);
  if (transparence == 0) {
    result = current;
    return true;
  }
  TDIB now = current, before = earlier;
  if (now.BitCount() != 24) now.SetBitCount(24);
  if (before.BitCount() != 24) before.SetBitCount(24);
  const int w = now.Width(), h = now.Height();
  TDIB out;
  if (!result.SharesWith(now) && !result.SharesWith(before)) out = std::move(result);
  uint8_t* top = PrepareResult(out, w, h);
  const uint8_t *nowTop = now.ConstScanLine(0), *beforeTop = before.ConstScanLine(0);
  const int stride = out.RowBytes(), nowStride = now.RowBytes(), beforeStride = before.RowBytes();
  const int a = FadeRecentWeight(transparence);
  ParallelRows(0, h, [&](int y) {
    MixRow(nowTop - ptrdiff_t(y) * nowStride, beforeTop - ptrdiff_t(y) * beforeStride,
           top - ptrdiff_t(y) * stride, 3 * w, a);
  });
  result = std::move(out);
  return true;
}
