// tessly-cli commands of the composition tools and the statistics: merge,
// fade-recent, add-image, stats.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <string>

#include "cli/common/command.h"
#include "image/files.h"
#include "tools/color/addimage.h"
#include "tools/color/colorops.h"
#include "tools/color/merge.h"
#include "tools/color/seams.h"

namespace {

// A bad option value found after parsing: the message names the option and
// the exit code is the usage error's.
int OptionError(const TCliArgs& args, const std::string& message) {
  // Goes through args rather than straight to stderr, so that in a recipe the message lands in the
  // string ApplyRecipe set as args.Errors. StepMessage then swaps the "tessly-cli: " lead for the
  // step's name.
  args.Error("tessly-cli: " + message);
  return 2;
}

// The second picture of merge and add-image, from --image.
bool LoadSecond(const TCliArgs& args, const char* what, TDIB& picture, int& code) {
  // When this returns false, the caller returns code as its exit code: 2 for a missing --image, 1
  // for a file that does not load.
  const std::string& file = args.Text("image");
  if (file.empty()) {
    code = OptionError(args, std::string("--image is required: the picture to ") + what);
    return false;
  }
  // Set ahead of the load to cover its failure; after a success the callers do not read it.
  code = 1;
  return CliLoadPicture(args, file, picture);
}

// The options are checked before the second picture is read, and source is replaced only at the
// end, so an error return leaves it as it was.
int ApplyMerge(const TCliArgs& args, TDIB& source) {
  MergeParams p;
  p.Mode = CliBlendMode(args.Text("mode"));
  // A negative mode means the text matched no blend mode.
  if (p.Mode < 0)
    return OptionError(args, "--mode: unknown blend mode \"" + args.Text("mode") + "\" (" + CliBlendModeList() + ")");
  p.Transparence = args.Int("transparence");
  p.XRepeat = args.Int("iterations-horiz");
  p.YRepeat = args.Int("iterations-vert");
  if (args.Int("link-iterations")) {
    // Linked, the vertical count follows the horizontal one, as in the window.
    if (p.YRepeat != 1 && p.YRepeat != p.XRepeat)
      return OptionError(args, "--iterations-vert differs from --iterations-horiz while --link-iterations is 1");
    // With 3 horizontal iterations, a vertical count of 1 or 3 gives 3 x 3 and a count of 2 is
    // refused. 1 is the default and cannot be told from an option left out, so it counts as not
    // given. With --link-iterations 0 both counts stand as they are.
    p.YRepeat = p.XRepeat;
  }
  TDIB second, result;
  int code;
  if (!LoadSecond(args, "merge", second, code)) return code;
  ComputeMerge(source, second, p, result);
  // The merge reads source while it fills result, so the two are separate pictures until this
  // move.
  source = std::move(result);
  return 0;
}

int RunFadeRecent(const TCliArgs& args) {
  TDIB current, earlier, result;
  // A failure of the first load skips the second. Both give 1, as does a difference in size below.
  if (!CliLoadPicture(args.Positional[0], current) || !CliLoadPicture(args.Positional[1], earlier)) return 1;
  if (!ComputeFadeRecent(current, earlier, args.Int("transparence"), result)) {
    std::fprintf(stderr,
                 "The earlier picture is %d x %d pixels, the picture %d x %d: they must be the same size\n",
                 earlier.Width(), earlier.Height(), current.Width(), current.Height());
    return 1;
  }
  return CliSavePicture(args.Positional[2], result);
}

// The names must match exactly, so "Up" is refused; sort keeps its old value when nothing matches.
bool SortFrom(const std::string& text, TAddSort& sort) {
  const struct {
    const char* name;
    TAddSort sort;
  } sorts[] = {{"up", TAddSort::Up},
               {"down", TAddSort::Down},
               {"left", TAddSort::Left},
               {"right", TAddSort::Right},
               {"none", TAddSort::None}};
  for (const auto& s : sorts)
    if (text == s.name) {
      sort = s.sort;
      return true;
    }
  return false;
}

// The steps build on each other: options that need no picture first, then the added picture, then
// the corners, then the key colour. The result replaces source last, so an error on the way leaves
// it unchanged.
int ApplyAddImage(const TCliArgs& args, TDIB& source) {
  TAddImageParams p;
  p.Number = args.Int("number");
  p.Tolerance = args.Int("tolerance");
  p.Fuzziness = args.Int("fuzziness");
  if (!SortFrom(args.Text("sort"), p.Sort))
    return OptionError(args, "--sort: expected up, down, left, right or none, got \"" + args.Text("sort") + "\"");
  const std::string& key = args.Text("transparency");
  // auto cannot be settled here, as its colour comes from the added picture, which is loaded
  // further down.
  if (key != "auto" && !CliParseColor(key, p.KeyColor))
    return OptionError(args, "--transparency: expected #RRGGBB or auto, got \"" + key + "\"");
  TAddImageParams offset;
  int n = 0;
  // Uses the parser for corners on a scratch set of parameters, so the offset does not land among
  // the positions in p. n must be 1: "3,4" is accepted, "3,4 5,6" is refused.
  if (!ParseAddPositions(args.Text("offset"), offset, &n) || n != 1)
    return OptionError(args, "--offset: expected x,y, got \"" + args.Text("offset") + "\"");
  p.Offset = offset.Positions[0];
  TDIB add, result;
  int code;
  if (!LoadSecond(args, "add", add, code)) return code;
  // As after loading in the window: copy 0 in the corner, the others at
  // random; given corners replace them from copy 0 on.
  std::mt19937 random(uint32_t(args.Int("seed")));
  // The generator depends on --seed alone, and the standard fixes the sequence of mt19937, so the
  // same seed hands out the same random numbers on each run.
  RandomizeAddPositions(p, source.Width(), source.Height(), random);
  p.Positions[0] = {0, 0};
  // Must come after the random corners, which would otherwise overwrite the given ones. "10,20
  // 30,40" sets copies 0 and 1 and leaves the rest random; the empty default leaves copy 0 at 0,0.
  if (!ParseAddPositions(args.Text("positions"), p))
    return OptionError(args, "--positions: expected up to " + std::to_string(kAddCopies) +
                       " corners x,y separated by spaces, got \"" + args.Text("positions") + "\"");
  // y counts from the top here, so Height() - 1 is the bottom row.
  if (key == "auto") p.KeyColor = add.GetPixel(0, add.Height() - 1);
  ComputeAddImage(source, add, p, result);
  // Lists the first p.Number corners, not the whole array. Through args the line reaches
  // ApplyRecipe's output when this runs as a recipe step.
  args.Print("positions " + FormatAddPositions(p, p.Number));
  source = std::move(result);
  return 0;
}

// The smallest, largest, middle and most frequent value of one channel.
struct TChannelSummary {
  int Min = 0, Max = 0, Median = 0, Peak = 0;
};

// One pass from 0 up to 255. pixels must be the sum of counts, or the median is off.
TChannelSummary Summarize(const int64_t (&counts)[256], int64_t pixels) {
  TChannelSummary s;
  s.Min = 255;
  int64_t seen = 0, best = -1;
  bool medianFound = false;
  for (int i = 0; i < 256; ++i) {
    // Values that do not occur must be skipped, or Max would end at 255 for any picture.
    if (counts[i] == 0) continue;
    s.Min = std::min(s.Min, i);
    s.Max = i;
    // The strict comparison keeps the smaller value when two are equally frequent.
    if (counts[i] > best) best = counts[i], s.Peak = i;
    seen += counts[i];
    // The median is the first value at which half of the pixels are reached. For 10, 10, 20, 30
    // that is 10, since 2 * 2 >= 4. Doubling seen avoids halving an odd count: of 5 pixels, 3 are
    // needed.
    if (!medianFound && 2 * seen >= pixels) s.Median = i, medianFound = true;
  }
  // Without pixels the loop leaves Min at its start value of 255; this makes the whole summary
  // zero.
  if (pixels == 0) s.Min = 0;
  return s;
}

// JSON allows no comma after the last member, so the caller has to say which table ends the
// object.
void PrintTable(const char* name, const int* values, bool last) {
  std::printf("    \"%s\": [", name);
  for (int i = 0; i < 256; ++i) std::printf(i ? ",%d" : "%d", values[i]);
  std::printf("]%s\n", last ? "" : ",");
}

int RunStats(const TCliArgs& args) {
  TDIB picture;
  if (!CliLoadPicture(args.Positional[0], picture)) return 1;
  // Done before both the histogram and the seam test, so they work on the same 24-bit pixels.
  if (picture.BitCount() != 24) picture.SetBitCount(24);
  const TImageHistogram h = ImageHistogram(picture);
  TSeamScores seams;
  const bool seamless = IsSeamless(picture, seams);
  const char* names[3] = {"red", "green", "blue"};
  // Red, green, blue, the same order as names; the loops below use one index for names and
  // h.Counts.
  const int average[3] = {GetRValue(h.Average), GetGValue(h.Average), GetBValue(h.Average)};
  std::string html = HtmlColorAttribute(h.Average);
  // Takes "#" and the six digits out of the longer text for the JSON. The text must hold a "#", as
  // substr throws when find reports none.
  const std::string hex = html.substr(html.find('#'), 7);
  if (!args.Flag("json")) {
    std::printf("size: %d x %d\n", picture.Width(), picture.Height());
    std::printf("average color: %s (red %d, green %d, blue %d)\n", html.c_str(), average[0], average[1],
                average[2]);
    for (int k = 0; k < 3; ++k) {
      const TChannelSummary s = Summarize(h.Counts[k], h.Pixels);
      std::printf("%s channel: min %d, max %d, median %d, most frequent %d\n", names[k], s.Min, s.Max,
                  s.Median, s.Peak);
    }
    std::printf("seams: %d%% horiz. / %d%% vert.\n", seams.Horizontal, seams.Vertical);
    // The seam result is in the text alone: the exit code is 0 either way.
    std::printf("%s\n", seamless ? "image is seamless" : "image is not seamless");
    return 0;
  }
  std::printf("{\n  \"width\": %d,\n  \"height\": %d,\n", picture.Width(), picture.Height());
  std::printf("  \"average\": {\"red\": %d, \"green\": %d, \"blue\": %d, \"html\": \"%s\"},\n", average[0],
              average[1], average[2], hex.c_str());
  std::printf("  \"channels\": {\n");
  for (int k = 0; k < 3; ++k) {
    const TChannelSummary s = Summarize(h.Counts[k], h.Pixels);
    std::printf("    \"%s\": {\"min\": %d, \"max\": %d, \"median\": %d, \"most_frequent\": %d}%s\n", names[k],
                s.Min, s.Max, s.Median, s.Peak, k < 2 ? "," : "");
  }
  std::printf("  },\n  \"histogram_percent\": {\n");
  PrintTable("all", h.Bins[0], false);
  // Bins has the table of all channels at 0, so the colours sit one place higher than in Counts:
  // red is Counts[0] but Bins[1].
  for (int k = 0; k < 3; ++k) PrintTable(names[k], h.Bins[k + 1], k == 2);
  std::printf("  },\n  \"seams\": {\"horizontal\": %d, \"vertical\": %d, \"seamless\": %s}\n}\n",
              seams.Horizontal, seams.Vertical, seamless ? "true" : "false");
  return 0;
}

// The option names must match the strings ApplyMerge asks for, and the ranges given here are the
// ones it relies on without testing them again.
const TCliRegistration mergeReg(PictureCommand(
    "merge",
     "Blends a second picture, repeated as a tile, over the picture in one of the 26 blend modes",
     {TextOption("image", "the picture to merge (required)", ""),
      TextOption("mode", "blend mode by name (" + CliBlendModeList() + ") or number 0..25", "interpolation"),
      IntOption("transparence", "transparence of the merged picture, percent", 0, 100, 0),
      IntOption("iterations-horiz", "number of horizontal iterations", 1, 20, 1),
      IntOption("iterations-vert", "number of vertical iterations", 1, 20, 1),
      IntOption("link-iterations", "the vertical iterations follow the horizontal ones (0 or 1)", 0, 1, 1)},
     ApplyMerge));
// The 3 goes with Positional[0] to [2] in RunFadeRecent, in the order of the usage text.
const TCliRegistration fadeRecentReg({"fade-recent",
                                      "Weakens the last change: mixes the picture with the earlier one",
                                      {IntOption("transparence", "share of the earlier picture, percent", 0,
                                                 100, 50)},
                                      3,
                                      RunFadeRecent,
                                      "INPUT EARLIER OUTPUT"});
// kAddCopies limits --number and is also the number of corners that --positions accepts. The
// largest seed, 2147483647, is the largest 32-bit int.
const TCliRegistration addReg(PictureCommand(
    "add-image",
     "Scatters colour-keyed copies of a second picture over the picture, wrapping around the edges; prints "
     "the corners used",
     {TextOption("image", "the picture to add (required)", ""),
      IntOption("number", "change number of images to add", 0, kAddCopies, 1),
      TextOption("transparency",
                 "transparent colour as #RRGGBB; auto = the added picture's bottom-left pixel", "auto"),
      IntOption("tolerance", "choose tolerance for transparent colors", 0, 100, 20),
      IntOption("fuzziness", "choose tolerance for half-transparent colors", 0, 100, 20),
      TextOption("sort", "visible side of overlapping copies: up, down, left, right or none", "up"),
      IntOption("seed", "random corners of the copies after the first", 0, 2147483647, 1),
      TextOption("positions", "corners \"x,y x,y ...\" of copies 1, 2, ... (the rest random)", ""),
      TextOption("offset", "added to every corner, x,y", "0,0")},
     ApplyAddImage));
const TCliRegistration statsReg({"stats",
                                 "Histogram summary, average colour and the seam test of a picture",
                                 {FlagOption("json", "print JSON for scripts")},
                                 1,
                                 RunStats,
                                 "INPUT"});

}  // namespace
