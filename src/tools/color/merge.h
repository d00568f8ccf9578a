#pragma once
// Merge: a second picture repeated over the picture and blended with it in
// one of the 26 blend modes. Fade recent effect: the picture mixed with the
// one before the last change, to weaken that change.
#include "common/types.h"
#include "image/dib.h"

struct MergeParams {
  int Mode = 8;          // blend mode 0..25 (DrawBlended), default "Interpolation"
  int Transparence = 0;  // percent 0..100; opacity (100 - T) * 256 / 100
  int XRepeat = 1;       // copies across, 1..20
  int YRepeat = 1;       // copies down, 1..20
};

// result := source with merge repeated XRepeat x YRepeat times over it
// (ResampleWrapped: a seamless tile, each copy scaled to width / XRepeat by
// height / YRepeat) drawn by DrawBlended in p.Mode. An empty merge picture
// gives source unchanged. Mode and repeats outside their ranges are clamped.
void ComputeMerge(const TDIB& source, const TDIB& merge, const MergeParams& p, TDIB& result,
                  const ProgressFn& progress = {});

// The weight of the current picture, 0..4096: (100 - T) * 4096 / 100.
constexpr int FadeRecentWeight(int transparence) { return (100 - transparence) * 4096 / 100; }

// result := current with every channel (a current + (4096 - a) earlier) >> 12
// (MixImages), a = FadeRecentWeight(transparence) (0..100, clamped);
// transparence 0 gives current unchanged. false (result untouched) when
// earlier is empty or its size differs from current's.
bool ComputeFadeRecent(const TDIB& current, const TDIB& earlier, int transparence, TDIB& result);
