/*
 * Computes weighted sums of byte pairs with AVX-512, AVX2 or plain code, chosen on each call from
 * BlurPath, the weights and the processor. MakePairs prepares the 32-bit pairs that the sums read.
 * SumPairs makes one output row; SumPairsShifted makes several rows that share their weights,
 * running a full set of four together where AVX-512 allows and leaving the remaining columns to
 * SumPairs. The bias starts every accumulator, so rounding is part of the sum and needs no extra
 * step.
 */
#include "tools/filters/pairsum.h"

#include <immintrin.h>

#include <algorithm>

// GCC 12 warns inside its own AVX-512 headers (the undefined first operand
// of the narrowing conversions).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

TBlurPath BlurPath = bpAuto;

namespace {

// Starts at column from, so it can also finish the tail of a vector loop. With bias 16384 and both
// weights 16384, the bytes 10 and 21 give 16384 * 31 + 16384 = 524288, and the shift by 15 makes
// that 16.
void SumPairsScalar(const TPairStep* steps, int count, int n, int bias, uint8_t* out, int from) {
  for (int j = from; j < n; ++j) {
    uint32_t acc = uint32_t(bias);
    for (int s = 0; s < count; ++s) {
      const uint32_t p = steps[s].Source[j], w = steps[s].Weights;
      acc += (w & 0xFFFF) * (p & 0xFFFF) + (w >> 16) * (p >> 16);
    }
    out[j] = uint8_t(std::min<uint32_t>(acc >> kBlurWeightShift, 255));
  }
}

// The vector units multiply signed 16-bit numbers; bytes always fit, weights
// only up to 32767 (a weight of 32768 is a kernel that copies one tap).
bool SignedWeights(const TPairStep* steps, int count) {
  // Bits 15 and 31 are the sign bits of the two halves. A single such weight sends the whole sum
  // to the plain loop, because the multiply-add would take 32768 as -32768.
  for (int s = 0; s < count; ++s)
    if ((steps[s].Weights & 0x8000) || (steps[s].Weights & 0x80000000u)) return false;
  return true;
}

__attribute__((target("avx2"))) void SumPairsAvx2(const TPairStep* steps, int count, int n, int bias,
                                                  uint8_t* out) {
  const __m256i b = _mm256_set1_epi32(bias);
  // The packs work within 128-bit lanes, which leaves the groups of four bytes as a0, a1, a2, a3
  // from the low lanes and then the same from the high lanes. This order puts both halves of each
  // accumulator next to each other again.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int j = 0;
  for (; j + 32 <= n; j += 32) {
    __m256i a0 = b, a1 = b, a2 = b, a3 = b;
    for (int s = 0; s < count; ++s) {
      const __m256i w = _mm256_set1_epi32(int(steps[s].Weights));
      const uint32_t* p = steps[s].Source + j;
      a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(w, _mm256_loadu_si256((const __m256i*)p)));
      a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(w, _mm256_loadu_si256((const __m256i*)(p + 8))));
      a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(w, _mm256_loadu_si256((const __m256i*)(p + 16))));
      a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(w, _mm256_loadu_si256((const __m256i*)(p + 24))));
    }
    // The shift must equal kBlurWeightShift, or these bytes differ from those of the other paths.
    // The later pack to bytes does the clamp, so 256 becomes 255.
    const __m256i p01 = _mm256_packus_epi32(_mm256_srli_epi32(a0, 15), _mm256_srli_epi32(a1, 15));
    const __m256i p23 = _mm256_packus_epi32(_mm256_srli_epi32(a2, 15), _mm256_srli_epi32(a3, 15));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p01, p23), order);
    _mm256_storeu_si256((__m256i*)(out + j), bytes);
  }
  // The last n % 32 columns; j is where the vector loop stopped.
  SumPairsScalar(steps, count, n, bias, out, j);
}

#define TESSLY_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vnni")))

// acc += pairwise products of w and the 32 halves at p. Written out because
// GCC 12 copies every accumulator twice around the intrinsic in a loop.
TESSLY_AVX512 [[gnu::always_inline]] inline void DotPairs(__m512i& acc, __m512i w, const uint32_t* p) {
  // The operands are in AT&T order, with the destination last. acc is both read and written, hence
  // the "+", and the memory operand needs no alignment in this encoding.
  asm("vpdpwssd %2, %1, %0" : "+v"(acc) : "v"(w), "m"(*reinterpret_cast<const __m512i*>(p)));
}

