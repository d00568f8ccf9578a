// tessly-cli clouds, marble, skin and wood against the core functions.
#include "cli_fixture.h"
#include "common/random.h"
#include "gradients/gradient_library.h"
#include "tools/generators/generate.h"

namespace {

// Checks that clouds, marble, skin and wood pass their options on to the core. A test runs a
// command, builds the same parameters from the type's defaults, and lets Expected compute the
// picture to compare. The source is either in.png, equal to input_, or a white picture of the size
// asked for. Seeds decide the pattern, so both sides must use the same pair.
class GeneratorsCliTest : public TCliFixture {
 protected:
  void SetUp() override {
    TCliFixture::SetUp();
    MakeInput(53, 41, "in.png");
  }
  // Works in two steps that must keep this order: the noise is computed at the size of the source,
  // then turned into colours by the gradient and composed with the source.
  static TDIB Expected(const TDIB& source, const TGeneratorParams& p, const TTarnimCustomColorGradient& g) {
    TNoiseBuffer noise;
    GeneratorNoise(p, source.Width(), source.Height(), noise);
    TDIB out;
    ComposeTexture(source, noise, g, p, out);
    return out;
  }
  static TDIB White(int w, int h) {
    TDIB d(w, h, 24);
    d.Fill(RGB(255, 255, 255));
    return d;
  }
};

}  // namespace

