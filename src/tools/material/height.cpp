/*
 * Splits a picture into luminance layers of growing blur and turns the differences between them
 * into a height plane. ComputeLuminanceLayers has to fill the layers first. HeightFromColor then
 * goes over the rows twice, first to sum |D| for the gain, then to write the heights scaled by it,
 * working D out again per row rather than holding it for the whole picture.
 */
#include "tools/material/height.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "common/parallel.h"

int ShadingRadius(int w, int h, int shadingSize) {
  const int size = std::clamp(shadingSize, kMinShadingSize, kMaxShadingSize);
  // Dividing by 400 takes the percentage and the quarter in one step: 1000 x 800 at size 25 gives
  // 800 * 25 / 400 = 50. A shorter side of 100 gives 6, which the clamp lifts to 9, so the shading
  // stays wider than the medium blur.
  const int r = int(int64_t(std::min(w, h)) * size / 400);
  return std::clamp(r, kMediumRadius + 1, kMaxBlurRadius);
}

bool ComputeLuminanceLayers(const TDIB& color, int shadingSize, TLuminanceLayers& layers) {
  if (color.Empty() || color.BitCount() != 24) return false;
  const int w = color.Width(), h = color.Height();
  TLuminanceLayers l;
  Luminance(color, l.Luma);
  TentBlur(l.Luma, kFineRadius, l.Fine);
  TentBlur(l.Luma, kMediumRadius, l.Medium);
  TentBlur(l.Luma, ShadingRadius(w, h, shadingSize), l.Shading);
  std::vector<uint64_t> sums(static_cast<size_t>(h));
  ParallelRows(0, h, [&](int y) {
    uint64_t s = 0;
    const uint16_t* row = l.Luma.Row(y);
    for (int x = 0; x < w; ++x) s += row[x];
    // Each row writes its own slot, so the threads need no lock.
    sums[size_t(y)] = s;
  });
  uint64_t total = 0;
  for (uint64_t s : sums) total += s;
  const uint64_t n = uint64_t(w) * uint64_t(h);
  // Adding n / 2 rounds to nearest; n can't be zero because empty pictures returned above.
  l.Mean = uint16_t((total + n / 2) / n);
  l.ShadingSize = shadingSize;
  layers = std::move(l);
  return true;
}

namespace {

// With equal weights the middle layers cancel out and D is the weight times (luma - shading).
void Bands(const uint16_t* __restrict luma, const uint16_t* __restrict fine, const uint16_t* __restrict medium,
           const uint16_t* __restrict shading, int32_t wf, int32_t wm, int32_t wc, int32_t* __restrict d, int w) {
  for (int x = 0; x < w; ++x)
    d[x] = wf * (int32_t(luma[x]) - fine[x]) + wm * (int32_t(fine[x]) - medium[x]) +
           wc * (int32_t(medium[x]) - shading[x]);
}

// D of one row (see the header) into d.
void BandRow(const TLuminanceLayers& l, const THeightParams& p, int y, int32_t* d) {
  const int32_t sign = p.Invert ? -1 : 1;
  Bands(l.Luma.Row(y), l.Fine.Row(y), l.Medium.Row(y), l.Shading.Row(y), sign * p.Fine, sign * p.Medium,
        sign * p.Coarse, d, l.Luma.Width());
}

uint64_t SumAbs(const int32_t* __restrict d, int w) {
  uint64_t s = 0;
  for (int x = 0; x < w; ++x) s += uint32_t(std::abs(d[x]));
  return s;
}

void ScaleRow(const int32_t* __restrict d, int64_t g, uint16_t* __restrict out, int w) {
  for (int x = 0; x < w; ++x) {
    // The shift of a negative product rounds toward minus infinity, as
    // C++20 defines it; with the half added that is rounding to nearest.
    const int64_t v = 32768 + ((int64_t(d[x]) * g + 32768) >> 16);
    out[x] = uint16_t(std::clamp<int64_t>(v, 0, 65535));
  }
}

}  // namespace

void HeightFromColor(const TLuminanceLayers& l, const THeightParams& p, TPlane16& height) {
  const int w = l.Luma.Width(), h = l.Luma.Height();
  height.Resize(w, h);
  THeightParams q = p;
  // These limits hold up the bound on |D| used below: three bands of at most 200 * 65535 add up to
  // about 39 million, under 2^26.
  q.Fine = std::clamp(p.Fine, 0, kMaxBandWeight);
  q.Medium = std::clamp(p.Medium, 0, kMaxBandWeight);
  q.Coarse = std::clamp(p.Coarse, 0, kMaxBandWeight);
  const int contrast = std::clamp(p.Contrast, kMinHeightContrast, kMaxHeightContrast);

  std::vector<uint64_t> sums(static_cast<size_t>(h));
  ParallelRows(0, h, [&](int y) {
    thread_local std::vector<int32_t> d;
    d.resize(size_t(w));
    BandRow(l, q, y, d.data());
    sums[size_t(y)] = SumAbs(d.data(), w);
  });
  uint64_t total = 0;
  for (uint64_t s : sums) total += s;
  // Happens for a flat picture or when all weights are zero, and would otherwise divide by zero
  // below.
  if (total == 0) {
    height.Fill(32768);
    return;
  }
  const double meanAbs = double(total) / (double(w) * double(h));
  // At contrast 100 the target spread is 65535 * 0.08 = 5242.8. A mean |D| of 52428 then gives
  // gain 0.1 and g = 6554, and a pixel with D = 52428 ends at 32768 + 5243 = 38011.
  const double gain = 65535.0 * kHeightSpread * contrast / 100.0 / meanAbs;
  // |D| < 2^26, so a gain below 2^20 keeps D * G within 63 bits.
  const int64_t g = std::llround(std::min(gain, double(1 << 20)) * 65536.0);
  ParallelRows(0, h, [&](int y) {
    thread_local std::vector<int32_t> d;
    d.resize(size_t(w));
    BandRow(l, q, y, d.data());
    ScaleRow(d.data(), g, height.Row(y), w);
  });
}

bool HeightFromColor(const TDIB& color, int shadingSize, const THeightParams& p, TPlane16& height) {
  TLuminanceLayers layers;
  if (!ComputeLuminanceLayers(color, shadingSize, layers)) return false;
  HeightFromColor(layers, p, height);
  return true;
}
