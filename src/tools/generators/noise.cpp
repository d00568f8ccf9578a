#include "tools/generators/noise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "common/parallel.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

uint16_t NoiseHash(int32_t x, int32_t y) {
  // 16-bit arithmetic: every step is reduced to 16 bits; uint32_t keeps the
  // products free of signed overflow.
  const uint32_t c = (uint32_t(x) + 57u * uint32_t(y)) & 0xFFFFu;
  const uint32_t cube = (((c * c) & 0xFFFFu) * c) & 0xFFFFu;
  const uint32_t inner = (cube * 15731u + 2789u) & 0xFFFFu;
  return uint16_t(c * inner - 8947u);
}

const uint16_t* CosineInterpolationTable() {
  static const std::array<uint16_t, 4097> table = [] {
    std::array<uint16_t, 4097> t{};
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int i = 0; i <= 4096; ++i)
      t[size_t(i)] = uint16_t(std::nearbyint((1.0L - std::cos(i * pi / 4096.0L)) * 2048.0L));
    return t;
  }();
  return table.data();
}

float NoisePower(float base, float exponent) {
  return float(std::exp(static_cast<long double>(exponent) * std::log(static_cast<long double>(base))));
}

void TNoiseBuffer::SetSize(int width, int height) {
  if (width < 0 || height < 0) throw std::invalid_argument("noise size must not be negative");
  Width = width;
  Height = height;
  Values.assign(size_t(width) * size_t(height), uint16_t(32768));
}

namespace {

constexpr int kCosineShift = 12;  // interpolation positions in 1/4096 of a cell

// One octave, interpolated along the rows: Rows[j][x] is lattice row j
// interpolated between the cells that column x falls between, less 32768.
// The vertical step then needs one interpolation per pixel; the horizontal
// one is done first, as the pixel formula does it, so the values are the
// same. Lattice values lie in 32768 +- 128 * 127, so the offsets fit 16
// signed bits, and with them (4096 - w) u + w v = (4096 - w) u' + w v' +
// 4096 * 32768: the interpolation becomes one multiply-add of 16-bit pairs.
struct TOctave {
  int Cells = 0;
  std::vector<int16_t> Rows;  // Cells x width
};

TOctave PrepareOctave(int f, int a, float p, int seedX, int seedY, int width) {
  TOctave o;
  const int g = 1 << f;
  o.Cells = g;
  const long double weight = 127.0L * static_cast<long double>(NoisePower(p, float(f - a)));
  const int32_t amplitude = int32_t(std::nearbyint(weight));
  std::vector<uint16_t> lattice(size_t(g) * size_t(g));
  const int32_t x0 = int32_t(uint32_t(seedX) << f), y0 = int32_t(uint32_t(seedY) << f);
  for (int j = 0; j < g; ++j)
    for (int i = 0; i < g; ++i) {
      const int32_t h =
          int32_t(NoiseHash(int32_t(uint32_t(x0) + uint32_t(i)), int32_t(uint32_t(y0) + uint32_t(j))));
      lattice[size_t(j) * size_t(g) + size_t(i)] = uint16_t((amplitude * (h - 32768) + 8388608) >> 8);
    }
  // Per column: the two cells and the position between them.
  std::vector<int> i0(static_cast<size_t>(width)), i1(i0.size()), tx(i0.size());
  for (int x = 0; x < width; ++x) {
    i0[size_t(x)] = int((int64_t(x) << f) / width);
    i1[size_t(x)] = i0[size_t(x)] + 1 == g ? 0 : i0[size_t(x)] + 1;
    tx[size_t(x)] = int(((int64_t(x) << (f + kCosineShift)) / width) & 4095);
  }
  o.Rows.resize(size_t(g) * size_t(width));
  ParallelRows(0, g, [&](int j) {
    const uint16_t* l = lattice.data() + size_t(j) * size_t(g);
    int16_t* r = o.Rows.data() + size_t(j) * size_t(width);
    for (int x = 0; x < width; ++x)
      r[x] = int16_t(CosineLerp(l[i0[size_t(x)]], l[i1[size_t(x)]], tx[size_t(x)]) - 32768);
  });
  return o;
}

// Adds one octave's row (between the interpolated lattice rows top and
// bottom at the vertical weight w of the cosine table) to a buffer row:
// clamped to 0..65535, or times k folding around 65536.
void AddOctaveRow(uint16_t* out, const int16_t* top, const int16_t* bottom, int w, bool clamped, int k,
                  int n) {
  const int w0 = 4096 - w;
  int x = 0;
#ifdef __SSE2__
  const __m128i weights = _mm_set1_epi32(int(uint32_t(uint16_t(w0)) | uint32_t(uint16_t(w)) << 16));
  const __m128i factor = _mm_set1_epi16(int16_t(k)), zero = _mm_setzero_si128();
  for (; x + 8 <= n; x += 8) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x));
    // v - 32768 = ((4096 - w) t' + w b') >> 12, arithmetic.
    const __m128i lo = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t, b), weights), kCosineShift);
    const __m128i hi = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(t, b), weights), kCosineShift);
    const __m128i v = _mm_packs_epi32(lo, hi);
    __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
    if (clamped) {
      // Saturating unsigned steps up or down clamp to 0..65535 exactly.
      o = _mm_subs_epu16(_mm_adds_epu16(o, _mm_max_epi16(v, zero)),
                         _mm_max_epi16(_mm_sub_epi16(zero, v), zero));
    } else {
      o = _mm_add_epi16(o, _mm_mullo_epi16(v, factor));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), o);
  }
