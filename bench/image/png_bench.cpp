// PNG writing of 4096 x 4096 pictures (photo-like, noisy, smooth) into
// memory: our encoder on one and on two threads, against libpng with its
// defaults (zlib level 6, every filter tried per row: what Save did before)
// and with OpenCV's settings (zlib level 1, run-length strategy, "sub"
// filter). Counters: the file size in MiB and as a percentage of libpng's
// defaults. bench/whole_process.sh compares whole programs.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "common/test_pictures.h"
#include "image/png_encode.h"

namespace {

constexpr int kSide = 4096;

const TDIB& Picture(int kind) {
  static std::map<int, TDIB> cache;
  auto it = cache.find(kind);
  if (it == cache.end()) it = cache.emplace(kind, bench_pictures::kPictures[kind].Make(kSide, kSide)).first;
  return it->second;
}

void Append(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// libpng into memory; fast = OpenCV's settings.
size_t LibpngSave(const TDIB& picture, bool fast) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, Append, nullptr);
  if (fast) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_compression_strategy(png, Z_RLE);
  }
  png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  for (int y = 0; y < kSide; ++y) png_write_row(png, const_cast<png_bytep>(picture.ConstScanLine(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out.size();
}

size_t OursSave(const TDIB& picture) {
  std::vector<uint8_t> out;
  out.reserve(size_t(kSide) * kSide * 3);
  std::string error;
  EncodePng(
      picture,
      [&](const uint8_t* d, size_t n) {
        out.insert(out.end(), d, d + n);
        return true;
      },
      error);
  return out.size();
}

size_t LibpngDefaultSize(int kind) {
  static std::map<int, size_t> sizes;
  if (!sizes.count(kind)) sizes[kind] = LibpngSave(Picture(kind), false);
  return sizes[kind];
}

void Report(benchmark::State& state, int kind, size_t bytes) {
  state.counters["MiB"] = double(bytes) / double(1 << 20);
  state.counters["size_%"] = 100.0 * double(bytes) / double(LibpngDefaultSize(kind));
  state.SetLabel(bench_pictures::kPictures[kind].Name);
}

void BM_SavePng_Ours(benchmark::State& state) {
  const int kind = int(state.range(0));
  const TDIB& p = Picture(kind);
  SetWorkerThreads(int(state.range(1)));
  size_t bytes = 0;
  for (auto _ : state) bytes = OursSave(p);
  SetWorkerThreads(0);
  Report(state, kind, bytes);
}

void BM_SavePng_LibpngDefaults(benchmark::State& state) {
  const int kind = int(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) bytes = LibpngSave(Picture(kind), false);
  Report(state, kind, bytes);
}

void BM_SavePng_LibpngOpenCvSettings(benchmark::State& state) {
  const int kind = int(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) bytes = LibpngSave(Picture(kind), true);
  Report(state, kind, bytes);
}

// Peers first, one picture after another, so each comparison runs close in
// time on a shared machine. Process CPU time (both threads) is reported
// beside the wall time.
void Pictures(benchmark::internal::Benchmark* b, bool threads) {
  for (int kind = 0; kind < 3; ++kind) {
    if (threads)
      b->Args({kind, 1})->Args({kind, 2});
    else
      b->Args({kind});
  }
  b->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(1)->MeasureProcessCPUTime()->UseRealTime();
}
BENCHMARK(BM_SavePng_LibpngDefaults)->Apply([](auto* b) { Pictures(b, false); });
BENCHMARK(BM_SavePng_LibpngOpenCvSettings)->Apply([](auto* b) { Pictures(b, false); });
BENCHMARK(BM_SavePng_Ours)->Apply([](auto* b) { Pictures(b, true); });

}  // namespace
