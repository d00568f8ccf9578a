// tessly-cli commands of the filter tool's other pages: wave2d, wave3d,
// spherize, mosaic, relief, bump.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/common/command.h"
#include "common/random.h"
#include "image/dib.h"
#include "tools/filters/reliefparams.h"
#include "tools/filters/waveparams.h"

namespace {

// Six picture commands are built from slider and range specifications, so option names, limits and
// defaults come mostly from the same constants that the Apply functions read back. Each Apply
// function fills a settings structure, rejects bad combinations, and passes a lambda with the
// actual filter to Run, which owns the conversion to 24 bits and the swap of result and source.
// The wave commands also obtain their generators from a seed or from text before they filter.
// Option errors return 2 and an unreadable bump texture returns 1, in both cases before the
// picture is touched.
TCliOption Slider(const TSliderSpec& s, const std::string& help) {
  return IntOption(s.Option, help, s.Min, s.Max, s.Default);
}
// Low and High turn one range specification into two options with the same limits but different
// defaults. The suffixes "-min" and "-max" must stay the same as in ReadRange, which rebuilds the
// names.
TCliOption Low(const TRangeSpec& r, const std::string& help) {
  return IntOption(std::string(r.Option) + "-min", help, r.Min, r.Max, r.Low);
}
TCliOption High(const TRangeSpec& r, const std::string& help) {
  return IntOption(std::string(r.Option) + "-max", help, r.Min, r.Max, r.High);
}
// Appends the permitted values to the help text, so callers pass the description without them.
TCliOption Check(const std::string& name, const std::string& help, bool on) {
  return IntOption(name, help + " (0 or 1)", 0, 1, on ? 1 : 0);
}
TCliOption Wrap() { return Check(kWrapAroundOption, kWrapAroundHint, true); }
// Shared by mosaic and relief, and read back through ReadChannel; the default "gray" has to remain
// one of the names in kColorChannelNames.
TCliOption Channel() {
  return TextOption("channel", "relief channel: red, green, blue, gray or RGB", "gray");
}

int UsageProblem(const TCliArgs& args, const std::string& text) {
  args.Error(text);
  return 2;
}

// Computes on the picture as 24 bits.
template <typename Compute>
int Run(const TCliArgs& args, TDIB& source, Compute compute) {
  // Converts the caller's picture itself, not a copy, so the filters read 24-bit pixels whatever
  // depth was loaded. Pictures already at 24 bits skip the step.
  if (source.BitCount() != 24) source.SetBitCount(24);
  TDIB result;
  compute(source, result, args.Int(kWrapAroundOption) != 0);
  // Source and result stay two separate pictures while compute runs, so a filter that moves pixels
  // doesn't read ones it has already written.
  source = std::move(result);
  return 0;
}

// Both ends of a range option, the low one not above the high one.
bool ReadRange(const TCliArgs& args, const TRangeSpec& r, int& low, int& high) {
  // Both outputs are written before the comparison, so after a false return they hold the rejected
  // values and the caller must stop.
  low = args.Int(std::string(r.Option) + "-min");
  high = args.Int(std::string(r.Option) + "-max");
  // Equal ends are accepted: 5 and 5 is a range of one value, 6 and 5 is refused.
  return low <= high;
}

// The page argument is a count in words for the help text only; the number of items really
// expected follows from first and last in ReadGenerators.
std::vector<TCliOption> GeneratorOptions(const std::string& page) {
  return {IntOption("seed", "random seed of the wave generators", 0, 2147483647, 0),
          TextOption("generators",
                     "the " + page + " generators as printed by --print-generators (instead of --seed)", ""),
          FlagOption("print-generators", "print the generators used (phase:weight:speed, ...) on stdout")};
}

// The generators of a page: all 90 drawn from the seed as the window draws
// them when it opens, or first..last given as text.
bool ReadGenerators(const TCliArgs& args, TWaveGenerators& g, int first, int last) {
  // Builds the set in layers: random values first, then the given text over them, then the
  // optional printout.
  TRandom random(uint64_t(args.Int("seed")));
  // The whole set is drawn even though a page uses only part of it. Thus a seed stands for the
  // same generators in wave2d and wave3d, and a change to one page's range doesn't shift the
  // other's values.
  RandomizeGenerators(g, 0, kWaveGeneratorCount - 1, random);
  const std::string& text = args.Text("generators");
  if (!text.empty() && !ParseGenerators(text, g, first, last)) {
    // Both ends of the range count: first 0 and last 39 would ask for 39 - 0 + 1 = 40 items.
    args.Error("--generators: expected " + std::to_string(last - first + 1) +
               " items phase:weight:speed (0..4095, 1..256, +-30..59)");
    return false;
  }
  // Printing comes after parsing, so the output shows the generators in effect, whether drawn or
  // typed, in the form that --generators takes.
  if (args.Flag("print-generators")) args.Print(FormatGenerators(g, first, last));
  return true;
}

// Checks both ranges, the shape and the generators in turn, and starts filtering only when all of
// them are accepted.
int ApplyWave2D(const TCliArgs& args, TDIB& picture) {
  TWave2DSettings s;
  if (!ReadRange(args, kWaveFrequency, s.FreqMin, s.FreqMax))
    return UsageProblem(args, "--frequency-min must not exceed --frequency-max");
  if (!ReadRange(args, kWaveAmplitude, s.AmpMin, s.AmpMax))
    return UsageProblem(args, "--amplitude-min must not exceed --amplitude-max");
  s.Smoothness = args.Int(kWaveSmoothness.Option);
  // The result is an index into kWaveShapeNames, so the order of that list defines the Shape
  // numbers. A negative index means that the name wasn't found.
  s.Shape = CliChoice(args, "shape", {kWaveShapeNames.begin(), kWaveShapeNames.end()});
  if (s.Shape < 0) return 2;
  s.Horizontal = args.Int("horizontal") != 0;
  s.Vertical = args.Int("vertical") != 0;
  TWaveGenerators g;
  // The last index takes in 20 horizontal generators, kWave2DHorizontal itself up to 19 places
  // after it.
  if (!ReadGenerators(args, g, kWave2DVertical, kWave2DHorizontal + 19)) return 2;
  // The lambda holds the settings and generators by reference; this works because Run calls it
  // before this function returns.
  return Run(args, picture, [&](const TDIB& in, TDIB& out, bool wrap) { ComputeWave2DPage(in, out, wrap, s, g); });
}

// Follows the same course as ApplyWave2D, but with its own limits, a light strength instead of a
// shape, and no switches for single directions.
int ApplyWave3D(const TCliArgs& args, TDIB& picture) {
  TWave3DSettings s;
  if (!ReadRange(args, kWave3DFrequency, s.FreqMin, s.FreqMax))
    return UsageProblem(args, "--frequency-min must not exceed --frequency-max");
  if (!ReadRange(args, kWave3DAmplitude, s.AmpMin, s.AmpMax))
    return UsageProblem(args, "--amplitude-min must not exceed --amplitude-max");
  s.Light = args.Int(kWave3DLight.Option);
  s.Smoothness = args.Int(kWave3DSmoothness.Option);
  TWaveGenerators g;
  // This page takes the generators from kWave3DX to the end of the set.
  if (!ReadGenerators(args, g, kWave3DX, kWaveGeneratorCount - 1)) return 2;
  return Run(args, picture, [&](const TDIB& in, TDIB& out, bool wrap) { ComputeWave3DPage(in, out, wrap, s, g); });
}

int ApplySpherize(const TCliArgs& args, TDIB& picture) {
  TSpherizeSettings s;
  // Type is the position in this list: spherize is 0, mirror 1 and flat 2. Reordering the names
  // would change which mapping is computed.
  s.Type = CliChoice(args, "type", {"spherize", "mirror", "flat"});
  if (s.Type < 0) return 2;
  s.Amount = args.Int(kSpherizeAmount.Option);
  s.ApexAngle = args.Int(kSpherizeApexAngle.Option);
  s.Rescale = args.Int("rescale-image") != 0;
  return Run(args, picture, [&](const TDIB& in, TDIB& out, bool wrap) { ComputeSpherizePage(in, out, wrap, s); });
}

// Gives the index of the channel in kColorChannelNames, or a negative number that both callers
// turn into exit code 2.
int ReadChannel(const TCliArgs& args) {
  return CliChoice(args, "channel", {kColorChannelNames.begin(), kColorChannelNames.end()});
}

int ApplyMosaic(const TCliArgs& args, TDIB& picture) {
  TMosaicParams p;
  p.BlocksX = args.Int(kMosaicBlocksX.Option);
  p.BlocksY = args.Int(kMosaicBlocksY.Option);
  p.HighQuality = args.Int("high-quality") != 0;
  p.Strength = args.Int(kMosaicRelief.Option);
  p.Angle = args.Int(kMosaicAngle.Option);
  p.Channel = ReadChannel(args);
  // The channel is needed even when the relief strength is 0, so an unknown name stops the command
  // in that case too.
  if (p.Channel < 0) return 2;
  return Run(args, picture, [&](const TDIB& in, TDIB& out, bool wrap) { ComputeMosaicPage(in, out, wrap, p); });
}

int ApplyRelief(const TCliArgs& args, TDIB& picture) {
  TReliefSettings s;
  // Read first, so a wrong channel name ends the command before any other setting is looked at.
  s.Channel = ReadChannel(args);
  if (s.Channel < 0) return 2;
  s.Angle = args.Int(kReliefAngle.Option);
  s.Intensity = args.Int(kReliefIntensity.Option);
  s.Colors = args.Int(kReliefColors.Option);
  s.Brightness = args.Int(kReliefBrightness.Option);
  s.Invert = args.Int("invert") != 0;
  s.BothSides = args.Int("light-both-sides") != 0;
  return Run(args, picture, [&](const TDIB& in, TDIB& out, bool wrap) { ComputeReliefPage(in, out, wrap, s); });
}

// "sandstone" ... "stars" (spaces and dots as dashes), else a picture file.
bool ReadTexture(const TCliArgs& args, TDIB& texture) {
  const std::string& name = args.Text("texture");
  // Texture names before kBumpFirstResource are passed over and can't be chosen by name; such text
  // is treated as a file name.
  for (int i = kBumpFirstResource; i < kBumpTextureCount; ++i) {
    std::string entry = kBumpTextureNames[i];
    while (!entry.empty() && entry.back() == '.') entry.pop_back();
    // Trailing dots are already gone at this point, so an entry like "lines horiz." becomes
    // "lines-horiz" and not "lines-horiz-". Letter case isn't changed, so the typed name must
    // match it exactly.
    for (char& c : entry)
      if (c == ' ' || c == '.') c = '-';
    // A built-in name wins over a file of the same name in the current folder. A path such as
    // "./stars" differs from "stars" and is loaded as a file.
    if (entry == name) {
      // Seeded here and not in ApplyBump, because only a built-in texture takes a generator; for a
      // picture file the seed is never read.
      TRandom random(uint64_t(args.Int("seed")));
      return BuiltInBumpTexture(i, texture, random);
    }
  }
  return CliLoadPicture(args, name, texture);
}

int ApplyBump(const TCliArgs& args, TDIB& picture) {
  TBumpParams p;
  p.Relief = args.Int("relief") != 0;
  p.RepeatX = args.Int(kBumpRepeatX.Option);
  p.RepeatY = args.Int(kBumpRepeatY.Option);
  p.Angle = args.Int(kBumpAngle.Option);
  p.Strength = args.Int(kBumpIntensity.Option);
  p.Brightness = args.Int(kBumpBrightness.Option);
  TDIB texture;
  // The texture is loaded before Run, so a failure returns 1 with the picture unconverted.
  if (!ReadTexture(args, texture)) return 1;
  return Run(args, picture, [&](const TDIB& in, TDIB& out, bool) { BumpFilter(in, texture, out, p); });
}

const TCliRegistration wave2dReg(PictureCommand(
    "wave2d", "Shifts rows and columns by sums of waves (the filter tool's Wave 2D page)",
     [] {
       // The lambda is called on the spot. It exists because a braced list can't take in another
       // vector, so the fixed options come first and the generator options are appended one by
       // one.
       std::vector<TCliOption> o = {Low(kWaveFrequency, "lowest frequency (whole waves across the picture)"),
                                    High(kWaveFrequency, "highest frequency"),
                                    Low(kWaveAmplitude, "smallest amplitude, percent"),
                                    High(kWaveAmplitude, "largest amplitude, percent"),
                                    Slider(kWaveSmoothness, "how fast higher frequencies fade, percent"),
                                    TextOption("shape", "sine, triangle or rectangle", "sine"),
                                    Check("horizontal", "lines are shifted horizontal", true),
                                    Check("vertical", "rows are shifted vertical", true),
                                    Wrap()};
       for (TCliOption& g : GeneratorOptions("40")) o.push_back(g);
       return o;
     }(),
     ApplyWave2D));

const TCliRegistration wave3dReg(PictureCommand(
    "wave3d", "Displaces and lights the picture as if seen through ripples (the filter tool's Wave 3D page)",
     [] {
       std::vector<TCliOption> o = {Low(kWave3DFrequency, "lowest frequency per axis"),
                                    High(kWave3DFrequency, "highest frequency per axis"),
                                    Low(kWave3DAmplitude, "smallest amplitude, percent"),
                                    High(kWave3DAmplitude, "largest amplitude, percent"),
                                    Slider(kWave3DLight, "strength of the light, percent"),
                                    Slider(kWave3DSmoothness, "how fast higher frequencies fade, percent"),
                                    Wrap()};
       // "50" goes into the help text as the number of generators; keep it in step with the range
       // that ApplyWave3D passes to ReadGenerators.
       for (TCliOption& g : GeneratorOptions("50")) o.push_back(g);
       return o;
     }(),
     ApplyWave3D));

// The default type must be one of the three names in ApplySpherize, or the command would fail
// without --type.
const TCliRegistration spherizeReg(PictureCommand(
    "spherize",
     "Maps the picture onto a sphere, a mirror ball or a cushion (the filter tool's Spherize page)",
     {TextOption("type", "spherize, mirror or flat", "flat"),
      Slider(kSpherizeAmount, "percent, negative reverses"), Slider(kSpherizeApexAngle, "degrees, flat only"),
      Check("rescale-image", "spherize and mirror: the sphere reaches the corners", false), Wrap()},
     ApplySpherize));

const TCliRegistration mosaicReg(PictureCommand(
    "mosaic",
     "Turns the picture into blocks (the filter tool's Mosaic page)",
     {Slider(kMosaicBlocksX, "blocks across, clamped to width div 10 .. width div 2"),
      Slider(kMosaicBlocksY, "blocks down, clamped to height div 10 .. height div 2"),
      Check("high-quality", "blocks of mean colours instead of sampled pixels", true),
      Slider(kMosaicRelief, "depth of the relief over the blocks, percent"),
      Slider(kMosaicAngle, "angle of the light source, degrees"), Channel(), Wrap()},
     ApplyMosaic));

const TCliRegistration reliefReg(PictureCommand(
    "relief",
     "Embosses the picture (the filter tool's Relief page)",
     {Channel(), Slider(kReliefAngle, "angle of the light source, degrees"),
      Slider(kReliefIntensity, "depth of relief, percent"),
      Slider(kReliefColors, "source colours kept, percent"), Slider(kReliefBrightness, "percent"),
      Check("invert", "swap lit and shaded sides", false),
      Check("light-both-sides", "every edge lit, whatever its direction", false), Wrap()},
     ApplyRelief));

// --seed is registered here directly, as this command has no wave generators to bring it in;
// ReadTexture reads it.
const TCliRegistration bumpReg(PictureCommand(
    "bump",
     "Embosses a repeated texture onto the picture (the filter tool's Bump page)",
     {TextOption("texture",
                 "sandstone, puzzle, stardust, checker, lines-horiz, lines-vert, grid, bricks, boxes, stars, "
                 "or a picture file",
                 "sandstone"),
      Check("relief", "emboss the texture; 0 adds its brightness", true),
      Slider(kBumpRepeatX, "copies of the texture across"),
      Slider(kBumpRepeatY, "copies of the texture down"),
      Slider(kBumpAngle, "angle of the light source, degrees (relief)"),
      Slider(kBumpIntensity, "intensity of the bump texture, percent"),
      Slider(kBumpBrightness, "equalize brightness, percent (without relief)"),
      IntOption("seed", "random seed of the stars texture", 0, 2147483647, 0)},
     ApplyBump));

}  // namespace
