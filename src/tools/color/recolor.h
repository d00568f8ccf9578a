#pragma once
// The recolor tool ("Colors"): ten modes, each a function of the source
// picture and the settings of its page, and the operations they are built
// from. The settings struct is what the window reads from its controls and
// what tessly-cli's recolor command fills from its options; the sliders are
// declared once below for both.
#include <array>
#include <cstdint>

#include "common/types.h"
#include "image/dib.h"
#include "tools/color/curves.h"
#include "tools/color/hsb.h"
#include "tools/slider_spec.h"

// Modes in the order of the window's combo box.
enum TRecolorMode {
  rmBrightnessContrast = 0,
  rmHueSaturation = 1,
  rmRgbCmy = 2,
  rmReplaceColor = 3,
  rmGradient = 4,
  rmColorize = 5,
  rmDesaturate = 6,
  rmCurves = 7,
  rmChannelMixer = 8,
  rmAverageColor = 9,
};
constexpr int kRecolorModeCount = 10;
// The combo box's entries and the command line's mode names, by mode.
extern const char* const kRecolorModeCaptions[kRecolorModeCount];
extern const char* const kRecolorModeNames[kRecolorModeCount];
// The page each mode shows (page numbers of the window's notebook).
constexpr int kRecolorPages[kRecolorModeCount] = {0, 1, 6, 3, 2, 5, 7, 9, 4, 8};

// Colorize's range of colours.
enum TColorizeType { ctAllColors = 0, ctDarkColors = 1, ctBrightColors = 2 };
extern const char* const kColorizeTypeCaptions[3];  // "All colors", "Dark colors", "Bright colors"

constexpr TSliderSpec kGammaSlider{"gamma", "Gamma correction: <pos>", "gamma correction for selected channels",
                                   10, 250, 5, 100};
constexpr TSliderSpec kBrightnessSlider{"brightness", "Brightness: <pos>%", "", -100, 100, 1, 0};
constexpr TSliderSpec kContrastSlider{"contrast", "Contrast: <pos>%", "", -100, 100, 1, 0};
constexpr TSliderSpec kHueSlider{"hue", "Hue: <pos>°", "shifting hue", -180, 180, 1, 0};
constexpr TSliderSpec kSaturationSlider{"saturation", "Saturation: <pos>%", "", -100, 100, 1, 0};
constexpr TSliderSpec kToleranceSlider{"tolerance", "Tolerance: <pos>%", "", 0, 100, 1, 0};
constexpr TSliderSpec kFuzzinessSlider{"fuzziness", "Fuzziness: <pos>%", "", 0, 100, 1, 20};
constexpr TSliderSpec kOffsetSliders[3] = {{"red", "Red: <pos>", "", -255, 255, 1, 0},
                                           {"green", "Green: <pos>", "", -255, 255, 1, 0},
                                           {"blue", "Blue: <pos>", "", -255, 255, 1, 0}};
extern const char* const kCmyCaptions[3];  // "Cyan: <pos>", "Magenta: <pos>", "Yellow: <pos>"
constexpr TSliderSpec kIntensitySlider{"intensity", "Intensity: <pos>%", "", 0, 100, 1, 100};
constexpr TSliderSpec kGrayWeightSliders[3] = {{"red-channel", "Red channel: <pos>%", "", 0, 100, 1, 30},
                                               {"green-channel", "Green channel: <pos>%", "", 0, 100, 1, 60},
                                               {"blue-channel", "Blue channel: <pos>%", "", 0, 100, 1, 10}};
// The channel mixer in the order RR, RG, RB, GR, GG, GB, BR, BG, BB: the
// first letter the input channel (the slider group), the second the output.
extern const TSliderSpec kMixerSliders[9];

