// Decoration with the most items and stereograms, on 2048 and 4096 square
// pictures, beside a plain copy of the same bytes (the floor: both start
// from a copy of the picture). The live preview allows 200 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "../common/peer_setup.h"
#include "common/random.h"
#include "tools/decoration/decoration.h"
#include "tools/decoration/stereogram.h"

namespace {

// The built-in depth map stretched to n x n (nearest pixel).
const TDIB& DepthMap(int n) {
  static TDIB maps[2];
  TDIB& d = maps[n > 2048];
  if (d.Empty()) {
    const TDIB builtin = BuiltinDepthMap();
    d.SetSize(n, n, 8);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        d.ScanLine(y)[x] = builtin.ConstScanLine(y * builtin.Height() / n)[x * builtin.Width() / n];
  }
  return d;
}

void Copy(benchmark::State& state) {
  const TDIB& src = peer_setup::Source(int(state.range(0)));
  TDIB dst(src.Width(), src.Height(), 24);
  for (auto _ : state) {
    std::memcpy(dst.PBits(), src.ConstBits(), size_t(src.Size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Size());
}

// range(1): kind; range(2): 0 default sizes (20-60), 1 the largest (100-100)
// with every option that adds a drawing (double ray and circle, second light).
void Decoration(benchmark::State& state) {
  const TDIB& src = peer_setup::Source(int(state.range(0)));
  DecoParams p;
  p.Kind = int(state.range(1));
  p.Quantity = kDecoQuantity.Max;
  if (state.range(2)) {
    p.SizeMin = p.SizeMax = kDecoSize.Max;
    p.DoubleRay = p.Circle = p.SecondLight = true;
    p.InnerMax = 50;
  }
  TDIB result;
  for (auto _ : state) {
    TRandom random(kDecoFirstSeed);
    benchmark::DoNotOptimize(ComputeDecoration(src, p, random, result));
  }
}

// range(1): 0 the built-in 800 x 600 depth map, 1 a depth map of the
// picture's size; the picture is the pattern, with the default controls.
void Stereogram(benchmark::State& state) {
  const int n = int(state.range(0));
  const TDIB& pattern = peer_setup::Source(n);
  const TDIB depth = state.range(1) ? DepthMap(n) : BuiltinDepthMap();
  const int step = StereoPatternStep(n, true, kStereoSliceDefault);
  TDIB result;
  for (auto _ : state)
    benchmark::DoNotOptimize(ComputeStereogram(depth, pattern, kStereoDepthDefault, step, result));
}

}  // namespace

BENCHMARK(Copy)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Decoration)
    ->ArgsProduct({{2048, 4096}, {decoStars, decoWaterDrops, decoSpots}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(Stereogram)
    ->ArgsProduct({{2048, 4096}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
