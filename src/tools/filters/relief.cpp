#include "tools/filters/relief.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "common/fixed.h"
#include "common/parallel.h"
#include "tools/filters/combine.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// The plain loops are compiled for AVX2 too; the arithmetic is the same.
#define TESSLY_CLONES __attribute__((target_clones("avx2", "default")))
#define TESSLY_AVX2 __attribute__((target("avx2")))

// The values of one source row in planes (one, or three for RGB), padded
// with the neighbours of its first and last pixel: plane p holds columns
// -1..W at p * (W + 2), from column `from` on. Sums of three bytes fit in 16
// bits.
TESSLY_CLONES void ReadRowPlain(const uint8_t* row, int from, int W, int bpp, TReliefMode mode, int channel,
                                int16_t* planes) {
  const int stride = W + 2;
  if (mode == rmRgb) {
    for (int x = from; x < W; ++x) {
      planes[x + 1] = row[x * bpp];
      planes[stride + x + 1] = row[x * bpp + 1];
      planes[2 * stride + x + 1] = row[x * bpp + 2];
    }
  } else if (mode == rmGray) {
    for (int x = from; x < W; ++x)
      planes[x + 1] = int16_t(row[x * bpp] + row[x * bpp + 1] + row[x * bpp + 2]);
  } else {
    for (int x = from; x < W; ++x) planes[x + 1] = row[x * bpp + channel];
  }
}

#if defined(__x86_64__)
// Byte shuffles that gather channel c of 16 three-byte pixels from the
// 16-byte piece k of their 48 bytes (-1 where another piece holds it).
struct TGatherMasks {
  alignas(16) int8_t M[3][3][16];
  TGatherMasks() {
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 16; ++i) {
          const int at = 3 * i + c - 16 * k;
          M[c][k][i] = int8_t(at >= 0 && at < 16 ? at : -1);
        }
  }
};
const TGatherMasks kGather;

TESSLY_AVX2 inline __m128i Gather(const __m128i piece[3], int c) {
  auto mask = [c](int k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(kGather.M[c][k])); };
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(piece[0], mask(0)), _mm_shuffle_epi8(piece[1], mask(1))),
                      _mm_shuffle_epi8(piece[2], mask(2)));
}

TESSLY_AVX2 inline void Store16(int16_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// ReadRowPlain for three-byte pixels, 16 per step; returns the columns done.
// The row read next is fetched into the cache meanwhile: the loads that
// wait for memory are most of the time otherwise.
TESSLY_AVX2 int ReadRowAvx2(const uint8_t* row, const uint8_t* ahead, const uint8_t* also, int W,
                            TReliefMode mode, int channel, int16_t* planes) {
  const int stride = W + 2;
  int x = 0;
  for (; x + 16 <= W; x += 16) {
    _mm_prefetch(reinterpret_cast<const char*>(ahead + 3 * x), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(also + 3 * x), _MM_HINT_T0);
    const __m128i piece[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * x)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * x + 16)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * x + 32))};
    if (mode == rmSingle) {
      Store16(planes + 0 + x + 1, _mm256_cvtepu8_epi16(Gather(piece, channel)));
    } else {
      const __m256i b = _mm256_cvtepu8_epi16(Gather(piece, 0)), g = _mm256_cvtepu8_epi16(Gather(piece, 1)),
                    r = _mm256_cvtepu8_epi16(Gather(piece, 2));
      if (mode == rmGray) {
        Store16(planes + 0 + x + 1, _mm256_add_epi16(_mm256_add_epi16(b, g), r));
      } else {
        Store16(planes + 0 + x + 1, b);
        Store16(planes + stride + x + 1, g);
        Store16(planes + 2 * stride + x + 1, r);
      }
    }
  }
  return x;
}
#endif

void ReadRow(const uint8_t* row, const uint8_t* ahead, const uint8_t* also, int W, int bpp, TReliefMode mode,
             int channel, int left, int right, int16_t* planes) {
  const int stride = W + 2;
  auto put = [&](int i, int x) {
    const uint8_t* p = row + size_t(x) * bpp;
    switch (mode) {
      case rmSingle:
        planes[i] = p[channel];
        break;
      case rmGray:
        planes[i] = int16_t(p[0] + p[1] + p[2]);
        break;
      case rmRgb:
        planes[i] = p[0];
        planes[stride + i] = p[1];
        planes[2 * stride + i] = p[2];
        break;
    }
  };
  put(0, left);
  int x = 0;
#if defined(__x86_64__)
  if (bpp == 3 && ReliefUseAvx2()) x = ReadRowAvx2(row, ahead, also, W, mode, channel, planes);
#endif
  ReadRowPlain(row, x, W, bpp, mode, channel, planes);
  put(W + 1, right);
}

