#include "tools/seamless/fade.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
void BlendSpan(uint8_t* out, const T* nearp, const T* farp, const Acc* wn, const Acc* wf, int count,
               const Div& div) {
  for (int i = 0; i < count; ++i) out[i] = uint8_t(div(Acc(wn[i] * nearp[i] + wf[i] * farp[i])));
}

template <typename T, typename Div>
void DivideSpan(uint8_t* out, const T* src, int count, const Div& div) {
  for (int i = 0; i < count; ++i) out[i] = uint8_t(div(src[i]));
}

template <typename T>
void ReversePixels(const T* line, int w, T* rev) {
  for (int x = 0; x < w; ++x) {
    const T* s = line + 3 * (w - 1 - x);
    rev[3 * x] = s[0];
    rev[3 * x + 1] = s[1];
    rev[3 * x + 2] = s[2];
  }
}

// One output row from a source line of w pixels (a crop row, or the unscaled
// blend of two crop rows). Pure columns go through pureOp, blended ones are
// divided by blendDiv.
template <typename T, typename Acc, typename Div, typename PureOp>
void ComposeRow(uint8_t* out, const T* line, T* rev, int w, int a, int gx, bool mirror, const Acc* wn,
                const Acc* wf, const Div& blendDiv, PureOp pureOp) {
  if (mirror) ReversePixels(line, w, rev);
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

struct TFadeJob {
  const TDIB* Src;
  int Left, Top, W, H, A, B, Gx, Gy, OutW, OutH;
  bool MirrorX, MirrorY;
};

template <typename Acc, typename Div>
void RunFade(const TFadeJob& j, TDIB& result, const ProgressFn& progress) {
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
  auto cropRow = [&](int r) { return j.Src->ConstScanLine(j.Top + r) + 3 * size_t(j.Left); };
  auto copy = [](uint8_t* o, const uint8_t* s, int n) { std::memcpy(o, s, size_t(n)); };
  auto divideByGy = [&](uint8_t* o, const Acc* s, int n) { DivideSpan(o, s, n, divY); };

  for (int v = 0; v < j.OutH; ++v) {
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
      for (size_t i = 0; i < line3; ++i) vl[i] = wny * sn[i] + wfy * sf[i];
      ComposeRow(out, (const Acc*)vl, verticalRev.data(), j.W, j.A, j.Gx, j.MirrorX, wn.data(), wf.data(),
                 divXY, divideByGy);
    }
    if (progress && v % 8 == 0) progress(double(v + 1) / j.OutH);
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
  if (maxSum < (uint64_t(1) << 31))
    RunFade<uint32_t, TExactDivider>(job, result, progress);
  else
    RunFade<uint64_t, TPlainDivider>(job, result, progress);
  if (progress) progress(1);
  return true;
}
