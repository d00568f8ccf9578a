// tessly-cli commands of the filter tool's pages: blur, motion.
#include <string>
#include <vector>

#include "cli/common/command.h"
#include "image/dib.h"
#include "tools/filters/blurparams.h"

namespace {

// Blur and motion each collect their sliders into a settings structure and hand a filter lambda to
// a common runner. The runner converts the picture to 24 bits, filters it into a second picture,
// mixes the source back in and then replaces the source. An unknown motion type returns 2 before
// any of this starts.
TCliOption SliderOption(const TSliderSpec& s, const std::string& help) {
  return IntOption(s.Option, help, s.Min, s.Max, s.Default);
}

TCliOption WrapOption() {
  return IntOption(kWrapAroundOption, std::string(kWrapAroundHint) + " (0 or 1)", 0, 1, 1);
}

// Runs the page's filter with the source mixed back by its transparence.
template <typename Compute>
int RunFilter(const TCliArgs& args, TDIB& source, Compute compute) {
  // Done on the source itself, since it is needed twice: as the filter's input and again for the
  // mix.
  if (source.BitCount() != 24) source.SetBitCount(24);
  TDIB result;
  // The filter runs while the arguments are evaluated, so it has finished by the time mixing
  // begins. Its return value is the transparence used, which is why these lambdas return
  // something.
  MixTransparence(result, source, compute(source, result, args.Int(kWrapAroundOption) != 0));
  source = std::move(result);
  return 0;
}

int ApplyBlur(const TCliArgs& args, TDIB& picture) {
  // The values fill the structure by position, radius before transparence; swapping them would
  // still compile.
  const TBlurSettings s{args.Int(kBlurRadius.Option), args.Int(kBlurTransparence.Option)};
  return RunFilter(args, picture,
                   [&](const TDIB& in, TDIB& out, bool wrap) { return ComputeBlurPage(in, out, wrap, s); });
}

// The position of a name is the type number passed on: gaussian 0, constant 1, wind 2.
const std::vector<std::string> kTypeNames = {"gaussian", "constant", "wind"};

int ApplyMotion(const TCliArgs& args, TDIB& picture) {
  const int type = CliChoice(args, "type", kTypeNames);
  if (type < 0) return 2;
  // Also filled by position, with the type last; a new field in the structure has to be matched
  // here in the same place.
  const TMotionSettings s{args.Int(kMotionSpeed.Option), args.Int(kMotionTransparence.Option),
                          args.Int(kMotionAngle.Option), args.Int(kMotionFlash.Option), type};
  return RunFilter(args, picture,
                   [&](const TDIB& in, TDIB& out, bool wrap) { return ComputeMotionPage(in, out, wrap, s); });
}

const TCliRegistration blurReg(PictureCommand("blur",
                                "Gaussian blur (the filter tool's Blur page)",
                                {SliderOption(kBlurRadius, "standard deviation in 1/10 pixel"),
                                 SliderOption(kBlurTransparence, "share of the picture kept, percent"),
                                 WrapOption()},
                                ApplyBlur));

const TCliRegistration motionReg(PictureCommand(
    "motion",
     "Motion blur along a direction (the filter tool's Motion page)",
     {SliderOption(kMotionSpeed, "length of the motion in 1/10 pixel"),
      SliderOption(kMotionTransparence, "share of the picture kept, percent"),
      SliderOption(kMotionAngle, "direction in degrees, counter-clockwise from the right"),
      SliderOption(kMotionFlash, "flash: repetitions every (flash div 5) pixels, 0 = none"),
      TextOption("type", "kernel: gaussian, constant or wind (one-sided)", "gaussian"), WrapOption()},
     ApplyMotion));

}  // namespace