TEST_F(GeneratorsCliTest, EveryControlReachesTheCore) {
  struct Case {
    int type;
    const char* command;
    const char* options;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
    // comes in through the parameters.
    void (*set)(TGeneratorParams&);
  };
  // Each entry pairs options with the fields they must set. Names stand for numbers or constants:
  // the mode multiply is 1, the direction b is sdBackslash. A mode may also be given as a number,
  // as 12 is.
  const Case cases[] = {
      {genClouds, "clouds", "--freq-min 3 --freq-max 5 --smoothness 20 --transparence 40 --mode multiply",
       [](TGeneratorParams& p) {
         p.FreqMin = 3, p.FreqMax = 5, p.Smoothness = 20, p.Transparence = 40, p.Mode = 1;
       }},
      {genMarble, "marble", "--stripes 3 --intertwist 70 --direction b --relief -30 --relief-channel rgb",
       [](TGeneratorParams& p) {
         p.Stripes = 3, p.Intertwist = 70, p.Direction = sdBackslash, p.Relief = -30, p.ReliefChannel = ccRGB;
       }},
      {genSkin, "skin",
       "--stripes 2 --intertwist 10 --relief 50 --relief-angle 30 --relief-colors 60 --mode 12",
       [](TGeneratorParams& p) {
         p.Stripes = 2, p.Intertwist = 10, p.Relief = 50, p.ReliefAngle = 30, p.ReliefColors = 60,
         p.Mode = 12;
       }},
      {genWood, "wood", "--max-rings 33 --freq-max 3 --relief-channel red --relief 10",
       [](TGeneratorParams& p) { p.Rings = 33, p.FreqMax = 3, p.ReliefChannel = ccRed, p.Relief = 10; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // 999999999 is the largest seed taken; BadValuesNameTheOption has the next number refused.
    ASSERT_EQ(Run(std::string(c.command) + " --seed-x 7 --seed-y 999999999 --input " + Path("in.png") + " " +
                  c.options + " " + Path("out.png")),
              0);
    // Defaults come first and the case's changes last, otherwise the defaults would wipe them out.
    // The gradient also depends on the type, because no --gradient is given.
    TGeneratorParams p = DefaultGeneratorParams(c.type);
    p.SeedX = 7, p.SeedY = 999999999;
    c.set(p);
    TTarnimColorGradient g;
    DefaultGeneratorGradient(c.type, g);
    EXPECT_TRUE(Same(Load("out.png"), Expected(input_, p, g)));
  }
}

TEST_F(GeneratorsCliTest, NewPictureSeedsAndGradients) {
  // Without --input: a white picture of --width x --height; the seeds drawn
  // from --seed as Randomize draws them, X first.
  ASSERT_EQ(Run("wood --width 40 --height 24 --seed 5 " + Path("a.png")), 0);
  TRandom random(5);
  TGeneratorParams p = DefaultGeneratorParams(genWood);
  // Two separate statements fix the order of the draws. Swapping them would exchange the seeds and
  // give another picture.
  p.SeedX = random.Next(kSeedBound);
  p.SeedY = random.Next(kSeedBound);
  TTarnimColorGradient g;
  DefaultGeneratorGradient(genWood, g);
  const TDIB a = Load("a.png");
  EXPECT_TRUE(Same(a, Expected(White(40, 24), p, g)));
  ASSERT_EQ(Run("wood --width 40 --height 24 --seed 5 " + Path("b.png")), 0);
  EXPECT_TRUE(Same(Load("b.png"), a));
  // Guards against a --seed that is accepted but ignored, which the two equal runs above would not
  // notice.
  ASSERT_EQ(Run("wood --width 40 --height 24 --seed 6 " + Path("c.png")), 0);
  EXPECT_FALSE(Same(Load("c.png"), a));

  // A built-in gradient by its name, in any case, and the same from a file.
  ASSERT_EQ(
      Run("clouds --width 30 --height 20 --seed-x 1 --seed-y 2 --gradient 'clouds (2)' " + Path("d.png")), 0);
  TTarnimColorGradientLibrary library;
  AddBuiltInGradientGroups(library);
  TTarnimColorGradient named;
  // Takes the gradient by its place, counted from 0: the third of the second group. The name is
  // asserted next, so a reordered library fails there and not as a puzzling difference between
  // pictures.
  named.Assign(library.Items(1)->Items().Items(2)->Gradient());
  ASSERT_EQ(named.Name(), "Clouds (2)");
  p = DefaultGeneratorParams(genClouds);
  p.SeedX = 1, p.SeedY = 2;
  EXPECT_TRUE(Same(Load("d.png"), Expected(White(30, 20), p, named)));
  // The saved copy lets --gradient be tried with a path; the result must equal the one found by
  // name.
  named.SaveToFile(Path("g.vqd"));
  ASSERT_EQ(Run("clouds --width 30 --height 20 --seed-x 1 --seed-y 2 --gradient " + Path("g.vqd") + " " +
                Path("e.png")),
            0);
  EXPECT_TRUE(Same(Load("e.png"), Load("d.png")));
}

TEST_F(GeneratorsCliTest, BadValuesNameTheOption) {
  struct Case {
    const char* arguments;
    int code;
    const char* message;
  };
  // A seed or frequency past its limit, an unknown name and an option of another generator are all
  // usage errors. Only the input file that cannot be opened gives 1.
  const Case cases[] = {
      {"clouds --freq-min 6 --freq-max 3", 2, "--freq-min"},
      {"clouds --freq-max 9", 2, "--freq-max"},
      {"marble --direction diagonal", 2, "--direction"},
      {"wood --max-rings 41", 2, "--max-rings"},
      {"skin --relief-channel alpha", 2, "--relief-channel"},
      {"skin --mode sparkle", 2, "--mode"},
      {"clouds --gradient 'No such gradient'", 2, "--gradient"},
      {"clouds --seed-x 1000000000", 2, "--seed-x"},
      {"clouds --stripes 3", 2, "--stripes"},  // clouds have no stripes
      {"marble --input /nonexistent/in.png", 1, "could not be opened"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(Run(std::string(c.arguments) + " " + Path("x.png"), nullptr, &err), c.code) << c.arguments;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.arguments << ": " << err;
  }
  // Every case was given this output path, so one check at the end covers them all.
  EXPECT_FALSE(std::filesystem::exists(Path("x.png")));
}
