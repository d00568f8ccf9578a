// The material maps of 2048x2048 and 4096x4096 24-bit pictures at their
// defaults: the whole set (base colour, height, normal, roughness, ambient
// occlusion) as the command line makes it, each map on its own, and the
// window's live cases (the normal map again after its strength changed;
// height, normal and occlusion after a height slider moved).
// Peers in the same run: a plain copy of the picture's bytes (the floor)
// and OpenCV's Sobel (x and y gradients of the grey picture, 16-bit) with
// the grey conversion it needs (its columns cannot wrap around, so it
// reflects the edges).
//
// Arguments and timing: bench/common/peer_setup.h (process CPU time);
// the whole set also reports wall time (MaterialSetWall). Compare medians:
// --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
#include <benchmark/benchmark.h>

#include <cstring>

#include "../common/peer_setup.h"
#include "common/parallel.h"
#include "tools/material/material.h"

namespace {

using peer_setup::Args;
using peer_setup::Source;
using peer_setup::Threads;

void BM_MaterialSet(benchmark::State& state) {
  Threads(state);
  const TDIB& src = Source(int(state.range(0)));
  const TMaterialParams p;
  for (auto _ : state) {
    TMaterialMaps maps;
    ComputeMaterial(src, p, maps);
    benchmark::DoNotOptimize(maps.Height.Row(0));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Size());
}
BENCHMARK(BM_MaterialSet)->Apply(Args);

void BM_MaterialSetWall(benchmark::State& state) { BM_MaterialSet(state); }
BENCHMARK(BM_MaterialSetWall)->Apply(Args)->UseRealTime();

// The stages alone, each from what the builder holds before it.
void BM_LuminanceLayers(benchmark::State& state) {
  Threads(state);
  const TDIB& src = Source(int(state.range(0)));
  TLuminanceLayers layers;
  for (auto _ : state) ComputeLuminanceLayers(src, kDefaultShadingSize, layers);
}
BENCHMARK(BM_LuminanceLayers)->Apply(Args);

struct TStageInputs {
  TLuminanceLayers Layers;
  TPlane16 Height;
  explicit TStageInputs(int side) {
    ComputeLuminanceLayers(Source(side), kDefaultShadingSize, Layers);
    HeightFromColor(Layers, THeightParams(), Height);
  }
};
const TStageInputs& Inputs(int side) {
  static const TStageInputs s2048(2048), s4096(4096);
  return side == 2048 ? s2048 : s4096;
}

void BM_Height(benchmark::State& state) {
  Threads(state);
  const TStageInputs& in = Inputs(int(state.range(0)));
  TPlane16 height;
  for (auto _ : state) HeightFromColor(in.Layers, THeightParams(), height);
}
BENCHMARK(BM_Height)->Apply(Args);

void BM_NormalWithBlurs(benchmark::State& state) {
  Threads(state);
  const TStageInputs& in = Inputs(int(state.range(0)));
  TNormalMap normal;
  for (auto _ : state) NormalFromHeight(in.Height, TNormalParams(), normal);
}
BENCHMARK(BM_NormalWithBlurs)->Apply(Args);

// The live preview of the normal's controls: the height's blurs are kept.
void BM_NormalLive(benchmark::State& state) {
  Threads(state);
  const TStageInputs& in = Inputs(int(state.range(0)));
  THeightBlurs blurs(in.Height);
  TNormalMap normal;
  NormalFromHeight(blurs, TNormalParams(), normal);
  for (auto _ : state) NormalFromHeight(blurs, TNormalParams(), normal);
}
BENCHMARK(BM_NormalLive)->Apply(Args);

// The window's preview after a height slider moved: height, normal and
// occlusion again from the kept luminance layers, and the map shown (the
// normal map) as the picture the view takes.
void BM_PreviewHeightChange(benchmark::State& state) {
  Threads(state);
  const TDIB& src = Source(int(state.range(0)));
  TMaterialBuilder builder;
  TMaterialParams p;
  builder.Update(src, p);
  for (auto _ : state) {
    p.Height.Contrast = p.Height.Contrast == 100 ? 105 : 100;
    builder.Update(src, p);
    benchmark::DoNotOptimize(MaterialMapPicture(builder.Maps(), TMaterialMap::Normal).ConstBits());
  }
}
BENCHMARK(BM_PreviewHeightChange)->Apply(Args);

void BM_Occlusion(benchmark::State& state) {
  Threads(state);
  const TStageInputs& in = Inputs(int(state.range(0)));
  TPlane16 ao;
  for (auto _ : state) AmbientOcclusionFromHeight(in.Height, TOcclusionParams(), ao);
}
BENCHMARK(BM_Occlusion)->Apply(Args);

void BM_Roughness(benchmark::State& state) {
  Threads(state);
  const TStageInputs& in = Inputs(int(state.range(0)));
  TPlane16 roughness;
  for (auto _ : state) RoughnessFromColor(in.Layers, TRoughnessParams(), roughness);
}
BENCHMARK(BM_Roughness)->Apply(Args);

void BM_Delight(benchmark::State& state) {
  Threads(state);
  const int side = int(state.range(0));
  const TStageInputs& in = Inputs(side);
  TDIB base;
  for (auto _ : state) DelightColor(Source(side), in.Layers, TDelightParams(), base);
}
BENCHMARK(BM_Delight)->Apply(Args);

// One tent blur of the shading's radius on a 16-bit plane.
void BM_TentBlur(benchmark::State& state) {
  Threads(state);
  const TStageInputs& in = Inputs(int(state.range(0)));
  TPlane16 out;
  for (auto _ : state) TentBlur(in.Layers.Luma, kMediumRadius, out);
}
BENCHMARK(BM_TentBlur)->Apply(Args);

void BM_Peer_Copy(benchmark::State& state) {
  Threads(state);
  const TDIB& src = Source(int(state.range(0)));
  TDIB copy(src.Width(), src.Height(), 24);
  uint8_t* dst = copy.PBits();
  for (auto _ : state) {
    std::memcpy(dst, src.ConstBits(), size_t(src.Size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Size());
}
BENCHMARK(BM_Peer_Copy)->Apply(Args);

#ifdef TESSLY_HAVE_OPENCV
void BM_Peer_CvSobel(benchmark::State& state) {
  Threads(state);
  const TDIB& src = Source(int(state.range(0)));
  const int n = src.Width();
  cv::Mat in(n, n, CV_8UC3), grey(n, n, CV_8UC1), gx(n, n, CV_16SC1), gy(n, n, CV_16SC1);
  for (int y = 0; y < n; ++y) std::memcpy(in.ptr(y), src.ConstScanLine(y), size_t(3) * n);
  grey.setTo(0), gx.setTo(0), gy.setTo(0);  // fault the pages in before timing
  for (auto _ : state) {
    cv::cvtColor(in, grey, cv::COLOR_BGR2GRAY);
    cv::Sobel(grey, gx, CV_16S, 1, 0, 3);
    cv::Sobel(grey, gy, CV_16S, 0, 1, 3);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Size());
}
BENCHMARK(BM_Peer_CvSobel)->Apply(Args);
#endif

}  // namespace
