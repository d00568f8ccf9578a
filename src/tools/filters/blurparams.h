#pragma once
// The controls of the filter tool's "Blur" and "Motion" pages, declared once
// for the window and for tessly-cli, and what their positions compute.
#include <array>

#include "common/types.h"
#include "image/dib.h"
#include "tools/slider_spec.h"

// "Wrap around": edge handling of every filter, checked by default.
constexpr const char* kWrapAroundCaption = "Wrap around";
constexpr const char* kWrapAroundHint = "wrap around / repeat edge pixels";
constexpr const char* kWrapAroundOption = "wrap-around";

constexpr TSliderSpec kBlurRadius{
    "radius", "Radius: <pos> pixels", "amount of the (gaussian) blur", 5, 300, 5, 20};
constexpr TSliderSpec kBlurTransparence{
    "transparence", "Transparence: <pos>%", "transparence of blur effect", 0, 100, 1, 0};

constexpr TSliderSpec kMotionSpeed{"speed", "Speed: <pos> pixels", "length of the motion", 5, 600, 5, 100};
constexpr TSliderSpec kMotionTransparence{"transparence", "Transparence: <pos>%", "", 0, 100, 1, 0};
constexpr TSliderSpec kMotionAngle{"angle", "Angle: <pos>°", "", 0, 360, 5, 0};
constexpr TSliderSpec kMotionFlash{"flash", "Flash: <pos>", "", 0, 100, 5, 0};
// The motion page's kernel kinds, as its list shows them.
constexpr std::array<const char*, 3> kMotionTypes = {"Gaussian", "Constant", "Wind"};

struct TBlurSettings {
  int Radius = kBlurRadius.Default;  // standard deviation in 1/10 pixel
  int Transparence = kBlurTransparence.Default;
};

struct TMotionSettings {
  int Speed = kMotionSpeed.Default;  // kernel size in 1/10 pixel
  int Transparence = kMotionTransparence.Default;
  int Angle = kMotionAngle.Default;  // degrees, counter-clockwise
  int Flash = kMotionFlash.Default;  // flash period = Flash div 5
  int Type = 0;                      // index into kMotionTypes
};

// result := a copy of source, blurred (24-bit sources; other depths stay a
// plain copy). Return the transparence to mix the source back in with.
int ComputeBlurPage(const TDIB& source, TDIB& result, bool wrap, const TBlurSettings& s,
                    const ProgressFn& progress = {});
int ComputeMotionPage(const TDIB& source, TDIB& result, bool wrap, const TMotionSettings& s,
                      const ProgressFn& progress = {});

// The filter window's last step: with transparence T > 0, result :=
// (t * result + (4096 - t) * source) >> 12 with t = (100 - T) * 4096 div
// 100, so T = 100 gives the source back.
void MixTransparence(TDIB& result, const TDIB& source, int transparence);
