#pragma once
// Shared set-up of the benchmarks that run beside OpenCV: the pictures, the
// thread count of both sides, and the arguments (side 2048 or 4096, threads
// 0 = every core or 1), timed as CPU time of the whole process so that work
// done by helper threads counts.
#include <benchmark/benchmark.h>

#include <random>

#include "common/parallel.h"
#include "image/dib.h"

#ifdef TESSLY_HAVE_OPENCV
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"  // OpenCV's headers under C++20
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop
#endif

namespace peer_setup {

// side x side, 24 bits, random bytes, made once per side.
inline const TDIB& Source(int side) {
  auto make = [](int n) {
    TDIB img(n, n, 24);
    std::mt19937 rng{unsigned(n)};
    uint8_t* p = img.PBits();
    for (int i = 0; i < img.Size(); ++i) p[i] = uint8_t(rng() >> 24);
    return img;
  };
  static const TDIB s2048 = make(2048), s4096 = make(4096);
  return side == 2048 ? s2048 : s4096;
}

// Both sides get the benchmark's thread count (argument 1).
inline void Threads(benchmark::State& state) {
  const int t = int(state.range(1));
  SetWorkerThreads(t);
#ifdef TESSLY_HAVE_OPENCV
  cv::setNumThreads(t == 0 ? -1 : t);
#endif
}

inline void Args(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({{2048, 4096}, {0, 1}})->ArgNames({"side", "threads"});
  b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}

}  // namespace peer_setup
