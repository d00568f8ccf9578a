/*
 * Combines a second picture with a first one in place, in integer arithmetic: weighted mixing,
 * adding a relief, merging relief with colours, or adding one texture channel. The image functions
 * check the depths, limit their parameters and hand a row operation to ForRows, which clips the
 * second picture to the first and runs the rows in parallel. Unsupported depths leave the first
 * picture as it is. Vector code handles whole blocks of a row and a scalar loop finishes the rest
 * with the same results, so the path taken must never show in the pixels.
 */
#include "tools/filters/combine.h"

#include <algorithm>
#include <cstdlib>

#include "common/fixed.h"
#include "common/parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define TESSLY_AVX2 __attribute__((target("avx2")))
#endif

bool ReliefAllowAvx2 = true;

bool ReliefUseAvx2() {
#if defined(__x86_64__)
  // The processor is asked once, while the switch is read on each call and can therefore be
  // changed at run time.
  static const bool have = __builtin_cpu_supports("avx2");
  return have && ReliefAllowAvx2;
#else
  return false;
#endif
}

namespace {

// Keeps the 32-bit sums far from overflow: 256 * 65536 is about 16.8 million and 65536 * 128 about
// 8.4 million.
constexpr int kParameterLimit = 65536;

int Limit(int v) { return std::clamp(v, -kParameterLimit, kParameterLimit); }

// The part of `second` that lands inside `first` at (x0, y0): columns
// [c0, c1) and rows [r0, r1) of `second`.
struct TOverlap {
  int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  bool Empty() const { return c0 >= c1 || r0 >= r1; }
};

TOverlap Overlap(const TDIB& first, const TDIB& second, int x0, int y0) {
  TOverlap o;
  // The 64-bit arithmetic keeps extreme offsets from overflowing, such as negating the smallest
  // int. With a first width of 100 and a second of 30, x0 = -10 gives columns 10..30 and x0 = 90
  // gives 0..10.
  o.c0 = int(std::clamp<int64_t>(-int64_t(x0), 0, second.Width()));
  o.c1 = int(std::clamp<int64_t>(int64_t(first.Width()) - x0, 0, second.Width()));
  o.r0 = int(std::clamp<int64_t>(-int64_t(y0), 0, second.Height()));
  o.r1 = int(std::clamp<int64_t>(int64_t(first.Height()) - y0, 0, second.Height()));
  return o;
}

// Calls op(firstRow, secondRow, columns) for every overlapping row, rows in
// parallel; the row pointers start at the first overlapping pixel.
template <typename Op>
void ForRows(TDIB& first, const TDIB& second, int x0, int y0, int firstBytes, int secondBytes, Op op) {
  const TOverlap o = Overlap(first, second, x0, y0);
  if (o.Empty()) return;
  // The writable row pointers are collected on the calling thread before the parallel part, so the
  // workers never call the non-const ScanLine. Each worker then writes only to its own row.
  std::vector<uint8_t*> rows(size_t(o.r1 - o.r0));
  for (int r = o.r0; r < o.r1; ++r)
    rows[size_t(r - o.r0)] = first.ScanLine(y0 + r) + firstBytes * size_t(x0 + o.c0);
  ParallelRows(o.r0, o.r1, [&](int r) {
    op(rows[size_t(r - o.r0)], second.ConstScanLine(r) + secondBytes * size_t(o.c0), o.c1 - o.c0);
  });
}

// n bytes: d = (t d + u s) >> 12 with t + u = 4096.
void MixRow(uint8_t* d, const uint8_t* s, int n, int t, int u) {
  int i = 0;
#if defined(__SSE2__)
  // Byte pairs (d, s) times weight pairs (t, u), summed in 32 bits.
  const __m128i weights = _mm_set1_epi32(int(uint32_t(t) | uint32_t(u) << 16)), zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i al = _mm_unpacklo_epi8(a, zero), ah = _mm_unpackhi_epi8(a, zero);
    const __m128i bl = _mm_unpacklo_epi8(b, zero), bh = _mm_unpackhi_epi8(b, zero);
    const __m128i m0 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(al, bl), weights), 12);
    const __m128i m1 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(al, bl), weights), 12);
    const __m128i m2 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(ah, bh), weights), 12);
    const __m128i m3 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(ah, bh), weights), 12);
    // Each sum is at most 4096 * 255, thus at most 255 after the shift, and neither pack
    // saturates.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_packus_epi16(_mm_packs_epi32(m0, m1), _mm_packs_epi32(m2, m3)));
  }
