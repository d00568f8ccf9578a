// Loading and saving a 4096 x 4096 picture through LoadPicture/SavePicture,
// against the same codec libraries called directly (the floor of our glue).
// Our saves also flush the file to disk (fsync) before replacing the target;
// the *_Lib saves do the same so both pay for durability. PreviewJpeg_Ours
// is the file dialogs' thumbnail of the same JPEG.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "image/files.h"

namespace fs = std::filesystem;

namespace {

// Times picture loads and saves through our entry points and through matching loops on libjpeg,
// libpng or plain stdio. Two lazily built statics are shared: one synthetic picture and one
// temporary folder, whose first use writes the "in" files with SavePicture. Load benchmarks read
// those "in" files, while saves overwrite "out" files, so a save never changes a load's input.
// Each benchmark asks for its file name before its timed loop, which keeps this setup out of the
// measurements. The macros at the end register each of our operations next to its peer.
constexpr int kSide = 4096;

// Smooth shading with some texture, so the codecs work as on a photo.
const TDIB& Picture() {
  static const TDIB picture = [] {
    TDIB d(kSide, kSide, 24);
    uint32_t seed = 12345;
    for (int y = 0; y < kSide; ++y) {
      uint8_t* row = d.ScanLine(y);
      for (int x = 0; x < kSide; ++x) {
        seed = seed * 1664525u + 1013904223u;
        // The top four bits of the generator give noise of 0 to 15.
        const int noise = int(seed >> 28);
        // Bytes are in blue, green, red order. The cast keeps the low 8 bits: at x = 4095 the
        // shade is 255, and with noise 15 the sum 270 is stored as 14.
        row[3 * x] = uint8_t((x >> 4) + noise);
        row[3 * x + 1] = uint8_t((y >> 4) + noise);
        row[3 * x + 2] = uint8_t(((x + y) >> 5) + noise);
      }
    }
    return d;
  }();
  return picture;
}

const std::string& Folder() {
  static const std::string folder = [] {
    std::string templ = (fs::temp_directory_path() / "tessly-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer rather than a
    // constant string.
    std::string dir = ::mkdtemp(templ.data());
    for (const char* ext : {".jpg", ".png", ".bmp"}) SavePicture(dir + "/in" + ext, Picture(), 75);
    std::atexit([] { fs::remove_all(Folder()); });
    return dir;
  }();
  return folder;
}

std::string Input(const char* ext) { return Folder() + "/in" + ext; }
std::string Output(const char* ext) { return Folder() + "/out" + ext; }

// The order matters: fflush hands the stdio buffer to the kernel, since fsync sees only what has
// reached the descriptor, and fclose comes last because fileno needs an open stream.
void CloseDurably(FILE* f) {
  std::fflush(f);
  ::fsync(::fileno(f));
  std::fclose(f);
}

// --- ours ---------------------------------------------------------------------

// The file dialogs' thumbnail: the JPEG decoded at a reduced scale (here
// 1/8, 512 x 512), against LoadJpeg_Ours decoding it whole.
void PreviewJpeg(benchmark::State& state) {
  const std::string name = Input(".jpg");
  for (auto _ : state) {
    // Declared inside the loop, so every iteration starts with an empty picture and pays for its
    // pixel memory, as the library loops do with their own buffers.
    TDIB picture;
    TPictureInfo info;
    if (!LoadPreviewPicture(name, 160, picture, info)) state.SkipWithError("preview failed");
    benchmark::DoNotOptimize(picture.ConstBits());
  }
}

void Load(benchmark::State& state, const char* ext) {
  const std::string name = Input(ext);
  for (auto _ : state) {
    TDIB picture;
    if (!LoadPicture(name, picture)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(picture.ConstBits());
  }
}

void Save(benchmark::State& state, const char* ext) {
  // Output() goes through Folder(), which has already built Picture(), so the call inside the loop
  // only returns a reference.
  const std::string name = Output(ext);
  for (auto _ : state)
    if (!SavePicture(name, Picture(), 75)) state.SkipWithError("save failed");
}

// --- the libraries directly -------------------------------------------------------

void LoadJpegLib(benchmark::State& state) {
  const std::string name = Input(".jpg");
  for (auto _ : state) {
    FILE* f = std::fopen(name.c_str(), "rb");
    jpeg_decompress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    // Must stand between reading the header, which sets a default output colour space, and
    // starting decompression, which fixes it. BGR matches the byte order of our pictures.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    // Rounds a row up to a multiple of 4 bytes: 5 pixels take 15 bytes and get 16, while 4096
    // pixels take 12288 and need no padding. output_width is valid only once decompression has
    // started.
    const size_t stride = (size_t(info.output_width) * 3 + 3) & ~size_t(3);
    // A plain new[] leaves the bytes uninitialised; make_unique would add the cost of zeroing
    // them.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[stride * info.output_height]);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = pixels.get() + stride * info.output_scanline;
      // Advances output_scanline by the rows delivered, which moves the row pointer and ends the
      // loop.
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    benchmark::DoNotOptimize(pixels.get());
  }
}

void SaveJpegLib(benchmark::State& state) {
  const std::string name = Output(".jpg");
  const TDIB& picture = Picture();
  for (auto _ : state) {
    FILE* f = std::fopen(name.c_str(), "wb");
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = kSide;
    info.image_height = kSide;
    info.input_components = 3;
    // jpeg_set_defaults derives the file's colour space from this, so it has to be set first.
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    // Follows jpeg_set_defaults, which would otherwise reset the quality. 75 is also what Save
    // passes.
    jpeg_set_quality(&info, 75, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
      // The library's row type is not const, but compression only reads the samples.
      JSAMPROW row = const_cast<uint8_t*>(picture.ConstScanLine(int(info.next_scanline)));
      jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes the remaining compressed data to the stream, so it must precede CloseDurably.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    CloseDurably(f);
  }
}

void LoadPngLib(benchmark::State& state) {
  const std::string name = Input(".png");
  for (auto _ : state) {
    FILE* f = std::fopen(name.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    // PNG stores red first; this swaps to our blue-first order as rows are read, and must be
    // requested before the first row.
    png_set_bgr(png);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[stride * h]);
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, pixels.get() + stride * y, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    benchmark::DoNotOptimize(pixels.get());
  }
}

void SavePngLib(benchmark::State& state) {
  const std::string name = Output(".png");
  const TDIB& picture = Picture();
  for (auto _ : state) {
    FILE* f = std::fopen(name.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Tells libpng that the rows arrive blue first; without it red and blue would be exchanged in
    // the file.
    png_set_bgr(png);
    for (int y = 0; y < kSide; ++y) png_write_row(png, const_cast<uint8_t*>(picture.ConstScanLine(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    CloseDurably(f);
  }
}

// BMP has no library: the floor is reading or writing the file's bytes.
void LoadBmpRaw(benchmark::State& state) {
  const std::string name = Input(".bmp");
  // Taken once outside the loop, so only opening, allocating, reading and closing are timed.
  const size_t size = fs::file_size(name);
  for (auto _ : state) {
    FILE* f = std::fopen(name.c_str(), "rb");
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    if (std::fread(bytes.get(), 1, size, f) != size) state.SkipWithError("short read");
    std::fclose(f);
    benchmark::DoNotOptimize(bytes.get());
  }
}

void SaveBmpRaw(benchmark::State& state) {
  const std::string name = Output(".bmp");
  const TDIB& picture = Picture();
  for (auto _ : state) {
    FILE* f = std::fopen(name.c_str(), "wb");
    // Everything after the two letters is zero: the header adds its share of bytes to the write
    // and does not describe the picture.
    uint8_t header[54] = {'B', 'M'};
    std::fwrite(header, 1, sizeof header, f);
    std::fwrite(picture.ConstBits(), 1, size_t(picture.Size()), f);
    CloseDurably(f);
  }
}

// Name() replaces the default "function/label" name with the label alone. Real time is used
// because waiting for the disk in fsync takes wall time but hardly any CPU time; each benchmark
// runs for at least 2 seconds.
#define OURS(fn, ext, label) \
  BENCHMARK_CAPTURE(fn, label, ext)->Name(#label)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()
#define PEER(fn, label) \
  BENCHMARK(fn)->Name(#label)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime()

// Registration order is the default running order, so a pair is measured close together.
OURS(Load, ".jpg", LoadJpeg_Ours);
PEER(LoadJpegLib, LoadJpeg_Lib);
PEER(PreviewJpeg, PreviewJpeg_Ours);
OURS(Save, ".jpg", SaveJpeg75_Ours);
PEER(SaveJpegLib, SaveJpeg75_Lib);
OURS(Load, ".png", LoadPng_Ours);
PEER(LoadPngLib, LoadPng_Lib);
OURS(Save, ".png", SavePng_Ours);
PEER(SavePngLib, SavePng_Lib);
OURS(Load, ".bmp", LoadBmp_Ours);
PEER(LoadBmpRaw, LoadBmp_Raw);
OURS(Save, ".bmp", SaveBmp_Ours);
PEER(SaveBmpRaw, SaveBmp_Raw);

}  // namespace
