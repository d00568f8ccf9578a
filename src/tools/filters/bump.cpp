/*
 * Produces the built-in bump textures and applies a texture to a picture. A list index leads
 * either to an embedded JPEG that is decoded or to a drawing made of filled rectangles, slanted
 * faces or random stars. BumpFilter first tiles the texture to the picture's size, then either
 * embosses its relief or adds its red channel as brightness. Only the stars use the random
 * generator, so they depend on its state and advance it.
 */
#include "tools/filters/bump.h"

#include <algorithm>
#include <cmath>

#include "common/fixed.h"
#include "image/files.h"
#include "tools/color/resize.h"
#include "tools/filters/blur.h"
#include "tools/filters/combine.h"
#include "tools/filters/relief.h"

extern const unsigned char kBumpSandstoneJpg[];
extern const size_t kBumpSandstoneJpgSize;
extern const unsigned char kBumpPuzzleJpg[];
extern const size_t kBumpPuzzleJpgSize;
extern const unsigned char kBumpStardustJpg[];
extern const size_t kBumpStardustJpgSize;

const char* const kBumpTextureNames[kBumpTextureCount] = {
    "open file...", "paste image", "sandstone", "puzzle", "stardust", "checker",
    "lines horiz.", "lines vert.", "grid",      "bricks", "boxes",    "stars"};

namespace {

TSprite Sprite(int size, std::vector<uint8_t> pixels) { return TSprite{size, size, std::move(pixels)}; }

// A sparkle of an odd size: horizontal and vertical rays fading towards
// their ends, a diamond-shaped glow around the centre, the centre at 255,
// and with ring > 0 a faint ring of that radius.
TSprite Sparkle(int size, double ring) {
  const int r = size / 2;
  std::vector<uint8_t> p(size_t(size * size), 0);
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i) {
      const int dx = std::abs(i - r), dy = std::abs(j - r);
      double v = 0;
      // Dividing by r + 1 instead of r keeps the tip of a ray above zero: for size 11, r = 5 and
      // the tip is 255 * (1/6)^1.6, about 14.5.
      if (dx == 0 || dy == 0) v = 255.0 * std::pow(1.0 - double(dx + dy) / (r + 1), 1.6);
      const double glowRadius = r * 0.6;
      if (dx + dy <= glowRadius) v = std::max(v, 150.0 * (1.0 - (dx + dy) / (glowRadius + 1)));
      if (ring > 0) {
        const double d = std::hypot(double(dx), double(dy));
        // The maximum lets the ring show only where rays and glow are darker than 28.
        if (std::fabs(d - ring) < 0.75) v = std::max(v, 28.0);
      }
      p[size_t(j * size + i)] = uint8_t(std::lround(std::min(v, 255.0)));
    }
  return Sprite(size, std::move(p));
}

// Right and bottom are exclusive, and the rectangle is clipped to the image, so callers may pass
// one that sticks out. Three bytes are written per pixel, which requires 24 bits.
void FillRect(TDIB& image, int l, int t, int r, int b, int level) {
  for (int y = std::max(t, 0); y < std::min(b, image.Height()); ++y) {
    uint8_t* row = image.ScanLine(y);
    for (int x = std::max(l, 0); x < std::min(r, image.Width()); ++x)
      row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = uint8_t(level);
  }
}

// Fills the quadrilateral with vertical sides at x0 and x0 + w whose top
// edge runs from (x0, top0) to (x0 + w, top1) and whose bottom edge lies
// height below it: pixels whose centres lie inside, top edge included.
void FillSlanted(TDIB& image, int x0, int w, int top0, int top1, int height, int level) {
  for (int x = x0; x < x0 + w; ++x) {
    const double top = top0 + (top1 - top0) * (x + 0.5 - x0) / w;
    // A centre y + 0.5 lies at or below the top when y >= top - 0.5, hence the ceil. The bottom
    // uses the same rule but is exclusive, so faces stacked on a common edge neither overlap nor
    // leave a gap. With top 0.3125 and height 44, rows 0 to 43 are filled.
    const int y0 = int(std::ceil(top - 0.5)), y1 = int(std::ceil(top + height - 0.5));
    FillRect(image, x, y0, x + 1, y1, level);
  }
}

// Wrapping makes the blur read across opposite edges, which keeps the drawn pattern seamless when
// tiled.
void Blur(TDIB& image) { GaussianBlur(image, true, 1.0); }
void Motion(TDIB& image, int angle) { MotionBlur(image, true, false, 0, bkGaussian, angle, 1.4); }

