#pragma once
// The 26 blend modes. Channel functions f(s, d) take the source and the
// destination channel (0..255) and give the blend result; the destination is
// then moved toward it by the draw's weight.
#include <cstdint>

enum TBlendChannel { kBlendRed = 0, kBlendGreen = 1, kBlendBlue = 2 };

// The interpolation table C[i] = round(64 - 64 cos(pi i / 255)).
extern const uint8_t* InterpolationTable();

// f(s, d) of mode 1..25 for one channel; modes 23..25 take s on their own
// channel and keep d on the others. Mode 0 returns s.
int BlendChannel(int mode, TBlendChannel channel, int s, int d);

// Row kernels used by TDIB::DrawBlended (n pixels, opacity 1..256).
// 24 <- 24 and 24 <- 8 use e = o; 24 <- 32 uses the alpha weight.
void BlendRow24(int mode, const uint8_t* s, uint8_t* d, int n, int o);
void BlendRow32(int mode, const uint8_t* s, uint8_t* d, int n, int o);
void BlendRowGrey(int mode, const uint8_t* s, uint8_t* d, int n, int o);  // 8-bit source onto 24
void BlendRow8(int mode, const uint8_t* s, uint8_t* d, int n, int o);     // 8 <- 8, red function