// Red, green, blue: the order of the RGB / CMY sliders and of the weights.
struct TRecolorParams {
  int Mode = rmBrightnessContrast;
  // Brightness / Contrast
  int Gamma = kGammaSlider.Default, Brightness = 0, Contrast = 0;
  TColorChannels IgnoreChannels = 0;  // red, green, blue bits
  bool Invert = false, Desaturate = false;
  // Hue / Saturation / Brightness (brightness in HueBrightness)
  int Hue = 0, Saturation = 0, HueBrightness = 0;
  bool InvertHue = false, InvertBrightness = false, Colorize = false;
  // RGB / CMY: offsets of red, green, blue or, with Cmy, cyan, magenta, yellow
  bool Cmy = false;
  int Offsets[3] = {0, 0, 0};
  // Replace color
  TColor OriginalColor = RGB(0, 0, 0), NewColor = RGB(0, 0, 0);
  int Tolerance = kToleranceSlider.Default, Fuzziness = kFuzzinessSlider.Default;
  // Gradient: the gradient's 256 colours (colour values), black to white
  // unless given
  std::array<TColor, 256> GradientColors = GreyRamp();
  bool AdjustLevels = false;
  // Colorize
  TColor ColorizeColor = RGB(128, 128, 128);
  int ColorizeType = ctAllColors;
  // Desaturate: intensity and the weights of red, green, blue
  int Intensity = kIntensitySlider.Default;
  int GrayWeights[3] = {30, 60, 10};
  // Curves
  TCurveSet Curves = DefaultCurves();
  TColorChannels CurveChannels = ChannelBit(ccGray);
  // Channel mixer, percent, in the order of kMixerSliders
  int Mix[9] = {100, 0, 0, 0, 100, 0, 0, 0, 100};
  // Average color
  TColor AverageColor = RGB(128, 128, 128);
  bool AllowLessContrast = true, AllowRgbShift = true, AllowHueShift = false;

  static std::array<TColor, 256> GreyRamp();
};

// What the average-colour mode found: the picture's average before, the
// colour it could reach.
struct TAverageMatch {
  TColor Before = 0, Achievable = 0;
};

// result := source recoloured by the mode of p (24-bit sources; anything
// else leaves result a plain 24-bit copy and returns false). match, when
// given, receives the average-colour mode's colours.
bool ComputeRecolor(const TDIB& source, const TRecolorParams& p, TDIB& result, TAverageMatch* match = nullptr,
                    const ProgressFn& progress = {});
// Whether the hue page changes anything (otherwise the result is a copy).
bool HuePageActive(const TRecolorParams& p);

// ------------------------------------------------------------ operations

// Three tables of 256 bytes, in pixel order: blue, green, red.
struct TChannelLookup {
  uint8_t Table[3][256];
  void Identity();
};

// Every pixel's blue, green, red byte through the blue, green, red table.
bool ApplyChannelLookup(TDIB& image, const TChannelLookup& lut);

// The tables of the table-driven modes.
TChannelLookup BrightnessContrastLookup(int gamma, int brightness, int contrast, bool invert,
                                        TColorChannels ignore);
TChannelLookup RgbCmyLookup(const int (&offsets)[3], bool cmy);
TChannelLookup ColorizeLookup(TColor color, int type);
TChannelLookup GradientLookup(const std::array<TColor, 256>& colors);

// Pixels within tolerance (sum of channel distances, 0..768) of old become
// new; up to tolerance + fuzziness further they are mixed, the more of the
// pixel's own colour the farther they are.
bool ReplaceColor(TDIB& image, TColor oldColor, TColor newColor, int tolerance, int fuzziness,
                  const ProgressFn& progress = {});
// Each output channel is the clamped sum of the three inputs scaled by the
// mixer's percentages (order of kMixerSliders).
bool MixChannels(TDIB& image, const int (&percent)[9]);
// Shifts (and if allowed, flattens and turns) the colours so that the
// average comes as close to target as the picture allows.
TAverageMatch MatchAverageColor(TDIB& image, TColor target, bool hueShift, bool lessContrast, bool rgbShift);

// The desaturate page keeps its three weights (red, green, blue) at sum
// 100: after weight `changed` moved, the two others give way, the one
// changed least recently first. last and before are the history (channel
// indices), updated here.
void BalanceGrayWeights(int (&weights)[3], int changed, int& last, int& before);
