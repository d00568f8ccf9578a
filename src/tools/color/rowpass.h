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
