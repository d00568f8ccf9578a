/*
 * Divides the large-scale shading out of a picture by multiplying each pixel with a gain that
 * pulls its blurred luminance toward the mean. The overload without layers computes them first and
 * hands over to the other one, which works through the rows in parallel, finding a row's gains
 * before applying them.
 */
#include "tools/material/delight.h"

#include <algorithm>
#include <vector>

#include "common/parallel.h"

namespace {

// The gain of each pixel, repeated for its three channels (g3 holds 3w).
void Gains(const uint16_t* __restrict shading, float mean, float amount, float* __restrict g3, int w) {
  for (int x = 0; x < w; ++x) {
    // The floor of 256, one grey level, rules out a division by zero. Mean 32768 over shading
    // 16384 gives f = 2, so amount 0.5 makes g 1.5.
    const float f = std::min(16.0f, mean / float(std::max<uint16_t>(shading[x], 256)));
    const float g = 1.0f + amount * (f - 1.0f);
    g3[3 * x] = g, g3[3 * x + 1] = g, g3[3 * x + 2] = g;
  }
}

void ApplyGains(const uint8_t* __restrict in, const float* __restrict g3, uint8_t* __restrict out, int n) {
  for (int i = 0; i < n; ++i) out[i] = uint8_t(std::min(255, int(float(in[i]) * g3[i] + 0.5f)));
}

void DelightRow(const uint8_t* bgr, const uint16_t* shading, float mean, float amount, uint8_t* out, int w) {
  thread_local std::vector<float> g3;
  g3.resize(size_t(3) * w);
  Gains(shading, mean, amount, g3.data(), w);
  ApplyGains(bgr, g3.data(), out, 3 * w);
}

}  // namespace

void DelightColor(const TDIB& color, const TLuminanceLayers& l, const TDelightParams& p, TDIB& result) {
  const int w = color.Width(), h = color.Height();
  const float amount = float(std::clamp(p.Amount, 0, 100)) / 100.0f;
  const float mean = float(l.Mean);
  TDIB out(w, h, 24);
  color.ConstBits();
  ParallelRows(0, h, [&](int y) { DelightRow(color.ConstScanLine(y), l.Shading.Row(y), mean, amount, out.ScanLine(y), w); });
  // Assigned after the last row is read, so result may be color itself.
  result = out;
}

bool DelightColor(const TDIB& color, int shadingSize, const TDelightParams& p, TDIB& result) {
  TLuminanceLayers layers;
  if (!ComputeLuminanceLayers(color, shadingSize, layers)) return false;
  DelightColor(color, layers, p, result);
  return true;
}
