// tessly-cli recolor: every mode against the core, and its usage errors.
#include <functional>

#include "cli_fixture.h"
#include "gradients/gradient.h"
#include "tools/color/recolor.h"

namespace {

// Expected runs the core function on input_, the same picture the command reads from in.png, so
// both sides start from equal pixels.
class RecolorCliTest : public TCliFixture {
 protected:
  void SetUp() override {
    TCliFixture::SetUp();
    MakeInput(53, 31, "in.png");
  }
  // Starts from default parameters and lets set change some of them. An option the command line
  // leaves out must therefore have the same default in the command as in TRecolorParams.
  TDIB Expected(const std::function<void(TRecolorParams&)>& set) {
    TRecolorParams p;
    set(p);
    TDIB out;
    ComputeRecolor(input_, p, out);
    return out;
  }
};

}  // namespace

TEST_F(RecolorCliTest, EveryModeMatchesTheTool) {
  // Saved before the table is built, because the gradient case names the file in its options and
  // reads the colours from this object by reference.
  TTarnimColorGradient gradient({RGB(0, 0, 128), RGB(255, 200, 0), RGB(255, 255, 255)});
  gradient.SaveToFile(Path("g.vqd"));
  // Each case states the same settings twice, as options and as fields. Mix is indexed by 3 *
  // first channel + second channel with red 0, green 1 and blue 2: --green-channel-red is 3 * 1 +
  // 0 = 3, --blue-channel-blue is 3 * 2 + 2 = 8.
  struct Case {
    std::string options;
    std::function<void(TRecolorParams&)> set;
  } cases[] = {
      {"--gamma 150 --brightness 10 --contrast -20 --ignore-channels green --invert 1",
       [](TRecolorParams& p) {
         p.Gamma = 150, p.Brightness = 10, p.Contrast = -20, p.IgnoreChannels = ChannelBit(ccGreen), p.Invert = true;
       }},
      {"--mode hue-saturation-brightness --hue 40 --saturation 30 --brightness -10 --invert-hue 1",
       [](TRecolorParams& p) {
         // In this mode --brightness goes to HueBrightness, not to the Brightness field of the
         // first case.
         p.Mode = rmHueSaturation, p.Hue = 40, p.Saturation = 30, p.HueBrightness = -10, p.InvertHue = true;
       }},
      {"--mode rgb-cmy --cmy 1 --red 20 --blue -70",
       [](TRecolorParams& p) { p.Mode = rmRgbCmy, p.Cmy = true, p.Offsets[0] = 20, p.Offsets[2] = -70; }},
      {"--mode replace-color --original-color '#0A0C00' --new-color FF00FF --tolerance 5 --fuzziness 40",
       [](TRecolorParams& p) {
         // Colours are read as red, green, blue in hexadecimal, with or without the leading #:
         // 0A0C00 is RGB(10, 12, 0).
         p.Mode = rmReplaceColor, p.OriginalColor = RGB(10, 12, 0), p.NewColor = RGB(255, 0, 255);
         p.Tolerance = 5, p.Fuzziness = 40;
       }},
      {"--mode gradient --gradient " + Path("g.vqd") + " --adjust-levels 1",
       [&](TRecolorParams& p) {
         p.Mode = rmGradient, p.AdjustLevels = true;
         gradient.Color().GetColors(p.GradientColors);
       }},
      {"--mode colorize --colorize-color '#C08040' --colorize-type bright",
       [](TRecolorParams& p) { p.Mode = rmColorize, p.ColorizeColor = RGB(192, 128, 64), p.ColorizeType = ctBrightColors; }},
      {"--mode desaturate --intensity 70 --red-channel 20 --green-channel 20 --blue-channel 60",
       [](TRecolorParams& p) {
         p.Mode = rmDesaturate, p.Intensity = 70;
         p.GrayWeights[0] = 20, p.GrayWeights[1] = 20, p.GrayWeights[2] = 60;
       }},
      {"--mode curves --curve-red 0:0,128:200,255:255 --curve-blue 0:255,255:0",
       [](TRecolorParams& p) {
         // Only the channels whose curves were given get a bit. Curves[0] is gray, 1 red and 3
         // blue, and points from 0..255 are scaled to 0..1, so 128:200 becomes 128/255, 200/255.
         p.Mode = rmCurves, p.CurveChannels = ChannelBit(ccRed) | ChannelBit(ccBlue);
         p.Curves[1].Vertices = {{0, 0}, {128 / 255.0, 200 / 255.0}, {1, 1}};
         p.Curves[3].Vertices = {{0, 1}, {1, 0}};
       }},
      {"--mode curves --curve-gray 0:40,100:90,255:200",
       [](TRecolorParams& p) { p.Mode = rmCurves, p.Curves[0].Vertices = {{0, 40 / 255.0}, {100 / 255.0, 90 / 255.0}, {1, 200 / 255.0}}; }},
      {"--mode channel-mixer --red-channel-green 50 --blue-channel-blue -100 --green-channel-red 150",
       [](TRecolorParams& p) { p.Mode = rmChannelMixer, p.Mix[1] = 50, p.Mix[8] = -100, p.Mix[3] = 150; }},
      {"--mode average-color --average-color '#40C080' --allow-hue-shift 1 --allow-less-contrast 0",
       [](TRecolorParams& p) {
         p.Mode = rmAverageColor, p.AverageColor = RGB(64, 192, 128), p.AllowHueShift = true, p.AllowLessContrast = false;
       }},
  };
  for (const Case& c : cases) {
    // All cases write the same out.png, so a failed run has to stop the test; otherwise the next
    // line would compare the picture left by the case before.
    ASSERT_EQ(Run("recolor " + c.options + " " + Path("in.png") + " " + Path("out.png")), 0) << c.options;
    EXPECT_TRUE(Same(Load("out.png"), Expected(c.set))) << c.options;
  }
  std::string out;
  // The average cannot be made white when contrast must not be lost. The command still succeeds
  // and prints the nearest colour it could reach.
  ASSERT_EQ(Run("recolor --mode average-color --average-color FFFFFF --allow-less-contrast 0 " + Path("in.png") +
                    " " + Path("out.png"),
                &out),
            0);
  EXPECT_NE(out.find("nearest possible #"), std::string::npos) << out;
}

