/*
 * Shrinks the picture to one pixel per block and stretches that small picture back by nearest
 * neighbour, so every block gets one colour. The shrink is an area resample or plain sampling, and
 * a relief of the finished blocks can be added on top. A separate helper lists the block counts
 * that divide the height.
 */
#include "tools/filters/mosaic.h"

#include <algorithm>

#include "tools/color/resize.h"
#include "tools/filters/combine.h"
#include "tools/filters/relief.h"

TMosaicLimits MosaicLimits(int n) { return {std::max(1, n / 10), std::max(1, n / 2)}; }

namespace {

// target pixel (x, y) := source pixel (x * sw div tw, y * sh div th): the
// nearest-neighbour stretch in both directions.
void StretchNearest(const TDIB& source, TDIB& target) {
  const int sw = source.Width(), sh = source.Height(), tw = target.Width(), th = target.Height();
  std::vector<int> columns(static_cast<size_t>(tw));
  // Byte offsets, worked out once for all rows; the 64-bit product cannot overflow. Stretching 10
  // columns to 4 takes columns 0, 2, 5 and 7, so offsets 0, 6, 15 and 21.
  for (int x = 0; x < tw; ++x) columns[size_t(x)] = int(int64_t(x) * sw / tw) * 3;
  for (int y = 0; y < th; ++y) {
    const uint8_t* s = source.ConstScanLine(int(int64_t(y) * sh / th));
    uint8_t* d = target.ScanLine(y);
    for (int x = 0; x < tw; ++x, d += 3) {
      const uint8_t* p = s + columns[size_t(x)];
      d[0] = p[0], d[1] = p[1], d[2] = p[2];
    }
  }
}

}  // namespace

void MosaicFilter(const TDIB& source, TDIB& result, bool wrap, const TMosaicParams& p,
                  const ProgressFn& progress) {
  if (progress) progress(0);
  const int W = source.Width(), H = source.Height();
  if (source.BitCount() != 24 || W == 0 || H == 0) {
    result.Assign(source);
    result.MakeUnique();
    if (progress) progress(1);
    return;
  }
  const TMosaicLimits lx = MosaicLimits(W), ly = MosaicLimits(H);
  const int mx = std::clamp(p.BlocksX, lx.Min, lx.Max), my = std::clamp(p.BlocksY, ly.Min, ly.Max);
  const int strength = std::clamp(p.Strength, -100, 100);
  // With a relief both phases share the progress bar.
  const double scale = strength != 0 ? 0.5 : 1.0;
  ProgressFn first, second;
  if (progress) {
    first = [&progress, scale](double f) { progress(f * scale); };
    second = [&progress](double f) { progress(0.5 + f / 2); };
  }
  TDIB blocks(mx, my, 24);
  if (!p.HighQuality)
    StretchNearest(source, blocks);
  else if (wrap)
    ResampleWrapped(source, blocks, 1, 1, first);
  else
    ResampleBounded(source, blocks, first);
  // The source is no longer read from here on, so result may be resized even if it is the same
  // picture.
  result.SetSize(W, H, 24);
  StretchNearest(blocks, result);
  if (strength != 0) {
    // Runs in place and wraps at the borders whatever wrap says.
    AddReliefOf(result, result, result, false, true, ReliefChannelCode(std::clamp(p.Channel, 0, 4)),
                8 * strength, std::clamp(p.Angle, 0, 360), 1, second);
  }
  if (progress) progress(1);
}

std::vector<TMosaicPreset> MosaicPresets(int width, int height, int min, int max) {
  std::vector<TMosaicPreset> presets;
  if (height <= 0) return presets;
  // Starting at 1 avoids a division by zero. A 16 x 12 picture with n = 3 gives 3 * 16 / 12 = 4,
  // so "4x3 blocks".
  for (int n = std::max(min, 1); n <= max; ++n)
    if (height % n == 0)
      presets.push_back(
          {n, std::to_string(int64_t(n) * width / height) + "x" + std::to_string(n) + " blocks"});
  return presets;
}
