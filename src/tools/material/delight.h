#pragma once
// An evenly lit base colour: the picture's large-scale luminance (the
// shading layer of height.h) divided out, so a photo's light fall-off and
// soft shadows do not repeat with every tile.
#include "tools/material/height.h"

struct TDelightParams {
  int Amount = 100;  // percent 0..100
  bool operator==(const TDelightParams&) const = default;
};

// Per pixel, in single precision and this order: f = min(16, Mean /
// max(Shading, 256)), g = 1 + Amount / 100 * (f - 1), and each channel c
// becomes min(255, int(c * g + 0.5)). Amount 0 keeps the picture.
// result becomes a 24-bit picture of the source's size.
void DelightColor(const TDIB& color, const TLuminanceLayers& layers, const TDelightParams& p, TDIB& result);
// The same from the picture alone; false for an empty or not 24-bit one.
bool DelightColor(const TDIB& color, int shadingSize, const TDelightParams& p, TDIB& result);
