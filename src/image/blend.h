#pragma once
// The 26 blend modes. Channel functions f(s, d) take the source and the
// destination channel (0..255) and give the blend result; the destination is
// then moved toward it by the draw's weight.
#include <cstdint>

enum TBlendChannel { kBlendRed = 0, kBlendGreen = 1, kBlendBlue = 2 };

// The interpolation table C[i] = round(64 - 64 cos(pi i / 255)).
extern const uint8_t* InterpolationTable();

// A channel function f(s, d), both 0..255, result 0..255.
using TChannelFunction = int (*)(int s, int d);

// The three tables of channel functions (red, green, blue), 26 entries each,
// identical except for modes 23..25. Entry 0 ("Normal") returns s.
const TChannelFunction* ChannelFunctions(TBlendChannel channel);

// f(s, d) of mode 0..25 for one channel; modes 23..25 take s on their own
// channel and keep d on the others. Mode 0 returns s.
int BlendChannel(int mode, TBlendChannel channel, int s, int d);

// Row kernels used by TDIB::DrawOpacity and TDIB::DrawBlended: n pixels,
// opacity o 1..256, mode 0..25 (0 = the opacity draw, f(s, d) = s). Each
// destination channel becomes d + e (f(s, d) - d) / 256 truncated toward
// zero. 24 <- 24 and 24 <- 8 use e = o; 24 <- 32 uses e = alpha + 1 at
// o = 256, else (o (alpha + 1)) >> 8. Source and destination must not overlap.
void BlendRow24(int mode, const uint8_t* s, uint8_t* d, int n, int o);
void BlendRow32(int mode, const uint8_t* s, uint8_t* d, int n, int o);
// 8-bit source onto 24 bits: the byte is the grey value of all three
// channels. Mode 0 leaves the row unchanged (there is no such opacity draw).
void BlendRowGrey(int mode, const uint8_t* s, uint8_t* d, int n, int o);
// 8 <- 8 with the red function: mode 23 takes the source, 24 and 25 keep d.
void BlendRow8(int mode, const uint8_t* s, uint8_t* d, int n, int o);

// The row kernels exist for several instruction sets, and the best one the
// processor has is used. Tests select each in turn: results never depend on
// the choice. Returns false (and changes nothing) when the processor lacks it.
enum class TBlendKernels { Best, Baseline, Avx2, Avx512 };
bool UseBlendKernels(TBlendKernels kernels);
