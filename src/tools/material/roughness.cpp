/*
 * Builds a roughness plane from the luminance layers of a picture in two sweeps over its rows. The
 * first blends darkness and blurred fine detail into one value per pixel, the second moves those
 * values around a chosen level. The plane's mean has to be taken between the sweeps, because the
 * second overwrites the same plane in place.
 */
#include "tools/material/roughness.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/parallel.h"

namespace {

// Sum of a plane's samples, exact.
uint64_t PlaneSum(const TPlane16& p) {
  // Each row writes only its own slot, so the threads share no counter. A 32-bit total would
  // overflow from 65538 samples of 65535 on.
  std::vector<uint64_t> sums(static_cast<size_t>(p.Height()));
  ParallelRows(0, p.Height(), [&](int y) {
    uint64_t s = 0;
    const uint16_t* row = p.Row(y);
    for (int x = 0; x < p.Width(); ++x) s += row[x];
    sums[size_t(y)] = s;
  });
  uint64_t total = 0;
  for (uint64_t s : sums) total += s;
  return total;
}

void AbsDifferenceRow(const uint16_t* __restrict a, const uint16_t* __restrict b, uint16_t* __restrict out, int w) {
  for (int x = 0; x < w; ++x) out[x] = uint16_t(std::abs(int32_t(a[x]) - b[x]));
}

// v of the header, stored as V.
void MixRow(const uint16_t* __restrict luma, const uint16_t* __restrict shading, const uint16_t* __restrict energy,
            float mean, float toUnit, float share, uint16_t* __restrict out, int w) {
  for (int x = 0; x < w; ++x) {
    // The floor of 256 keeps a black shading sample from dividing by zero.
    const float lit = std::min(65535.0f, float(luma[x]) * mean / float(std::max<uint16_t>(shading[x], 256)));
    const float dn = std::min(1.0f, float(energy[x]) * toUnit);
    const float v = (1.0f - share) * (1.0f - lit / 65535.0f) + share * dn;
    out[x] = uint16_t(int(v * 65535.0f + 0.5f));
  }
}

void LevelRow(uint16_t* __restrict v, float level, float contrast, float sign, float meanV, int w) {
  for (int x = 0; x < w; ++x) {
    // With level 39321 and contrast 1, a sample 2000 above the mean becomes 41321, or 37321 when
    // sign is -1.
    const float r = level + contrast * (sign * (float(v[x]) - meanV));
    v[x] = uint16_t(std::clamp(int(r + 0.5f), 0, 65535));
  }
}

}  // namespace

void RoughnessFromColor(const TLuminanceLayers& l, const TRoughnessParams& p, TPlane16& roughness) {
  const int w = l.Luma.Width(), h = l.Luma.Height();
  const double n = double(w) * double(h);
  TPlane16 detail(w, h);
  ParallelRows(0, h, [&](int y) { AbsDifferenceRow(l.Luma.Row(y), l.Fine.Row(y), detail.Row(y), w); });
  TPlane16 energy;
  TentBlur(detail, kFineRadius, energy);
  const double meanEnergy = double(PlaneSum(energy)) / n;
  // A pixel of mean energy gets 0.5 and one of twice the mean reaches the cap of 1. A picture
  // without detail gets 0 instead of a division by zero.
  const float toUnit = meanEnergy > 0 ? float(1.0 / (2.0 * meanEnergy)) : 0.0f;
  const float share = float(std::clamp(p.Detail, 0, 100)) / 100.0f;
  const float mean = float(l.Mean);
  roughness.Resize(w, h);
  ParallelRows(0, h, [&](int y) {
    MixRow(l.Luma.Row(y), l.Shading.Row(y), energy.Row(y), mean, toUnit, share, roughness.Row(y), w);
  });
  const float meanV = float(double(PlaneSum(roughness)) / n);
  const float contrast = float(std::clamp(p.Contrast, 0, kMaxRoughnessContrast)) / 100.0f;
  const float level = float((std::clamp(p.Level, 0, 100) * 65535 + 50) / 100);
  const float sign = p.Invert ? -1.0f : 1.0f;
  ParallelRows(0, h, [&](int y) { LevelRow(roughness.Row(y), level, contrast, sign, meanV, w); });
}

bool RoughnessFromColor(const TDIB& color, int shadingSize, const TRoughnessParams& p, TPlane16& roughness) {
  TLuminanceLayers layers;
  // On failure the caller's plane is left untouched.
  if (!ComputeLuminanceLayers(color, shadingSize, layers)) return false;
  RoughnessFromColor(layers, p, roughness);
  return true;
}
