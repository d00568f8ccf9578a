#pragma once
// Bump: a texture repeated over the picture and embossed onto it (or added
// to its brightness), and the built-in bump textures.
#include <cstdint>
#include <vector>

#include "common/random.h"
#include "common/types.h"
#include "image/dib.h"

// A small grey sprite, pixel (i, j) at column i, row j.
struct TSprite {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;  // row by row
  int At(int i, int j) const { return Pixels[size_t(j) * Width + i]; }
};

// The sparkles drawn onto the "stars" texture: n = 1..4 gives 3 x 3, 7 x 7,
// 11 x 11 and 19 x 19 pixels.
const TSprite& StarSprite(int n);

// Adds half of the sprite to a 24-bit picture with wrap-around: x and y are
// reduced modulo the picture's size, and sprite pixel (i, j) lands on
// ((x + i) mod width, (y + j) mod height), each channel min(255, d + s div 2).
void AddSprite(TDIB& dest, const TSprite& sprite, int x, int y);

// The drawn textures 0..6: checker, lines horiz., lines vert., grid, bricks,
// boxes (128 x 128, finished by a wrapping blur, so they tile), and stars
// (256 x 256, drawn with random positions from random).
constexpr int kDrawnTextureCount = 7;
void DrawBuiltInTexture(int kind, TDIB& image, TRandom& random);

// The built-in photographic textures n = 1..3 (sandstone, puzzle, stardust),
// 256 x 256, 24 bits; false (image unchanged) for any other n.
bool LoadBumpResource(int n, TDIB& image);

// The bump texture list: "open file...", "paste image", the three built-in
// pictures and the seven drawn textures, by index.
constexpr int kBumpTextureCount = 12;
extern const char* const kBumpTextureNames[kBumpTextureCount];
constexpr int kBumpOpenFile = 0, kBumpPaste = 1, kBumpFirstResource = 2, kBumpFirstDrawn = 5;
// The texture of a built-in entry (2..11) into image; false for 0, 1 and
// anything else.
bool BuiltInBumpTexture(int index, TDIB& image, TRandom& random);

struct TBumpParams {
  bool Relief = true;
  int RepeatX = 2, RepeatY = 2;  // copies across and down, 1..20
  int Angle = 135;               // light direction in degrees (with Relief)
  int Strength = 50;             // -100..100 percent
  int Brightness = 0;            // -50..50 percent (without Relief)
};

// target (its size already set, 24 bits) := texture (any depth) repeated
// rx times across and ry times down as a seamless tile.
void TileTexture(const TDIB& texture, TDIB& target, int rx, int ry, const ProgressFn& progress = {});

// result := source (24 bits) with the tiled texture embossed onto it (with
// Relief: source + 2 (relief - 128), the relief of the texture's red channel
// with strength 3 V, wrapping) or added to it (source + brightness + 4 V
// (red - 128) / 256). An empty texture leaves a copy of the source.
void BumpFilter(const TDIB& source, const TDIB& texture, TDIB& result, const TBumpParams& p,
                const ProgressFn& progress = {});
