#include "common/random.h"

#include <chrono>

// SplitMix64: every 64-bit state is valid (also 0), so any seed works and a
// saved state can be put back as it is.
uint32_t TRandom::Next32() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return uint32_t((z ^ (z >> 31)) >> 32);
}

int TRandom::Next(int n) {
  if (n <= 0) return 0;
  // The high part of a 32 x 32-bit product: uniform enough for placement,
  // without a division.
  return int((uint64_t(Next32()) * uint64_t(n)) >> 32);
}

TRandom& ProgramRandom() {
  static TRandom random(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
  return random;
}
