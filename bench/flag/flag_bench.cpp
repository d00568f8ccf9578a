// Wimplix's frames and GIF export on the largest display (40 frames of
// 320 x 200): rendering time, and export time with the PSNR of the decoded
// GIF against the rendered frames, beside ImageMagick and gifsicle run on
// the same frames (skipped when not installed).
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flag/gif_export.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 320, kH = 200, kFrames = 40;

// Deterministic value noise in 0..1.
double Hash(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}
double Noise(double x, double y, int seed) {
  const int xi = int(std::floor(x)), yi = int(std::floor(y));
  double fx = x - xi, fy = y - yi;
  fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
  const double a = Hash(xi, yi, seed), b = Hash(xi + 1, yi, seed), c = Hash(xi, yi + 1, seed),
               d = Hash(xi + 1, yi + 1, seed);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}
double Fractal(double x, double y, int seed) {
  double s = 0, amp = 0.5, f = 1;
  for (int o = 0; o < 5; ++o, amp *= 0.5, f *= 2) s += amp * Noise(x * f, y * f, seed + o);
  return s;
}

// A photo-like picture: a sky gradient, textured hills and a few sharp
// coloured shapes.
TDIB MakePicture(int w, int h) {
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = d.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const double u = double(x) / w, v = double(y) / h;
      const double ridge = 0.55 + 0.12 * std::sin(u * 7) + 0.1 * (Fractal(u * 4, 0.5, 1) - 0.5);
      double r, g, b;
      if (v < ridge) {
        const double cl = Fractal(u * 6, v * 6, 11);
        r = 90 + 120 * v + 60 * cl, g = 140 + 80 * v + 50 * cl, b = 230 - 40 * v + 20 * cl;
      } else {
        const double t = Fractal(u * 24, v * 24, 21);
        r = 60 + 120 * t, g = 110 + 90 * t - 40 * (v - ridge), b = 40 + 50 * t;
      }
      const double dx = u - 0.3, dy = v - 0.3;
      if (dx * dx + dy * dy < 0.01) r = 250, g = 200 + 40 * u, b = 40;
      if (std::abs(u - 0.75) < 0.06 && std::abs(v - 0.7) < 0.15) r = 200, g = 30 + 100 * v, b = 60;
      p[0] = uint8_t(std::clamp(b, 0.0, 255.0));
      p[1] = uint8_t(std::clamp(g, 0.0, 255.0));
      p[2] = uint8_t(std::clamp(r, 0.0, 255.0));
    }
  }
  return d;
}

TFlagParams BenchParams() {
  TFlagParams p;
  p.Frames = kFrames;
  p.Antialiasing = 2;
  p.Transparent = false;  // every encoder sees the same opaque frames
  p.GifBits = 8;
  return p;
}

// The 40 rendered frames, their PPM files for the command-line peers, and
// a scratch folder; made once.
struct TFixture {
  TFlagModel model;
  fs::path dir;
  std::vector<std::string> ppm;
  TFixture() {
    model.SetParams(BenchParams());
    model.SetDisplaySize(kW, kH);
    model.SetPicture(MakePicture(480, 300));
    model.RenderMissingFrames();
    std::string t = (fs::temp_directory_path() / "flagbenchXXXXXX").string();
    dir = mkdtemp(t.data());
    for (int i = 0; i < kFrames; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "f%02d.ppm", i);
      const fs::path file = dir / name;
      std::ofstream out(file, std::ios::binary);
      out << "P6\n" << kW << " " << kH << "\n255\n";
      const TDIB& f = model.FrameImage(i);
      for (int y = 0; y < kH; ++y) {
        const uint8_t* s = f.ConstScanLine(y);
        for (int x = 0; x < kW; ++x) out.put(char(s[3 * x + 2])).put(char(s[3 * x + 1])).put(char(s[3 * x]));
      }
      ppm.push_back(file.string());
    }
  }
  ~TFixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string FrameList(const std::string& ext) const {
    std::string s;
    for (int i = 0; i < kFrames; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "f%02d.%s", i, ext.c_str());
      s += " '" + (dir / name).string() + "'";
    }
    return s;
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

