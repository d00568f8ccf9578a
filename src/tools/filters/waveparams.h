#pragma once
// The controls of the filter tool's "Wave", "Wave3D", "Spherize" and
// "Mosaic" pages, declared once for the window and for tessly-cli, and what
// their positions compute.
#include <string>

#include "tools/filters/blurparams.h"
#include "tools/filters/mosaic.h"
#include "tools/filters/spherize.h"
#include "tools/filters/wave.h"

// A range slider: options "<Option>-min" and "<Option>-max", caption
// template with "<min>" and "<max>", range and default ends.
struct TRangeSpec {
  const char* Option;
  const char* Caption;
  const char* Hint;
  int Min, Max, Low, High;
};

constexpr TRangeSpec kWaveFrequency{
    "frequency", "Frequency: <min>-<max>", "minimum and maximum frequency of waves", 1, 20, 1, 3};
constexpr TRangeSpec kWaveAmplitude{
    "amplitude", "Amplitude: <min>-<max>%", "minimum and maximum amplitude of waves", 0, 100, 0, 25};
constexpr TSliderSpec kWaveSmoothness{
    "smoothness", "Smoothness: <pos>%", "number of sine generators", 0, 100, 5, 50};
constexpr std::array<const char*, 3> kWaveShapeHints = {"sine waves", "triangle waves", "rectangle waves"};
constexpr std::array<const char*, 3> kWaveShapeNames = {"sine", "triangle", "rectangle"};

constexpr TRangeSpec kWave3DFrequency{
    "frequency", "Frequency: <min>-<max>", "minimum and maximum frequency of waves", 1, 5, 1, 3};
constexpr TRangeSpec kWave3DAmplitude = kWaveAmplitude;
constexpr TSliderSpec kWave3DLight{"light", "Light: <pos>%", "", 0, 100, 2, 50};
constexpr TSliderSpec kWave3DSmoothness = kWaveSmoothness;

constexpr TSliderSpec kSpherizeAmount{"amount", "Amount: <pos> %", "", -100, 100, 5, 100};
constexpr TSliderSpec kSpherizeApexAngle{"apex-angle", "Apex angle: <pos>°", "", 5, 175, 5, 90};
constexpr std::array<const char*, 3> kSpherizeTypes = {"Spherize", "Mirror", "Flat"};

// The block sliders' ranges follow the picture (MosaicLimits); Min and Max
// here are only what the command line accepts before it clamps.
constexpr TSliderSpec kMosaicBlocksX{"blocks-horiz", "Blocks horiz. <pos>", "", 1, 100000, 1, 10};
constexpr TSliderSpec kMosaicBlocksY{"blocks-vert", "Blocks vert. <pos>", "", 1, 100000, 1, 10};
constexpr TSliderSpec kMosaicRelief{"relief", "Relief: <pos>%", "depth of relief", -100, 100, 1, 0};
constexpr TSliderSpec kMosaicAngle{"angle", "Angle: <pos>°", "angle of light source", 0, 360, 5, 135};

struct TWave2DSettings {
  int FreqMin = kWaveFrequency.Low, FreqMax = kWaveFrequency.High;
  int AmpMin = kWaveAmplitude.Low, AmpMax = kWaveAmplitude.High;
  int Smoothness = kWaveSmoothness.Default;
  int Shape = wsSine;
  bool Horizontal = true, Vertical = true;
};

struct TWave3DSettings {
  int FreqMin = kWave3DFrequency.Low, FreqMax = kWave3DFrequency.High;
  int AmpMin = kWave3DAmplitude.Low, AmpMax = kWave3DAmplitude.High;
  int Light = kWave3DLight.Default;
  int Smoothness = kWave3DSmoothness.Default;
};

struct TSpherizeSettings {
  int Type = stFlat;
  int Amount = kSpherizeAmount.Default;
  int ApexAngle = kSpherizeApexAngle.Default;
  bool Rescale = false;
};

// result := the page's filter of source (24 bits). The wave pages set the
// amplitudes and frequencies of their generators from the settings first.
void ComputeWave2DPage(const TDIB& source, TDIB& result, bool wrap, const TWave2DSettings& s,
                       TWaveGenerators& g, const ProgressFn& progress = {});
void ComputeWave3DPage(const TDIB& source, TDIB& result, bool wrap, const TWave3DSettings& s,
                       TWaveGenerators& g, const ProgressFn& progress = {});
void ComputeSpherizePage(const TDIB& source, TDIB& result, bool wrap, const TSpherizeSettings& s,
                         const ProgressFn& progress = {});
void ComputeMosaicPage(const TDIB& source, TDIB& result, bool wrap, const TMosaicParams& s,
                       const ProgressFn& progress = {});

// The generators first..last as text, "phase:weight:speed" for each,
// separated by commas, so a wave can be repeated; ParseGenerators reads the
// same text into first.. and returns false (g unchanged) for anything else
// or a count other than last - first + 1.
std::string FormatGenerators(const TWaveGenerators& g, int first, int last);
bool ParseGenerators(const std::string& text, TWaveGenerators& g, int first, int last);
