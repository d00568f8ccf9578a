// tessly-cli commands of the texture generators: clouds, marble, skin, wood.
// Each writes a new picture of --width x --height or blends the texture onto
// --input, with the seeds, the gradient and every control of the window.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/common/command.h"
#include "common/random.h"
#include "gradients/gradient_library.h"
#include "image/dib.h"
#include "tools/generators/generate.h"

namespace {

// Four texture commands run the same path and differ only in a type number. That number selects
// the defaults, the extra options and the default gradient; the options then become parameters, a
// noise buffer is computed at the picture's size, and the noise is coloured through the gradient
// onto an input picture or a new white one. Parameters and gradient are settled before a picture
// is loaded or created, so bad options fail early. The demo step takes the last part of the path
// with fixed seeds.
int OptionError(const std::string& message) {
  std::fprintf(stderr, "tessly-cli: %s\n", message.c_str());
  return 2;
}

// The positions in these two arrays are the numbers stored in Direction and ReliefChannel, so "v"
// is 2 and "gray" is 3. Entries must be lower case, because ChoiceIndex lowers only the typed
// text.
constexpr const char* kDirections[] = {"h", "s", "v", "b"};
constexpr const char* kChannels[] = {"red", "green", "blue", "gray", "rgb"};
constexpr int kDefaultSide = 512;

TCliOption Slider(const TSliderSpec& s) {
  std::string help = s.Hint;
  return IntOption(s.Option, help, s.Min, s.Max, s.Default);
}

// The table depends on the type, with stripes for marble and skin, direction for marble and rings
// for wood. ReadParams repeats these conditions, so change both together, or it would ask for an
// option that isn't registered.
std::vector<TCliOption> GeneratorOptions(int type) {
  const TGeneratorParams d = DefaultGeneratorParams(type);
  std::vector<TCliOption> o = {
      TextOption("input", "picture to blend the texture onto (default: a new white picture)", ""),
      IntOption("width", "width of a new picture", 1, 65535, kDefaultSide),
      IntOption("height", "height of a new picture", 1, 65535, kDefaultSide),
      TextOption("gradient",
                 "colour gradient: a gradient file (.vqd) or the name of a built-in gradient "
                 "(default: the generator's own)",
                 ""),
      IntOption("gradient-index", "the gradient's index in a collection file", 0, 1000000, 0),
      IntOption("seed-x", "seed of the lattice columns (-1: drawn from --seed)", -1, kSeedBound - 1, -1),
      IntOption("seed-y", "seed of the lattice rows (-1: drawn from --seed)", -1, kSeedBound - 1, -1),
      IntOption("seed", "random seed the seeds are drawn from, X first (as Randomize does)", 0, 2147483647,
                0),
      IntOption("freq-min", "Freq.: lowest octave of the noise", kNoiseMinOctave, kNoiseMaxOctave, d.FreqMin),
      IntOption("freq-max", "Freq.: highest octave of the noise", kNoiseMinOctave, kNoiseMaxOctave,
                d.FreqMax),
      Slider(kGenSmoothness),
  };
  if (type == genMarble || type == genSkin) {
    o.push_back(Slider(kGenStripes));
    o.push_back(Slider(kGenIntertwist));
  }
  // The default is stored as a number and turned back into its letter, since the option is typed
  // as text.
  if (type == genMarble)
    o.push_back(TextOption("direction", "stripe direction: h, s (/), v or b (\\)", kDirections[d.Direction]));
  if (type == genWood) o.push_back(Slider(kGenRings));
  o.push_back(Slider(kGenTransparence));
  o.push_back(
      TextOption("mode", "blend mode by name (" + CliBlendModeList() + ") or number 0..25", "normal"));
  o.push_back(Slider(kGenRelief));
  o.push_back(TextOption("relief-channel", "channel of the relief: red, green, blue, gray or rgb", "gray"));
  o.push_back(Slider(kGenReliefAngle));
  o.push_back(Slider(kGenReliefColors));
  return o;
}

std::string Lower(std::string s) {
  // The cast is needed because tolower is undefined for negative values other than EOF, and a
  // plain char may be negative for letters beyond ASCII.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

template <size_t N>
int ChoiceIndex(const std::string& text, const char* const (&choices)[N]) {
  // Text is compared in lower case, so "RGB" finds "rgb" and gives 4. Text without a match gives
  // -1.
  for (size_t i = 0; i < N; ++i)
    if (Lower(text) == choices[i]) return int(i);
  return -1;
}

// A gradient file, or a built-in gradient by its name (any case).
bool FindGradient(const TCliArgs& args, int type, TTarnimColorGradient& g, int& code) {
  // Tries three sources in order: the generator's own gradient for empty text, an existing file,
  // then the built-in names. When it returns false, code holds the exit code.
  const std::string& text = args.Text("gradient");
  if (text.empty()) {
    DefaultGeneratorGradient(type, g);
    return true;
  }
  std::error_code ec;
  // A file wins over a built-in gradient of the same name. With the error_code argument, a failed
  // lookup counts as no file instead of throwing.
  if (std::filesystem::exists(text, ec)) {
    try {
      g.LoadFromFile(text, args.Int("gradient-index"));
      return true;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s could not be opened.\n%s\n", text.c_str(), e.what());
      // A file that exists but can't be read is a run failure, code 1, and the built-in names
      // aren't tried after it.
      code = 1;
      return false;
    }
  }
  TTarnimColorGradientLibrary library;
  AddBuiltInGradientGroups(library);
  for (int i = 0; i < library.Count(); ++i) {
    TTarnimColorGradientCollection& group = library.Items(i)->Items();
    // Groups are searched in library order and the first match ends the search, so of two
    // gradients with one name the earlier is used.
    for (int j = 0; j < group.Count(); ++j)
      if (Lower(group.Items(j)->Gradient().Name()) == Lower(text)) {
        // The library is local to this function, so the gradient is passed on through the caller's
        // object and not as a pointer into the library.
        g.Assign(group.Items(j)->Gradient());
        return true;
      }
  }
  code = OptionError("--gradient: \"" + text + "\" is neither a file nor a built-in gradient");
  return false;
}

// The options into the parameters; the exit code of a bad value, else 0.
int ReadParams(const TCliArgs& args, int type, TGeneratorParams& p) {
  // Starting from the type's defaults gives the fields without an option for this type a proper
  // value, such as Rings for marble.
  p = DefaultGeneratorParams(type);
  p.FreqMin = args.Int("freq-min");
  p.FreqMax = args.Int("freq-max");
  if (p.FreqMin > p.FreqMax) return OptionError("--freq-min must not exceed --freq-max");
  p.Smoothness = args.Int("smoothness");
  if (type == genMarble || type == genSkin) {
    p.Stripes = args.Int("stripes");
    p.Intertwist = args.Int("intertwist");
  }
  if (type == genMarble) {
    p.Direction = ChoiceIndex(args.Text("direction"), kDirections);
    if (p.Direction < 0)
      return OptionError("--direction: expected h, s, v or b, got \"" + args.Text("direction") + "\"");
  }
  if (type == genWood) p.Rings = args.Int("max-rings");
  p.Transparence = args.Int("transparence");
  p.Mode = CliBlendMode(args.Text("mode"));
  if (p.Mode < 0)
    return OptionError("--mode: unknown blend mode \"" + args.Text("mode") + "\" (" + CliBlendModeList() +
                       ")");
  p.Relief = args.Int("relief");
  p.ReliefChannel = ChoiceIndex(args.Text("relief-channel"), kChannels);
  if (p.ReliefChannel < 0)
    return OptionError("--relief-channel: expected red, green, blue, gray or rgb, got \"" +
                       args.Text("relief-channel") + "\"");
  p.ReliefAngle = args.Int("relief-angle");
  p.ReliefColors = args.Int("relief-colors");
  // Seeds not given are drawn as Randomize draws them: X, then Y.
  TRandom random(uint64_t(args.Int("seed")));
  // Both seeds are drawn even if one was given. With only --seed-x typed, Y is still the second
  // number from --seed, the same as when neither is typed.
  const int drawnX = random.Next(kSeedBound), drawnY = random.Next(kSeedBound);
  // 0 counts as a given seed; only -1 selects the drawn one.
  p.SeedX = args.Int("seed-x") >= 0 ? args.Int("seed-x") : drawnX;
  p.SeedY = args.Int("seed-y") >= 0 ? args.Int("seed-y") : drawnY;
  return 0;
}

int RunGenerator(const TCliArgs& args, int type) {
  TGeneratorParams p;
  // A non-zero code is returned as it is, after ReadParams has printed the reason.
  if (int code = ReadParams(args, type, p)) return code;
  TTarnimColorGradient gradient;
  int code = 2;
  if (!FindGradient(args, type, gradient, code)) return code;
  TDIB source;
  if (!args.Text("input").empty()) {
    // With an input picture its own size decides, and --width and --height have no effect.
    if (!CliLoadPicture(args.Text("input"), source)) return 1;
  } else {
    source = TDIB(args.Int("width"), args.Int("height"), 24);
    source.Fill(RGB(255, 255, 255));
  }
  TNoiseBuffer noise;
  // Must follow the choice of source, because the noise is made for exactly that width and height.
  GeneratorNoise(p, source.Width(), source.Height(), noise);
  // The same picture is blended onto and written to; DemoGenerators needs a separate result
  // because its sample is const.
  ComposeTexture(source, noise, gradient, p, source);
  return CliSavePicture(args.Positional[0], source);
}

// The lambda takes type by value, since it is stored in the command and called long after this
// function has returned.
TCliCommand GeneratorCommand(int type, const char* name, const char* summary) {
  return {name,
          summary,
          GeneratorOptions(type),
          1,
          [type](const TCliArgs& a) { return RunGenerator(a, type); },
          "OUTPUT"};
}

const TCliRegistration cloudsReg(GeneratorCommand(
    genClouds, "clouds", "Paints seamless clouds: tileable noise coloured through a gradient"));
const TCliRegistration marbleReg(
    GeneratorCommand(genMarble, "marble", "Paints seamless marble: gradient stripes bent by tileable noise"));
const TCliRegistration skinReg(GeneratorCommand(
    genSkin, "skin", "Paints a seamless skin of cells: two crossing stripe waves bent by tileable noise"));
const TCliRegistration woodReg(
    GeneratorCommand(genWood, "wood", "Paints seamless wood rings: tileable noise folded into rings"));

// Demo: each generator over the sample picture's size, and clouds blended
// onto it.
int DemoGenerators(const TDIB& sample, const std::string& folder) {
  for (int type = 0; type < kGeneratorCount; ++type) {
    TGeneratorParams p = DefaultGeneratorParams(type);
    // Fixed seeds that differ by type keep the demo independent of any random draw: type 0 uses
    // 2411 and 1142, type 2 uses 2413 and 1144.
    p.SeedX = 2411 + type, p.SeedY = 1142 + type;
    TTarnimColorGradient g;
    DefaultGeneratorGradient(type, g);
    TNoiseBuffer noise;
    GeneratorNoise(p, sample.Width(), sample.Height(), noise);
    TDIB result;
    ComposeTexture(sample, noise, g, p, result);
    // The type number also indexes kGeneratorNames, and the name is lowered for use in the file
    // name.
    const std::string name = Lower(kGeneratorNames[size_t(type)]);
    if (int code = CliSavePicture(folder + "/generate-" + name + ".png", result)) return code;
  }
  return 0;
}
const TCliDemoRegistration demoGenerators({"75-generators", DemoGenerators});

}  // namespace
