#pragma once
// Single-image stereograms whose repeating pattern is a picture. Each row is
// built outwards from the depth map's centre column: the right half links
// every pixel to one a separation to its left (the first slice is the
// pattern itself), the left half to one a separation to its right. Brighter
// grey levels give smaller separations, so they stand out when the picture
// is viewed wall-eyed. Separations are in 1/256 pixel and linked pixels are
// read with linear interpolation.
#include <string>

#include "common/types.h"
#include "image/dib.h"

// Depth maps narrower than this give kStereoTooSmall and no stereogram.
constexpr int kStereoMinDepthWidth = 80;
constexpr const char* kStereoTooSmall = "The chosen image is too small to calculate a stereogram.";

// The "Depth" slider (percent) and the static slice width (pixels), with
// their ranges and defaults.
constexpr int kStereoDepthMin = 10, kStereoDepthMax = 100, kStereoDepthDefault = 50;
constexpr int kStereoSliceMin = 20, kStereoSliceMax = 999, kStereoSliceDefault = 140;

// The pattern step in 1/256 pixel per output pixel: 256 without a static
// slice width (the pattern 1:1), else patternWidth * 256 div sliceWidth, so
// one pattern width spans about sliceWidth pixels. A step that would be 0
// (a pattern narrower than sliceWidth / 256) is 1.
int StereoPatternStep(int patternWidth, bool staticWidth, int sliceWidth);

// result := the stereogram of depthMap (8 bits: each byte a grey level;
// other depths are turned into the nearest grey) with pattern repeated,
// at depth 10..100 and the pattern step `step`. The result has the depth
// map's size, 24 bits. A point as deep as the depth map's centre pixel gets
// the base separation patternWidth * 65536 div step (in 1/256 pixel), each
// grey level brighter depth / 256 pixel less. Separations are kept between
// one pixel and half the depth map's width, so every look-up stays inside
// the row. Returns false and leaves result as it was when the depth map is
// narrower than kStereoMinDepthWidth or either picture is empty. Progress:
// 0, after bands of rows, 1.
bool ComputeStereogram(const TDIB& depthMap, const TDIB& pattern, int depth, int step, TDIB& result,
                       const ProgressFn& progress = {});

// The built-in depth map: 800 x 600 grey levels, a large bright sphere in
// the middle with five smaller, darker ones around it before a background
// that runs from dark grey at the top to light grey at the bottom.
TDIB BuiltinDepthMap();
