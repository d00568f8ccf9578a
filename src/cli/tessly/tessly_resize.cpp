// tessly-cli resize: the "Resize image" tool's boxes and types.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/common/command.h"
#include "image/dib.h"
#include "tools/color/resize.h"

namespace {

const std::vector<std::string> kTypeNames = {"normal", "wrap-around", "blocks"};

// Checks a size against the tool's limits for a side of n pixels; prints a
// message naming the option that gave it when it lies outside.
bool WithinLimits(const TCliArgs& args, int size, int n, const std::string& option) {
  const TZoomLimits l = ZoomLimits(n);
  if (size >= l.MinPixels && size <= l.MaxPixels) return true;
  args.Error("--" + option + " gives " + std::to_string(size) + " pixels; a side of " + std::to_string(n) +
             " pixels can become " + std::to_string(l.MinPixels) + " to " + std::to_string(l.MaxPixels) +
             " pixels");
  return false;
}

int ApplyResize(const TCliArgs& args, TDIB& source) {
  const int type = CliChoice(args, "type", kTypeNames);
  if (type < 0) return 2;
  const int sw = source.Width(), sh = source.Height();
  const bool keep = args.Int("keep-aspect") != 0;
  int w = args.Int("width"), h = args.Int("height");
  std::string wFrom = "width", hFrom = "height";
  // A side that is not given follows the other one with the link, else its
  // percent box.
  if (w == 0 && h != 0 && keep) {
    w = int(RoundDiv(int64_t(h) * sw, sh)), wFrom = "height";
  } else if (w == 0) {
    w = int(RoundDiv(int64_t(args.Int("x-percent")) * sw, 100)), wFrom = "x-percent";
  }
  if (h == 0 && keep) {
    h = int(RoundDiv(int64_t(w) * sh, sw)), hFrom = wFrom;
  } else if (h == 0) {
    h = int(RoundDiv(int64_t(args.Int("y-percent")) * sh, 100)), hFrom = "y-percent";
  }
  if (!WithinLimits(args, w, sw, wFrom) || !WithinLimits(args, h, sh, hFrom)) return 2;
  TDIB result;
  ResizeImage(source, w, h, type, result);
  source = std::move(result);
  return 0;
}

const TCliRegistration resizeReg(PictureCommand(
    "resize",
     "Scales the picture to a new size (the \"Resize image\" tool)",
     {IntOption("width", "new width in pixels; 0 = from the height (with the link) or --x-percent", 0,
                kZoomMaxPixels, 0),
      IntOption("height", "new height in pixels; 0 = from the width (with the link) or --y-percent", 0,
                kZoomMaxPixels, 0),
      IntOption("x-percent", "new width in percent of the old, when --width is 0", 2, 2000, 100),
      IntOption("y-percent", "new height in percent of the old, when --height is 0 without the link", 2, 2000,
                100),
      IntOption("keep-aspect", "keep the aspect ratio: a side not given follows the other (0 or 1)", 0, 1, 1),
      TextOption("type", "normal, wrap-around (keeps seamless textures seamless) or blocks", "normal")},
     ApplyResize));

}  // namespace
