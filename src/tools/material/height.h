#pragma once
// Height from a colour texture, and the luminance layers that the height,
// the roughness and the evenly lit base colour share.
//
// The height is the picture's luminance split into three bands of detail
// (fine, medium, coarse), each weighted, with the large-scale shading (a
// wide blur of the luminance) taken away, scaled to a fixed spread around
// the middle of the 16-bit range. Every step wraps around the edges, so the
// height of a seamless picture is seamless and the height of a shifted
// picture is the shifted height.
#include <cstdint>

#include "tools/material/plane.h"

// Tent radii (plane.h) of the detail scales that height and normal share:
// fine detail lies below kFineRadius, medium detail between the two, coarse
// detail between kMediumRadius and the shading size.
constexpr int kFineRadius = 2, kMediumRadius = 8;

// "Shading size": the lighting changes taken away, in percent of the
// picture's shorter side, 1..50.
constexpr int kMinShadingSize = 1, kMaxShadingSize = 50, kDefaultShadingSize = 25;
// The tent radius of a shading size: a quarter of that part of the shorter
// side (the tent's support is 4r + 1), at least kMediumRadius + 1.
int ShadingRadius(int w, int h, int shadingSize);

struct TLuminanceLayers {
  TPlane16 Luma;     // Luminance() in 1/256 grey levels
  TPlane16 Fine;     // TentBlur(Luma, kFineRadius)
  TPlane16 Medium;   // TentBlur(Luma, kMediumRadius)
  TPlane16 Shading;  // TentBlur(Luma, ShadingRadius(...))
  uint16_t Mean = 0; // mean of Luma, rounded to nearest
  int ShadingSize = 0;
};

// Fills the layers of a 24-bit picture; false for an empty or not 24-bit
// one (layers as they were).
bool ComputeLuminanceLayers(const TDIB& color, int shadingSize, TLuminanceLayers& layers);

struct THeightParams {
  int Fine = 100, Medium = 100, Coarse = 100;  // band weights, percent 0..200
  int Contrast = 100;                          // percent 10..400
  bool Invert = false;
  bool operator==(const THeightParams&) const = default;
};
constexpr int kMaxBandWeight = 200, kMinHeightContrast = 10, kMaxHeightContrast = 400;

// With D = Fine (Luma - Fine) + Medium (Fine - Medium) + Coarse (Medium -
// Shading) per pixel (weights in percent, layers as above; negated by
// Invert), the height is 32768 + D * G rounded, clamped to 0..65535, where
// the gain G makes the mean |D| over the picture kHeightSpread of the range
// times Contrast / 100. G is a 16.16 fixed-point number found from the
// exact integer sum of |D|, so the result is the same on any number of
// threads. A picture without detail (all D zero) gives 32768 everywhere.
void HeightFromColor(const TLuminanceLayers& layers, const THeightParams& p, TPlane16& height);
constexpr double kHeightSpread = 0.08;

// The same from a 24-bit picture; false for an empty or not 24-bit one.
bool HeightFromColor(const TDIB& color, int shadingSize, const THeightParams& p, TPlane16& height);
