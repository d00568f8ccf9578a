#include "tools/seamless/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "common/parallel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

const char* const kSeamlessNotSquareQuestion =
    "The image is not an exact square, so some distortion will occur.\nContinue?";
const char* const kSeamlessTooLargeMessage =
    "The resulting image would be too large to perform this operation.";

namespace {

constexpr int kSubPixel = 256;  // positions of the walks are in 1/256 pixel

// Rows of a bottom-up 24-bit image addressed from the top: row y starts at
// top - y * rowBytes.
struct TRows {
  uint8_t* top;
  ptrdiff_t stride;  // negative: the next row lies lower in memory
  uint8_t* Row(int y) const { return top + y * stride; }
};
struct TConstRows {
  const uint8_t* top;
  ptrdiff_t stride;
  const uint8_t* Row(int y) const { return top + y * stride; }
};

// The source as a 24-bit picture sharing its pixels (converted when needed),
// so the caller's result may be the source object itself. False when empty.
bool SourceOf(const TDIB& source, TDIB& src) {
  src = source;
  if (src.Empty()) return false;
  if (src.BitCount() != 24) {
    src.MakeUnique();
    src.SetBitCount(24);
  }
  return true;
}

TConstRows ConstRowsOf(const TDIB& img) { return {img.ConstScanLine(0), -ptrdiff_t(img.RowBytes())}; }

// Gives result a private w x h 24-bit pixel block. A block that anyone else
// shares would be copied on the first write only to be overwritten, so it is
// replaced; the result's own block of the right size is reused.
TRows PrepareResult(TDIB& result, int w, int h) {
  if (result.IsShared() || result.IsCompressed() || result.BitCount() != 24) result.Assign(nullptr);
  result.SetSize(w, h, 24);
  uint8_t* top = result.ScanLine(0);
  const int pad = result.RowBytes() - 3 * w;
  if (pad > 0)  // padding is never read, but files and comparisons see it
    for (int y = 0; y < h; ++y) std::memset(top - ptrdiff_t(y) * result.RowBytes() + 3 * w, 0, pad);
  return {top, -ptrdiff_t(result.RowBytes())};
}

inline void CopyPixel(uint8_t* d, const uint8_t* s) {
  d[0] = s[0];
  d[1] = s[1];
  d[2] = s[2];
}

// d[x] = s[w - 1 - x] for w pixels of 3 bytes.
void ReverseRowScalar(uint8_t* d, const uint8_t* s, int w) {
  const uint8_t* p = s + 3 * (w - 1);
  int x = 0;
  // Four pixels as three words at a time: the byte shuffles stay in
  // registers instead of twelve single-byte moves.
  for (; x + 4 <= w; x += 4, p -= 12, d += 12) {
    uint8_t t[12] = {p[0], p[1], p[2], p[-3], p[-2], p[-1], p[-6], p[-5], p[-4], p[-9], p[-8], p[-7]};
    std::memcpy(d, t, 12);
  }
  for (; x < w; ++x, p -= 3, d += 3) CopyPixel(d, p);
}

// Quarter turns read the source along columns; blocks keep the rows they
// touch in the cache. The vector version goes through a tile of words
// (64 KB), which pays off for larger blocks.
constexpr int kScalarTurnBlock = 32;
constexpr int kTurnBlock = 128;

// out(x, y) = in(y, H - 1 - x) for clockwise, in(W - 1 - y, x) otherwise;
// the output is H x W.
void TurnQuarterScalar(const TConstRows& in, int w, int h, const TRows& out, bool clockwise) {
  const int ow = h, oh = w;
  ParallelRows(0, (oh + kScalarTurnBlock - 1) / kScalarTurnBlock, [&](int block) {
    const int by = block * kScalarTurnBlock;
    const int ey = std::min(oh, by + kScalarTurnBlock);
    for (int bx = 0; bx < ow; bx += kScalarTurnBlock) {
      const int ex = std::min(ow, bx + kScalarTurnBlock);
      for (int y = by; y < ey; ++y) {
        uint8_t* d = out.Row(y) + 3 * bx;
        if (clockwise) {
          // source column y from row h - 1 - bx upward
          const uint8_t* s = in.Row(h - 1 - bx) + 3 * y;
          for (int x = bx; x < ex; ++x, d += 3, s -= in.stride) CopyPixel(d, s);
        } else {
          const uint8_t* s = in.Row(bx) + 3 * (w - 1 - y);
          for (int x = bx; x < ex; ++x, d += 3, s += in.stride) CopyPixel(d, s);
        }
      }
    }
  });
}

#if defined(__x86_64__) || defined(__i386__)
#define TESSLY_GEOMETRY_SSSE3 1

// Byte shuffles move pixels of three bytes sixteen bytes at a time. The
// build targets plain x86-64, so these are compiled for SSSE3 separately and
// chosen at run time; they move the same bytes as the scalar versions.
#define SSSE3_FN __attribute__((target("ssse3")))

int gInstructionLevel = 3;

bool HaveSsse3() {
  static const bool have = __builtin_cpu_supports("ssse3");
  return have && gInstructionLevel >= 1;
}

SSSE3_FN void ReverseRowSsse3(uint8_t* d, const uint8_t* s, int w) {
  // Five pixels per step, loaded together with the byte in front of them so
  // that the load never reaches past the row's last pixel; the sixteenth
  // stored byte lies inside the row and is overwritten by the next step.
  const __m128i reverse = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3, 0);
  int x = 0;
  for (; x + 6 <= w; x += 5) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * (w - 5 - x) - 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * x), _mm_shuffle_epi8(v, reverse));
  }
  for (; x < w; ++x) CopyPixel(d + 3 * x, s + 3 * (w - 1 - x));
}

// n pixels of three bytes at s to 32-bit words at d. end: the first byte
// that may not be read.
SSSE3_FN void ExpandPixels(uint32_t* d, const uint8_t* s, int n, const uint8_t* end) {
  const __m128i expand = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int k = 0;
  for (; k + 4 <= n && s + 3 * k + 16 <= end; k += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * k)), expand));
  for (; k < n; ++k) d[k] = uint32_t(s[3 * k]) | uint32_t(s[3 * k + 1]) << 8 | uint32_t(s[3 * k + 2]) << 16;
}

