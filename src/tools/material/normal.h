#pragma once
// Normal maps and ambient occlusion from a height plane, both wrapping
// around the edges.
#include <cstdint>
#include <initializer_list>
#include <map>

#include "tools/material/plane.h"

// A height plane with its tent blurs (plane.h), each made once when first
// asked for: the normal's scales and the occlusion's radii share them.
// Holds a reference: the height must outlive it and stay unchanged.
class THeightBlurs {
 public:
  explicit THeightBlurs(const TPlane16& height) : height_(height) {}
  const TPlane16& Height() const { return height_; }
  // TentBlur(height, r); r = 0 is the height itself.
  const TPlane16& Blur(int r);
  // Drops the blurs of every radius but these.
  void Retain(std::initializer_list<int> radii);

 private:
  const TPlane16& height_;
  std::map<int, TPlane16> blurs_;
};

enum class TNormalKernel {
  Sobel,  // 1 2 1 across, distance 2: weight sum 8
  Scharr  // 3 10 3 across, distance 2: weight sum 32
};
enum class TNormalConvention {
  OpenGL,  // green points up the picture (Y up)
  DirectX  // green points down the picture (Y down)
};

struct TNormalParams {
  TNormalKernel Kernel = TNormalKernel::Scharr;
  // Weights of the gradients of the height itself (fine), of its tent blur
  // of radius kFineRadius (medium) and of kMediumRadius (coarse), percent
  // 0..100, relative to their sum. All zero counts as fine alone.
  int Fine = 100, Medium = 50, Coarse = 25;
  // The relief's depth: at 100 the height's whole range (0..65535) is
  // kNormalDepth pixels deep. 1..1000.
  int Strength = 100;
  TNormalConvention Convention = TNormalConvention::OpenGL;
  bool operator==(const TNormalParams&) const = default;
};
constexpr double kNormalDepth = 8.0;
constexpr int kMaxNormalWeight = 100, kMinNormalStrength = 1, kMaxNormalStrength = 1000;

// The unit normals, each component stored as (n + 1) / 2 * 65535 rounded
// (floor(n * 32767.5 + 32768)): a flat surface is (32768, 32768, 65535).
struct TNormalMap {
  TPlane16 X, Y, Z;
  int Width() const { return X.Width(); }
  int Height() const { return X.Height(); }
  bool operator==(const TNormalMap& o) const { return X == o.X && Y == o.Y && Z == o.Z; }
};

// Per pixel, the kernel's integer gradients (gx toward larger x, gy toward
// larger y, i.e. down the picture) of each weighted scale, G = sum of
// weight * gradient, then in single precision, in this order:
//   k  = float(Strength / 100 * kNormalDepth / (65535 * kernel sum * weight sum))
//   sx = float(Gx) * k, sy = float(Gy) * k
//   l  = 1 / sqrt(sx * sx + sy * sy + 1)
//   n  = (-sx * l, (OpenGL ? sy : -sy) * l, l)
// Neighbours wrap around the edges.
void NormalFromHeight(THeightBlurs& heights, const TNormalParams& p, TNormalMap& normal);
void NormalFromHeight(const TPlane16& height, const TNormalParams& p, TNormalMap& normal);

// The same pixel by pixel, for tests of the fast path.
void NormalFromHeightReference(THeightBlurs& heights, const TNormalParams& p, TNormalMap& normal);

// A unit component (-1..1) in the stored form.
inline uint16_t EncodeNormal(float n) {
  const int v = int(n * 32767.5f + 32768.0f);
  return uint16_t(v > 65535 ? 65535 : (v < 0 ? 0 : v));
}

struct TOcclusionParams {
  int Strength = 100;  // percent 0..400
  int Spread = 32;     // the widest cavity radius in pixels, 1..256
  bool operator==(const TOcclusionParams&) const = default;
};
constexpr int kMaxOcclusionStrength = 400, kMinOcclusionSpread = 1, kMaxOcclusionSpread = 256;

// The cavity radii of a spread: Spread / 16, Spread / 4 and Spread, each at
// least 1.
void OcclusionRadii(int spread, int radii[3]);

// How far each pixel lies below its surroundings at three radii: with B_i
// the height's tent blurs of OcclusionRadii, c = sum of max(0, B_i - h);
// occlusion = min(65535, (c * K + 128) >> 8) with K = Strength * 512 / 100
// (integer division), and the map is 65535 - occlusion (white = open).
void AmbientOcclusionFromHeight(THeightBlurs& heights, const TOcclusionParams& p, TPlane16& ao);
void AmbientOcclusionFromHeight(const TPlane16& height, const TOcclusionParams& p, TPlane16& ao);
