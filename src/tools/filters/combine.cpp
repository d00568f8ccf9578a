#include "tools/filters/combine.h"

#include <algorithm>

#include "common/fixed.h"
#include "common/parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_packus_epi16(_mm_packs_epi32(m0, m1), _mm_packs_epi32(m2, m3)));
  }
#endif
  for (; i < n; ++i) d[i] = uint8_t((t * d[i] + u * s[i]) >> 12);
}

}  // namespace

void MixImages(TDIB& dest, const TDIB& src, int x0, int t, int y0) {
  if (dest.BitCount() != 24 || src.BitCount() != 24) return;
  t = std::clamp(t, 0, 4096);
  const int u = 4096 - t;
  ForRows(dest, src, x0, y0, 3, 3,
          [t, u](uint8_t* d, const uint8_t* s, int n) { MixRow(d, s, 3 * n, t, u); });
}

void AddRelief(TDIB& dest, const TDIB& relief, int x0, int shift, int y0) {
  if (dest.BitCount() != 24 || relief.BitCount() != 24) return;
  shift = std::clamp(shift, 0, 8);
  ForRows(dest, relief, x0, y0, 3, 3, [shift](uint8_t* d, const uint8_t* r, int n) {
    for (int i = 0; i < 3 * n; ++i) d[i] = uint8_t(ClampByte(d[i] + ((r[i] - 128) * (1 << shift))));
  });
}

void CombineRelief(TDIB& first, const TDIB& second, int x0, int colours, int brightness, int y0) {
  const int bits = first.BitCount();
  if (bits != second.BitCount() || (bits != 24 && bits != 32)) return;
  colours = Limit(colours);
  const int base = 256 * Limit(brightness) - 32768;
  if (bits == 24) {
    ForRows(first, second, x0, y0, 3, 3, [=](uint8_t* f, const uint8_t* s, int n) {
      for (int i = 0; i < 3 * n; ++i)
        f[i] = uint8_t(ClampByte((512 * f[i] + base + colours * (s[i] - 128)) >> 8));
    });
  } else {
    ForRows(first, second, x0, y0, 4, 4, [=](uint8_t* f, const uint8_t* s, int n) {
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
  const int tb = texture.BitCount() / 8;
  if (dest.BitCount() != 24 || (tb != 3 && tb != 4) || channel < 0 || channel > 2) return;
  strength = Limit(strength);
  const int base = 256 * Limit(brightness);
  ForRows(dest, texture, x0, y0, 3, tb, [=](uint8_t* d, const uint8_t* t, int n) {
    for (int p = 0; p < n; ++p) {
      const int add = base + strength * (t[tb * p + channel] - 128);
      for (int c = 0; c < 3; ++c) d[3 * p + c] = uint8_t(ClampByte((256 * d[3 * p + c] + add) >> 8));
    }
  });
}
