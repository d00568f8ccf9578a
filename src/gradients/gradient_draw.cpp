/*
 * Turns a gradient into 32-bit pixels by first expanding it into a table of 4096 entries and then
 * looking up one entry per pixel. The mode decides which tables are filled: 8-bit colours are
 * copied straight out, while 16-bit ones pass through a fixed threshold matrix on the way down to
 * bytes. Blending also reads the pixel already there, so the backdrop has to be painted before the
 * gradient. The picture routine follows that order in a temporary buffer and then packs the result
 * to 24 bits.
 */
#include "gradients/gradient_draw.h"

#include <array>
#include <cmath>
#include <vector>

#include "gradients/gradient_color.h"

namespace {

constexpr int kDrawEntries = 4096;

// Each a = 0..255 once: column bits (high to low) a0 a2 a4 a6, row bit 3 - j
// = a(2j) xor a(2j+1).
std::array<std::array<uint8_t, 16>, 16> MakeDither() {
  std::array<std::array<uint8_t, 16>, 16> d{};
  for (int a = 0; a < 256; ++a) {
    auto bit = [a](int i) { return (a >> i) & 1; };
    const int c = bit(0) << 3 | bit(2) << 2 | bit(4) << 1 | bit(6);
    int r = 0;
    for (int j = 0; j < 4; ++j) r |= (bit(2 * j) ^ bit(2 * j + 1)) << (3 - j);
    d[size_t(r)][size_t(c)] = uint8_t(a);
  }
  return d;
}

const std::array<std::array<uint8_t, 16>, 16> kDither = MakeDither();

inline int DitherChannel(int w, int threshold) { return (w >> 8) + (threshold < (w & 255) ? 1 : 0); }

// Entry index of every pixel of one row: the projection onto start..end.
struct TProjection {
  double Sx, Sy, Dx, Dy, Inv;
  TProjection(TPoint s, TPoint e) : Sx(s.X), Sy(s.Y), Dx(e.X - s.X), Dy(e.Y - s.Y) {
    // A zero length would divide by zero below; with Dy = 1, rows up to the start take entry 0 and
    // rows below it entry 4095.
    if (Dx == 0 && Dy == 0) Dy = 1;
    Inv = kDrawEntries / (Dx * Dx + Dy * Dy);
  }
  int Index(int x, int y) const {
    const double v = std::nearbyint(((x - Sx) * Dx + (y - Sy) * Dy) * Inv);
    // The end point itself projects to 4096, hence the upper clamp. Clamping while still a double
    // also keeps far-off pixels within int range.
    return v < 0 ? 0 : (v > kDrawEntries - 1 ? kDrawEntries - 1 : int(v));
  }
};

// Opacities of unchecked keys may leave 0..65536; shades and blends stay
// between their two colours.
inline int64_t ClampOpacity(int64_t o) { return o < 0 ? 0 : (o > 65536 ? 65536 : o); }

// The shade of opacity o (0..65536) between two colour values, with 8-bit
// (scale 1) or 16-bit (scale 256) channels in the pixel order: blue lowest.
uint64_t ShadeOf(TColor from, TColor to, int64_t o, int scale) {
  o = ClampOpacity(o);
  const int bits = scale == 1 ? 8 : 16;
  uint64_t v = 0;
  for (int k = 0; k < 3; ++k) {
    const int64_t a = ((from >> (8 * k)) & 255) * scale, b = ((to >> (8 * k)) & 255) * scale;
    v |= uint64_t(a + (b - a) * o / 65536) << ((2 - k) * bits);
  }
  return v;
}

}  // namespace

int GradientDither(int x, int y) { return kDither[size_t(x & 15)][size_t(y & 15)]; }

