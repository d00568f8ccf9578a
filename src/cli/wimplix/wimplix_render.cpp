// wimplix-cli render: the waving-flag animation of a picture as an animated
// GIF, with one option per control of Wimplix's control window.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifdef WIMPLIX_CLI_TEXT
#include <QGuiApplication>

#include "flag/app/TextOverlay.h"
#endif

#include "cli/common/command.h"
#include "common/file_access.h"
#include "flag/flag_model.h"
#include "flag/flag_picture.h"
#include "flag/gif_export.h"
#include "image/files.h"

namespace {

// Size of the animation when neither display option is given; it does not depend on the picture's
// own proportions.
constexpr int kDefaultDisplayWidth = 150, kDefaultDisplayHeight = 97;

using ::IntOption;
// Takes range and default from one TFlagSetting, so the numbers are not repeated in the table
// below. The using-declaration above keeps the form with explicit numbers visible, which this
// overload would otherwise hide; RenderOptions calls both.
TCliOption IntOption(const std::string& name, const std::string& help, const TFlagSetting& s) {
  return ::IntOption(name, help, s.Min, s.Max, s.Default);
}

// RunRender looks the values up by these names, so a renamed option must be changed in both
// places. The text options exist only with WIMPLIX_CLI_TEXT, and the code that reads them stands
// under the same condition.
std::vector<TCliOption> RenderOptions() {
  namespace R = FlagRanges;
  return {
      IntOption("frames", "number of frames N", R::Frames),
      IntOption("distance", "distance; positive shows the picture smaller", R::Distance),
      IntOption("antialiasing", "0 disabled (fast), 1 2x2, 2 4x4 (slow)", R::Antialiasing),
      IntOption("amplitude", "wave amplitude in percent", R::Amplitude),
      IntOption("frequency", "wave frequency; negative reverses the travel", R::Frequency),
      IntOption("angle", "wave direction in degrees (not with radial waves)", R::Angle),
      IntOption("radial-waves", "1 = waves run outwards from the spot", R::Radial),
      IntOption("bump-intensity", "intensity of the woven bump pattern in percent", R::BumpIntensity),
      IntOption("bump-frequency", "frequency of the bump pattern", R::BumpFrequency),
      IntOption("brightness", "brightness in percent", R::Brightness),
      IntOption("contrast", "contrast of the lighting in percent", R::Contrast),
      IntOption("invert-brightness", "1 = slopes that were dark become bright", R::InvertLight),
      IntOption("transparent", "1 = outside of the picture transparent, 0 = background colour",
                R::Transparent),
      TextOption("background-color", "background colour as #RRGGBB", "#000000"),
      IntOption("spot-x", "focus of the wave, 1/1024 of the width from the centre", -512, 512, 0),
      IntOption("spot-y", "focus of the wave, 1/1024 of the height from the centre", -512, 512, 0),
      IntOption("display-width", "width of the animation in pixels", kMinDisplayWidth, kMaxDisplayWidth,
                kDefaultDisplayWidth),
      IntOption("display-height", "height of the animation in pixels", kMinDisplayHeight, kMaxDisplayHeight,
                kDefaultDisplayHeight),
      IntOption("delay", "frame delay in hundredths of a second", R::GifDelay),
      IntOption("loops", "loops slider position: 0 or 101 endless, 1..50, 51..95 60..500, 96..100 600..1000",
                R::GifLoops),
      IntOption("bits", "bits per pixel of the GIF (2^bits colours)", R::GifBits),
      TextOption("dump-frames", "also write every frame and its mask as BMP files into this folder", ""),
#ifdef WIMPLIX_CLI_TEXT
      TextOption("text", "text drawn onto the picture before it waves; \\n starts a new line", ""),
      TextOption("font", "font family of the text", "Arial"),
      IntOption("font-size", "font height in percent of the picture width", 5, 100, 30),
      TextOption("font-color", "text colour as #RRGGBB", "#000000"),
      IntOption("font-angle", "text angle in degrees counter-clockwise", 0, 360, 0),
      IntOption("shadow-depth", "depth of the text's shadow in percent", 0, 100, 25),
      IntOption("align-horizontal", "0 left, 1 center, 2 right", 0, 2, 1),
      IntOption("align-vertical", "0 top, 1 middle, 2 bottom", 0, 2, 1),
#endif
  };
}

#ifdef WIMPLIX_CLI_TEXT
// The two characters backslash and n start a new line, as a shell argument
// cannot easily hold a line break.
QString TextWithLines(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // The length test keeps a backslash at the very end as it is. A backslash before any other
    // character is kept too, so there is no escape for the pair itself: two backslashes and an n
    // give one backslash and a line break.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      // Skips the n, which belongs to the pair just replaced.
      ++i;
    } else {
      out += text[i];
    }
  }
  return QString::fromStdString(out);
}
#endif