// Blocks of 16 outputs side by side, so that the multiply-adds of one step
// do not wait for each other.
template <int Blocks>
TESSLY_AVX512 [[gnu::always_inline]] inline void SumBlocksAvx512(const TPairStep* steps, int count, int j,
                                                                 __m512i bias, uint8_t* out) {
  __m512i a[Blocks];
  for (int b = 0; b < Blocks; ++b) a[b] = bias;
  for (int s = 0; s < count; ++s) {
    const __m512i w = _mm512_set1_epi32(int(steps[s].Weights));
    const uint32_t* p = steps[s].Source + j;
    for (int b = 0; b < Blocks; ++b) DotPairs(a[b], w, p + 16 * b);
  }
  // The narrowing saturates unsigned 32-bit values to bytes, so it is also the clamp to 255.
  for (int b = 0; b < Blocks; ++b)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j + 16 * b),
                     _mm512_cvtusepi32_epi8(_mm512_srli_epi32(a[b], kBlurWeightShift)));
}

TESSLY_AVX512 void SumPairsAvx512(const TPairStep* steps, int count, int n, int bias, uint8_t* out) {
  const __m512i b = _mm512_set1_epi32(bias);
  int j = 0;
  // Wide blocks first, then narrower ones: n = 200 runs one block of 128, two of 32 and a masked
  // step for the last 8 columns.
  for (; j + 128 <= n; j += 128) SumBlocksAvx512<8>(steps, count, j, b, out);
  for (; j + 32 <= n; j += 32) SumBlocksAvx512<2>(steps, count, j, b, out);
  for (; j < n; j += 16) {
    // One bit per remaining column, so 5 columns give 0x1F. Masked-out elements are neither read
    // nor written, which keeps the step inside [0, n) of the sources and of out.
    const __mmask16 m = n - j >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - j)) - 1);
    __m512i a = b;
    for (int s = 0; s < count; ++s)
      a = _mm512_dpwssd_epi32(a, _mm512_set1_epi32(int(steps[s].Weights)),
                              _mm512_maskz_loadu_epi32(m, steps[s].Source + j));
    _mm_mask_storeu_epi8(out + j, m, _mm512_cvtusepi32_epi8(_mm512_srli_epi32(a, kBlurWeightShift)));
  }
}

// out_r += W[t - r] * sources[t] for every source t, each source's pairs
// loaded once for all rows. Weights come from a table with zeros on both
// sides, so rows whose window does not cover t add nothing.
TESSLY_AVX512 [[gnu::always_inline]] inline void DotPairsBroadcast(__m512i& acc, __m512i data,
                                                                   const uint32_t* w) {
  // The 1to16 suffix repeats the one weight pair at w across the register; the percent signs only
  // escape the braces in the asm template.
  asm("vpdpwssd %2%{1to16%}, %1, %0" : "+v"(acc) : "v"(data), "m"(*w));
}

template <int Rows, int Blocks>
TESSLY_AVX512 [[gnu::always_inline]] inline void ShiftedBlocksAvx512(const uint32_t* const* sources,
                                                                     const uint32_t* padded, int taps, int j,
                                                                     __m512i bias, uint8_t* const* out) {
  // With four rows of four blocks these are 16 accumulators, which together with the four data
  // registers fit in the 32 vector registers.
  __m512i a[Rows][Blocks];
  for (int r = 0; r < Rows; ++r)
    for (int b = 0; b < Blocks; ++b) a[r][b] = bias;
  for (int t = 0; t < taps; ++t) {
    __m512i d[Blocks];
    for (int b = 0; b < Blocks; ++b) d[b] = _mm512_loadu_si512(sources[t] + j + 16 * b);
    // Row r takes source t with weight t - r, so the index runs from 1 - Rows to taps - 1 and
    // padded must be readable over that whole range.
    for (int r = 0; r < Rows; ++r)
      for (int b = 0; b < Blocks; ++b) DotPairsBroadcast(a[r][b], d[b], padded + t - r);
  }
  for (int r = 0; r < Rows; ++r)
    for (int b = 0; b < Blocks; ++b)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out[r] + j + 16 * b),
                       _mm512_cvtusepi32_epi8(_mm512_srli_epi32(a[r][b], kBlurWeightShift)));
}

