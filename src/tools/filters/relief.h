#pragma once
// The relief operator: a picture turned into a grey embossed surface lit
// from a chosen angle. Used by the filter tool's Relief, Bump and Mosaic
// pages and by the texture generator.
#include <array>

#include "common/types.h"
#include "image/dib.h"

// 3 x 3 signed weights K(dx, dy), dx along a row, dy down the rows.
struct TReliefKernel {
  std::array<int, 9> K{};
  int& At(int dx, int dy) { return K[size_t((dy + 1) * 3 + dx + 1)]; }
  int At(int dx, int dy) const { return K[size_t((dy + 1) * 3 + dx + 1)]; }
};

// The kernel for light from angle degrees (0 from the right, 90 from the
// top, counter-clockwise) with the given strength: positive taps on the
// side away from the light, the strength split between axis and corner
// taps so that each side sums to it (cos, sin in double, rounded to even).
TReliefKernel ReliefKernel(double angle, int strength);

// Channel codes: the byte index of a single channel (2 red, 1 green,
// 0 blue), gray (-1 or 3: the sum of the three) or RGB (-2 or 4: every
// channel embossed by itself).
constexpr int kReliefRed = 2, kReliefGray = 3, kReliefRgb = 4;
// The code of a channel selector's choice (red 0, green 1, blue 2, gray 3,
// RGB 4).
constexpr int ReliefChannelCode(int activeChannel) { return 2 - activeChannel; }

// dest := the relief of source (24 or 32 bits; other depths leave dest a
// 24-bit grey 128 of the size): per pixel and channel 128 + (clamp(sum,
// -32768, 32512) >> 8) with sum the kernel over the 3 x 3 neighbours
// (wrapped around or clamped to the picture), its absolute value with
// bothSides; gray uses ReliefKernel(angle, strength div 3). A single channel
// or gray fills all three colour bytes; a fourth byte is copied from source.
void ReliefImage(const TDIB& source, TDIB& dest, bool bothSides, bool wrap, int channel, int strength,
                 double angle, const ProgressFn& progress = {});

// dest := CombineRelief(relief, over, 0, colours, brightness, 0) with
// relief the ReliefImage of source, in one pass where source and over are
// 24-bit pictures of one size: the relief is never stored. dest may be
// source or over.
void ReliefCombined(const TDIB& source, const TDIB& over, TDIB& dest, bool bothSides, bool wrap, int channel,
                    int strength, double angle, int colours, int brightness, const ProgressFn& progress = {});

// dest := over with AddRelief(dest, relief, 0, shift, 0) applied, relief
// the ReliefImage of source; one pass as ReliefCombined.
void AddReliefOf(const TDIB& source, const TDIB& over, TDIB& dest, bool bothSides, bool wrap, int channel,
                 int strength, double angle, int shift, const ProgressFn& progress = {});
