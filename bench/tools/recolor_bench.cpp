// The recolor tool's modes against a plain copy of the same picture (the
// floor every mode pays: the result is a new picture) on 2048 and 4096
// square pictures of random bytes, on every core and on one; where OpenCV is
// found, cv::LUT (the table modes' peer) and a BGR -> HSV -> BGR round trip
// (the HSB modes' peer). Timed as CPU time of the whole process.
#include <benchmark/benchmark.h>

#include <cstring>

#include "common/peer_setup.h"
#include "tools/color/recolor.h"

namespace {

void Copy(benchmark::State& state) {
  peer_setup::Threads(state);
  const TDIB& src = peer_setup::Source(int(state.range(0)));
  TDIB dst(src.Width(), src.Height(), 24);
  for (auto _ : state) {
    std::memcpy(dst.PBits(), src.ConstBits(), size_t(src.Size()));
    benchmark::ClobberMemory();
  }
}

// Arg 2: the mode, with settings that make it do its full work.
void Recolor(benchmark::State& state) {
  peer_setup::Threads(state);
  const TDIB& src = peer_setup::Source(int(state.range(0)));
  TRecolorParams p;
  p.Mode = int(state.range(2));
  p.Gamma = 150, p.Contrast = 20;
  p.Hue = 40, p.Saturation = 20, p.HueBrightness = -10;
  p.Offsets[0] = 30;
  p.OriginalColor = RGB(128, 128, 128), p.Tolerance = 10, p.Fuzziness = 30;
  p.Curves[0].Vertices = {{0, 0}, {0.5, 0.8}, {1, 1}};
  p.Mix[1] = 30;
  p.AverageColor = RGB(90, 140, 60);
  state.SetLabel(kRecolorModeNames[p.Mode]);
  TDIB result;
  for (auto _ : state) ComputeRecolor(src, p, result);
}

#ifdef TESSLY_HAVE_OPENCV
cv::Mat View(const TDIB& d) {
  return cv::Mat(d.Height(), d.Width(), CV_8UC3, const_cast<uint8_t*>(d.ConstBits()), size_t(d.RowBytes()));
}

void Peer_CvLut(benchmark::State& state) {
  peer_setup::Threads(state);
  const TDIB& src = peer_setup::Source(int(state.range(0)));
  TDIB out(src.Width(), src.Height(), 24);
  cv::Mat lut(1, 256, CV_8UC3);
  for (int i = 0; i < 256; ++i) lut.at<cv::Vec3b>(0, i) = cv::Vec3b(uint8_t(255 - i), uint8_t(i / 2), uint8_t(i));
  cv::Mat a = View(src), d = View(out);
  for (auto _ : state) {
    cv::LUT(a, lut, d);
    benchmark::ClobberMemory();
  }
}

void Peer_CvHsvRoundTrip(benchmark::State& state) {
  peer_setup::Threads(state);
  const TDIB& src = peer_setup::Source(int(state.range(0)));
  TDIB out(src.Width(), src.Height(), 24), hsv(src.Width(), src.Height(), 24);
  cv::Mat a = View(src), h = View(hsv), d = View(out);
  for (auto _ : state) {
    cv::cvtColor(a, h, cv::COLOR_BGR2HSV_FULL);
    cv::cvtColor(h, d, cv::COLOR_HSV2BGR_FULL);
    benchmark::ClobberMemory();
  }
}
#endif

}  // namespace

BENCHMARK(Copy)->Apply(peer_setup::Args);
BENCHMARK(Recolor)
    ->ArgsProduct({{2048, 4096}, {0, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}})
    ->ArgNames({"side", "threads", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
#ifdef TESSLY_HAVE_OPENCV
BENCHMARK(Peer_CvLut)->Apply(peer_setup::Args);
BENCHMARK(Peer_CvHsvRoundTrip)->Apply(peer_setup::Args);
#endif
