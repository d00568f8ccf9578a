#pragma once
// Drawing a gradient along a line into 32-bit pixels, for the gradient bars,
// lists and the editor. Pixels are the bytes blue, green, red, alpha
// (0xAARRGGBB as a little-endian word: QImage::Format_ARGB32's layout).
#include <cstddef>
#include <cstdint>

#include "common/types.h"
#include "gradients/gradient.h"
#include "image/dib.h"

// A block of 32-bit pixels: the first row, the distance between rows in
// bytes (negative for bottom-up pictures) and the size.
struct TGradientBitmap {
  uint32_t* FirstRow = nullptr;
  ptrdiff_t Stride = 0;
  int Width = 0, Height = 0;
};

enum class TGradientDrawMode {
  Plain,          // the colour table, 8 bits per channel
  Dithered,       // 16-bit colours ordered-dithered down to 8 bits
  Blended,        // dithered colours over the pixels already there, by the opacity
  Shade,          // the opacity as a shade from ShadeFrom (transparent) to ShadeTo (opaque)
  ShadeDithered,  // the same from 16-bit shades
};

struct TGradientDrawParams {
  TGradientDrawMode Mode = TGradientDrawMode::Dithered;
  TTarnimColorGradientOptions Options = 0;
  uint8_t Alpha = 255;  // byte 3 of every pixel drawn
  TColor ShadeFrom = 0xFFFFFF, ShadeTo = 0x000000;
};

// Fills rect (clipped to the bitmap) with the gradient running from start
// (table entry 0) to end (entry 4095); each pixel takes the entry of its
// projection onto the line. start == end counts as a line straight down.
void DrawLinear(const TTarnimCustomColorGradient& gradient, const TGradientBitmap& target, TRect rect,
                TPoint start, TPoint end, const TGradientDrawParams& params = {});

// The 16 x 16 ordered-dither threshold 0..255 at (x, y).
int GradientDither(int x, int y);

// Fills a block of 32-bit pixels with a checkerboard of `square`-pixel light
// squares (white and light grey), the backdrop that shows opacity.
void DrawCheckerboard(const TGradientBitmap& target, int square = 8);

// The gradient running from left to right across a width x height picture
// (24 bits), drawn over a checkerboard so that opacity shows.
TDIB GradientPicture(const TTarnimCustomColorGradient& gradient, int width, int height,
                     const TGradientDrawParams& params = {TGradientDrawMode::Blended});
