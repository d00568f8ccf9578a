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

// Applies fn to the picture in place (false: message given, exit 1).
template <class Fn>
int Transform(TDIB& picture, Fn fn) {
  // The tool function's bool becomes the exit code: true gives 0, false gives 1. The handlers
  // return 2 on their own for a bad option value, before they get here, so 1 is left for an
  // operation that was refused or failed.
  return fn(picture) ? 0 : 1;
}

int ApplyFlip(const TCliArgs& args, TDIB& picture) {
  // The result is an index into the list, so the order of the words matters: 0 is tested as
  // horizontal below, and a third word would be taken for vertical.
  const int c = CliChoice(args, "direction", {"horizontal", "vertical"});
  if (c < 0) return 2;
  return Transform(picture,
                   [&](TDIB& p) { return TransformImage(p, c == 0 ? kFlipHorizontal : kFlipVertical); });
}

int ApplyTurn(const TCliArgs& args, TDIB& picture) {
  // Runs parallel to the words in the next statement: "180" is index 1 and picks kTurnHalf. A new
  // angle has to go to the same place in both lists, as kCodes[c] is read without a bounds check.
  static const int kCodes[3] = {kTurnClockwise, kTurnHalf, kTurnCounterclockwise};
  const int c = CliChoice(args, "angle", {"90-clockwise", "180", "90-counterclockwise"});
  if (c < 0) return 2;
  return Transform(picture, [&](TDIB& p) { return TransformImage(p, kCodes[c]); });
}

int ApplyTilt(const TCliArgs& args, TDIB& picture) {
  const int c = CliChoice(args, "direction", {"left", "right"});
  if (c < 0) return 2;
  return Transform(picture, [&](TDIB& p) { return TransformImage(p, c == 0 ? kTiltLeft : kTiltRight); });
}

int ApplyRotate(const TCliArgs& args, TDIB& picture) {
  // The captions' angles in code order: 45°, 27°, 18°, 34°.
  const int c = CliChoice(args, "angle", {"45", "27", "18", "34"});
  if (c < 0) return 2;
  // Two codes for each angle: the even one is without --enlarge, the odd one with it. "27" is
  // index 1, so it gives code 2, or 3 with --enlarge. The demo below passes the bare code 2 for
  // the same rotation.
  const int code = 2 * c + (args.Flag("enlarge") ? 1 : 0);
  return Transform(picture, [&](TDIB& p) {
    // Runs before the rotation, so a refusal leaves the picture as it was.
    const TSeamlessRotationCheck check = CheckSeamlessRotation(p, code);
    // The two questions are answered separately: a picture that is neither square nor small enough
    // needs both --continue and --no-size-limit, and without them the message about the shape
    // comes first.
    if (check.NotSquare && !args.Flag("continue")) {
      // The window asks; here the question's answer is --continue.
      args.Error(std::string(kSeamlessNotSquareQuestion) + "\n(answer with --continue)");
      return false;
    }
    if (check.TooLarge && !args.Flag("no-size-limit")) {
      args.Error(kSeamlessTooLargeMessage);
      return false;
    }
    // The picture is both source and destination, so the result replaces it; the demo passes two
    // different pictures instead.
    return SeamlessRotate(p, code, p);
  });
}

int ApplyCaleidoscope(const TCliArgs& args, TDIB& picture) {
  return Transform(picture, [&](TDIB& p) {
    if (!CaleidoscopeAllowed(p.Width(), p.Height())) {
      // The menu command leaves such pictures silently unchanged; a script
      // is better told.
      const std::string most = std::to_string(kMaxCaleidoscopeSide);
      // Returning false after this message turns the refusal into exit code 1, so that a script
      // can detect it.
      args.Error("The caleidoscope takes pictures of at most " + most + " x " + most + " pixels; this one has " +
                 std::to_string(p.Width()) + " x " + std::to_string(p.Height()) + ".");
      return false;
    }
    return Caleidoscope(p, p);
  });
}

int ApplyInvert(const TCliArgs& args, TDIB& picture) {
  return Transform(picture, [](TDIB& p) { return InvertImage(p); });
}

int ApplyDesaturate(const TCliArgs& args, TDIB& picture) {
  // The weights go in as blue, green, red, the reverse of the order in the command's help text.
  return Transform(
      picture, [](TDIB& p) { return DesaturateImage(p, kDesaturateBlue, kDesaturateGreen, kDesaturateRed, 0); });
}

