#pragma once
// Spherize: the picture mapped onto a sphere, a mirror ball, or a cushion
// bent along rows and columns ("Flat").
#include "common/types.h"
#include "image/dib.h"

enum TSpherizeType { stSpherize = 0, stMirror = 1, stFlat = 2 };

// result := source (24 bits) displaced by type; b = amount * 256 div 100
// (-256..256, 0 copies, negative reverses the displacement); apex angle in
// degrees (5..175, "Flat" only); rescale makes the sphere's ellipse pass
// through the corners instead of touching the sides. Positions are sampled
// bilinearly (rounded), with wrap-around or repeated edges. A picture one
// pixel wide or high is copied.
void SpherizeFilter(const TDIB& source, TDIB& result, bool wrap, bool rescale, int apexAngle, int b, int type,
                    const ProgressFn& progress = {});
