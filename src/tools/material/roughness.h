#pragma once
// Roughness from a colour texture: rough where the picture is dark and where
// it is busy with fine detail, smooth where it is bright and plain. Wraps
// around the edges like the height (height.h).
#include "tools/material/height.h"

struct TRoughnessParams {
  int Detail = 50;     // percent 0..100: the share of fine detail against darkness
  int Contrast = 100;  // percent 0..400
  int Level = 60;      // the mean roughness, percent 0..100
  bool Invert = false;
  bool operator==(const TRoughnessParams&) const = default;
};
constexpr int kMaxRoughnessContrast = 400;

// Per pixel, in single precision and this order:
//   e  = TentBlur(|Luma - Fine|, kFineRadius), E its mean over the picture
//   Ld = min(65535, Luma * Mean / max(Shading, 256))    (the evenly lit luminance)
//   dn = min(1, e / (2 E))                              (0 where E is 0)
//   v  = (1 - Detail / 100) * (1 - Ld / 65535) + Detail / 100 * dn
//   V  = int(v * 65535 + 0.5), M its mean over the picture (integer sums)
//   r  = L + Contrast / 100 * (V - M), the deviation negated by Invert, where
//        L = (Level * 65535 + 50) / 100 in integers
// stored as int(r + 0.5) clamped to 0..65535 (white = rough).
void RoughnessFromColor(const TLuminanceLayers& layers, const TRoughnessParams& p, TPlane16& roughness);
// The same from a 24-bit picture; false for an empty or not 24-bit one.
bool RoughnessFromColor(const TDIB& color, int shadingSize, const TRoughnessParams& p, TPlane16& roughness);