// Auto and max levels: a picture that already has maximum contrast is
// written unchanged, with the window's message as a note.
int ApplyLevels(const TCliArgs& args, TDIB& picture, bool perChannel) {
  return Transform(picture, [&](TDIB& p) {
    // The test gets the same perChannel value as the stretch, so that both judge the levels the
    // same way, together or channel by channel.
    if (HasMaximumContrast(p, perChannel))
      args.Error(kMaximumContrastMessage);
    else
      StretchLevels(p, perChannel);
    // True in both branches: the note about maximum contrast goes through args.Error like a
    // failure, yet the exit code stays 0.
    return true;
  });
}

// The commands become known through file-scope objects like this one, which are constructed at
// program start. The default text has to be one of the words ApplyFlip accepts, or the command
// would fail without options.
const TCliRegistration flipReg(PictureCommand("flip",
                                "Flips the picture left-right or top-bottom",
                                {TextOption("direction", "horizontal or vertical", "horizontal")},
                                ApplyFlip));
const TCliRegistration turnReg(PictureCommand("turn",
                                "Turns the picture by a quarter or a half turn",
                                {TextOption("angle", "90-clockwise, 180 or 90-counterclockwise",
                                            "90-clockwise")},
                                ApplyTurn));
const TCliRegistration tiltReg(PictureCommand(
    "tilt",
     "Shears the rows with wrap-around by one picture width over the height (seamless input stays seamless)",
     {TextOption("direction", "left (rows move right) or right (rows move left)", "left")},
     ApplyTilt));
// The captions match the rounded arctangents of 1/1, 1/2, 1/3 and 2/3, and the growth matches the
// diagonals of the same steps: for 27 degrees the square root of 1 + 4 is about 2.24, hence 224%.
const TCliRegistration rotateReg(PictureCommand(
    "rotate",
     "Seamless rotation: turns a tileable picture counterclockwise so that it stays tileable",
     {TextOption("angle", "45, 27, 18 or 34 (degrees, rounded)", "45"),
      FlagOption("enlarge",
                 "keep the scale: the result grows by 141%, 224%, 316% or 361% (at most 2000 pixels)"),
      FlagOption("continue", "go on with a picture that is not an exact square (it gets distorted)"),
      FlagOption("no-size-limit",
                 "allow results wider or higher than 2000 pixels (the window keeps that limit)")},
     ApplyRotate));
const TCliRegistration caleidoscopeReg(PictureCommand(
    "caleidoscope",
     "Doubles the picture in both directions with mirror images (up to 1000 x 1000 pixels); the result "
     "is seamless",
     {},
     ApplyCaleidoscope));
const TCliRegistration invertReg(PictureCommand("invert", "Inverts the colours", {}, ApplyInvert));
const TCliRegistration desaturateReg(PictureCommand("desaturate",
                                      "Turns the picture grey (weights red 6, green 7, blue 3)",
                                      {},
                                      ApplyDesaturate));
// The lambda supplies the third argument, so auto-levels and max-levels share ApplyLevels and
// differ in perChannel alone.
const TCliRegistration autoLevelsReg(PictureCommand("auto-levels",
                                      "Stretches the levels of all channels together to 0..255",
                                      {},
                                      [](const TCliArgs& a, TDIB& p) { return ApplyLevels(a, p, false); }));
const TCliRegistration maxLevelsReg(PictureCommand("max-levels",
                                     "Stretches the levels of each channel to 0..255",
                                     {},
                                     [](const TCliArgs& a, TDIB& p) { return ApplyLevels(a, p, true); }));

// Demo: a few of the commands on the sample picture.
int DemoGeometry(const TDIB& sample, const std::string& folder) {
  TDIB p;
  struct Step {
    const char* name;
    // A plain function pointer, so a lambda in the table must not capture anything. Tilt and
    // SeamlessRotate need the wrapping because they take one more argument.
    bool (*fn)(const TDIB&, TDIB&);
  };
  const Step steps[] = {
      {"/geometry-turn-clockwise.png", TurnClockwise},
      {"/geometry-tilt-right.png", [](const TDIB& s, TDIB& r) { return Tilt(s, true, r); }},
      {"/geometry-rotate-27.png", [](const TDIB& s, TDIB& r) { return SeamlessRotate(s, 2, r); }},
      {"/geometry-caleidoscope.png", Caleidoscope},
  };
  // Every step reads the untouched sample and overwrites p, so the effects do not add up. The
  // first step that fails, in the tool or in saving, ends the demo.
  for (const Step& s : steps) {
    if (!s.fn(sample, p)) return 1;
    if (int code = CliSavePicture(folder + s.name, p)) return code;
  }
  // StretchLevels works in place and the sample is const, so it needs a copy.
  p = sample;
  StretchLevels(p, true);
  return CliSavePicture(folder + "/adjust-max-levels.png", p);
}
const TCliDemoRegistration demoGeometry({"20-geometry", DemoGeometry});

}  // namespace