#endif
  // With t = 3072, u = 1024, d = 200 and s = 100 this is 716800 >> 12 = 175.
  for (; i < n; ++i) d[i] = uint8_t((t * d[i] + u * s[i]) >> 12);
}

#if defined(__x86_64__)
// 32 bytes per step in 16-bit lanes: picture + ((relief - 128) << shift)
// lies within -32768..32767 for shift <= 8, so the saturating pack is the
// clamp.
TESSLY_AVX2 int AddReliefRowAvx2(uint8_t* out, const uint8_t* picture, const uint8_t* relief, int n,
                                 int shift) {
  const __m256i zero = _mm256_setzero_si256(), grey = _mm256_set1_epi16(128);
  const __m128i count = _mm_cvtsi32_si128(shift);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picture + i));
    const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(relief + i));
    const __m256i lo =
        _mm256_add_epi16(_mm256_unpacklo_epi8(p, zero),
                         _mm256_sll_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(r, zero), grey), count));
    const __m256i hi =
        _mm256_add_epi16(_mm256_unpackhi_epi8(p, zero),
                         _mm256_sll_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(r, zero), grey), count));
    // Unpacking and packing both work within 128-bit halves, so the bytes return to their original
    // order without a permute.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

// 32 bytes per step in 16-bit lanes, as 2 relief + (brightness - 128) +
// (colours (colour - 128) >> 8), the last a high-half product of (colour -
// 128) << 8 and colours; the caller keeps every term and sum within 16 bits.
TESSLY_AVX2 inline __m256i CombineHalf(__m256i relief, __m256i colourHigh, __m256i weight, __m256i offset) {
  // Flipping the top bit turns colour * 256 into the signed (colour - 128) * 256. For colour 192
  // and weight 128 the high half is 16384 * 128 >> 16 = 32, equal to the scalar 128 * 64 >> 8.
  const __m256i term =
      _mm256_mulhi_epi16(_mm256_xor_si256(colourHigh, _mm256_set1_epi16(int16_t(0x8000))), weight);
  return _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(relief, relief), offset), term);
}

TESSLY_AVX2 int CombineReliefRowAvx2(uint8_t* out, const uint8_t* relief, const uint8_t* colour, int n,
                                     int colours, int brightness) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i weight = _mm256_set1_epi16(int16_t(colours)),
                offset = _mm256_set1_epi16(int16_t(brightness - 128));
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(relief + i));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour + i));
    // Zero comes first when unpacking the colour, which puts it in the high byte as CombineHalf
    // expects; the relief goes in the low byte.
    const __m256i lo =
        CombineHalf(_mm256_unpacklo_epi8(r, zero), _mm256_unpacklo_epi8(zero, c), weight, offset);
    const __m256i hi =
        CombineHalf(_mm256_unpackhi_epi8(r, zero), _mm256_unpackhi_epi8(zero, c), weight, offset);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}
#endif

}  // namespace

void AddReliefRow(uint8_t* out, const uint8_t* picture, const uint8_t* relief, int n, int shift) {
  int i = 0;
#if defined(__x86_64__)
  if (ReliefUseAvx2()) i = AddReliefRowAvx2(out, picture, relief, n, shift);
#endif
  // Multiplying avoids a left shift of a negative difference. Picture 100, relief 140 and shift 1
  // give 100 + 24 = 124.
  for (; i < n; ++i) out[i] = uint8_t(ClampByte(picture[i] + ((relief[i] - 128) * (1 << shift))));
}

