// Merge, fade recent effect, add image and the statistics against a plain
// copy of the same bytes (the floor) on 2048 and 4096 square pictures; where
// OpenCV is found, its nearest operations as peers: cv::addWeighted for the
// fade (the same mix), resize + addWeighted for a merge in "Normal" mode,
// cv::calcHist for the histogram. OpenCV keeps its own threads, as the tools
// use both cores.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "tools/color/addimage.h"
#include "tools/color/colorops.h"
#include "tools/color/merge.h"
#include "tools/color/seams.h"

#ifdef TESSLY_HAVE_OPENCV
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"  // OpenCV's headers under C++20
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop
#endif

namespace {

TDIB Noise(int w, int h, unsigned seed) {
  TDIB d(w, h, 24);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = d.ScanLine(y);
    for (int x = 0; x < 3 * w; ++x) row[x] = uint8_t(rng() >> 24);
  }
  return d;
}

const TDIB& Picture(int n, int which = 0) {
  static TDIB pictures[2][2];
  TDIB& d = pictures[which][n > 2048];
  if (d.Empty()) d = Noise(n, n, unsigned(n + which));
  return d;
}

// A second picture of a third of the side, so the merge resamples it.
const TDIB& Second(int n) {
  static TDIB pictures[2];
  TDIB& d = pictures[n > 2048];
  if (d.Empty()) d = Noise(n / 3, n / 3, 7);
  return d;
}

// A 256 x 256 leaf: a disc on a plain background.
const TDIB& Leaf() {
  static TDIB leaf;
  if (leaf.Empty()) {
    leaf.SetSize(256, 256, 24);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        leaf.SetPixel(x, y,
                      (x - 128) * (x - 128) + (y - 128) * (y - 128) < 100 * 100 ? RGB(40, 180 + x / 4, 60)
                                                                                : RGB(0, 0, 0));
  }
  return leaf;
}

void Bytes(benchmark::State& state, const TDIB& d) {
  state.SetBytesProcessed(int64_t(state.iterations()) * d.Size());
}

void Copy(benchmark::State& state) {
  const TDIB& src = Picture(int(state.range(0)));
  TDIB dst(src.Width(), src.Height(), 24);
  for (auto _ : state) {
    std::memcpy(dst.PBits(), src.ConstBits(), size_t(src.Size()));
    benchmark::ClobberMemory();
  }
  Bytes(state, src);
}

// Arg 1: blend mode; arg 2: iterations (1 enlarges a third-size picture,
// 5 shrinks it).
void Merge(benchmark::State& state) {
  const int n = int(state.range(0));
  MergeParams p;
  p.Mode = int(state.range(1));
  p.XRepeat = p.YRepeat = int(state.range(2));
  p.Transparence = 50;
  const TDIB &picture = Picture(n), &second = Second(n);
  TDIB result;
  for (auto _ : state) ComputeMerge(picture, second, p, result);
  Bytes(state, Picture(n));
}

void FadeRecent(benchmark::State& state) {
  const int n = int(state.range(0));
  const TDIB &picture = Picture(n), &earlier = Picture(n, 1);
  TDIB result;
  for (auto _ : state) ComputeFadeRecent(picture, earlier, 50, result);
  Bytes(state, Picture(n));
}

// Arg 1: copies of the 256 x 256 leaf; 0 = one copy of a picture-sized add
// image with a fuzzy key (every pixel tested, many mixed).
void AddImage(benchmark::State& state) {
  const int n = int(state.range(0)), copies = int(state.range(1));
  TAddImageParams p;
  std::mt19937 rng(3);
  RandomizeAddPositions(p, n, n, rng);
  p.Number = copies ? copies : 1;
  p.KeyColor = copies ? RGB(0, 0, 0) : RGB(128, 128, 128);
  p.Tolerance = 20, p.Fuzziness = copies ? 20 : 60;
  const TDIB& add = copies ? Leaf() : Picture(n, 1);
  const TDIB& picture = Picture(n);
  TDIB result;
  for (auto _ : state) ComputeAddImage(picture, add, p, result);
  Bytes(state, Picture(n));
}

void Histogram(benchmark::State& state) {
  const TDIB& src = Picture(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ImageHistogram(src));
  Bytes(state, src);
}

// What the status bar costs on every preview: both seam scores.
void SeamScores(benchmark::State& state) {
  const TDIB& src = Picture(int(state.range(0)));
  TSeamScores s;
  for (auto _ : state) benchmark::DoNotOptimize(IsSeamless(src, s));
}

#ifdef TESSLY_HAVE_OPENCV
cv::Mat View(const TDIB& d) {
  return cv::Mat(d.Height(), d.Width(), CV_8UC3, const_cast<uint8_t*>(d.ConstBits()), size_t(d.RowBytes()));
}

void Peer_CvAddWeighted(benchmark::State& state) {
  const int n = int(state.range(0));
  TDIB out(n, n, 24);
  cv::Mat a = View(Picture(n)), b = View(Picture(n, 1)), d = View(out);
  for (auto _ : state) {
    cv::addWeighted(a, 0.5, b, 0.5, 0, d);
    benchmark::ClobberMemory();
  }
  Bytes(state, Picture(n));
}

// A merge in "Normal" mode at 50% the OpenCV way: stretch, then mix.
void Peer_CvResizeAddWeighted(benchmark::State& state) {
  const int n = int(state.range(0));
  TDIB out(n, n, 24), layer(n, n, 24);
  cv::Mat a = View(Picture(n)), s = View(Second(n)), l = View(layer), d = View(out);
  for (auto _ : state) {
    cv::resize(s, l, l.size(), 0, 0, cv::INTER_LINEAR);
    cv::addWeighted(a, 0.5, l, 0.5, 0, d);
    benchmark::ClobberMemory();
  }
  Bytes(state, Picture(n));
}

void Peer_CvCalcHist(benchmark::State& state) {
  cv::Mat a = View(Picture(int(state.range(0))));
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
  Bytes(state, Picture(int(state.range(0))));
}
#endif

}  // namespace

BENCHMARK(Copy)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(Merge)->ArgsProduct({{2048, 4096}, {0, 8, 11}, {1, 5}})->Unit(benchmark::kMillisecond);
BENCHMARK(FadeRecent)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(AddImage)->ArgsProduct({{2048, 4096}, {1, 20, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(Histogram)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(SeamScores)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);
#ifdef TESSLY_HAVE_OPENCV
BENCHMARK(Peer_CvAddWeighted)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_CvResizeAddWeighted)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer_CvCalcHist)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
#endif
