// tessly-cli gradient-info, gradient-table and gradient-draw against the core.
#include <filesystem>
#include <fstream>

#include "cli_fixture.h"
#include "gradients/gradient_draw.h"
#include "gradients/gradient_library.h"
#include "image/files.h"

namespace fs = std::filesystem;

namespace {

// Checks the gradient commands against the gradient classes, using a file the fixture writes
// itself. SetUp saves a collection of two gradients, Ember at index 0 and Noisy at index 1, and a
// damaged file. The tests read the collection through the command and through LoadFromFile and
// compare text, table values or pixels. The names, keys and order set here are repeated in the
// expected texts, so they must change together.
class GradientCliTest : public TCliFixture {
 protected:
  void SetUp() override {
    TCliFixture::SetUp();
    TTarnimColorGradientCollection c;
    c.SetName("Test set");
    TTarnimColorGradient& a = c.Add()->Gradient();
    a.SetName("Ember");
    // A new gradient already has keys at 0 and 1000, as the listing below shows, so this recolours
    // the first and does not add one.
    a.Color().Keys().Items(0)->SetColor(RGB(200, 16, 0));
    // The high bit marks a system colour and the low byte is its index: 0F is listed as "system
    // 15".
    a.Color().Keys().AddKey(400, 0x8000000Fu);
    a.Opacity().Keys().Items(0)->SetOpacity(40);
    TTarnimColorGradient& b = c.Add()->Gradient();
    b.SetName("Noisy");
    b.SetSeamless(true);
    b.Color().SetMode(tgmHSB);
    b.Color().Noise().SetStrength(77);
    c.SaveToFile(Path("set.vqd"));
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // any command runs.
    std::ofstream(Path("bad.vqd")) << "VQDD\xff\xff\xff\xff";
  }
};

}  // namespace

TEST_F(GradientCliTest, InfoListsCollectionGradientsAndKeys) {
  std::string out;
  ASSERT_EQ(Run("gradient-info '" + Path("set.vqd") + "'", &out), 0);
  // Colours are listed as red, green, blue in hex: 200, 16, 0 becomes C81000. The keys at 1000
  // were never set and show their defaults, FFFFFF and 256.
  for (const char* expected : {"collection \"Test set\" (VQDC), 2 gradients", "0: \"Ember\"",
                               "keys: 0 C81000, 400 system 15, 1000 FFFFFF", "keys: 0 40, 1000 256",
                               "1: \"Noisy\", seamless", "color: HSB", "noise strength 77"})
    EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}

TEST_F(GradientCliTest, TableMatchesTheCore) {
  TTarnimColorGradient g;
  g.LoadFromFile(Path("set.vqd"), 1);
  // The first case pins the defaults: 256 entries, one repetition, opacities up to 255. Options
  // may be names joined by commas or a number, where 2 is tgoSymmetrical, and --index is tried
  // with a blank and with an equals sign.
  struct TCase {
    const char* args;
    unsigned options;
    bool swap;
    int entries, reps, scale;
  } cases[] = {{"--index 1", 0, false, 256, 1, 255},
               {"--index 1 --options reverse,ignore-noise --swap --entries 17", tgoReverse | tgoIgnoreNoise,
                true, 17, 1, 255},
               {"--index=1 --options 2 --repetitions 3 --opacity-scale 65536 --entries 4096", tgoSymmetrical,
                false, 4096, 3, 65536}};
  for (const TCase& c : cases) {
    std::string out;
    ASSERT_EQ(Run(std::string("gradient-table ") + c.args + " '" + Path("set.vqd") + "'", &out), 0) << c.args;
    // The length of the arrays sets how many steps the gradient is sampled in, so it must equal
    // --entries.
    TTarnimColorArray colors(size_t(c.entries));
    TTarnimOpacityArray opacities(size_t(c.entries));
    g.Color().GetColors(colors, c.options, c.swap, c.reps);
    g.Opacity().GetOpacities(opacities, c.options, c.scale, c.reps);
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("# \"Noisy\"", 0), 0u) << line;
    for (int i = 0; i < c.entries; ++i) {
      ASSERT_TRUE(std::getline(lines, line)) << c.args;
      char expected[64];
      // A line holds the entry's number, the colour as six hex digits and the opacity in decimal.
      std::snprintf(expected, sizeof expected, "%d %06X %d", i, colors[size_t(i)], opacities[size_t(i)]);
      ASSERT_EQ(line, expected) << c.args;
    }
    // With the heading and all entries read, nothing may follow: 17 entries make exactly 18 lines.
    EXPECT_FALSE(std::getline(lines, line));
  }
}

TEST_F(GradientCliTest, DrawWritesTheGradientPicture) {
  ASSERT_EQ(
      Run("gradient-draw --width 300 --height 20 '" + Path("set.vqd") + "' '" + Path("ember.png") + "'"), 0);
  TTarnimColorGradient g;
  // Neither side names an index, so both must take the first gradient, Ember.
  g.LoadFromFile(Path("set.vqd"));
  TDIB picture;
  ASSERT_TRUE(LoadPicture(Path("ember.png"), picture));
  const TDIB expected = GradientPicture(g, 300, 20);
  // The size is asserted before the pixels, which keeps GetPixel inside the picture. The loop
  // asserts too, so a wrong picture stops at its first pixel and does not report up to 6000.
  ASSERT_EQ(picture.Width(), 300);
  ASSERT_EQ(picture.Height(), 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 300; ++x) ASSERT_EQ(picture.GetPixel(x, y), expected.GetPixel(x, y)) << x << "," << y;
}

TEST_F(GradientCliTest, ErrorsAndUsage) {
  std::string err;
  EXPECT_EQ(Run("gradient-info '" + Path("bad.vqd") + "'", nullptr, &err), 1);
  EXPECT_NE(err.find("The color gradient file is not valid."), std::string::npos) << err;
  EXPECT_EQ(Run("gradient-table '" + Path("missing.vqd") + "'", nullptr, &err), 1);
  EXPECT_NE(err.find("missing.vqd"), std::string::npos) << err;
  // F stands for the collection's path, which is known only at run time and put in by the loop.
  // The last case lacks the output file; with no option to blame, the message must name the
  // command.
  struct {
    const char* args;
    const char* names;
  } usage[] = {{"gradient-table --options backwards F", "--options"},
               {"gradient-table --options 16 F", "--options"},
               {"gradient-table --entries 0 F", "--entries"},
               {"gradient-draw --mode sideways F out.png", "--mode"},
               {"gradient-draw --width 0 F out.png", "--width"},
               {"gradient-draw F", "gradient-draw"}};
  for (const auto& u : usage) {
    std::string args = u.args;
    args.replace(args.find(" F"), 2, " '" + Path("set.vqd") + "'");
    EXPECT_EQ(Run(args, nullptr, &err), 2) << u.args;
    EXPECT_NE(err.find(u.names), std::string::npos) << u.args << ": " << err;
  }
  EXPECT_FALSE(fs::exists(Path("out.png")));
}
