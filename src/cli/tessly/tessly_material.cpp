// tessly-cli material: the maps of the "Material" window as a set of files;
// material-map: the one map the window puts into the picture on OK.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/common/command.h"
#include "image/files.h"
#include "tools/material/materialparams.h"

namespace {

// Copies the n entries from names on through the vector's iterator-range constructor; n must not
// exceed the length of the array.
std::vector<std::string> Names(const char* const* names, int n) { return {names, names + n}; }

// These lists serve both as the accepted words and as the help text. They must stay above the
// registrations at the end of the file: objects of one file are constructed from top to bottom,
// and the option lists built there already read them. Their order is that of the enums, as an
// index is cast straight to the enum value.
const std::vector<std::string> kKernels = Names(kNormalKernelNames, 2);
const std::vector<std::string> kConventions = Names(kNormalConventionNames, 2);
const std::vector<std::string> kBitDepths = {"8", "16"};
const std::vector<std::string> kMapNames = Names(kMaterialMapNames, kMaterialMapCount);

std::vector<std::string> NamePresets() {
  std::vector<std::string> names;
  // Position i holds the word for TMaterialNames(i), which lets RunMaterial cast the chosen index
  // back.
  for (int i = 0; i < kMaterialNamesCount; ++i) names.push_back(MaterialNamesOption(TMaterialNames(i)));
  return names;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  // The bar goes before every element but the first: the bit depths become "8|16".
  for (const std::string& e : v) s += (s.empty() ? "" : "|") + e;
  return s;
}

// The maps' options into p; false after a message for a choice that is none.
bool ReadParams(const TCliArgs& args, TMaterialParams& p) {
  // MaterialSliderValue yields the field itself, so the loop fills p from the table of sliders.
  // Every slider in that table therefore needs its option in MapOptions, where they are listed by
  // hand.
  for (int i = 0; i < kMaterialSliderCount; ++i)
    MaterialSliderValue(p, TMaterialSlider(i)) = args.Int(kMaterialSliders[size_t(i)].Option);
  p.Height.Invert = args.Int(kHeightInvert.Option) != 0;
  p.Roughness.Invert = args.Int(kRoughnessInvert.Option) != 0;
  const int kernel = CliChoice(args, kNormalKernel.Option, kKernels);
  const int convention = CliChoice(args, kNormalConvention.Option, kConventions);
  // Has to come before the casts below, or a failed choice, which is negative, would become an
  // enum value.
  if (kernel < 0 || convention < 0) return false;
  p.Normal.Kernel = TNormalKernel(kernel);
  p.Normal.Convention = TNormalConvention(convention);
  return true;
}

// The maps of the picture; false after a message when memory runs out.
bool Compute(const TCliArgs& args, const TDIB& source, const TMaterialParams& p, TMaterialMaps& maps) {
  // The maps of a large picture can exceed the memory; that case becomes a message with the
  // picture's size and exit code 1. Other exceptions pass through to the caller.
  try {
    return ComputeMaterial(source, p, maps);
  } catch (const std::bad_alloc&) {
    args.Error("Not enough memory for the maps of a picture of " + std::to_string(source.Width()) + " x " +
               std::to_string(source.Height()) + " pixels");
    return false;
  }
}

int RunMaterial(const TCliArgs& args) {
  TMaterialParams p;
  if (!ReadParams(args, p)) return 2;
  const int names = CliChoice(args, kExportNames.Option, NamePresets());
  const int depth = CliChoice(args, kExportBitDepth.Option, kBitDepths);
  const int heightDepth = CliChoice(args, kExportHeightBitDepth.Option, kBitDepths);
  // All choices are settled before the picture is loaded, so a wrong option costs no computing
  // time. Wrong usage ends with 2, a failure in loading, computing or writing with 1.
  if (names < 0 || depth < 0 || heightDepth < 0) return 2;
  TMaterialExport e;
  e.Names = TMaterialNames(names);
  // The index into kBitDepths, not the depth itself: 0 is "8" and 1 is "16".
  e.BitDepth = depth ? 16 : 8;
  e.HeightBitDepth = heightDepth ? 16 : 8;
  e.Packed = args.Int(kExportPacked.Option) != 0;

  const std::string& prefix = args.Positional[1];
  // The suffixes are appended to the prefix, so "out/stone" is fine while "out/" would leave files
  // named by the suffix alone. The test for empty must come first, because back() is undefined on
  // an empty string.
  if (prefix.empty() || prefix.back() == '/') {
    args.Error("PREFIX must name the files, not be empty or a folder: \"" + prefix + "\"");
    return 2;
  }
  TDIB source;
  if (!CliLoadPicture(args.Positional[0], source)) return 1;
  if (source.BitCount() != 24) source.SetBitCount(24);
  TMaterialMaps maps;
  if (!Compute(args, source, p, maps)) return 1;
  std::vector<std::string> written;
  std::string error;
  const bool ok = ExportMaterial(maps, prefix, e, p.Normal.Convention, &written, error);
  // Printed before the result is looked at, so that after a failure the user still learns which
  // files were written.
  for (const std::string& name : written) args.Print(name);
  if (!ok) {
    args.Error(error);
    return 1;
  }
  return 0;
}

// The map the window shows and puts into the picture on OK.
int ApplyMaterialMap(const TCliArgs& args, TDIB& picture) {
  TMaterialParams p;
  const int map = CliChoice(args, kMaterialMapOption, kMapNames);
  // ReadParams stands first and so runs even when the map's name was wrong.
  if (!ReadParams(args, p) || map < 0) return 2;
  if (picture.BitCount() != 24) picture.SetBitCount(24);
  TMaterialMaps maps;
  if (!Compute(args, picture, p, maps)) return 1;
  // The picture is replaced once the maps have been computed; the handler itself neither loads nor
  // saves a file.
  picture = MaterialMapPicture(maps, TMaterialMap(map));
  return 0;
}

// The options of the maps, as the window's pages have them.
std::vector<TCliOption> MapOptions() {
  std::vector<TCliOption> o;
  // Range, default and option name come from the same table that ReadParams uses, so a slider
  // cannot be declared under one name and read under another.
  auto slider = [&](TMaterialSlider s, const std::string& page) {
    const TSliderSpec& spec = kMaterialSliders[size_t(s)];
    o.push_back(IntOption(spec.Option, page + spec.Hint, spec.Min, spec.Max, spec.Default));
  };
  auto check = [&](const TMaterialChoiceSpec& c, const std::string& page, bool def) {
    o.push_back(IntOption(c.Option, page + c.Hint + " (0 or 1)", 0, 1, def));
  };
  // Default-constructed settings supply the defaults of the choices and switches, which keeps the
  // help text in step with the struct. A choice's default is passed as its word, hence the lookups
  // by enum value below.
  const TMaterialParams d;
  slider(msShadingSize, "");
  for (TMaterialSlider s : {msHeightFine, msHeightMedium, msHeightCoarse, msHeightContrast}) slider(s, "height: ");
  check(kHeightInvert, "height: ", d.Height.Invert);
  o.push_back(TextOption(kNormalKernel.Option, std::string("normal: ") + kNormalKernel.Hint + " (" + Joined(kKernels) + ")",
                         kKernels[size_t(d.Normal.Kernel)]));
  for (TMaterialSlider s : {msNormalStrength, msNormalFine, msNormalMedium, msNormalCoarse}) slider(s, "normal: ");
  o.push_back(TextOption(kNormalConvention.Option,
                         std::string("normal: ") + kNormalConvention.Hint + " (" + Joined(kConventions) + ")",
                         kConventions[size_t(d.Normal.Convention)]));
  for (TMaterialSlider s : {msOcclusionStrength, msOcclusionSpread}) slider(s, "ambient occlusion: ");
  for (TMaterialSlider s : {msRoughnessLevel, msRoughnessDetail, msRoughnessContrast}) slider(s, "roughness: ");
  check(kRoughnessInvert, "roughness: ", d.Roughness.Invert);
  slider(msDelight, "base colour: ");
  slider(msMetallic, "");
  return o;
}

std::vector<TCliOption> SetOptions() {
  std::vector<TCliOption> o = MapOptions();
  const TMaterialExport x;
  o.push_back(TextOption(kExportNames.Option, std::string(kExportNames.Hint) + " (" + Joined(NamePresets()) + ")",
                         MaterialNamesOption(x.Names)));
  // The default depth becomes text and has to be one of the words in kBitDepths.
  o.push_back(TextOption(kExportBitDepth.Option, std::string(kExportBitDepth.Hint) + " (8|16)",
                         std::to_string(x.BitDepth)));
  o.push_back(TextOption(kExportHeightBitDepth.Option, std::string(kExportHeightBitDepth.Hint) + " (8|16)",
                         std::to_string(x.HeightBitDepth)));
  o.push_back(IntOption(kExportPacked.Option, std::string(kExportPacked.Hint) + " (0 or 1)", 0, 1, x.Packed));
  return o;
}

std::vector<TCliOption> MapCommandOptions() {
  std::vector<TCliOption> o = MapOptions();
  // Puts --map in front of the options shared with the material command.
  o.insert(o.begin(), TextOption(kMaterialMapOption, "the map written (" + Joined(kMapNames) + ")",
                                 kMapNames[size_t(TMaterialMap::Normal)]));
  return o;
}

const TCliRegistration materialReg(
    {"material",
     "Writes the material maps of a texture, all tiling as it does: PREFIX_BaseColor.png (evenly lit), "
     "PREFIX_Height.png (16 bits), PREFIX_Normal.png, PREFIX_Roughness.png, PREFIX_AO.png and, with "
     "--packed-orm 1, PREFIX_ORM.png; --names picks other suffixes",
     SetOptions(), 2, RunMaterial, "INPUT PREFIX"});

const TCliRegistration materialMapReg(PictureCommand(
    "material-map",
     "One material map of a texture as an 8-bit picture (the Material window's OK): the options of "
     "\"material\" and --map",
     MapCommandOptions(), ApplyMaterialMap));

}  // namespace
