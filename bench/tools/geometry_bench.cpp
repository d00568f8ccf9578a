// Speed of the whole-image commands (flips, turns, tilts, seamless
// rotations, caleidoscope, invert, desaturate, auto and max levels) on
// 2048x2048 and 4096x4096 24-bit pictures, against the floor (a plain copy of
// the same bytes) and, where OpenCV is found, the peer cv::warpAffine: a
// bilinear rotation of the same picture with wrap-around borders, through the
// very affine map of the 27° seamless rotation, and as a plain rotation by
// the same angle about the centre (one thread, like ours).
//
// Results are written into a kept result picture, as a repeated command on a
// private picture does; the enlarging rotations and the caleidoscope start
// from a smaller picture so that their result has the benchmark's size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>

#include "image/dib.h"
#include "tools/color/colorops.h"
#include "tools/seamless/geometry.h"

#ifdef TESSLY_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Noise with every channel value in lo..hi.
TDIB Noise(int w, int h, unsigned seed, int lo = 0, int hi = 255) {
  TDIB img(w, h, 24);
  std::mt19937 rng(seed);
  uint8_t* p = img.PBits();
  for (int i = 0; i < img.Size(); ++i) p[i] = uint8_t(lo + int(rng() % unsigned(hi - lo + 1)));
  return img;
}

const TDIB& Source(int side) {
  static const TDIB s2048 = Noise(2048, 2048, 1), s4096 = Noise(4096, 4096, 1);
  return side == 2048 ? s2048 : s4096;
}

void SetBytes(benchmark::State& state, int64_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond); }

void BM_Floor_Copy(benchmark::State& state) {
  const TDIB& src = Source(int(state.range(0)));
  TDIB dst(src.Width(), src.Height(), 24);
  uint8_t* d = dst.PBits();
  for (auto _ : state) {
    std::memcpy(d, src.ConstBits(), size_t(src.Size()));
    benchmark::ClobberMemory();
  }
  SetBytes(state, src.Size());
}
BENCHMARK(BM_Floor_Copy)->Apply(Sizes);

// One source-to-result command, the result kept between iterations.
template <class Fn>
void RunCommand(benchmark::State& state, const TDIB& src, Fn fn) {
  TDIB result;
  fn(src, result);
  for (auto _ : state) {
    fn(src, result);
    benchmark::ClobberMemory();
  }
  SetBytes(state, result.Size());
}

void BM_FlipHorizontal(benchmark::State& state) {
  RunCommand(state, Source(int(state.range(0))), [](const TDIB& s, TDIB& r) { FlipHorizontal(s, r); });
}
void BM_FlipVertical(benchmark::State& state) {
  RunCommand(state, Source(int(state.range(0))), [](const TDIB& s, TDIB& r) { FlipVertical(s, r); });
}
void BM_TurnClockwise(benchmark::State& state) {
  RunCommand(state, Source(int(state.range(0))), [](const TDIB& s, TDIB& r) { TurnClockwise(s, r); });
}
void BM_TurnHalf(benchmark::State& state) {
  RunCommand(state, Source(int(state.range(0))), [](const TDIB& s, TDIB& r) { TurnHalf(s, r); });
}
void BM_TurnCounterclockwise(benchmark::State& state) {
  RunCommand(state, Source(int(state.range(0))), [](const TDIB& s, TDIB& r) { TurnCounterclockwise(s, r); });
}
void BM_TiltLeft(benchmark::State& state) {
  RunCommand(state, Source(int(state.range(0))), [](const TDIB& s, TDIB& r) { Tilt(s, false, r); });
}
void BM_TiltRight(benchmark::State& state) {
  RunCommand(state, Source(int(state.range(0))), [](const TDIB& s, TDIB& r) { Tilt(s, true, r); });
}
BENCHMARK(BM_FlipHorizontal)->Apply(Sizes);
BENCHMARK(BM_FlipVertical)->Apply(Sizes);
BENCHMARK(BM_TurnClockwise)->Apply(Sizes);
BENCHMARK(BM_TurnHalf)->Apply(Sizes);
BENCHMARK(BM_TurnCounterclockwise)->Apply(Sizes);
BENCHMARK(BM_TiltLeft)->Apply(Sizes);
BENCHMARK(BM_TiltRight)->Apply(Sizes);

void BM_Caleidoscope(benchmark::State& state) {
  // From a picture of half the side, so that the result has the full side.
  const int side = int(state.range(0));
  static const TDIB half1024 = Noise(1024, 1024, 3), half2048 = Noise(2048, 2048, 3);
  RunCommand(state, side == 2048 ? half1024 : half2048, [](const TDIB& s, TDIB& r) { Caleidoscope(s, r); });
}
BENCHMARK(BM_Caleidoscope)->Apply(Sizes);

