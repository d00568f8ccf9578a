#include "tools/seamless/fade.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/parallel.h"
#include "tools/seamless/geometry.h"

bool FadeAllowAvx2 = true;

bool ComputeFadeSizes(int w, int h, FadeParams& p, FadeSizes& s) {
  if (w <= 0 || h <= 0) return false;
  int a, b;
  if (p.StaticArea) {
    // A band picked in the far half counts from the far edge.
    if (w / 2 < p.FadeWidth) p.FadeWidth = w - p.FadeWidth;
    p.FadeWidth = std::clamp(p.FadeWidth, 0, w / 2);
    if (h / 2 < p.FadeHeight) p.FadeHeight = h - p.FadeHeight;
    p.FadeHeight = std::clamp(p.FadeHeight, 0, h / 2);
    a = w - p.FadeWidth;
    b = h - p.FadeHeight;
  } else {
    a = (w + 1) / 2;
    b = (h + 1) / 2;
  }
  if (!p.FadeX) a = w;
  if (!p.FadeY) b = h;
  s.TileWidth = a;
  s.TileHeight = b;
  s.OutputWidth = p.MirrorX ? 2 * a : a;
  s.OutputHeight = p.MirrorY ? 2 * b : b;
  return true;
}

namespace {

// The row kernels are inlined into one body that is compiled twice, for the
// baseline instruction set and for AVX2 (chosen at run time); the integer
// results are the same either way.
#define FADE_INLINE [[gnu::always_inline]] inline

// For pictures whose bands are so large that 255 * gx * gy reaches 2^31.
struct TPlainDivider {
  uint64_t D;
  explicit TPlainDivider(uint64_t d) : D(d) {}
  uint64_t operator()(uint64_t n) const { return n / D; }
};

// Where an output column (or row) u takes its pixels from: a blend of the
// near and the far source with weights summing to the band size g, or one
// pure source (Near, weight g, far weight 0).
struct TAxisSource {
  int Near = 0, WNear = 0, Far = 0, WFar = 0;
  bool Pure = true;
};

TAxisSource AxisSourceAt(int u, int n, int a, int g, bool mirror) {
  if (u < g) return {u, u, mirror ? g - 1 - u : a + u, g - u, false};
  if (u < a) return {u, g, u, 0, true};
  const int d = u - a;
  if (d < g) return {n - 1 - d, d, a + d, g - d, false};
  return {n - 1 - d, g, n - 1 - d, 0, true};
}

template <typename T, typename Acc, typename Div>
FADE_INLINE void BlendSpan(uint8_t* out, const T* nearp, const T* farp, const Acc* wn, const Acc* wf,
                           int count, const Div& div) {
  for (int i = 0; i < count; ++i) out[i] = uint8_t(div(Acc(wn[i] * nearp[i] + wf[i] * farp[i])));
}

template <typename T, typename Div>
FADE_INLINE void DivideSpan(uint8_t* out, const T* src, int count, const Div& div) {
  for (int i = 0; i < count; ++i) out[i] = uint8_t(div(src[i]));
}

template <typename T, typename Div>
FADE_INLINE void ReversePixels(const T* line, int w, T* rev, const Div&) {
  for (int x = 0; x < w; ++x) {
    const T* s = line + 3 * (w - 1 - x);
    rev[3 * x] = s[0];
    rev[3 * x + 1] = s[1];
    rev[3 * x + 2] = s[2];
  }
}

// Crop rows reverse through the flip's vectorised row kernel.
template <typename Div>
FADE_INLINE void ReversePixels(const uint8_t* line, int w, uint8_t* rev, const Div&) {
  ReversePixelRow(rev, line, w);
}

// One output row from a source line of w pixels (a crop row, or the unscaled
// blend of two crop rows). Pure columns go through pureOp, blended ones are
// divided by blendDiv.
template <typename T, typename Acc, typename Div, typename PureOp>
FADE_INLINE void ComposeRow(uint8_t* out, const T* line, T* rev, int w, int a, int gx, bool mirror,
                            const Acc* wn, const Acc* wf, const Div& blendDiv, PureOp pureOp) {
  if (mirror) ReversePixels(line, w, rev, blendDiv);
  const int g3 = 3 * gx, pure3 = 3 * (a - gx);
  // Unmirrored the far column of u is a + u; mirrored gx - 1 - u, which is
  // pixel w - gx + u of the reversed line.
  BlendSpan(out, line, mirror ? rev + 3 * (w - gx) : line + 3 * a, wn, wf, g3, blendDiv);
  pureOp(out + g3, line + g3, pure3);
  if (!mirror) return;
  uint8_t* second = out + 3 * a;
  BlendSpan(second, rev, line + 3 * a, wn, wf, g3, blendDiv);
  pureOp(second + g3, rev + g3, pure3);
}

template <typename Acc, typename Div>
FADE_INLINE void VerticalBlend(Acc* v, const uint8_t* sn, const uint8_t* sf, Acc wny, Acc wfy, int n,
                               const Div&) {
  for (int i = 0; i < n; ++i) v[i] = wny * sn[i] + wfy * sf[i];
}

// Hand-written AVX2 kernels for the common case (sums below 2^31): the
// multiply-and-shift division of TExactDivider done as a high-half multiply.
struct TAvxDivider : TExactDivider {
  using TExactDivider::TExactDivider;
};

__attribute__((target("avx2"))) inline __m256i DivideAvx2(__m256i n, __m256i m, __m128i shift) {
  const __m256i even = _mm256_mul_epu32(n, m);
  const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(n, 32), m);
  const __m256i high = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
  return _mm256_srl_epi32(high, shift);
}

