// tessly-cli commands of the whole-image commands of the "&Image" menu: flip,
// turn, tilt, rotate (seamless), caleidoscope, and the "&Adjust" commands
// invert, desaturate, auto-levels, max-levels.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/common/command.h"
#include "image/dib.h"
#include "tools/color/colorops.h"
#include "tools/seamless/geometry.h"

namespace {

// Loads INPUT, applies fn (false: message printed, exit 1) and saves OUTPUT.
template <class Fn>
int Transform(const TCliArgs& args, Fn fn) {
  TDIB picture;
  if (!CliLoadPicture(args.Positional[0], picture)) return 1;
  if (!fn(picture)) return 1;
  return CliSavePicture(args.Positional[1], picture);
}

int RunFlip(const TCliArgs& args) {
  const int c = CliChoice(args, "direction", {"horizontal", "vertical"});
  if (c < 0) return 2;
  return Transform(args,
                   [&](TDIB& p) { return TransformImage(p, c == 0 ? kFlipHorizontal : kFlipVertical); });
}

int RunTurn(const TCliArgs& args) {
  static const int kCodes[3] = {kTurnClockwise, kTurnHalf, kTurnCounterclockwise};
  const int c = CliChoice(args, "angle", {"90-clockwise", "180", "90-counterclockwise"});
  if (c < 0) return 2;
  return Transform(args, [&](TDIB& p) { return TransformImage(p, kCodes[c]); });
}

int RunTilt(const TCliArgs& args) {
  const int c = CliChoice(args, "direction", {"left", "right"});
  if (c < 0) return 2;
  return Transform(args, [&](TDIB& p) { return TransformImage(p, c == 0 ? kTiltLeft : kTiltRight); });
}

int RunRotate(const TCliArgs& args) {
  // The captions' angles in code order: 45°, 27°, 18°, 34°.
  const int c = CliChoice(args, "angle", {"45", "27", "18", "34"});
  if (c < 0) return 2;
  const int code = 2 * c + (args.Flag("enlarge") ? 1 : 0);
  return Transform(args, [&](TDIB& p) {
    const TSeamlessRotationCheck check = CheckSeamlessRotation(p, code);
    if (check.NotSquare && !args.Flag("continue")) {
      // The window asks; here the question's answer is --continue.
      std::fprintf(stderr, "%s\n(answer with --continue)\n", kSeamlessNotSquareQuestion);
      return false;
    }
    if (check.TooLarge && !args.Flag("no-size-limit")) {
      std::fprintf(stderr, "%s\n", kSeamlessTooLargeMessage);
      return false;
    }
    return SeamlessRotate(p, code, p);
  });
}

int RunCaleidoscope(const TCliArgs& args) {
  return Transform(args, [](TDIB& p) {
    if (!CaleidoscopeAllowed(p.Width(), p.Height())) {
      // The menu command leaves such pictures silently unchanged; a script
      // is better told.
      std::fprintf(stderr,
                   "The caleidoscope takes pictures of at most %d x %d pixels; this one has %d x %d.\n",
                   kMaxCaleidoscopeSide, kMaxCaleidoscopeSide, p.Width(), p.Height());
      return false;
    }
    return Caleidoscope(p, p);
  });
}

int RunInvert(const TCliArgs& args) {
  return Transform(args, [](TDIB& p) { return InvertImage(p); });
}

int RunDesaturate(const TCliArgs& args) {
  return Transform(
      args, [](TDIB& p) { return DesaturateImage(p, kDesaturateBlue, kDesaturateGreen, kDesaturateRed, 0); });
}

// Auto and max levels: a picture that already has maximum contrast is
// written unchanged, with the window's message as a note.
int RunLevels(const TCliArgs& args, bool perChannel) {
  return Transform(args, [&](TDIB& p) {
    if (HasMaximumContrast(p, perChannel))
      std::fprintf(stderr, "%s\n", kMaximumContrastMessage);
    else
      StretchLevels(p, perChannel);
    return true;
  });
}

const TCliRegistration flipReg({"flip",
                                "Flips the picture left-right or top-bottom",
                                {TextOption("direction", "horizontal or vertical", "horizontal")},
                                2,
                                RunFlip,
                                "INPUT OUTPUT"});
const TCliRegistration turnReg({"turn",
                                "Turns the picture by a quarter or a half turn",
                                {TextOption("angle", "90-clockwise, 180 or 90-counterclockwise",
                                            "90-clockwise")},
                                2,
                                RunTurn,
                                "INPUT OUTPUT"});
const TCliRegistration tiltReg(
    {"tilt",
     "Shears the rows with wrap-around by one picture width over the height (seamless input stays seamless)",
     {TextOption("direction", "left (rows move right) or right (rows move left)", "left")},
     2,
     RunTilt,
     "INPUT OUTPUT"});
const TCliRegistration rotateReg(
    {"rotate",
     "Seamless rotation: turns a tileable picture counterclockwise so that it stays tileable",
     {TextOption("angle", "45, 27, 18 or 34 (degrees, rounded)", "45"),
      FlagOption("enlarge",
                 "keep the scale: the result grows by 141%, 224%, 316% or 361% (at most 2000 pixels)"),
      FlagOption("continue", "go on with a picture that is not an exact square (it gets distorted)"),
      FlagOption("no-size-limit",
                 "allow results wider or higher than 2000 pixels (the window keeps that limit)")},
     2,
     RunRotate,
     "INPUT OUTPUT"});
const TCliRegistration caleidoscopeReg(
    {"caleidoscope",
     "Doubles the picture in both directions with mirror images (up to 1000 x 1000 pixels); the result "
     "is seamless",
     {},
     2,
     RunCaleidoscope,
     "INPUT OUTPUT"});
const TCliRegistration invertReg({"invert", "Inverts the colours", {}, 2, RunInvert, "INPUT OUTPUT"});
const TCliRegistration desaturateReg({"desaturate",
                                      "Turns the picture grey (weights red 6, green 7, blue 3)",
                                      {},
                                      2,
                                      RunDesaturate,
                                      "INPUT OUTPUT"});
const TCliRegistration autoLevelsReg({"auto-levels",
                                      "Stretches the levels of all channels together to 0..255",
                                      {},
                                      2,
                                      [](const TCliArgs& a) { return RunLevels(a, false); },
                                      "INPUT OUTPUT"});
const TCliRegistration maxLevelsReg({"max-levels",
                                     "Stretches the levels of each channel to 0..255",
                                     {},
                                     2,
                                     [](const TCliArgs& a) { return RunLevels(a, true); },
                                     "INPUT OUTPUT"});

// Demo: a few of the commands on the sample picture.
int DemoGeometry(const TDIB& sample, const std::string& folder) {
  TDIB p;
  struct Step {
    const char* name;
    bool (*fn)(const TDIB&, TDIB&);
  };
  const Step steps[] = {
      {"/geometry-turn-clockwise.png", TurnClockwise},
      {"/geometry-tilt-right.png", [](const TDIB& s, TDIB& r) { return Tilt(s, true, r); }},
      {"/geometry-rotate-27.png", [](const TDIB& s, TDIB& r) { return SeamlessRotate(s, 2, r); }},
      {"/geometry-caleidoscope.png", Caleidoscope},
  };
  for (const Step& s : steps) {
    if (!s.fn(sample, p)) return 1;
    if (int code = CliSavePicture(folder + s.name, p)) return code;
  }
  p = sample;
  StretchLevels(p, true);
  return CliSavePicture(folder + "/adjust-max-levels.png", p);
}
const TCliDemoRegistration demoGeometry({"20-geometry", DemoGeometry});

}  // namespace
