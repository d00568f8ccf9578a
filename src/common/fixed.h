#pragma once
// Fixed-point helpers written once, so every tool rounds the same way.
#include <cstdint>

// Opacities and weights run 0..256, 256 opaque.
constexpr int kOpaque = 256;

// Moves d toward r by weight e (0..256): d + e * (r - d) / 256, the division
// truncating toward zero (so -1/256 gives 0, -257/256 gives -1).
constexpr int MoveToward(int d, int r, int e) { return d + e * (r - d) / 256; }

constexpr int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Index into 0..n-1 for any x, as tools for seamless textures address pixels.
constexpr int WrapIndex(int x, int n) {
  int r = x % n;
  return r < 0 ? r + n : r;
}
constexpr int ClampIndex(int x, int n) { return x < 0 ? 0 : (x >= n ? n - 1 : x); }

// Percent transparence to opacity weight: (100 - t) * 256 / 100.
constexpr int TransparenceToOpacity(int percent) { return (100 - percent) * 256 / 100; }
