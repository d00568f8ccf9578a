// tessly-bench-tool material-seams [CORPUS]: whether a material map adds a
// seam. Per picture and map (8-bit pictures of the maps at the defaults):
// the seam scores at the tile's edges (horizontal/vertical), and the same
// scores of the map shifted by half its size, which measures the joint
// between neighbouring pixels inside the map: a map without a seam of its
// own scores at its edges as it does inside. Pictures: the seamless brick
// and gravel textures, the generators' clouds and wood, the benchmark
// pictures (not seamless) and the larger corpus pictures (not seamless).
//
// tessly-bench-tool material-textures DIR SIDE: brick.png and gravel.png.
#include <cmath>
#include <cstdio>
#include <string>

#include "common/test_pictures.h"
#include "gradients/gradient.h"
#include "image/files.h"
#include "material_textures.h"
#include "tools/color/seams.h"
#include "tools/generators/generate.h"
#include "tools/material/material.h"

namespace {

// The seam score (seams.h) of the line between column (row) c - 1 and c,
// as SeamScore measures it at c = 0: the tile's own seam.
int ScoreAt(const TDIB& d, TSeamDirection direction, int c) {
  const bool across = direction == TSeamDirection::Horizontal;
  const int n = across ? d.Width() : d.Height(), lines = across ? d.Height() : d.Width();
  if (n <= 2) return 0;
  int64_t sum = 0;
  for (int l = 0; l < lines; ++l) {
    auto px = [&](int k) {
      const int i = ((c + k) % n + n) % n;
      return across ? d.GetPixel(i, l) : d.GetPixel(l, i);
    };
    sum += SeamJump(px(-2), px(-1), px(0), px(1));
  }
  return int(100 * std::exp(-double(sum / lines) / 100));
}

constexpr int kLines = 32;

// "edge (lowest-highest inside)" for both directions, and whether the edge
// scores more than 2 points below every line inside: a seam of its own.
struct Cell {
  std::string Text;
  bool Seam = false;
  int Edge[2] = {}, Low[2] = {}, High[2] = {};
};

Cell Measure(const TDIB& d) {
  Cell cell;
  for (int dir = 0; dir < 2; ++dir) {
    const auto direction = dir == 0 ? TSeamDirection::Horizontal : TSeamDirection::Vertical;
    const int n = dir == 0 ? d.Width() : d.Height();
    cell.Edge[dir] = ScoreAt(d, direction, 0);
    cell.Low[dir] = 100, cell.High[dir] = 0;
    for (int i = 1; i < kLines; ++i) {
      const int s = ScoreAt(d, direction, int(int64_t(n) * i / kLines));
      cell.Low[dir] = std::min(cell.Low[dir], s), cell.High[dir] = std::max(cell.High[dir], s);
    }
    cell.Seam = cell.Seam || cell.Edge[dir] < cell.Low[dir] - 2;
    char text[64];
    std::snprintf(text, sizeof text, "%s%d (%d-%d)", dir ? " / " : "", cell.Edge[dir], cell.Low[dir],
                  cell.High[dir]);
    cell.Text += text;
  }
  return cell;
}

struct Tally {
  int Rows = 0, SourceSeams = 0, MapSeams = 0, MapSeamsOverSource = 0, WorstGap = 0;
};

void Row(const std::string& name, const TDIB& source, Tally& tally) {
  TMaterialMaps maps;
  ComputeMaterial(source, TMaterialParams(), maps);
  const Cell s = Measure(source);
  std::printf("| %s | %dx%d | %s |", name.c_str(), source.Width(), source.Height(), s.Text.c_str());
  ++tally.Rows;
  tally.SourceSeams += s.Seam;
  for (TMaterialMap m : {TMaterialMap::BaseColor, TMaterialMap::Height, TMaterialMap::Normal, TMaterialMap::Roughness,
                         TMaterialMap::Occlusion}) {
    const Cell c = Measure(MaterialMapPicture(maps, m));
    std::printf(" %s |", c.Text.c_str());
    tally.MapSeams += c.Seam;
    tally.MapSeamsOverSource += c.Seam && !s.Seam;
    for (int dir = 0; dir < 2; ++dir) tally.WorstGap = std::max(tally.WorstGap, std::abs(c.Edge[dir] - s.Edge[dir]));
  }
  std::printf("\n");
}

TDIB Generated(int type, int side) {
  TGeneratorParams p = DefaultGeneratorParams(type);
  p.SeedX = 1234, p.SeedY = 5678;
  TTarnimCustomColorGradient gradient;
  DefaultGeneratorGradient(type, gradient);
  TDIB white(side, side, 24);
  white.Fill(RGB(255, 255, 255));
  TNoiseBuffer noise;
  GeneratorNoise(p, side, side, noise);
  TDIB result;
  ComposeTexture(white, noise, gradient, p, result);
  return result;
}

}  // namespace

int MaterialTextures(const std::string& dir, int side) {
  if (side < 16) return std::fprintf(stderr, "SIDE must be at least 16\n"), 2;
  const bool ok = SavePicture(dir + "/brick.png", material_textures::Brick(side)) &&
                  SavePicture(dir + "/gravel.png", material_textures::Gravel(side));
  return ok ? 0 : 1;
}

int MaterialSeams(const std::string& corpus) {
  std::printf(
      "Seam scores at the tile's edge, horizontal / vertical, and in brackets the lowest and highest score of %d "
      "lines evenly spread inside the picture (%d%% of a side apart)\n\n"
      "| picture | size | source | base colour | height | normal | roughness | occlusion |\n"
      "|---|---|---|---|---|---|---|---|\n",
      kLines - 1, 100 / kLines);
  Tally seamless, other;
  for (int side : {512, 1024}) {
    Row("brick", material_textures::Brick(side), seamless);
    Row("gravel", material_textures::Gravel(side), seamless);
    Row("clouds", Generated(genClouds, side), seamless);
    Row("wood", Generated(genWood, side), seamless);
  }
  for (const auto& p : bench_pictures::kPictures) Row(std::string("generated ") + p.Name, p.Make(512, 512), other);
  if (!corpus.empty()) {
    const char* files[] = {"jpeg/libjpeg-turbo/testorig.jpg", "tiff/libtiff-images/rgb-3c-8b.tiff",
                           "tiff/libtiff-images/quad-lzw-compat.tiff", "jpeg/jpeg-decoder/mozilla/jpg-cmyk-2.jpg",
                           "png/extra/broken_iccp.png", "psd/0layers.psd"};
    for (const char* f : files) {
      TDIB picture;
      if (LoadPicture(corpus + "/" + f, picture))
        Row(f, picture, other);
      else
        std::printf("| %s | could not be opened |\n", f);
    }
  }
  for (const auto& [name, t] : {std::pair{"seamless pictures", seamless}, std::pair{"other pictures", other}})
    std::printf(
        "\n%s: %d pictures, %d with a seam of their own; maps with a seam (edge more than 2 points below every "
        "line inside): %d of %d, %d where the source has none; largest difference of a map's edge score from the "
        "source's: %d points",
        name, t.Rows, t.SourceSeams, t.MapSeams, 5 * t.Rows, t.MapSeamsOverSource, t.WorstGap);
  std::printf("\n");
  return 0;
}
