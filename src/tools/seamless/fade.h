#pragma once
// The fade tool: cuts a rectangle's opposite margins off and cross-fades each
// into the other margin's place, so that the tile repeats without seams.
// Optionally the tile is mirrored, doubling it in that direction.
#include "common/types.h"
#include "image/dib.h"

struct FadeParams {
  bool FadeX = true, FadeY = true;        // "fade horiz.", "fade vert."
  bool MirrorX = false, MirrorY = false;  // "mirror horiz.", "mirror vert."
  bool StaticArea = false;                // "Static area"
  // Band sizes in pixels, used only with StaticArea. A value beyond half the
  // crop counts from the far edge; the size computation folds and clamps it.
  int FadeWidth = 0, FadeHeight = 0;
};

struct FadeSizes {
  int TileWidth = 0, TileHeight = 0;
  int OutputWidth = 0, OutputHeight = 0;
};

// Exact unsigned division by a divisor that is fixed for a whole picture, as
// one multiply and one shift (Granlund and Montgomery): with l = ceil(log2 d)
// and m = floor(2^(31+l) / d) + 1, floor(n / d) = (n * m) >> (31 + l) for
// every n below 2^31. m stays below 2^32, so the product fits 64 bits and
// loops using it vectorise.
struct TExactDivider {
  uint64_t M = 1;
  int Shift = 0;
  explicit TExactDivider(uint64_t d) {
    int l = 0;
    while ((uint64_t(1) << l) < d) ++l;
    Shift = 31 + l;
    M = (uint64_t(1) << Shift) / d + 1;
  }
  [[gnu::always_inline]] uint32_t operator()(uint64_t n) const { return uint32_t((n * M) >> Shift); }
};

// The band a static-area slider position (0..100 %) selects on a side of n
// pixels: (n - position * n / 100) / 2, and the slider position a band shows.
constexpr int FadeBandFromPercent(int position, int n) {
  return int((int64_t(n) - int64_t(position) * n / 100) / 2);
}
constexpr int PercentFromFadeBand(int band, int n) {
  return n > 0 ? int((int64_t(n) - 2 * int64_t(band)) * 100 / n) : 0;
}

// Size computation for a crop of w x h while the tool is active. Folds a band
// picked in the far half back and clamps it to 0..n/2 (with StaticArea, which
// is why p is updated). Returns false and changes nothing when w or h <= 0.
bool ComputeFadeSizes(int w, int h, FadeParams& p, FadeSizes& sizes);

// Whether ComputeFade may use its AVX2 kernels where the processor has them
// (true by default). The results are the same; tests switch it off to check
// the baseline kernels too.
extern bool FadeAllowAvx2;

// Pixel synthesis of the crop of source into result (24 bits, OutputWidth x
// OutputHeight). The crop is limited to the source. Returns false and leaves
// result as it was when the source is empty or a tile side is below 2.
// Progress: 0, then after every row whose index is a multiple of 8, then 1.
bool ComputeFade(const TDIB& source, const TRect& crop, FadeParams& p, TDIB& result,
                 const ProgressFn& progress = {});
