#pragma once
// The relief operator: a picture turned into a grey embossed surface lit
// from an angle, as the filter tool's Relief and Bump pages and the texture
// generator use it.
#include <array>

#include "common/types.h"
#include "image/dib.h"

// Channel codes: the byte index within a pixel for one channel (2 red,
// 1 green, 0 blue); -1 or 3 the sum of the three channels (gray); -2 or 4
// each channel embossed separately (RGB).
constexpr int kReliefGray = 3, kReliefRGB = 4;

// 3 x 3 signed weights, K[dy + 1][dx + 1], dx along a row, dy down the rows.
using TReliefKernel = std::array<std::array<int, 3>, 3>;

// Light from `angle` degrees (0 from the right, 90 from the top): the
// positive taps lie away from the light; oblique angles split the strength
// between the axis taps and the corner taps (rounded, ties to even).
TReliefKernel ReliefKernel(double angle, int strength);

// dest := the relief of source (24 or 32 bits; other depths leave dest
// empty), the same size and depth: per pixel and channel 128 + (S >> 8)
// with S the kernel sum over the neighbours (gray uses strength div 3),
// made absolute when bothSides, clamped to -32768..32512. Neighbours wrap
// around the edges when wrap, else the edge pixels repeat. Single-channel
// and gray results go to all three channels; 32-bit pixels keep their
// fourth byte.
void ReliefImage(const TDIB& source, TDIB& dest, bool bothSides, bool wrap, int channel, int strength,
                 double angle, const ProgressFn& progress = {});