// The kernel is antisymmetric with a zero centre, K(-d) = -K(d), so the sum
// is taken over the four tap pairs as K(-d) (v(-d) - v(d)).
struct TTapPairs {
  int32_t cx, cy, cd, ca;
  explicit TTapPairs(const TReliefKernel& k)
      : cx(k.At(-1, 0)), cy(k.At(0, -1)), cd(k.At(-1, -1)), ca(k.At(1, -1)) {}
  bool Fit16() const {
    return std::abs(cx) <= 32767 && std::abs(cy) <= 32767 && std::abs(cd) <= 32767 && std::abs(ca) <= 32767;
  }
};

// out[x] := 128 + (clamp(sum, -32768, 32512) >> 8) of the kernel over three
// padded rows, from column `from` on.
void ReliefRowPlain(const TTapPairs& k, const int16_t* up, const int16_t* mid, const int16_t* down, int from,
                    int W, bool bothSides, uint8_t* out) {
  for (int x = from; x < W; ++x) {
    int64_t s = int64_t(k.cx) * (mid[x] - mid[x + 2]) + int64_t(k.cy) * (up[x + 1] - down[x + 1]) +
                int64_t(k.cd) * (up[x] - down[x + 2]) + int64_t(k.ca) * (up[x + 2] - down[x]);
    if (bothSides) s = s < 0 ? -s : s;
    s = s < -32768 ? -32768 : (s > 32512 ? 32512 : s);
    out[x] = uint8_t(128 + (s >> 8));
  }
}

#if defined(__x86_64__)
// Sixteen sums: the tap pairs' differences (within +-765) in 16 bits,
// multiplied and added pairwise into 32 bits; saturating to 16 bits and
// shifting by 8 is the clamp to -32768..32512 followed by the shift.
TESSLY_AVX2 inline __m256i At16(const int16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

TESSLY_AVX2 inline __m256i ReliefSums16(const int16_t* up, const int16_t* mid, const int16_t* down,
                                        __m256i w0, __m256i w1, bool bothSides) {
  const __m256i dx = _mm256_sub_epi16(At16(mid), At16(mid + 2)),
                dy = _mm256_sub_epi16(At16(up + 1), At16(down + 1));
  const __m256i dd = _mm256_sub_epi16(At16(up), At16(down + 2)),
                da = _mm256_sub_epi16(At16(up + 2), At16(down));
  __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(dx, dy), w0),
                                _mm256_madd_epi16(_mm256_unpacklo_epi16(dd, da), w1));
  __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(dx, dy), w0),
                                _mm256_madd_epi16(_mm256_unpackhi_epi16(dd, da), w1));
  if (bothSides) {
    lo = _mm256_abs_epi32(lo);
    hi = _mm256_abs_epi32(hi);
  }
  return _mm256_srai_epi16(_mm256_packs_epi32(lo, hi), 8);
}

TESSLY_AVX2 int ReliefRowAvx2(const TTapPairs& k, const int16_t* up, const int16_t* mid, const int16_t* down,
                              int W, bool bothSides, uint8_t* out) {
  const __m256i w0 = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(k.cx)) | uint32_t(uint16_t(k.cy)) << 16));
  const __m256i w1 = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(k.cd)) | uint32_t(uint16_t(k.ca)) << 16));
  const __m256i grey = _mm256_set1_epi8(int8_t(0x80));
  int x = 0;
  for (; x + 32 <= W; x += 32) {
    const __m256i a = ReliefSums16(up + x, mid + x, down + x, w0, w1, bothSides);
    const __m256i b = ReliefSums16(up + x + 16, mid + x + 16, down + x + 16, w0, w1, bothSides);
    const __m256i v = _mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_xor_si256(v, grey));
  }
  return x;
}

// Each of n bytes three times: 16 bytes to 48 per step.
TESSLY_AVX2 int SpreadAvx2(const uint8_t* in, int n, uint8_t* out) {
  const __m128i m0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i m1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i m2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    __m128i* o = reinterpret_cast<__m128i*>(out + 3 * x);
    _mm_storeu_si128(o, _mm_shuffle_epi8(v, m0));
    _mm_storeu_si128(o + 1, _mm_shuffle_epi8(v, m1));
    _mm_storeu_si128(o + 2, _mm_shuffle_epi8(v, m2));
  }
  return x;
}
#endif

