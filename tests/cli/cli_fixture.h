#pragma once
// A temporary folder, a picture saved in it, and tessly-cli run on files
// there: the fixture of the command tests that check a command against the
// core function it calls.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "image/files.h"

class TCliFixture : public ::testing::Test {
 protected:
  // input_ (width x height, a colour ramp) is saved as `inputName` there.
  void MakeFolder(int width, int height, const std::string& inputName) {
    std::string templ = (std::filesystem::temp_directory_path() / "tessly-cli-XXXXXX").string();
    dir_ = ::mkdtemp(templ.data());
    input_ = TDIB(width, height, 24);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) input_.SetPixel(x, y, RGB(x * 5, y * 6, (x * y) & 255));
    ASSERT_TRUE(SavePicture(Path(inputName), input_));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The exit code; stderr's text in *err when asked.
  int Run(const std::string& arguments, std::string* err = nullptr) const {
    const std::string errFile = Path("stderr.txt");
    const std::string command =
        std::string("'") + TESSLY_CLI + "' " + arguments + " >/dev/null 2>'" + errFile + "'";
    const int status = std::system(command.c_str());
    if (err) {
      std::ifstream in(errFile);
      std::stringstream s;
      s << in.rdbuf();
      *err = s.str();
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  TDIB Load(const std::string& name) const {
    TDIB d;
    EXPECT_TRUE(LoadPicture(Path(name), d));
    return d;
  }
  static bool Same(const TDIB& a, const TDIB& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
  }

  std::filesystem::path dir_;
  TDIB input_;
};
