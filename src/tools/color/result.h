#pragma once
// Result pictures of the colour tools. A tool's result is usually the
// previous preview's block: writing into it again costs a copy, while a
// fresh block of a large picture costs page faults worth several copies.
#include <cstring>

#include "image/dib.h"

// Gives result a private width x height 24-bit block (its own one when it
// has the size, a fresh one when it shares pixels with anyone) and returns
// the top row; rows follow each other RowBytes() apart downwards in memory.
inline uint8_t* PrepareResult(TDIB& result, int width, int height) {
  if (result.IsShared() || result.IsCompressed() || result.BitCount() != 24) result.Assign(nullptr);
  result.SetSize(width, height, 24);
  return result.ScanLine(0);
}

// result := a private 24-bit copy of source; returns its top row.
inline uint8_t* CopyToResult(const TDIB& source, TDIB& result) {
  if (source.BitCount() != 24 || source.IsCompressed()) {
    TDIB copy = source;
    copy.MakeUnique();
    copy.SetBitCount(24);
    result = copy;
    return result.ScanLine(0);
  }
  if (&source == &result) return result.ScanLine(0);  // copies a shared block
  if (result.SharesWith(source)) result.Assign(nullptr);
  uint8_t* top = PrepareResult(result, source.Width(), source.Height());
  std::memcpy(result.PBits(), source.ConstBits(), size_t(source.Size()));
  return top;
}
