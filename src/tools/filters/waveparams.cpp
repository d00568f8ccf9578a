/*
 * Computes the filter pages from their settings and converts wave generators to and from text. The
 * compute functions bring slider values into the ranges of their specs and then call the filter;
 * the mosaic settings pass through as they are. For the wave pages the order matters: the setup
 * call writes amplitudes and frequencies into the caller's generators, which the filter then reads
 * together with the shape table.
 */
#include "tools/filters/waveparams.h"

#include <algorithm>
#include <sstream>

#include "tools/filters/spherize.h"

namespace {
int Clamped(int v, const TSliderSpec& s) { return std::clamp(v, s.Min, s.Max); }
int Clamped(int v, const TRangeSpec& s) { return std::clamp(v, s.Min, s.Max); }
}  // namespace

void ComputeWave2DPage(const TDIB& source, TDIB& result, bool wrap, const TWave2DSettings& s,
                       TWaveGenerators& g, const ProgressFn& progress) {
  // A reversed range collapses onto its lower end: a minimum of 5 with a maximum of 2 becomes 5 to
  // 5, so the generator count below is at least 1.
  const int fMin = Clamped(s.FreqMin, kWaveFrequency),
            fMax = std::max(fMin, Clamped(s.FreqMax, kWaveFrequency));
  const int aMin = Clamped(s.AmpMin, kWaveAmplitude),
            aMax = std::max(aMin, Clamped(s.AmpMax, kWaveAmplitude));
  TWaveTable table;
  FillWaveTable(table, std::clamp(s.Shape, 0, 2));
  SetupWave2D(g, fMin, fMax, aMin, aMax, Clamped(s.Smoothness, kWaveSmoothness),
              std::min(source.Width(), source.Height()));
  WaveFilter2D(source, result, table, g, wrap, s.Vertical, s.Horizontal, fMax - fMin + 1, progress);
}

void ComputeWave3DPage(const TDIB& source, TDIB& result, bool wrap, const TWave3DSettings& s,
                       TWaveGenerators& g, const ProgressFn& progress) {
  const int fMin = Clamped(s.FreqMin, kWave3DFrequency),
            fMax = std::max(fMin, Clamped(s.FreqMax, kWave3DFrequency));
  const int aMin = Clamped(s.AmpMin, kWave3DAmplitude),
            aMax = std::max(aMin, Clamped(s.AmpMax, kWave3DAmplitude));
  TWaveTable table;
  FillWaveTable(table, wsSine);
  const int n =
      SetupWave3D(g, fMin, fMax, aMin, aMax, Clamped(s.Light, kWave3DLight),
                  Clamped(s.Smoothness, kWave3DSmoothness), std::min(source.Width(), source.Height()));
  WaveFilter3D(source, result, table, g, wrap, n, progress);
}

void ComputeSpherizePage(const TDIB& source, TDIB& result, bool wrap, const TSpherizeSettings& s,
                         const ProgressFn& progress) {
  // The percentage becomes 256ths, so 50 gives 128 and -100 gives -256.
  SpherizeFilter(source, result, wrap, s.Rescale, Clamped(s.ApexAngle, kSpherizeApexAngle),
                 Clamped(s.Amount, kSpherizeAmount) * 256 / 100, std::clamp(s.Type, 0, 2), progress);
}

void ComputeMosaicPage(const TDIB& source, TDIB& result, bool wrap, const TMosaicParams& s,
                       const ProgressFn& progress) {
  MosaicFilter(source, result, wrap, s, progress);
}

std::string FormatGenerators(const TWaveGenerators& g, int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) {
    const TWaveGenerator& w = g[size_t(i)];
    if (i > first) text += ',';
    // The mask keeps the phase within the 0 to 4095 that ParseGenerators accepts; 4100 is written
    // as 4.
    text += std::to_string(w.Phase & 4095) + ':' + std::to_string(w.Weight) + ':' + std::to_string(w.Speed);
  }
  return text;
}

bool ParseGenerators(const std::string& text, TWaveGenerators& g, int first, int last) {
  // Work on a copy, so a bad item late in the text leaves g as it was.
  TWaveGenerators parsed = g;
  std::istringstream in(text);
  std::string item;
  int i = first;
  while (std::getline(in, item, ',')) {
    if (i > last) return false;
    int phase, weight, speed;
    char c1, c2;
    std::istringstream f(item);
    // Blanks may follow the speed, but other trailing text fails the item, as in "5:10:30x".
    if (!(f >> phase >> c1 >> weight >> c2 >> speed) || c1 != ':' || c2 != ':' || !(f >> std::ws).eof())
      return false;
    // The speed may have either sign, but its size must be 30 to 59.
    if (phase < 0 || phase > 4095 || weight < 1 || weight > 256 || std::abs(speed) < 30 ||
        std::abs(speed) > 59)
      return false;
    parsed[size_t(i)].Phase = phase;
    parsed[size_t(i)].Weight = weight;
    parsed[size_t(i)].Speed = speed;
    ++i;
  }
  if (i != last + 1) return false;
  g = parsed;
  return true;
}
