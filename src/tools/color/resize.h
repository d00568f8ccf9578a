#pragma once
// Resampling a picture to a new size: bounded (the picture ends at its
// edges), wrapped (the picture is one tile of an endless repetition, so a
// seamless texture stays seamless), and blocks (every output pixel copies one
// source pixel). The arithmetic is integer with weights in 1/256.
#include <cstdint>

#include "common/types.h"
#include "image/dib.h"

// Fills the whole target (24 bits, its size already set) from the whole
// source: an exact copy for equal sizes, the area average when shrinking
// both ways, bilinear from corner to corner otherwise (the output's corners
// are the source's corners). Targets narrower or lower than 2 pixels take
// the nearest pixel, source index = target index * source size div target
// size. Does nothing for an empty source or a target that is empty or not
// 24 bits. Progress 0..1.
void ResampleBounded(const TDIB& source, TDIB& target, const ProgressFn& progress = {});

// As ResampleBounded, with the source repeated rx times across and ry times
// down (rx, ry >= 1; smaller counts count as 1) as a seamless tile: the area
// average when target width * rx < source width and target height * ry <
// source height, bilinear on the repeating tile otherwise (the last output
// column blends the last source column with the first).
void ResampleWrapped(const TDIB& source, TDIB& target, int rx, int ry, const ProgressFn& progress = {});

// Whether the bilinear path may use its AVX-512 byte-permutation kernel
// where the processor has it (true by default); the results are the same,
// and tests switch it off to check the plain code too.
extern bool ResampleAllowVbmi;

// "Blocks": the source stretched over the whole target, each output pixel a
// copy of one source pixel. Along a side that grows, source index = target
// index * source size div target size (blocks of equal size); along a side
// that shrinks, the nearest of the evenly spread source pixels from the
// first to the last, so the corners always map to the corners.
void StretchBlocks(const TDIB& source, TDIB& target);

// The resize tool's three types in the order of its "Type" group.
enum TZoomType { ztNormal = 0, ztWrapAround = 1, ztBlocks = 2 };

// The target of width x height (24 bits) filled from source by type.
void ResizeImage(const TDIB& source, int width, int height, int type, TDIB& result,
                 const ProgressFn& progress = {});

// p / q rounded to the nearest integer, ties to the even one (q > 0).
int64_t RoundDiv(int64_t p, int64_t q);

// The limits of the resize tool's boxes for a side of n pixels: pixels from
// n / 50 (at least 2) to n * 20 (at most 2000), percent from 2 (or the
// percent of 2 pixels) to 2000 (or the percent of 2000 pixels).
struct TZoomLimits {
  int MinPixels = 2, MaxPixels = 2000, MinPercent = 2, MaxPercent = 2000;
};
TZoomLimits ZoomLimits(int n);
// The largest width the tool's boxes allow.
constexpr int kZoomMaxPixels = 2000;
