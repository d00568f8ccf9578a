// tessly-cli commands of the decoration tools: decorate, stereogram.
#include <cstdio>
#include <string>

#include "cli/common/command.h"
#include "common/random.h"
#include "image/files.h"
#include "tools/decoration/decoration.h"
#include "tools/decoration/stereogram.h"

namespace {

// Two picture commands share one shape here: an option table says what may be typed, an Apply
// function copies the parsed values into parameters, and the compute step fills a second picture
// that is then moved over the caller's. Wrong option values end with exit code 2, while a depth
// map that can't be loaded or a stereogram that can't be made ends with 1. The registration
// constants at the bottom tie tables and functions together during static initialization. The demo
// step takes the same compute calls with fixed settings. The position of a name in this array is
// its Kind number, so the order matters to parsing, help defaults and demo file names alike.
constexpr const char* kKinds[] = {"stars", "water-drops", "spots"};

TCliOption Slider(const std::string& name, const std::string& help, const TSliderRange& r) {
  return IntOption(name, help, r.Min, r.Max, r.Default);
}
// A yes/no option is an integer limited to 0 and 1, which is why ApplyDecorate reads each one with
// Int and compares it with 0.
TCliOption Check(const std::string& name, const std::string& help, bool on = false) {
  return IntOption(name, help, 0, 1, on ? 1 : 0);
}

// Kind, sizes and hole sizes take their defaults from a default-constructed DecoParams, the
// sliders from their own range constants. Each name here is repeated as a string in ApplyDecorate,
// so rename both together.
std::vector<TCliOption> DecorateOptions() {
  const DecoParams d;
  return {
      TextOption("type", "stars, water-drops or spots", kKinds[d.Kind]),
      Slider("quantity", "number of items", kDecoQuantity),
      IntOption("size-min", "smallest size (radius - 5)", kDecoSize.Min, kDecoSize.Max, d.SizeMin),
      IntOption("size-max", "largest size (radius - 5)", kDecoSize.Min, kDecoSize.Max, d.SizeMax),
      Slider("transparence", "percent", kDecoTransparence),
      TextOption("color", "colour of the items as #RRGGBB", "#FFFFFF"),
      Slider("angle", "degrees, stars and water drops", kDecoAngle),
      IntOption("inner-size-min", "smallest hole of spots, percent of the radius", kDecoInnerSize.Min,
                kDecoInnerSize.Max, d.InnerMin),
      IntOption("inner-size-max", "largest hole of spots, percent of the radius", kDecoInnerSize.Min,
                kDecoInnerSize.Max, d.InnerMax),
      Check("overlapping", "items may overlap; otherwise they keep apart, across the edges too"),
      Check("double-ray", "stars: a second pair of rays, turned by 45 degrees"),
      Check("circle", "stars: a ring"),
      Check("equal-brightness", "stars: small ones as bright as large ones"),
      Slider("inclination", "water drops: height of the light, degrees", kDecoInclination),
      Slider("spot-size", "water drops: size of the highlight's spot, percent", kDecoSpotSize),
      Slider("spot-brightness", "water drops: brightness of the highlight's spot, percent",
             kDecoSpotBrightness),
      Check("fade", "spots: fade toward the rim"),
      Check("second-light", "water drops: second light source enabled"),
      TextOption("second-color", "water drops: colour of the second light as #RRGGBB", "#FF0000"),
      Slider("second-angle", "water drops: angle of the second light, degrees", kSecondLightAngle),
      Slider("second-inclination", "water drops: height of the second light, degrees",
             kSecondLightInclination),
      IntOption("seed", "random seed of the placement", 0, 2147483647, kDecoFirstSeed),
  };
}

int UsageProblem(const TCliArgs& args, const std::string& text) {
  args.Error(text);
  return 2;
}

// Copies every option into DecoParams and checks it on the way. All checks come before
// ComputeDecoration, so a usage error leaves the source picture as it was.
int ApplyDecorate(const TCliArgs& args, TDIB& source) {
  DecoParams p;
  // -1 means that no name matched. The loop replaces it with the index of the match, so "spots"
  // gives 2; text that matches nothing, including different case, stays at -1 and is reported.
  p.Kind = -1;
  for (int k = 0; k < 3; ++k)
    if (args.Text("type") == kKinds[k]) p.Kind = k;
  if (p.Kind < 0)
    return UsageProblem(args, "--type: expected stars, water-drops or spots, got \"" + args.Text("type") + "\"");
  p.Quantity = args.Int("quantity");
  p.SizeMin = args.Int("size-min");
  p.SizeMax = args.Int("size-max");
  // Equal ends pass, which gives items of one fixed size: 8 and 8 goes on, 9 and 8 returns 2.
  if (p.SizeMin > p.SizeMax) return UsageProblem(args, "--size-min must not exceed --size-max");
  p.Transparence = args.Int("transparence");
  // The condition also does the work: CliParseColor writes the colour into p while it reports
  // whether the text could be read.
  if (!CliParseColor(args.Text("color"), p.Color))
    return UsageProblem(args, "--color: expected #RRGGBB, got \"" + args.Text("color") + "\"");
  p.Angle = args.Int("angle");
  p.InnerMin = args.Int("inner-size-min");
  p.InnerMax = args.Int("inner-size-max");
  if (p.InnerMin > p.InnerMax) return UsageProblem(args, "--inner-size-min must not exceed --inner-size-max");
  p.Overlapping = args.Int("overlapping") != 0;
  p.DoubleRay = args.Int("double-ray") != 0;
  p.Circle = args.Int("circle") != 0;
  p.EqualBrightness = args.Int("equal-brightness") != 0;
  p.Inclination = args.Int("inclination");
  p.SpotSize = args.Int("spot-size");
  p.SpotBrightness = args.Int("spot-brightness");
  p.SpotFade = args.Int("fade") != 0;
  p.SecondLight = args.Int("second-light") != 0;
  if (!CliParseColor(args.Text("second-color"), p.SecondColor))
    return UsageProblem(args, "--second-color: expected #RRGGBB, got \"" + args.Text("second-color") + "\"");
  p.SecondAngle = args.Int("second-angle");
  p.SecondInclination = args.Int("second-inclination");

  // The generator is local and starts from --seed alone, so nothing carries over from an earlier
  // run.
  TRandom random(uint64_t(args.Int("seed")));
  // The decorated picture is built apart from the source, which is replaced only once the
  // computation is over.
  TDIB result;
  ComputeDecoration(source, p, random, result);
  source = std::move(result);
  return 0;
}

// The picture handed in is the repeating pattern, not the depth map; on success the finished
// stereogram takes its place.
int ApplyStereogram(const TCliArgs& args, TDIB& pattern) {
  TDIB depth;
  // An empty --depth selects the built-in map. Only a loaded file goes through GreyPicture, as it
  // may be in colour.
  if (args.Text("depth").empty()) {
    depth = BuiltinDepthMap();
  } else {
    if (!CliLoadPicture(args, args.Text("depth"), depth)) return 1;
    depth = GreyPicture(depth);
  }
  // The slice width depends on the pattern's own width as well as on both options, so it has to be
  // worked out while pattern still holds the input.
  const int step =
      StereoPatternStep(pattern.Width(), args.Int("static-slice-width") != 0, args.Int("pixels"));
  TDIB result;
  // A false result is reported as a run failure with code 1, and pattern keeps its content because
  // the output went to a separate picture.
  if (!ComputeStereogram(depth, pattern, args.Int("depth-percent"), step, result)) {
    args.Error(kStereoTooSmall);
    return 1;
  }
  pattern = std::move(result);
  return 0;
}

const TCliRegistration decorateReg(PictureCommand("decorate",
                                    "Scatters stars, water drops or spots over the picture, wrapping around "
                                    "its edges",
                                    DecorateOptions(), ApplyDecorate));
const TCliRegistration stereogramReg(PictureCommand(
    "stereogram",
     "Makes a single-image stereogram of a depth map with the picture as its repeating pattern",
     {TextOption("depth", "grey depth map, brighter is nearer (default: the built-in one, 800 x 600)", ""),
      IntOption("depth-percent", "Depth: strength of the relief, percent", kStereoDepthMin, kStereoDepthMax,
                kStereoDepthDefault),
      IntOption("static-slice-width", "Static slice width: stretch the pattern to --pixels", 0, 1, 1),
      IntOption("pixels", "width of one pattern slice with a static slice width", kStereoSliceMin,
                kStereoSliceMax, kStereoSliceDefault)},
     ApplyStereogram, "PATTERN OUTPUT"));

// Demo: decorations and a stereogram of the sample picture.
int DemoDecoration(const TDIB& sample, const std::string& folder) {
  // Every kind restarts from the same seed and default settings, so one kind's picture doesn't
  // depend on those drawn before it.
  for (int k = 0; k < 3; ++k) {
    DecoParams p;
    p.Kind = k;
    // Spots get holes of up to 60 percent of the radius; for stars and water drops the upper limit
    // is 0.
    p.InnerMax = k == decoSpots ? 60 : 0;
    TRandom random(kDecoFirstSeed);
    TDIB result;
    ComputeDecoration(sample, p, random, result);
    // A non-zero code from saving ends the demo step at once and becomes its result.
    if (int code = CliSavePicture(folder + "/decoration-" + kKinds[k] + ".png", result)) return code;
  }
  TDIB stereo;
  if (!ComputeStereogram(BuiltinDepthMap(), sample, kStereoDepthDefault,
                         StereoPatternStep(sample.Width(), true, kStereoSliceDefault), stereo))
    return 1;
  return CliSavePicture(folder + "/stereogram.png", stereo);
}
const TCliDemoRegistration demoDecoration({"70-decoration", DemoDecoration});

}  // namespace
