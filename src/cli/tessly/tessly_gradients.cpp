// tessly-cli commands around gradient files: gradient-info prints what a
// file holds, gradient-table prints a rendered table, gradient-draw draws a
// gradient into a picture.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <string>

#include "cli/common/command.h"
#include "gradients/gradient_draw.h"
#include "gradients/gradient_files.h"
#include "gradients/gradient_library.h"

namespace {

// The file's layout by its first four bytes.
std::string Layout(const std::string& fileName) {
  // One byte more than is read, all zero, so that the four characters are terminated as a string.
  char magic[5] = {};
  if (std::FILE* f = std::fopen(fileName.c_str(), "rb")) {
    // A file shorter than four bytes gives an empty string, the same as a file that cannot be
    // opened.
    if (std::fread(magic, 1, 4, f) != 4) magic[0] = 0;
    std::fclose(f);
  }
  return magic;
}

// Colours as designers write them: RRGGBB, or "system N" for references.
std::string ColorText(TColor c) {
  char text[24];
  // A nonzero top byte marks a reference, whose number is in the low byte: 0xFF000005 prints as
  // "system 5". Otherwise the low byte is red, so the value 0x0000FF prints as "FF0000".
  if (c & 0xFF000000u)
    std::snprintf(text, sizeof text, "system %u", c & 0xFF);
  else
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

std::string NoiseText(const TTarnimColorGradientNoise& n) {
  std::ostringstream s;
  s << "noise strength " << n.Strength() << ", frequency " << n.Frequency() << ", roughness " << n.Roughness()
    << ", random key " << n.RandomKey();
  return s.str();
}

void PrintGradient(int index, const TTarnimColorGradient& g) {
  const TTarnimColorGradientColor& c = g.Color();
  const TTarnimColorGradientColorNoise& cn = c.Noise();
  std::printf("%d: \"%s\"%s\n", index, g.Name().c_str(), g.Seamless() ? ", seamless" : "");
  std::printf("  color: %s, frequency %d, smoothness %d, %s\n", c.Mode() == tgmHSB ? "HSB" : "RGB",
              c.Frequency(), c.Smoothness(), NoiseText(cn).c_str());
  // The hue is printed as a centre with half the range to either side, a range of 60 as "+- 30",
  // whereas the other noise values are printed as minimum and maximum.
  std::printf(
      "    noise ranges: red %d..%d, green %d..%d, blue %d..%d, hue %d +- %d, saturation %d..%d, "
      "brightness %d..%d\n",
      cn.RedMin(), cn.RedMax(), cn.GreenMin(), cn.GreenMax(), cn.BlueMin(), cn.BlueMax(), cn.HueAvg(),
      cn.HueRange() / 2, cn.SaturationMin(), cn.SaturationMax(), cn.BrightnessMin(), cn.BrightnessMax());
  std::string keys;
  // The separator goes before every key but the first, giving for example "0 FF0000, 100 0000FF";
  // without keys the string stays empty and "none" is printed.
  for (int i = 0; i < c.Keys().Count(); ++i)
    keys += (i ? ", " : "") + std::to_string(c.Keys().Items(i)->Position()) + " " +
            ColorText(c.Keys().Items(i)->Color());
  std::printf("    keys: %s\n", keys.empty() ? "none" : keys.c_str());
  const TTarnimColorGradientOpacity& o = g.Opacity();
  std::printf("  opacity: frequency %d, smoothness %d, %s, range %d..%d\n", o.Frequency(), o.Smoothness(),
              NoiseText(o.Noise()).c_str(), o.Noise().OpacityMin(), o.Noise().OpacityMax());
  // The string is used again for the opacity keys; without clearing it the colour keys would
  // appear a second time.
  keys.clear();
  for (int i = 0; i < o.Keys().Count(); ++i)
    keys += (i ? ", " : "") + std::to_string(o.Keys().Items(i)->Position()) + " " +
            std::to_string(o.Keys().Items(i)->Opacity());
  std::printf("    keys: %s\n", keys.empty() ? "none" : keys.c_str());
}

int RunInfo(const TCliArgs& args) {
  const std::string& name = args.Positional[0];
  TTarnimColorGradientCollection c;
  c.LoadFromFile(name);
  // Reads the file's first bytes a second time, because the collection is filled the same way from
  // either layout and the wording below depends on which one it was.
  const std::string layout = Layout(name);
  if (layout == "VQDC")
    std::printf("%s: collection \"%s\" (VQDC), %d gradient%s\n", name.c_str(), c.Name().c_str(), c.Count(),
                c.Count() == 1 ? "" : "s");
  else
    std::printf("%s: one gradient (%s)\n", name.c_str(), layout.c_str());
  for (int i = 0; i < c.Count(); ++i) PrintGradient(i, c.Items(i)->Gradient());
  return 0;
}

// --options: names separated by commas, or a number (the bit mask).
bool ParseOptions(const std::string& text, TTarnimColorGradientOptions& options) {
  // Reset first, because the names below are added bit by bit to what is there.
  options = 0;
  if (text.empty() || text == "none") return true;
  if (text.find_first_not_of("0123456789") == std::string::npos) {
    // At most four digits are converted, so a very long number cannot make stoul throw for being
    // out of range: 99999999999 is read as 9999 and still refused below.
    const unsigned long v = std::stoul(text.substr(0, 4));
    options = TTarnimColorGradientOptions(v);
    // The four options fill the bits up to 15. The test looks at v and not at the converted value,
    // which could have lost high bits. Options is already set when this returns false, so callers
    // have to heed the result.
    return v <= 15;
  }
  std::istringstream s(text);
  // Splits at the commas without trimming: "reverse,ignore-noise" sets two bits, but "reverse,
  // symmetrical" is refused for its space. An empty part between two commas is refused as well.
  for (std::string part; std::getline(s, part, ',');) {
    if (part == "reverse")
      options |= tgoReverse;
    else if (part == "symmetrical")
      options |= tgoSymmetrical;
    else if (part == "ignore-opacity")
      options |= tgoIgnoreOpacity;
    else if (part == "ignore-noise")
      options |= tgoIgnoreNoise;
    else
      return false;
  }
  return true;
}

constexpr const char* kOptionsHelp =
    "table options: none, or any of reverse, symmetrical, ignore-opacity, ignore-noise separated by commas "
    "(or their bit mask 0..15)";

bool LoadGradient(const TCliArgs& args, TTarnimColorGradient& g, TTarnimColorGradientOptions& options) {
  // The options are checked before the file is opened. False stands for a bad option text, which
  // both callers turn into exit code 2.
  if (!ParseOptions(args.Text("options"), options)) {
    std::fprintf(stderr, "--options: \"%s\" is not a list of table options (%s)\n",
                 args.Text("options").c_str(), "reverse, symmetrical, ignore-opacity, ignore-noise");
    return false;
  }
  g.LoadFromFile(args.Positional[0], args.Int("index"));
  return true;
}

int RunTable(const TCliArgs& args) {
  TTarnimColorGradient g;
  TTarnimColorGradientOptions options;
  if (!LoadGradient(args, g, options)) return 2;
  const size_t n = size_t(args.Int("entries"));
  const bool swap = args.Flag("swap"), wide = args.Flag("wide");
  const int reps = args.Int("repetitions"), scale = args.Int("opacity-scale");
  // One of the two colour arrays gets n entries and the other none, so both calls below can be
  // made without a branch. The table length travels with the arrays, as no count is passed.
  TTarnimColorArray colors(wide ? 0 : n);
  TTarnimColor64Array colors64(wide ? n : 0);
  TTarnimOpacityArray opacities(n);
  g.Color().GetColors(colors, options, swap, reps);
  g.Color().GetColors64(colors64, options, swap, reps);
  // The scale is the number that stands for full opacity: with the default of 255 an opaque entry
  // prints as 255.
  g.Opacity().GetOpacities(opacities, options, scale, reps);
  // The heading starts with "#" while the entry lines start with their number, so a reader can
  // tell them apart.
  std::printf(
      "# \"%s\": %zu entries, options %u, %s, %d repetition%s; entry, %s, opacity 0..%d\n", g.Name().c_str(),
      n, options, swap ? "blue/red swapped" : "colour values", reps, reps == 1 ? "" : "s",
      wide ? "16-bit words (word 0 last)" : (swap ? "value in hex RRGGBB" : "value in hex BBGGRR"), scale);
  for (size_t i = 0; i < n; ++i) {
    // Three channels of 16 bits make 48 bits or twelve hex digits, three of 8 bits make six.
    // Leading zeros are kept, so the columns have a fixed width; the lowest word stands on the
    // right.
    if (wide)
      std::printf("%zu %012" PRIX64 " %d\n", i, colors64[i], opacities[i]);
    else
      std::printf("%zu %06X %d\n", i, colors[i], opacities[i]);
  }
  return 0;
}

int RunDraw(const TCliArgs& args) {
  TTarnimColorGradient g;
  TGradientDrawParams params;
  // LoadGradient fills the options inside params directly; the mode is still to be set from its
  // own option below.
  if (!LoadGradient(args, g, params.Options)) return 2;
  const std::string& mode = args.Text("mode");
  // The words must agree with those in DrawOptions. Note that "opacity" selects the mode called
  // ShadeDithered.
  if (mode == "plain")
    params.Mode = TGradientDrawMode::Plain;
  else if (mode == "dithered")
    params.Mode = TGradientDrawMode::Dithered;
  else if (mode == "blended")
    params.Mode = TGradientDrawMode::Blended;
  else if (mode == "opacity")
    params.Mode = TGradientDrawMode::ShadeDithered;
  else {
    std::fprintf(stderr, "--mode: \"%s\" is not one of plain, dithered, blended, opacity\n", mode.c_str());
    return 2;
  }
  // Reached with a valid mode only, so a misspelt one leaves no output file behind.
  return CliSavePicture(args.Positional[1],
                        GradientPicture(g, args.Int("width"), args.Int("height"), params));
}

// The demo: every built-in gradient, one strip per gradient, group by group.
int DemoGradients(const TDIB&, const std::string& folder) {
  TTarnimColorGradientLibrary library;
  AddBuiltInGradientGroups(library);
  constexpr int kWidth = 512, kStrip = 16;
  for (int i = 0; i < library.Count(); ++i) {
    const TTarnimColorGradientCollection& items = library.Items(i)->Items();
    // One sheet for each group, 16 rows for each gradient: a group of 10 gives 512 x 160 pixels.
    TDIB sheet(kWidth, kStrip * items.Count(), 24);
    sheet.Fill(RGB(255, 255, 255));
    // A strip is drawn 14 rows high at a spacing of 16, so two rows of the white fill remain as a
    // gap: strip 3 covers rows 48 to 61, and 62 and 63 stay white.
    for (int k = 0; k < items.Count(); ++k)
      sheet.DrawOpacity(GradientPicture(items.Items(k)->Gradient(), kWidth, kStrip - 2), 0, k * kStrip, 256);
    std::string name = library.Items(i)->Name();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char beyond ASCII can have. The name is a copy, so the library keeps its spelling.
    for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (int code = CliSavePicture(folder + "/gradients-" + name + ".png", sheet)) return code;
  }
  return 0;
}

std::vector<TCliOption> CommonOptions() {
  // LoadGradient reads exactly these two options, so a command that calls it has to include them.
  // The numbers of the index are minimum, maximum and default; -1 is allowed although it lies
  // outside any collection.
  return {
      IntOption("index", "gradient of a collection file (outside the collection: the first)", -1, 1000000, 0),
      TextOption("options", kOptionsHelp, "none")};
}

std::vector<TCliOption> TableOptions() {
  std::vector<TCliOption> o = CommonOptions();
  // The minimum of 1 keeps the table from being empty; the maximum is 1048576 entries.
  o.push_back(IntOption("entries", "table length", 1, 1 << 20, 256));
  o.push_back(IntOption("repetitions", "times the gradient runs across the table", 1, 1000, 1));
  o.push_back(IntOption("opacity-scale", "the opacity of an opaque entry (N)", 1, 65536, 255));
  o.push_back(FlagOption("swap", "blue, green, red byte order (the pixel order)"));
  o.push_back(FlagOption("wide", "16-bit channels (0..65280)"));
  return o;
}

std::vector<TCliOption> DrawOptions() {
  std::vector<TCliOption> o = CommonOptions();
  o.push_back(IntOption("width", "picture width", 1, 16384, 256));
  o.push_back(IntOption("height", "picture height", 1, 16384, 32));
  o.push_back(TextOption("mode",
                         "plain, dithered, blended (colours over a checkerboard by their opacity) or "
                         "opacity (black is opaque)",
                         "blended"));
  return o;
}

const TCliDemoRegistration demoReg({"50-gradients", DemoGradients});
// The 1 is the number of file arguments. RunInfo reads Positional[0] without a check of its own
// and relies on it.
const TCliRegistration infoReg({"gradient-info",
                                "Prints the collection, names, settings and keys of a gradient file (.vqd)",
                                {},
                                1,
                                RunInfo,
                                "FILE"});
const TCliRegistration tableReg({"gradient-table",
                                 "Prints a gradient's colour and opacity table, one entry per line",
                                 TableOptions(), 1, RunTable, "FILE"});
// Two file arguments here, since RunDraw reads the gradient from Positional[0] and writes to
// Positional[1].
const TCliRegistration drawReg({"gradient-draw", "Draws a gradient from left to right into a picture",
                                DrawOptions(), 2, RunDraw, "FILE OUTPUT"});

}  // namespace
