#include "tools/color/resize.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

// GCC 12 warns inside its own AVX-512 headers (the undefined upper halves of
// the extractions).
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "common/parallel.h"
#include "common/scratch.h"

bool ResampleAllowVbmi = true;

int64_t RoundDiv(int64_t p, int64_t q) {
  int64_t r = p / q, rem = p % q;
  if (rem < 0) rem += q, --r;  // floor division
  if (2 * rem > q || (2 * rem == q && (r & 1))) ++r;
  return r;
}

TZoomLimits ZoomLimits(int n) {
  TZoomLimits l;
  if (n <= 0) return l;
  l.MinPixels = n / 50;
  if (l.MinPixels <= 1) {
    l.MinPixels = 2;
    l.MinPercent = int(RoundDiv(200, n));
  } else {
    l.MinPercent = 2;
  }
  const int64_t most = int64_t(n) * 20;
  if (most > kZoomMaxPixels) {
    l.MaxPixels = kZoomMaxPixels;
    l.MaxPercent = int(RoundDiv(int64_t(kZoomMaxPixels) * 100, n));
  } else {
    l.MaxPixels = int(most);
    l.MaxPercent = 2000;
  }
  return l;
}

namespace {

using Rows = std::vector<const uint8_t*>;

// The source as rows of 24-bit pixels (converted when it has another depth).
struct TSource {
  TDIB Converted;
  Rows Row;
  int W = 0, H = 0;
  explicit TSource(const TDIB& s) : W(s.Width()), H(s.Height()) {
    const TDIB* p = &s;
    if (s.BitCount() != 24) {
      Converted = s;
      Converted.MakeUnique();
      Converted.SetBitCount(24);
      p = &Converted;
    }
    Row.resize(size_t(H));
    for (int y = 0; y < H; ++y) Row[size_t(y)] = p->ConstScanLine(y);
  }
};

std::vector<uint8_t*> TargetRows(TDIB& t) {
  std::vector<uint8_t*> rows(static_cast<size_t>(t.Height()));
  for (int y = 0; y < t.Height(); ++y) rows[size_t(y)] = t.ScanLine(y);
  return rows;
}

bool Usable(const TDIB& source, const TDIB& target) {
  return !source.Empty() && !target.Empty() && target.BitCount() == 24 && source.BitCount() > 0;
}

// ---------------------------------------------------------------- nearest pixel

// Every output pixel copies the source pixel that the two index tables give.
void CopyByIndex(const TSource& s, TDIB& target, const std::vector<int>& xs, const std::vector<int>& ys) {
  const std::vector<uint8_t*> out = TargetRows(target);
  ParallelRows(0, target.Height(), [&](int y) {
    const uint8_t* src = s.Row[size_t(ys[size_t(y)])];
    uint8_t* d = out[size_t(y)];
    for (size_t x = 0; x < xs.size(); ++x) std::memcpy(d + 3 * x, src + 3 * xs[x], 3);
  });
}

// index * size div target size, repeated `repeat` times over the target.
std::vector<int> NearestIndex(int s, int d, int repeat) {
  std::vector<int> v(static_cast<size_t>(d));
  for (int i = 0; i < d; ++i) v[size_t(i)] = int(int64_t(i) * s * repeat / d % s);
  return v;
}

// Equal blocks when growing; when shrinking, the evenly spread source pixels
// from the first to the last, rounded to the nearest.
std::vector<int> BlockIndex(int s, int d) {
  if (d >= s || d < 2) return NearestIndex(s, d, 1);
  std::vector<int> v(static_cast<size_t>(d));
  for (int i = 0; i < d; ++i) v[size_t(i)] = int((int64_t(i) * (s - 1) * 2 + (d - 1)) / (2 * int64_t(d - 1)));
  return v;
}

// ---------------------------------------------------------------- area average

// Source indices and weights (in 1/256) of every output index along one
// side: output i covers the source from a = i * span * 256 / d to b = (i + 1)
// * span * 256 / d - 1; the first index weighs 256 - a mod 256, the last (if
// another) b mod 256, those between 256. Indices wrap modulo s.
struct TAreaAxis {
  std::vector<int> First;  // output i's entries are [First[i], First[i + 1])
  std::vector<int> Index;
  std::vector<uint32_t> Weight, Total;
  int MostEntries = 0;
};

TAreaAxis AreaAxis(int s, int d, int repeat) {
  TAreaAxis a;
  const int64_t span = int64_t(s) * repeat;
  a.First.push_back(0);
  for (int i = 0; i < d; ++i) {
    const int64_t lo = i * span * 256 / d, hi = (i + 1) * span * 256 / d - 1;
    uint32_t total = 0;
    for (int64_t c = lo / 256; c <= hi / 256; ++c) {
      const uint32_t w = c == lo / 256 ? uint32_t(256 - lo % 256) : c == hi / 256 ? uint32_t(hi % 256) : 256;
      a.Index.push_back(int(c % s));
      a.Weight.push_back(w);
      total += w;
    }
    a.Total.push_back(total);
    a.First.push_back(int(a.Index.size()));
    a.MostEntries = std::max(a.MostEntries, a.First[size_t(i) + 1] - a.First[size_t(i)]);
  }
  return a;
}

// One source row summed across: h[3x + c] = sum of weight * pixel.
void AreaRow(const TAreaAxis& ax, const uint8_t* src, uint32_t* h) {
  const size_t d = ax.Total.size();
  for (size_t x = 0; x < d; ++x) {
    uint32_t b = 0, g = 0, r = 0;
    for (int e = ax.First[x]; e < ax.First[x + 1]; ++e) {
      const uint8_t* p = src + 3 * ax.Index[size_t(e)];
      const uint32_t w = ax.Weight[size_t(e)];
      b += w * p[0], g += w * p[1], r += w * p[2];
    }
    h[3 * x] = b, h[3 * x + 1] = g, h[3 * x + 2] = r;
  }
}

// clang cannot multiversion templates (the fuzzing build uses clang).
#if defined(__clang__)
#define TESSLY_CLONES
#else
#define TESSLY_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif

template <typename Acc>
TESSLY_CLONES void AddWeighted(Acc* sum, const uint32_t* h, uint32_t w, int n) {
  for (int i = 0; i < n; ++i) sum[i] += Acc(w) * h[i];
}

// out[3x + c] = sum[3x + c] / (ty * tx[x]), exactly: the estimate through
// the double reciprocal is off by at most one either way.
template <typename Acc>
TESSLY_CLONES void DivideRow(const Acc* sum, const uint32_t* tx, uint64_t ty, int w, uint8_t* out) {
  for (int x = 0; x < w; ++x) {
    const uint64_t den = ty * tx[x];
    const double inverse = 1.0 / double(den);
    for (int c = 0; c < 3; ++c) {
      const uint64_t num = sum[3 * x + c];
      uint64_t q = uint64_t(double(num) * inverse);
      q -= q * den > num;
      q += (q + 1) * den <= num;
      out[3 * x + c] = uint8_t(q);
    }
  }
}

// Sums of a whole output row in Acc (32 bits while 255 * 65536 times the
// block's pixel count fits, else 64), divided exactly by the weight total.
// Neighbouring output rows share a source row: each thread keeps the last
// one it summed across.
template <typename Acc>
void AreaResample(const TSource& s, TDIB& target, const TAreaAxis& ax, const TAreaAxis& ay,
                  const ProgressFn& progress) {
  const int dw = target.Width(), dh = target.Height(), n = 3 * dw;
  const std::vector<uint8_t*> out = TargetRows(target);
  TThreadScratch<uint32_t> rowScratch;
  TThreadScratch<Acc> sumScratch;
  TThreadScratch<int> held;  // source row + 1 in the kept row, 0 while empty
  ParallelRowsWithProgress(0, dh, progress, [&](int y) {
    uint32_t* kept = rowScratch.Get(size_t(n), 0).data();
    uint32_t* fresh = rowScratch.Get(size_t(n), 1).data();
    int& tag = held.Get(1)[0];
    Acc* sum = sumScratch.Get(size_t(n)).data();
    std::fill(sum, sum + n, Acc(0));
    const int last = ay.First[size_t(y) + 1] - 1;
    for (int e = ay.First[size_t(y)]; e <= last; ++e) {
      const int r = ay.Index[size_t(e)];
      uint32_t* h = kept;
      if (tag != r + 1) {
        // The last row of this output is the first of the next: keep it.
        h = e == last ? kept : fresh;
        AreaRow(ax, s.Row[size_t(r)], h);
        if (e == last) tag = r + 1;
      }
      AddWeighted(sum, h, ay.Weight[size_t(e)], n);
    }
    DivideRow(sum, ax.Total.data(), ay.Total[size_t(y)], dw, out[size_t(y)]);
  });
}

void Area(const TSource& s, TDIB& target, int rx, int ry, const ProgressFn& progress) {
  const TAreaAxis ax = AreaAxis(s.W, target.Width(), rx), ay = AreaAxis(s.H, target.Height(), ry);
  const double most = 255.0 * 65536 * ax.MostEntries * ay.MostEntries;
  if (most < 4294967296.0)
    AreaResample<uint32_t>(s, target, ax, ay, progress);
  else
    AreaResample<uint64_t>(s, target, ax, ay, progress);
}

// ---------------------------------------------------------------- bilinear

// Per output index: the two source indices and the weight u of the second.
struct TLinearAxis {
  std::vector<int> C0, C1;
  std::vector<uint32_t> U;
};

// Corner to corner: f = i * (s - 1) * 256 / (d - 1); a second index beyond
// the last has weight 0 and reads the last.
TLinearAxis BoundedAxis(int s, int d) {
  TLinearAxis a;
  for (int i = 0; i < d; ++i) {
    const int64_t f = int64_t(i) * (s - 1) * 256 / (d - 1);
    const int c = int(f / 256);
    a.C0.push_back(c);
    a.C1.push_back(std::min(c + 1, s - 1));
    a.U.push_back(uint32_t(f % 256));
  }
  return a;
}

// On the repeating tile: f = i * s * repeat * 256 / d, both indices modulo s.
TLinearAxis WrappedAxis(int s, int d, int repeat) {
  TLinearAxis a;
  for (int i = 0; i < d; ++i) {
    const int64_t f = int64_t(i) * s * repeat * 256 / d;
    const int c = int(f / 256 % s);
    a.C0.push_back(c);
    a.C1.push_back(c + 1 == s ? 0 : c + 1);
    a.U.push_back(uint32_t(f % 256));
  }
  return a;
}

// ((256 - u)(256 - v) S00 + u (256 - v) S10 + (256 - u) v S01 + u v S11) >> 16
// equals ((256 - v) h0 + v h1) >> 16 with h = (256 - u) S0 + u S1 across
// each row, so every source row is interpolated across once.
void LinearBytes(const TLinearAxis& ax, const uint8_t* src, uint16_t* h, size_t from, size_t to) {
  for (size_t j = from; j < to; ++j) {
    const size_t x = j / 3, c = j % 3;
    const uint32_t u = ax.U[x];
    h[j] = uint16_t((256 - u) * src[3 * ax.C0[x] + c] + u * src[3 * ax.C1[x] + c]);
  }
}

// The across-interpolation in blocks of 64 output bytes whose two source
// bytes all lie within 128 bytes of the block's first one (true for every
// block when the picture grows across, except where the wrap-around joins
// the last column to the first): two byte permutations pick them.
struct TLinearBlocks {
  static constexpr int kBlock = 64;
  std::vector<int> Base;           // first source byte of each block's window; -1: not a window block
  std::vector<uint8_t> I0, I1, U;  // 64 per block: window positions of both bytes, weight of the second
};

TLinearBlocks LinearBlocks(const TLinearAxis& ax) {
  TLinearBlocks b;
  const size_t n = 3 * ax.U.size(), blocks = n / TLinearBlocks::kBlock;
  b.Base.assign(blocks, -1);
  b.I0.resize(blocks * 64), b.I1.resize(blocks * 64), b.U.resize(blocks * 64);
  for (size_t k = 0; k < blocks; ++k) {
    const size_t j0 = k * 64;
    const int base = 3 * ax.C0[j0 / 3];
    bool fits = true;
    for (size_t j = j0; j < j0 + 64 && fits; ++j) {
      const size_t x = j / 3;
      const int o0 = 3 * ax.C0[x] + int(j % 3) - base, o1 = 3 * ax.C1[x] + int(j % 3) - base;
      fits = o0 >= 0 && o0 < 128 && o1 >= 0 && o1 < 128;
      b.I0[j] = uint8_t(o0), b.I1[j] = uint8_t(o1), b.U[j] = uint8_t(ax.U[x]);
    }
    if (fits) b.Base[k] = base;
  }
  return b;
}

#define TESSLY_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

TESSLY_VBMI void LinearBlocksVbmi(const TLinearBlocks& b, const uint8_t* src, int rowBytes, uint16_t* h,
                                  size_t k) {
  const int base = b.Base[k];
  auto mask = [&](int at) {
    const int left = rowBytes - at;
    return left >= 64 ? ~__mmask64(0) : left <= 0 ? __mmask64(0) : (__mmask64(1) << left) - 1;
  };
  const __m512i w0 = _mm512_maskz_loadu_epi8(mask(base), src + base);
  const __m512i w1 = _mm512_maskz_loadu_epi8(mask(base + 64), src + base + 64);
  const __m512i a = _mm512_permutex2var_epi8(w0, _mm512_loadu_si512(&b.I0[k * 64]), w1);
  const __m512i c = _mm512_permutex2var_epi8(w0, _mm512_loadu_si512(&b.I1[k * 64]), w1);
  const __m512i u = _mm512_loadu_si512(&b.U[k * 64]);
  const __m512i full = _mm512_set1_epi16(256);
  const __m256i halves[3][2] = {{_mm512_castsi512_si256(a), _mm512_extracti64x4_epi64(a, 1)},
                                {_mm512_castsi512_si256(c), _mm512_extracti64x4_epi64(c, 1)},
                                {_mm512_castsi512_si256(u), _mm512_extracti64x4_epi64(u, 1)}};
  for (int half = 0; half < 2; ++half) {
    const __m512i uw = _mm512_cvtepu8_epi16(halves[2][half]);
    const __m512i sum = _mm512_add_epi16(
        _mm512_mullo_epi16(_mm512_sub_epi16(full, uw), _mm512_cvtepu8_epi16(halves[0][half])),
        _mm512_mullo_epi16(uw, _mm512_cvtepu8_epi16(halves[1][half])));
    _mm512_storeu_si512(h + k * 64 + 32 * half, sum);
  }
}

bool HasVbmi() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi");
}