// Four words to twelve bytes, stored exactly (nothing beyond them).
SSSE3_FN inline void Store4Pixels(uint8_t* d, __m128i v) {
  const __m128i compress = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  v = _mm_shuffle_epi8(v, compress);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
  const uint32_t tail = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
  std::memcpy(d + 8, &tail, 4);
}

// A block of the quarter turns: tile[i][k] is the output pixel i of row k.
using TTurnTile = uint32_t[kTurnBlock][kTurnBlock];
struct alignas(32) TTurnTileBuffer {
  TTurnTile Tile;
};

// Writes a full tile into the output rows d[k] (each already at the block's
// first pixel) by 4 x 4 word transposes in registers.
SSSE3_FN void StoreTransposedSsse3(const TTurnTile& tile, uint8_t* const* d) {
  for (int k = 0; k < kTurnBlock; k += 4)
    for (int i = 0; i < kTurnBlock; i += 4) {
      const __m128i r0 = _mm_load_si128(reinterpret_cast<const __m128i*>(&tile[i][k]));
      const __m128i r1 = _mm_load_si128(reinterpret_cast<const __m128i*>(&tile[i + 1][k]));
      const __m128i r2 = _mm_load_si128(reinterpret_cast<const __m128i*>(&tile[i + 2][k]));
      const __m128i r3 = _mm_load_si128(reinterpret_cast<const __m128i*>(&tile[i + 3][k]));
      const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
      const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
      Store4Pixels(d[k] + 3 * i, _mm_unpacklo_epi64(t0, t1));
      Store4Pixels(d[k + 1] + 3 * i, _mm_unpackhi_epi64(t0, t1));
      Store4Pixels(d[k + 2] + 3 * i, _mm_unpacklo_epi64(t2, t3));
      Store4Pixels(d[k + 3] + 3 * i, _mm_unpackhi_epi64(t2, t3));
    }
}

#define AVX2_FN __attribute__((target("avx2")))

bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have && gInstructionLevel >= 2;
}

// As ExpandPixels, eight pixels per step.
AVX2_FN void ExpandPixelsAvx2(uint32_t* d, const uint8_t* s, int n, const uint8_t* end) {
  // Bytes 0..15 to the low lane, 12..27 to the high one, then each lane's
  // four pixels to words.
  const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
  const __m256i expand = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1,
                                          3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int k = 0;
  for (; k + 8 <= n && s + 3 * k + 32 <= end; k += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 3 * k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + k),
                        _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, spread), expand));
  }
  for (; k < n; ++k) d[k] = uint32_t(s[3 * k]) | uint32_t(s[3 * k + 1]) << 8 | uint32_t(s[3 * k + 2]) << 16;
}

// Eight words to twenty-four bytes. With exact set only those are stored;
// otherwise 32 bytes, the last 8 of which the next store overwrites.
template <bool exact>
AVX2_FN inline void Store8Pixels(uint8_t* d, __m256i v) {
  const __m256i compress = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2,
                                            4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i pack = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  v = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, compress), pack);
  if (!exact) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
    return;
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(v));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(v, 1));
}

// As StoreTransposedSsse3 with 8 x 8 transposes.
AVX2_FN void StoreTransposedAvx2(const TTurnTile& tile, uint8_t* const* d) {
  for (int k = 0; k < kTurnBlock; k += 8)
    for (int i = 0; i < kTurnBlock; i += 8) {
      __m256i r[8], t[8], u[8];
      for (int m = 0; m < 8; ++m) r[m] = _mm256_load_si256(reinterpret_cast<const __m256i*>(&tile[i + m][k]));
      for (int m = 0; m < 8; m += 2) {
        t[m] = _mm256_unpacklo_epi32(r[m], r[m + 1]);
        t[m + 1] = _mm256_unpackhi_epi32(r[m], r[m + 1]);
      }
      for (int m = 0; m < 8; m += 4) {
        u[m] = _mm256_unpacklo_epi64(t[m], t[m + 2]);
        u[m + 1] = _mm256_unpackhi_epi64(t[m], t[m + 2]);
        u[m + 2] = _mm256_unpacklo_epi64(t[m + 1], t[m + 3]);
        u[m + 3] = _mm256_unpackhi_epi64(t[m + 1], t[m + 3]);
      }
      // u[c] holds, per lane, column c of rows 0..3 (u[c + 4]: rows 4..7).
      // Within a row the stores go left to right, so all but the row's last
      // may spill into the pixels that the next one writes.
      for (int c = 0; c < 4; ++c) {
        const __m256i lo = _mm256_permute2x128_si256(u[c], u[c + 4], 0x20);
        const __m256i hi = _mm256_permute2x128_si256(u[c], u[c + 4], 0x31);
        if (i + 8 < kTurnBlock) {
          Store8Pixels<false>(d[k + c] + 3 * i, lo);
          Store8Pixels<false>(d[k + c + 4] + 3 * i, hi);
        } else {
          Store8Pixels<true>(d[k + c] + 3 * i, lo);
          Store8Pixels<true>(d[k + c + 4] + 3 * i, hi);
        }
      }
    }
}

// Each block of kTurnBlock x kTurnBlock output pixels: the source rows it
// needs are copied, widened to words, into a small tile (each source line
// read once, in order), which is then written transposed into the output
// rows. Without the tile, rows one picture width apart fall into the same
// cache sets and evict each other.
template <class Expand, class Store>
void TurnQuarterTiled(const TConstRows& in, int w, int h, const TRows& out, bool clockwise, Expand expand,
                      Store store) {
  const int ow = h, oh = w;
  const uint8_t* end = in.top - in.stride;  // the top row is the last in memory
  // Blocks go along the source rows, so those are read in order; each
  // thread takes its own band of source rows (output columns).
  const int blocks = (oh + kTurnBlock - 1) / kTurnBlock;
  ParallelRows(0, (ow + kTurnBlock - 1) / kTurnBlock, [&](int band) {
    const auto buffer = std::make_unique<TTurnTileBuffer>();
    TTurnTile& tile = buffer->Tile;
    uint8_t* rows[kTurnBlock];
    const int bx = band * kTurnBlock;
    const int ex = std::min(ow, bx + kTurnBlock), ni = ex - bx;
    for (int b = 0; b < blocks; ++b) {
      // Counterclockwise the source columns run against the output rows.
      const int by = (clockwise ? b : blocks - 1 - b) * kTurnBlock;
      const int ey = std::min(oh, by + kTurnBlock), nj = ey - by;
      // tile[i][k] is output pixel (bx + i, row(k)) with row(k) = by + k
      // (clockwise) or ey - 1 - k (counterclockwise).
      for (int i = 0; i < ni; ++i) {
        const uint8_t* s = clockwise ? in.Row(h - 1 - (bx + i)) + 3 * by : in.Row(bx + i) + 3 * (w - ey);
        // The rows are far apart, beyond the reach of the hardware's
        // prefetch; ask for the next block's part of this row now.
        const uint8_t* next = s + 3 * kTurnBlock;
        if (next + 3 * kTurnBlock <= end)
          for (int o = 0; o < 3 * kTurnBlock; o += 64)
            _mm_prefetch(reinterpret_cast<const char*>(next + o), _MM_HINT_T0);
        expand(tile[i], s, nj, end);
      }
      for (int k = 0; k < nj; ++k) rows[k] = out.Row(clockwise ? by + k : ey - 1 - k) + 3 * bx;
      if (ni == kTurnBlock && nj == kTurnBlock) {
        store(tile, rows);
        continue;
      }
      for (int k = 0; k < nj; ++k) {  // blocks at the right and lower edges
        uint8_t* d = rows[k];
        for (int i = 0; i < ni; ++i, d += 3) {
          const uint32_t v = tile[i][k];
          d[0] = uint8_t(v), d[1] = uint8_t(v >> 8), d[2] = uint8_t(v >> 16);
        }
      }
    }
  });
}
#endif

