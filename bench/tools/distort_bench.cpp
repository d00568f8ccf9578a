// Wave 2D and 3D, spherize, mosaic, relief and bump on 2048x2048 and
// 4096x4096 24-bit pictures at the pages' default settings, beside their
// peers in the same process:
// - Wave 2D with 3 frequencies per axis against OpenCV's cv::remap with
//   fixed-point maps (CV_16SC2 + CV_16UC1, bilinear, BORDER_WRAP), the maps
//   made once outside the timing;
// - relief and bump against a plain copy of the picture (memcpy).
//
// Arguments and timing: bench/common/peer_setup.h. Compare medians:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
#include <benchmark/benchmark.h>

#include <cstring>

#include "../common/peer_setup.h"
#include "tools/filters/reliefparams.h"
#include "tools/filters/waveparams.h"

namespace {

using peer_setup::Args;
using peer_setup::Source;
using peer_setup::Threads;

TWaveGenerators Generators() {
  TWaveGenerators g;
  TRandom random(1);
  RandomizeGenerators(g, 0, kWaveGeneratorCount - 1, random);
  return g;
}

// Each run writes a result picture made once (its pages faulted in).
template <typename Filter>
void RunOurs(benchmark::State& state, Filter filter) {
  Threads(state);
  const TDIB& src = Source(int(state.range(0)));
  TDIB out(src.Width(), src.Height(), 24);
  std::memset(out.PBits(), 0, size_t(out.Size()));
  for (auto _ : state) {
    filter(src, out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Size());
}

void BM_Wave2D(benchmark::State& s) {
  TWaveGenerators g = Generators();
  RunOurs(s, [&](const TDIB& in, TDIB& out) { ComputeWave2DPage(in, out, true, TWave2DSettings{}, g); });
}
void BM_Wave3D(benchmark::State& s) {
  TWaveGenerators g = Generators();
  RunOurs(s, [&](const TDIB& in, TDIB& out) { ComputeWave3DPage(in, out, true, TWave3DSettings{}, g); });
}
void BM_Spherize(benchmark::State& s) {
  RunOurs(s, [](const TDIB& in, TDIB& out) {
    ComputeSpherizePage(in, out, true, TSpherizeSettings{stSpherize, 100, 90, false});
  });
}
void BM_SpherizeFlat(benchmark::State& s) {
  RunOurs(s, [](const TDIB& in, TDIB& out) { ComputeSpherizePage(in, out, true, TSpherizeSettings{}); });
}
void BM_Mosaic(benchmark::State& s) {
  RunOurs(s, [](const TDIB& in, TDIB& out) { ComputeMosaicPage(in, out, true, TMosaicParams{}); });
}
void BM_Relief(benchmark::State& s) {
  RunOurs(s, [](const TDIB& in, TDIB& out) { ComputeReliefPage(in, out, true, TReliefSettings{}); });
}
void BM_Bump(benchmark::State& s) {
  TDIB texture;
  LoadBumpResource(1, texture);
  RunOurs(s, [&](const TDIB& in, TDIB& out) { BumpFilter(in, texture, out, TBumpParams{}); });
}
void BM_Peer_Copy(benchmark::State& s) {
  RunOurs(s, [](const TDIB& in, TDIB& out) { std::memcpy(out.PBits(), in.ConstBits(), size_t(in.Size())); });
}
BENCHMARK(BM_Wave2D)->Apply(Args);
BENCHMARK(BM_Wave3D)->Apply(Args);
BENCHMARK(BM_Spherize)->Apply(Args);
BENCHMARK(BM_SpherizeFlat)->Apply(Args);
BENCHMARK(BM_Mosaic)->Apply(Args);
BENCHMARK(BM_Relief)->Apply(Args);
BENCHMARK(BM_Bump)->Apply(Args);
BENCHMARK(BM_Peer_Copy)->Apply(Args);

#ifdef TESSLY_HAVE_OPENCV
// The same displacement as BM_Wave2D's, as maps for cv::remap.
void BM_Peer_CvRemapWave2D(benchmark::State& state) {
  Threads(state);
  const TDIB& src = Source(int(state.range(0)));
  const int n = src.Width();
  TWaveGenerators g = Generators();
  SetupWave2D(g, 1, 3, 0, 25, 50, n);
  TWaveTable t;
  FillWaveTable(t, wsSine);
  std::vector<float> dx(size_t(n), 0), dy(size_t(n), 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 3; ++j) {
      const TWaveGenerator& v = g[size_t(j)];
      const TWaveGenerator& h = g[size_t(20 + j)];
      dy[size_t(i)] +=
          float((t[size_t((int64_t(i + 1) * v.Frequency * 4096 / n + v.Phase) & 4095)] * v.Amplitude) >> 12) /
          256;
      dx[size_t(i)] +=
          float((t[size_t((int64_t(i + 1) * h.Frequency * 4096 / n + h.Phase) & 4095)] * h.Amplitude) >> 12) /
          256;
    }
  cv::Mat mapX(n, n, CV_32F), mapY(n, n, CV_32F), fixedXY, fixedA;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      mapX.at<float>(y, x) = float(x) + dx[size_t(y)];
      mapY.at<float>(y, x) = float(y) + dy[size_t(x)];
    }
  cv::convertMaps(mapX, mapY, fixedXY, fixedA, CV_16SC2);
  cv::Mat in(n, n, CV_8UC3), out(n, n, CV_8UC3);
  for (int y = 0; y < n; ++y) std::memcpy(in.ptr(y), src.ConstScanLine(y), size_t(3) * n);
  out.setTo(0);
  for (auto _ : state) {
    cv::remap(in, out, fixedXY, fixedA, cv::INTER_LINEAR, cv::BORDER_WRAP);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Size());
}
BENCHMARK(BM_Peer_CvRemapWave2D)->Apply(Args);
#endif

}  // namespace
