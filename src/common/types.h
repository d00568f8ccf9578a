#pragma once
// Small value types shared by every area of the core.
#include <cstdint>
#include <functional>

// A colour value: red in the low byte, then green, then blue (0x00BBGGRR).
using TColor = uint32_t;

constexpr TColor RGB(int r, int g, int b) {
  return uint32_t(r & 255) | (uint32_t(g & 255) << 8) | (uint32_t(b & 255) << 16);
}
constexpr int GetRValue(TColor c) { return int(c & 255); }
constexpr int GetGValue(TColor c) { return int((c >> 8) & 255); }
constexpr int GetBValue(TColor c) { return int((c >> 16) & 255); }

// A rectangle: left and top inclusive, right and bottom exclusive.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const TRect&) const = default;
};

constexpr TRect Rect(int l, int t, int r, int b) { return TRect{l, t, r, b}; }

struct TPoint {
  int X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

// Progress of a long computation as a fraction 0..1; reported at the start,
// every 8th row and at the end.
using ProgressFn = std::function<void(double)>;