void TurnQuarter(const TConstRows& in, int w, int h, const TRows& out, bool clockwise) {
#ifdef TESSLY_GEOMETRY_SSSE3
  if (HaveAvx2()) return TurnQuarterTiled(in, w, h, out, clockwise, ExpandPixelsAvx2, StoreTransposedAvx2);
  if (HaveSsse3()) return TurnQuarterTiled(in, w, h, out, clockwise, ExpandPixels, StoreTransposedSsse3);
#endif
  TurnQuarterScalar(in, w, h, out, clockwise);
}

}  // namespace

void ReversePixelRow(uint8_t* d, const uint8_t* s, int w) {
#ifdef TESSLY_GEOMETRY_SSSE3
  if (HaveSsse3()) return ReverseRowSsse3(d, s, w);
#endif
  ReverseRowScalar(d, s, w);
}

void SetGeometryInstructionLevel(int level) {
#ifdef TESSLY_GEOMETRY_SSSE3
  gInstructionLevel = level;
#endif
}

namespace {

// A call with the same object as source and result, on a 24-bit picture
// that nobody else holds, rewrites the pixels where they lie: no second
// block to allocate and fault in, half the memory traffic.
bool RewritesInPlace(const TDIB& source, const TDIB& result) {
  return &source == &result && !result.Empty() && result.BitCount() == 24 && !result.IsShared() &&
         !result.IsCompressed();
}

TRows RowsOf(TDIB& img) { return {img.ScanLine(0), -ptrdiff_t(img.RowBytes())}; }

// The n pixels at a and the n pixels at b (not overlapping) become each
// other's mirror images: a[x] = old b[n - 1 - x], b[x] = old a[n - 1 - x].
// Goes through the flip's row kernel in pieces small enough for the stack.
void SwapReversed(uint8_t* a, uint8_t* b, int n) {
  constexpr int kPiece = 512;
  uint8_t keep[3 * kPiece];
  for (int x = 0; x < n; x += kPiece) {
    const int k = std::min(kPiece, n - x);
    uint8_t* pa = a + 3 * x;
    uint8_t* pb = b + 3 * (n - x - k);
    std::memcpy(keep, pa, size_t(3) * k);
    ReversePixelRow(pa, pb, k);
    ReversePixelRow(pb, keep, k);
  }
}

// One row reversed where it lies: its halves swap as mirror images, an odd
// middle pixel stays.
void ReverseRowInPlace(uint8_t* row, int w) { SwapReversed(row, row + 3 * (w - w / 2), w / 2); }

}  // namespace

bool FlipHorizontal(const TDIB& source, TDIB& result) {
  if (RewritesInPlace(source, result)) {
    const TRows rows = RowsOf(result);
    const int w = result.Width();
    ParallelRows(0, result.Height(), [&](int y) { ReverseRowInPlace(rows.Row(y), w); });
    return true;
  }
  TDIB src;
  if (!SourceOf(source, src)) return false;
  const int w = src.Width(), h = src.Height();
  const TConstRows in = ConstRowsOf(src);
  const TRows out = PrepareResult(result, w, h);
  ParallelRows(0, h, [&](int y) { ReversePixelRow(out.Row(y), in.Row(y), w); });
  return true;
}

bool FlipVertical(const TDIB& source, TDIB& result) {
  if (RewritesInPlace(source, result)) {
    const TRows rows = RowsOf(result);
    const int h = result.Height();
    const size_t len = size_t(3) * result.Width();
    ParallelRows(0, h / 2, [&](int y) { std::swap_ranges(rows.Row(y), rows.Row(y) + len, rows.Row(h - 1 - y)); });
    return true;
  }
  TDIB src;
  if (!SourceOf(source, src)) return false;
  const int w = src.Width(), h = src.Height();
  const TConstRows in = ConstRowsOf(src);
  const TRows out = PrepareResult(result, w, h);
  ParallelRows(0, h, [&](int y) { std::memcpy(out.Row(y), in.Row(h - 1 - y), size_t(3) * w); });
  return true;
}

bool TurnHalf(const TDIB& source, TDIB& result) {
  if (RewritesInPlace(source, result)) {
    const TRows rows = RowsOf(result);
    const int w = result.Width(), h = result.Height();
    // Row y and row h - 1 - y swap as mirror images; an odd middle row is
    // reversed by itself.
    ParallelRows(0, (h + 1) / 2, [&](int y) {
      if (y == h - 1 - y)
        ReverseRowInPlace(rows.Row(y), w);
      else
        SwapReversed(rows.Row(y), rows.Row(h - 1 - y), w);
    });
    return true;
  }
  TDIB src;
  if (!SourceOf(source, src)) return false;
  const int w = src.Width(), h = src.Height();
  const TConstRows in = ConstRowsOf(src);
  const TRows out = PrepareResult(result, w, h);
  // Bottom row first, so the output is written upward through memory: that
  // order measured about twice as fast as the other one.
  ParallelRows(0, h, [&](int k) {
    const int y = h - 1 - k;
    ReversePixelRow(out.Row(y), in.Row(h - 1 - y), w);
  });
  return true;
}

