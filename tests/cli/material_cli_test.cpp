// tessly-cli material against the core: the set's files and contents, the
// options of the window, the presets, and refusals.
#include "cli_fixture.h"
#include "tools/material/materialfiles.h"
#include "tools/material/materialparams.h"

namespace fs = std::filesystem;

namespace {

// Checks that material and material-map write what ComputeMaterial makes of the same picture and
// parameters. A test runs the command first and then calls ExpectSet, which computes the maps
// again from input_ and compares them with the files on disk. The parameters say what is in the
// maps, the export settings which files exist, their names and their bit depth. Refusals are told
// by exit code 2 for bad usage and 1 for files that cannot be read or written.
class MaterialCliTest : public TCliFixture {
 protected:
  void SetUp() override {
    TCliFixture::SetUp();
    MakeInput(40, 30, "in.bmp");
  }
  // Returns void because the ASSERT macros need it. A failed one leaves only this function, and
  // the calling test goes on.
  void ExpectSet(const std::string& prefix, const TMaterialParams& p, const TMaterialExport& e) {
    TMaterialMaps maps;
    ASSERT_TRUE(ComputeMaterial(input_, p, maps));
    const auto names = MaterialFileNames(Path(prefix), e, p.Normal.Convention);
    for (int i = 0; i < kMaterialMapCount; ++i) {
      const std::string& name = names[size_t(i)];
      // An empty name means that the export leaves this map out.
      if (name.empty()) continue;
      ASSERT_TRUE(fs::exists(name)) << name;
      const auto map = TMaterialMap(i);
      // Height has a bit depth of its own, separate from the other maps.
      const int bits = map == TMaterialMap::Height ? e.HeightBitDepth : e.BitDepth;
      // Pictures are compared in 8 bits. Base colour is compared whatever the depth asked for,
      // other maps only when written with 8 bits; a 16-bit height is handled after the loop.
      if (map == TMaterialMap::BaseColor || bits == 8) {
        TDIB read;
        ASSERT_TRUE(LoadPicture(name, read));
        EXPECT_TRUE(Same(read, MaterialMapPicture(maps, map))) << name;
      }
    }
    // Read back as a 16-bit plane and compared exactly, because an 8-bit picture would lose the
    // low byte.
    if (e.HeightBitDepth == 16) {
      TPlane16 height;
      std::string error;
      ASSERT_TRUE(LoadHeightPng(names[size_t(TMaterialMap::Height)], height, error)) << error;
      EXPECT_EQ(height, maps.Height);
    }
  }
};

TEST_F(MaterialCliTest, WritesTheSetOfTheWindowsDefaults) {
  std::string out;
  ASSERT_EQ(Run("material " + Path("in.bmp") + " " + Path("wall"), &out), 0);
  for (const char* suffix : {"_BaseColor", "_Height", "_Normal", "_Roughness", "_AO"})
    EXPECT_NE(out.find(Path("wall") + suffix + ".png"), std::string::npos) << out;
  // The packed file appears only when asked for with --packed-orm, as the next test does.
  EXPECT_FALSE(fs::exists(Path("wall_ORM.png")));
  ExpectSet("wall", TMaterialParams(), TMaterialExport());
  // One map as a picture, as the window's OK makes it.
  ASSERT_EQ(Run("material-map --map ao --ao-spread 4 " + Path("in.bmp") + " " + Path("ao.bmp")), 0);
  // Only the spread differs from the defaults, just as in the command.
  TMaterialParams p;
  p.Occlusion.Spread = 4;
  TMaterialMaps maps;
  ASSERT_TRUE(ComputeMaterial(input_, p, maps));
  EXPECT_TRUE(Same(Load("ao.bmp"), MaterialMapPicture(maps, TMaterialMap::Occlusion)));
  // Every slider's default is the parameter's, and a position the slider
  // can take (on its step grid from the minimum).
  TMaterialParams defaults;
  // The slider's number is its distance from the start of the table, so s must stay a reference:
  // the address of a copy would give a meaningless index.
  for (const TSliderSpec& s : kMaterialSliders) {
    EXPECT_EQ(MaterialSliderValue(defaults, TMaterialSlider(&s - kMaterialSliders.data())), s.Default) << s.Option;
    // With a minimum of 10 and a step of 5, for example, 25 would pass and 27 would not.
    EXPECT_EQ((s.Default - s.Min) % s.Step, 0) << s.Option;
  }
}

TEST_F(MaterialCliTest, OptionsReachEveryMap) {
  ASSERT_EQ(Run("material --shading-size 40 --height-medium 30 --height-invert 1 --normal-kernel sobel "
                "--normal-strength 400 --normal-convention directx --ao-spread 8 --roughness-level 20 "
                "--roughness-invert 1 --delight 50 --metallic 100 --packed-orm 1 --names unreal --bit-depth 8 "
                "--height-bit-depth 8 " +
                Path("in.bmp") + " " + Path("m")),
            0);
  // Repeats the options of the command field by field. The normal convention matters twice, for
  // the map's contents and for its file name.
  TMaterialParams p;
  p.ShadingSize = 40, p.Height.Medium = 30, p.Height.Invert = true;
  p.Normal.Kernel = TNormalKernel::Sobel, p.Normal.Strength = 400, p.Normal.Convention = TNormalConvention::DirectX;
  p.Occlusion.Spread = 8, p.Roughness.Level = 20, p.Roughness.Invert = true, p.Delight.Amount = 50;
  p.Metallic = 100;
  TMaterialExport e;
  e.Names = TMaterialNames::Unreal, e.Packed = true, e.HeightBitDepth = 8;
  ExpectSet("m", p, e);
  EXPECT_TRUE(fs::exists(Path("m_ORM.png")));
  // Blue is the third byte of a pixel, so the shift by 16 leaves it alone; --metallic 100 must
  // come out as the full 255.
  EXPECT_EQ(Load("m_ORM.png").GetPixel(3, 3) >> 16, 255u);  // blue: metallic

  // Here the names are the subject, each map having its own suffix in this scheme; the contents
  // are not compared.
  ASSERT_EQ(Run("material --names polyhaven --bit-depth 16 " + Path("in.bmp") + " " + Path("p")), 0);
  for (const char* name : {"p_diff.png", "p_disp.png", "p_nor_gl.png", "p_rough.png", "p_ao.png"})
    EXPECT_TRUE(fs::exists(Path(name))) << name;
}

TEST_F(MaterialCliTest, Refusals) {
  const std::string in = Path("in.bmp");
  std::string err;
  const struct {
    const char *Arguments, *Option;
  } bad[] = {{"--map albedo", "map"},
             {"--normal-kernel prewitt", "normal-kernel"},
             {"--bit-depth 12", "bit-depth"},
             {"--names blender", "names"},
             {"--normal-strength 0", "normal-strength"},
             {"--shading-size 51", "shading-size"},
             {"--height-invert 2", "height-invert"}};
  for (const auto& b : bad) {
    // --map belongs to material-map, the other options to material. Wrapping the literal in a
    // string compares the text, where two char pointers would compare addresses.
    const std::string command = b.Option == std::string("map") ? "material-map " : "material ";
    EXPECT_EQ(Run(command + b.Arguments + " " + in + " " + Path("x.bmp"), nullptr, &err), 2) << b.Arguments;
    EXPECT_NE(err.find(b.Option), std::string::npos) << err;
  }
  // An empty prefix and one that ends in a slash leave no name to put the suffixes on, so both
  // count as bad usage.
  EXPECT_EQ(Run("material " + in + " ''", nullptr, &err), 2);
  EXPECT_EQ(Run("material " + in + " " + Path("folder/"), nullptr, &err), 2);
  EXPECT_EQ(Run("material " + Path("missing.bmp") + " " + Path("x"), nullptr, &err), 1);
  EXPECT_NE(err.find("could not be opened"), std::string::npos) << err;
  // The input can be read this time and the failure comes from the output folder, which does not
  // exist.
  EXPECT_EQ(Run("material " + in + " " + Path("no/such/folder/x"), nullptr, &err), 1);
  EXPECT_NE(err.find("could not be written"), std::string::npos) << err;
  // Map files are named by the prefix, an underscore and the map, so a name starting with "x_"
  // would be left over from the run with the missing input.
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().rfind("x_", 0), std::string::npos) << entry.path();
}

}  // namespace
