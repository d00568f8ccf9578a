#pragma once
// The texture generators: clouds, marble, skin and wood. Each colours the
// tileable noise (noise.h) through a colour gradient with opacity,
// optionally embosses the texture, and blends it onto the source picture in
// one of the 26 blend modes. Every index formula is periodic with the
// picture's size, so the textures tile without a seam.
//
// The noise is the costly part; callers keep it (TNoiseBuffer) and make it
// again only when the noise settings, the generator or the seeds change.
#include <array>
#include <cstdint>

#include "common/channels.h"
#include "common/types.h"
#include "gradients/gradient.h"
#include "image/dib.h"
#include "tools/filters/blurparams.h"
#include "tools/generators/noise.h"

// Generator types in the order of the window's selector.
enum TGeneratorType { genClouds = 0, genMarble = 1, genSkin = 2, genWood = 3 };
constexpr int kGeneratorCount = 4;
constexpr std::array<const char*, kGeneratorCount> kGeneratorNames = {"Clouds", "Marble", "Skin", "Wood"};
// The window's page of each selector entry.
constexpr std::array<int, kGeneratorCount> GeneratorPageTable = {0, 1, 3, 2};
// The gradient library's group each generator's chooser starts in.
constexpr std::array<int, kGeneratorCount> kGeneratorLibraryGroup = {1, 2, 3, 4};

// Marble stripes: bands across the rows (H), along the diagonal from the
// lower left to the upper right (S), across the columns (V), or along the
// other diagonal (B).
enum TStripeDirection { sdHorizontal = 0, sdSlash = 1, sdVertical = 2, sdBackslash = 3 };

// Shared controls.
constexpr TSliderSpec kGenTransparence{
    "transparence", "Transparence: <pos>%", "transparence of the texture", 0, 100, 1, 0};
constexpr TSliderSpec kGenRelief{"relief", "Relief: <pos>%", "depth of the relief (0: none)", -100, 100, 1,
                                 0};
// Page controls; the frequency range is a range bar "Freq.: <min>-<max>".
constexpr TSliderSpec kGenSmoothness{
    "smoothness", "Smoothness: <pos>%", "weight of the fine octaves (less: rougher)", 0, 100, 5, 50};
constexpr TSliderSpec kGenStripes{"stripes", "Stripes: <pos>", "number of stripes", 1, 20, 1, 5};
constexpr TSliderSpec kGenIntertwist{
    "intertwist", "Intertwist: <pos>%", "how much the noise bends the stripes", 0, 100, 1, 50};
constexpr TSliderSpec kGenRings{"max-rings", "Max. rings: <pos>", "rings of the wood", 1, 40, 1, 20};
// The small relief window.
constexpr TSliderSpec kGenReliefAngle{
    "relief-angle", "Angle: <pos>°", "angle of the light source", 0, 360, 5, 135};
constexpr TSliderSpec kGenReliefColors{
    "relief-colors", "Colors: <pos>%", "colours kept under the relief", 0, 100, 1, 100};
constexpr const char* kFrequencyCaption = "Freq.: <min>-<max>";
constexpr int kSeedBound = 1000000000;  // seeds are 0..999999999

struct TGeneratorParams {
  int Type = genClouds;
  // Noise: octaves FreqMin..FreqMax (1..8), smoothness percent, wood rings.
  int FreqMin = 2, FreqMax = 7;
  int Smoothness = kGenSmoothness.Default;
  int Rings = kGenRings.Default;
  int SeedX = 0, SeedY = 0;  // 0..999999999
  // Marble and skin.
  int Stripes = kGenStripes.Default, Intertwist = kGenIntertwist.Default;
  int Direction = sdHorizontal;  // marble
  // Shared.
  int Transparence = kGenTransparence.Default;
  int Mode = 0;  // blend mode 0..25
  int Relief = kGenRelief.Default;
  // The relief's TColorChannel; the relief operator's channel code is 2 - this.
  int ReliefChannel = ccGray, ReliefAngle = kGenReliefAngle.Default, ReliefColors = kGenReliefColors.Default;
};

// The defaults of a generator's page (wood's frequency range is 1-2).
TGeneratorParams DefaultGeneratorParams(int type);

// The gradient a generator's chooser starts with ("Default cloud colors",
// "Default marble color", "Default skin colors", "Default wood colors").
void DefaultGeneratorGradient(int type, TTarnimCustomColorGradient& gradient);

// The noise of a generator for a picture of width x height: octaves
// FreqMin..FreqMax, persistence 1 - Smoothness / 101 in single precision;
// wood wraps with the factor Rings, the others clamp.
void GeneratorNoise(const TGeneratorParams& p, int width, int height, TNoiseBuffer& noise,
                    const ProgressFn& progress = {});

// 4096 texture pixels (bytes blue, green, red, alpha) from the gradient's
// colour table and its opacity table on 0..255: alpha = (o a) >> 8 with
// a = (100 - transparence) 256 div 100.
using TTexturePalette = std::array<uint32_t, 4096>;
void TexturePalette(const TTarnimCustomColorGradient& gradient, int transparence, TTexturePalette& palette);

// texture := the 32-bit texture of the noise's size: each pixel the palette
// entry of its index (clouds and wood N >> 4, marble and skin their stripe
// formulas).
void MapTexture(const TNoiseBuffer& noise, const TGeneratorParams& p, const TTexturePalette& palette,
                TDIB& texture);

// True when the texture is embossed: relief != 0 or the relief window's
// colours != 100.
bool TextureHasRelief(const TGeneratorParams& p);
// Embosses a 32-bit texture in place (wrapping around its edges); alpha
// stays.
void AddTextureRelief(TDIB& texture, const TGeneratorParams& p);

// result := source (24 bits) with the texture of the noise blended on in
// mode p.Mode, each texture pixel weighted by its alpha. result may be the
// source itself (painted over in place). The noise must
// have the source's size (std::invalid_argument otherwise).
void ComposeTexture(const TDIB& source, const TNoiseBuffer& noise, const TTarnimCustomColorGradient& gradient,
                    const TGeneratorParams& p, TDIB& result, const ProgressFn& progress = {});
