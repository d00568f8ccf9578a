/*
 * Describes the material controls as constant tables. A slider's enum value is both its row in the
 * slider table and the key by which MaterialSliderValue finds the integer it sets, so one index
 * joins text, range and storage. Check boxes and choices have single specs, and the names of their
 * values stand in arrays indexed by the matching enum.
 */
#pragma once
// The controls of the "Material" window, declared once for the window and
// for tessly-cli material: sliders (slider_spec.h), check boxes and choices,
// with the parameter each one sets.
#include <array>

#include "tools/material/material.h"
#include "tools/material/materialfiles.h"
#include "tools/slider_spec.h"

// A new slider needs an enumerator before the count, a row at the same position in
// kMaterialSliders and a case in MaterialSliderValue.
enum TMaterialSlider {
  msShadingSize,
  msHeightFine,
  msHeightMedium,
  msHeightCoarse,
  msHeightContrast,
  msNormalStrength,
  msNormalFine,
  msNormalMedium,
  msNormalCoarse,
  msOcclusionStrength,
  msOcclusionSpread,
  msRoughnessLevel,
  msRoughnessDetail,
  msRoughnessContrast,
  msDelight,
  msMetallic,
  kMaterialSliderCount
};

// Rows must stand in TMaterialSlider order. Too many rows don't compile, but two swapped ones do,
// and each slider would then show the other's text and range. Captions such as "Fine" and
// "Contrast" repeat between the groups, so only the option name identifies a slider.
inline constexpr std::array<TSliderSpec, kMaterialSliderCount> kMaterialSliders = {{
    {"shading-size", "Shading size: <pos>%",
     "size of the light and shade taken out of the height, the roughness and the base colour, in percent of "
     "the picture's shorter side",
     kMinShadingSize, kMaxShadingSize, 1, kDefaultShadingSize},
    {"height-fine", "Fine: <pos>%", "weight of the finest detail (up to 2 pixels)", 0, kMaxBandWeight, 5, 100},
    {"height-medium", "Medium: <pos>%", "weight of detail from 2 to 8 pixels", 0, kMaxBandWeight, 5, 100},
    {"height-coarse", "Coarse: <pos>%", "weight of detail from 8 pixels up to the shading size", 0,
     kMaxBandWeight, 5, 100},
    {"height-contrast", "Contrast: <pos>%", "spread of the heights around the middle", kMinHeightContrast,
     kMaxHeightContrast, 5, 100},
    {"normal-strength", "Strength: <pos>%",
     "depth of the relief: at 100% the height's whole range is 8 pixels deep", kMinNormalStrength,
     kMaxNormalStrength, 1, 100},
    {"normal-fine", "Fine: <pos>%", "weight of the slopes of the height itself", 0, kMaxNormalWeight, 5, 100},
    {"normal-medium", "Medium: <pos>%", "weight of the slopes of the height smoothed over 2 pixels", 0,
     kMaxNormalWeight, 5, 50},
    {"normal-coarse", "Coarse: <pos>%", "weight of the slopes of the height smoothed over 8 pixels", 0,
     kMaxNormalWeight, 5, 25},
    {"ao-strength", "Strength: <pos>%", "how dark the cavities become", 0, kMaxOcclusionStrength, 5, 100},
    {"ao-spread", "Spread: <pos> px", "the widest cavities that shade, in pixels", kMinOcclusionSpread,
     kMaxOcclusionSpread, 1, 32},
    {"roughness-level", "Level: <pos>%", "the mean roughness: 0 mirror, 100 matt", 0, 100, 1, 60},
    {"roughness-detail", "Detail: <pos>%",
     "how much busy fine detail counts against darkness: both make a surface rough", 0, 100, 5, 50},
    {"roughness-contrast", "Contrast: <pos>%", "spread of the roughness around its level", 0,
     kMaxRoughnessContrast, 5, 100},
    {"delight", "Delight: <pos>%", "how much of the large-scale light and shade is divided out of the colour",
     0, 100, 5, 100},
    {"metallic", "Metallic: <pos>%", "the packed map's blue: 0 for non-metals, 100 for bare metal", 0, 100, 5,
     0},
}};

