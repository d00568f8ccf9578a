#pragma once
// Per-pixel combiners that the filters and other tools use to mix pictures.
// Each runs over the second picture's pixels (rows and columns from 0) and
// the first picture's pixels at (x0 + column, y0 + row); pixels that would
// fall outside the first picture are skipped. Both pictures have 24 bits
// unless a combiner says otherwise; other depths change nothing. Sums are
// shifted arithmetically (toward minus infinity) and clamped to 0..255 last.
#include <cstdint>

#include "image/dib.h"

// Each channel: dest = (t * dest + (4096 - t) * src) >> 12, t in 0..4096
// (limited to it), so t = 4096 keeps dest and t = 0 copies src.
void MixImages(TDIB& dest, const TDIB& src, int x0, int t, int y0);

// Each channel: dest = clamp(dest + ((relief - 128) << shift)); shift 0..8.
void AddRelief(TDIB& dest, const TDIB& relief, int x0, int shift, int y0);

// Each channel, with relief value R and colour value C:
// clamp((512 R + 256 brightness + colours (C - 128) - 32768) >> 8).
// 24 bits: R from first, C from second, result into first. 32 bits: R from
// second, C from first, result into first, whose fourth byte stays.
// colours and brightness are limited to -65536..65536.
void CombineRelief(TDIB& first, const TDIB& second, int x0, int colours, int brightness, int y0);

// Each channel of dest: clamp((256 dest + 256 brightness + strength
// (texture[channel] - 128)) >> 8), channel the byte 0..2 of the texture's
// pixel (24 or 32 bits); strength and brightness limited to -65536..65536.
void AddTextureChannel(TDIB& dest, const TDIB& texture, int x0, int strength, int brightness, int channel,
                       int y0);

// The rows behind AddRelief and CombineRelief, n bytes each; out may be
// either input. AddReliefRow: out = clamp(picture + ((relief - 128) <<
// shift)), shift 0..8. CombineReliefRow: out = clamp((512 relief + 256
// brightness + colours (colour - 128) - 32768) >> 8), colours and
// brightness within -65536..65536.
void AddReliefRow(uint8_t* out, const uint8_t* picture, const uint8_t* relief, int n, int shift);
void CombineReliefRow(uint8_t* out, const uint8_t* relief, const uint8_t* colour, int n, int colours,
                      int brightness);

// Whether the relief and its combiners may use their AVX2 rows where the
// processor has them (true by default); the results are the same, and tests
// switch it off to check the plain rows too.
extern bool ReliefAllowAvx2;
bool ReliefUseAvx2();