void DrawLinear(const TTarnimCustomColorGradient& gradient, const TGradientBitmap& target, TRect rect,
                TPoint start, TPoint end, const TGradientDrawParams& params) {
  // Only the rectangle is clipped; start and end stay put, so a partial redraw yields the same
  // colours as a full one.
  if (rect.Left < 0) rect.Left = 0;
  if (rect.Top < 0) rect.Top = 0;
  if (rect.Right > target.Width) rect.Right = target.Width;
  if (rect.Bottom > target.Height) rect.Bottom = target.Height;
  if (rect.IsEmpty() || !target.FirstRow) return;

  const TTarnimColorGradientOptions opt = params.Options;
  const bool wide = params.Mode != TGradientDrawMode::Plain && params.Mode != TGradientDrawMode::Shade;
  const bool shade =
      params.Mode == TGradientDrawMode::Shade || params.Mode == TGradientDrawMode::ShadeDithered;
  TTarnimColorArray colors;
  TTarnimColor64Array colors64;
  TTarnimOpacityArray opacities;
  if (shade || params.Mode == TGradientDrawMode::Blended) {
    opacities.resize(kDrawEntries);
    gradient.Opacity().GetOpacities(opacities, opt, 65536);
  }
  if (shade && !wide) {
    colors.resize(kDrawEntries);
    for (int i = 0; i < kDrawEntries; ++i)
      colors[size_t(i)] = uint32_t(ShadeOf(params.ShadeFrom, params.ShadeTo, opacities[size_t(i)], 1));
  } else if (shade) {
    colors64.resize(kDrawEntries);
    for (int i = 0; i < kDrawEntries; ++i)
      colors64[size_t(i)] = ShadeOf(params.ShadeFrom, params.ShadeTo, opacities[size_t(i)], 256);
  } else if (wide) {
    colors64.resize(kDrawEntries);
    gradient.Color().GetColors64(colors64, opt, true);
  } else {
    colors.resize(kDrawEntries);
    gradient.Color().GetColors(colors, opt, true);
  }

  const TProjection line(start, end);
  const uint32_t alpha = uint32_t(params.Alpha) << 24;
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    uint32_t* row =
        reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target.FirstRow) + y * target.Stride);
    for (int x = rect.Left; x < rect.Right; ++x) {
      const size_t i = size_t(line.Index(x, y));
      if (!wide) {
        row[x] = (colors[i] & 0xFFFFFF) | alpha;
        continue;
      }
      const uint64_t w = colors64[i];
      // Bitmap coordinates, not offsets within rect, so separately drawn areas join without a
      // break in the pattern.
      const int d = GradientDither(x, y);
      uint32_t c = 0;
      for (int k = 0; k < 3; ++k) c |= uint32_t(DitherChannel(int((w >> (16 * k)) & 0xFFFF), d)) << (8 * k);
      if (params.Mode == TGradientDrawMode::Blended) {
        const int64_t o = ClampOpacity(opacities[i]);
        const uint32_t old = row[x];
        uint32_t blended = 0;
        for (int k = 0; k < 3; ++k) {
          const int64_t p = (old >> (8 * k)) & 255, n = (c >> (8 * k)) & 255;
          // Opacity 0 keeps the old byte and 65536 gives exactly the new one.
          blended |= uint32_t(p + (n - p) * o / 65536) << (8 * k);
        }
        c = blended;
      }
      row[x] = c | alpha;
    }
  }
}

void DrawCheckerboard(const TGradientBitmap& target, int square) {
  if (square < 1) square = 1;
  for (int y = 0; y < target.Height; ++y) {
    uint32_t* row =
        reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target.FirstRow) + y * target.Stride);
    for (int x = 0; x < target.Width; ++x)
      row[x] = ((x / square + y / square) & 1) ? 0xFFC0C0C0u : 0xFFFFFFFFu;
  }
}

TDIB GradientPicture(const TTarnimCustomColorGradient& gradient, int width, int height,
                     const TGradientDrawParams& params) {
  if (width <= 0 || height <= 0) return TDIB();
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  const TGradientBitmap bitmap{pixels.data(), ptrdiff_t(width) * 4, width, height};
  DrawCheckerboard(bitmap);
  // Column x takes entry x * 4096 / width, rounded: at width 256 the last column gets 4080, not
  // 4095.
  DrawLinear(gradient, bitmap, {0, 0, width, height}, {0, 0}, {width, 0}, params);
  TDIB picture(width, height, 24);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = picture.ScanLine(y);
    const uint32_t* from = pixels.data() + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = uint8_t(from[x]);  // blue, green, red: the same byte order
      row[3 * x + 1] = uint8_t(from[x] >> 8);
      row[3 * x + 2] = uint8_t(from[x] >> 16);
    }
  }
  return picture;
}
