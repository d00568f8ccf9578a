/*
 * Blends a second picture over the current one, either a repeated merge picture or an earlier
 * state. Both functions return a plain copy of the picture when the second would not show, and
 * otherwise copy it into result before mixing there.
 */
#include "tools/color/merge.h"

#include <algorithm>

#include "common/fixed.h"
#include "tools/color/resize.h"
#include "tools/color/result.h"
#include "tools/filters/combine.h"

void ComputeMerge(const TDIB& source, const TDIB& merge, const MergeParams& p, TDIB& result,
                  const ProgressFn& progress) {
  const int opacity = TransparenceToOpacity(std::clamp(p.Transparence, 0, 100));
  if (merge.Empty() || source.Empty() || opacity <= 0) {
    result = source;
    return;
  }
  TDIB layer(source.Width(), source.Height(), 24);
  ResampleWrapped(merge, layer, std::clamp(p.XRepeat, 1, 20), std::clamp(p.YRepeat, 1, 20), progress);
  CopyToResult(source, result);
  result.DrawBlended(layer, 0, 0, std::clamp(p.Mode, 0, kBlendModeCount - 1), opacity);
}

bool ComputeFadeRecent(const TDIB& current, const TDIB& earlier, int transparence, TDIB& result) {
  if (current.Empty() || earlier.Empty() || earlier.Width() != current.Width() ||
      earlier.Height() != current.Height())
    return false;
  transparence = std::clamp(transparence, 0, 100);
  if (transparence == 0) {
    result = current;
    return true;
  }
  TDIB before = earlier;
  if (before.BitCount() != 24) before.SetBitCount(24);
  // When result shares pixels with before, it lets go of them first, so the copy written next
  // leaves the earlier picture intact for the mix.
  if (result.SharesWith(before)) result.Assign(nullptr);
  CopyToResult(current, result);
  MixImages(result, before, 0, FadeRecentWeight(transparence), 0);
  return true;
}
