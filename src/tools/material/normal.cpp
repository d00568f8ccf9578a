/*
 * Derives the normal map and the ambient occlusion from a height plane. Both take smoothed copies
 * of the height from THeightBlurs, which computes each radius on first use; the copies are fetched
 * before the rows are shared out among threads, which then only read them. Normals add up integer
 * gradients of up to three scales and become unit vectors in one last step. Occlusion measures how
 * far a pixel lies below its smoothed surroundings. A plain per-pixel version of the normals
 * shares the setup and the encoding with the fast one.
 */
#include "tools/material/normal.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/fixed.h"
#include "common/parallel.h"
#include "tools/material/height.h"

// Adds to the cache without a lock, so it must not be called from parallel rows. Callers hold
// several results at once, so adding one blur must not move the others. A radius of 0 or less
// gives the height itself.
const TPlane16& THeightBlurs::Blur(int r) {
  if (r <= 0) return height_;
  auto it = blurs_.find(r);
  if (it != blurs_.end()) return it->second;
  TPlane16 b;
  TentBlur(height_, r, b);
  return blurs_.emplace(r, std::move(b)).first->second;
}

// References to the dropped blurs become invalid. Radius 0 need not be listed, as the height is
// not kept in the cache.
void THeightBlurs::Retain(std::initializer_list<int> radii) {
  for (auto it = blurs_.begin(); it != blurs_.end();)
    it = std::find(radii.begin(), radii.end(), it->first) == radii.end() ? blurs_.erase(it) : std::next(it);
}

namespace {

struct TKernelTaps {
  // Sum is the response to a height rising by 1 per pixel, so dividing by it gives the slope: 2 *
  // (2 * 1 + 2) = 8 for Sobel, 2 * (2 * 3 + 10) = 32 for Scharr.
  int Side, Middle, Sum;  // across the gradient: side, middle, side; Sum = 2 (2 side + middle)
};
TKernelTaps Taps(TNormalKernel k) { return k == TNormalKernel::Sobel ? TKernelTaps{1, 2, 8} : TKernelTaps{3, 10, 32}; }

struct TScale {
  // Not owned: it points to the height or a blur inside THeightBlurs, which must outlive the
  // setup.
  const TPlane16* Plane;
  int Weight;
};

// The weighted scales and the factor k of the header.
struct TNormalSetup {
  TScale Scales[3];
  int Count = 0;
  TKernelTaps Taps{};
  float K = 0;
};

TNormalSetup Setup(THeightBlurs& heights, const TNormalParams& p) {
  TNormalSetup s;
  s.Taps = Taps(p.Kernel);
  int weights[3] = {std::clamp(p.Fine, 0, kMaxNormalWeight), std::clamp(p.Medium, 0, kMaxNormalWeight),
                    std::clamp(p.Coarse, 0, kMaxNormalWeight)};
  // With all weights zero the sum would be zero and K would divide by it, so the unsmoothed height
  // is used alone. Its weight cancels out in K.
  if (weights[0] + weights[1] + weights[2] == 0) weights[0] = 1;
  const int radii[3] = {0, kFineRadius, kMediumRadius};
  int sum = 0;
  for (int i = 0; i < 3; ++i) {
    // Skipping a zero weight also saves computing its blur.
    if (!weights[i]) continue;
    s.Scales[s.Count++] = {&heights.Blur(radii[i]), weights[i]};
    sum += weights[i];
  }
  const int strength = std::clamp(p.Strength, kMinNormalStrength, kMaxNormalStrength);
  // Dividing by the sum of the weights makes the result a weighted mean, so 100, 50, 25 and 200,
  // 100, 50 give the same normals. 65535 brings the samples to 0..1 before the depth scales them.
  s.K = float(strength / 100.0 * kNormalDepth / (65535.0 * s.Taps.Sum * sum));
  return s;
}

// The unit normal of the summed gradients, stored. ySign is 1 (OpenGL) or
// -1 (DirectX); multiplying by it is exact.
[[gnu::always_inline]] inline void EncodePixel(int32_t gx, int32_t gy, float k, float ySign, uint16_t& x,
                                               uint16_t& y, uint16_t& z) {
  const float sx = float(gx) * k, sy = float(gy) * k;
  // The 1 is the Z part before scaling. It keeps the root at 1 or more, so flat ground gives
  // exactly (0, 0, 1) and nothing divides by zero.
  const float l = 1.0f / std::sqrt(sx * sx + sy * sy + 1.0f);
  // A normal leans away from rising ground, hence the minus. Y has none because rows count
  // downwards: height rising down the picture tilts the normal up, which is positive in OpenGL.
  x = EncodeNormal(-sx * l);
  y = EncodeNormal((ySign * sy) * l);
  z = EncodeNormal(l);
}

void EncodeRow(const int32_t* __restrict gx, const int32_t* __restrict gy, float k, float ySign,
               uint16_t* __restrict x, uint16_t* __restrict y, uint16_t* __restrict z, int w) {
  for (int i = 0; i < w; ++i) EncodePixel(gx[i], gy[i], k, ySign, x[i], y[i], z[i]);
}

// Adds weight times the gradients of row y of plane to gx and gy. v holds
// the plane smoothed across the rows and dy the difference of the rows
// below and above, both extended by one pixel each side with wrap-around.
void SmoothRows(const uint16_t* __restrict up, const uint16_t* __restrict mid, const uint16_t* __restrict down,
                int side, int middle, int32_t* __restrict v, int32_t* __restrict dy, int w) {
  for (int x = 0; x < w; ++x) {
    v[x + 1] = side * (int32_t(up[x]) + down[x]) + middle * int32_t(mid[x]);
    dy[x + 1] = int32_t(down[x]) - up[x];
  }
  // Entry 0 repeats the last pixel and entry w + 1 the first. With a width of 1 all three are
  // equal and the horizontal gradient is 0.
  v[0] = v[w], v[w + 1] = v[1];
  dy[0] = dy[w], dy[w + 1] = dy[1];
}

void AddGradients(const int32_t* __restrict v, const int32_t* __restrict dy, int side, int middle, int weight,
                  int32_t* __restrict gx, int32_t* __restrict gy, int w) {
  // The arrays are shifted by one, so v[x] and v[x + 2] are the left and right neighbours of pixel
  // x. Results are added to gx and gy, which must therefore start at zero.
  for (int x = 0; x < w; ++x) {
    gx[x] += weight * (v[x + 2] - v[x]);
    gy[x] += weight * (side * (dy[x] + dy[x + 2]) + middle * dy[x + 1]);
  }
}

void AddRowGradient(const TPlane16& plane, int y, const TKernelTaps& t, int weight, int32_t* v, int32_t* dy,
                    int32_t* gx, int32_t* gy) {
  const int w = plane.Width(), h = plane.Height();
  SmoothRows(plane.Row(WrapIndex(y - 1, h)), plane.Row(y), plane.Row(WrapIndex(y + 1, h)), t.Side, t.Middle, v, dy,
             w);
  AddGradients(v, dy, t.Side, t.Middle, weight, gx, gy, w);
}

}  // namespace

