#pragma once
// Whole-image geometry: flips, quarter turns, tilts (shears with wrap-around),
// seamless rotations by angles whose tangent is a ratio of small integers,
// and the caleidoscope (2 x 2 mirror tiling).
//
// Every function reads a source and writes a 24-bit result; source and result
// may be the same object (the source's pixels are kept alive by sharing, and a
// result that shares its pixels with anyone gets fresh ones). A source of
// another bit count is converted to 24 bits first. An empty source gives
// false and leaves result as it was. Channels are processed separately and
// identically; all arithmetic is integer and exact.
#include "image/dib.h"

// Codes of the "F&lip", "R&otate" (quarter turns) and "&Tilt" menu entries,
// which share one handler.
enum TGeometryCode {
  kFlipHorizontal = 0,        // "&Horizontal": out(x, y) = in(W - 1 - x, y)
  kFlipVertical = 1,          // "&Vertical":   out(x, y) = in(x, H - 1 - y)
  kTurnClockwise = 2,         // "90° clockwise": H x W, out(x, y) = in(y, H - 1 - x)
  kTurnHalf = 3,              // "180°": out(x, y) = in(W - 1 - x, H - 1 - y)
  kTurnCounterclockwise = 4,  // "90° counterclockwise": H x W, out(x, y) = in(W - 1 - y, x)
  kTiltLeft = 5,              // "&Left"
  kTiltRight = 6,             // "&Right"
};

bool FlipHorizontal(const TDIB& source, TDIB& result);

// The w pixels (3 bytes each) of s written to d in reverse order; d and s do
// not overlap. The row kernel of the horizontal flip, shared with the fade.
void ReversePixelRow(uint8_t* d, const uint8_t* s, int w);
bool FlipVertical(const TDIB& source, TDIB& result);
bool TurnClockwise(const TDIB& source, TDIB& result);
bool TurnHalf(const TDIB& source, TDIB& result);
bool TurnCounterclockwise(const TDIB& source, TDIB& result);

// Shears every row horizontally with wrap-around; the shear over the whole
// height is exactly one image width, so the top and bottom edges still meet.
// Row y is moved by s/256 pixels, s = W (H - y) 256 / H for "&Left" (moves to
// the right), s = y W 256 / H for "&Right" (moves to the left); with
// k = (s / 256) mod W and d = s mod 256:
//   out(x, y) = ((256 - d) in((k + x) mod W, y) + d in((k + x + 1) mod W, y)) / 256.
// Row 0 is unchanged by both.
bool Tilt(const TDIB& source, bool right, TDIB& result);

// Tests only: limits the instruction sets the flips and turns may use to
// 0 portable code, 1 up to SSSE3, 2 up to AVX2, 3 up to AVX-512 (the
// default; as far as the processor has them). Results are the same at every level.
void SetGeometryInstructionLevel(int level);

// Dispatches codes 0..6 on image in place. False (image unchanged) for an
// unknown code or an empty image.
bool TransformImage(TDIB& image, int code);

// --- Seamless rotations -----------------------------------------------------

// The eight "R&otate" entries "45° seamless 100%" .. "34° seamless 361%",
// codes 0..7. Even codes keep the size, odd codes enlarge by sqrt(c^2 + b^2).
constexpr int kSeamlessRotationCount = 8;
// Larger results are refused by the menu command (and the command line).
constexpr int kMaxSeamlessRotationSide = 2000;

// The texts the window shows, exactly as the user sees them.
extern const char* const kSeamlessNotSquareQuestion;  // two lines, ends "Continue?"
extern const char* const kSeamlessTooLargeMessage;

// The integer vector (c, b) of a code: the picture turns counterclockwise by
// atan(b / c). False for codes outside 0..7.
bool SeamlessRotationVector(int code, int& c, int& b);

// The result size E x F: W x H for even codes, round(sqrt(c^2 + b^2) W) x
// round(sqrt(c^2 + b^2) H) for odd ones. False for an unknown code.
bool SeamlessRotationSize(int width, int height, int code, int& e, int& f);

// What the menu command has to do before it may rotate, in this order: with
// NoImage nothing happens; with NotSquare it asks kSeamlessNotSquareQuestion
// and stops on No; with TooLarge it shows kSeamlessTooLargeMessage and stops.
struct TSeamlessRotationCheck {
  bool NoImage = false;
  bool NotSquare = false;
  bool TooLarge = false;      // E or F above kMaxSeamlessRotationSide
  int Width = 0, Height = 0;  // E x F
};
TSeamlessRotationCheck CheckSeamlessRotation(const TDIB& image, int code);

// Fills an E x F result by a fixed-point walk (1/256 pixel) through the
// source with wrap-around and bilinear interpolation, so that the result's
// horizontal edge spans the source's lattice vector (cW, bH) and its vertical
// edge (-bW, cH): a seamless source gives a seamless result. In normalised
// coordinates u = x / E, v = y / F the sample is taken at
// (W (c u + b (1 - v)), H (b u + c v)) modulo the source size. The size limit
// is the caller's (CheckSeamlessRotation). False for an unknown code or an
// empty source.
bool SeamlessRotate(const TDIB& source, int code, TDIB& result);

// --- Caleidoscope -----------------------------------------------------------

// Larger pictures are silently left unchanged by the menu command.
constexpr int kMaxCaleidoscopeSide = 1000;
constexpr bool CaleidoscopeAllowed(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxCaleidoscopeSide && height <= kMaxCaleidoscopeSide;
}

// A 2W x 2H result: top-left the source, top-right its left-right mirror
// image, bottom-left its top-bottom mirror image, bottom-right both. Seamless
// whatever the input. No size limit here (see CaleidoscopeAllowed).
bool Caleidoscope(const TDIB& source, TDIB& result);
