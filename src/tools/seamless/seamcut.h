#pragma once
// The seam cut: makes a picture tile like the fade tool, but instead of
// cross-fading the overlap of the picture with its wrapped self it takes
// every pixel of the overlap band wholly from one side. The boundary between
// the sides runs where they differ least (the minimal-error boundary cut of
// image quilting, found by dynamic programming across the band), so the
// band keeps its detail instead of showing two half-transparent copies.
//
// With a band of g columns the output is W - g wide, like the fade tool's
// with a fade band of g pixels: output column u < g is source column u
// (near side) or a + u (far side, a = W - g), every other column u is
// source column u. Output column 0 continues source column a - 1, so the
// tile repeats without a seam; inside the band, the cut is the only joint
// between pixels that were not neighbours in the source. Optionally the
// sides' large-scale shading is cross-faded first (see Shading), which
// leaves the band's ends and everything outside it exactly as the source.
#include <cstdint>
#include <vector>

#include "common/types.h"
#include "image/dib.h"

// How two overlapping pixels are compared.
enum class TSeamError {
  Color,  // sum of the squared channel differences
  Edges   // the same, divided by the local contrast, so cuts run along edges
};

struct SeamCutParams {
  bool CutX = true, CutY = true;  // "cut horiz." (left/right edges), "cut vert."
  int Band = 10;                  // "Band": percent of the width (height), 1..50
  TSeamError Error = TSeamError::Color;
  int Feather = 0;  // "Feather": pixels blended on each side of the cut, 0..8
  // "fade shading": the two sides' difference of shading (its local
  // average) is cross-faded across the band as the fade tool would, so
  // sides that differ in brightness or colour meet without a step; the cut
  // then only has to match the detail.
  bool Shading = true;
};

constexpr int kSeamCutMinBand = 1, kSeamCutMaxBand = 50;
constexpr int kSeamCutMaxFeather = 8;

// The band of percent (clamped to 1..50) of a side of n pixels, at most n / 2.
constexpr int SeamCutBand(int percent, int n) {
  const int p =
      percent < kSeamCutMinBand ? kSeamCutMinBand : (percent > kSeamCutMaxBand ? kSeamCutMaxBand : percent);
  const int g = int(int64_t(n) * p / 100);
  return g > n / 2 ? n / 2 : g;
}

struct SeamCutSizes {
  int BandWidth = 0, BandHeight = 0;  // 0 in a direction that is not cut
  int OutputWidth = 0, OutputHeight = 0;
};

// Sizes for a w x h picture; false when a side is not positive.
bool ComputeSeamCutSizes(int w, int h, const SeamCutParams& p, SeamCutSizes& sizes);

// Where the cuts run, for drawing them.
struct SeamCutPaths {
  // Per source row: the band column (0..BandWidth - 1) where the cut between
  // the right and the left edge passes; pixels left of it come from the far
  // side. Empty when that direction is not cut.
  std::vector<int> X;
  // Per output column: the band row (0..BandHeight - 1) of the cut between
  // the bottom and the top edge; pixels above it come from the far side.
  std::vector<int> Y;
};

// Cuts source (made 24-bit) into result (OutputWidth x OutputHeight,
// 24 bits). The horizontal band is cut first; the vertical band is then cut
// in that result, along a path that closes on itself around the picture, so
// all four edges tile and the corner where the bands cross is cut once.
// Without the vertical cut the horizontal path closes on itself instead, so
// a picture that already tiles top to bottom still does. Deterministic and
// the same on any number of threads. Returns false and leaves result as it
// was when the source is empty or an output side would be below 2.
bool SeamCut(const TDIB& source, const SeamCutParams& p, TDIB& result, SeamCutPaths* paths = nullptr,
             const ProgressFn& progress = {});

// The cheapest path through a cost matrix of lines x g entries (entry k of
// line l at costs[l * g + k]) that moves at most one entry between
// consecutive lines; with closed, also between the last line and the first.
// Ties go to the lower index, and between steps to the straight one.
std::vector<int> CheapestPath(const std::vector<uint32_t>& costs, int lines, int g, bool closed);
