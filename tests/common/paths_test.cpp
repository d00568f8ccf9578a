// Where the programs find their data, their portable settings and an
// installation's desktop entry, all from the executable's folder.
#include "common/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "tessly-paths-XXXXXX").string();
    root_ = ::mkdtemp(templ.data());
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string Make(const std::string& relative, bool file = false) {
    const fs::path p = root_ / relative;
    fs::create_directories(file ? p.parent_path() : p);
    if (file) std::ofstream(p) << "x";
    return p.string();
  }
  fs::path root_;
};

}  // namespace

TEST_F(Paths, DataFolderBesideBinOrAboveTheBuildTreesPrograms) {
  // Installed: P/bin -> P/share/tessly.
  const std::string bin = Make("usr/bin");
  EXPECT_EQ(DataFolder(bin), "");
  const std::string share = Make("usr/share/tessly");
  EXPECT_EQ(DataFolder(bin), share);
  EXPECT_EQ(DataFolder(bin + "/"), share);
  // Build tree: build/src/cli and build/tests/<area> -> build/share/tessly.
  const std::string built = Make("build/share/tessly");
  EXPECT_EQ(DataFolder(Make("build/src/cli")), built);
  EXPECT_EQ(DataFolder(Make("build/tests/tools/seamless")), built);
  // No further up than three levels, and a plain file is no data folder.
  Make("deep/share/tessly");
  EXPECT_EQ(DataFolder(Make("deep/a/b/c/d")), "");
  EXPECT_EQ(DataFolder(root_.string() + "/deep/a/b/c"), root_.string() + "/deep/share/tessly");
  Make("flat/share/tessly", true);
  EXPECT_EQ(DataFolder(Make("flat/bin")), "");
  EXPECT_EQ(DataFolder(""), "");
}

TEST_F(Paths, TheBuildTreeFindsTheStagedAssets) {
  // This test runs from the build tree, which stages assets/ in share/tessly.
  const std::string logo = DataFile("logotx.png");
  ASSERT_FALSE(logo.empty()) << "no data folder above " << ExecutableFolder();
  EXPECT_EQ(fs::path(logo).parent_path(), fs::path(DataFolder()));
  EXPECT_EQ(fs::file_size(logo), fs::file_size(TESSLY_ASSETS_DIR "/logotx.png"));
  EXPECT_EQ(DataFile("no-such-file.png"), "");
  EXPECT_EQ(DataFile(""), "");
}

TEST_F(Paths, PortableModeAndInstalledDesktopEntry) {
  const std::string bin = Make("app/bin");
  EXPECT_EQ(PortableSettingsFolder(bin), "");
  Make("app/bin/portable", true);
  EXPECT_EQ(PortableSettingsFolder(bin), bin + "/settings");
  EXPECT_EQ(PortableSettingsFolder(""), "");

  EXPECT_EQ(InstalledDesktopEntry("org.tarnim.Wimplix", bin), "");
  Make("app/share/applications/org.tarnim.Wimplix.desktop");  // a folder is no entry
  EXPECT_EQ(InstalledDesktopEntry("org.tarnim.Wimplix", bin), "");
  fs::remove(root_ / "app/share/applications/org.tarnim.Wimplix.desktop");
  const std::string entry = Make("app/share/applications/org.tarnim.Wimplix.desktop", true);
  EXPECT_EQ(InstalledDesktopEntry("org.tarnim.Wimplix", bin), entry);
  EXPECT_EQ(InstalledDesktopEntry("org.tarnim.Tessly", bin), "");
}