bool Have(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ImageMagick() {
  // The real program rather than any wrapper script of the same name.
  for (const char* t : {"convert-im6.q16", "magick", "convert"})
    if (Have(t)) return std::string(t) == "magick" ? "magick convert" : t;
  return {};
}

// CPU seconds (user + system) used so far by this process or its children:
// on a loaded machine the wall time says little, so both are reported.
double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

bool RunQuiet(const std::string& command) {
  const int rc = std::system((command + " >/dev/null 2>&1").c_str());
  return rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

// PSNR of the decoded GIF against the rendered frames (frames composited in
// order, transparent pixels keeping what lies below); -1 when unreadable.
double GifPsnr(const std::string& file, int* colours = nullptr) {
  int err = 0;
  GifFileType* g = DGifOpenFileName(file.c_str(), &err);
  if (!g) return -1;
  if (DGifSlurp(g) != GIF_OK || g->ImageCount != kFrames) {
    DGifCloseFile(g, &err);
    return -1;
  }
  std::vector<uint8_t> canvas(size_t(kW) * kH * 3, 0);
  double se = 0;
  int maxColours = 0;
  for (int i = 0; i < kFrames; ++i) {
    const SavedImage& s = g->SavedImages[i];
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : g->SColorMap;
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(g, i, &gcb);
    if (map) maxColours = std::max(maxColours, map->ColorCount);
    const GifImageDesc& d = s.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const int cx = d.Left + x, cy = d.Top + y;
        const int v = s.RasterBits[y * d.Width + x];
        if (cx >= kW || cy >= kH || v == gcb.TransparentColor || !map || v >= map->ColorCount) continue;
        uint8_t* c = &canvas[(size_t(cy) * kW + cx) * 3];
        c[0] = map->Colors[v].Red, c[1] = map->Colors[v].Green, c[2] = map->Colors[v].Blue;
      }
    const TDIB& f = Fixture().model.FrameImage(i);
    for (int y = 0; y < kH; ++y) {
      const uint8_t* r = f.ConstScanLine(y);
      const uint8_t* c = &canvas[size_t(y) * kW * 3];
      for (int x = 0; x < kW; ++x) {
        const int dr = c[3 * x] - r[3 * x + 2], dg = c[3 * x + 1] - r[3 * x + 1],
                  db = c[3 * x + 2] - r[3 * x];
        se += double(dr * dr + dg * dg + db * db);
      }
    }
  }
  DGifCloseFile(g, &err);
  if (colours) *colours = maxColours;
  const double mse = se / (double(kW) * kH * 3 * kFrames);
  return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

void Report(benchmark::State& state, const std::string& file) {
  int colours = 0;
  state.counters["PSNR_dB"] = GifPsnr(file, &colours);
  state.counters["colours"] = colours;
  std::error_code ec;
  state.counters["KiB"] = double(fs::file_size(file, ec)) / 1024.0;
}

void BM_Render40Frames4x4(benchmark::State& state) {
  TFlagModel m;
  TFlagParams p = BenchParams();
  p.Radial = state.range(0) != 0;
  m.SetParams(p);
  m.SetDisplaySize(kW, kH);
  m.SetPicture(MakePicture(480, 300));
  for (auto _ : state) {
    m.ResetFrames();
    m.RenderMissingFrames();
    benchmark::DoNotOptimize(m.FrameImage(kFrames - 1).ConstScanLine(0));
  }
  state.SetLabel(p.Radial ? "radial" : "linear");
}
BENCHMARK(BM_Render40Frames4x4)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Palette, Stucki diffusion, encoding and the atomic write of the file; the
// frames are already rendered, as they are when "Save..." runs after the
// animation has played once.
void BM_ExportOurs(benchmark::State& state) {
  TFixture& f = Fixture();
  const int colours = int(state.range(0));
  TFlagParams p = f.model.Params();
  p.GifBits = colours == 256 ? 8 : 4;  // the GIF settings leave the frames rendered
  f.model.SetParams(p);
  const std::string out = (f.dir / ("ours" + std::to_string(colours) + ".gif")).string();
  const double cpu0 = CpuSeconds(RUSAGE_SELF);
  for (auto _ : state) {
    std::string error;
    if (!ExportGif(f.model, out, &error)) state.SkipWithError(error.c_str());
  }
  state.counters["cpu_ms"] = (CpuSeconds(RUSAGE_SELF) - cpu0) * 1000 / double(state.iterations());
  Report(state, out);
  state.SetLabel("median cut + k-means, Stucki");
}
BENCHMARK(BM_ExportOurs)->Arg(256)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExportImageMagick(benchmark::State& state) {
  TFixture& f = Fixture();
  const std::string im = ImageMagick();
  if (im.empty()) {
    state.SkipWithError("ImageMagick is not installed");
    for (auto _ : state) {
    }
    return;
  }
  const int colours = int(state.range(0));
  const std::string out = (f.dir / ("imagemagick" + std::to_string(colours) + ".gif")).string();
  const std::string cmd = im + " -delay 5 -loop 0" + f.FrameList("ppm") + " -dither FloydSteinberg" +
                          (colours != 256 ? " -colors " + std::to_string(colours) : std::string()) +
                          " +map '" + out + "'";
  const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = RunQuiet(cmd);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!ok) state.SkipWithError("ImageMagick failed");
  }
  state.counters["cpu_ms"] = (CpuSeconds(RUSAGE_CHILDREN) - cpu0) * 1000 / double(state.iterations());
  Report(state, out);
  state.SetLabel(im + " +map, Floyd-Steinberg");
}
// Only 256 colours: with "-colors 16 +map" ImageMagick quantises every frame
// on its own first and takes well over a minute.
BENCHMARK(BM_ExportImageMagick)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// gifsicle reads only GIFs: each frame is first made a GIF of its own 256
// colours (untimed), then gifsicle reduces the animation to one global
// palette of 256 with Floyd-Steinberg dithering (timed).
void BM_ExportGifsicle(benchmark::State& state) {
  TFixture& f = Fixture();
  const std::string im = ImageMagick();
  if (!Have("gifsicle") || im.empty()) {
    state.SkipWithError("gifsicle or ImageMagick is not installed");
    for (auto _ : state) {
    }
    return;
  }
  for (int i = 0; i < kFrames; ++i) {
    const std::string gif = f.ppm[i].substr(0, f.ppm[i].size() - 3) + "gif";
    if (!fs::exists(gif) && !RunQuiet(im + " '" + f.ppm[i] + "' -dither None '" + gif + "'")) {
      state.SkipWithError("could not prepare the frames");
      for (auto _ : state) {
      }
      return;
    }
  }
  const int colours = int(state.range(0));
  const std::string out = (f.dir / ("gifsicle" + std::to_string(colours) + ".gif")).string();
  const std::string cmd = "gifsicle --no-warnings --loopcount=forever --delay 5 --colors " +
                          std::to_string(colours) +
                          " "
                          "--dither=floyd-steinberg" +
                          f.FrameList("gif") + " -o '" + out + "'";
  const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = RunQuiet(cmd);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!ok) state.SkipWithError("gifsicle failed");
  }
  state.counters["cpu_ms"] = (CpuSeconds(RUSAGE_CHILDREN) - cpu0) * 1000 / double(state.iterations());
  Report(state, out);
  state.SetLabel("gifsicle --colors, Floyd-Steinberg (frames pre-reduced to 256 each)");
}
BENCHMARK(BM_ExportGifsicle)
    ->Arg(256)
    ->Arg(16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