// Writes a picture and a mask for each frame of the model and stops at the first failure, leaving
// the files written so far. Returns the exit code for the command.
int DumpFrames(const TFlagModel& model, const std::string& dir) {
  std::error_code ec;
  // A folder that exists already is no error. With ec passed, a failure is reported through it
  // instead of being thrown.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "Could not create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  for (int i = 0; i < model.Params().Frames; ++i) {
    char name[32];
    // Numbered from 1 with at least two digits: i = 0 gives frame01.bmp, i = 99 would give
    // frame100.bmp. The mask of the same frame gets the same number.
    std::snprintf(name, sizeof name, "frame%02d.bmp", i + 1);
    const std::string frame = (std::filesystem::path(dir) / name).string();
    std::string error;
    if (!SavePicture(frame, model.FrameImage(i), 75, nullptr, &error)) {
      std::fprintf(stderr, "Could not write %s: %s\n", frame.c_str(), error.c_str());
      return 1;
    }
    std::snprintf(name, sizeof name, "mask%02d.bmp", i + 1);
    const std::string mask = (std::filesystem::path(dir) / name).string();
    // Kept in a named vector because the string_view below only points into it and must stay valid
    // during the write.
    const std::vector<uint8_t> bytes = model.FrameMask(i).SaveToBytes();
    if (!WriteFileAtomically(mask, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                             error)) {
      std::fprintf(stderr, "Could not write %s: %s\n", mask.c_str(), error.c_str());
      return 1;
    }
  }
  return 0;
}

// Returns 2 for a colour that cannot be parsed and 1 when reading or writing fails. Both
// positional arguments are indexed without a check, so the command must be called with both.
int RunRender(const TCliArgs& args) {
  const std::string& input = args.Positional[0];
  const std::string& output = args.Positional[1];
  TFlagParams p;
  p.Frames = args.Int("frames");
  p.Distance = args.Int("distance");
  p.Antialiasing = args.Int("antialiasing");
  p.Amplitude = args.Int("amplitude");
  p.Frequency = args.Int("frequency");
  p.Angle = args.Int("angle");
  p.Radial = args.Int("radial-waves") != 0;
  p.BumpIntensity = args.Int("bump-intensity");
  p.BumpFrequency = args.Int("bump-frequency");
  p.Brightness = args.Int("brightness");
  p.Contrast = args.Int("contrast");
  p.InvertLight = args.Int("invert-brightness") != 0;
  p.Transparent = args.Int("transparent") != 0;
  // Checked before the picture is loaded, so a mistyped colour is reported without any file having
  // been read or written.
  if (!CliParseColor(args.Text("background-color"), p.BackgroundColor)) {
    std::fprintf(stderr, "--background-color: expected #RRGGBB, got \"%s\"\n",
                 args.Text("background-color").c_str());
    return 2;
  }
  p.SpotX = args.Int("spot-x");
  p.SpotY = args.Int("spot-y");
  p.GifDelay = args.Int("delay");
  p.GifLoops = args.Int("loops");
  p.GifBits = args.Int("bits");

  TDIB picture;
  std::string error;
  if (!LoadFlagPicture(input, picture, &error)) {
    std::fprintf(stderr, "Could not read %s: %s\n", input.c_str(), error.c_str());
    return 1;
  }
#ifdef WIMPLIX_CLI_TEXT
  // Fonts need a Gui application; the offscreen platform needs no display.
  // Without text none is created, so plain renders work as before.
  std::unique_ptr<QGuiApplication> app;
  // app is declared outside this block so that an application created here lives until the
  // function returns, through the export as well. The font colour is examined only when there is a
  // text to draw.
  if (!args.Text("text").empty()) {
    TTextSettings t;
    if (!CliParseColor(args.Text("font-color"), t.Color)) {
      std::fprintf(stderr, "--font-color: expected #RRGGBB, got \"%s\"\n", args.Text("font-color").c_str());
      return 2;
    }
    t.Text = TextWithLines(args.Text("text"));
    t.FontName = QString::fromStdString(args.Text("font"));
    t.Size = args.Int("font-size");
    t.Angle = args.Int("font-angle");
    t.Shadow = args.Int("shadow-depth");
    t.AlignH = args.Int("align-horizontal");
    t.AlignV = args.Int("align-vertical");
    if (!QGuiApplication::instance()) {
      // Must be set before the application is constructed, as Qt chooses its platform plugin then.
      // It replaces a value the user may have set.
      qputenv("QT_QPA_PLATFORM", "offscreen");
      // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these
      // are static rather than locals of this block.
      static int argc = 1;
      static char name[] = "wimplix-cli";
      static char* argv[] = {name, nullptr};
      app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // The text goes onto a new 24-bit picture of the same size, onto which the loaded one is drawn
    // first. The result takes the place of picture, so the text waves with it.
    TDIB texted;
    texted.SetSize(picture.Width(), picture.Height(), 24);
    texted.DrawOpacity(picture, 0, 0, 256);
    DrawTextOverlay(t, texted);
    picture = texted;
  }
#endif
  // One model serves both the GIF and the dumped frames, so settings, display size and picture are
  // all in place before either is written.
  TFlagModel model;
  model.SetParams(p);
  model.SetDisplaySize(args.Int("display-width"), args.Int("display-height"));
  model.SetPicture(picture);
  if (!ExportGif(model, output, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());  // the writer's message names the file
    return 1;
  }
  // The GIF is complete by now. If the dump fails, the command returns 1 although the GIF stays on
  // disk.
  const std::string& dump = args.Text("dump-frames");
  if (!dump.empty()) return DumpFrames(model, dump);
  return 0;
}

// RenderOptions runs while this object is constructed, so the table is built at program start even
// if another command is called.
const TCliRegistration kRender({"render",
                                "Animates a picture as a waving flag and saves it as an animated GIF",
                                RenderOptions(), 2, RunRender, "PICTURE OUTPUT.gif"});

}  // namespace
