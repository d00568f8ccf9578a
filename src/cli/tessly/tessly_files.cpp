// tessly-cli commands around image files: convert, info and the demo.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "cli/common/command.h"
#include "cli/common/sample.h"
#include "image/filenames.h"
#include "image/files.h"

namespace {

// The JPEG quality of the Save command (DefaultJPGQuality).
constexpr int kDefaultQuality = 75;

int RunConvert(const TCliArgs& args) {
  TDIB picture;
  if (!CliLoadPicture(args.Positional[0], picture)) return 1;
  return CliSavePicture(args.Positional[1], picture, args.Int("quality"));
}

// Reads the header only: as fast for a 16000-pixel picture as for an icon.
int RunInfo(const TCliArgs& args) {
  const std::string& name = args.Positional[0];
  TPictureInfo info;
  std::string why;
  if (!ReadPictureInfo(name, info, &why)) {
    std::fprintf(stderr, "%s\n", OpenFailedMessage(name, why).c_str());
    return 1;
  }
  std::printf("%s: %d x %d, %s\n", name.c_str(), info.Width, info.Height, FormatName(info.Format));
  return 0;
}

int RunDemo(const TCliArgs& args) {
  const std::string& folder = args.Positional[0];
  ::mkdir(folder.c_str(), 0777);  // may exist already
  const TDIB sample = SamplePicture();
  for (const TCliDemoStep& step : CliDemoSteps()) {
    const int code = step.Run(sample, folder);
    if (code != 0) return code;
    std::printf("demo: %s\n", step.Name.c_str());
  }
  return 0;
}

// The first demo step: the sample in each written format, and copies read
// back and converted.
int DemoFiles(const TDIB& sample, const std::string& folder) {
  const std::string base = folder + "/sample";
  for (const char* ext : {".png", ".bmp", ".jpg"})
    if (int code = CliSavePicture(base + ext, sample, kDefaultQuality)) return code;
  TDIB loaded;
  if (!CliLoadPicture(base + ".jpg", loaded)) return 1;
  if (int code = CliSavePicture(base + "-from-jpg.png", loaded)) return code;
  if (!CliLoadPicture(base + ".png", loaded)) return 1;
  return CliSavePicture(base + "-from-png.bmp", loaded);
}

TCliOption QualityOption() {
  TCliOption o;
  o.Name = "quality";
  o.Help = "JPEG quality in percent (used when OUTPUT ends in .jpg or .jpeg)";
  o.Min = 1, o.Max = 100, o.Default = kDefaultQuality;
  o.Type = TCliOption::Int;
  return o;
}

const TCliRegistration convertReg(
    {"convert",
     "Reads a picture in any readable format and writes it by OUTPUT's extension "
     "(.bmp, .jpg, .jpeg, .png; any other name gets .bmp appended)",
     {QualityOption()},
     2,
     RunConvert,
     "INPUT OUTPUT"});
const TCliRegistration infoReg({"info", "Prints a picture's size and format, read from the file's header", {}, 1, RunInfo, "INPUT"});
const TCliRegistration demoReg(
    {"demo", "Writes pictures made from the built-in sample picture into a folder", {}, 1, RunDemo, "DIR"});
const TCliDemoRegistration demoFiles({"00-files", DemoFiles});

}  // namespace
