// tessly-cli seam-cut: a tile by cutting the overlap with the wrapped picture.
#include <string>

#include "cli/common/command.h"
#include "tools/seamless/seamcut.h"

namespace {

// SeamCut writes into a separate picture that replaces source only after success, so a refused cut
// returns 1 and leaves source as it was.
int ApplySeamCut(const TCliArgs& args, TDIB& source) {
  SeamCutParams p;
  p.CutX = args.Int("cut-horiz") != 0;
  p.CutY = args.Int("cut-vert") != 0;
  p.Band = args.Int("band");
  p.Feather = args.Int("feather");
  p.Error = args.Int("follow-edges") != 0 ? TSeamError::Edges : TSeamError::Color;
  p.Shading = args.Int("fade-shading") != 0;
  TDIB result;
  SeamCutPaths paths;
  if (!SeamCut(source, p, result, &paths)) {
    // source still holds the input here, so the message can give the size that was refused.
    args.Error("The picture of " + std::to_string(source.Width()) + " x " + std::to_string(source.Height()) +
               " pixels is too small: the tile must be at least 2 x 2 pixels");
    return 1;
  }
  source = std::move(result);
  return 0;
}

// Must stay above seamCutReg: objects of one file are constructed in the order of their
// definitions, and the registration reads these fields while it is constructed. Taking the
// defaults from SeamCutParams keeps the options in step with the struct; --follow-edges, for
// example, defaults to 1 exactly when Error starts as Edges.
const SeamCutParams kDefaults;

const TCliRegistration seamCutReg(PictureCommand(
    "seam-cut",
     "Makes a tile that repeats without seams by cutting the overlap of the picture's opposite margins "
     "where they differ least",
     {IntOption("cut-horiz", "cut between the left and the right edge (0 or 1)", 0, 1, kDefaults.CutX),
      IntOption("cut-vert", "cut between the top and the bottom edge (0 or 1)", 0, 1, kDefaults.CutY),
      IntOption("band", "width of the overlap band, percent of the picture", kSeamCutMinBand, kSeamCutMaxBand,
                kDefaults.Band),
      IntOption("follow-edges",
                "let the cut follow edges: differences count less where the picture has "
                "contrast (0 or 1)",
                0, 1, kDefaults.Error == TSeamError::Edges),
      IntOption("fade-shading",
                "cross-fade the sides' large-scale differences of brightness and colour, so that only the "
                "detail is cut (0 or 1)",
                0, 1, kDefaults.Shading),
      IntOption("feather", "pixels blended on each side of the cut", 0, kSeamCutMaxFeather,
                kDefaults.Feather)},
     ApplySeamCut));

}  // namespace
