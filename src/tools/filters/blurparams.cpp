/*
 * Turns slider positions into the arguments of the two blurs and hands back the clamped
 * transparence, with which the caller mixes the source in again through MixTransparence.
 */
#include "tools/filters/blurparams.h"

#include <algorithm>

#include "tools/filters/blur.h"
#include "tools/filters/combine.h"

namespace {
int Clamped(int v, const TSliderSpec& s) { return std::clamp(v, s.Min, s.Max); }
}  // namespace

int ComputeBlurPage(const TDIB& source, TDIB& result, bool wrap, const TBlurSettings& s,
                    const ProgressFn& progress) {
  result.Assign(source);
  GaussianBlur(result, wrap, Clamped(s.Radius, kBlurRadius) / 10.0, progress);
  return Clamped(s.Transparence, kBlurTransparence);
}

int ComputeMotionPage(const TDIB& source, TDIB& result, bool wrap, const TMotionSettings& s,
                      const ProgressFn& progress) {
  result.Assign(source);
  const int type = std::clamp(s.Type, 0, int(kMotionTypes.size()) - 1);
  // Wind, type 2, takes kernel kind 2 % 2 = 0, the Gaussian, and an angle of 360 folds to 0.
  MotionBlur(result, wrap, type == 2, Clamped(s.Flash, kMotionFlash) / 5, type % 2,
             Clamped(s.Angle, kMotionAngle) % 360, Clamped(s.Speed, kMotionSpeed) / 10.0, progress);
  return Clamped(s.Transparence, kMotionTransparence);
}

void MixTransparence(TDIB& result, const TDIB& source, int transparence) {
  // The weight is the result's share: 25 gives 75 * 4096 / 100 = 3072 of 4096.
  if (transparence > 0) MixImages(result, source, 0, (100 - std::min(transparence, 100)) * 4096 / 100, 0);
}