static bool Turn(const TDIB& source, TDIB& result, bool clockwise) {
  TDIB src;
  if (!SourceOf(source, src)) return false;
  const int w = src.Width(), h = src.Height();
  TurnQuarter(ConstRowsOf(src), w, h, PrepareResult(result, h, w), clockwise);
  return true;
}

bool TurnClockwise(const TDIB& source, TDIB& result) { return Turn(source, result, true); }
bool TurnCounterclockwise(const TDIB& source, TDIB& result) { return Turn(source, result, false); }

bool Tilt(const TDIB& source, bool right, TDIB& result) {
  // Each output row reads only its own source row, through a copy of it, so
  // a picture nobody else holds is tilted where it lies.
  const bool inPlace = RewritesInPlace(source, result);
  TDIB src;
  if (!inPlace && !SourceOf(source, src)) return false;
  const TDIB& from = inPlace ? result : src;
  const int w = from.Width(), h = from.Height();
  const size_t rowLen = size_t(3) * w;
  const TRows out = inPlace ? RowsOf(result) : PrepareResult(result, w, h);
  const TConstRows in = inPlace ? TConstRows{out.top, out.stride} : ConstRowsOf(src);
  ParallelRows(0, h, [&](int y) {
    // The row twice in a row, so that pixels k + x and k + x + 1 (k < W,
    // x < W) are read without wrapping; one buffer per thread.
    thread_local std::vector<uint8_t> twice;
    twice.resize(2 * rowLen);
    // W x H x 256 needs more than 32 bits.
    const int64_t s = right ? int64_t(y) * w * kSubPixel / h : int64_t(w) * (h - y) * kSubPixel / h;
    const size_t k = size_t((s / kSubPixel) % w);
    const int d = int(s % kSubPixel);
    const uint8_t* row = in.Row(y);
    uint8_t* o = out.Row(y);
    if (d == 0 && !inPlace) {
      std::memcpy(o, row + 3 * k, rowLen - 3 * k);
      std::memcpy(o + rowLen - 3 * k, row, 3 * k);
      return;
    }
    std::memcpy(twice.data(), row, rowLen);
    std::memcpy(twice.data() + rowLen, row, rowLen);
    const uint8_t* a = twice.data() + 3 * k;
    const uint8_t* b = a + 3;
    if (d == 0) {
      std::memcpy(o, a, rowLen);
      return;
    }
    const unsigned wa = kSubPixel - d, wb = d;
    // Weights are non-negative, so the shift is the truncating division.
    for (size_t i = 0; i < rowLen; ++i) o[i] = uint8_t((wa * a[i] + wb * b[i]) >> 8);
  });
  return true;
}

bool TransformImage(TDIB& image, int code) {
  switch (code) {
    case kFlipHorizontal:
      return FlipHorizontal(image, image);
    case kFlipVertical:
      return FlipVertical(image, image);
    case kTurnClockwise:
      return TurnClockwise(image, image);
    case kTurnHalf:
      return TurnHalf(image, image);
    case kTurnCounterclockwise:
      return TurnCounterclockwise(image, image);
    case kTiltLeft:
      return Tilt(image, false, image);
    case kTiltRight:
      return Tilt(image, true, image);
    default:
      return false;
  }
}

// --- Seamless rotations -----------------------------------------------------

bool SeamlessRotationVector(int code, int& c, int& b) {
  static constexpr int kVectors[4][2] = {{1, 1}, {2, 1}, {3, 1}, {3, 2}};
  if (code < 0 || code >= kSeamlessRotationCount) return false;
  c = kVectors[code / 2][0];
  b = kVectors[code / 2][1];
  return true;
}

bool SeamlessRotationSize(int width, int height, int code, int& e, int& f) {
  int c, b;
  if (!SeamlessRotationVector(code, c, b)) return false;
  if (code % 2 == 0) {
    e = width;
    f = height;
    return true;
  }
  // nearbyint rounds ties to even under the default rounding mode.
  const double scale = std::sqrt(double(c * c + b * b));
  const double de = std::nearbyint(scale * width), df = std::nearbyint(scale * height);
  e = de > 2147483647.0 ? 2147483647 : int(de);
  f = df > 2147483647.0 ? 2147483647 : int(df);
  return true;
}

TSeamlessRotationCheck CheckSeamlessRotation(const TDIB& image, int code) {
  TSeamlessRotationCheck r;
  if (image.Empty() || !SeamlessRotationSize(image.Width(), image.Height(), code, r.Width, r.Height)) {
    r.NoImage = true;
    return r;
  }
  r.NotSquare = image.Width() != image.Height();
  r.TooLarge = r.Width > kMaxSeamlessRotationSide || r.Height > kMaxSeamlessRotationSide;
  return r;
}