// Seamless rotations: range(1) is the code. Same-size codes rotate the
// benchmark picture; enlarging codes a picture shrunk by sqrt(c^2 + b^2).
void BM_SeamlessRotate(benchmark::State& state) {
  const int side = int(state.range(0)), code = int(state.range(1));
  if (code % 2 == 0) {
    RunCommand(state, Source(side), [code](const TDIB& s, TDIB& r) { SeamlessRotate(s, code, r); });
    return;
  }
  int c, b;
  SeamlessRotationVector(code, c, b);
  const int small = int(std::lround(side / std::sqrt(double(c * c + b * b))));
  const TDIB src = Noise(small, small, 4);
  RunCommand(state, src, [code](const TDIB& s, TDIB& r) { SeamlessRotate(s, code, r); });
}
BENCHMARK(BM_SeamlessRotate)
    ->ArgsProduct({{2048, 4096}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->ArgNames({"side", "code"})
    ->Unit(benchmark::kMillisecond);

#ifdef TESSLY_HAVE_OPENCV
// The peer: the same picture top-down in a cv::Mat, rotated with the inverse
// map of the 27° seamless rotation, (x, y) -> (2x - y + W, x + 2y), bilinear,
// wrapping around the borders.
void BM_Peer_CvWarpAffine27(benchmark::State& state) {
  cv::setNumThreads(1);
  const TDIB& src = Source(int(state.range(0)));
  const int w = src.Width(), h = src.Height();
  cv::Mat in(h, w, CV_8UC3), out(h, w, CV_8UC3);
  for (int y = 0; y < h; ++y) std::memcpy(in.ptr(y), src.ConstScanLine(y), size_t(3) * w);
  const cv::Mat m = (cv::Mat_<double>(2, 3) << 2, -1, w, 1, 2, 0);
  for (auto _ : state) {
    cv::warpAffine(in, out, m, out.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_WRAP);
    benchmark::ClobberMemory();
  }
  SetBytes(state, int64_t(out.total()) * 3);
}
BENCHMARK(BM_Peer_CvWarpAffine27)->Apply(Sizes);

// The peer as usually called: a rotation by atan(1/2) about the centre at
// scale 1, same size, bilinear, wrapping around the borders.
void BM_Peer_CvWarpAffine27Centre(benchmark::State& state) {
  cv::setNumThreads(1);
  const TDIB& src = Source(int(state.range(0)));
  const int w = src.Width(), h = src.Height();
  cv::Mat in(h, w, CV_8UC3), out(h, w, CV_8UC3);
  for (int y = 0; y < h; ++y) std::memcpy(in.ptr(y), src.ConstScanLine(y), size_t(3) * w);
  const cv::Mat m =
      cv::getRotationMatrix2D(cv::Point2f(w / 2.0f, h / 2.0f), std::atan2(1.0, 2.0) * 180 / CV_PI, 1.0);
  for (auto _ : state) {
    cv::warpAffine(in, out, m, out.size(), cv::INTER_LINEAR, cv::BORDER_WRAP);
    benchmark::ClobberMemory();
  }
  SetBytes(state, int64_t(out.total()) * 3);
}
BENCHMARK(BM_Peer_CvWarpAffine27Centre)->Apply(Sizes);
#endif

// In-place colour commands. Invert and desaturate cost the same on any
// picture; the level stretches get their narrow-range picture back before
// every run (outside the timing).
template <class Fn>
void RunInPlace(benchmark::State& state, const TDIB& original, bool restore, Fn fn) {
  TDIB img = original;
  img.MakeUnique();
  for (auto _ : state) {
    if (restore) {
      state.PauseTiming();
      std::memcpy(img.PBits(), original.ConstBits(), size_t(original.Size()));
      state.ResumeTiming();
    }
    fn(img);
    benchmark::ClobberMemory();
  }
  SetBytes(state, img.Size());
}

const TDIB& Narrow(int side) {
  static const TDIB n2048 = Noise(2048, 2048, 5, 20, 230), n4096 = Noise(4096, 4096, 5, 20, 230);
  return side == 2048 ? n2048 : n4096;
}

void BM_Invert(benchmark::State& state) {
  RunInPlace(state, Source(int(state.range(0))), false, [](TDIB& i) { InvertImage(i); });
}
void BM_Desaturate(benchmark::State& state) {
  RunInPlace(state, Source(int(state.range(0))), false,
             [](TDIB& i) { DesaturateImage(i, kDesaturateBlue, kDesaturateGreen, kDesaturateRed, 0); });
}
void BM_AutoLevels(benchmark::State& state) {
  RunInPlace(state, Narrow(int(state.range(0))), true, [](TDIB& i) { StretchLevels(i, false); });
}
void BM_MaxLevels(benchmark::State& state) {
  RunInPlace(state, Narrow(int(state.range(0))), true, [](TDIB& i) { StretchLevels(i, true); });
}
BENCHMARK(BM_Invert)->Apply(Sizes);
BENCHMARK(BM_Desaturate)->Apply(Sizes);
BENCHMARK(BM_AutoLevels)->Apply(Sizes);
BENCHMARK(BM_MaxLevels)->Apply(Sizes);

}  // namespace
