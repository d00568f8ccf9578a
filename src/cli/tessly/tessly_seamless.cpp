// tessly-cli commands of the seamless-texture tools: fade, shift-edges, crop.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/common/command.h"
#include "image/files.h"
#include "tools/seamless/crop.h"
#include "tools/seamless/fade.h"
#include "tools/seamless/shift.h"

namespace {

// Limit of 1048576 for crop edges, and in both directions for the pixel shifts; the real picture
// size is checked or wrapped later, once the picture is loaded.
constexpr int kMaxSide = 1 << 20;

// The crop rectangle from --<prefix>left/top/right/bottom; right and bottom
// -1 stand for the picture's edges. Returns false (message printed) when the
// rectangle is empty or leaves the picture.
bool CropFromArgs(const TCliArgs& args, const std::string& prefix, const TDIB& picture, TRect& r) {
  r.Left = args.Int(prefix + "left");
  r.Top = args.Int(prefix + "top");
  r.Right = args.Int(prefix + "right");
  r.Bottom = args.Int(prefix + "bottom");
  // The edges must be filled in before the test below. In a picture 100 wide, left 100 with right
  // -1 becomes 100 to 100, which is empty and refused. Left and top need no test of their own
  // against 0, as their options start there.
  if (r.Right < 0) r.Right = picture.Width();
  if (r.Bottom < 0) r.Bottom = picture.Height();
  if (r.IsEmpty() || r.Right > picture.Width() || r.Bottom > picture.Height()) {
    // Large enough: the fixed text has 64 characters and six ints take at most 11 each, 130 in
    // all.
    char text[160];
    std::snprintf(text, sizeof text, "The crop rectangle (%d, %d)-(%d, %d) does not lie inside the %d x %d picture",
                  r.Left, r.Top, r.Right, r.Bottom, picture.Width(), picture.Height());
    args.Error(text);
    return false;
  }
  return true;
}

// The prefix must be the one the command later passes to CropFromArgs, which builds the same four
// names to look the values up: "crop-" for fade, empty for crop.
std::vector<TCliOption> CropOptions(const std::string& prefix, const std::string& what) {
  return {
      IntOption(prefix + "left", "left edge of the " + what + " in pixels", 0, kMaxSide, 0),
      IntOption(prefix + "top", "top edge of the " + what + " in pixels", 0, kMaxSide, 0),
      IntOption(prefix + "right", "right edge (exclusive); -1 = the picture's right edge", -1, kMaxSide, -1),
      IntOption(prefix + "bottom", "bottom edge (exclusive); -1 = the picture's bottom edge", -1, kMaxSide,
                -1),
  };
}

// The crop is read first because the band sizes below are percentages of its sides, not of the
// whole picture. source is replaced only when ComputeFade succeeds.
int ApplyFade(const TCliArgs& args, TDIB& source) {
  TRect crop;
  if (!CropFromArgs(args, "crop-", source, crop)) return 1;
  FadeParams p;
  p.FadeX = args.Int("fade-horiz") != 0;
  p.FadeY = args.Int("fade-vert") != 0;
  p.MirrorX = args.Int("mirror-horiz") != 0;
  p.MirrorY = args.Int("mirror-vert") != 0;
  // The static area, like its check box, counts only while one of the fades is on.
  p.StaticArea = args.Int("static-area") != 0 && (p.FadeX || p.FadeY);
  p.FadeWidth = FadeBandFromPercent(args.Int("static-x"), crop.Width());
  p.FadeHeight = FadeBandFromPercent(args.Int("static-y"), crop.Height());
  TDIB result;
  if (!ComputeFade(source, crop, p, result)) {
    args.Error("The crop of " + std::to_string(crop.Width()) + " x " + std::to_string(crop.Height()) +
               " pixels is too small: the tile must be at least 2 x 2 pixels");
    return 1;
  }
  source = std::move(result);
  return 0;
}

std::vector<TCliOption> FadeOptions() {
  std::vector<TCliOption> o = {
      IntOption("fade-horiz", "apply horizontal fading (0 or 1)", 0, 1, 1),
      IntOption("fade-vert", "apply vertical fading (0 or 1)", 0, 1, 1),
      IntOption("mirror-horiz", "apply horizontal reflection (0 or 1)", 0, 1, 0),
      IntOption("mirror-vert", "apply vertical reflection (0 or 1)", 0, 1, 0),
      IntOption("static-area", "specify an area without fading (0 or 1)", 0, 1, 0),
      IntOption("static-x", "change width of the static area, percent", 0, 100, 50),
      IntOption("static-y", "change height of the static area, percent", 0, 100, 50),
  };
  // Appended here so that fade and crop share one definition of the rectangle options.
  for (TCliOption& c : CropOptions("crop-", "crop rectangle")) o.push_back(c);
  return o;
}

int ApplyShiftEdges(const TCliArgs& args, TDIB& source) {
  const int w = source.Width(), h = source.Height();
  // Pixel offsets add to the slider positions, the way dragging the view adds
  // to the slider's shift; the sum wraps around.
  const int64_t sx = ShiftFromPercent(args.Int("edge-x-position"), w) + int64_t(args.Int("shift-x"));
  // Summed in 64 bits and reduced before the cast to int below. The remainder keeps the sign of
  // the sum: with a height of 100, a slider shift of 25 and --shift-y -130 give -105, so
  // ShiftImage receives -5. Both sides of the picture must be nonzero for the division.
  const int64_t sy = ShiftFromPercent(args.Int("edge-y-position"), h) + int64_t(args.Int("shift-y"));
  TDIB result;
  ShiftImage(source, int(sx % w), int(sy % h), result);
  source = std::move(result);
  return 0;
}

// Needs a source with 3 bytes per pixel, as the copy below works on raw rows.
int ApplyCrop(const TCliArgs& args, TDIB& source) {
  TRect r;
  if (!CropFromArgs(args, "", source, r)) return 1;
  TDIB result(r.Width(), r.Height(), 24);
  // Rows are copied one at a time through their own pointers, so the two pictures may differ in
  // row length. With left 10 and a width of 5, bytes 30 to 44 of each source row are taken.
  for (int y = 0; y < r.Height(); ++y)
    std::memcpy(result.ScanLine(y), source.ConstScanLine(r.Top + y) + 3 * size_t(r.Left),
                3 * size_t(r.Width()));
  source = std::move(result);
  return 0;
}

const TCliRegistration fadeReg(PictureCommand(
    "fade", "Makes a tile that repeats without seams by cross-fading the crop's opposite margins",
     FadeOptions(), ApplyFade));
const TCliRegistration shiftReg(PictureCommand(
    "shift-edges",
     "Moves the picture's edges inside it with wrap-around",
     {IntOption("edge-x-position", "shift left / right edge, percent of the width", 0, 100, 0),
      IntOption("edge-y-position", "shift upper / lower edge, percent of the height", 0, 100, 0),
      IntOption("shift-x", "further horizontal shift in pixels (wraps)", -kMaxSide, kMaxSide, 0),
      IntOption("shift-y", "further vertical shift in pixels (wraps)", -kMaxSide, kMaxSide, 0)},
     ApplyShiftEdges));
// The empty prefix gives the plain names --left, --top, --right and --bottom.
const TCliRegistration cropReg(PictureCommand("crop", "Cuts a rectangle out of the picture",
                                              CropOptions("", "rectangle"), ApplyCrop));

}  // namespace