namespace {

// One coordinate of the walk: an advance split by the number of steps n into
// a quotient and a remainder whose sum carries one unit whenever it exceeds
// n. Positions are kept modulo the source side in 1/256 pixel.
struct TAdvance {
  int64_t q, r, n, mod;
  TAdvance(int64_t advance, int64_t steps, int64_t modulo)
      : q(advance / steps), r(advance % steps), n(steps), mod(modulo) {}
};

// Column positions along the first destination row, step by step. Every
// row's column advance is a whole number of source sides (c W 256 and b H 256),
// so each later row repeats these positions, except that at its first pixel
// the remainder sum stands at exactly n without having carried: that pixel is
// one unit (1/256 pixel) short. See the caller.
std::vector<int64_t> ColumnWalk(const TAdvance& a) {
  std::vector<int64_t> pos(size_t(a.n));
  const int64_t q = a.q % a.mod;
  int64_t p = 0, sum = 0;
  for (int64_t i = 0; i < a.n; ++i) {
    pos[size_t(i)] = p;
    p += q;
    sum += a.r;
    if (sum > a.n) {
      ++p;
      sum -= a.n;
    }
    if (p >= a.mod) p -= a.mod;
  }
  return pos;
}

// Row positions down the destination, starting at start and moving by
// sign * advance per row.
std::vector<int64_t> RowWalk(const TAdvance& a, int64_t start, int sign) {
  std::vector<int64_t> pos(size_t(a.n));
  const int64_t q = a.q % a.mod;
  int64_t p = start % a.mod, sum = 0;
  for (int64_t i = 0; i < a.n; ++i) {
    pos[size_t(i)] = p;
    int64_t step = q;
    sum += a.r;
    if (sum > a.n) {
      ++step;
      sum -= a.n;
    }
    p += sign * step;
    if (p >= a.mod) p -= a.mod;
    if (p < 0) p += a.mod;
  }
  return pos;
}

// Destination tiles keep the source rows that a tile's samples touch (a
// parallelogram) in the cache. Bands of tile rows are what the threads share.
constexpr int kTileWidth = 128, kTileHeight = 32;

// The positions of the walk: per destination column (the first row's, and
// the other rows' whose first pixel is one unit short, see ColumnWalk) and
// per destination row, all below 2^31 (a side is at most 65535 pixels).
struct TRotationWalk {
  int w = 0, h = 0, e = 0, f = 0;
  std::vector<int32_t> colX, colY;          // row 0
  std::vector<int32_t> restColX, restColY;  // rows 1..F-1
  std::vector<int32_t> rowX, rowY;
  bool whole = false;  // every position a whole pixel
  const int32_t* ColX(int y) const { return y == 0 ? colX.data() : restColX.data(); }
  const int32_t* ColY(int y) const { return y == 0 ? colY.data() : restColY.data(); }
};

// One bilinear sample at (px, py) in 1/256 pixel, 0 <= px < W 256,
// 0 <= py < H 256; the right and lower neighbours wrap around.
inline void SampleBilinear(const TConstRows& in, int w, int h, int32_t px, int32_t py, uint8_t* d) {
  const int x0 = px >> 8, y0 = py >> 8;
  const uint32_t fx = uint32_t(px & 255), fy = uint32_t(py & 255);
  const int x1 = x0 + 1 == w ? 0 : x0 + 1, y1 = y0 + 1 == h ? 0 : y0 + 1;
  const uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy, w11 = fx * fy;
  const uint8_t *a = in.Row(y0) + 3 * x0, *b = in.Row(y0) + 3 * x1;
  const uint8_t *c = in.Row(y1) + 3 * x0, *g = in.Row(y1) + 3 * x1;
  for (int k = 0; k < 3; ++k) d[k] = uint8_t((w00 * a[k] + w10 * b[k] + w01 * c[k] + w11 * g[k]) >> 16);
}

// Destination pixels x0..x1-1 of row y, one at a time.
void RotateSpanScalar(const TConstRows& in, const TRotationWalk& r, int y, int x0, int x1, uint8_t* d) {
  const int32_t w256 = r.w * kSubPixel, h256 = r.h * kSubPixel;
  const int32_t *cx = r.ColX(y), *cy = r.ColY(y);
  for (int x = x0; x < x1; ++x, d += 3) {
    int32_t px = cx[x] + r.rowX[size_t(y)], py = cy[x] + r.rowY[size_t(y)];
    if (px >= w256) px -= w256;
    if (py >= h256) py -= h256;
    if (r.whole)
      CopyPixel(d, in.Row(py >> 8) + 3 * (px >> 8));
    else
      SampleBilinear(in, r.w, r.h, px, py, d);
  }
}

// Calls span(y, x0, x1) for every tile row of every tile, split over the
// threads. The walk by (c, b) covers the source n = c^2 + b^2 times: the
// destination falls into n bands of rows, and the tile at (x, y) of the
// first band samples nearly the same source as the tile at
// (x + shift[j], y + start[j]) (mod E) of band j. Those tiles follow each
// other, so that their source lines come from the cache but once from
// memory.
template <class Span>
void ForEachTileSpan(int e, int f, int c, int b, Span span) {
  const int n = c * c + b * b;
  // Moving the destination by (k b E / n, k c F / n) moves the samples by
  // whole source sides (k = 0..n-1; c is prime to n).
  std::vector<int> start(size_t(n) + 1), shift(size_t(n), 0);
  for (int j = 0; j <= n; ++j) start[size_t(j)] = int(int64_t(f) * j / n);
  for (int k = 0; k < n; ++k) shift[size_t(k * c % n)] = int(int64_t(e) * (k * b % n) / n);
  int rows = 0;
  for (int j = 0; j < n; ++j) rows = std::max(rows, start[size_t(j) + 1] - start[size_t(j)]);
  const int bands = (rows + kTileHeight - 1) / kTileHeight, columns = (e + kTileWidth - 1) / kTileWidth;
  ParallelRows(0, bands * columns, [&](int unit) {
    const int band = unit / columns, bx = unit % columns * kTileWidth, w = std::min(kTileWidth, e - bx);
    for (int j = 0; j < n; ++j) {
      const int by = start[size_t(j)] + band * kTileHeight, ey = std::min(start[size_t(j) + 1], by + kTileHeight);
      const int x0 = (bx + shift[size_t(j)]) % e, x1 = x0 + w;
      for (int y = by; y < ey; ++y) {
        span(y, x0, std::min(x1, e));
        if (x1 > e) span(y, 0, x1 - e);
      }
    }
  });
}

#ifdef TESSLY_GEOMETRY_SSSE3
// Sample positions of eight destination pixels of row y from x on: source
// column and row in whole pixels and the fractions in 1/256 pixel.
struct TSamples8 {
  __m256i x0, y0, fx, fy;
};

AVX2_FN inline TSamples8 Samples8(const TRotationWalk& r, int y, int x) {
  const int32_t w256 = r.w * kSubPixel, h256 = r.h * kSubPixel;
  const __m256i rx = _mm256_set1_epi32(r.rowX[size_t(y)]), ry = _mm256_set1_epi32(r.rowY[size_t(y)]);
  __m256i px = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.ColX(y) + x)), rx);
  __m256i py = _mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.ColY(y) + x)), ry);
  px = _mm256_sub_epi32(px, _mm256_and_si256(_mm256_cmpgt_epi32(px, _mm256_set1_epi32(w256 - 1)),
                                              _mm256_set1_epi32(w256)));
  py = _mm256_sub_epi32(py, _mm256_and_si256(_mm256_cmpgt_epi32(py, _mm256_set1_epi32(h256 - 1)),
                                              _mm256_set1_epi32(h256)));
  const __m256i m255 = _mm256_set1_epi32(255);
  return {_mm256_srli_epi32(px, 8), _mm256_srli_epi32(py, 8), _mm256_and_si256(px, m255),
          _mm256_and_si256(py, m255)};
}