void NormalFromHeight(THeightBlurs& heights, const TNormalParams& p, TNormalMap& normal) {
  const TPlane16& height = heights.Height();
  const int w = height.Width(), h = height.Height();
  // Must come before ParallelRows, because it may add blurs to the cache.
  const TNormalSetup s = Setup(heights, p);
  const float ySign = p.Convention == TNormalConvention::OpenGL ? 1.0f : -1.0f;
  normal.X.Resize(w, h), normal.Y.Resize(w, h), normal.Z.Resize(w, h);
  ParallelRows(0, h, [&](int y) {
    // Each thread reuses its buffer from row to row; it is resized every time because the width
    // may differ between calls.
    thread_local std::vector<int32_t> buffer;
    buffer.resize(size_t(4) * (w + 2));
    int32_t *v = buffer.data(), *dy = v + (w + 2), *gx = dy + (w + 2), *gy = gx + (w + 2);
    // gx and gy lie next to each other, so one fill clears both. v and dy need none, as SmoothRows
    // overwrites them for each scale.
    std::fill(gx, gx + 2 * (w + 2), 0);
    for (int i = 0; i < s.Count; ++i) AddRowGradient(*s.Scales[i].Plane, y, s.Taps, s.Scales[i].Weight, v, dy, gx, gy);
    EncodeRow(gx, gy, s.K, ySign, normal.X.Row(y), normal.Y.Row(y), normal.Z.Row(y), w);
  });
}

void NormalFromHeight(const TPlane16& height, const TNormalParams& p, TNormalMap& normal) {
  // This cache lasts for one call, so repeated calls compute the blurs again; the overload above
  // reuses them.
  THeightBlurs heights(height);
  NormalFromHeight(heights, p, normal);
}

