#pragma once
// Tileable value noise: octaves of hashed lattice values, interpolated with
// a cosine curve and summed with decreasing weights. Every octave's lattice
// is sampled cyclically (cell g - 1 interpolates toward cell 0), so the
// noise continues from the right edge to the left and from the bottom to
// the top: textures made from it tile without a seam.
//
// Values are 16-bit unsigned, centred on 32768. All arithmetic is integer;
// the only floating step is the octave weight.
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "common/types.h"

// The lattice value of cell (x, y): n = x + 57 y (32-bit wrap-around),
// c = n mod 65536, (c (c c 15731 + 2789) - 8947) mod 65536, every product
// and sum taken modulo 65536.
uint16_t NoiseHash(int32_t x, int32_t y);

// 4097 entries: round((1 - cos(t pi / 4096)) 2048), t = 0..4096, ties to
// even: 0 at 0, 2048 at 2048, 4096 at 4096.
const uint16_t* CosineInterpolationTable();

// Moves u toward v along the cosine curve; t 0..4095.
inline uint16_t CosineLerp(uint16_t u, uint16_t v, int t) {
  const uint32_t w = CosineInterpolationTable()[t];
  return uint16_t(((4096 - w) * u + w * v) >> 12);
}

// exp(exponent ln base) in extended precision, returned in single precision.
float NoisePower(float base, float exponent);

// An allocator whose vectors leave new elements uninitialised: the noise
// writes every value itself, on the threads that compute them, so a large
// buffer is not filled (and paged in) twice on one thread.
template <typename T>
struct TUninitialisedAllocator : std::allocator<T> {
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = TUninitialisedAllocator<U>;
  };
  TUninitialisedAllocator() = default;
  template <typename U>
  TUninitialisedAllocator(const TUninitialisedAllocator<U>&) noexcept {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using TNoiseValues = std::vector<uint16_t, TUninitialisedAllocator<uint16_t>>;

// The noise field of a generator: Width x Height values 0..65535, row by
// row from the top.
struct TNoiseBuffer {
  int Width = 0, Height = 0;
  TNoiseValues Values;

  bool Empty() const { return Values.empty(); }
  void Clear() {
    Width = Height = 0;
    Values.clear();
    Values.shrink_to_fit();
  }
  // Width x height values, every one 32768.
  void SetSize(int width, int height);
  uint16_t At(int x, int y) const { return Values[size_t(y) * size_t(Width) + size_t(x)]; }
  const uint16_t* Row(int y) const { return Values.data() + size_t(y) * size_t(Width); }
};

constexpr int kNoiseMinOctave = 1, kNoiseMaxOctave = 8;

// Fills the buffer (keeping its size) with the octaves a..b (1 <= a <= b
// <= 8) of the noise: octave f has a 2^f x 2^f lattice of weight
// A = round(127 Power(p, f - a)) seeded by (seedX << f, seedY << f).
// clamped: every octave is added and clamped to 0..65535; otherwise each
// octave's deviation from 32768 is multiplied by k and the sum folds around
// 65536 (k is taken as a 16-bit signed factor). Throws std::invalid_argument
// for octaves outside that range. Progress runs over the rows.
void GenerateNoise(TNoiseBuffer& buffer, int a, int b, bool clamped, int k, int seedY, int seedX, float p,
                   const ProgressFn& progress = {});
