#include "tools/filters/wave.h"

#include <cmath>
#include <vector>

#include "common/fixed.h"
#include "common/parallel.h"
#include "common/sine.h"
#include "tools/filters/sampler.h"

void RandomizeGenerator(TWaveGenerator& g, TRandom& random) {
  g.Phase = random.Next(4096);
  g.Weight = 1 + random.Next(256);
  const int sign = random.Next(2) == 0 ? -1 : 1;
  g.Speed = sign * (30 + random.Next(30));
}

void RandomizeGenerators(TWaveGenerators& g, int first, int last, TRandom& random) {
  for (int i = std::max(first, 0); i <= last && i < kWaveGeneratorCount; ++i)
    RandomizeGenerator(g[size_t(i)], random);
}

void FillWaveTable(TWaveTable& table, int shape) {
  switch (shape) {
    case wsTriangle:
      for (int j = 0; j < 2048; ++j) {
        table[size_t((j + 3072) & 4095)] = 4 * j - 4096;
        table[size_t(j + 1024)] = 4096 - 4 * j;
      }
      break;
    case wsRectangle:
      for (int i = 0; i < kWaveTableSize; ++i) table[size_t(i)] = i < 2048 ? 4096 : -4096;
      break;
    default:
      for (int i = 0; i < kWaveTableSize; ++i) table[size_t(i)] = SinTable[i];
  }
}

float Power(float base, int exponent) {
  if (exponent == 0) return 1.0f;
  if (base <= 0) return 0.0f;
  return float(std::exp((long double)exponent * std::log((long double)base)));
}

float WaveSmoothness(int v) { return float(1.0 - double(v) * double(v) / 10001.0); }

namespace {

// round(product * power / divisor), ties to even; the product is an integer
// and the rest is extended precision, as the amplitude rule has it.
int32_t ScaledAmplitude(int64_t product, float power, int divisor) {
  return int32_t(std::nearbyint((long double)product * (long double)power / divisor));
}

// The shift of one wave at table index a with amplitude amp: (T * amp) >> 12.
inline int32_t WaveShift(const TWaveTable& t, int64_t a, int32_t amp) {
  return int32_t((int64_t(t[size_t(a & 4095)]) * amp) >> 12);
}

// Table index of a wave at step count c (c = 1 for the first pixel) of f
// periods over n pixels: c * f * 4096 div n + phase.
inline int64_t WaveIndex(int64_t c, int32_t f, int n, int32_t phase) { return c * f * 4096 / n + phase; }

}  // namespace

void SetupWave2D(TWaveGenerators& g, int fMin, int fMax, int aMin, int aMax, int smooth, int m) {
  const float s = WaveSmoothness(smooth);
  (void)fMax;
  for (int i = 0; i < 20; ++i) {
    for (int G : {kWave2DVertical + i, kWave2DHorizontal + i}) {
      TWaveGenerator& w = g[size_t(G)];
      const int64_t p = int64_t((aMax - aMin) * w.Weight + aMin * 256) * m;
      w.Amplitude = ScaledAmplitude(p, Power(s, i), 512);
      w.Frequency = fMin + i;
    }
  }
}

int SetupWave3D(TWaveGenerators& g, int fMin, int fMax, int aMin, int aMax, int light, int smooth, int m) {
  const float s = WaveSmoothness(smooth);
  const int k = std::clamp(fMax - fMin + 1, 1, 5);
  for (int q = 0; q < k * k; ++q) {
    const int u = q % k, v = q / k;
    TWaveGenerator& x = g[size_t(kWave3DX + q)];
    TWaveGenerator& y = g[size_t(kWave3DY + q)];
    const int64_t wx = int64_t((aMax - aMin) * g[size_t(kWave3DX + u)].Weight + aMin * 256);
    const int64_t wy = int64_t((aMax - aMin) * g[size_t(kWave3DY + v)].Weight + aMin * 256);
    x.Frequency = fMin + u;
    x.Amplitude = ScaledAmplitude(wx * m, Power(s, u), 1024);
    x.LightAmplitude = ScaledAmplitude(wx * light, Power(s, u), 32);
    y.Frequency = fMin + v;
    y.Amplitude = ScaledAmplitude(wy * m, Power(s, v), 1024);
  }
  return k * k;
}

void SampleBilinear(const TDIB& source, int32_t X, int32_t Y, bool wrap, int32_t out[3]) {
  const TBilinearSampler s(source, wrap);
  s.Sample(X, Y, out);
}

