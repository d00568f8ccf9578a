/*
 * Works out which source position each result pixel shows and has TBilinearSampler read it. Flat
 * positions depend on one axis alone, so two tables are filled before the rows start; the other
 * types compute both coordinates per pixel from its distance to the centre. Rows run in parallel
 * and share only the sampler and tables, which no row changes.
 */
#include "tools/filters/spherize.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "common/parallel.h"
#include "tools/filters/sampler.h"

namespace {

// i / (n - 1) * 2 - 1 in double, kept as single: -1 at the first pixel, 1 at
// the last.
float Normalized(int i, int n) { return float(double(i) / double(n - 1) * 2.0 - 1.0); }

int32_t RoundPosition(double v) { return int32_t(std::nearbyint(v)); }

// "Flat": the positions along one axis of n pixels (centre c).
std::vector<int32_t> FlatPositions(int n, int apexAngle, int b) {
  // The sine at the picture's edge; dividing by it keeps both ends in place: i = 0 gives 0, i = n
  // - 1 gives 256 (n - 1), whatever b is.
  const double k = std::sin(apexAngle * std::numbers::pi / 360.0);
  const float c = float(double(n - 1) / 2.0);
  std::vector<int32_t> p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double s = std::sin(apexAngle * double(Normalized(i, n)) * std::numbers::pi / 360.0);
    p[size_t(i)] = RoundPosition((c + c * s / k) * -b) + (256 + b) * i;
  }
  return p;
}

}  // namespace

void SpherizeFilter(const TDIB& source, TDIB& result, bool wrap, bool rescale, int apexAngle, int b, int type,
                    const ProgressFn& progress) {
  const int W = source.Width(), H = source.Height();
  // Normalized divides by n - 1, so a side of one pixel must not get past here.
  if (W < 2 || H < 2 || source.BitCount() != 24) {
    if (progress) progress(0);
    result.Assign(source);
    result.MakeUnique();
    if (progress) progress(1);
    return;
  }
  result.SetSize(W, H, 24);
  result.MakeUnique();  // before the threads write rows
  const TBilinearSampler sampler(source, wrap);
  if (type == stFlat) {
    const std::vector<int32_t> px = FlatPositions(W, apexAngle, b), py = FlatPositions(H, apexAngle, b);
    ParallelRowsWithProgress(0, H, progress, [&](int y) {
      uint8_t* d = result.ScanLine(y);
      for (int x = 0; x < W; ++x, d += 3) sampler.SampleRounded(px[size_t(x)], py[size_t(y)], d);
    });
  } else {
    // A corner has q = 2, so the larger limit takes in the whole picture.
    const double p = rescale ? std::sqrt(2.0) : 1.0;
    const float cx = float(double(W - 1) / 2.0), cy = float(double(H - 1) / 2.0);
    std::vector<float> nxs(static_cast<size_t>(W));
    for (int x = 0; x < W; ++x) nxs[size_t(x)] = Normalized(x, W);
    ParallelRowsWithProgress(0, H, progress, [&](int y) {
      const double ny = Normalized(y, H);
      uint8_t* d = result.ScanLine(y);
      for (int x = 0; x < W; ++x, d += 3) {
        const double nx = nxs[size_t(x)];
        const double q = nx * nx + ny * ny;
        int32_t X = 256 * x, Y = 256 * y;
        // Pixels outside the ellipse keep their own position.
        if (!(q > p * p)) {
          const double r = std::sqrt(q) / p;
          const double g = (type == stMirror ? 1.0 - r : r) * std::numbers::pi / 2.0;
          const double s = std::sin(g);
          // b weighs the displaced position against the pixel's own. With stSpherize, b = 256, W =
          // 101, x = 75 on the middle row and no rescale, r = 0.5 and s = 0.707, so X = 17325,
          // about column 67.7.
          X = RoundPosition((cx + cx * nx * s) * b) + (256 - b) * x;
          Y = RoundPosition((cy + cy * ny * s) * b) + (256 - b) * y;
        }
        sampler.SampleRounded(X, Y, d);
      }
    });
  }
  if (progress) progress(1);
}