// Stops at the last multiple of 16 and reports it in done; the caller has to finish the columns
// from there to n.
TESSLY_AVX512 void ShiftedAvx512(const uint32_t* const* sources, const uint32_t* padded, int taps, int n,
                                 int bias, uint8_t* const* out, int& done) {
  const __m512i b = _mm512_set1_epi32(bias);
  int j = 0;
  for (; j + 64 <= n; j += 64) ShiftedBlocksAvx512<kMaxShiftedRows, 4>(sources, padded, taps, j, b, out);
  for (; j + 16 <= n; j += 16) ShiftedBlocksAvx512<kMaxShiftedRows, 1>(sources, padded, taps, j, b, out);
  done = j;
}

bool HasAvx2() { return __builtin_cpu_supports("avx2"); }
bool HasAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vnni");
}

}  // namespace

void SumPairs(const TPairStep* steps, int count, int n, int bias, uint8_t* out) {
  if (n <= 0) return;
  // BlurPath can rule out a path but not force one: when a processor check fails, the call falls
  // through to the next slower loop.
  if (BlurPath != bpScalar && SignedWeights(steps, count)) {
    if (BlurPath != bpAvx2 && HasAvx512()) return SumPairsAvx512(steps, count, n, bias, out);
    if (HasAvx2()) return SumPairsAvx2(steps, count, n, bias, out);
  }
  SumPairsScalar(steps, count, n, bias, out, 0);
}

void SumPairsShifted(const uint32_t* const* sources, const uint32_t* weights, int count, int rows, int n,
                     int bias, uint8_t* const* out) {
  // The array bounds count: it may not exceed 2 * kBlurMaxRadius + kMaxShiftedRows. The weights
  // are filled in first because SignedWeights reads them; the sources change with each row.
  TPairStep steps[2 * kBlurMaxRadius + kMaxShiftedRows];
  for (int s = 0; s < count; ++s) steps[s].Weights = weights[s];
  int from = 0;
  if (rows == kMaxShiftedRows && BlurPath != bpAvx2 && BlurPath != bpScalar && HasAvx512() &&
      SignedWeights(steps, count)) {
    // padded[t - r] = W[t - r], 0 outside 0..count-1.
    uint32_t padded[2 * kBlurMaxRadius + 3 * kMaxShiftedRows] = {};
    // The offset leaves zeros in front for negative indices. With 3 weights and 4 rows there are 6
    // sources: source 0 has index -3 in row 3 and adds nothing there, while source 5 has index 2
    // in row 3 and 5, again a zero, in row 0.
    for (int s = 0; s < count; ++s) padded[kMaxShiftedRows + s] = weights[s];
    ShiftedAvx512(sources, padded + kMaxShiftedRows, count + rows - 1, n, bias, out, from);
  }
  // Does all the work when the joint pass did not run, since from is then 0. If that pass covered
  // every column, n - from is 0 and SumPairs returns at once.
  for (int r = 0; r < rows; ++r) {
    for (int s = 0; s < count; ++s) steps[s].Source = sources[s + r] + from;
    SumPairs(steps, count, n - from, bias, out[r] + from);
  }
}

// Compiled once per listed target, with the version picked for the processor at load time. It
// reads bytes up to index gap + n - 1; the bytes 7 and 9 become 0x00090007.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void MakePairs(const uint8_t* bytes,
                                                                                   int gap, int n,
                                                                                   uint32_t* pairs) {
  for (int m = 0; m < n; ++m) pairs[m] = uint32_t(bytes[m]) | (uint32_t(bytes[m + gap]) << 16);
}

// Here the two taps come from separate rows, so n bytes must be readable at each pointer.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void MakePairs(const uint8_t* first,
                                                                                   const uint8_t* second,
                                                                                   int n, uint32_t* pairs) {
  for (int m = 0; m < n; ++m) pairs[m] = uint32_t(first[m]) | (uint32_t(second[m]) << 16);
}
