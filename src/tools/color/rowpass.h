#pragma once
// One pass over a 24-bit picture that reads a source row and writes the
// result row, rows split over the worker threads. source and result may be
// the same picture (in place); a result sharing pixels with the source gets
// a block of its own first, so the source is never written.
#include "common/parallel.h"
#include "tools/color/result.h"

// Whether the processor has the AVX-512 byte permutes the colour passes use
// (results are the same either way).
inline bool HaveAvx512Vbmi() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vbmi");
  return have;
#else
  return false;
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// Sixteen 24-bit pixels (48 bytes) taken apart into channel planes (channel
// c of pixel i at byte 16 c + i) and put together again by byte permutes,
// for the colour passes' AVX-512 rows. Loads and stores touch exactly the
// 48 bytes, nothing beyond the row.
struct TPixels16 {
  __m512i Split, Join;
  __attribute__((target("avx512f,avx512bw,avx512vbmi"))) TPixels16() {
    alignas(64) uint8_t split[64] = {}, join[64] = {};
    for (int i = 0; i < 16; ++i)
      for (int c = 0; c < 3; ++c) {
        split[16 * c + i] = uint8_t(3 * i + c);
        join[3 * i + c] = uint8_t(16 * c + i);
      }
    Split = _mm512_load_si512(split);
    Join = _mm512_load_si512(join);
  }
  __attribute__((target("avx512f,avx512bw,avx512vbmi"))) __m512i Load(const uint8_t* p) const {
    const __m512i bytes =
        _mm512_inserti32x4(_mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), 2);
    return _mm512_permutexvar_epi8(Split, bytes);
  }
  __attribute__((target("avx512f,avx512bw,avx512vbmi"))) void Store(uint8_t* p, __m512i planes) const {
    const __m512i packed = _mm512_permutexvar_epi8(Join, planes);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_castsi512_si256(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm512_extracti32x4_epi32(packed, 2));
  }
};
#endif

// fn(in, out, width) for every row; progress as ParallelRowsWithProgress.
template <typename RowFn>
void MapRows(const TDIB& source, TDIB& result, RowFn&& fn, const ProgressFn& progress = {}) {
  const int w = source.Width(), h = source.Height();
  if (&result != &source) {
    if (result.SharesWith(source)) result.Assign(nullptr);
    PrepareResult(result, w, h);
  }
  uint8_t* outTop = result.ScanLine(0);  // private before any row is read
  const uint8_t* inTop = source.ConstScanLine(0);
  const ptrdiff_t inStride = source.RowBytes(), outStride = result.RowBytes();
  ParallelRowsWithProgress(0, h, progress, [&](int y) { fn(inTop - y * inStride, outTop - y * outStride, w); });
  if (progress) progress(1.0);
}