// Byte offsets from the top row's start of pixel x of row y (rows of
// stride bytes, negative downwards).
AVX2_FN inline __m256i PixelOffsets(__m256i x, __m256i y, __m256i stride) {
  return _mm256_add_epi32(_mm256_mullo_epi32(y, stride), _mm256_add_epi32(x, _mm256_add_epi32(x, x)));
}

// True when a lane of x is at least limit.
AVX2_FN inline bool AnyAtLeast(__m256i x, int limit) {
  return !_mm256_testz_si256(_mm256_cmpgt_epi32(x, _mm256_set1_epi32(limit - 1)), _mm256_set1_epi32(-1));
}

// Four bytes at base + o[n] for n = 0..7.
AVX2_FN inline __m256i LoadWords8(const uint8_t* base, const int32_t* o) {
  int32_t d[8];
  for (int n = 0; n < 8; ++n) std::memcpy(&d[n], base + o[n], 4);
  return _mm256_setr_epi32(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

// Eight bytes at base + offset for the offsets o[i], o[j] | o[k], o[l].
// The offsets are written to memory and read back by the loads (callers
// keep the compiler from turning that into lane extracts, which cost more
// here), and plain loads beat vector gathers on this kind of processor.
AVX2_FN inline __m256i LoadPairs(const uint8_t* base, const int32_t* o, int i, int j, int k, int l) {
  auto q = [&](int n) {
    long long v;
    std::memcpy(&v, base + o[n], 8);
    return v;
  };
  const __m128i lo = _mm_insert_epi64(_mm_cvtsi64_si128(q(i)), q(j), 1);
  const __m128i hi = _mm_insert_epi64(_mm_cvtsi64_si128(q(k)), q(l), 1);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// Destination pixels x0..x1-1 of row y, eight at a time, straight from the
// 24-bit rows: the lanes' offsets go through memory to plain loads, which
// are faster than vector gathers here. Whole-pixel walks copy one word per
// pixel. Between pixels, one 8-byte load per source row brings a sample's
// left and right neighbours; each channel is interpolated as the sum of the
// four weighted neighbours, split exactly into a horizontal step
// ((256 - fx) a + fx b, at most 65280, one 16-bit multiply-add) and a
// vertical one ((256 - fy) top + fy bottom, below 2^24), then shifted by 16
// like the single sum. Steps whose loads would reach the last column, where
// the right neighbour wraps around, and pixels left over go one at a time.
template <bool whole>
AVX2_FN void RotateSpanAvx2(const TConstRows& in, const TRotationWalk& r, int y, int x0, int x1, uint8_t* row) {
  alignas(32) int32_t o0[8], o1[8];
  const __m256i stride = _mm256_set1_epi32(int32_t(in.stride));
  const int lastSafe = whole ? r.w - 1 : r.w - 2;  // loads of 4 or 8 bytes stay inside
  int x = x0;
  for (; x + 8 <= x1; x += 8) {
    const TSamples8 s = Samples8(r, y, x);
    if (AnyAtLeast(s.x0, lastSafe)) {
      RotateSpanScalar(in, r, y, x, x + 8, row + 3 * x);
      continue;
    }
    __m256i v;
    if (whole) {
      _mm256_store_si256(reinterpret_cast<__m256i*>(o0), PixelOffsets(s.x0, s.y0, stride));
      asm volatile("" : : : "memory");  // see LoadPairs
      v = LoadWords8(in.top, o0);
    } else {
      const __m256i y1 = _mm256_andnot_si256(_mm256_cmpeq_epi32(s.y0, _mm256_set1_epi32(r.h - 1)),
                                             _mm256_add_epi32(s.y0, _mm256_set1_epi32(1)));
      _mm256_store_si256(reinterpret_cast<__m256i*>(o0), PixelOffsets(s.x0, s.y0, stride));
      _mm256_store_si256(reinterpret_cast<__m256i*>(o1), PixelOffsets(s.x0, y1, stride));
      asm volatile("" : : : "memory");  // see LoadPairs
      // Lane halves: pixels 0, 4 | 1, 5 from the first pair of loads, and
      // 2, 6 | 3, 7 from the second, so that the packs below come out in
      // order.
      const __m256i topA = LoadPairs(in.top, o0, 0, 1, 4, 5), topB = LoadPairs(in.top, o0, 2, 3, 6, 7);
      const __m256i botA = LoadPairs(in.top, o1, 0, 1, 4, 5), botB = LoadPairs(in.top, o1, 2, 3, 6, 7);
      // Each pair's low or high 8 bytes to the words a_b b_b a_g b_g a_r b_r 0 0.
      const __m256i lowPair = _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1, 0, -1,
                                               3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
      const __m256i highPair = _mm256_setr_epi8(8, -1, 11, -1, 9, -1, 12, -1, 10, -1, 13, -1, -1, -1, -1, -1, 8,
                                                -1, 11, -1, 9, -1, 12, -1, 10, -1, 13, -1, -1, -1, -1, -1);
      // Weights per pixel: (256 - fx, fx) as two words, and fy, each spread
      // over the pixel's four channel lanes.
      const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), s.fx), _mm256_slli_epi32(s.fx, 16));
      __m256i out[4];
      for (int k = 0; k < 4; ++k) {
        // k: pixels (0, 4), (1, 5), (2, 6), (3, 7)
        const __m256i spread = _mm256_setr_epi32(k, k, k, k, k + 4, k + 4, k + 4, k + 4);
        const __m256i wk = _mm256_permutevar8x32_epi32(wx, spread), fk = _mm256_permutevar8x32_epi32(s.fy, spread);
        const __m256i& t = k < 2 ? topA : topB;
        const __m256i& b = k < 2 ? botA : botB;
        const __m256i pick = k % 2 ? highPair : lowPair;
        const __m256i top = _mm256_madd_epi16(_mm256_shuffle_epi8(t, pick), wk);
        const __m256i bottom = _mm256_madd_epi16(_mm256_shuffle_epi8(b, pick), wk);
        const __m256i sum = _mm256_add_epi32(_mm256_slli_epi32(top, 8), _mm256_mullo_epi32(_mm256_sub_epi32(bottom, top), fk));
        out[k] = _mm256_srli_epi32(sum, 16);
      }
      // Words of pixels 0 1 | 4 5 and 2 3 | 6 7, then bytes 0 1 2 3 | 4 5 6 7.
      v = _mm256_packus_epi16(_mm256_packus_epi32(out[0], out[1]), _mm256_packus_epi32(out[2], out[3]));
    }
    // The wide store runs 8 bytes past the eight pixels; only where the
    // span goes on, as this call writes them again next (beyond the span
    // they may be another thread's or written already).
    if (3 * (x + 8) + 8 <= 3 * x1)
      Store8Pixels<false>(row + 3 * x, v);
    else
      Store8Pixels<true>(row + 3 * x, v);
  }
  RotateSpanScalar(in, r, y, x, x1, row + 3 * x);
}

