#pragma once
// Mosaic: the picture turned into blocks of its mean (or sampled) colours,
// with an optional relief over the blocks.
#include <string>
#include <vector>

#include "common/channels.h"
#include "common/types.h"
#include "image/dib.h"

struct TMosaicParams {
  int BlocksX = 10, BlocksY = 10;  // blocks across and down
  bool HighQuality = true;         // area means instead of one sampled pixel
  int Strength = 0;                // relief, -100..100 percent
  int Angle = 135;                 // light direction in degrees
  int Channel = ccGray;            // relief channel, a TColorChannel
};

// The block counts a side of n pixels allows: n div 10 .. n div 2 (at
// least 1).
struct TMosaicLimits {
  int Min = 1, Max = 1;
};
TMosaicLimits MosaicLimits(int n);

// result := source (24 bits) as BlocksX x BlocksY blocks (counts clamped to
// MosaicLimits): each block the area-weighted mean of the pixels under it
// (with wrap-around: of the repeating picture) or, without HighQuality, the
// pixel at index block * size div blocks; block b covers the pixels x with x
// * blocks div size = b. A relief strength S adds the relief (wrapping,
// strength 8 S) of the blocks with shift 1.
void MosaicFilter(const TDIB& source, TDIB& result, bool wrap, const TMosaicParams& p,
                  const ProgressFn& progress = {});

// The block presets of a width x height picture for vertical counts
// min..max: every N that divides the height, as "A" "x" "N" " blocks" with
// A = N * width div height.
struct TMosaicPreset {
  int N = 0;
  std::string Text;
};
std::vector<TMosaicPreset> MosaicPresets(int width, int height, int min, int max);