void LinearRow(const TLinearAxis& ax, const TLinearBlocks& blocks, const uint8_t* src, int rowBytes,
               uint16_t* h) {
  const size_t n = 3 * ax.U.size();
  size_t done = 0;
  if (ResampleAllowVbmi && HasVbmi()) {
    for (size_t k = 0; k < blocks.Base.size(); ++k) {
      if (blocks.Base[k] >= 0)
        LinearBlocksVbmi(blocks, src, rowBytes, h, k);
      else
        LinearBytes(ax, src, h, k * 64, k * 64 + 64);
    }
    done = blocks.Base.size() * 64;
  }
  LinearBytes(ax, src, h, done, n);
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void BlendRows(const uint16_t* h0,
                                                                                   const uint16_t* h1,
                                                                                   uint32_t v, int n,
                                                                                   uint8_t* out) {
  const uint32_t g = 256 - v;
  for (int i = 0; i < n; ++i) out[i] = uint8_t((g * h0[i] + v * h1[i]) >> 16);
}

void Linear(const TSource& s, TDIB& target, const TLinearAxis& ax, const TLinearAxis& ay,
            const ProgressFn& progress) {
  const int dw = target.Width(), dh = target.Height(), n = 3 * dw;
  const std::vector<uint8_t*> out = TargetRows(target);
  const TLinearBlocks blocks = LinearBlocks(ax);
  // Each thread keeps the two source rows it interpolated last: consecutive
  // output rows mostly share them.
  TThreadScratch<uint16_t> rows;
  TThreadScratch<int> held;  // source row + 1 in each slot, 0 while empty
  ParallelRowsWithProgress(0, dh, progress, [&](int y) {
    int* tag = held.Get(2).data();
    uint16_t* slot[2] = {rows.Get(size_t(n), 0).data(), rows.Get(size_t(n), 1).data()};
    // Row r across, keeping the slot of row `keep` that is needed as well.
    auto across = [&](int r, int keep) -> const uint16_t* {
      for (int i = 0; i < 2; ++i)
        if (tag[i] == r + 1) return slot[i];
      const int i = tag[0] == keep + 1 ? 1 : 0;
      LinearRow(ax, blocks, s.Row[size_t(r)], 3 * s.W, slot[i]);
      tag[i] = r + 1;
      return slot[i];
    };
    const int r0 = ay.C0[size_t(y)], r1 = ay.C1[size_t(y)];
    const uint16_t* h0 = across(r0, r1);
    const uint16_t* h1 = across(r1, r0);
    BlendRows(h0, h1, ay.U[size_t(y)], n, out[size_t(y)]);
  });
}

void CopyEqual(const TSource& s, TDIB& target) {
  const std::vector<uint8_t*> out = TargetRows(target);
  ParallelRows(0, s.H, [&](int y) { std::memcpy(out[size_t(y)], s.Row[size_t(y)], 3 * size_t(s.W)); });
}

}  // namespace