void DrawStars(TDIB& image, TRandom& random) {
  image.SetSize(256, 256, 24);
  image.Fill(RGB(128, 128, 128));
  // Brighter levels get fewer points: 2001 at 144 down to 51 at 224. A later point overwrites an
  // earlier one at the same place.
  const int counts[] = {2001, 1001, 501, 201, 101, 51};
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < counts[k]; ++i) {
      // The order of the draws, y before x, is part of the result: swapping them changes the
      // picture for a given generator state.
      const int y = random.Next(256), x = random.Next(256);
      uint8_t* p = image.ScanLine(y) + x * 3;
      p[0] = p[1] = p[2] = uint8_t(144 + 16 * k);
    }
  const int sprites[] = {100, 40, 10, 4};
  for (int n = 1; n <= 4; ++n)
    for (int i = 0; i < sprites[n - 1]; ++i) {
      const int y = random.Next(256), x = random.Next(256);
      AddSprite(image, StarSprite(n), x, y);
    }
}

}  // namespace

const TSprite& StarSprite(int n) {
  // Built once on the first call and kept until the program ends, so the returned reference stays
  // valid. An n outside 1..4 is clamped to the nearest sprite.
  static const TSprite sprites[4] = {
      Sprite(3, {0, 119, 0, 119, 211, 119, 0, 119, 0}),
      Sprite(7, {0,  0,   0,   76,  0,   0,   0,   //
                 0,  0,   0,   114, 0,   0,   0,   //
                 0,  0,   76,  162, 76,  0,   0,   //
                 76, 114, 162, 255, 162, 114, 76,  //
                 0,  0,   76,  162, 76,  0,   0,   //
                 0,  0,   0,   114, 0,   0,   0,   //
                 0,  0,   0,   76,  0,   0,   0}),
      Sparkle(11, 0),
      Sparkle(19, 7.5),
  };
  return sprites[std::clamp(n, 1, 4) - 1];
}

void AddSprite(TDIB& dest, const TSprite& sprite, int x, int y) {
  const int W = dest.Width(), H = dest.Height();
  if (dest.BitCount() != 24 || W == 0 || H == 0) return;
  // Reducing the position first keeps the later % operands from being negative. A sprite larger
  // than the picture wraps onto itself and adds to some pixels more than once.
  x = WrapIndex(x, W);
  y = WrapIndex(y, H);
  for (int j = 0; j < sprite.Height; ++j) {
    uint8_t* row = dest.ScanLine((y + j) % H);
    for (int i = 0; i < sprite.Width; ++i) {
      // Halving makes a full 255 add 127, which lifts the grey background of 128 exactly to 255.
      const int add = sprite.At(i, j) / 2;
      uint8_t* p = row + size_t((x + i) % W) * 3;
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255, p[k] + add));
    }
  }
}

void DrawBuiltInTexture(int kind, TDIB& image, TRandom& random) {
  // The stars set their own size of 256 x 256 and get no final blur, so they leave before the
  // common setup.
  if (kind == 6) {
    DrawStars(image, random);
    return;
  }
  image.SetSize(128, 128, 24);
  switch (kind) {
    case 0:
      FillRect(image, 0, 0, 64, 64, 160);
      FillRect(image, 64, 64, 128, 128, 160);
      FillRect(image, 0, 64, 64, 128, 96);
      FillRect(image, 64, 0, 128, 64, 96);
      Blur(image);
      break;
    case 1:
    case 2:
      image.Fill(RGB(128, 128, 128));
      for (int c = 0; c < 4; ++c) {
        if (kind == 1)
          FillRect(image, 0, 32 * c, 128, 32 * c + 8, 64);
        else
          FillRect(image, 32 * c, 0, 32 * c + 8, 128, 64);
      }
      // The motion runs across the lines, vertically for horizontal ones; along them it would
      // leave the pattern unchanged.
      Motion(image, kind == 1 ? 90 : 0);
      break;
    case 3:
      image.Fill(RGB(128, 128, 128));
      for (int c = 0; c < 4; ++c) {
        FillRect(image, 0, 32 * c, 128, 32 * c + 4, 64);
        FillRect(image, 32 * c, 0, 32 * c + 4, 128, 64);
      }
      Blur(image);
      break;
    case 4:
      image.Fill(RGB(128, 128, 128));
      for (int c = 0; c < 4; ++c) {
        FillRect(image, 0, 32 * c, 128, 32 * c + 4, 64);
        for (int i = 0; i < 2; ++i) {
          // Odd courses move their joints by half a brick: 0 and 64 in course 0, 32 and 96 in
          // course 1.
          const int e = 64 * i + 32 * (c & 1);
          FillRect(image, e, 32 * c, e + 4, 32 * c + 32, 64);
        }
      }
      Blur(image);
      break;
    default:  // 5, boxes
      image.Fill(RGB(160, 160, 160));
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2; ++i) {
          // The two face columns swap in the second row, giving e = 0, 64 and f = 32, 96 for c =
          // 0, and the reverse for c = 1.
          const int e = 64 * i + 32 * (c & 1), f = 64 * i + 32 * (1 - c);
          // This face falls by 20 and its neighbour climbs back, so they meet at the same height.
          // The lowest point, 64 + 20 + 44 = 128, just fits the image; what stays at 160 forms the
          // lids.
          FillSlanted(image, e, 32, 64 * c, 64 * c + 20, 44, 128);
          FillSlanted(image, f, 32, 64 * c + 20, 64 * c, 44, 96);
        }
      Blur(image);
      break;
  }
}

