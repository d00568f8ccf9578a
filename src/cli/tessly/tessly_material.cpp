// tessly-cli material: the maps of the "Material" window as a set of files.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/common/command.h"
#include "image/files.h"
#include "tools/material/materialparams.h"

namespace {

std::vector<std::string> Names(const char* const* names, int n) { return {names, names + n}; }

const std::vector<std::string> kKernels = Names(kNormalKernelNames, 2);
const std::vector<std::string> kConventions = Names(kNormalConventionNames, 2);
const std::vector<std::string> kBitDepths = {"8", "16"};

std::vector<std::string> NamePresets() {
  std::vector<std::string> names;
  for (int i = 0; i < kMaterialNamesCount; ++i) names.push_back(MaterialNamesOption(TMaterialNames(i)));
  return names;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v) s += (s.empty() ? "" : "|") + e;
  return s;
}

int RunMaterial(const TCliArgs& args) {
  TMaterialParams p;
  for (int i = 0; i < kMaterialSliderCount; ++i)
    MaterialSliderValue(p, TMaterialSlider(i)) = args.Int(kMaterialSliders[size_t(i)].Option);
  p.Height.Invert = args.Int(kHeightInvert.Option) != 0;
  p.Roughness.Invert = args.Int(kRoughnessInvert.Option) != 0;
  const int kernel = CliChoice(args, kNormalKernel.Option, kKernels);
  const int convention = CliChoice(args, kNormalConvention.Option, kConventions);
  const int names = CliChoice(args, kExportNames.Option, NamePresets());
  const int depth = CliChoice(args, kExportBitDepth.Option, kBitDepths);
  const int heightDepth = CliChoice(args, kExportHeightBitDepth.Option, kBitDepths);
  if (kernel < 0 || convention < 0 || names < 0 || depth < 0 || heightDepth < 0) return 2;
  p.Normal.Kernel = TNormalKernel(kernel);
  p.Normal.Convention = TNormalConvention(convention);
  TMaterialExport e;
  e.Names = TMaterialNames(names);
  e.BitDepth = depth ? 16 : 8;
  e.HeightBitDepth = heightDepth ? 16 : 8;
  e.Packed = args.Int(kExportPacked.Option) != 0;

  const std::string& prefix = args.Positional[1];
  if (prefix.empty() || prefix.back() == '/') {
    std::fprintf(stderr, "PREFIX must name the files, not be empty or a folder: \"%s\"\n", prefix.c_str());
    return 2;
  }
  TDIB source;
  if (!CliLoadPicture(args.Positional[0], source)) return 1;
  if (source.BitCount() != 24) source.SetBitCount(24);
  TMaterialMaps maps;
  try {
    ComputeMaterial(source, p, maps);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Not enough memory for the maps of a picture of %d x %d pixels\n", source.Width(),
                 source.Height());
    return 1;
  }
  std::vector<std::string> written;
  std::string error;
  const bool ok = ExportMaterial(maps, prefix, e, p.Normal.Convention, &written, error);
  for (const std::string& name : written) std::printf("%s\n", name.c_str());
  if (!ok) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

std::vector<TCliOption> MaterialOptions() {
  std::vector<TCliOption> o;
  auto slider = [&](TMaterialSlider s, const std::string& page) {
    const TSliderSpec& spec = kMaterialSliders[size_t(s)];
    o.push_back(IntOption(spec.Option, page + spec.Hint, spec.Min, spec.Max, spec.Default));
  };
  auto check = [&](const TMaterialChoiceSpec& c, const std::string& page, bool def) {
    o.push_back(IntOption(c.Option, page + c.Hint + " (0 or 1)", 0, 1, def));
  };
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
  const TMaterialExport x;
  o.push_back(TextOption(kExportNames.Option, std::string(kExportNames.Hint) + " (" + Joined(NamePresets()) + ")",
                         MaterialNamesOption(x.Names)));
  o.push_back(TextOption(kExportBitDepth.Option, std::string(kExportBitDepth.Hint) + " (8|16)",
                         std::to_string(x.BitDepth)));
  o.push_back(TextOption(kExportHeightBitDepth.Option, std::string(kExportHeightBitDepth.Hint) + " (8|16)",
                         std::to_string(x.HeightBitDepth)));
  check(kExportPacked, "", x.Packed);
  slider(msMetallic, "");
  return o;
}

const TCliRegistration materialReg(
    {"material",
     "Writes the material maps of a texture, all tiling as it does: PREFIX_BaseColor.png (evenly lit), "
     "PREFIX_Height.png (16 bits), PREFIX_Normal.png, PREFIX_Roughness.png, PREFIX_AO.png and, with "
     "--packed-orm 1, PREFIX_ORM.png; --names picks other suffixes",
     MaterialOptions(), 2, RunMaterial, "INPUT PREFIX"});

}  // namespace
