/*
 * Turns the Relief page's settings into the integer arguments of ReliefCombined, clamping the
 * numeric ones first; a source that is not 24-bit is handed on as a copy.
 */
#include "tools/filters/reliefparams.h"

#include <algorithm>

#include "tools/filters/combine.h"

void ComputeReliefPage(const TDIB& source, TDIB& result, bool wrap, const TReliefSettings& s,
                       const ProgressFn& progress) {
  if (source.BitCount() != 24) {
    result.Assign(source);
    result.MakeUnique();
    return;
  }
  int strength = 8 * std::clamp(s.Intensity, kReliefIntensity.Min, kReliefIntensity.Max);
  // "Invert" can only be set while one side is lit.
  if (s.Invert && !s.BothSides) strength = -strength;
  // Percent becomes 1/256 here: Colors 50 gives 128, Brightness -50 gives -128.
  ReliefCombined(source, source, result, s.BothSides, wrap, ReliefChannelCode(std::clamp(s.Channel, 0, 4)),
                 strength, std::clamp(s.Angle, kReliefAngle.Min, kReliefAngle.Max),
                 std::clamp(s.Colors, 0, 100) * 256 / 100, std::clamp(s.Brightness, -100, 100) * 256 / 100,
                 progress);
}
