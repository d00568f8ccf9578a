// tessly-cli decorate and stereogram against the core functions.
#include "cli_fixture.h"
#include "image/files.h"
#include "tools/decoration/decoration.h"
#include "tools/decoration/stereogram.h"

namespace fs = std::filesystem;

namespace {

// Checks that decorate and stereogram write the picture the core computes from the same input,
// parameters and seed. SetUp makes input_ and in.png; each test then runs a command, builds the
// matching parameters by hand and compares the pictures. The parameter structs start from their
// defaults, so an option left out of a command checks the default too.
class DecorationCliTest : public TCliFixture {
 protected:
  void SetUp() override {
    TCliFixture::SetUp();
    // The width 97 comes back as the first argument of StereoPatternStep below; change them
    // together.
    MakeInput(97, 61, "in.png");
  }
};

}  // namespace

TEST_F(DecorationCliTest, DecorateMatchesTheTool) {
  const std::string in = Path("in.png");
  // Starts a new TRandom for each picture, because the result depends on the numbers drawn: a
  // generator already used by an earlier case would be further along its sequence and place things
  // differently.
  auto expect = [&](const DecoParams& p, uint64_t seed) {
    TRandom random(seed);
    TDIB out;
    ComputeDecoration(input_, p, random, out);
    return out;
  };
  ASSERT_EQ(Run("decorate " + in + " " + Path("a.png")), 0);
  // 2411 is the seed the command must use when --seed is not given; the last case of this test
  // relies on it as well.
  EXPECT_TRUE(Same(Load("a.png"), expect(DecoParams(), 2411)));

  ASSERT_EQ(
      Run("decorate --type water-drops --quantity 30 --size-min 3 --size-max 14 --transparence 20 "
          "--color '#80FF40' --angle 45 --inclination 30 --spot-size 70 --spot-brightness 90 "
          "--second-light 1 --second-color 0000FF --second-angle 200 --second-inclination 55 --seed 7 " +
          in + " " + Path("b.png")),
      0);
  // Mirrors the command above value by value, and a change to one needs the same change to the
  // other. The two colours are written differently there, with and without the number sign, and
  // both forms must be read as red, green, blue.
  DecoParams p;
  p.Kind = decoWaterDrops;
  p.Quantity = 30, p.SizeMin = 3, p.SizeMax = 14, p.Transparence = 20;
  p.Color = RGB(0x80, 0xFF, 0x40);
  p.Angle = 45, p.Inclination = 30, p.SpotSize = 70, p.SpotBrightness = 90;
  p.SecondLight = true, p.SecondColor = RGB(0, 0, 255), p.SecondAngle = 200, p.SecondInclination = 55;
  EXPECT_TRUE(Same(Load("b.png"), expect(p, 7)));

  ASSERT_EQ(Run("decorate --type spots --inner-size-min 10 --inner-size-max 50 --fade 1 --overlapping 1 "
                "--seed 99 " +
                in + " " + Path("c.png")),
            0);
  DecoParams s;
  // Only the fields named in the command are set; sizes, quantity and colours stay at their
  // defaults.
  s.Kind = decoSpots, s.InnerMin = 10, s.InnerMax = 50, s.SpotFade = s.Overlapping = true;
  EXPECT_TRUE(Same(Load("c.png"), expect(s, 99)));

  ASSERT_EQ(Run("decorate --double-ray 1 --circle 1 --equal-brightness 1 " + in + " " + Path("d.png")), 0);
  DecoParams t;
  t.DoubleRay = t.Circle = t.EqualBrightness = true;
  EXPECT_TRUE(Same(Load("d.png"), expect(t, 2411)));
}

TEST_F(DecorationCliTest, StereogramMatchesTheTool) {
  const std::string in = Path("in.png");
  TDIB out;
  ASSERT_EQ(Run("stereogram " + in + " " + Path("a.png")), 0);
  // Without --depth the built-in map is used, with a depth of 50 per cent and 140 as the default
  // of --pixels.
  ASSERT_TRUE(ComputeStereogram(BuiltinDepthMap(), input_, 50, StereoPatternStep(97, true, 140), out));
  EXPECT_TRUE(Same(Load("a.png"), out));

  // The three channels differ on purpose: with a grey picture the test could not tell whether the
  // command reduces the depth picture to grey, as GreyPicture does for the expected one.
  TDIB depth(150, 40, 24);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 150; ++x) depth.SetPixel(x, y, RGB(x, y * 3, 200 - x));
  ASSERT_TRUE(SavePicture(Path("depth.bmp"), depth));
  ASSERT_EQ(Run("stereogram --depth " + Path("depth.bmp") + " --depth-percent 90 --static-slice-width 0 " +
                in + " " + Path("b.png")),
            0);
  // With --static-slice-width 0 the step is 256 and is not worked out from the pattern's width.
  ASSERT_TRUE(ComputeStereogram(GreyPicture(depth), input_, 90, 256, out));
  EXPECT_TRUE(Same(Load("b.png"), out));
  ASSERT_EQ(Run("stereogram --depth " + Path("depth.bmp") + " --pixels 33 " + in + " " + Path("c.png")), 0);
  ASSERT_TRUE(ComputeStereogram(GreyPicture(depth), input_, 50, StereoPatternStep(97, true, 33), out));
  EXPECT_TRUE(Same(Load("c.png"), out));
}

// Bad values exit 2 naming the option; failures exit 1 with a message and
// write nothing.
TEST_F(DecorationCliTest, Errors) {
  const std::string in = Path("in.png"), out = Path("never.png");
  // Limits are tried just outside their range, such as 0 and 101 for the quantity. Where a minimum
  // exceeds its maximum, both values are valid alone and the message names the minimum. A depth
  // file that cannot be opened is no usage error and gives 1.
  const struct {
    const char* arguments;
    int code;
    const char* message;
  } cases[] = {
      {"decorate --type moons", 2, "--type"},
      {"decorate --quantity 0", 2, "--quantity"},
      {"decorate --quantity 101", 2, "--quantity"},
      {"decorate --size-min 70 --size-max 40", 2, "--size-min"},
      {"decorate --inner-size-max 100", 2, "--inner-size-max"},
      {"decorate --inner-size-min 30 --inner-size-max 20", 2, "--inner-size-min"},
      {"decorate --color red", 2, "--color"},
      {"decorate --second-color '#12345'", 2, "--second-color"},
      {"decorate --angle 361", 2, "--angle"},
      {"decorate --seed -1", 2, "--seed"},
      {"stereogram --depth-percent 5", 2, "--depth-percent"},
      {"stereogram --pixels 19", 2, "--pixels"},
      {"stereogram --depth /nonexistent.png", 1, "could not be opened"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(Run(std::string(c.arguments) + " '" + in + "' '" + out + "'", nullptr, &err), c.code) << c.arguments;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.arguments << ": " << err;
  }
  // The input is the usual one, so the refusal comes from the 79 x 20 depth picture. The options
  // are valid, hence exit code 1.
  TDIB narrow(79, 20, 24);
  ASSERT_TRUE(SavePicture(Path("narrow.png"), narrow));
  std::string err;
  EXPECT_EQ(Run("stereogram --depth " + Path("narrow.png") + " " + in + " " + out, nullptr, &err), 1);
  EXPECT_NE(err.find(kStereoTooSmall), std::string::npos) << err;
  EXPECT_EQ(Run("decorate " + Path("missing.png") + " " + out, nullptr, &err), 1);
  // Stands for all the runs above at once, since each was given this same output path.
  EXPECT_FALSE(fs::exists(out));
}
