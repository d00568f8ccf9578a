#pragma once
// A folder of its own for each command-line test, and the built tessly-cli
// run on files in it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "image/files.h"

class TCliFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "tessly-cli-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // input_ (width x height, a colour ramp), saved as `name` in the folder.
  void MakeInput(int width, int height, const std::string& name) {
    input_ = TDIB(width, height, 24);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) input_.SetPixel(x, y, RGB(x * 5, y * 6, (x * y) & 255));
    Save(name, input_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Runs tessly-cli with the arguments; its stdout and stderr into out, err.
  int Run(const std::string& arguments, std::string* out = nullptr, std::string* err = nullptr) const {
    const std::string command = std::string("'") + TESSLY_CLI + "' " + arguments + " >'" +
                                Path("stdout.txt") + "' 2>'" + Path("stderr.txt") + "'";
    const int status = std::system(command.c_str());
    if (out) *out = Read(Path("stdout.txt"));
    if (err) *err = Read(Path("stderr.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Save(const std::string& name, const TDIB& picture) const {
    ASSERT_TRUE(SavePicture(Path(name), picture));
  }
  TDIB Load(const std::string& name) const {
    TDIB d;
    EXPECT_TRUE(LoadPicture(Path(name), d)) << name;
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
