#include "tools/decoration/decoration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "common/fixed.h"
#include "common/parallel.h"
#include "common/sine.h"

namespace {

struct TRgb {
  int B, G, R;
  explicit TRgb(TColor c) : B(GetBValue(c)), G(GetGValue(c)), R(GetRValue(c)) {}
};

// Each channel moves toward the colour by weight w: stars weigh against 256,
// rings and spots against 255 (and still shift by 8), as each is defined.
// Weighing against 255 would darken by one level where the weight is 0, so
// a fully transparent ring or spot, or the pixels around its rim, would
// still change the picture: a weight of 0 leaves the pixel as it is.
inline void Mix256(uint8_t* p, const TRgb& c, int w) {
  p[0] = uint8_t((c.B * w + (256 - w) * p[0]) >> 8);
  p[1] = uint8_t((c.G * w + (256 - w) * p[1]) >> 8);
  p[2] = uint8_t((c.R * w + (256 - w) * p[2]) >> 8);
}
inline void Mix255(uint8_t* p, const TRgb& c, int w) {
  if (w == 0) return;
  p[0] = uint8_t((c.B * w + (255 - w) * p[0]) >> 8);
  p[1] = uint8_t((c.G * w + (255 - w) * p[1]) >> 8);
  p[2] = uint8_t((c.R * w + (255 - w) * p[2]) >> 8);
}

// T[i] = alpha * i div 255 for i = 0..255.
std::array<int, 256> AlphaTable255(int alpha) {
  std::array<int, 256> t{};
  for (int i = 0; i < 256; ++i) t[size_t(i)] = alpha * i / 255;
  return t;
}

inline float Distance(int dx, int dy) { return std::sqrt(float(dx * dx + dy * dy)); }

// The light term of water drops and their second light: the highlight 0..254
// of the pixel at (dx, dy), from the tilt of a sphere of radius R + 1 along
// and across the light's direction.
class TDropLight {
 public:
  TDropLight(int spotBrightness, int spotSize, int inclination, int angle, int radius) {
    const int s = spotSize * 1024 / 200;
    const int spot = spotBrightness * 127 / 100;
    for (int j = 0; j < kHighlights; ++j) {
      int v = ScaledCos(int(std::nearbyint(j * 1024.0 / 921.0)), 127);
      if (j < s) v += ScaledCos(int(std::nearbyint(j * 1024.0 / s)), spot);
      highlight_[size_t(j)] = v;
    }
    // |u| and |v| stay below 8 * radius: the table reaches that far, with
    // the same formula beyond the usual 1023.
    reach_ = std::max(1023, 8 * radius + 8);
    normal_.resize(size_t(2 * reach_ + 1));
    for (int k = -reach_; k <= reach_; ++k) {
      const float w = float(double(k) / 4.0 / double(radius + 1));
      normal_[size_t(k + reach_)] =
          std::fabs(w) >= 1.0f ? 32767
                               : int(std::nearbyint(std::asin(double(w)) * 2048.0 / std::numbers::pi));
    }
    g_ = inclination * 4096 / 360;
    co_ = ScaledCos(angle, 256);
    si_ = ScaledSin(angle, 256);
  }

  int At(int dx, int dy) const {
    const int u = (dx * co_ - dy * si_) >> 6, v = (dy * co_ + dx * si_) >> 6;
    const int64_t a = normal_[size_t(u + reach_)] - g_, b = normal_[size_t(v + reach_)];
    const float q = std::sqrt(float(a * a + b * b));
    return q <= 921.0f ? highlight_[size_t(std::nearbyint(q))] : 0;
  }

 private:
  static constexpr int kHighlights = 922;
  std::array<int, kHighlights> highlight_{};
  std::vector<int> normal_;
  int reach_ = 0, g_ = 0, co_ = 0, si_ = 0;
};

// One drawing of one item: the square of half side L around (X, Y), whose
// row dy it paints onto a picture row. Rows of the square wrap around the
// picture's edges; within a row, columns do, from the left.
class TPainter {
 public:
  TPainter(int x, int y, int reach) : X(x), Y(y), L(reach) {}
  virtual ~TPainter() = default;
  virtual void PaintRow(uint8_t* line, int width, int dy) const = 0;
  const int X, Y, L;
};

template <typename Pixel>
class TPixelPainter final : public TPainter {
 public:
  TPixelPainter(int x, int y, int reach, Pixel pixel) : TPainter(x, y, reach), pixel_(std::move(pixel)) {}
  void PaintRow(uint8_t* line, int width, int dy) const override {
    int ix = int((int64_t(X) - L) % width);
    if (ix < 0) ix += width;
    for (int dx = -L; dx <= L; ++dx) {
      pixel_(line + 3 * ix, dx, dy);
      if (++ix == width) ix = 0;
    }
  }

