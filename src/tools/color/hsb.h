#pragma once
// Hue, saturation and brightness on 16-bit components, and the hue and
// saturation adjustments of the recolor tool built on them.
//
// Hue: 65536 steps per turn (0 red, 21845 green, 43691 blue), arithmetic
// modulo 65536; degrees d become d * 16384 / 90 (HueFromDegrees).
// Saturation 0 (grey) .. 65535, brightness 0 .. 65535; a conversion from a
// colour yields at most 65280 for both.
#include <cstdint>

#include "common/types.h"
#include "image/dib.h"

struct THsb {
  uint16_t H = 0, S = 0, V = 0;
  bool operator==(const THsb&) const = default;
};

THsb RgbToHsb(TColor color);
TColor HsbToRgb(THsb hsb);
// The fully saturated, fully bright colour of a hue.
TColor HueColor(uint16_t hue);

// Degrees to hue steps, truncated toward zero (negative degrees give a
// negative count, to be wrapped by the caller's 16-bit arithmetic).
constexpr int HueFromDegrees(int degrees) { return degrees * 16384 / 90; }
// Slider percent -100..100 to the -1024..1024 scale of bri and sat below.
constexpr int AdjustFromPercent(int percent) { return percent * 1024 / 100; }

// Per pixel: (h, s, v) = RgbToHsb, then saturation by sat and brightness by
// bri (both -1024..1024, clamped), then the hue: ShiftHue uses offset + h
// (offset - h with mirror), SetHue the given hue; grey pixels stay grey.
// With invert every channel of the result becomes 255 - c (the tool's
// "Invert brightness"). Progress is reported while rows are done.
bool ShiftHue(TDIB& image, int offset, bool mirror, int bri, int sat, bool invert = false,
              const ProgressFn& progress = {});
bool SetHue(TDIB& image, int hue, int bri, int sat, bool invert = false, const ProgressFn& progress = {});

// result := source with the hue adjustment applied (one pass, no copy
// first). setHue selects SetHue (hue) over ShiftHue (hue as offset).
struct THueAdjust {
  bool SetHue = false, Mirror = false, Invert = false;
  int Hue = 0, Bri = 0, Sat = 0;
};
bool AdjustHue(const TDIB& source, TDIB& result, const THueAdjust& a, const ProgressFn& progress = {});

// The colour a channel slider of the "RGB / CMY" page adds at a position
// -255..255: black at -255, the hue's pure colour at 0, white at +255.
TColor ChannelSliderColor(uint16_t hue, int position);
