// tessly-cli blur, motion and resize against the core, and their usage errors.
#include "cli_fixture.h"
#include "tools/color/resize.h"
#include "tools/filters/blurparams.h"

namespace {

// Compares blur, motion and resize with the core functions and checks that bad values are refused
// by name. SetUp fills input_ and saves it as in.bmp, so the command and the direct call start
// from equal pixels. Its 45 x 30 size matters: the expected sizes and one of the refusals are
// worked out from it.
class FiltersCliTest : public TCliFixture {
 protected:
  void SetUp() override {
    TCliFixture::SetUp();
    input_ = TDIB(45, 30, 24);
    // The factors keep red and green in a byte, at most 44 * 5 = 220 and 29 * 8 = 232; the product
    // in blue needs the mask.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 45; ++x) input_.SetPixel(x, y, RGB(x * 5, y * 8, (x * y) & 255));
    Save("in.bmp", input_);
  }
  std::string In() const { return Path("in.bmp"); }
  TDIB input_;
};

}  // namespace

TEST_F(FiltersCliTest, BlurAndMotionMatchThePages) {
  TDIB expected;
  ASSERT_EQ(Run("blur " + In() + " " + Path("a.bmp")), 0);
  // The inner call is an argument and so finishes first: it leaves the blurred picture in expected
  // and returns the value MixTransparence needs, which then blends input_ into the same picture.
  MixTransparence(expected, input_, ComputeBlurPage(input_, expected, true, TBlurSettings{}));
  EXPECT_TRUE(Same(Load("a.bmp"), expected));

  ASSERT_EQ(Run("blur --radius 45 --transparence 30 --wrap-around 0 " + In() + " " + Path("b.bmp")), 0);
  // The flag is --wrap-around, on by default as the first case shows. The settings are radius,
  // then transparence.
  MixTransparence(expected, input_, ComputeBlurPage(input_, expected, false, TBlurSettings{45, 30}));
  EXPECT_TRUE(Same(Load("b.bmp"), expected));

  ASSERT_EQ(Run("motion --speed 70 --angle 30 --flash 10 --type wind " + In() + " " + Path("c.bmp")), 0);
  // The settings are speed, transparence, angle, flash and type, where wind is 2; transparence is
  // not in the command and stays 0.
  MixTransparence(expected, input_,
                  ComputeMotionPage(input_, expected, true, TMotionSettings{70, 0, 30, 10, 2}));
  EXPECT_TRUE(Same(Load("c.bmp"), expected));
}

TEST_F(FiltersCliTest, ResizeFollowsTheLinkedBoxes) {
  const TDIB big(300, 200, 24);
  Save("big.bmp", big);
  // One given side sets the other from the 3 : 2 shape: width 150 gives 200 * 150 / 300 = 100.
  // With both sides given, both are taken, even as 4 : 3. Percentages are linked too until
  // --keep-aspect 0 frees them, when 50 and 20 give 150 x 40.
  const struct {
    std::string options;
    int w, h;
  } cases[] = {{"--width 150", 150, 100},
               {"--height 50", 75, 50},
               {"--x-percent 50", 150, 100},
               {"--x-percent 50 --y-percent 20 --keep-aspect 0", 150, 40},
               {"--width 120 --height 90", 120, 90},
               {"", 300, 200}};
  for (const auto& c : cases) {
    ASSERT_EQ(Run("resize " + c.options + " " + Path("big.bmp") + " " + Path("r.bmp")), 0) << c.options;
    const TDIB r = Load("r.bmp");
    EXPECT_EQ(r.Width(), c.w) << c.options;
    EXPECT_EQ(r.Height(), c.h) << c.options;
  }
  ASSERT_EQ(Run("resize --width 90 --type wrap-around " + In() + " " + Path("w.bmp")), 0);
  TDIB expected;
  // Twice the width of 45 doubles the 30 rows to 60.
  ResizeImage(input_, 90, 60, ztWrapAround, expected);
  EXPECT_TRUE(Same(Load("w.bmp"), expected));
}

TEST_F(FiltersCliTest, BadValuesNameTheirOption) {
  // The --y-percent case depends on in.bmp having few rows: with 100 rows, 2 per cent would be 2
  // pixels and pass.
  const struct {
    std::string arguments, option;
  } cases[] = {{"blur --radius 2", "--radius"},
               {"blur --wrap-around 2", "--wrap-around"},
               {"motion --type sideways", "--type"},
               {"motion --angle 361", "--angle"},
               {"resize --width 2001", "--width"},
               {"resize --type bilinear", "--type"},
               {"resize --y-percent 2 --keep-aspect 0", "--y-percent"},  // 1 pixel, but 2 is the least
               {"resize --height 1", "--height"}};
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(Run(c.arguments + " " + In() + " " + Path("x.bmp"), nullptr, &err), 2) << c.arguments;
    EXPECT_NE(err.find(c.option), std::string::npos) << c.arguments << ": " << err;
  }
  std::string err;
  EXPECT_EQ(Run("blur " + Path("missing.bmp") + " " + Path("x.bmp"), nullptr, &err), 1);
  EXPECT_NE(err.find("could not be opened"), std::string::npos);
  std::string out;
  ASSERT_EQ(Run("help motion", &out), 0);
  for (const char* option : {"--speed", "--transparence", "--angle", "--flash", "--type", "--wrap-around"})
    EXPECT_NE(out.find(option), std::string::npos) << option;
}