 private:
  Pixel pixel_;
};

using TPainters = std::vector<std::unique_ptr<TPainter>>;

// pixel(p, dx, dy) changes the pixel p (its blue byte) at offset dx, dy.
template <typename Pixel>
void Add(TPainters& painters, int x, int y, int reach, Pixel pixel) {
  painters.push_back(std::make_unique<TPixelPainter<Pixel>>(x, y, reach, std::move(pixel)));
}

// Paints every drawing in order, split by picture rows: each row takes the
// drawings in their order and, where a square is taller than the picture,
// its rows in their order, so every pixel changes in the same sequence as
// when the drawings run one after the other.
void Paint(TDIB& image, const TPainters& painters, const ProgressFn& progress) {
  if (image.Empty() || image.BitCount() != 24 || painters.empty()) return;
  const int w = image.Width(), h = image.Height();
  uint8_t* top = image.ScanLine(0);
  const ptrdiff_t stride = image.RowBytes();
  ParallelRowsWithProgress(0, h, progress, [&](int y) {
    uint8_t* line = top - ptrdiff_t(y) * stride;
    for (const auto& p : painters) {
      // The first row of the square on picture row y, then one every h.
      int64_t dy = (int64_t(y) - p->Y + p->L) % h;
      if (dy < 0) dy += h;
      for (dy -= p->L; dy <= p->L; dy += h) p->PaintRow(line, w, int(dy));
    }
  });
}

DecoParams Sanitized(DecoParams p) {
  auto in = [](int& v, const TSliderRange& r) { v = std::clamp(v, r.Min, r.Max); };
  p.Kind = std::clamp(p.Kind, 0, 2);
  p.Quantity = std::clamp(p.Quantity, 0, kDecoQuantity.Max);
  in(p.SizeMin, kDecoSize);
  p.SizeMax = std::clamp(p.SizeMax, p.SizeMin, kDecoSize.Max);
  in(p.Transparence, kDecoTransparence);
  in(p.InnerMin, kDecoInnerSize);
  p.InnerMax = std::clamp(p.InnerMax, p.InnerMin, kDecoInnerSize.Max);
  in(p.Inclination, kDecoInclination);
  in(p.SecondInclination, kSecondLightInclination);
  in(p.SpotSize, kDecoSpotSize);
  in(p.SpotBrightness, kDecoSpotBrightness);
  return p;
}

// Whether c comes closer to an earlier item than their radii plus 2. The
// distance along each axis is the shorter of the direct one and the one
// across the edge; comparing squares keeps it exact.
bool TooClose(const PlacedItem& c, const std::vector<PlacedItem>& placed, int w, int h) {
  auto axis = [](int a, int b, int n) {
    const int half = n / 2;
    return std::min(std::abs(a - b), std::abs((a + half) % n - (b + half) % n));
  };
  for (const PlacedItem& p : placed) {
    const int64_t dx = axis(c.X, p.X, w), dy = axis(c.Y, p.Y, h);
    const int64_t k = int64_t(p.Radius) + c.Radius + 2;
    if (dx * dx + dy * dy <= k * k) return true;
  }
  return false;
}

int AngleOf(int degrees) { return (degrees * 4096 / 360) & 4095; }

void AddStarRays(TPainters& painters, int x, int y, int alpha, TColor color, int angle, int length) {
  if (length <= 0) return;
  alpha = std::clamp(alpha, 0, 255);
  constexpr int kFalloffs = 1536;
  std::array<uint8_t, kFalloffs> falloff;
  for (int i = 0; i < kFalloffs; ++i)
    falloff[size_t(i)] = uint8_t(std::nearbyint(255.0 / (i * 6.5 / length + 1.0)));
  std::array<uint8_t, 257> weight;
  for (int j = 0; j <= 256; ++j) weight[size_t(j)] = uint8_t((alpha * j) >> 8);
  const int co = ScaledCos(angle, 256), si = ScaledSin(angle, 256);
  Add(painters, x, y, length, [=, c = TRgb(color)](uint8_t* px, int dx, int dy) {
    // Distances from the two turned axes, in 1/4 pixel; far out the falloff
    // has long reached its last entry.
    const int p = std::min(std::abs(dx * co - dy * si) >> 6, kFalloffs - 1);
    const int q = std::min(std::abs(dy * co + dx * si) >> 6, kFalloffs - 1);
    Mix256(px, c, weight[size_t((falloff[size_t(p)] * falloff[size_t(q)]) >> 8)]);
  });
}

void AddStarCircle(TPainters& painters, int x, int y, int alpha, TColor color, int radius) {
  if (radius < 0) return;
  Add(painters, x, y, radius,
      [t = AlphaTable255(std::clamp(alpha, 0, 255)), c = TRgb(color), radius](uint8_t* px, int dx, int dy) {
        const float e = std::fabs(float(radius) - Distance(dx, dy));
        if (e < 1.0f) Mix255(px, c, t[size_t((1.0 - double(e)) * 255.0)]);
      });
}

void AddSpot(TPainters& painters, int x, int y, bool fade, int alpha, TColor color, int inner, int radius) {
  if (radius < 1) return;
  inner = std::clamp(inner, 0, radius);
  const auto t = AlphaTable255(std::clamp(alpha, 0, 255));
  const TRgb c(color);
  const double R = radius, I = inner;
  if (fade && inner == 0) {
    Add(painters, x, y, radius, [=](uint8_t* px, int dx, int dy) {
      const double d = Distance(dx, dy);
      if (d <= R) Mix255(px, c, t[size_t((R - d) / R * 255.0)]);
    });
  } else if (fade) {
    // Full in the middle of the band, nothing at its edges.
    if (inner >= radius) return;
    const double m = (I + R) / 2.0, h = (R - I) / 2.0;
    Add(painters, x, y, radius, [=](uint8_t* px, int dx, int dy) {
      const double d = Distance(dx, dy);
      if (d >= I && d <= R) Mix255(px, c, t[size_t(255 - std::min(255, int(std::fabs(d - m) / h * 255.0)))]);
    });
  } else {
    Add(painters, x, y, radius, [=](uint8_t* px, int dx, int dy) {
      const double d = Distance(dx, dy);
      if (inner > 0 && d < I) {
        if (d >= I - 1.0) Mix255(px, c, t[size_t((d - I + 1.0) * 255.0)]);
        return;
      }
      if (d < R - 1.0)
        Mix255(px, c, t[255]);
      else if (d < R)
        Mix255(px, c, t[size_t((R - d) * 255.0)]);
    });
  }
}

void AddWaterDrop(TPainters& painters, int x, int y, int alpha, TColor color, int spotBrightness,
                  int spotSize, int inclination, int lightAngle, int radius) {
  if (radius < 1) return;
  const auto ta = AlphaTable255(std::clamp(alpha, 0, 255));
  // The darkening falls off from the rim inwards; one entry past the centre
  // so that the interpolation below always has its right neighbour.
  std::vector<int> falloff(size_t(std::max(256, radius + 2)));
  for (size_t i = 0; i < falloff.size(); ++i)
    falloff[i] = int(std::nearbyint(255.0 / (double(i) * 22.0 / radius + 1.0)));
  const TDropLight light(std::clamp(spotBrightness, 0, 100), std::clamp(spotSize, 0, 100), inclination,
                         lightAngle, radius);
  Add(painters, x, y, radius,
      [=, c = TRgb(color), falloff = std::move(falloff)](uint8_t* px, int dx, int dy) {
        const float e = float(radius) - Distance(dx, dy);
        if (e <= -1.0f) return;
        const int h = light.At(dx, dy);
        int shade, highlight;
        if (e > 0.0f) {
          const int n = int(e), f = int((e - float(n)) * 256.0f);
          shade = 255 - ta[size_t((falloff[size_t(n)] * (256 - f) + falloff[size_t(n) + 1] * f) >> 8)];
          highlight = h;
        } else {
          const int k = int(std::nearbyint((double(e) + 1.0) * 255.0));
          shade = 255 - ta[size_t(k)];
          highlight = (k * h) >> 8;
        }
        // An undarkened pixel (shade 255) keeps its value, for the reason of
        // Mix255: a fully transparent drop only adds its highlight.
        if (shade == 255) shade = 256;
        px[0] = uint8_t(std::min(255, (c.B * highlight + shade * px[0]) >> 8));
        px[1] = uint8_t(std::min(255, (c.G * highlight + shade * px[1]) >> 8));
        px[2] = uint8_t(std::min(255, (c.R * highlight + shade * px[2]) >> 8));
      });
}

void AddDropLight(TPainters& painters, int x, int y, TColor color, int spotBrightness, int spotSize,
                  int inclination, int lightAngle, int radius) {
  if (radius < 1) return;
  const TDropLight light(std::clamp(spotBrightness, 0, 100), std::clamp(spotSize, 0, 100), inclination,
                         lightAngle, radius);
  Add(painters, x, y, radius, [=, c = TRgb(color)](uint8_t* px, int dx, int dy) {
    const float e = float(radius) - Distance(dx, dy);
    if (e <= -1.0f) return;
    int h = light.At(dx, dy);
    if (e <= 0.0f) h = (int(std::nearbyint((double(e) + 1.0) * 255.0)) * h) >> 8;
    px[0] = uint8_t(std::min(255, px[0] + ((c.B * h) >> 8)));
    px[1] = uint8_t(std::min(255, px[1] + ((c.G * h) >> 8)));
    px[2] = uint8_t(std::min(255, px[2] + ((c.R * h) >> 8)));
  });
}

void AddItem(TPainters& painters, const PlacedItem& item, const DecoParams& p) {
  const int opaque = (100 - p.Transparence) * 255 / 100;
  const int x = item.X, y = item.Y, r = item.Radius;
  switch (p.Kind) {
    case decoStars: {
      // Smaller stars are fainter, unless all are equally bright.
      const int top = p.SizeMax + 5;
      const int u = p.EqualBrightness ? opaque : (100 - p.Transparence) * r * 255 / top / 100;
      const int a1 = AngleOf(p.Angle);
      AddStarRays(painters, x, y, u, p.Color, a1, 2 * r);
      if (p.DoubleRay) AddStarRays(painters, x, y, u, p.Color, a1 + 512, r);
      if (p.Circle) AddStarCircle(painters, x, y, u / 10, p.Color, r / 6);
      break;
    }
    case decoWaterDrops:
      if (p.SecondLight)
        AddDropLight(painters, x, y, p.SecondColor, p.SpotBrightness, p.SpotSize, 90 - p.SecondInclination,
                     AngleOf(p.SecondAngle), r);
      AddWaterDrop(painters, x, y, opaque, p.Color, p.SpotBrightness, p.SpotSize, 90 - p.Inclination,
                   AngleOf(p.Angle), r);
      break;
    default:
      AddSpot(painters, x, y, p.SpotFade, opaque, p.Color, item.Inner, r);
  }
}

// One drawing on its own.
template <typename... Args>
void PaintOne(TDIB& image, void (*add)(TPainters&, Args...), Args... args) {
  TPainters painters;
  add(painters, args...);
  Paint(image, painters, {});
}

}  // namespace

