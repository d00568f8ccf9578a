// Merge, fade recent effect, add image and the statistics on 2048 and 4096
// square pictures, against a plain copy of the same bytes (the floor) and,
// where OpenCV is found, its nearest operations in the same process:
// cv::addWeighted for the fade (the same mix), cv::resize + cv::addWeighted
// for a merge in "Normal" mode, cv::inRange + copyTo through the mask for a
// colour-keyed picture (a hard key only; ours also mixes the fuzzy band),
// cv::calcHist for the histogram.
//
// Arguments and timing (process CPU time, every core or one):
// bench/common/peer_setup.h. Compare medians:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "../common/peer_setup.h"
#include "tools/color/addimage.h"
#include "tools/color/colorops.h"
#include "tools/color/merge.h"
#include "tools/color/seams.h"

namespace {

using peer_setup::Args;
using peer_setup::Source;
using peer_setup::Threads;

TDIB Noise(int w, int h, unsigned seed) {
  TDIB d(w, h, 24);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = d.ScanLine(y);
    for (int x = 0; x < 3 * w; ++x) row[x] = uint8_t(rng() >> 24);
  }
  return d;
}

// The picture before the last change, for the fade.
const TDIB& Earlier(int n) {
  static const TDIB s2048 = Noise(2048, 2048, 1), s4096 = Noise(4096, 4096, 1);
  return n == 2048 ? s2048 : s4096;
}

// A second picture of a third of the side, so the merge resamples it.
const TDIB& Second(int n) {
  static const TDIB s2048 = Noise(2048 / 3, 2048 / 3, 7), s4096 = Noise(4096 / 3, 4096 / 3, 7);
  return n == 2048 ? s2048 : s4096;
}

// A 256 x 256 leaf: a disc on a plain background.
const TDIB& Leaf() {
  static const TDIB leaf = [] {
    TDIB d(256, 256, 24);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        d.SetPixel(x, y,
                   (x - 128) * (x - 128) + (y - 128) * (y - 128) < 100 * 100 ? RGB(40, 180 + x / 4, 60)
                                                                             : RGB(0, 0, 0));
    return d;
  }();
  return leaf;
}

int Side(const benchmark::State& state) { return int(state.range(0)); }

void Bytes(benchmark::State& state) {
  const int64_t n = Side(state);
  state.SetBytesProcessed(int64_t(state.iterations()) * 3 * n * n);
}

// Results are made once before timing, so that no side pays for first
// touching fresh memory.
TDIB Target(int n) {
  TDIB d(n, n, 24);
  std::memset(d.PBits(), 0, size_t(d.Size()));
  return d;
}

void Copy(benchmark::State& state) {
  Threads(state);
  const TDIB& src = Source(Side(state));
  TDIB dst = Target(Side(state));
  for (auto _ : state) {
    std::memcpy(dst.PBits(), src.ConstBits(), size_t(src.Size()));
    benchmark::ClobberMemory();
  }
  Bytes(state);
}

// Arg 2: iterations (1 enlarges the third-size picture, 5 shrinks it).
template <int Mode>
void Merge(benchmark::State& state) {
  Threads(state);
  const int n = Side(state);
  MergeParams p;
  p.Mode = Mode;
  p.XRepeat = p.YRepeat = int(state.range(2));
  p.Transparence = 50;
  TDIB result = Target(n);
  for (auto _ : state) ComputeMerge(Source(n), Second(n), p, result);
  Bytes(state);
}
void MergeNormal(benchmark::State& s) { Merge<0>(s); }
void MergeInterpolation(benchmark::State& s) { Merge<8>(s); }
void MergeSoftLight(benchmark::State& s) { Merge<11>(s); }

void MergeArgs(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({{2048, 4096}, {0, 1}, {1, 5}})->ArgNames({"side", "threads", "iterations"});
  b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}

void FadeRecent(benchmark::State& state) {
  Threads(state);
  const int n = Side(state);
  TDIB result = Target(n);
  for (auto _ : state) ComputeFadeRecent(Source(n), Earlier(n), 50, result);
  Bytes(state);
}

// Arg 2: copies of the 256 x 256 leaf; 0 = one copy of a picture-sized add
// picture keyed on mid-grey with a wide fuzzy band (every pixel tested, many
// mixed).
void AddImage(benchmark::State& state) {
  Threads(state);
  const int n = Side(state), copies = int(state.range(2));
  TAddImageParams p;
  std::mt19937 rng(3);
  RandomizeAddPositions(p, n, n, rng);
  p.Number = copies ? copies : 1;
  p.KeyColor = copies ? RGB(0, 0, 0) : RGB(128, 128, 128);
  p.Tolerance = 20, p.Fuzziness = copies ? 20 : 60;
  const TDIB& add = copies ? Leaf() : Earlier(n);
  TDIB result = Target(n);
  for (auto _ : state) ComputeAddImage(Source(n), add, p, result);
  Bytes(state);
}