// GCC 12's AVX-512 intrinsics start from deliberately undefined vectors,
// which the uninitialised-use warnings report at every use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#define AVX512_FN __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")))

bool HaveAvx512() {
  static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
  return have && gInstructionLevel >= 3;
}

// Eight bytes at base + o[n] for n = i, i + 1 | i + 4, i + 5 | i + 8, i + 9 | i + 12, i + 13.
AVX512_FN inline __m512i LoadPairs16(const uint8_t* base, const int32_t* o, int i) {
  const __m256i lo = LoadPairs(base, o, i, i + 1, i + 4, i + 5);
  const __m256i hi = LoadPairs(base, o, i + 8, i + 9, i + 12, i + 13);
  return _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
}

// As RotateSpanAvx2, sixteen pixels at a time.
template <bool whole, bool prefetch>
AVX512_FN void RotateSpanAvx512(const TConstRows& in, const TRotationWalk& r, int y, int x0, int x1,
                                uint8_t* row) {
  alignas(64) int32_t o0[16], o1[16];
  const int32_t w256 = r.w * kSubPixel, h256 = r.h * kSubPixel;
  const __m512i rx = _mm512_set1_epi32(r.rowX[size_t(y)]), ry = _mm512_set1_epi32(r.rowY[size_t(y)]);
  const __m512i subW = _mm512_set1_epi32(w256), subH = _mm512_set1_epi32(h256);
  const __m512i stride = _mm512_set1_epi32(int32_t(in.stride)), m255 = _mm512_set1_epi32(255);
  const __m512i lastSafe = _mm512_set1_epi32(whole ? r.w - 1 : r.w - 2), lastRow = _mm512_set1_epi32(r.h - 1);
  const int32_t *cx = r.ColX(y), *cy = r.ColY(y);
  // Words of pixel n to bytes 3n..3n+2.
  const __m512i compress = _mm512_setr_epi32(0x04020100, 0x09080605, 0x0e0d0c0a, 0x14121110, 0x19181615,
                                             0x1e1d1c1a, 0x24222120, 0x29282625, 0x2e2d2c2a, 0x34323130,
                                             0x39383635, 0x3e3d3c3a, 0, 0, 0, 0);
  const __m512i lowPair = _mm512_broadcast_i32x4(
      _mm_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1));
  const __m512i highPair = _mm512_broadcast_i32x4(
      _mm_setr_epi8(8, -1, 11, -1, 9, -1, 12, -1, 10, -1, 13, -1, -1, -1, -1, -1));
  int x = x0;
  for (; x + 16 <= x1; x += 16) {
    __m512i px = _mm512_add_epi32(_mm512_loadu_si512(cx + x), rx);
    __m512i py = _mm512_add_epi32(_mm512_loadu_si512(cy + x), ry);
    px = _mm512_mask_sub_epi32(px, _mm512_cmpge_epi32_mask(px, subW), px, subW);
    py = _mm512_mask_sub_epi32(py, _mm512_cmpge_epi32_mask(py, subH), py, subH);
    const __m512i sx = _mm512_srli_epi32(px, 8), sy = _mm512_srli_epi32(py, 8);
    if (_mm512_cmpge_epi32_mask(sx, lastSafe)) {
      RotateSpanScalar(in, r, y, x, x + 16, row + 3 * x);
      continue;
    }
    const __m512i x3 = _mm512_add_epi32(sx, _mm512_add_epi32(sx, sx));
    _mm512_store_si512(o0, _mm512_add_epi32(_mm512_mullo_epi32(sy, stride), x3));
    // A tile row walks across many source rows, a cache line for nearly
    // every sample that the processor cannot foresee: ask for the lines of
    // the same row of the next tile, which comes after this tile's rows.
    if (prefetch && x + kTileWidth + 16 <= r.e) {
      __m512i qx = _mm512_add_epi32(_mm512_loadu_si512(cx + x + kTileWidth), rx);
      __m512i qy = _mm512_add_epi32(_mm512_loadu_si512(cy + x + kTileWidth), ry);
      qx = _mm512_srli_epi32(_mm512_mask_sub_epi32(qx, _mm512_cmpge_epi32_mask(qx, subW), qx, subW), 8);
      qy = _mm512_srli_epi32(_mm512_mask_sub_epi32(qy, _mm512_cmpge_epi32_mask(qy, subH), qy, subH), 8);
      _mm512_store_si512(o1, _mm512_add_epi32(_mm512_mullo_epi32(qy, stride),
                                              _mm512_add_epi32(qx, _mm512_add_epi32(qx, qx))));
      asm volatile("" : : : "memory");  // see LoadPairs
      for (int n = 0; n < 16; ++n) _mm_prefetch(reinterpret_cast<const char*>(in.top + o1[n]), _MM_HINT_T0);
    }
    __m512i v;
    if (whole) {
      asm volatile("" : : : "memory");  // the loads below take their offsets from memory, not by extracts
      v = _mm512_inserti64x4(_mm512_castsi256_si512(LoadWords8(in.top, o0)), LoadWords8(in.top, o0 + 8), 1);
    } else {
      const __m512i y1 = _mm512_maskz_add_epi32(_mm512_cmpneq_epi32_mask(sy, lastRow), sy, _mm512_set1_epi32(1));
      _mm512_store_si512(o1, _mm512_add_epi32(_mm512_mullo_epi32(y1, stride), x3));
      asm volatile("" : : : "memory");  // see LoadPairs
      const __m512i topA = LoadPairs16(in.top, o0, 0), topB = LoadPairs16(in.top, o0, 2);
      const __m512i botA = LoadPairs16(in.top, o1, 0), botB = LoadPairs16(in.top, o1, 2);
      const __m512i fx = _mm512_and_si512(px, m255), fy = _mm512_and_si512(py, m255);
      const __m512i wx = _mm512_or_si512(_mm512_sub_epi32(_mm512_set1_epi32(256), fx), _mm512_slli_epi32(fx, 16));
      __m512i out[4];
      for (int k = 0; k < 4; ++k) {
        // k: pixels k, k + 4, k + 8, k + 12, one to a 128-bit lane
        const __m512i spread = _mm512_setr_epi32(k, k, k, k, k + 4, k + 4, k + 4, k + 4, k + 8, k + 8, k + 8,
                                                 k + 8, k + 12, k + 12, k + 12, k + 12);
        const __m512i wk = _mm512_permutexvar_epi32(spread, wx), fk = _mm512_permutexvar_epi32(spread, fy);
        const __m512i& t = k < 2 ? topA : topB;
        const __m512i& b = k < 2 ? botA : botB;
        const __m512i pick = k % 2 ? highPair : lowPair;
        const __m512i top = _mm512_madd_epi16(_mm512_shuffle_epi8(t, pick), wk);
        const __m512i bottom = _mm512_madd_epi16(_mm512_shuffle_epi8(b, pick), wk);
        const __m512i sum =
            _mm512_add_epi32(_mm512_slli_epi32(top, 8), _mm512_mullo_epi32(_mm512_sub_epi32(bottom, top), fk));
        out[k] = _mm512_srli_epi32(sum, 16);
      }
      v = _mm512_packus_epi16(_mm512_packus_epi32(out[0], out[1]), _mm512_packus_epi32(out[2], out[3]));
    }
    v = _mm512_permutexvar_epi8(compress, v);
    // 64 bytes where the span goes on past the 48 (see RotateSpanAvx2);
    // exactly 48 at its end.
    if (3 * (x + 16) + 16 <= 3 * x1)
      _mm512_storeu_si512(row + 3 * x, v);
    else
      _mm512_mask_storeu_epi8(row + 3 * x, (__mmask64(1) << 48) - 1, v);
  }
  RotateSpanAvx2<whole>(in, r, y, x, x1, row);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

}  // namespace