__attribute__((target("avx2"))) inline __m256i BlendDivideAvx2(const uint32_t* wn, const uint32_t* nearp,
                                                               const uint32_t* wf, const uint32_t* farp,
                                                               __m256i m, __m128i shift) {
  const __m256i a =
      _mm256_mullo_epi32(_mm256_loadu_si256((const __m256i*)wn), _mm256_loadu_si256((const __m256i*)nearp));
  const __m256i b =
      _mm256_mullo_epi32(_mm256_loadu_si256((const __m256i*)wf), _mm256_loadu_si256((const __m256i*)farp));
  return DivideAvx2(_mm256_add_epi32(a, b), m, shift);
}

// 32 results (each below 256) in four registers to 32 bytes in order.
__attribute__((target("avx2"))) inline void StoreBytesAvx2(uint8_t* out, __m256i q0, __m256i q1, __m256i q2,
                                                           __m256i q3) {
  const __m256i w01 = _mm256_packus_epi32(q0, q1), w23 = _mm256_packus_epi32(q2, q3);
  const __m256i b = _mm256_packus_epi16(w01, w23);
  _mm256_storeu_si256((__m256i*)out,
                      _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

__attribute__((target("avx2"))) void BlendSpan(uint8_t* out, const uint32_t* nearp, const uint32_t* farp,
                                               const uint32_t* wn, const uint32_t* wf, int count,
                                               const TAvxDivider& div) {
  int i = 0;
  if (div.Shift >= 32) {
    const __m256i m = _mm256_set1_epi64x(int64_t(div.M));
    const __m128i shift = _mm_cvtsi32_si128(div.Shift - 32);
#define FADE_ONE(k) BlendDivideAvx2(wn + (k), nearp + (k), wf + (k), farp + (k), m, shift)
    for (; i + 32 <= count; i += 32)
      StoreBytesAvx2(out + i, FADE_ONE(i), FADE_ONE(i + 8), FADE_ONE(i + 16), FADE_ONE(i + 24));
#undef FADE_ONE
  }
  for (; i < count; ++i) out[i] = uint8_t(div(uint64_t(wn[i]) * nearp[i] + uint64_t(wf[i]) * farp[i]));
}

__attribute__((target("avx2"))) inline __m256i BlendBytesDivideAvx2(const uint32_t* wn, const uint8_t* nearp,
                                                                    const uint32_t* wf, const uint8_t* farp,
                                                                    __m256i m, __m128i shift) {
  const __m256i n8 = _mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i*)nearp));
  const __m256i f8 = _mm256_cvtepu8_epi32(_mm_loadl_epi64((const __m128i*)farp));
  const __m256i a = _mm256_mullo_epi32(_mm256_loadu_si256((const __m256i*)wn), n8);
  const __m256i b = _mm256_mullo_epi32(_mm256_loadu_si256((const __m256i*)wf), f8);
  return DivideAvx2(_mm256_add_epi32(a, b), m, shift);
}

