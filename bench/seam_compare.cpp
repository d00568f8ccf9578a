// tessly-bench-tool seam-compare [CORPUS]: the fade tool against the seam cut
// on the same band, on generated textures and on the larger real pictures of
// the image corpus. Per picture: the seam scores of both results (both
// directions), and how much detail survives in the band: the mean squared
// Laplacian (4 neighbours, per channel, wrapping around the tile) of the
// result's band pixels, in percent of the same measure over the source's
// overlap margins (inner pixels only).
#include <cstdio>
#include <string>

#include "common/test_pictures.h"
#include "image/files.h"
#include "tools/color/seams.h"
#include "tools/seamless/fade.h"
#include "tools/seamless/seamcut.h"

namespace {

int Px(const TDIB& d, int x, int y, int c) { return d.ConstScanLine(y)[3 * x + c]; }

// Mean squared Laplacian over the pixels for which inside(x, y) holds;
// neighbours wrap when wrap is set, else only inner pixels count.
template <typename Inside>
double LaplacianEnergy(const TDIB& d, bool wrap, Inside inside) {
  const int w = d.Width(), h = d.Height();
  double sum = 0;
  long count = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!inside(x, y)) continue;
      if (!wrap && (x == 0 || y == 0 || x == w - 1 || y == h - 1)) continue;
      const int l = (x + w - 1) % w, r = (x + 1) % w, t = (y + h - 1) % h, b = (y + 1) % h;
      for (int c = 0; c < 3; ++c) {
        const int v = 4 * Px(d, x, y, c) - Px(d, l, y, c) - Px(d, r, y, c) - Px(d, x, t, c) - Px(d, x, b, c);
        sum += double(v) * v;
      }
      ++count;
    }
  return count ? sum / count : 0;
}

void Compare(const std::string& name, const TDIB& source) {
  const int w = source.Width(), h = source.Height();
  SeamCutParams cut;
  SeamCutSizes s;
  ComputeSeamCutSizes(w, h, cut, s);
  const int gx = s.BandWidth, gy = s.BandHeight, a = w - gx, b = h - gy;
  FadeParams fade;
  fade.StaticArea = true, fade.FadeWidth = gx, fade.FadeHeight = gy;
  TDIB faded, cutOut, edgesOut;
  SeamCut(source, cut, cutOut);
  cut.Error = TSeamError::Edges;
  SeamCut(source, cut, edgesOut);
  if (!ComputeFade(source, Rect(0, 0, w, h), fade, faded)) return;
  const double reference =
      LaplacianEnergy(source, false, [&](int x, int y) { return x < gx || y < gy || x >= a || y >= b; });
  if (reference == 0) {
    std::printf("| %s | %dx%d | flat picture, skipped |\n", name.c_str(), w, h);
    return;
  }
  auto band = [&](const TDIB& d) {
    return 100.0 * LaplacianEnergy(d, true, [&](int x, int y) { return x < gx || y < gy; }) / reference;
  };
  auto seams = [](const TDIB& d) {
    return std::to_string(SeamScore(d, TSeamDirection::Horizontal)) + "/" +
           std::to_string(SeamScore(d, TSeamDirection::Vertical));
  };
  std::printf("| %s | %dx%d | %d/%d | %s | %s | %s | %.0f%% | %.0f%% | %.0f%% |\n", name.c_str(), w, h, gx,
              gy, seams(source).c_str(), seams(faded).c_str(), seams(cutOut).c_str(), band(faded),
              band(cutOut), band(edgesOut));
}

}  // namespace

int SeamCompare(const std::string& corpus) {
  std::printf(
      "| picture | size | band | seams source | seams fade | seams cut | detail fade | detail cut | "
      "detail cut (edges) |\n|---|---|---|---|---|---|---|---|---|\n");
  for (const auto& p : bench_pictures::kPictures)
    for (int side : {512, 2048}) Compare(std::string("generated ") + p.Name, p.Make(side, side));
  if (corpus.empty()) return 0;
  const char* files[] = {"jpeg/libjpeg-turbo/testorig.jpg",
                         "tiff/libtiff-images/rgb-3c-8b.tiff",
                         "tiff/libtiff-images/quad-lzw-compat.tiff",
                         "jpeg/jpeg-decoder/mozilla/jpg-cmyk-2.jpg",
                         "png/extra/broken_iccp.png",
                         "psd/0layers.psd"};
  for (const char* f : files) {
    TDIB picture;
    if (LoadPicture(corpus + "/" + f, picture))
      Compare(f, picture);
    else
      std::printf("| %s | could not be opened |\n", f);
  }
  return 0;
}