// The parameter a slider sets.
inline int& MaterialSliderValue(TMaterialParams& p, TMaterialSlider s) {
  // The reference leads into p, so it serves for reading and writing and is valid as long as p is.
  // Nothing is clamped here; the normal and occlusion code, for example, limits the values when it
  // uses them.
  switch (s) {
    case msShadingSize:
      return p.ShadingSize;
    case msHeightFine:
      return p.Height.Fine;
    case msHeightMedium:
      return p.Height.Medium;
    case msHeightCoarse:
      return p.Height.Coarse;
    case msHeightContrast:
      return p.Height.Contrast;
    case msNormalStrength:
      return p.Normal.Strength;
    case msNormalFine:
      return p.Normal.Fine;
    case msNormalMedium:
      return p.Normal.Medium;
    case msNormalCoarse:
      return p.Normal.Coarse;
    case msOcclusionStrength:
      return p.Occlusion.Strength;
    case msOcclusionSpread:
      return p.Occlusion.Spread;
    case msRoughnessLevel:
      return p.Roughness.Level;
    case msRoughnessDetail:
      return p.Roughness.Detail;
    case msRoughnessContrast:
      return p.Roughness.Contrast;
    case msDelight:
      return p.Delight.Amount;
    // msMetallic has no case of its own and ends here, as would kMaterialSliderCount or any other
    // value outside the sliders.
    default:
      return p.Metallic;
  }
}

// Check boxes and choices: option name, the window's caption and hint.
struct TMaterialChoiceSpec {
  // The option name tells the controls apart; captions may repeat, as "Invert" does for height and
  // roughness.
  const char* Option;
  const char* Caption;
  const char* Hint;
};
inline constexpr TMaterialChoiceSpec kHeightInvert{
    "height-invert", "Invert",
    "dark parts high, bright parts low: for bright joints between darker bricks, tiles or stones"};
inline constexpr TMaterialChoiceSpec kRoughnessInvert{"roughness-invert", "Invert",
                                                      "bright and plain parts rough, dark and busy parts smooth"};
// The accepted values are those of kNormalKernelNames, and the choice selects the taps used in
// normal.cpp.
inline constexpr TMaterialChoiceSpec kNormalKernel{"normal-kernel", "Kernel:",
                                                   "Scharr measures slopes alike in every direction; Sobel is the "
                                                   "kernel most other programs use"};
// Only the green channel depends on this: NormalFromHeight multiplies Y by 1 or -1 and leaves X
// and Z alone. With the Poly Haven names it also changes the normal map's suffix.
inline constexpr TMaterialChoiceSpec kNormalConvention{
    "normal-convention", "Convention:",
    "which way green points: up the picture for OpenGL, Blender, Godot and Unity, down for DirectX and "
    "Unreal"};
inline constexpr TMaterialChoiceSpec kExportNames{"names", "Names:", "the suffixes of the files, for an engine or tool"};
// The base colour is exempt because SaveMaterialMap hands its 24-bit picture to the encoder
// whatever the depth.
inline constexpr TMaterialChoiceSpec kExportBitDepth{"bit-depth", "Bit depth:",
                                                     "bits per sample of the normal, roughness, occlusion and packed "
                                                     "maps (the base colour has 8)"};
// Separate from the other maps' depth because 8 bits leave 256 height levels out of 65536, which
// can show as steps in a smooth relief.
inline constexpr TMaterialChoiceSpec kExportHeightBitDepth{"height-bit-depth", "Height bit depth:",
                                                           "bits per sample of the height map"};
// Adds one file to the set; the separate occlusion and roughness maps are still written.
inline constexpr TMaterialChoiceSpec kExportPacked{"packed-orm", "Packed ORM",
                                                   "also write the packed map: red occlusion, green roughness, blue "
                                                   "metallic"};

// Choice names of the command line, in the order of the enums.
inline constexpr const char* kMaterialMapOption = "map";
// Indexed by TMaterialMap, so "ao" at 4 is Occlusion and "orm" at 5 is Packed.
inline constexpr const char* kMaterialMapNames[kMaterialMapCount] = {"basecolor", "height", "normal",
                                                                     "roughness", "ao",     "orm"};
// The position is the enum's value, so a new kernel goes at the same place here, in the captions
// and in TNormalKernel.
inline constexpr const char* kNormalKernelNames[] = {"sobel", "scharr"};
inline constexpr const char* kNormalConventionNames[] = {"opengl", "directx"};
// The window's captions of the same choices.
inline constexpr const char* kNormalKernelCaptions[] = {"Sobel", "Scharr"};
// Must stay parallel to kNormalConventionNames: index 1 is DirectX in both.
inline constexpr const char* kNormalConventionCaptions[] = {"OpenGL (Y up)", "DirectX (Y down)"};
