#pragma once
// Colour operations shared by the recolor tool, the "&Adjust" commands, the
// statistics and the colour pickers. Pixels are 24-bit (blue, green, red);
// channel arrays below are indexed in that memory order: 0 blue, 1 green,
// 2 red. All arithmetic is integer.
//
// The operations change 24-bit images in place (a shared picture is copied
// on the first write, so a kept undo copy stays as it was). An empty image or
// one of another bit count is left unchanged and the functions say so by
// returning false.
#include "image/dib.h"

enum TChannel { kBlue = 0, kGreen = 1, kRed = 2 };

// Every channel value c becomes 255 - c.
bool InvertImage(TDIB& image);

// gray = (kB B + kG G + kR R) / 256 with kB = wB 256 / (wB + wG + wR),
// kG = wG 256 / (wB + wG + wR), kR = 256 - kB - kG. amount 0: every channel
// becomes gray; otherwise c becomes gray + (c - gray) amount / 256, the
// division truncating toward zero, so 256 leaves the image unchanged. amount
// is clamped to 0..256; weights must be >= 0 and not all 0 (else false and
// nothing changes).
bool DesaturateImage(TDIB& image, int blueWeight, int greenWeight, int redWeight, int amount);

// Weights of the "&Desaturate" command (blue 3, green 7, red 6, amount 0).
constexpr int kDesaturateBlue = 3, kDesaturateGreen = 7, kDesaturateRed = 6;

struct TChannelRange {
  int Min[3] = {0, 0, 0};
  int Range[3] = {0, 0, 0};  // Max - Min
  int Max[3] = {0, 0, 0};
  bool Full() const { return Range[0] == 255 && Range[1] == 255 && Range[2] == 255; }
};

// Smallest and largest value of each channel. Not per channel: all three
// minima are the smallest channel value of the whole image and all maxima the
// largest. An empty image gives all zeros.
TChannelRange ChannelRange(const TDIB& image, bool perChannel);

// false, and the image unchanged, when all three ranges are 255 (or the image
// is empty); otherwise true after mapping every value c of each channel with
// a non-zero range to (c - min) 255 / range, truncated.
bool StretchLevels(TDIB& image, bool perChannel);

// The "&Auto levels" (all channels together) and "&Max levels" (channel by
// channel) commands: when this is true the command shows
// kMaximumContrastMessage and changes nothing, not even the undo list.
bool HasMaximumContrast(const TDIB& image, bool perChannel);
extern const char* const kMaximumContrastMessage;  // "Image already has maximum contrast."

// Brightness histograms and the average colour of a 24-bit picture.
// Tables: 0 all three channels summed, 1 red, 2 green, 3 blue; each bin in
// percent of the largest bin of all four tables, truncated. Counts hold the
// raw pixel counts of red, green and blue (indexed by table - 1). The
// average is per channel sum / pixel count, truncated. An empty picture
// (or one of another bit count) gives zeros everywhere.
struct TImageHistogram {
  int Bins[4][256] = {};
  int64_t Counts[3][256] = {};
  TColor Average = 0;
  int64_t Pixels = 0;
};
TImageHistogram ImageHistogram(const TDIB& image);