// The same for rows outside the vertical band, straight from the bytes.
__attribute__((target("avx2"))) void BlendSpan(uint8_t* out, const uint8_t* nearp, const uint8_t* farp,
                                               const uint32_t* wn, const uint32_t* wf, int count,
                                               const TAvxDivider& div) {
  int i = 0;
  if (div.Shift >= 32) {
    const __m256i m = _mm256_set1_epi64x(int64_t(div.M));
    const __m128i shift = _mm_cvtsi32_si128(div.Shift - 32);
#define FADE_ONE(k) BlendBytesDivideAvx2(wn + (k), nearp + (k), wf + (k), farp + (k), m, shift)
    for (; i + 32 <= count; i += 32)
      StoreBytesAvx2(out + i, FADE_ONE(i), FADE_ONE(i + 8), FADE_ONE(i + 16), FADE_ONE(i + 24));
#undef FADE_ONE
  }
  for (; i < count; ++i) out[i] = uint8_t(div(uint64_t(wn[i]) * nearp[i] + uint64_t(wf[i]) * farp[i]));
}

__attribute__((target("avx2"))) void DivideSpan(uint8_t* out, const uint32_t* src, int count,
                                                const TAvxDivider& div) {
  int i = 0;
  if (div.Shift >= 32) {
    const __m256i m = _mm256_set1_epi64x(int64_t(div.M));
    const __m128i shift = _mm_cvtsi32_si128(div.Shift - 32);
#define FADE_ONE(k) DivideAvx2(_mm256_loadu_si256((const __m256i*)(src + (k))), m, shift)
    for (; i + 32 <= count; i += 32)
      StoreBytesAvx2(out + i, FADE_ONE(i), FADE_ONE(i + 8), FADE_ONE(i + 16), FADE_ONE(i + 24));
#undef FADE_ONE
  }
  for (; i < count; ++i) out[i] = uint8_t(div(src[i]));
}

// v = wny * sn + wfy * sf as one multiply-add of 16-bit pairs (weights and
// bytes fit 16 bits; the sums fit 32).
__attribute__((target("avx2"))) void VerticalBlend(uint32_t* v, const uint8_t* sn, const uint8_t* sf,
                                                   uint32_t wny, uint32_t wfy, int n, const TAvxDivider&) {
  int i = 0;
  if (wny < 32768 && wfy < 32768) {
    const __m256i w = _mm256_set1_epi32(int32_t(wny | (wfy << 16)));
    for (; i + 16 <= n; i += 16) {
      const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i*)(sn + i)));
      const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i*)(sf + i)));
      const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w);
      const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w);
      _mm256_storeu_si256((__m256i*)(v + i), _mm256_permute2x128_si256(lo, hi, 0x20));
      _mm256_storeu_si256((__m256i*)(v + i + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
  }
  for (; i < n; ++i) v[i] = wny * sn[i] + wfy * sf[i];
}