// Applies the 3 x 3 kernels directly, with wrapped indices. The gradients are integer sums, so
// their order doesn't matter and the results should equal those of the fast version.
void NormalFromHeightReference(THeightBlurs& heights, const TNormalParams& p, TNormalMap& normal) {
  const TPlane16& height = heights.Height();
  const int w = height.Width(), h = height.Height();
  const TNormalSetup s = Setup(heights, p);
  normal.X.Resize(w, h), normal.Y.Resize(w, h), normal.Z.Resize(w, h);
  const int a = s.Taps.Side, b = s.Taps.Middle;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int32_t gx = 0, gy = 0;
      for (int i = 0; i < s.Count; ++i) {
        auto at = [&](int dx, int dy) {
          return int32_t(s.Scales[i].Plane->At(WrapIndex(x + dx, w), WrapIndex(y + dy, h)));
        };
        gx += s.Scales[i].Weight * (a * at(1, -1) + b * at(1, 0) + a * at(1, 1) - a * at(-1, -1) -
                                    b * at(-1, 0) - a * at(-1, 1));
        gy += s.Scales[i].Weight * (a * at(-1, 1) + b * at(0, 1) + a * at(1, 1) - a * at(-1, -1) -
                                    b * at(0, -1) - a * at(1, -1));
      }
      EncodePixel(gx, gy, s.K, p.Convention == TNormalConvention::OpenGL ? 1.0f : -1.0f, normal.X.Row(y)[x],
                  normal.Y.Row(y)[x], normal.Z.Row(y)[x]);
    }
}

namespace {

void OcclusionRow(const uint16_t* __restrict h, const uint16_t* __restrict b0, const uint16_t* __restrict b1,
                  const uint16_t* __restrict b2, uint32_t k, uint16_t* __restrict out, int w) {
  for (int x = 0; x < w; ++x) {
    // Only blurs above the pixel count, so peaks stay white. A height of 30000 under blurs of
    // 30500, 32000 and 29000 gives 500 + 2000 + 0 = 2500.
    const int32_t c = std::max(0, int32_t(b0[x]) - h[x]) + std::max(0, int32_t(b1[x]) - h[x]) +
                      std::max(0, int32_t(b2[x]) - h[x]);
    // k has 8 fraction bits and 128 rounds: 2500 with k = 512 gives 5000, stored as 60535. The sum
    // c can reach 196605, so k must not exceed 10922 or the product overflows.
    const int32_t occlusion = (c * int32_t(k) + 128) >> 8;
    out[x] = uint16_t(65535 - std::min(65535, occlusion));
  }
}

}  // namespace

void OcclusionRadii(int spread, int radii[3]) {
  const int s = std::clamp(spread, kMinOcclusionSpread, kMaxOcclusionSpread);
  // Spread 32 gives radii 2, 8 and 32. The floor of 1 matters because Blur(0) returns the height
  // itself, which would add no occlusion.
  radii[0] = std::max(1, s / 16);
  radii[1] = std::max(1, s / 4);
  radii[2] = s;
}

void AmbientOcclusionFromHeight(THeightBlurs& heights, const TOcclusionParams& p, TPlane16& ao) {
  const TPlane16& height = heights.Height();
  const int w = height.Width(), h = height.Height();
  int radii[3];
  OcclusionRadii(p.Spread, radii);
  // All three blurs are fetched before the threads start, since Blur may change the cache.
  const TPlane16* blurs[3] = {&heights.Blur(radii[0]), &heights.Blur(radii[1]), &heights.Blur(radii[2])};
  // 100 percent becomes 512, a factor of 2 after OcclusionRow's shift by 8.
  const uint32_t k = uint32_t(std::clamp(p.Strength, 0, kMaxOcclusionStrength) * 512 / 100);
  ao.Resize(w, h);
  ParallelRows(0, h, [&](int y) {
    OcclusionRow(height.Row(y), blurs[0]->Row(y), blurs[1]->Row(y), blurs[2]->Row(y), k, ao.Row(y), w);
  });
}

void AmbientOcclusionFromHeight(const TPlane16& height, const TOcclusionParams& p, TPlane16& ao) {
  THeightBlurs heights(height);
  AmbientOcclusionFromHeight(heights, p, ao);
}