bool LoadBumpResource(int n, TDIB& image) {
  const unsigned char* data[] = {kBumpSandstoneJpg, kBumpPuzzleJpg, kBumpStardustJpg};
  const size_t sizes[] = {kBumpSandstoneJpgSize, kBumpPuzzleJpgSize, kBumpStardustJpgSize};
  if (n < 1 || n > 3) return false;
  // Decoding into a local picture leaves the caller's image untouched when loading fails.
  TDIB picture;
  if (!LoadPictureFromMemory(data[n - 1], sizes[n - 1], picture)) return false;
  if (picture.BitCount() != 24) picture.SetBitCount(24);
  image = std::move(picture);
  return true;
}

bool BuiltInBumpTexture(int index, TDIB& image, TRandom& random) {
  if (index >= kBumpFirstResource && index < kBumpFirstDrawn) return LoadBumpResource(index - 1, image);
  if (index >= kBumpFirstDrawn && index < kBumpTextureCount) {
    DrawBuiltInTexture(index - kBumpFirstDrawn, image, random);
    return true;
  }
  return false;
}

void TileTexture(const TDIB& texture, TDIB& target, int rx, int ry, const ProgressFn& progress) {
  if (texture.BitCount() == 24) {
    ResampleWrapped(texture, target, rx, ry, progress);
    return;
  }
  // Other depths are read as their colours.
  TDIB colours;
  colours.Assign(texture);
  colours.SetBitCount(24);
  ResampleWrapped(colours, target, rx, ry, progress);
}

void BumpFilter(const TDIB& source, const TDIB& texture, TDIB& result, const TBumpParams& p,
                const ProgressFn& progress) {
  if (progress) progress(0);
  const int W = source.Width(), H = source.Height();
  const int rx = std::clamp(p.RepeatX, 1, 20), ry = std::clamp(p.RepeatY, 1, 20);
  const int v = std::clamp(p.Strength, -100, 100);
  if (source.BitCount() != 24 || texture.Empty() || W == 0 || H == 0) {
    result.Assign(source);
    result.MakeUnique();
    if (progress) progress(1);
    return;
  }
  // Maps a step's 0..1 onto half of the whole range, starting at offset. The returned function
  // refers to progress by reference, so it must not outlive this call.
  auto half = [&](double offset) -> ProgressFn {
    if (!progress) return {};
    return [&progress, offset](double f) { progress(offset + f / 2); };
  };
  if (p.Relief) {
    // The tiled texture is made in the result and embossed in place.
    if (&result == &source) {
      // The result is overwritten with the texture before the source is read, so a shared object
      // needs a second one. The recursion is one level deep, because the copy is a different
      // object from the result.
      TDIB copy = source;
      BumpFilter(copy, texture, result, p, progress);
      return;
    }
    // Distinct objects can still hold the same pixels, and tiling into those would destroy the
    // source. A result of the right size and depth with its own pixels is reused.
    if (result.ConstBits() == source.ConstBits() || result.Width() != W || result.Height() != H ||
        result.BitCount() != 24)
      result = TDIB(W, H, 24);
    result.MakeUnique();
    TileTexture(texture, result, rx, ry, half(0));
    AddReliefOf(result, source, result, false, true, kReliefRed, 3 * v, std::clamp(p.Angle, 0, 360), 1,
                half(0.5));
  } else {
    // Here the result starts as the source and is added to in place, so the tiled texture needs an
    // image of its own.
    TDIB tiled(W, H, 24);
    TileTexture(texture, tiled, rx, ry, half(0));
    result.Assign(source);
    result.MakeUnique();
    // Strength 50 becomes 200, so a red value of 192 adds 200 * 64 / 256 = 50. Brightness 50
    // percent becomes 128 levels.
    AddTextureChannel(result, tiled, 0, 4 * v, std::clamp(p.Brightness, -50, 50) * 256 / 100, 2, 0);
  }
  if (progress) progress(1);
}