// Pixels (three words each) in reverse order, eight pixels per step.
__attribute__((target("avx2"))) void ReversePixels(const uint32_t* line, int w, uint32_t* rev,
                                                   const TAvxDivider&) {
  const __m256i i0a = _mm256_setr_epi32(5, 6, 7, 2, 3, 4, 0, 0),
                i0b = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 7, 0);
  const __m256i i1a = _mm256_setr_epi32(1, 0, 0, 0, 0, 0, 0, 0),
                i1b = _mm256_setr_epi32(0, 4, 5, 6, 1, 2, 3, 0);
  const __m256i i1c = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 6);
  const __m256i i2a = _mm256_setr_epi32(7, 0, 3, 4, 5, 0, 1, 2),
                i2b = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0);
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    const uint32_t* s = line + 3 * size_t(w - 8 - x);
    const __m256i in0 = _mm256_loadu_si256((const __m256i*)s);
    const __m256i in1 = _mm256_loadu_si256((const __m256i*)(s + 8));
    const __m256i in2 = _mm256_loadu_si256((const __m256i*)(s + 16));
    const __m256i o0 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(in2, i0a),
                                          _mm256_permutevar8x32_epi32(in1, i0b), 0x40);
    const __m256i o1 = _mm256_blend_epi32(_mm256_blend_epi32(_mm256_permutevar8x32_epi32(in1, i1b),
                                                             _mm256_permutevar8x32_epi32(in2, i1a), 0x01),
                                          _mm256_permutevar8x32_epi32(in0, i1c), 0x80);
    const __m256i o2 = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(in0, i2a),
                                          _mm256_permutevar8x32_epi32(in1, i2b), 0x02);
    uint32_t* d = rev + 3 * size_t(x);
    _mm256_storeu_si256((__m256i*)d, o0);
    _mm256_storeu_si256((__m256i*)(d + 8), o1);
    _mm256_storeu_si256((__m256i*)(d + 16), o2);
  }
  for (; x < w; ++x) {
    const uint32_t* s = line + 3 * size_t(w - 1 - x);
    rev[3 * x] = s[0], rev[3 * x + 1] = s[1], rev[3 * x + 2] = s[2];
  }
}

struct TFadeJob {
  const TDIB* Src;
  int Left, Top, W, H, A, B, Gx, Gy, OutW, OutH;
  bool MirrorX, MirrorY;
};

template <typename Acc, typename Div>
struct TDivideSpan {
  const Div* D;
  FADE_INLINE void operator()(uint8_t* o, const Acc* s, int n) const { DivideSpan(o, s, n, *D); }
};
struct TCopySpan {
  FADE_INLINE void operator()(uint8_t* o, const uint8_t* s, int n) const { std::memcpy(o, s, size_t(n)); }
};

// Output rows counted from the bottom, k0 <= k < k1 (output row OutH - 1 - k).
template <typename Acc, typename Div>
FADE_INLINE void RunFadeBody(const TFadeJob& j, TDIB& result, int k0, int k1) {
  const uint64_t gxe = std::max(j.Gx, 1), gye = std::max(j.Gy, 1);
  const Div divX(gxe), divY(gye), divXY(gxe * gye);
  // Per-channel column weights of the blended columns: near d, far gx - d.
  std::vector<Acc> wn(size_t(3) * j.Gx), wf(size_t(3) * j.Gx);
  for (int d = 0; d < j.Gx; ++d)
    for (int k = 0; k < 3; ++k) {
      wn[3 * d + k] = Acc(d);
      wf[3 * d + k] = Acc(j.Gx - d);
    }
  const size_t line3 = size_t(3) * j.W;
  std::vector<Acc> vertical(line3), verticalRev(j.MirrorX ? line3 : 0);
  std::vector<uint8_t> rowRev(j.MirrorX ? line3 : 0);
  const uint8_t* top = j.Src->ConstScanLine(0) + 3 * size_t(j.Left);
  const ptrdiff_t stride = j.Src->Height() > 1 ? j.Src->ConstScanLine(1) - j.Src->ConstScanLine(0) : 0;
  auto cropRow = [=](int r) { return top + (j.Top + r) * stride; };
  const TCopySpan copy;
  const TDivideSpan<Acc, Div> divideByGy{&divY};

  // Rows are stored bottom-up; producing the bottom row first walks memory
  // upwards, which the hardware prefetcher follows best.
  for (int k = k0; k < k1; ++k) {
    const int v = j.OutH - 1 - k;
    const TAxisSource rs = AxisSourceAt(v, j.H, j.B, j.Gy, j.MirrorY);
    uint8_t* out = result.ScanLine(v);
    if (rs.Pure) {
      ComposeRow(out, cropRow(rs.Near), rowRev.data(), j.W, j.A, j.Gx, j.MirrorX, wn.data(), wf.data(), divX,
                 copy);
    } else {
      const uint8_t* sn = cropRow(rs.Near);
      const uint8_t* sf = cropRow(rs.Far);
      const Acc wny = Acc(rs.WNear), wfy = Acc(rs.WFar);
      Acc* vl = vertical.data();
      VerticalBlend(vl, sn, sf, wny, wfy, int(line3), divXY);
      ComposeRow(out, (const Acc*)vl, verticalRev.data(), j.W, j.A, j.Gx, j.MirrorX, wn.data(), wf.data(),
                 divXY, divideByGy);
    }
  }
}

