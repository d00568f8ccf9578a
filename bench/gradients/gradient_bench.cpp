// Rendering gradients: the tables the generators and the gradient map build
// per computation, the drawing of the bars, and reading the built-in library
// as a file. The peer is a plain floating-point interpolation of the same
// keys into the same table (the least any table renderer does).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "gradients/gradient_draw.h"
#include "gradients/gradient_library.h"

namespace {

void Setup(TTarnimColorGradient& g, int noise, TTarnimColorGradientMode mode) {
  g.Color().Keys().SetFromArray(std::vector<TColor>{RGB(71, 71, 78), RGB(200, 120, 40), RGB(162, 147, 147)});
  g.Color().SetMode(mode);
  g.SetSeamless(true);
  g.Color().Noise().SetStrength(noise);
  g.Color().Noise().SetRoughness(179);
}

void BM_GetColors(benchmark::State& state) {
  TTarnimColorGradient g;
  Setup(g, int(state.range(1)), state.range(2) ? tgmHSB : tgmRGB);
  TTarnimColorArray table(size_t(state.range(0)));
  for (auto _ : state) {
    g.Color().GetColors(table);
    benchmark::DoNotOptimize(table.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GetColors)
    ->ArgNames({"entries", "noise", "hsb"})
    ->Args({256, 0, 0})
    ->Args({4096, 0, 0})
    ->Args({4096, 13, 0})
    ->Args({4096, 0, 1})
    ->Args({4096, 13, 1});

void BM_FloatLerpPeer(benchmark::State& state) {
  const float pos[3] = {0, 0.5f, 1}, col[3][3] = {{71, 71, 78}, {200, 120, 40}, {162, 147, 147}};
  std::vector<uint32_t> table(size_t(state.range(0)));
  for (auto _ : state) {
    const size_t n = table.size();
    for (size_t i = 0; i < n; ++i) {
      const float x = float(i) / float(n);
      const int s = x < pos[1] ? 0 : 1;
      const float t = (x - pos[s]) / (pos[s + 1] - pos[s]);
      uint32_t v = 0;
      for (int k = 0; k < 3; ++k)
        v |= uint32_t(std::lround(std::lerp(col[s][k], col[s + 1][k], t))) << (8 * k);
      table[i] = v;
    }
    benchmark::DoNotOptimize(table.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FloatLerpPeer)->Arg(4096);

void BM_GetOpacities(benchmark::State& state) {
  TTarnimColorGradient g;
  g.Opacity().Noise().SetStrength(int(state.range(0)));
  TTarnimOpacityArray table(4096);
  for (auto _ : state) {
    g.Opacity().GetOpacities(table, 0, 255);
    benchmark::DoNotOptimize(table.data());
  }
}
BENCHMARK(BM_GetOpacities)->Arg(0)->Arg(40);

// A gradient bar of the editor: 460 x 40 pixels over a checkerboard.
void BM_DrawBar(benchmark::State& state) {
  TTarnimColorGradient g;
  Setup(g, 0, tgmRGB);
  std::vector<uint32_t> pixels(460 * 40);
  const TGradientBitmap bitmap{pixels.data(), 460 * 4, 460, 40};
  TGradientDrawParams params;
  params.Mode = TGradientDrawMode(state.range(0));
  for (auto _ : state) {
    DrawLinear(g, bitmap, {0, 0, 460, 40}, {0, 0}, {460, 0}, params);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_DrawBar)->ArgName("mode")->DenseRange(0, 3);

void BM_ReadLibrary(benchmark::State& state) {
  TTarnimColorGradientLibrary lib;
  AddBuiltInGradientGroups(lib);
  std::vector<uint8_t> color;  // the 33 gradients of "Color" as a collection file
  lib.Items(0)->Items().SaveToStream(color);
  for (auto _ : state) {
    TTarnimColorGradientCollection c;
    TMemoryInput in(color);
    c.LoadFromStream(in);
    benchmark::DoNotOptimize(c.Count());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(color.size()));
}
BENCHMARK(BM_ReadLibrary);

}  // namespace
