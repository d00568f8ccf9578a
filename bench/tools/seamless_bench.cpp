// Fade and shift edges against a plain copy of the same bytes, on 2048 and
// 4096 square pictures. Compare each tool's time with Copy at the same size.
// The seam cut runs beside the fade on the same 10% band (FadeBand10).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "../common/peer_setup.h"
#include "tools/seamless/fade.h"
#include "tools/seamless/seamcut.h"
#include "tools/seamless/shift.h"

namespace {

// The source is 24-bit like the target, so both share one row layout and a single memcpy can carry
// the whole buffer, row padding included.
void Copy(benchmark::State& state) {
  const TDIB& src = peer_setup::Source(int(state.range(0)));
  TDIB dst(src.Width(), src.Height(), 24);
  for (auto _ : state) {
    std::memcpy(dst.PBits(), src.ConstBits(), size_t(src.Size()));
    // Nothing reads the target, so this tells the compiler that its memory matters and keeps it
    // from dropping the copy.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Size());
}

// The values travel as the second benchmark argument and come back through state.range(1), so
// reports show them as numbers. kDefault has no case in the switch and runs FadeParams as
// constructed.
enum Variant { kDefault, kStatic, kMirror, kHorizontal, kVertical };

void Fade(benchmark::State& state) {
  const int n = int(state.range(0));
  const TDIB& src = peer_setup::Source(n);
  FadeParams p;
  switch (state.range(1)) {
    case kStatic:
      // One band serves for both directions because the picture is square.
      p.StaticArea = true, p.FadeWidth = FadeBandFromPercent(50, n), p.FadeHeight = p.FadeWidth;
      break;
    case kMirror:
      p.MirrorX = p.MirrorY = true;
      break;
    case kHorizontal:
      p.FadeY = false;
      break;
    case kVertical:
      p.FadeX = false;
      break;
  }
  TDIB result;
  for (auto _ : state) {
    // A fresh copy for each pass, so nothing written into the parameters by one call can reach the
    // next.
    FadeParams q = p;
    benchmark::DoNotOptimize(ComputeFade(src, Rect(0, 0, n, n), q, result));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Size());
}

// The fade with the seam cut's default band, its peer.
void FadeBand10(benchmark::State& state) {
  const int n = int(state.range(0));
  const TDIB& src = peer_setup::Source(n);
  FadeParams p;
  // The band comes from SeamCutBand rather than FadeBandFromPercent, so both tools work on the
  // same number of pixels.
  p.StaticArea = true, p.FadeWidth = p.FadeHeight = SeamCutBand(10, n);
  TDIB result;
  for (auto _ : state) {
    FadeParams q = p;
    benchmark::DoNotOptimize(ComputeFade(src, Rect(0, 0, n, n), q, result));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Size());
}

enum CutVariant { kCutDefault, kCutPlain, kCutEdgesFeather, kCutHalf };

void SeamCutBench(benchmark::State& state) {
  const int n = int(state.range(0));
  const TDIB& src = peer_setup::Source(n);
  SeamCutParams p;
  switch (state.range(1)) {
    case kCutPlain:
      p.Shading = false;
      break;
    case kCutEdgesFeather:
      // Edge error and feathering are switched on together, so this variant gives their joint cost
      // and not the share of either.
      p.Error = TSeamError::Edges, p.Feather = 4;
      break;
    case kCutHalf:
      p.Band = 50;
      break;
  }
  TDIB result;
  for (auto _ : state) benchmark::DoNotOptimize(SeamCut(src, p, result));
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Size());
}

void Shift(benchmark::State& state) {
  const TDIB& src = peer_setup::Source(int(state.range(0)));
  TDIB result;
  int i = 0;
  for (auto _ : state) {
    ShiftImage(src, 123 + i, 457 + i, result);
    // The offsets move by one pixel each pass and start over after 256: x runs through 123..378
    // and y through 457..712, both below the smaller side of 2048. The time is thus spread over
    // many alignments instead of resting on one.
    i = (i + 1) & 255;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Size());
}

}  // namespace

BENCHMARK(Copy)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(Fade)
    ->ArgsProduct({{2048, 4096}, {kDefault, kStatic, kMirror, kHorizontal, kVertical}})
    ->ArgNames({"n", "variant"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FadeBand10)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
// The function cannot be called SeamCut, the name of the tool it calls, so the report name is set
// here. Two sides times four variants give eight runs.
BENCHMARK(SeamCutBench)
    ->Name("SeamCut")
    ->ArgsProduct({{2048, 4096}, {kCutDefault, kCutPlain, kCutEdgesFeather, kCutHalf}})
    ->ArgNames({"n", "variant"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Shift)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