void RunFadeFast(const TFadeJob& j, TDIB& result, int k0, int k1) {
  RunFadeBody<uint32_t, TExactDivider>(j, result, k0, k1);
}
__attribute__((target("avx2"))) void RunFadeFastAvx2(const TFadeJob& j, TDIB& result, int k0, int k1) {
  RunFadeBody<uint32_t, TAvxDivider>(j, result, k0, k1);
}
void RunFadeWide(const TFadeJob& j, TDIB& result, int k0, int k1) {
  RunFadeBody<uint64_t, TPlainDivider>(j, result, k0, k1);
}

// Runs the rows in groups of eight on the worker threads (each group with
// its own line buffers). Progress comes from the calling thread between
// bands of groups and reports, in order, what a single pass reports after
// every row whose index is a multiple of 8: (k + 1) / OutH.
void RunFade(void (*rows)(const TFadeJob&, TDIB&, int, int), const TFadeJob& j, TDIB& result,
             const ProgressFn& progress) {
  constexpr int kGroup = 8;
  const int groups = (j.OutH + kGroup - 1) / kGroup;
  auto group = [&](int g) { rows(j, result, g * kGroup, std::min(j.OutH, (g + 1) * kGroup)); };
  if (!progress) {
    ParallelRows(0, groups, group);
    return;
  }
  const int band = std::max(2 * kMinParallelRows, (groups + 31) / 32);
  for (int g0 = 0; g0 < groups; g0 += band) {
    const int g1 = std::min(groups, g0 + band);
    ParallelRows(g0, g1, group);
    for (int g = g0; g < g1; ++g) progress(double(g * kGroup + 1) / j.OutH);
  }
}

}  // namespace

bool ComputeFade(const TDIB& source, const TRect& crop, FadeParams& p, TDIB& result,
                 const ProgressFn& progress) {
  if (source.Empty()) return false;
  TRect c{std::max(crop.Left, 0), std::max(crop.Top, 0), std::min(crop.Right, source.Width()),
          std::min(crop.Bottom, source.Height())};
  FadeSizes s;
  if (!ComputeFadeSizes(c.Width(), c.Height(), p, s)) return false;
  if (s.TileWidth <= 1 || s.TileHeight <= 1) return false;

  TDIB src(source);  // keeps the pixels alive when result is source
  if (src.BitCount() != 24) {
    src.MakeUnique();
    src.SetBitCount(24);
  }
  // A result sharing pixels would be copied on the first write only to be
  // overwritten; give it fresh pixels instead.
  if (result.IsShared()) result.Assign(nullptr);
  result.SetSize(s.OutputWidth, s.OutputHeight, 24);
  if (progress) progress(0);

  const TFadeJob job{&src,
                     c.Left,
                     c.Top,
                     c.Width(),
                     c.Height(),
                     s.TileWidth,
                     s.TileHeight,
                     c.Width() - s.TileWidth,
                     c.Height() - s.TileHeight,
                     s.OutputWidth,
                     s.OutputHeight,
                     p.MirrorX,
                     p.MirrorY};
  const uint64_t maxSum = uint64_t(255) * std::max(job.Gx, 1) * std::max(job.Gy, 1);
  if (maxSum >= (uint64_t(1) << 31))
    RunFade(RunFadeWide, job, result, progress);
  else if (FadeAllowAvx2 && __builtin_cpu_supports("avx2"))
    RunFade(RunFadeFastAvx2, job, result, progress);
  else
    RunFade(RunFadeFast, job, result, progress);
  if (progress) progress(1);
  return true;
}
