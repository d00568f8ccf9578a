// Resampling 2048x2048 and 4096x4096 24-bit pictures against OpenCV in the
// same process (where found): shrinking to 37% (area average) against
// cv::resize INTER_AREA, enlarging to 200% (bilinear) against INTER_LINEAR;
// ours both bounded and wrapped.
//
// Targets are written once before timing, so that neither side pays for
// first touching fresh memory. Arguments and timing: bench/common/peer_setup.h.
// Compare medians: --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
#include <benchmark/benchmark.h>

#include <cstring>

#include "../common/peer_setup.h"
#include "common/parallel.h"
#include "tools/color/resize.h"

namespace {

using peer_setup::Args;
using peer_setup::Source;
using peer_setup::Threads;

// Target sides: 37% and 200%.
int Shrunk(int side) { return side * 37 / 100; }
int Grown(int side) { return side * 2; }

template <typename Resample>
void RunOurs(benchmark::State& state, int side, Resample resample) {
  Threads(state);
  const TDIB& src = Source(int(state.range(0)));
  TDIB target(side, side, 24);
  std::memset(target.PBits(), 0, size_t(target.Size()));  // fault its pages in before timing
  for (auto _ : state) {
    resample(src, target);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * target.Size());
}

void BM_AreaShrink37(benchmark::State& s) {
  RunOurs(s, Shrunk(int(s.range(0))), [](const TDIB& a, TDIB& b) { ResampleBounded(a, b); });
}
void BM_AreaShrink37Wrap(benchmark::State& s) {
  RunOurs(s, Shrunk(int(s.range(0))), [](const TDIB& a, TDIB& b) { ResampleWrapped(a, b, 1, 1); });
}
void BM_BilinearGrow200(benchmark::State& s) {
  RunOurs(s, Grown(int(s.range(0))), [](const TDIB& a, TDIB& b) { ResampleBounded(a, b); });
}
void BM_BilinearGrow200Wrap(benchmark::State& s) {
  RunOurs(s, Grown(int(s.range(0))), [](const TDIB& a, TDIB& b) { ResampleWrapped(a, b, 1, 1); });
}
BENCHMARK(BM_AreaShrink37)->Apply(Args);
BENCHMARK(BM_AreaShrink37Wrap)->Apply(Args);
BENCHMARK(BM_BilinearGrow200)->Apply(Args);
BENCHMARK(BM_BilinearGrow200Wrap)->Apply(Args);

#ifdef TESSLY_HAVE_OPENCV
void RunPeer(benchmark::State& state, int side, int interpolation) {
  Threads(state);
  const TDIB& src = Source(int(state.range(0)));
  const int n = src.Width();
  cv::Mat in(n, n, CV_8UC3), out(side, side, CV_8UC3);
  for (int y = 0; y < n; ++y) std::memcpy(in.ptr(y), src.ConstScanLine(y), size_t(3) * n);
  out.setTo(0);
  for (auto _ : state) {
    cv::resize(in, out, out.size(), 0, 0, interpolation);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.total()) * 3);
}
void BM_Peer_CvArea37(benchmark::State& s) { RunPeer(s, Shrunk(int(s.range(0))), cv::INTER_AREA); }
void BM_Peer_CvLinear200(benchmark::State& s) { RunPeer(s, Grown(int(s.range(0))), cv::INTER_LINEAR); }
BENCHMARK(BM_Peer_CvArea37)->Apply(Args);
BENCHMARK(BM_Peer_CvLinear200)->Apply(Args);
#endif

}  // namespace
