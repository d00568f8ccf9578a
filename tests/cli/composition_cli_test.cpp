// tessly-cli merge, fade-recent, add-image and stats against the core.
#include "cli_fixture.h"
#include "tools/color/addimage.h"
#include "tools/color/merge.h"

namespace {

// Runs the command line tool on saved pictures and compares the file it writes with what the core
// function makes of the same pictures in memory. SetUp fills input_ and second_ and saves both, so
// a test can name the files in a command and hand the members to the core; the two must stay
// equal. Refusals are told apart by exit code: 2 for a bad option, 1 for a picture that cannot be
// opened or used.
class CompositionCliTest : public TCliFixture {
 protected:
  void SetUp() override {
    TCliFixture::SetUp();
    input_ = Picture(48, 36, 1);
    second_ = Picture(20, 14, 2);
    Save("in.bmp", input_);
    Save("second.bmp", second_);
  }
  // The picture is computed, so it is the same in each run. The seed scales red and shifts blue by
  // 40 a step, while green follows the row alone: pixel (2, 3) with seed 2 is red 20, green 21,
  // blue 6 + 80 = 86. Blue is masked because x * y soon passes 255.
  static TDIB Picture(int w, int h, int seed) {
    TDIB d(w, h, 24);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) d.SetPixel(x, y, RGB(x * 5 * seed, y * 7, (x * y + seed * 40) & 255));
    return d;
  }

  // Smaller than input_, 20 x 14 against 48 x 36, which FadeRecent needs for its refusal.
  TDIB second_;
};

}  // namespace

TEST_F(CompositionCliTest, MergeMatchesTheTool) {
  const std::string args = " " + Path("in.bmp") + " " + Path("out.bmp");
  // MergeParams is filled by position: mode, transparence, horizontal and vertical iterations. The
  // second case sets only the horizontal count and expects 3 for both, as the two are linked by
  // default; the third unlinks them, so the horizontal count stays 1 beside 4. A mode may be given
  // by name or by number.
  struct Case {
    std::string options;
    MergeParams p;
  } cases[] = {
      {"", MergeParams{}},
      {"--mode Soft-light --transparence 30 --iterations-horiz 3", MergeParams{11, 30, 3, 3}},
      {"--mode 25 --link-iterations 0 --iterations-vert 4", MergeParams{25, 0, 1, 4}},
  };
  for (const Case& c : cases) {
    // A failed run must end the test here, since out.bmp is reused and would still hold the
    // picture of the case before.
    ASSERT_EQ(Run("merge --image " + Path("second.bmp") + " " + c.options + args), 0) << c.options;
    TDIB expected;
    ComputeMerge(input_, second_, c.p, expected);
    EXPECT_TRUE(Same(Load("out.bmp"), expected)) << c.options;
  }
  std::string err;
  // Each refusal must name the option at fault. The counts 2 and 3 are both valid alone but
  // contradict each other while linked, and the vertical one is blamed. The last case leaves out
  // --image, which merge requires.
  struct Bad {
    std::string options, names;
  } bad[] = {
      {"--image " + Path("second.bmp") + " --mode sepia", "--mode"},
      {"--image " + Path("second.bmp") + " --transparence 101", "--transparence"},
      {"--image " + Path("second.bmp") + " --iterations-horiz 0", "--iterations-horiz"},
      {"--image " + Path("second.bmp") + " --iterations-horiz 2 --iterations-vert 3", "--iterations-vert"},
      {"", "--image"},
  };
  for (const Bad& b : bad) {
    EXPECT_EQ(Run("merge " + b.options + args, nullptr, &err), 2) << b.options;
    EXPECT_NE(err.find(b.names), std::string::npos) << err;
  }
  // The command line is valid here, so the missing file gives 1 and not 2.
  EXPECT_EQ(Run("merge --image " + Path("missing.bmp") + args, nullptr, &err), 1);
  EXPECT_NE(err.find("missing.bmp could not be opened."), std::string::npos) << err;
}

