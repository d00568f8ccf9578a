// Blur and motion blur on 2048x2048 and 4096x4096 24-bit pictures against
// OpenCV in the same process (where found):
// - Gaussian, standard deviation 2 (7 taps): cv::GaussianBlur with a 7x7
//   kernel of the same deviation;
// - Gaussian, standard deviation 20 (its 85 taps): cv::GaussianBlur 85x85, and
//   the shortcut other editors take, three box blurs of widths 39, 39, 41
//   (whose variance matches 20^2);
// - motion 10 pixels at 30 degrees (Gaussian and constant kernels):
//   cv::filter2D with an 11x11 kernel holding a line at that angle.
// Edges repeat (BORDER_REPLICATE) unless the name says Wrap.
//
// Arguments and timing: bench/common/peer_setup.h. Compare medians:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "../common/peer_setup.h"
#include "common/parallel.h"
#include "tools/filters/blur.h"

namespace {

using peer_setup::Args;
using peer_setup::Source;
using peer_setup::Threads;

// Each run filters a fresh copy of the picture; the copy is not timed.
template <typename Filter>
void RunOurs(benchmark::State& state, Filter filter) {
  Threads(state);
  const TDIB& src = Source(int(state.range(0)));
  TDIB img(src.Width(), src.Height(), 24);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(img.PBits(), src.ConstBits(), size_t(src.Size()));
    state.ResumeTiming();
    filter(img);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Size());
}

void BM_Gaussian2(benchmark::State& s) {
  RunOurs(s, [](TDIB& i) { GaussianBlur(i, false, 2); });
}
void BM_Gaussian2Wrap(benchmark::State& s) {
  RunOurs(s, [](TDIB& i) { GaussianBlur(i, true, 2); });
}
void BM_Gaussian20(benchmark::State& s) {
  RunOurs(s, [](TDIB& i) { GaussianBlur(i, false, 20); });
}
void BM_Gaussian20Wrap(benchmark::State& s) {
  RunOurs(s, [](TDIB& i) { GaussianBlur(i, true, 20); });
}
void BM_Gaussian30(benchmark::State& s) {
  RunOurs(s, [](TDIB& i) { GaussianBlur(i, true, 30); });
}
void BM_Motion10At30Gaussian(benchmark::State& s) {
  RunOurs(s, [](TDIB& i) { MotionBlur(i, false, false, 0, bkGaussian, 30, 10); });
}
void BM_Motion10At30GaussianWrap(benchmark::State& s) {
  RunOurs(s, [](TDIB& i) { MotionBlur(i, true, false, 0, bkGaussian, 30, 10); });
}
void BM_Motion10At30Constant(benchmark::State& s) {
  RunOurs(s, [](TDIB& i) { MotionBlur(i, false, false, 0, bkConstant, 30, 10); });
}
void BM_Motion10At30ConstantWrap(benchmark::State& s) {
  RunOurs(s, [](TDIB& i) { MotionBlur(i, true, false, 0, bkConstant, 30, 10); });
}
void BM_Motion10Rows(benchmark::State& s) {
  RunOurs(s, [](TDIB& i) { MotionBlur(i, true, false, 0, bkGaussian, 0, 10); });
}
BENCHMARK(BM_Gaussian2)->Apply(Args);
BENCHMARK(BM_Gaussian2Wrap)->Apply(Args);
BENCHMARK(BM_Gaussian20)->Apply(Args);
BENCHMARK(BM_Gaussian20Wrap)->Apply(Args);
BENCHMARK(BM_Gaussian30)->Apply(Args);
BENCHMARK(BM_Motion10At30Gaussian)->Apply(Args);
BENCHMARK(BM_Motion10At30GaussianWrap)->Apply(Args);
BENCHMARK(BM_Motion10At30Constant)->Apply(Args);
BENCHMARK(BM_Motion10At30ConstantWrap)->Apply(Args);
BENCHMARK(BM_Motion10Rows)->Apply(Args);

#ifdef TESSLY_HAVE_OPENCV
template <typename Filter>
void RunPeer(benchmark::State& state, Filter filter) {
  Threads(state);
  const TDIB& src = Source(int(state.range(0)));
  const int n = src.Width();
  cv::Mat in(n, n, CV_8UC3), out(n, n, CV_8UC3), temp(n, n, CV_8UC3);
  for (int y = 0; y < n; ++y) std::memcpy(in.ptr(y), src.ConstScanLine(y), size_t(3) * n);
  out.setTo(0), temp.setTo(0);  // fault the pages in before timing
  for (auto _ : state) {
    filter(in, out, temp);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Size());
}

void BM_Peer_CvGaussian7(benchmark::State& s) {
  RunPeer(s, [](cv::Mat& in, cv::Mat& out, cv::Mat&) {
    cv::GaussianBlur(in, out, cv::Size(7, 7), 2, 2, cv::BORDER_REPLICATE);
  });
}
void BM_Peer_CvGaussian85(benchmark::State& s) {
  RunPeer(s, [](cv::Mat& in, cv::Mat& out, cv::Mat&) {
    cv::GaussianBlur(in, out, cv::Size(85, 85), 20, 20, cv::BORDER_REPLICATE);
  });
}
void BM_Peer_CvThreeBoxes20(benchmark::State& s) {
  RunPeer(s, [](cv::Mat& in, cv::Mat& out, cv::Mat& temp) {
    cv::blur(in, out, cv::Size(39, 39), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::blur(out, temp, cv::Size(39, 39), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::blur(temp, out, cv::Size(41, 41), cv::Point(-1, -1), cv::BORDER_REPLICATE);
  });
}
void BM_Peer_CvFilter2DLine11(benchmark::State& s) {
  // A line of 11 taps through the centre at 30 degrees (rows grow downward).
  cv::Mat k = cv::Mat::zeros(11, 11, CV_32F);
  for (int i = -5; i <= 5; ++i)
    k.at<float>(5 - int(std::lround(i * std::sin(M_PI / 6))), 5 + int(std::lround(i * std::cos(M_PI / 6)))) +=
        1.0f / 11;
  RunPeer(s, [&k](cv::Mat& in, cv::Mat& out, cv::Mat&) {
    cv::filter2D(in, out, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  });
}
BENCHMARK(BM_Peer_CvGaussian7)->Apply(Args);
BENCHMARK(BM_Peer_CvGaussian85)->Apply(Args);
BENCHMARK(BM_Peer_CvThreeBoxes20)->Apply(Args);
BENCHMARK(BM_Peer_CvFilter2DLine11)->Apply(Args);
#endif

}  // namespace
