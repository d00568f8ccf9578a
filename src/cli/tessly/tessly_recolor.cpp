// tessly-cli recolor: the recolor tool's ten modes, one option per control
// of the window's pages.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli/common/command.h"
#include "gradients/gradient.h"
#include "image/dib.h"
#include "tools/color/recolor.h"

namespace {

// An empty help text falls back to the hint in the slider's own table entry.
TCliOption Slider(const TSliderSpec& s, const std::string& help) {
  return IntOption(s.Option, help.empty() ? s.Hint : help, s.Min, s.Max, s.Default);
}
TCliOption Check(const std::string& name, const std::string& help, bool on = false) {
  // A switch is a number, 0 or 1, and not a flag, so that one which is on by default can be turned
  // off, as with "--allow-rgb-shift 0".
  return IntOption(name, help, 0, 1, on ? 1 : 0);
}

std::vector<TCliOption> RecolorOptions() {
  std::string modes;
  for (const char* m : kRecolorModeNames) modes += (modes.empty() ? "" : ", ") + std::string(m);
  std::vector<TCliOption> o = {
      TextOption("mode", modes, kRecolorModeNames[0]),
      Slider(kGammaSlider, "brightness-contrast: gamma x 100"),
      Slider(kBrightnessSlider, "brightness-contrast, hue-saturation-brightness: percent"),
      Slider(kContrastSlider, "brightness-contrast: percent"),
      TextOption("ignore-channels", "brightness-contrast: channels left alone, e.g. red,blue", ""),
      Check("invert", "brightness-contrast: invert the channels not ignored"),
      Check("desaturate", "brightness-contrast: desaturate all channels first"),
      Slider(kHueSlider, "hue-saturation-brightness: degrees"),
      Slider(kSaturationSlider, "hue-saturation-brightness: percent"),
      Check("invert-hue", "hue-saturation-brightness: invert hue only"),
      Check("invert-brightness", "hue-saturation-brightness: invert brightness only"),
      Check("colorize", "hue-saturation-brightness: one hue for every colour (hue + 180 degrees)"),
      Check("cmy", "rgb-cmy: the three offsets are cyan, magenta, yellow"),
  };
  // The option names come from the slider tables here and for the gray weights and the mixer;
  // ReadParams goes through the same tables by index.
  for (const TSliderSpec& s : kOffsetSliders) o.push_back(Slider(s, std::string("rgb-cmy: offset of ") + s.Option));
  o.push_back(TextOption("original-color", "replace-color: the colour to replace, #RRGGBB", "#000000"));
  o.push_back(TextOption("new-color", "replace-color: its replacement, #RRGGBB", "#000000"));
  o.push_back(Slider(kToleranceSlider, "replace-color: percent of the largest colour distance"));
  o.push_back(Slider(kFuzzinessSlider, "replace-color: percent, mixed beyond the tolerance"));
  o.push_back(TextOption("gradient", "gradient: gradient file (.vqd); black to white without", ""));
  o.push_back(IntOption("index", "gradient: the gradient's index in a collection file", 0, 100000, 0));
  o.push_back(Check("adjust-levels", "gradient: stretch the brightness over the whole gradient"));
  o.push_back(TextOption("colorize-color", "colorize: #RRGGBB", "#808080"));
  o.push_back(TextOption("colorize-type", "colorize: all, dark or bright (colors)", "all"));
  o.push_back(Slider(kIntensitySlider, "desaturate: percent"));
  for (const TSliderSpec& s : kGrayWeightSliders)
    o.push_back(Slider(s, "desaturate: weight in percent (the weights are taken relative to their sum)"));
  for (const char* c : {"gray", "red", "green", "blue"})
    o.push_back(TextOption(std::string("curve-") + c,
                           std::string("curves: vertices of the ") + c +
                               " curve as input:output pairs 0..255, e.g. 0:0,128:200,255:255",
                           ""));
  for (const TSliderSpec& s : kMixerSliders)
    o.push_back(Slider(s, "channel-mixer: percent of the input (first word) in the output (last word)"));
  o.push_back(TextOption("average-color", "average-color: the target, #RRGGBB", "#808080"));
  o.push_back(Check("allow-less-contrast", "average-color: flatten the contrast to reach it", true));
  o.push_back(Check("allow-rgb-shift", "average-color: channels shifted one by one", true));
  o.push_back(Check("allow-hue-shift", "average-color: turn the hue to the target's"));
  return o;
}

int Usage(const TCliArgs& args, const std::string& text) {
  // Returns the exit code along with giving the message, so that a caller can do both in one
  // return statement.
  args.Error("tessly-cli: " + text);
  return 2;
}

// Sets code on failure alone, so several calls can be chained with || and the code belongs to the
// first bad colour.
bool Color(const TCliArgs& args, const std::string& option, TColor& c, int& code) {
  if (CliParseColor(args.Text(option), c)) return true;
  code = Usage(args, "--" + option + ": expected #RRGGBB, got \"" + args.Text(option) + "\"");
  return false;
}

bool ChannelSet(const std::string& text, TColorChannels& set) {
  set = 0;
  std::stringstream s(text);
  std::string word;
  // Empty words are skipped, so an empty text gives the empty set, which is the default, and
  // "red,,blue" sets two bits. Any other unknown word is refused.
  while (std::getline(s, word, ',')) {
    if (word == "red") set |= ChannelBit(ccRed);
    else if (word == "green") set |= ChannelBit(ccGreen);
    else if (word == "blue") set |= ChannelBit(ccBlue);
    else if (!word.empty()) return false;
  }
  return true;
}

// "x:y,x:y,..." with x strictly increasing, both 0..255.
bool ParseCurve(const std::string& text, TGridCurve& curve) {
  // Removes the vertices the settings start with, to which the given ones would otherwise be
  // added.
  curve.Vertices.clear();
  std::stringstream s(text);
  std::string pair;
  while (std::getline(s, pair, ',')) {
    double x, y;
    char colon;
    std::istringstream p(pair);
    // The last test demands that nothing but white space follows the second number: "128:200 "
    // passes, "128:200x" does not. An empty pair between two commas fails at the first number.
    if (!(p >> x >> colon >> y) || colon != ':' || !(p >> std::ws).eof()) return false;
    if (x < 0 || x > 255 || y < 0 || y > 255) return false;
    // Compares in the stored scale, so that equal inputs give exactly equal values:
    // "128:10,128:20" is refused because the inputs have to increase.
    if (!curve.Vertices.empty() && x / 255 <= curve.Vertices.back().X) return false;
    // Stored as fractions of 255: "128:200" becomes about 0.502 and 0.784.
    curve.Vertices.push_back({x / 255, y / 255});
  }
  return !curve.Vertices.empty();
}

bool Curves(const TCliArgs& args, TRecolorParams& p, int& code) {
  const char* names[4] = {"gray", "red", "green", "blue"};
  TColorChannels given = 0;
  for (int k = 0; k < 4; ++k) {
    const std::string option = std::string("curve-") + names[k];
    // An option left empty keeps the curve already in the settings and is not counted as given.
    if (args.Text(option).empty()) continue;
    if (!ParseCurve(args.Text(option), p.Curves[size_t(k)])) {
      code = Usage(args, "--" + option + ": expected input:output pairs 0..255 with increasing inputs, got \"" +
                   args.Text(option) + "\"");
      return false;
    }
    // Gray comes first in names but has its own constant; the others are shifted by one, so "red"
    // at k = 1 becomes channel 0. This relies on the enum having red, green and blue in that order
    // from 0.
    given |= ChannelBit(k == 0 ? ccGray : TColorChannel(k - 1));
  }
  // Any mix of the three colour curves is accepted; the gray curve has to stand alone.
  if ((given & ChannelBit(ccGray)) && (given & kColorChannels)) {
    code = Usage(args, "--curve-gray cannot be combined with the red, green or blue curves");
    return false;
  }
  // Without any curve option the gray channel is selected, with the curve it has by default.
  p.CurveChannels = given ? given : ChannelBit(ccGray);
  return true;
}

bool Gradient(const TCliArgs& args, TRecolorParams& p) {
  const std::string& file = args.Text("gradient");
  // No file is not an error: the colours already in the settings stay in use.
  if (file.empty()) return true;
  TTarnimColorGradient g;
  // Loading reports a bad file by an exception, which becomes a message and false here, so that
  // ApplyRecolor can end with 1.
  try {
    g.LoadFromFile(file, args.Int("index"));
  } catch (const std::exception& e) {
    args.Error(file + " could not be opened.\n" + e.what());
    return false;
  }
  // The colour table is all that is kept; the gradient's opacity has no effect on the recoloring.
  g.Color().GetColors(p.GradientColors);
  return true;
}

std::string Html(TColor c) {
  // Seven characters for "#RRGGBB" and the terminating zero.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// Every option into the settings; 0 or the exit code of a bad value.
int ReadParams(const TCliArgs& args, TRecolorParams& p) {
  int code = 0;
  // The index is used as the mode, so kRecolorModeNames must be in the order of the rm constants.
  p.Mode = CliChoice(args, "mode", {std::begin(kRecolorModeNames), std::end(kRecolorModeNames)});
  if (p.Mode < 0) return 2;
  p.Gamma = args.Int("gamma");
  // One option serves two modes, which keep their brightness in separate fields.
  p.Brightness = p.HueBrightness = args.Int("brightness");
  p.Contrast = args.Int("contrast");
  if (!ChannelSet(args.Text("ignore-channels"), p.IgnoreChannels))
    return Usage(args, "--ignore-channels: expected red, green, blue separated by commas, got \"" +
                 args.Text("ignore-channels") + "\"");
  p.Invert = args.Int("invert") != 0;
  p.Desaturate = args.Int("desaturate") != 0;
  p.Hue = args.Int("hue");
  p.Saturation = args.Int("saturation");
  p.InvertHue = args.Int("invert-hue") != 0;
  p.InvertBrightness = args.Int("invert-brightness") != 0;
  p.Colorize = args.Int("colorize") != 0;
  p.Cmy = args.Int("cmy") != 0;
  for (int k = 0; k < 3; ++k) p.Offsets[k] = args.Int(kOffsetSliders[k].Option);
  // Stops at the first colour that cannot be read. Options are checked whatever the mode is, so a
  // bad --new-color also ends a command that would not use it.
  if (!Color(args, "original-color", p.OriginalColor, code) || !Color(args, "new-color", p.NewColor, code) ||
      !Color(args, "colorize-color", p.ColorizeColor, code) || !Color(args, "average-color", p.AverageColor, code))
    return code;
  p.Tolerance = args.Int("tolerance");
  p.Fuzziness = args.Int("fuzziness");
  p.AdjustLevels = args.Int("adjust-levels") != 0;
  p.ColorizeType = CliChoice(args, "colorize-type", {"all", "dark", "bright"});
  if (p.ColorizeType < 0) return 2;
  p.Intensity = args.Int("intensity");
  for (int k = 0; k < 3; ++k) p.GrayWeights[k] = args.Int(kGrayWeightSliders[k].Option);
  // The weights count relative to their sum, so 50, 50, 100 mean 25%, 25% and 50%; a sum of 0
  // would leave nothing to divide by.
  if (p.GrayWeights[0] + p.GrayWeights[1] + p.GrayWeights[2] == 0)
    return Usage(args, "--red-channel, --green-channel, --blue-channel: the weights must not all be 0");
  if (!Curves(args, p, code)) return code;
  for (int k = 0; k < 9; ++k) p.Mix[k] = args.Int(kMixerSliders[k].Option);
  p.AllowLessContrast = args.Int("allow-less-contrast") != 0;
  p.AllowRgbShift = args.Int("allow-rgb-shift") != 0;
  p.AllowHueShift = args.Int("allow-hue-shift") != 0;
  return 0;
}

int ApplyRecolor(const TCliArgs& args, TDIB& source) {
  TRecolorParams p;
  if (const int code = ReadParams(args, p)) return code;
  // The gradient file is opened in its own mode only. An unreadable file ends with 1, unlike the 2
  // for a bad option value.
  if (p.Mode == rmGradient && !Gradient(args, p)) return 1;
  if (source.BitCount() != 24) source.SetBitCount(24);
  TDIB result;
  TAverageMatch match;
  // The result goes to a separate picture, which replaces the source at the end. The match is
  // handed over in every mode but read in the average-color mode alone.
  ComputeRecolor(source, p, result, &match);
  // Tells the average before and the one that can be reached, since the allowed changes may not
  // suffice for the exact target.
  if (p.Mode == rmAverageColor)
    args.Print("average " + Html(match.Before) + ", " +
               (match.Achievable == p.AverageColor ? "new color" : "nearest possible") + " " +
               Html(match.Achievable));
  source = std::move(result);
  return 0;
}

// RecolorOptions declares the options and ReadParams reads them by the same names; a new control
// needs an entry in both.
const TCliRegistration recolorReg(PictureCommand("recolor",
                                   "The recolor tool (\"Colors\"): one of ten modes, --mode NAME",
                                   RecolorOptions(),
                                   ApplyRecolor));

// Demo: the sample picture in a few of the modes.
int DemoRecolor(const TDIB& sample, const std::string& folder) {
  TRecolorParams p[4];
  p[0].Mode = rmHueSaturation, p[0].Hue = 120, p[0].Saturation = 30;
  p[1].Mode = rmColorize, p[1].ColorizeColor = RGB(200, 140, 60);
  // The vertices are fractions here, as ParseCurve would store them. This curve lowers 0.25 to 0.1
  // and raises 0.75 to 0.9, which strengthens the contrast in the middle.
  p[2].Mode = rmCurves, p[2].Curves[0].Vertices = {{0, 0}, {0.25, 0.1}, {0.75, 0.9}, {1, 1}};
  // The nine weights form a 3 x 3 table with 0, 4 and 8 on its diagonal. Moving the 100% from 0 to
  // 2 and from 8 to 6 feeds the first and third channels from each other.
  p[3].Mode = rmChannelMixer, p[3].Mix[0] = 0, p[3].Mix[2] = 100, p[3].Mix[8] = 0, p[3].Mix[6] = 100;
  for (const TRecolorParams& q : p) {
    TDIB result;
    ComputeRecolor(sample, q, result);
    // The file is named after the mode, so the four settings need four different modes or one
    // picture would overwrite another.
    if (int code = CliSavePicture(folder + "/recolor-" + kRecolorModeNames[q.Mode] + ".png", result)) return code;
  }
  return 0;
}
const TCliDemoRegistration demoRecolor({"30-recolor", DemoRecolor});

}  // namespace
