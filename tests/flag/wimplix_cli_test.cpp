// wimplix-cli render, run as a program: found beside this test in the build
// tree (skipped when it has not been built).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "flag/gif_export.h"
#include "image/files.h"

namespace fs = std::filesystem;

namespace {

// Works from where the running test binary lies, so the current folder does not matter. A test at
// build/tests/flag_tests goes up two folders to build and then down to build/src/cli/wimplix-cli.
// An empty path means that the link could not be read or nothing is there; SetUp turns that into a
// skip.
fs::path CliPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path cli = self.parent_path().parent_path() / "src" / "cli" / "wimplix-cli";
  return fs::exists(cli) ? cli : fs::path();
}

// status keeps -1 for a run that did not end by a normal exit, so a crash can't be mistaken for
// exit code 1 or 2.
struct TResult {
  int status = -1;
  std::string err;
};

class WimplixCli : public ::testing::Test {
 protected:
  void SetUp() override {
    cli_ = CliPath();
    if (cli_.empty()) GTEST_SKIP() << "wimplix-cli is not built";
    std::string t = (fs::temp_directory_path() / "wimplixcliXXXXXX").string();
    // mkdtemp writes the final name over the XXXXXX in place, so it needs the writable buffer of a
    // string that lives until dir_ has copied the result.
    dir_ = mkdtemp(t.data());
    TDIB pic(120, 80, 24);
    // The largest values are 119 * 2 = 238 and 79 * 3 = 237, so both gradients stay within a byte
    // and don't wrap.
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x) pic.SetPixel(x, y, RGB(x * 2, y * 3, 100));
    ASSERT_TRUE(SavePicture((dir_ / "flag.bmp").string(), pic));
  }
  void TearDown() override {
    std::error_code ec;
    // TearDown also runs after a skip in SetUp, and then dir_ was never set. The error_code
    // overload keeps a failed removal from throwing.
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // Runs wimplix-cli with arguments that are our own fixed strings and paths.
  TResult Run(const std::string& args) {
    const fs::path errFile = dir_ / "stderr.txt";
    // The line goes through the shell, so args must already be quoted where needed. Each run
    // overwrites stderr.txt, which leaves r.err with the messages of this run alone.
    const int rc =
        std::system(("'" + cli_.string() + "' " + args + " 2>'" + errFile.string() + "' >/dev/null").c_str());
    TResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream in(errFile);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
  }
  // The quotes are for the shell in Run. An empty name gives the folder itself with a trailing
  // slash, which the usage test relies on for its "is a folder" case.
  std::string P(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }

  fs::path cli_, dir_;
};

}  // namespace

TEST_F(WimplixCli, RendersTheGifAndDumpsFrames) {
  const TResult r =
      Run("render --frames 3 --bits 4 --distance 20 --display-width 64 --display-height 40 "
          "--dump-frames " +
          P("dump") + " " + P("flag.bmp") + " " + P("out.gif"));
  ASSERT_EQ(r.status, 0) << r.err;
  TDIB first;
  ASSERT_TRUE(LoadPicture((dir_ / "out.gif").string(), first));
  EXPECT_EQ(first.Width(), 64);
  EXPECT_EQ(first.Height(), 40);
  for (int i = 1; i <= 3; ++i) {
    // Dumped files are numbered from 1 with two digits, frame01.bmp to frame03.bmp here, and each
    // frame has a mask of the same number.
    char frame[32], mask[32];
    std::snprintf(frame, sizeof frame, "frame%02d.bmp", i);
    std::snprintf(mask, sizeof mask, "mask%02d.bmp", i);
    TDIB f, m;
    ASSERT_TRUE(LoadPicture((dir_ / "dump" / frame).string(), f)) << frame;
    EXPECT_EQ(f.Width(), 64);
    ASSERT_TRUE(LoadPicture((dir_ / "dump" / mask).string(), m)) << mask;
    // Distance 20 leaves an outside border: the mask is white there.
    EXPECT_EQ(m.GetPixel(0, 0), RGB(255, 255, 255));
    // (32, 20) is the centre of the 64 x 40 frame and lies on the flag, where the mask is black.
    EXPECT_EQ(m.GetPixel(32, 20), RGB(0, 0, 0));
  }
  // Three frames were asked for, so a fourth file would mean the dump ran past the count.
  EXPECT_FALSE(fs::exists(dir_ / "dump" / "frame04.bmp"));
}