void ResampleBounded(const TDIB& source, TDIB& target, const ProgressFn& progress) {
  if (!Usable(source, target)) return;
  if (progress) progress(0);
  const TSource s(source);
  const int dw = target.Width(), dh = target.Height();
  if (dw == s.W && dh == s.H)
    CopyEqual(s, target);
  else if (dw < 2 || dh < 2)
    CopyByIndex(s, target, NearestIndex(s.W, dw, 1), NearestIndex(s.H, dh, 1));
  else if (dw < s.W && dh < s.H)
    Area(s, target, 1, 1, progress);
  else
    Linear(s, target, BoundedAxis(s.W, dw), BoundedAxis(s.H, dh), progress);
  if (progress) progress(1);
}

void ResampleWrapped(const TDIB& source, TDIB& target, int rx, int ry, const ProgressFn& progress) {
  if (!Usable(source, target)) return;
  if (progress) progress(0);
  rx = std::max(rx, 1), ry = std::max(ry, 1);
  const TSource s(source);
  const int dw = target.Width(), dh = target.Height();
  if (dw < 2 || dh < 2)
    CopyByIndex(s, target, NearestIndex(s.W, dw, rx), NearestIndex(s.H, dh, ry));
  else if (int64_t(dw) * rx < s.W && int64_t(dh) * ry < s.H)
    Area(s, target, rx, ry, progress);
  else
    Linear(s, target, WrappedAxis(s.W, dw, rx), WrappedAxis(s.H, dh, ry), progress);
  if (progress) progress(1);
}

void StretchBlocks(const TDIB& source, TDIB& target) {
  if (!Usable(source, target)) return;
  const TSource s(source);
  CopyByIndex(s, target, BlockIndex(s.W, target.Width()), BlockIndex(s.H, target.Height()));
}

void ResizeImage(const TDIB& source, int width, int height, int type, TDIB& result,
                 const ProgressFn& progress) {
  result.SetSize(width, height, 24);
  if (type == ztBlocks)
    StretchBlocks(source, result);
  else if (type == ztWrapAround)
    ResampleWrapped(source, result, 1, 1, progress);
  else
    ResampleBounded(source, result, progress);
}
