// tessly-cli fade, shift-edges and crop against the core functions.
#include "cli_fixture.h"
#include "image/files.h"
#include "tools/seamless/fade.h"
#include "tools/seamless/geometry.h"
#include "tools/seamless/seamcut.h"
#include "tools/seamless/shift.h"

namespace fs = std::filesystem;

namespace {

// Width and height differ, 53 by 41, so mixing up the axes would show in the results.
class SeamlessCliTest : public TCliFixture {
 protected:
  void SetUp() override {
    TCliFixture::SetUp();
    MakeInput(53, 41, "in.bmp");
  }
};

}  // namespace

TEST_F(SeamlessCliTest, FadeMatchesTheTool) {
  const std::string in = Path("in.bmp");
  ASSERT_EQ(Run("fade " + in + " " + Path("a.bmp")), 0);
  FadeParams p;
  TDIB expect;
  ASSERT_TRUE(ComputeFade(input_, Rect(0, 0, 53, 41), p, expect));
  EXPECT_TRUE(Same(Load("a.bmp"), expect));

  ASSERT_EQ(Run("fade --mirror-vert 1 --static-area 1 --static-x 30 --static-y 80 --crop-left 3 --crop-top 2 "
                "--crop-right 50 " +
                in + " " + Path("b.bmp")),
            0);
  FadeParams q;
  q.MirrorY = q.StaticArea = true;
  // The percentages refer to the cropped area, not to the whole picture: 50 - 3 = 47 wide and 41 -
  // 2 = 39 high. The bottom edge is not given and stays at 41.
  q.FadeWidth = FadeBandFromPercent(30, 47);
  q.FadeHeight = FadeBandFromPercent(80, 39);
  ASSERT_TRUE(ComputeFade(input_, Rect(3, 2, 50, 41), q, expect));
  EXPECT_TRUE(Same(Load("b.bmp"), expect));

  ASSERT_EQ(Run("fade --fade-horiz 0 --fade-vert 0 --mirror-horiz 1 " + in + " " + Path("c.bmp")), 0);
  // Mirroring without any fade puts the picture beside its mirror image: 2 * 53 = 106.
  EXPECT_EQ(Load("c.bmp").Width(), 106);
}

TEST_F(SeamlessCliTest, FadeRefusals) {
  std::string err;
  const std::string in = Path("in.bmp"), out = Path("x.bmp");
  // Exit code 1 is for requests that fail only against this picture: a crop 2 pixels wide, or a
  // right edge of 54 where the width is 53. A value outside its fixed range, such as 101 for
  // --static-x, gives 2.
  EXPECT_EQ(Run("fade --crop-left 10 --crop-right 12 " + in + " " + out, nullptr, &err), 1);
  EXPECT_NE(err.find("too small"), std::string::npos) << err;
  EXPECT_EQ(Run("fade --crop-right 54 " + in + " " + out, nullptr, &err), 1);
  EXPECT_NE(err.find("does not lie inside"), std::string::npos) << err;
  EXPECT_EQ(Run("fade --static-x 101 " + in + " " + out), 2);
  EXPECT_EQ(Run("fade " + Path("missing.bmp") + " " + out), 1);
  // Every refused run above was given the same output path, so one check covers them all.
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(SeamlessCliTest, SeamCutMatchesTheToolAndRefusesBadValues) {
  const std::string in = Path("in.bmp");
  TDIB expect;
  ASSERT_EQ(Run("seam-cut " + in + " " + Path("a.bmp")), 0);
  ASSERT_TRUE(SeamCut(input_, SeamCutParams{}, expect));
  EXPECT_TRUE(Same(Load("a.bmp"), expect));

  ASSERT_EQ(Run("seam-cut --cut-vert 0 --band 30 --follow-edges 1 --feather 2 --fade-shading 0 " + in + " " +
                Path("b.bmp")),
            0);
  SeamCutParams p;
  p.CutY = false, p.Band = 30, p.Error = TSeamError::Edges, p.Feather = 2, p.Shading = false;
  ASSERT_TRUE(SeamCut(input_, p, expect));
  EXPECT_TRUE(Same(Load("b.bmp"), expect));
  // With the other cut turned off only the width shrinks, here from 53 to 38.
  EXPECT_EQ(expect.Width(), 53 - 15);

  std::string err;
  const std::string out = Path("x.bmp");
  const struct {
    const char *Arguments, *Option;
  } bad[] = {{"--band 0", "band"}, {"--band 51", "band"}, {"--feather 9", "feather"}, {"--cut-horiz 2", "cut-horiz"}};
  for (const auto& b : bad) {
    EXPECT_EQ(Run(std::string("seam-cut ") + b.Arguments + " " + in + " " + out, nullptr, &err), 2) << b.Arguments;
    EXPECT_NE(err.find(b.Option), std::string::npos) << err;
  }
  // A band of 50 is the largest value accepted, so the option passes its range check and the
  // failure comes from the 2 by 2 picture, with code 1.
  MakeInput(2, 2, "tiny.bmp");
  EXPECT_EQ(Run("seam-cut --band 50 " + Path("tiny.bmp") + " " + out, nullptr, &err), 1);
  EXPECT_NE(err.find("too small"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(SeamlessCliTest, ShiftEdgesAndCrop) {
  const std::string in = Path("in.bmp");
  ASSERT_EQ(Run("shift-edges --edge-x-position 50 --shift-y -10 " + in + " " + Path("s.bmp")), 0);
  TDIB expect;
  // The horizontal position is a percentage of the width, whereas the vertical shift is taken in
  // pixels and may be negative.
  ShiftImage(input_, ShiftFromPercent(50, 53), -10, expect);
  EXPECT_TRUE(Same(Load("s.bmp"), expect));

  ASSERT_EQ(Run("crop --left 5 --top 6 --right 20 --bottom 30 " + in + " " + Path("c.bmp")), 0);
  TDIB c = Load("c.bmp");
  ASSERT_EQ(c.Width(), 15);
  ASSERT_EQ(c.Height(), 24);
  // Right and bottom are exclusive: 20 - 5 = 15 columns and 30 - 6 = 24 rows, and pixel (0, 0) of
  // the result is (5, 6) of the input.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 15; ++x) ASSERT_EQ(c.GetPixel(x, y), input_.GetPixel(x + 5, y + 6));
  EXPECT_EQ(Run("crop --left 30 --right 20 " + in + " " + Path("d.bmp")), 1);
}

// The window refuses results above 2000 pixels; the command line does too
// unless told otherwise.
TEST_F(SeamlessCliTest, RotateSizeLimitCanBeLifted) {
  TDIB big(1500, 1500, 24);
  big.Fill(RGB(10, 200, 30));
  // A single differing pixel gives the otherwise uniform picture a position that can be compared.
  big.SetPixel(7, 9, RGB(255, 0, 0));
  ASSERT_TRUE(SavePicture(Path("big.bmp"), big));
  std::string err;
  const std::string in = Path("big.bmp"), out = Path("r.bmp");
  EXPECT_EQ(Run("rotate --enlarge " + in + " " + out, nullptr, &err), 1);
  EXPECT_NE(err.find(kSeamlessTooLargeMessage), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(out));
  ASSERT_EQ(Run("rotate --enlarge --no-size-limit " + in + " " + out), 0);
  TDIB expected;
  ASSERT_TRUE(SeamlessRotate(big, 1, expected));
  // 1500 times the square root of 2 is 2121.3, so the enlarged result exceeds the limit of 2000.
  EXPECT_EQ(expected.Width(), 2121);
  EXPECT_TRUE(Same(Load("r.bmp"), expected));
}
