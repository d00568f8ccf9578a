#pragma once
// Shift edges: moves a picture's edges inside it with wrap-around so that the
// former seams come to lie in the middle.
#include "image/dib.h"

// result(x, y) = source((x + shiftX) mod W, (y + shiftY) mod H) for any
// integer shift (negative or beyond the size wraps). The result gets the
// source's size at 24 bits; an empty or non-24-bit source is converted /
// leaves an empty result. source and result may be the same object.
void ShiftImage(const TDIB& source, int shiftX, int shiftY, TDIB& result);

// Any integer into 0 .. n-1 (n > 0).
constexpr int WrapIndex(int x, int n) {
  int r = x % n;
  return r < 0 ? r + n : r;
}

// The shift a slider position 0..100 selects on a side of n pixels.
constexpr int ShiftFromPercent(int position, int n) { return int(int64_t(position) * n / 100); }
// The slider position showing a shift (0 <= shift < n).
constexpr int PercentFromShift(int shift, int n) { return n > 0 ? int(int64_t(shift) * 100 / n) : 0; }
