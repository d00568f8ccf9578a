// The written GIFs as other programs read them: ImageMagick's identify,
// gifsicle and Python's Pillow, each skipped when it is not installed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "flag/gif_export.h"

namespace fs = std::filesystem;

namespace {

// Runs a fixed command line (only our own temporary paths are put in it)
// and returns its standard output; status receives the exit code.
std::string RunTool(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool Have(const std::string& tool) {
  int rc = 0;
  RunTool("command -v " + tool + " >/dev/null", &rc);
  return rc == 0;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A Python with Pillow: the one on the PATH, else the system's.
std::string PythonWithPillow() {
  for (const char* py : {"python3", "/usr/bin/python3"}) {
    int rc = 1;
    RunTool(std::string(py) + " -c 'import PIL.Image' >/dev/null", &rc);
    if (rc == 0) return py;
  }
  return {};
}

class GifTools : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "flagtoolsXXXXXX").string();
    dir_ = mkdtemp(t.data());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // 4 frames of 48 x 32 at 3 bits, delay 7, Loops position given; frame 1
  // alone shows the outside of the picture (transparent).
  std::string Write(int loops) {
    TFlagModel m;
    TFlagParams p;
    p.Frames = 4;
    p.Frequency = 0;
    p.Amplitude = 100;
    p.Distance = -10;
    p.GifBits = 3;
    p.GifDelay = 7;
    p.GifLoops = loops;
    m.SetParams(p);
    m.SetDisplaySize(48, 32);
    TDIB pic(48, 32, 24);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 48; ++x) pic.SetPixel(x, y, RGB(x * 5, y * 7, 90));
    m.SetPicture(pic);
    const std::string file = (dir_ / ("flag" + std::to_string(loops) + ".gif")).string();
    std::string error;
    EXPECT_TRUE(ExportGif(m, file, &error)) << error;
    return file;
  }

  fs::path dir_;
};

}  // namespace

TEST_F(GifTools, Gifsicle) {
  if (!Have("gifsicle")) GTEST_SKIP() << "gifsicle is not installed";
  int rc = 1;
  const std::string info = RunTool("gifsicle --info '" + Write(52) + "'", &rc);
  ASSERT_EQ(rc, 0) << info;
  EXPECT_NE(info.find("4 images"), std::string::npos) << info;
  EXPECT_NE(info.find("logical screen 48x32"), std::string::npos) << info;
  EXPECT_NE(info.find("global color table [8]"), std::string::npos) << info;
  EXPECT_NE(info.find("loop count 70"), std::string::npos) << info;
  EXPECT_EQ(Count(info, "disposal background delay 0.07s"), 4) << info;
  EXPECT_EQ(Count(info, "transparent 7"), 1) << info;
  EXPECT_NE(info.find("+ image #1 48x32 transparent 7"), std::string::npos) << info;

  const std::string endless = RunTool("gifsicle --info '" + Write(101) + "'");
  EXPECT_NE(endless.find("loop forever"), std::string::npos) << endless;
}

TEST_F(GifTools, ImageMagickIdentify) {
  if (!Have("identify")) GTEST_SKIP() << "ImageMagick's identify is not installed";
  int rc = 1;
  const std::string file = Write(0);
  const std::string frames = RunTool("identify -format '%w %h %T %D %A|' '" + file + "'", &rc);
  ASSERT_EQ(rc, 0) << frames;
  // Only frame 1 has a transparent colour, so only it reads with alpha.
  EXPECT_EQ(
      frames,
      "48 32 7 Background False|48 32 7 Background True|48 32 7 Background False|48 32 7 Background False|");
  const std::string verbose = RunTool("identify -verbose '" + file + "'");
  EXPECT_EQ(Count(verbose, "Iterations: 0"), 4) << verbose;  // endless
}

TEST_F(GifTools, Pillow) {
  const std::string py = PythonWithPillow();
  if (py.empty()) GTEST_SKIP() << "Python with Pillow is not installed";
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "im = Image.open(sys.argv[1])\n"
      "print(im.n_frames, im.size[0], im.size[1], im.info.get('loop'))\n"
      "for i in range(im.n_frames):\n"
      "    im.seek(i)\n"
      "    t = getattr(im, '_frame_transparency', im.info.get('transparency'))\n"
      "    print(i, im.info.get('duration'), im.disposal_method, t)\n";
  const fs::path scriptFile = dir_ / "read.py";
  {
    FILE* f = fopen(scriptFile.c_str(), "w");
    ASSERT_TRUE(f);
    fputs(script.c_str(), f);
    fclose(f);
  }
  int rc = 1;
  const std::string out = RunTool(py + " '" + scriptFile.string() + "' '" + Write(96) + "'", &rc);
  ASSERT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "4 48 32 600\n0 70 2 None\n1 70 2 7\n2 70 2 None\n3 70 2 None\n");
}