TEST_F(RecolorCliTest, BadValuesNameTheOption) {
  std::string files(" ");
  files.append(Path("in.png")).append(" ").append(Path("out.png"));
  // The curve rows cover two points at the same x, a point beyond 255, and a gray curve together
  // with a red one. The last row leaves no weight for any channel, and the message is expected to
  // name the first of the three options.
  struct Case {
    const char* options;
    const char* named;
  } cases[] = {
      {"--mode sepia", "--mode"},
      {"--gamma 5", "--gamma"},
      {"--new-color red", "--new-color"},
      {"--ignore-channels red,alpha", "--ignore-channels"},
      {"--mode curves --curve-red 0:0,0:30", "--curve-red"},
      {"--mode curves --curve-gray 0:0,300:10", "--curve-gray"},
      {"--mode curves --curve-gray 0:0,255:255 --curve-red 0:0,255:200", "--curve-gray"},
      {"--colorize-type pale", "--colorize-type"},
      {"--mode desaturate --red-channel 0 --green-channel 0 --blue-channel 0", "--red-channel"},
  };
  for (const Case& c : cases) {
    std::string err, args = "recolor ";
    args.append(c.options).append(files);
    EXPECT_EQ(Run(args, nullptr, &err), 2) << c.options;
    EXPECT_NE(err.find(c.named), std::string::npos) << c.options << ": " << err;
  }
  std::string err;
  // A well-formed option whose file does not exist is a failure of the run, code 1, and not a
  // usage error, code 2.
  EXPECT_EQ(Run("recolor --mode gradient --gradient " + Path("missing.vqd") + files, nullptr, &err), 1);
  EXPECT_NE(err.find("missing.vqd"), std::string::npos) << err;
}
