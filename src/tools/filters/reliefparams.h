#pragma once
// The controls of the filter tool's "Relief" and "Bump" pages, declared
// once for the window and for tessly-cli, and what their positions compute.
#include "common/channels.h"
#include "tools/filters/blurparams.h"
#include "tools/filters/bump.h"
#include "tools/filters/relief.h"

constexpr TSliderSpec kReliefAngle{"angle", "Angle: <pos>°", "angle of light source", 0, 360, 5, 135};
constexpr TSliderSpec kReliefIntensity{"intensity", "Intensity: <pos>%", "depth of relief", 0, 100, 1, 50};
constexpr TSliderSpec kReliefColors{"colors", "Colors: <pos>%", "", 0, 100, 1, 0};
constexpr TSliderSpec kReliefBrightness{"brightness", "Brightness: <pos>%", "", -100, 100, 1, 0};

constexpr TSliderSpec kBumpRepeatX{
    "iterations-horiz", "Iterations horiz. <pos>", "number of horizontal iterations", 1, 20, 1, 2};
constexpr TSliderSpec kBumpRepeatY{
    "iterations-vert", "Iterations vert. <pos>", "number of vertical iterations", 1, 20, 1, 2};
constexpr TSliderSpec kBumpAngle{"angle", "Angle: <pos>°", "", 0, 360, 5, 135};
constexpr TSliderSpec kBumpIntensity{
    "intensity", "Intensity: <pos>%", "intensity of the bump texture", -100, 100, 1, 50};
constexpr TSliderSpec kBumpBrightness{
    "brightness", "Brightness: <pos>%", "equalize brightness", -50, 50, 1, 0};
// The texture list's entry shown when the window is first opened.
constexpr int kBumpDefaultTexture = 2;

// The small relief window's sliders.
constexpr TSliderSpec kSmallReliefAngle{"relief-angle", "Angle: <pos>°", "", 0, 360, 5, 135};
constexpr TSliderSpec kSmallReliefColors{"relief-colors", "Colors: <pos>%", "", 0, 100, 1, 100};

struct TReliefSettings {
  int Channel = ccGray;  // a TColorChannel
  int Angle = kReliefAngle.Default;
  int Intensity = kReliefIntensity.Default;
  int Colors = kReliefColors.Default;
  int Brightness = kReliefBrightness.Default;
  bool Invert = false;     // ignored with BothSides
  bool BothSides = false;  // "light both sides"
};

// result := the relief of source (strength 8 x intensity, negated by
// Invert) combined with the source: 2 R - 128 + brightness + colours (C -
// 128) / 256 with colours and brightness as percent of 256.
void ComputeReliefPage(const TDIB& source, TDIB& result, bool wrap, const TReliefSettings& s,
                       const ProgressFn& progress = {});