TEST_F(CompositionCliTest, FadeRecent) {
  const TDIB earlier = Picture(48, 36, 3);
  ASSERT_TRUE(SavePicture(Path("earlier.bmp"), earlier));
  for (int t : {50, 0, 100, 17}) {
    // 50 is run without the option and so checks the default; 0 and 100 are the ends of the scale.
    const std::string option = t == 50 ? "" : "--transparence " + std::to_string(t) + " ";
    ASSERT_EQ(Run("fade-recent " + option + Path("in.bmp") + " " + Path("earlier.bmp") + " " + Path("f.bmp")),
              0);
    TDIB expected;
    ASSERT_TRUE(ComputeFadeRecent(input_, earlier, t, expected));
    EXPECT_TRUE(Same(Load("f.bmp"), expected)) << t;
  }
  std::string err;
  // The sizes differ, which is a failure of the pictures and not of the usage. The output gets a
  // new name because f.bmp already exists from the loop, and the check that nothing was written
  // would fail on it.
  EXPECT_EQ(
      Run("fade-recent " + Path("in.bmp") + " " + Path("second.bmp") + " " + Path("g.bmp"), nullptr, &err),
      1);
  EXPECT_NE(err.find("same size"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(Path("g.bmp")));
}

TEST_F(CompositionCliTest, AddImagePrintsCornersThatRepeatIt) {
  const std::string io = " " + Path("in.bmp") + " " + Path("a.bmp");
  std::string out;
  ASSERT_EQ(Run("add-image --image " + Path("second.bmp") + " --number 6 --seed 7 --sort left" + io, &out),
            0);
  // rfind with position 0 tests for a prefix: the line must start with the first corner at 0,0.
  ASSERT_EQ(out.rfind("positions 0,0 ", 0), 0u) << out;
  // "positions " is 10 characters long, so this takes the text from the first corner up to the end
  // of the line.
  const std::string corners = out.substr(10, out.find('\n') - 10);
  TAddImageParams p;
  int n = 0;
  // The printed corners go through the core's own parser into p, so the expected picture uses the
  // places the command drew without repeating the draw.
  ASSERT_TRUE(ParseAddPositions(corners, p, &n));
  ASSERT_EQ(n, 6);
  p.Number = 6;
  p.Sort = TAddSort::Left;
  // No --transparency was given, so the command has to pick this key colour itself. second_ is 14
  // rows high, which makes 13 the last row.
  p.KeyColor = second_.GetPixel(0, 13);  // the bottom-left pixel
  TDIB expected;
  ComputeAddImage(input_, second_, p, expected);
  // Kept in memory because the runs below overwrite a.bmp.
  const TDIB first = Load("a.bmp");
  EXPECT_TRUE(Same(first, expected));

  // The same corners given back, another seed: the same picture.
  ASSERT_EQ(Run("add-image --image " + Path("second.bmp") +
                    " --number 6 --seed 99 --sort left --positions '" + corners + "'" + io,
                &out),
            0);
  EXPECT_TRUE(Same(Load("a.bmp"), first));
  // An offset moves every copy; a key colour given outright.
  ASSERT_EQ(Run("add-image --image " + Path("second.bmp") +
                " --positions '5,6' --offset -3,40 --transparency "
                "'#102030' --tolerance 0 --fuzziness 0" +
                io),
            0);
  // A fresh set of parameters: what the command does not mention, such as the number of copies,
  // stays at its default. The corner 5,6 moved by -3,40 lands at 2,46, below the last row, 35. The
  // offset also shows that a value may begin with a minus sign.
  TAddImageParams q;
  q.Positions[0] = {5, 6};
  q.Offset = {-3, 40};
  q.KeyColor = RGB(0x10, 0x20, 0x30);
  q.Tolerance = q.Fuzziness = 0;
  ComputeAddImage(input_, second_, q, expected);
  EXPECT_TRUE(Same(Load("a.bmp"), expected));

  std::string err;
  const std::string image = "add-image --image " + Path("second.bmp");
  for (const std::string& bad : {std::string(" --sort sideways"), std::string(" --transparency red"),
                                 std::string(" --positions 1,2,3"), std::string(" --offset 4"),
                                 std::string(" --number 21"), std::string(" --seed -1")}) {
    EXPECT_EQ(Run(image + bad + io, nullptr, &err), 2) << bad;
    // Cuts the option's name out of the bad text: in " --offset 4" the second blank is at 9, so 8
    // characters from position 1 give "--offset".
    EXPECT_NE(err.find(bad.substr(1, bad.find(' ', 1) - 1)), std::string::npos) << err;
  }
}

TEST_F(CompositionCliTest, StatsAsTextAndJson) {
  // One colour throughout makes the figures certain: minimum, maximum and median of red coincide,
  // and opposite edges match fully.
  TDIB red(10, 6, 24);
  red.Fill(RGB(255, 0, 0));
  ASSERT_TRUE(SavePicture(Path("red.bmp"), red));
  std::string out;
  ASSERT_EQ(Run("stats " + Path("red.bmp"), &out), 0);
  EXPECT_NE(out.find("size: 10 x 6\n"), std::string::npos) << out;
  EXPECT_NE(out.find("average color: bgcolor=\"#FF0000\" (red 255, green 0, blue 0)\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("red channel: min 255, max 255, median 255, most frequent 255\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("seams: 100% horiz. / 100% vert.\nimage is seamless\n"), std::string::npos) << out;

  // Grey rises by 4 a row, from 0 to 252, so the average is 126, or 7E. Left and right edges are
  // equal, but the top row is 0 and the bottom 252, hence seams of 100 and 0.
  TDIB ramp(4, 64, 24);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 4; ++x) ramp.SetPixel(x, y, RGB(y * 4, y * 4, y * 4));
  ASSERT_TRUE(SavePicture(Path("ramp.bmp"), ramp));
  ASSERT_EQ(Run("stats --json " + Path("ramp.bmp"), &out), 0);
  EXPECT_EQ(out.front(), '{');
  EXPECT_NE(out.find("\"width\": 4,"), std::string::npos) << out;
  EXPECT_NE(out.find("\"html\": \"#7E7E7E\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"seams\": {\"horizontal\": 100, \"vertical\": 0, \"seamless\": false}"),
            std::string::npos)
      << out;
  // Only every fourth level occurs, each in one row of 4 pixels. The three channels together count
  // 12 there and red alone 4, which gives 33 against 100.
  EXPECT_NE(out.find("\"all\": [100,0,0,0,100,"), std::string::npos) << out.substr(0, 400);
  EXPECT_NE(out.find("\"red\": [33,0,0,0,33,"), std::string::npos) << out.substr(0, 400);
  EXPECT_EQ(Run("stats " + Path("missing.bmp")), 1);
  // The file exists, so the 2 can only come from the misspelt option.
  EXPECT_EQ(Run("stats --jsn " + Path("red.bmp")), 2);
}