void CombineReliefRow(uint8_t* out, const uint8_t* relief, const uint8_t* colour, int n, int colours,
                      int brightness) {
  int i = 0;
#if defined(__x86_64__)
  // 2 relief within 0..510 and the product within |colours| / 2.
  if (ReliefUseAvx2() && std::abs(colours) <= 32767 && std::abs(brightness - 128) <= 15000)
    i = CombineReliefRowAvx2(out, relief, colour, n, colours, brightness);
#endif
  // Centres the doubled relief on 128. With colours 256 and brightness 0, a relief of 128 returns
  // the colour itself: for 200, (65536 - 32768 + 256 * 72) >> 8 = 200.
  const int base = 256 * brightness - 32768;
  for (; i < n; ++i) out[i] = uint8_t(ClampByte((512 * relief[i] + base + colours * (colour[i] - 128)) >> 8));
}

void MixImages(TDIB& dest, const TDIB& src, int x0, int t, int y0) {
  if (dest.BitCount() != 24 || src.BitCount() != 24) return;
  // A t within 0..4096 makes both weights non-negative with a sum of 4096, so the mix needs no
  // clamp.
  t = std::clamp(t, 0, 4096);
  const int u = 4096 - t;
  ForRows(dest, src, x0, y0, 3, 3,
          [t, u](uint8_t* d, const uint8_t* s, int n) { MixRow(d, s, 3 * n, t, u); });
}

void AddRelief(TDIB& dest, const TDIB& relief, int x0, int shift, int y0) {
  if (dest.BitCount() != 24 || relief.BitCount() != 24) return;
  // The limit of 8 is also what keeps the vector lanes within 16 bits. Output and picture are the
  // same row here, which works because each block is loaded before it is stored.
  shift = std::clamp(shift, 0, 8);
  ForRows(dest, relief, x0, y0, 3, 3,
          [shift](uint8_t* d, const uint8_t* r, int n) { AddReliefRow(d, d, r, 3 * n, shift); });
}

void CombineRelief(TDIB& first, const TDIB& second, int x0, int colours, int brightness, int y0) {
  const int bits = first.BitCount();
  if (bits != second.BitCount() || (bits != 24 && bits != 32)) return;
  colours = Limit(colours);
  brightness = Limit(brightness);
  const int base = 256 * brightness - 32768;
  if (bits == 24) {
    ForRows(first, second, x0, y0, 3, 3, [=](uint8_t* f, const uint8_t* s, int n) {
      CombineReliefRow(f, f, s, 3 * n, colours, brightness);
    });
  } else {
    ForRows(first, second, x0, y0, 4, 4, [=](uint8_t* f, const uint8_t* s, int n) {
      // Only the first three bytes of a 32-bit pixel are combined; the fourth keeps its value from
      // the first picture.
      for (int p = 0; p < n; ++p)
        for (int c = 0; c < 3; ++c) {
          uint8_t& v = f[4 * p + c];
          v = uint8_t(ClampByte((512 * s[4 * p + c] + base + colours * (v - 128)) >> 8));
        }
    });
  }
}

void AddTextureChannel(TDIB& dest, const TDIB& texture, int x0, int strength, int brightness, int channel,
                       int y0) {
  // The texture may have 24 or 32 bits whatever the destination's 24, so its pixel step is kept
  // separately.
  const int tb = texture.BitCount() / 8;
  if (dest.BitCount() != 24 || (tb != 3 && tb != 4) || channel < 0 || channel > 2) return;
  strength = Limit(strength);
  const int base = 256 * Limit(brightness);
  ForRows(dest, texture, x0, y0, 3, tb, [=](uint8_t* d, const uint8_t* t, int n) {
    for (int p = 0; p < n; ++p) {
      // One channel decides a single amount that is added to all three colours. The sum is shifted
      // as a whole, which rounds down: d = 100 with add = -100 gives 25500 >> 8 = 99.
      const int add = base + strength * (t[tb * p + channel] - 128);
      for (int c = 0; c < 3; ++c) d[3 * p + c] = uint8_t(ClampByte((256 * d[3 * p + c] + add) >> 8));
    }
  });
}
