#pragma once
// Fixed-point sine tables shared by the filters, the decoration and the flag.
// Angles are integers in 1/4096 of a turn; values are scaled by 4096.
#include <cstdint>

// Filled before main() runs; nothing may read them from a static initialiser.
extern int16_t SinTable[4096];
extern int16_t CosTable[4096];  // SinTable shifted by a quarter turn

// (SinTable[a and 4095] * r) >> 12, the product a 32-bit signed integer and
// the shift arithmetic (rounds toward minus infinity).
inline int32_t ScaledSin(int32_t a, int32_t r) {
  return int32_t(uint32_t(SinTable[a & 4095]) * uint32_t(r)) >> 12;
}
inline int32_t ScaledCos(int32_t a, int32_t r) {
  return int32_t(uint32_t(CosTable[a & 4095]) * uint32_t(r)) >> 12;
}
