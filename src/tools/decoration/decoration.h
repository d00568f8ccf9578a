#pragma once
// Decoration: four-pointed stars, water drops or round spots scattered over
// a picture. Positions and sizes come from a random sequence the caller
// seeds, so one seed always gives the same decoration; every item wraps
// around the picture's edges, so a seamless picture stays seamless.
//
// Every drawing function visits the square from x - L to x + L and y - L to
// y + L (L its length or radius) with columns and rows taken modulo the
// picture size; the offsets dx, dy in the formulas are the unwrapped
// differences from the centre. Pictures are 24 bits; colours 0x00BBGGRR.
#include <vector>

#include "common/random.h"
#include "common/types.h"
#include "image/dib.h"

enum TDecoKind { decoStars = 0, decoWaterDrops = 1, decoSpots = 2 };

// A slider's range, step and default, shared by the windows and the
// command line (range bars have two defaults, given in DecoParams).
struct TSliderRange {
  int Min, Max, Step, Default;
};
constexpr TSliderRange kDecoQuantity{1, 100, 1, 10};
constexpr TSliderRange kDecoSize{0, 100, 1, 20};
constexpr TSliderRange kDecoTransparence{0, 100, 1, 0};
constexpr TSliderRange kDecoAngle{0, 360, 5, 135};
constexpr TSliderRange kDecoInnerSize{0, 99, 1, 0};
constexpr TSliderRange kDecoInclination{0, 90, 5, 60};
constexpr TSliderRange kDecoSpotSize{0, 100, 5, 50};
constexpr TSliderRange kDecoSpotBrightness{0, 100, 5, 50};
constexpr TSliderRange kSecondLightAngle{0, 360, 1, 15};
constexpr TSliderRange kSecondLightInclination{0, 90, 5, 30};
// The seed of a new window; "Randomize" draws one below this bound.
constexpr int kDecoFirstSeed = 2411;
constexpr int kDecoSeedBound = 1000000000;

// The controls of the decoration window (and of `tessly-cli decorate`).
struct DecoParams {
  int Kind = decoStars;
  int Quantity = kDecoQuantity.Default;          // items
  int SizeMin = 20, SizeMax = 60;                // an item's radius is 5 more
  int Transparence = kDecoTransparence.Default;  // percent
  TColor Color = RGB(255, 255, 255);
  int Angle = kDecoAngle.Default;  // degrees, stars and water drops
  int InnerMin = 0, InnerMax = 0;  // percent of the radius, spots
  bool Overlapping = false;        // off: items keep apart, across the edges
  // Stars.
  bool DoubleRay = false, Circle = false, EqualBrightness = false;
  // Water drops: light inclination in degrees, the highlight's spot in percent.
  int Inclination = kDecoInclination.Default, SpotSize = kDecoSpotSize.Default,
      SpotBrightness = kDecoSpotBrightness.Default;
  // Spots.
  bool SpotFade = false;
  // The second, additive light of water drops.
  bool SecondLight = false;
  TColor SecondColor = RGB(255, 0, 0);
  int SecondAngle = kSecondLightAngle.Default, SecondInclination = kSecondLightInclination.Default;
};

// An item placed on the picture (centre, radius, inner radius in pixels).
struct PlacedItem {
  int X = 0, Y = 0, Radius = 0, Inner = 0;
  bool operator==(const PlacedItem&) const = default;
};

// Draws the items of a picture of width x height from random, in order:
// x, y, radius, inner radius per candidate. Without overlapping a candidate
// closer than the sum of the radii plus 2 to an earlier item (measured
// across the edges) is drawn again, up to 100 times; after 100 rejections
// in a row no more items are placed.
std::vector<PlacedItem> PlaceDecoration(int width, int height, const DecoParams& p, TRandom& random);

// result := source with the decoration drawn on (24 bits, the source's
// size). Draws from random, which the caller seeds. Returns the number of
// items drawn; an empty source gives an empty result. Progress: before each
// item, then 1.
int ComputeDecoration(const TDIB& source, const DecoParams& p, TRandom& random, TDIB& result,
                      const ProgressFn& progress = {});

// Four rays along the axes turned by angle (1/4096 turn), brightest at the
// centre, fading over length pixels; alpha 0..255.
void DrawStarRays(TDIB& image, int x, int y, int alpha, TColor color, int angle, int length);
// A one-pixel anti-aliased ring of the given radius; alpha 0..255.
void DrawStarCircle(TDIB& image, int x, int y, int alpha, TColor color, int radius);
// A round spot with a one-pixel soft rim, or with fade a linear falloff from
// the centre (from the middle of the band when inner > 0); alpha 0..255.
void DrawSpot(TDIB& image, int x, int y, bool fade, int alpha, TColor color, int inner, int radius);
// A drop: darkens towards its rim by up to alpha and adds a highlight in
// color where the sphere faces the light (inclination in degrees above the
// picture, lightAngle in 1/4096 turn); spot settings in percent.
void DrawWaterDrop(TDIB& image, int x, int y, int alpha, TColor color, int spotBrightness, int spotSize,
                   int inclination, int lightAngle, int radius);
// The highlight of DrawWaterDrop alone, added to the picture.
void DrawDropLight(TDIB& image, int x, int y, TColor color, int spotBrightness, int spotSize, int inclination,
                   int lightAngle, int radius);