void ReliefRow(const TTapPairs& k, const int16_t* up, const int16_t* mid, const int16_t* down, int W,
               bool bothSides, uint8_t* out) {
  int x = 0;
#if defined(__x86_64__)
  if (ReliefUseAvx2() && k.Fit16()) x = ReliefRowAvx2(k, up, mid, down, W, bothSides, out);
#endif
  ReliefRowPlain(k, up, mid, down, x, W, bothSides, out);
}

// out (3 n bytes) := each byte of in three times.
void Spread(const uint8_t* in, int n, uint8_t* out) {
  int x = 0;
#if defined(__x86_64__)
  if (ReliefUseAvx2()) x = SpreadAvx2(in, n, out);
#endif
  for (; x < n; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
}

TESSLY_CLONES void Interleave(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, int n, uint8_t* out) {
  for (int x = 0; x < n; ++x) {
    out[3 * x] = p0[x];
    out[3 * x + 1] = p1[x];
    out[3 * x + 2] = p2[x];
  }
}

// Results at least this large bypass the cache as they are written: they
// would not stay there anyway, and writing without reading the lines first
// saves a third of the memory traffic.
constexpr int64_t kStreamBytes = int64_t(32) << 20;

#if defined(__x86_64__)
TESSLY_AVX2 void StreamRow(uint8_t* d, const uint8_t* s, int n) {
  int i = std::min(n, int((32 - (reinterpret_cast<uintptr_t>(d) & 31)) & 31));
  std::memcpy(d, s, size_t(i));
  for (; i + 32 <= n; i += 32)
    _mm256_stream_si256(reinterpret_cast<__m256i*>(d + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
  std::memcpy(d + i, s + i, size_t(n - i));
}
#endif

// d := the n bytes of s, past the cache with stream (AVX2 only).
void WriteRow(uint8_t* d, const uint8_t* s, int n, bool stream) {
#if defined(__x86_64__)
  if (stream) {
    StreamRow(d, s, n);
    return;
  }
#endif
  std::memcpy(d, s, size_t(n));
}

// Streamed stores are ordered before anything the thread does next.
void FinishStreaming() {
#if defined(__x86_64__)
  _mm_sfence();
#endif
}

enum TFinish { fnStore, fnCombine, fnAdd };

// The relief of source, each row finished as it is made: stored (24 or 32
// bits, the fourth byte from source), combined with the same row of over as
// CombineRelief(relief, over) does, or added to it as AddRelief(over,
// relief). dest has the size and depth of the result and is unshared.
void ReliefRows(const TDIB& source, const TDIB* over, TDIB& dest, bool bothSides, bool wrap, int channel,
                int strength, double angle, TFinish finish, int a, int b, const ProgressFn& progress) {
  const int W = source.Width(), H = source.Height();
  const TReliefMode mode = (channel == -1 || channel == 3)   ? rmGray
                           : (channel == -2 || channel == 4) ? rmRgb
                                                             : rmSingle;
  const int single = std::clamp(channel, 0, 2);
  const TTapPairs k(ReliefKernel(angle, mode == rmGray ? strength / 3 : strength));
  const int bpp = source.BitCount() / 8, planes = mode == rmRgb ? 3 : 1, stride = W + 2;
  auto index = [&](int i, int n) { return wrap ? WrapIndex(i, n) : ClampIndex(i, n); };
  const int left = index(-1, W), right = index(W, W);
  const bool stream = dest.Size() >= kStreamBytes && ReliefUseAvx2();
  // Bands of rows, each keeping the three source rows it reads in a ring.
  const int band = 32, bands = (H + band - 1) / band;
  // Written over its own source, each band first reads the rows above and
  // below it as they were before any band was written.
  const bool inPlace = dest.ConstBits() == source.ConstBits();
  const size_t rowBytes = size_t(W) * bpp;
  std::vector<uint8_t> edges(inPlace ? 2 * bands * rowBytes : 0);
  for (int b = 0; inPlace && b < bands; ++b) {
    std::memcpy(edges.data() + 2 * b * rowBytes, source.ConstScanLine(index(b * band - 1, H)), rowBytes);
    std::memcpy(edges.data() + (2 * b + 1) * rowBytes,
                source.ConstScanLine(index(std::min(H, b * band + band), H)), rowBytes);
  }
  ParallelRowsWithProgress(0, bands, progress, [&](int bandIndex) {
    const int y0 = bandIndex * band, y1 = std::min(H, y0 + band);
    auto sourceRow = [&](int y) -> const uint8_t* {
      if (inPlace && (y < y0 || y >= y1)) return edges.data() + (2 * bandIndex + (y >= y1)) * rowBytes;
      return source.ConstScanLine(index(y, H));
    };
    std::vector<int16_t> ring(size_t(3 * planes * stride));
    std::vector<uint8_t> out(size_t(planes * W)), spread(size_t(3 * W));
    // The row of over that the next row will read (prefetched; a source row
    // where over is the source or absent).
    auto next = [&](int y) {
      return over && over != &source ? over->ConstScanLine(ClampIndex(y, H))
                                     : source.ConstScanLine(index(y, H));
    };
    auto slot = [&](int y) { return ring.data() + size_t(WrapIndex(y, 3)) * planes * stride; };
    for (int y = y0 - 1; y <= y0; ++y)
      ReadRow(sourceRow(y), source.ConstScanLine(index(y + 1, H)), next(y), W, bpp, mode, single, left, right,
              slot(y));
    for (int y = y0; y < y1; ++y) {
      ReadRow(sourceRow(y + 1), source.ConstScanLine(index(y + 2, H)), next(y + 1), W, bpp, mode, single,
              left, right, slot(y + 1));
      for (int p = 0; p < planes; ++p)
        ReliefRow(k, slot(y - 1) + p * stride, slot(y) + p * stride, slot(y + 1) + p * stride, W, bothSides,
                  out.data() + size_t(p) * W);
      uint8_t* d = dest.ScanLine(y);
      // The row is finished in the cache and then written once.
      uint8_t* r = spread.data();
      if (planes == 3)
        Interleave(out.data(), out.data() + W, out.data() + 2 * W, W, r);
      else
        Spread(out.data(), W, r);
      if (bpp == 4) {
        const uint8_t* s = source.ConstScanLine(y);
        for (int x = 0; x < W; ++x) {
          d[x * 4] = r[x * 3], d[x * 4 + 1] = r[x * 3 + 1], d[x * 4 + 2] = r[x * 3 + 2];
          d[x * 4 + 3] = s[x * 4 + 3];
        }
        continue;
      }
      if (finish == fnCombine)
        CombineReliefRow(r, r, over->ConstScanLine(y), 3 * W, a, b);
      else if (finish == fnAdd)
        AddReliefRow(r, over->ConstScanLine(y), r, 3 * W, a);
      WriteRow(d, r, 3 * W, stream);
    }
    if (stream) FinishStreaming();
  });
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
  ReliefRows(source, nullptr, dest, bothSides, wrap, channel, strength, angle, fnStore, 0, 0, progress);
  if (progress) progress(1);
}

namespace {

// Whether the one-pass form applies: both pictures 24 bits of one size
// (dest may be either of them).
bool OnePass(const TDIB& source, const TDIB& over) {
  return source.BitCount() == 24 && over.BitCount() == 24 && !source.Empty() &&
         source.Width() == over.Width() && source.Height() == over.Height();
}

}  // namespace

void ReliefCombined(const TDIB& source, const TDIB& over, TDIB& dest, bool bothSides, bool wrap, int channel,
                    int strength, double angle, int colours, int brightness, const ProgressFn& progress) {
  if (!OnePass(source, over)) {
    TDIB relief;
    ReliefImage(source, relief, bothSides, wrap, channel, strength, angle, progress);
    CombineRelief(relief, over, 0, colours, brightness, 0);
    dest = std::move(relief);
    return;
  }
  if (progress) progress(0);
  dest.SetSize(source.Width(), source.Height(), 24);
  dest.MakeUnique();
  ReliefRows(source, &over, dest, bothSides, wrap, channel, strength, angle, fnCombine,
             std::clamp(colours, -65536, 65536), std::clamp(brightness, -65536, 65536), progress);
  if (progress) progress(1);
}

void AddReliefOf(const TDIB& source, const TDIB& over, TDIB& dest, bool bothSides, bool wrap, int channel,
                 int strength, double angle, int shift, const ProgressFn& progress) {
  if (!OnePass(source, over)) {
    TDIB relief, result;
    ReliefImage(source, relief, bothSides, wrap, channel, strength, angle, progress);
    result.Assign(over);
    result.MakeUnique();
    AddRelief(result, relief, 0, shift, 0);
    dest = std::move(result);
    return;
  }
  if (progress) progress(0);
  dest.SetSize(source.Width(), source.Height(), 24);
  dest.MakeUnique();
  ReliefRows(source, &over, dest, bothSides, wrap, channel, strength, angle, fnAdd, std::clamp(shift, 0, 8),
             0, progress);
  if (progress) progress(1);
}