bool SeamlessRotate(const TDIB& source, int code, TDIB& result) {
  int c, b, e, f;
  if (!SeamlessRotationVector(code, c, b)) return false;
  TDIB src;
  if (!SourceOf(source, src)) return false;
  const int w = src.Width(), h = src.Height();
  if (!SeamlessRotationSize(w, h, code, e, f) || e <= 0 || f <= 0) return false;
  const int64_t w256 = int64_t(w) * kSubPixel, h256 = int64_t(h) * kSubPixel;
  // Advances across one destination row (split by E) and down (split by F).
  const TAdvance xc(c * w256, e, w256), yc(b * h256, e, h256);
  const TAdvance xr(b * w256, f, w256), yr(c * h256, f, h256);
  TRotationWalk walk;
  walk.w = w, walk.h = h, walk.e = e, walk.f = f;
  auto narrow = [](const std::vector<int64_t>& v) { return std::vector<int32_t>(v.begin(), v.end()); };
  walk.colX = narrow(ColumnWalk(xc));
  walk.colY = narrow(ColumnWalk(yc));
  walk.rowX = narrow(RowWalk(xr, b * w256, -1));
  walk.rowY = narrow(RowWalk(yr, 0, +1));
  // First pixel of every row after the first (see ColumnWalk).
  walk.restColX = walk.colX;
  walk.restColY = walk.colY;
  if (xc.r > 0) walk.restColX[0] = int32_t((walk.colX[0] + w256 - 1) % w256);
  if (yc.r > 0) walk.restColY[0] = int32_t((walk.colY[0] + h256 - 1) % h256);
  auto whole = [](const std::vector<int32_t>& v) {
    return std::all_of(v.begin(), v.end(), [](int32_t p) { return p % kSubPixel == 0; });
  };
  walk.whole = whole(walk.colX) && whole(walk.restColX) && whole(walk.colY) && whole(walk.restColY) &&
               whole(walk.rowX) && whole(walk.rowY);

  const TConstRows in = ConstRowsOf(src);
  const TRows out = PrepareResult(result, e, f);
#ifdef TESSLY_GEOMETRY_SSSE3
  // Lane offsets are 32-bit.
  const uint64_t sourceBytes = uint64_t(src.RowBytes()) * uint64_t(h);
  if (HaveAvx512() && sourceBytes < (uint64_t(1) << 31)) {
    auto run = [&](auto whole, auto prefetch) {
      ForEachTileSpan(e, f, c, b, [&](int y, int x0, int x1) {
        RotateSpanAvx512<whole.value, prefetch.value>(in, walk, y, x0, x1, out.Row(y));
      });
    };
    // Prefetching pays off once the source outgrows the second-level cache.
    const bool large = sourceBytes > (uint64_t(2) << 20);
    using Yes = std::true_type;
    using No = std::false_type;
    if (walk.whole)
      large ? run(Yes(), Yes()) : run(Yes(), No());
    else
      large ? run(No(), Yes()) : run(No(), No());
    return true;
  }
  if (HaveAvx2() && sourceBytes < (uint64_t(1) << 31)) {
    if (walk.whole)
      ForEachTileSpan(e, f, c, b, [&](int y, int x0, int x1) { RotateSpanAvx2<true>(in, walk, y, x0, x1, out.Row(y)); });
    else
      ForEachTileSpan(e, f, c, b, [&](int y, int x0, int x1) { RotateSpanAvx2<false>(in, walk, y, x0, x1, out.Row(y)); });
    return true;
  }
#endif
  ForEachTileSpan(e, f, c, b, [&](int y, int x0, int x1) { RotateSpanScalar(in, walk, y, x0, x1, out.Row(y) + 3 * x0); });
  return true;
}

// --- Caleidoscope -----------------------------------------------------------

bool Caleidoscope(const TDIB& source, TDIB& result) {
  TDIB src;
  if (!SourceOf(source, src)) return false;
  const int w = src.Width(), h = src.Height();
  const TConstRows in = ConstRowsOf(src);
  const TRows out = PrepareResult(result, 2 * w, 2 * h);
  const size_t half = size_t(3) * w;
  ParallelRows(0, h, [&](int y) {
    uint8_t* d = out.Row(y);
    std::memcpy(d, in.Row(y), half);
    ReversePixelRow(d + half, in.Row(y), w);
    std::memcpy(out.Row(2 * h - 1 - y), d, 2 * half);
  });
  return true;
}