void WaveFilter2D(const TDIB& source, TDIB& result, const TWaveTable& table, const TWaveGenerators& g,
                  bool wrap, bool vertical, bool horizontal, int n, const ProgressFn& progress) {
  if (progress) progress(0);
  const int W = source.Width(), H = source.Height();
  result.SetSize(W, H, 24);
  if (source.Empty() || source.BitCount() != 24) return;
  result.MakeUnique();  // before the threads write rows
  n = std::clamp(n, 0, 20);
  // The accumulators restart on every row for the vertical waves and run
  // on over the rows for the horizontal ones, so a column's vertical shift
  // and a row's horizontal shift are the same for the whole picture.
  std::vector<int32_t> dy(static_cast<size_t>(W), 0), dx(size_t(H), 0);
  if (vertical)
    for (int x = 0; x < W; ++x)
      for (int j = 0; j < n; ++j) {
        const TWaveGenerator& w = g[size_t(kWave2DVertical + j)];
        dy[size_t(x)] += WaveShift(table, WaveIndex(x + 1, w.Frequency, W, w.Phase), w.Amplitude);
      }
  if (horizontal)
    for (int y = 0; y < H; ++y)
      for (int j = 0; j < n; ++j) {
        const TWaveGenerator& w = g[size_t(kWave2DHorizontal + j)];
        dx[size_t(y)] += WaveShift(table, WaveIndex(y + 1, w.Frequency, H, w.Phase), w.Amplitude);
      }
  const TBilinearSampler sampler(source, wrap);
  const TColumnShifts columns(dy, H, wrap);
  // Bands of rows, each walked in strips of columns: within a strip the
  // source rows a row reads lie close to those the row above read, so the
  // wavy path through the source stays in the cache.
  constexpr int kBand = 32, kStrip = 256;
  std::vector<uint8_t*> rows(static_cast<size_t>(H));
  for (int y = 0; y < H; ++y) rows[size_t(y)] = result.ScanLine(y);
  ParallelRowsWithProgress(0, (H + kBand - 1) / kBand, progress, [&](int band) {
    const int y0 = band * kBand, y1 = std::min(H, y0 + kBand);
    for (int x0 = 0; x0 < W; x0 += kStrip)
      for (int y = y0; y < y1; ++y)
        sampler.ShiftedRow(y, dx[size_t(y)], columns, rows[size_t(y)], x0, std::min(W, x0 + kStrip));
  });
  if (progress) progress(1);
}

void WaveFilter3D(const TDIB& source, TDIB& result, const TWaveTable& table, const TWaveGenerators& g,
                  bool wrap, int n, const ProgressFn& progress) {
  if (progress) progress(0);
  const int W = source.Width(), H = source.Height();
  result.SetSize(W, H, 24);
  if (source.Empty() || source.BitCount() != 24) return;
  result.MakeUnique();  // before the threads write rows
  n = std::clamp(n, 0, 25);
  // Per pair and column the x-wave's two table values (P, P + 1024).
  std::vector<int32_t> sinP(static_cast<size_t>(n) * W), cosP(size_t(n) * W);
  for (int l = 0; l < n; ++l) {
    const TWaveGenerator& a = g[size_t(kWave3DX + l)];
    for (int x = 0; x < W; ++x) {
      const int64_t p = WaveIndex(x + 1, a.Frequency, W, a.Phase);
      sinP[size_t(l) * W + x] = table[size_t(p & 4095)];
      cosP[size_t(l) * W + x] = table[size_t((p + 1024) & 4095)];
    }
  }
  const TBilinearSampler sampler(source, wrap);
  ParallelRowsWithProgress(0, H, progress, [&](int y) {
    std::vector<int32_t> X(static_cast<size_t>(W)), Y(static_cast<size_t>(W)), L(size_t(W), 0);
    for (int x = 0; x < W; ++x) X[size_t(x)] = 256 * x;
    std::fill(Y.begin(), Y.end(), 256 * y);
    for (int l = 0; l < n; ++l) {
      const TWaveGenerator& a = g[size_t(kWave3DX + l)];
      const TWaveGenerator& b = g[size_t(kWave3DY + l)];
      const int64_t q = int64_t(b.Frequency) * y * 4096 / H + b.Phase;
      const int32_t sinQ = table[size_t(q & 4095)], cosQ = table[size_t((q + 1024) & 4095)];
      const int32_t ax = a.Amplitude, by = b.Amplitude, al = a.LightAmplitude;
      const int32_t* sp = &sinP[size_t(l) * W];
      const int32_t* cp = &cosP[size_t(l) * W];
      int32_t* px = X.data();
      int32_t* py = Y.data();
      int32_t* pl = L.data();
      for (int x = 0; x < W; ++x) {
        const int32_t u = (sp[x] * cosQ) >> 12;
        const int32_t v = (cp[x] * sinQ) >> 12;
        px[x] += (u * ax) >> 12;
        py[x] += (v * by) >> 12;
        pl[x] += (v * al) >> 5;
      }
    }
    uint8_t* d = result.ScanLine(y);
    int32_t c[3];
    for (int x = 0; x < W; ++x, d += 3) {
      sampler.Sample(X[size_t(x)], Y[size_t(x)], c);
      for (int k = 0; k < 3; ++k) d[k] = uint8_t(std::clamp(c[k] + L[size_t(x)], 0, 255 * 65536) >> 16);
    }
  });
  if (progress) progress(1);
}