void AddArgs(benchmark::internal::Benchmark* b) {
  b->ArgsProduct({{2048, 4096}, {0, 1}, {1, 20, 0}})->ArgNames({"side", "threads", "copies"});
  b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
}

void Histogram(benchmark::State& state) {
  Threads(state);
  for (auto _ : state) benchmark::DoNotOptimize(ImageHistogram(Source(Side(state))));
  Bytes(state);
}

// What the status bar costs on every preview: both seam scores.
void SeamScores(benchmark::State& state) {
  Threads(state);
  const TDIB& src = Source(Side(state));
  TSeamScores s;
  for (auto _ : state) benchmark::DoNotOptimize(IsSeamless(src, s));
}

BENCHMARK(Copy)->Apply(Args);
BENCHMARK(MergeNormal)->Apply(MergeArgs);
BENCHMARK(MergeInterpolation)->Apply(MergeArgs);
BENCHMARK(MergeSoftLight)->Apply(MergeArgs);
BENCHMARK(FadeRecent)->Apply(Args);
BENCHMARK(AddImage)->Apply(AddArgs);
BENCHMARK(Histogram)->Apply(Args);
BENCHMARK(SeamScores)->Apply(Args)->Unit(benchmark::kMicrosecond);

#ifdef TESSLY_HAVE_OPENCV
cv::Mat View(const TDIB& d) {
  return cv::Mat(d.Height(), d.Width(), CV_8UC3, const_cast<uint8_t*>(d.ConstBits()), size_t(d.RowBytes()));
}

void Peer_CvAddWeighted(benchmark::State& state) {
  Threads(state);
  const int n = Side(state);
  TDIB out = Target(n);
  cv::Mat a = View(Source(n)), b = View(Earlier(n)), d = View(out);
  for (auto _ : state) {
    cv::addWeighted(a, 0.5, b, 0.5, 0, d);
    benchmark::ClobberMemory();
  }
  Bytes(state);
}

// A merge in "Normal" mode at 50% the OpenCV way: stretch, then mix.
void Peer_CvResizeAddWeighted(benchmark::State& state) {
  Threads(state);
  const int n = Side(state);
  TDIB out = Target(n), layer = Target(n);
  cv::Mat a = View(Source(n)), s = View(Second(n)), l = View(layer), d = View(out);
  for (auto _ : state) {
    cv::resize(s, l, l.size(), 0, 0, cv::INTER_LINEAR);
    cv::addWeighted(a, 0.5, l, 0.5, 0, d);
    benchmark::ClobberMemory();
  }
  Bytes(state);
}

// A picture-sized copy keyed on mid-grey: the picture, then the add
// picture through the mask of the pixels outside the key's box.
void Peer_CvInRangeCopyTo(benchmark::State& state) {
  Threads(state);
  const int n = Side(state);
  TDIB out = Target(n);
  cv::Mat a = View(Source(n)), add = View(Earlier(n)), d = View(out), keyed(n, n, CV_8UC1);
  keyed.setTo(0);
  for (auto _ : state) {
    a.copyTo(d);
    cv::inRange(add, cv::Scalar(77, 77, 77), cv::Scalar(179, 179, 179), keyed);
    cv::bitwise_not(keyed, keyed);
    add.copyTo(d, keyed);
    benchmark::ClobberMemory();
  }
  Bytes(state);
}

void Peer_CvCalcHist(benchmark::State& state) {
  Threads(state);
  cv::Mat a = View(Source(Side(state)));
  for (auto _ : state) {
    cv::Mat hist[3];
    for (int c = 0; c < 3; ++c) {
      const int channels[] = {c}, bins[] = {256};
      const float range[] = {0, 256};
      const float* ranges[] = {range};
      cv::calcHist(&a, 1, channels, cv::Mat(), hist[c], 1, bins, ranges);
    }
    benchmark::DoNotOptimize(hist);
  }
  Bytes(state);
}

BENCHMARK(Peer_CvAddWeighted)->Apply(Args);
BENCHMARK(Peer_CvResizeAddWeighted)->Apply(Args);
BENCHMARK(Peer_CvInRangeCopyTo)->Apply(Args);
BENCHMARK(Peer_CvCalcHist)->Apply(Args);
#endif

}  // namespace
