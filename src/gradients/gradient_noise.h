#pragma once
// The steps of gradient rendering: the seeded value noise and the smooth
// interpolation. Exposed for tests and for tools that want raw noise.
#include <cstdint>
#include <span>

class TTarnimColorGradientNoise;

// (H(((key + 17 * channel) + octave) * 11 + x) and 0xFFFF) - 32768 with
// H(n) = n * (n * n * 15731 + 789221) + 1376312589 in wrapping 32-bit
// arithmetic: -32768..32767.
int GradientNoiseHash(int key, int channel, int octave, int x);
// Cubic through h1 (x = 0) and h2 (x = 256) with the neighbours h0 and h3.
int GradientNoiseCubic(int h0, int h1, int h2, int h3, int x);
// p0 + cubic with zero slope at both ends, t 0..256; below smoothness 256
// blended toward the straight line (0 = straight).
int64_t SmoothValue(int64_t p0, int64_t p1, int t, int smoothness);
// The number of octaves laid over the base layer when the roughness is
// above 0: Round(log2(length / frequency)) - 2, at least 0.
int GradientNoiseOctaves(int length, int frequency);
// One channel of noise, 0..65280, over every entry of values: `channel` 0..2
// for colours, 4 for opacity; the noise runs `repetitions` times across.
void BuildNoiseArray(const TTarnimColorGradientNoise& noise, std::span<int32_t> values, int channel,
                     int repetitions, bool seamless);
