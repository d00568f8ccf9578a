#pragma once
// Seamless test textures for the material maps, drawn with their light
// baked in as a photo has it: a brick wall (mortar joints, bricks of
// varying colour with worn edges, grain) and gravel (rounded stones of
// varying size and colour, lit from the upper left, dark gaps). Both tile:
// every feature is placed modulo the picture's size, including a soft
// large-scale shading that the base colour's delighting should take out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "image/dib.h"

namespace material_textures {

inline uint32_t Hash(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
inline double Unit(int x, int y, int seed) { return (Hash(x, y, seed) & 0xFFFFFF) / double(0xFFFFFF); }

// Tileable value noise: cells of the picture's side / cells, smoothstep.
inline double Noise(double x, double y, int side, int cells, int seed) {
  const double c = double(side) / cells;
  const double fx = x / c, fy = y / c;
  const int gx = int(std::floor(fx)), gy = int(std::floor(fy));
  double tx = fx - gx, ty = fy - gy;
  tx = tx * tx * (3 - 2 * tx), ty = ty * ty * (3 - 2 * ty);
  auto at = [&](int i, int j) { return Unit(((gx + i) % cells + cells) % cells, ((gy + j) % cells + cells) % cells, seed); };
  return (at(0, 0) * (1 - tx) + at(1, 0) * tx) * (1 - ty) + (at(0, 1) * (1 - tx) + at(1, 1) * tx) * ty;
}

// Octaves of Noise, about 0..1.
inline double Fractal(double x, double y, int side, int cells, int octaves, int seed) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int o = 0; o < octaves; ++o, cells *= 2, amp *= 0.5) {
    sum += amp * Noise(x, y, side, cells, seed + o);
    norm += amp;
  }
  return sum / norm;
}

inline uint8_t Byte(double v) { return uint8_t(std::clamp(int(std::lround(v)), 0, 255)); }

// The soft light both textures carry: brighter toward one corner of each
// tile, wrapping.
inline double Shading(int x, int y, int side) {
  const double k = 2 * M_PI / side;
  return 1.0 + 0.22 * std::sin(k * x + 0.6) * std::cos(k * y - 0.3);
}

inline TDIB Brick(int side) {
  TDIB d(side, side, 24);
  const int rows = 8, perRow = 4;
  const double bh = double(side) / rows, bw = double(side) / perRow, mortar = side / 140.0 + 1;
  for (int y = 0; y < side; ++y) {
    uint8_t* o = d.ScanLine(y);
    const int row = int(y / bh);
    const double v = y - row * bh;
    for (int x = 0; x < side; ++x) {
      const double shift = (row & 1) ? bw / 2 : 0;
      const double xs = std::fmod(x + shift, double(side));
      const int col = int(xs / bw);
      const double u = xs - col * bw;
      // Distance into the brick from its nearest joint, roughened.
      const double rough = 2.5 * (Fractal(x, y, side, 32, 3, 7) - 0.5) * mortar;
      const double edge = std::min(std::min(u, bw - u), std::min(v, bh - v)) + rough;
      const double grain = Fractal(x, y, side, 64, 4, 3) - 0.5;
      double r, g, b;
      if (edge < mortar) {
        const double m = 165 + 60 * grain + 25 * (Fractal(x, y, side, 256, 2, 9) - 0.5);
        const double recess = 0.75 + 0.25 * std::clamp(edge / mortar, 0.0, 1.0);
        r = m * recess, g = m * 0.97 * recess, b = m * 0.92 * recess;
      } else {
        const int id = (row * perRow + col) % (rows * perRow);
        const double tone = 0.8 + 0.4 * Unit(id, 0, 21), hue = Unit(id, 0, 22);
        const double worn = std::min(1.0, (edge - mortar) / (0.6 * mortar + 1));
        const double lum = tone * (0.72 + 0.28 * worn) * (1 + 0.55 * grain) *
                           (1 - 0.25 * std::pow(Fractal(x, y, side, 128, 3, 5), 4));
        r = (150 + 35 * hue) * lum, g = (72 + 20 * hue) * lum, b = (50 + 8 * hue) * lum;
        // Lit from the upper left: the joint below and right of a brick is in shadow.
        if (v > bh - mortar * 2.2 || u > bw - mortar * 2.2) r *= 0.85, g *= 0.85, b *= 0.85;
      }
      const double s = Shading(x, y, side);
      o[3 * x] = Byte(b * s), o[3 * x + 1] = Byte(g * s), o[3 * x + 2] = Byte(r * s);
    }
  }
  return d;
}

inline TDIB Gravel(int side) {
  TDIB d(side, side, 24);
  const int cells = std::max(4, side / 22);
  const double c = double(side) / cells;
  struct Stone {
    double X, Y, R;
  };
  std::vector<Stone> stones(size_t(cells) * cells);
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i)
      stones[size_t(j) * cells + i] = {(i + 0.15 + 0.7 * Unit(i, j, 1)) * c, (j + 0.15 + 0.7 * Unit(i, j, 2)) * c,
                                       c * (0.45 + 0.35 * Unit(i, j, 3))};
  std::vector<double> height(size_t(side) * side);
  std::vector<int> owner(size_t(side) * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int ci = int(x / c), cj = int(y / c);
      double best = 0;
      int who = -1;
      for (int dj = -2; dj <= 2; ++dj)
        for (int di = -2; di <= 2; ++di) {
          const int i = ((ci + di) % cells + cells) % cells, j = ((cj + dj) % cells + cells) % cells;
          const Stone& s = stones[size_t(j) * cells + i];
          // The stone's centre nearest to (x, y) among its repeats.
          double dx = x - s.X, dy = y - s.Y;
          dx -= side * std::round(dx / side), dy -= side * std::round(dy / side);
          const double q = 1 - (dx * dx + dy * dy * 1.3) / (s.R * s.R);
          if (q > 0 && std::sqrt(q) * s.R > best) best = std::sqrt(q) * s.R, who = j * cells + i;
        }
      height[size_t(y) * side + x] = best + 1.5 * Fractal(x, y, side, 128, 3, 4);
      owner[size_t(y) * side + x] = who;
    }
  for (int y = 0; y < side; ++y) {
    uint8_t* o = d.ScanLine(y);
    for (int x = 0; x < side; ++x) {
      auto h = [&](int xx, int yy) { return height[size_t((yy + side) % side) * side + (xx + side) % side]; };
      const double gx = (h(x + 1, y) - h(x - 1, y)) / 2, gy = (h(x, y + 1) - h(x, y - 1)) / 2;
      const double len = std::sqrt(gx * gx + gy * gy + 1);
      // Light from the upper left and above.
      const double diffuse = std::max(0.0, (0.55 * gx + 0.55 * gy + 0.63) / len);
      const int who = owner[size_t(y) * side + x];
      const double grain = Fractal(x, y, side, 256, 2, 8) - 0.5;
      double r, g, b;
      if (who < 0) {
        r = g = b = 28 + 30 * grain;
      } else {
        const double tone = 0.6 + 0.6 * Unit(who, 0, 5), warm = Unit(who, 0, 6);
        const double lum = tone * (0.25 + 0.95 * diffuse) * (1 + 0.35 * grain);
        r = (150 + 40 * warm) * lum, g = (140 + 18 * warm) * lum, b = (128 - 10 * warm) * lum;
      }
      const double s = Shading(x, y, side);
      o[3 * x] = Byte(b * s), o[3 * x + 1] = Byte(g * s), o[3 * x + 2] = Byte(r * s);
    }
  }
  return d;
}

}  // namespace material_textures
