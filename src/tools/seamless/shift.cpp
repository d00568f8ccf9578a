#include "tools/seamless/shift.h"

#include <cstring>

void ShiftImage(const TDIB& source, int shiftX, int shiftY, TDIB& result) {
  TDIB src(source);  // keeps the pixels alive when result is source
  if (src.Empty()) {
    result.Assign(nullptr);
    return;
  }
  if (src.BitCount() != 24) {
    src.MakeUnique();
    src.SetBitCount(24);
  }
  const int w = src.Width(), h = src.Height();
  // A result sharing pixels would be copied on the first write only to be
  // overwritten; give it fresh pixels instead.
  if (result.IsShared() || result.SharesWith(src)) result.Assign(nullptr);
  result.SetSize(w, h, 24);
  const int sx = WrapIndex(shiftX, w), sy = WrapIndex(shiftY, h);
  const size_t head = size_t(w - sx) * 3, tail = size_t(sx) * 3;
  // Bottom row first: rows are stored bottom-up, so this walks memory upwards
  // the way the hardware prefetcher follows best.
  for (int y = h - 1; y >= 0; --y) {
    const uint8_t* s = src.ConstScanLine(WrapIndex(y + sy, h));
    uint8_t* d = result.ScanLine(y);
    std::memcpy(d, s + tail, head);
    if (tail) std::memcpy(d + head, s, tail);
  }
}