TEST_F(WimplixCli, UsageErrorsAndFailures) {
  // A good input and output pair, so that in the cases using it the option is the one thing that
  // can fail.
  const std::string io = P("flag.bmp") + " " + P("out.gif");
  ASSERT_EQ(::mkfifo((dir_ / "fifo.bmp").c_str(), 0644), 0);  // would block a reader
  ASSERT_EQ(::mkfifo((dir_ / "fifo.gif").c_str(), 0644), 0);
  // Status 2 stands for a command line that is refused, status 1 for a run that fails on its
  // files. The numeric cases sit one step outside the range, such as 41 for 1..40 and 15 for
  // 16..200, so a limit that is off by one shows up.
  const struct {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {"render --frames 41 " + io, 2, "--frames must lie in 1..40"},
      {"render --display-width 321 " + io, 2, "--display-width must lie in 16..320"},
      {"render --display-height 15 " + io, 2, "--display-height must lie in 16..200"},
      {"render --bits 2 " + io, 2, "--bits must lie in 3..8"},
      {"render --background-color red " + io, 2, "#RRGGBB"},
      {"render " + P("flag.bmp"), 2, "render takes 2 arguments"},
      {"render " + P("missing.bmp") + " " + P("out.gif"), 1, "missing.bmp"},
      {"render " + P("flag.bmp") + " " + P("no/out.gif"), 1, "No such file or directory"},
      {"render " + P("flag.bmp") + " ''", 2, "OUTPUT.gif is empty"},
      {"render " + P("flag.bmp") + " " + P(""), 2, "is a folder, not a file name"},
      {"render --frames ' 5' " + io, 2, "--frames: \" 5\" is not an integer"},
      {"render --frames +5 " + io, 2, "--frames: \"+5\" is not an integer"},
      {"render " + P("fifo.bmp") + " " + P("out.gif"), 1, "Not a regular file"},
      {"render " + P("flag.bmp") + " " + P("fifo.gif"), 1, "Not a regular file"},
  };
  for (const auto& c : cases) {
    const TResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
  }
  // Checked once after the whole table: no failing run may leave an output behind, and the FIFO
  // must not have been replaced by a regular file.
  EXPECT_FALSE(fs::exists(dir_ / "out.gif"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo.gif"));
}

// A GIF saved through a link replaces the file the link names and keeps its
// permission bits.
TEST_F(WimplixCli, SavesThroughALinkKeepingTheMode) {
  {
    std::ofstream(dir_ / "private.gif") << "old";
  }
  // Mode 0600 differs from what a new file gets under the usual umask (0644), so a save that
  // creates a fresh file without copying the mode is noticed.
  fs::permissions(dir_ / "private.gif", fs::perms::owner_read | fs::perms::owner_write);
  // A relative target is resolved from the link's own folder, so this names dir_/private.gif
  // whatever the current folder is.
  fs::create_symlink("private.gif", dir_ / "link.gif");
  const TResult r = Run("render --frames 2 " + P("flag.bmp") + " " + P("link.gif"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.gif"));
  EXPECT_EQ(fs::status(dir_ / "private.gif").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // The link and the mode would also survive if nothing had been written; the content shows that
  // "old" was really replaced.
  EXPECT_EQ(FormatFromContent((dir_ / "private.gif").string()), TImageFormat::Gif);
}

// Every format Tessly reads is read ("p.jpeg" too); a file no reader takes
// fails and nothing is written.
TEST_F(WimplixCli, ReadsWhatTesslyReads) {
  TDIB pic(20, 20, 24);
  pic.Fill(RGB(1, 2, 3));
  ASSERT_TRUE(SavePicture((dir_ / "p.jpg").string(), pic));
  // The same bytes under the longer extension, so the name is all that differs from the run
  // before.
  fs::copy_file(dir_ / "p.jpg", dir_ / "p.jpeg");
  ASSERT_TRUE(SavePicture((dir_ / "p.png").string(), pic));
  EXPECT_EQ(Run("render " + P("p.jpg") + " " + P("a.gif")).status, 0);
  EXPECT_EQ(Run("render " + P("p.jpeg") + " " + P("b.gif")).status, 0);
  EXPECT_EQ(Run("render " + P("p.png") + " " + P("c.gif")).status, 0);
  // The name promises a bitmap but the content is plain text, so the failure has to come from
  // reading the file.
  std::ofstream(dir_ / "notes.bmp") << "not a picture";
  EXPECT_EQ(Run("render " + P("notes.bmp") + " " + P("d.gif")).status, 1);
  EXPECT_FALSE(fs::exists(dir_ / "d.gif"));
}

// The text overlay exists only in builds with Qt; the help tells.
TEST_F(WimplixCli, TextIsDrawnOntoThePictureBeforeItWaves) {
  const fs::path help = dir_ / "help.txt";
  std::system(("'" + cli_.string() + "' help render >'" + help.string() + "' 2>&1").c_str());
  std::ifstream in(help);
  const std::string options(std::istreambuf_iterator<char>(in), {});
  if (options.find("--text") == std::string::npos) GTEST_SKIP() << "wimplix-cli is built without text";

  // Ends with --dump-frames, so the dump folder must be the next argument appended.
  const std::string common = "render --frames 1 --display-width 64 --display-height 40 --dump-frames ";
  TResult r = Run(common + P("plain") + " " + P("flag.bmp") + " " + P("plain.gif"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The colour is quoted because the shell takes an unquoted # at the start of a word as a comment
  // and would drop the rest of the line.
  r = Run(common + P("text") + " --text Hi --font-color '#FFFFFF' " + P("flag.bmp") + " " + P("text.gif"));
  ASSERT_EQ(r.status, 0) << r.err;
  TDIB plain, text;
  ASSERT_TRUE(LoadPicture((dir_ / "plain" / "frame01.bmp").string(), plain));
  ASSERT_TRUE(LoadPicture((dir_ / "text" / "frame01.bmp").string(), text));
  // Both runs share the picture and the settings, so a difference in the first frame can come from
  // the text alone.
  EXPECT_NE(plain.SaveToBytes(), text.SaveToBytes());

  r = Run("render --text Hi --font-color white " + P("flag.bmp") + " " + P("bad.gif"));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("#RRGGBB"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "bad.gif"));
}
