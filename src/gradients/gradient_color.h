#pragma once
// Colour helpers of the gradients: hue, HSB and RGB conversions in 16-bit
// fixed point, byte mixing and red/blue swaps. A 32-bit value is seen as the
// bytes c0 (bits 0..7), c1, c2; a colour value has red in c0.
#include <cstdint>

// Hue 0..65535 (0 pure c2, 21845 pure c1, 43690 pure c0) as a fully
// saturated, fully bright 32-bit value; byte 3 is 0.
uint32_t GradientHueColor(int hue);
// The same with three 16-bit words 0..65280 (word k in bits 16k..16k+15).
uint64_t GradientHueColor64(int hue);
// Saturation and brightness 0..65536.
uint32_t GradientHsbToRgb(int hue, int saturation, int brightness);
uint64_t GradientHsbToRgb64(int hue, int saturation, int brightness);

struct TGradientHsb {
  int Hue = 0, Saturation = 0, Brightness = 0;
  bool operator==(const TGradientHsb&) const = default;
};
// A grey gives brightness c0 * 256 (white: 65280); a colour whose largest
// byte is 255 gives brightness 65536.
TGradientHsb GradientRgbToHsb(uint32_t value);

// Exchanges bytes 0 and 2 (words 0 and 2); byte 3 (word 3) stays.
constexpr uint32_t SwapRedBlue(uint32_t v) {
  return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
}
constexpr uint64_t SwapRedBlue64(uint64_t v) {
  return (v & 0xFFFF0000FFFF0000ull) | ((v & 0xFFFFull) << 32) | ((v >> 32) & 0xFFFFull);
}

// Each of the four bytes k: a_k + ((b_k - a_k) * w) div 256, kept to 8 bits.
uint32_t MixColors(uint32_t a, uint32_t b, int w);

// The RGB value a key colour renders as: values with byte 3 set refer to a
// system colour (Windows' form: 0x80000000 + index) and are looked up in the
// resolver; others lose byte 3.
using TSystemColorResolver = uint32_t (*)(int index);
uint32_t ResolveGradientColor(uint32_t value);
// The resolver used from now on (nullptr: the built-in classic table, which
// is also what windowless programs get).
void SetSystemColorResolver(TSystemColorResolver resolver);
// The built-in table: the classic light scheme, black for unknown indices.
uint32_t ClassicSystemColor(int index);

// a * b / c with a 64-bit product, rounded to nearest with halves away from
// zero; c = 0 gives -1 (the platform's MulDiv).
int MulDiv(int a, int b, int c);