#endif
  for (; x < n; ++x) {
    const int v = (w0 * top[x] + w * bottom[x]) >> kCosineShift;  // v - 32768
    if (clamped) {
      const int s = int(out[x]) + v;
      out[x] = uint16_t(s < 0 ? 0 : (s > 65535 ? 65535 : s));
    } else {
      out[x] = uint16_t(out[x] + uint16_t(int16_t(v) * k));
    }
  }
}

}  // namespace

void GenerateNoise(TNoiseBuffer& buffer, int a, int b, bool clamped, int k, int seedY, int seedX, float p,
                   const ProgressFn& progress) {
  if (a < kNoiseMinOctave || b > kNoiseMaxOctave || a > b)
    throw std::invalid_argument("noise octaves must lie in 1..8 with first <= last");
  if (progress) progress(0.0);
  const int w = buffer.Width, h = buffer.Height;
  if (w < 0 || h < 0) throw std::invalid_argument("noise size must not be negative");
  buffer.Values.resize(size_t(w) * size_t(h));  // every row starts at 32768 below
  if (w == 0 || h == 0) {
    if (progress) progress(1.0);
    return;
  }
  std::vector<TOctave> octaves;
  for (int f = a; f <= b; ++f) octaves.push_back(PrepareOctave(f, a, p, seedX, seedY, w));
  const int factor = int(int16_t(k));
  const uint16_t* cosine = CosineInterpolationTable();
  // Octaves are summed row by row in their order, so each row stays in the
  // cache; the clamping after every octave keeps the same sequence.
  ParallelRowsWithProgress(0, h, progress, [&](int y) {
    uint16_t* out = buffer.Values.data() + size_t(y) * size_t(w);
    std::fill(out, out + w, uint16_t(32768));
    for (int f = a; f <= b; ++f) {
      const TOctave& o = octaves[size_t(f - a)];
      const int j0 = int((int64_t(y) << f) / h);
      const int j1 = j0 + 1 == o.Cells ? 0 : j0 + 1;
      const int ty = int(((int64_t(y) << (f + kCosineShift)) / h) & 4095);
      const int16_t* top = o.Rows.data() + size_t(j0) * size_t(w);
      const int16_t* bottom = o.Rows.data() + size_t(j1) * size_t(w);
      AddOctaveRow(out, top, bottom, cosine[ty], clamped, factor, w);
    }
  });
  if (progress) progress(1.0);
}
