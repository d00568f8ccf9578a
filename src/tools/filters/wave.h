#pragma once
// Wave filters: rows and columns shifted by sums of periodic waves (2D), or
// the picture displaced and lit as if seen through a rippled surface (3D).
// Every wave runs through a whole number of periods across the picture, so
// with wrap-around the result tiles like the source.
//
// Angles are in 1/4096 turn, wave values in 1/4096, positions in 1/256
// pixel; all of it integer.
#include <array>
#include <cstdint>

#include "common/random.h"
#include "common/types.h"
#include "image/dib.h"

struct TWaveGenerator {
  int32_t Frequency = 1;  // whole periods across the picture
  int32_t Phase = 0;      // 1/4096 turn, used modulo 4096
  int32_t Weight = 1;     // random amplitude weight 1..256
  int32_t Amplitude = 0;  // displacement in 1/256 pixel at wave value 4096
  int32_t LightAmplitude = 0;
  int32_t Speed = 30;  // phase step of the animation, +-30..59
};

// The filter window's 90 generators: 0..19 shift columns vertically in 2D,
// 20..39 shift rows horizontally; 40..64 are the x-waves of 3D, 65..89 its
// y-waves.
constexpr int kWaveGeneratorCount = 90;
constexpr int kWave2DVertical = 0, kWave2DHorizontal = 20, kWave3DX = 40, kWave3DY = 65;
using TWaveGenerators = std::array<TWaveGenerator, kWaveGeneratorCount>;

// Phase 0..4095, Weight 1..256, Speed a random sign times 30..59, drawn in
// this order from random.
void RandomizeGenerator(TWaveGenerator& g, TRandom& random);
// RandomizeGenerator for generators first..last (inclusive).
void RandomizeGenerators(TWaveGenerators& g, int first, int last, TRandom& random);

enum TWaveShape { wsSine = 0, wsTriangle = 1, wsRectangle = 2 };
constexpr int kWaveTableSize = 4096;
using TWaveTable = std::array<int32_t, kWaveTableSize>;
// One period of the shape in -4096..4096, peak at index 1024, trough at 3072
// (rectangle: 4096 for the first half, -4096 for the second).
void FillWaveTable(TWaveTable& table, int shape);

// exp(exponent * ln base) in extended precision, returned as single.
float Power(float base, int exponent);
// The smoothness factor 1 - V^2 / 10001 (double, stored as single).
float WaveSmoothness(int v);

// Wave 2D's generators from its controls: frequency range fMin..fMax (1..20),
// amplitude range aMin..aMax percent, smoothness V; m = min(width, height).
// Sets Amplitude and Frequency of generators 0..19 and 20..39.
void SetupWave2D(TWaveGenerators& g, int fMin, int fMax, int aMin, int aMax, int smooth, int m);
// Wave 3D's: k = fMax - fMin + 1 (1..5) frequencies per axis, k^2 pairs
// (40 + q, 65 + q); light L percent. Returns the number of pairs.
int SetupWave3D(TWaveGenerators& g, int fMin, int fMax, int aMin, int aMax, int light, int smooth, int m);

// result := source (24 bits) with every column shifted vertically by the
// sum of generators 0..n-1 (when vertical) and every row horizontally by
// generators 20..20+n-1 (when horizontal), sampled bilinearly.
void WaveFilter2D(const TDIB& source, TDIB& result, const TWaveTable& table, const TWaveGenerators& g,
                  bool wrap, bool vertical, bool horizontal, int n, const ProgressFn& progress = {});
// result := source displaced by n pairs of x- and y-waves and lit by them.
void WaveFilter3D(const TDIB& source, TDIB& result, const TWaveTable& table, const TWaveGenerators& g,
                  bool wrap, int n, const ProgressFn& progress = {});

// Bilinear sample of a 24-bit picture at (X, Y) in 1/256 pixel, channel by
// channel in 16.16 fixed point (out[0..2] blue, green, red); coordinates
// outside wrap around or are clamped.
void SampleBilinear(const TDIB& source, int32_t X, int32_t Y, bool wrap, int32_t out[3]);