std::vector<PlacedItem> PlaceDecoration(int width, int height, const DecoParams& params, TRandom& random) {
  std::vector<PlacedItem> items, placed;
  if (width <= 0 || height <= 0) return items;
  const DecoParams p = Sanitized(params);
  const int range = p.SizeMax - p.SizeMin, base = p.SizeMin + 5;
  const int tries = p.Overlapping ? 1 : 100;
  for (int i = 0; i < p.Quantity; ++i) {
    PlacedItem c;
    bool taken = false;
    for (int t = 0; t < tries && !taken; ++t) {
      c.X = random.Next(width);
      c.Y = random.Next(height);
      c.Radius = random.Next(range) + base;
      c.Inner = random.Next(c.Radius * (p.InnerMax - p.InnerMin) / 100) + c.Radius * p.InnerMin / 100;
      taken = p.Overlapping || !TooClose(c, placed, width, height);
    }
    if (!taken) break;
    if (!p.Overlapping) placed.push_back(c);
    items.push_back(c);
  }
  return items;
}

int ComputeDecoration(const TDIB& source, const DecoParams& params, TRandom& random, TDIB& result,
                      const ProgressFn& progress) {
  if (source.Empty()) {
    result.Assign(nullptr);
    return 0;
  }
  const DecoParams p = Sanitized(params);
  TDIB out(source);
  if (out.BitCount() != 24) out.SetBitCount(24);
  out.MakeUnique();
  const std::vector<PlacedItem> items = PlaceDecoration(out.Width(), out.Height(), p, random);
  TPainters painters;
  for (const PlacedItem& item : items) AddItem(painters, item, p);
  Paint(out, painters, progress);
  result = out;
  return int(items.size());
}

void DrawStarRays(TDIB& image, int x, int y, int alpha, TColor color, int angle, int length) {
  PaintOne(image, AddStarRays, x, y, alpha, color, angle, length);
}

void DrawStarCircle(TDIB& image, int x, int y, int alpha, TColor color, int radius) {
  PaintOne(image, AddStarCircle, x, y, alpha, color, radius);
}

void DrawSpot(TDIB& image, int x, int y, bool fade, int alpha, TColor color, int inner, int radius) {
  PaintOne(image, AddSpot, x, y, fade, alpha, color, inner, radius);
}

void DrawWaterDrop(TDIB& image, int x, int y, int alpha, TColor color, int spotBrightness, int spotSize,
                   int inclination, int lightAngle, int radius) {
  PaintOne(image, AddWaterDrop, x, y, alpha, color, spotBrightness, spotSize, inclination, lightAngle,
           radius);
}

void DrawDropLight(TDIB& image, int x, int y, TColor color, int spotBrightness, int spotSize, int inclination,
                   int lightAngle, int radius) {
  PaintOne(image, AddDropLight, x, y, color, spotBrightness, spotSize, inclination, lightAngle, radius);
}
