// The texture generators on 2048 and 4096 square pictures: the noise (six
// octaves, the default 2-7, the costly part that the window keeps), the
// colour mapping after it alone (noise to texture pixels), and the whole
// preview after the noise (mapping, blend; what every colour, stripe and
// blend slider recomputes), beside a plain copy of the same picture (the
// floor: the mapping starts from a copy of the source). Timed as process CPU
// time so the work of helper threads counts; range(1) is the thread count
// (1, or 0 for every core).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "../common/peer_setup.h"
#include "common/parallel.h"
#include "tools/generators/generate.h"

namespace {

const TNoiseBuffer& Noise(int n) {
  static TNoiseBuffer buffers[2];
  TNoiseBuffer& b = buffers[n > 2048];
  if (b.Empty()) GeneratorNoise(DefaultGeneratorParams(genClouds), n, n, b);
  return b;
}

void Threads(benchmark::State& state) { SetWorkerThreads(int(state.range(1))); }

void Copy(benchmark::State& state) {
  Threads(state);
  const TDIB& src = peer_setup::Source(int(state.range(0)));
  TDIB dst(src.Width(), src.Height(), 24);
  for (auto _ : state) {
    std::memcpy(dst.PBits(), src.ConstBits(), size_t(src.Size()));
    benchmark::ClobberMemory();
  }
}

// range(2): the first octave (six octaves from it; 2 is the default 2-7).
void Noise6(benchmark::State& state) {
  Threads(state);
  const int n = int(state.range(0)), a = int(state.range(2));
  TNoiseBuffer noise;
  for (auto _ : state) {
    noise.Width = noise.Height = n;
    GenerateNoise(noise, a, a + 5, true, 1, 1234, 5678, 0.5f);
    benchmark::DoNotOptimize(noise.Values.data());
  }
}

// range(2): the generator; range(3): 1 with relief 50.
void Colouring(benchmark::State& state) {
  Threads(state);
  const int n = int(state.range(0));
  TGeneratorParams p = DefaultGeneratorParams(int(state.range(2)));
  p.Relief = state.range(3) ? 50 : 0;
  TTarnimColorGradient g;
  DefaultGeneratorGradient(p.Type, g);
  const TDIB& src = peer_setup::Source(n);
  const TNoiseBuffer& noise = Noise(n);
  TDIB result;
  for (auto _ : state) ComposeTexture(src, noise, g, p, result);
}

// The mapping alone: noise to texture pixels through the palette (range(2):
// the generator), into a texture kept between runs.
void Mapping(benchmark::State& state) {
  Threads(state);
  const int n = int(state.range(0));
  const TGeneratorParams p = DefaultGeneratorParams(int(state.range(2)));
  TTarnimColorGradient g;
  DefaultGeneratorGradient(p.Type, g);
  TTexturePalette palette;
  TexturePalette(g, 0, palette);
  const TNoiseBuffer& noise = Noise(n);
  TDIB texture;
  for (auto _ : state) MapTexture(noise, p, palette, texture);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {2048, 4096})
    for (int t : {1, 0}) b->Args({n, t});
}

BENCHMARK(Copy)->Apply(Sizes)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Noise6)
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (int n : {2048, 4096})
        for (int t : {1, 0}) b->Args({n, t, 2});
      b->Args({4096, 0, 3});  // octaves 3-8: the finest lattice the noise has
    })
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Mapping)
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (int n : {2048, 4096})
        for (int t : {1, 0})
          for (int type = 0; type < kGeneratorCount; ++type) b->Args({n, t, type});
    })
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Colouring)
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (int n : {2048, 4096})
        for (int t : {1, 0})
          for (int type = 0; type < kGeneratorCount; ++type) b->Args({n, t, type, 0});
      for (int n : {2048, 4096}) b->Args({n, 0, genClouds, 1});
    })
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
