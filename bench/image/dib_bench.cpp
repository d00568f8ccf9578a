// Speed of Fill, DrawOpacity and DrawBlended on a 4096x4096 24-bit picture,
// against the floor (a plain copy of the same bytes) and, where OpenCV is
// found, the peer cv::multiply with scale 1/255 on the same 8UC3 picture.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "image/blend.h"
#include "image/dib.h"

#ifdef TESSLY_HAVE_OPENCV
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"  // OpenCV's headers under C++20
#include <opencv2/core.hpp>
#pragma GCC diagnostic pop
#endif

namespace {

constexpr int kSide = 4096;

// Fills the whole pixel buffer, whatever the bit depth, with four random bytes per draw. The fixed
// seed repeats the same picture in every run.
TDIB Noise(int side, int bits, unsigned seed) {
  TDIB img(side, side, bits);
  std::mt19937 rng(seed);
  uint8_t* p = img.PBits();
  for (int i = 0; i < img.Size(); i += 4) {
    const uint32_t v = rng();
    // The last copy is cut to the bytes that remain: a Size of 10 would take 4, 4 and 2.
    std::memcpy(p + i, &v, std::min(4, img.Size() - i));
  }
  return img;
}

// Built on the first call, which the benchmarks make before their timed loop, so generating the
// noise is not measured.
const TDIB& Source() {
  static const TDIB s = Noise(kSide, 24, 1);
  return s;
}

// One writable picture shared by the benchmarks and never reset between them, so each starts from
// the pixels the previous one left. A kernel whose speed depended on pixel values would be
// affected by the run order.
TDIB& Destination() {
  static TDIB d = Noise(kSide, 24, 2);
  return d;
}

// Counts one picture per iteration, 4096 * 4096 * 3 bytes = 48 MiB for 24 bits, so the rates
// compare directly with the memcpy floor.
void SetBytes(benchmark::State& state, const TDIB& img) {
  state.SetBytesProcessed(int64_t(state.iterations()) * img.Size());
}

void BM_Floor_Memcpy(benchmark::State& state) {
  const TDIB& src = Source();
  TDIB& dst = Destination();
  uint8_t* d = dst.PBits();
  for (auto _ : state) {
    std::memcpy(d, src.ConstBits(), size_t(src.Size()));
    // Makes the compiler treat the written pixels as observed, so it cannot drop the copy.
    benchmark::ClobberMemory();
  }
  SetBytes(state, src);
}
BENCHMARK(BM_Floor_Memcpy)->Unit(benchmark::kMillisecond);

#ifdef TESSLY_HAVE_OPENCV
void BM_Peer_CvMultiply(benchmark::State& state) {
  cv::setNumThreads(1);
  const TDIB& src = Source();
  TDIB& dst = Destination();
  // The same bytes as 8UC3 matrices over the images' own memory.
  cv::Mat a(kSide, kSide, CV_8UC3, const_cast<uint8_t*>(src.ConstBits()), size_t(src.RowBytes()));
  cv::Mat b(kSide, kSide, CV_8UC3, dst.PBits(), size_t(dst.RowBytes()));
  for (auto _ : state) {
    // b is both factor and result, so products accumulate in the shared destination: 100 under a
    // source byte of 200 becomes 78, then 61.
    cv::multiply(a, b, b, 1.0 / 255);
    benchmark::ClobberMemory();
  }
  SetBytes(state, src);
}
BENCHMARK(BM_Peer_CvMultiply)->Unit(benchmark::kMillisecond);
#endif

void BM_Fill(benchmark::State& state) {
  TDIB& dst = Destination();
  for (auto _ : state) {
    dst.Fill(RGB(10, 20, 30), 256, int(state.range(0)));
    benchmark::ClobberMemory();
  }
  SetBytes(state, dst);
}
BENCHMARK(BM_Fill)->ArgName("keep")->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DrawOpacity(benchmark::State& state) {
  const TDIB& src = Source();
  TDIB& dst = Destination();
  for (auto _ : state) {
    dst.DrawOpacity(src, 0, 0, int(state.range(0)));
    benchmark::ClobberMemory();
  }
  SetBytes(state, dst);
}
BENCHMARK(BM_DrawOpacity)->ArgName("opacity")->Arg(256)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_DrawBlended(benchmark::State& state) {
  const TDIB& src = Source();
  TDIB& dst = Destination();
  const int mode = int(state.range(0)), opacity = int(state.range(1));
  for (auto _ : state) {
    dst.DrawBlended(src, 0, 0, mode, opacity);
    benchmark::ClobberMemory();
  }
  state.SetLabel(BlendModeNames[mode]);
  SetBytes(state, dst);
}
// Modes 1 to 25 at opacity 256, then five of them again at 128. The mode also indexes
// BlendModeNames, so the range must stay inside that table.
BENCHMARK(BM_DrawBlended)
    ->ArgNames({"mode", "opacity"})
    ->ArgsProduct({benchmark::CreateDenseRange(1, 25, 1), {256}})
    ->Args({1, 128})
    ->Args({8, 128})
    ->Args({11, 128})
    ->Args({13, 128})
    ->Args({23, 128})
    ->Unit(benchmark::kMillisecond);

// The same on the baseline (SSE2 on x86-64) kernels, for machines without
// AVX2 or AVX-512.
void BM_DrawBlendedBaseline(benchmark::State& state) {
  const TDIB& src = Source();
  TDIB& dst = Destination();
  const int mode = int(state.range(0));
  UseBlendKernels(TBlendKernels::Baseline);
  for (auto _ : state) {
    dst.DrawBlended(src, 0, 0, mode, 256);
    benchmark::ClobberMemory();
  }
  // The kernel choice outlives this function, so it is put back before later benchmarks run.
  UseBlendKernels(TBlendKernels::Best);
  state.SetLabel(BlendModeNames[mode]);
  SetBytes(state, dst);
}
BENCHMARK(BM_DrawBlendedBaseline)
    ->ArgName("mode")
    ->Arg(1)
    ->Arg(8)
    ->Arg(13)
    ->Arg(15)
    ->Arg(23)
    ->Unit(benchmark::kMillisecond);

void BM_DrawBlendedAlpha(benchmark::State& state) {
  // Static, so the 32-bit noise is made once for all modes.
  static const TDIB src = Noise(kSide, 32, 3);
  TDIB& dst = Destination();
  const int mode = int(state.range(0));
  for (auto _ : state) {
    dst.DrawBlended(src, 0, 0, mode, 256);
    benchmark::ClobberMemory();
  }
  state.SetLabel(BlendModeNames[mode]);
  // The rate counts the 24-bit destination, not the larger 32-bit source.
  SetBytes(state, dst);
}
BENCHMARK(BM_DrawBlendedAlpha)->ArgName("mode")->Arg(0)->Arg(1)->Arg(13)->Unit(benchmark::kMillisecond);

}  // namespace
