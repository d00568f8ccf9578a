#pragma once
// The inner loop of the convolutions: weighted sums of bytes, two taps at a
// time. Each tap pair reads a buffer of 32-bit "pairs" (the first tap's byte
// in the low half, the second tap's byte in the high half), so that one
// multiply-add instruction of the vector unit handles both taps of many
// outputs. Results are exact integers; every code path gives the same bytes.
#include <cstdint>

#include "tools/filters/blur.h"

struct TPairStep {
  const uint32_t* Source;  // pairs, read at [0, n)
  uint32_t Weights;        // weight of the low half | weight of the high half << 16
};

constexpr uint32_t PairWeights(int low, int high) { return uint32_t(low) | (uint32_t(high) << 16); }

// out[j] = min(255, (bias + sum over steps of low(W) * low(S[j]) + high(W) *
// high(S[j])) >> 15) for j in [0, n). Weights are 0..65535, the sum must stay
// below 2^31 (true for weights that sum to about 2^15).
void SumPairs(const TPairStep* steps, int count, int n, int bias, uint8_t* out);

// Several outputs that run the same weights over shifted sources (the rows
// of a vertical convolution): for r < rows, out[r][j] = min(255, (bias + sum
// over s < count of W[s] applied to sources[s + r][j]) >> 15), j in [0, n).
// sources holds count + rows - 1 pointers; rows is 1..kMaxShiftedRows.
constexpr int kMaxShiftedRows = 4;
void SumPairsShifted(const uint32_t* const* sources, const uint32_t* weights, int count, int rows, int n,
                     int bias, uint8_t* const* out);

// pairs[m] = bytes[m] | bytes[m + gap] << 16 for m in [0, n).
void MakePairs(const uint8_t* bytes, int gap, int n, uint32_t* pairs);
// pairs[m] = first[m] | second[m] << 16 for m in [0, n).
void MakePairs(const uint8_t* first, const uint8_t* second, int n, uint32_t* pairs);
