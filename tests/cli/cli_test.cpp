// Runs the built tessly-cli and checks its exit codes, messages and files.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "common/version.h"
#include "image/files.h"

namespace fs = std::filesystem;

namespace {

// Code keeps -1 when the run gave no normal exit status, so it can match none of the codes 0, 1
// and 2 that the tests expect.
struct TRun {
  int Code = -1;
  std::string Out, Err;
};

// Makes s one word for the shell. A single quote inside ends the quoted part, adds an escaped
// quote and opens a new part: it's becomes 'it'\''s'. An empty string becomes '', which still
// counts as an argument.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// gtest builds a new fixture object for each test, so each has a folder of its own and names such
// as d or out.png can recur without clashing.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place and returns the same buffer, so the template has to be a
    // writable string; dir_ takes its copy before templ goes away.
    std::string templ = (fs::temp_directory_path() / "tessly-cli-XXXXXX").string();
    dir_ = ::mkdtemp(templ.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The arguments go to the shell as they are, which splits them at spaces, so callers must pass
  // paths through Quote. std::system waits for the command, so both files are complete when read.
  // The next run overwrites them, but each TRun holds its own copy of the text.
  TRun Run(const std::string& arguments) const {
    const std::string out = Path("stdout.txt"), err = Path("stderr.txt");
    const std::string command = Quote(TESSLY_CLI) + " " + arguments + " >" + Quote(out) + " 2>" + Quote(err);
    const int status = std::system(command.c_str());
    TRun r;
    r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    return r;
  }
  // Copies the whole stream buffer, line ends included, so that messages can be compared exactly.
  // A file that cannot be opened gives an empty string.
  static std::string Slurp(const std::string& name) {
    std::ifstream in(name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

// A name as the manual page writes it: hyphens escaped.
std::string RoffText(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// Compares three bytes per pixel, so both pictures must have 24 bits. Only the Width() * 3 bytes
// of pixels in a row count, not any padding after them.
bool SamePixels(const TDIB& a, const TDIB& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ConstScanLine(y), b.ConstScanLine(y), size_t(a.Width()) * 3) != 0) return false;
  return true;
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  // No test creates a file named a, so exit code 2 instead of the 1 for unreadable input shows
  // that the arguments are judged before the input is opened. The empty first case runs the
  // program without arguments.
  const char* cases[] = {"",
                         "no-such-command",
                         "convert",
                         "convert only-one",
                         "convert a b c",
                         "convert a b --quality 0",
                         "convert a b --quality 101",
                         "convert a b --quality 7x",
                         "convert a b --quality",
                         "convert a b --no-such-option 1",
                         "help no-such-command",
                         "info",
                         // one form of integers: optional "-", digits
                         "convert a b --quality ' 50'",
                         "convert a b --quality +50",
                         "convert a b --quality '50 '",
                         "convert a b --quality 0x32",
                         "convert a b --quality 5e1",
                         "convert a b --quality -",
                         // an output name is a file name
                         "convert a ''",
                         "convert a /tmp/",
                         "convert a /tmp",
                         "convert a /tmp/.."};
  for (const char* args : cases) {
    const TRun r = Run(args);
    EXPECT_EQ(r.Code, 2) << args;
    EXPECT_NE(r.Err.find("usage"), std::string::npos) << args << ": " << r.Err;
  }
}

// Extra arguments to list and help are named as theirs.
TEST_F(CliTest, ListAndHelpRefuseExtraArguments) {
  // The count in the message leaves out the command itself: "help convert extra" has two
  // arguments, "list extra" has one.
  TRun r = Run("help convert extra");
  EXPECT_EQ(r.Code, 2);
  EXPECT_NE(r.Err.find("help takes one command name, got 2 arguments"), std::string::npos) << r.Err;
  r = Run("list extra");
  EXPECT_EQ(r.Code, 2);
  EXPECT_NE(r.Err.find("list takes no arguments, got 1"), std::string::npos) << r.Err;
}

TEST_F(CliTest, NumbersInTheirOneFormAreAccepted) {
  ASSERT_EQ(Run("demo " + Quote(Path("d"))).Code, 0);
  // A leading zero is accepted, and 1 and 100 are the ends of the range; their neighbours 0 and
  // 101 are among the usage errors above.
  for (const char* q : {"050", "1", "100"})
    EXPECT_EQ(Run(std::string("convert --quality ") + q + " " + Quote(Path("d/sample.bmp")) + " " +
                  Quote(Path("q.jpg")))
                  .Code,
              0)
        << q;
}

TEST_F(CliTest, ListAndHelp) {
  TRun r = Run("list");
  EXPECT_EQ(r.Code, 0);
  for (const char* name : {"convert", "info", "demo", "help", "list"})
    EXPECT_NE(r.Out.find(name), std::string::npos) << name;
  r = Run("help convert");
  EXPECT_EQ(r.Code, 0);
  EXPECT_NE(r.Out.find("--quality"), std::string::npos);
  EXPECT_NE(r.Out.find("1..100, default 75"), std::string::npos);
}

TEST_F(CliTest, ManualPageListsEveryCommandAndOptionThatHelpShows) {
  const TRun man = Run("--man");
  ASSERT_EQ(man.Code, 0);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(man.Out.rfind(".TH TESSLY-CLI 1 ", 0), 0u);
  std::istringstream list(Run("list").Out);
  int commands = 0;
  for (std::string line; std::getline(list, line);) {
    // The name is the first word of the line. Without a space, find returns npos and substr takes
    // the whole line.
    const std::string name = line.substr(0, line.find(' '));
    ++commands;
    // The line end in the pattern keeps a name from matching the start of a longer one.
    EXPECT_NE(man.Out.find(".SS " + RoffText(name) + "\n"), std::string::npos) << name;
    // These two need their heading in the page, but their options are not compared.
    if (name == "help" || name == "list") continue;
    // Every option line of help ("  --name  ...") is an entry of the page.
    std::istringstream help(Run("help " + name).Out);
    for (std::string option; std::getline(help, option);)
      if (option.rfind("  --", 0) == 0) {
        // Skips two spaces and two hyphens, then reads up to the next space: in "  --quality N"
        // the name starts at 4 and the space is at 11, so 7 characters are taken.
        const std::string optionName = option.substr(4, option.find(' ', 4) - 4);
        EXPECT_NE(man.Out.find("\\fB\\-\\-" + RoffText(optionName) + "\\fR"), std::string::npos)
            << name << " --" << optionName;
      }
  }
  // With an empty list the loop would check nothing and the test would pass.
  EXPECT_GE(commands, 5);
}

TEST_F(CliTest, VersionAndHelpSwitches) {
  const TRun version = Run("--version");
  EXPECT_EQ(version.Code, 0);
  EXPECT_EQ(version.Out.rfind(std::string("tessly-cli ") + kTesslyVersion + "\n", 0), 0u) << version.Out;
  const TRun help = Run("--help");
  EXPECT_EQ(help.Code, 0);
  EXPECT_NE(help.Out.find("usage: tessly-cli COMMAND"), std::string::npos);
  EXPECT_EQ(Run("--version extra").Code, 2);
}

// The message, then the loader's reason; no source blocks, none is written.
TEST_F(CliTest, UnreadableInputFailsWithTheMessageAndTheReason) {
  ASSERT_EQ(::mkfifo(Path("fifo.bmp").c_str(), 0644), 0);  // a reader would wait for a writer
  fs::create_directory(Path("folder.png"));
  // The length is passed explicitly because the data contains zero bytes, where writing it as a C
  // string would stop.
  std::ofstream(Path("huge.png"), std::ios::binary)
      .write("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\xff\xff\0\0\xff\xff\x08\x02\0\0\0\x39\x67\x4e\x07", 33);
  std::ofstream(Path("text.gif")) << "hello, world";
  std::ofstream(Path("wall.tga")) << "tga";
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"missing.png", "No such file or directory"},
               {"fifo.bmp", "Not a regular file"},
               {"folder.png", "Is a directory"},
               {"huge.png", "The picture is too large (65535 x 65535)"},
               {"text.gif", "Data is not in GIF format"},
               {"wall.tga", "Unknown picture format"}};
  for (const auto& c : cases)
    for (const char* command : {"info ", "convert "}) {
      const std::string name = Path(c.name);
      std::string args = command + Quote(name);
      // convert needs an output name as well; without one it would end as a usage error with code
      // 2 and never reach the input.
      if (command[0] == 'c') args += " " + Quote(Path("out.png"));
      const TRun r = Run(args);
      EXPECT_EQ(r.Code, 1) << args;
      // Equality, not a search: anything more on stderr, such as a usage text, fails the test.
      EXPECT_EQ(r.Err, name + " could not be opened.\n" + c.reason + "\n") << args;
    }
  EXPECT_FALSE(fs::exists(Path("out.png")));
}

// A target that is not a regular file is refused and stays; a link is
// written through and its file keeps its mode.
TEST_F(CliTest, SpecialTargetsAreRefusedLinksWrittenThrough) {
  ASSERT_EQ(Run("demo " + Quote(Path("d"))).Code, 0);
  const std::string in = Quote(Path("d/sample.bmp"));
  ASSERT_EQ(::mkfifo(Path("fifo.bmp").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, Path("socket.png").c_str(), sizeof a.sun_path - 1);
  // bind creates the socket's file in the folder, and closing the descriptor leaves it there as a
  // target.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(sock);
  std::vector<std::pair<std::string, fs::file_type>> targets = {{"fifo.bmp", fs::file_type::fifo},
                                                                {"socket.png", fs::file_type::socket}};
  // Creating a device node takes privileges and may fail even for root, so this case joins the
  // list only when mknod succeeds.
  if (::geteuid() == 0 && ::mknod(Path("null.bmp").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    targets.push_back({"null.bmp", fs::file_type::character});
  for (const auto& [name, type] : targets) {
    const TRun r = Run("convert " + in + " " + Quote(Path(name)));
    EXPECT_EQ(r.Code, 1) << name;
    EXPECT_NE(r.Err.find("Not a regular file"), std::string::npos) << name << ": " << r.Err;
    // symlink_status looks at the entry itself; an unchanged type shows that it was not replaced
    // by a picture.
    EXPECT_EQ(fs::symlink_status(Path(name)).type(), type) << name;
  }
  std::ofstream(Path("private.png")) << "old";
  fs::permissions(Path("private.png"), fs::perms::owner_read | fs::perms::owner_write);
  // The relative target is resolved from the link's own folder, so it means the file beside it.
  fs::create_symlink("private.png", Path("link.png"));
  ASSERT_EQ(Run("convert " + in + " " + Quote(Path("link.png"))).Code, 0);
  EXPECT_TRUE(fs::is_symlink(Path("link.png")));
  EXPECT_EQ(fs::status(Path("private.png")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // The file held the text "old" before, so PNG content proves that the data went through the
  // link.
  EXPECT_EQ(FormatFromContent(Path("private.png")), TImageFormat::Png);
}

TEST_F(CliTest, DemoWritesReadablePictures) {
  const std::string out = Path("demo");
  const TRun r = Run("demo " + Quote(out));
  ASSERT_EQ(r.Code, 0) << r.Err;
  int pictures = 0;
  // Every entry must load, so demo may leave nothing but readable pictures in its folder.
  for (const auto& entry : fs::directory_iterator(out)) {
    TDIB picture;
    EXPECT_TRUE(LoadPicture(entry.path().string(), picture)) << entry.path();
    ++pictures;
  }
  EXPECT_GE(pictures, 3);
  TDIB png, bmp;
  ASSERT_TRUE(LoadPicture(out + "/sample.png", png));
  ASSERT_TRUE(LoadPicture(out + "/sample.bmp", bmp));
  // PNG and BMP must agree exactly; the JPEG is lossy, so only its size and format are checked.
  EXPECT_TRUE(SamePixels(png, bmp));
  const TRun info = Run("info " + Quote(out + "/sample.jpg"));
  EXPECT_EQ(info.Code, 0);
  EXPECT_NE(info.Out.find("256 x 256, JPEG"), std::string::npos) << info.Out;
}

TEST_F(CliTest, ConvertHonoursQualityAndExtension) {
  ASSERT_EQ(Run("demo " + Quote(Path("d"))).Code, 0);
  const std::string in = Quote(Path("d/sample.png"));
  ASSERT_EQ(Run("convert --quality 5 " + in + " " + Quote(Path("low.jpg"))).Code, 0);
  // An option may stand before or between the names, with its value after a space or an equals
  // sign.
  ASSERT_EQ(Run("convert " + in + " --quality=100 " + Quote(Path("high.jpeg"))).Code, 0);
  EXPECT_LT(fs::file_size(Path("low.jpg")), fs::file_size(Path("high.jpeg")));
  ASSERT_EQ(Run("convert " + in + " " + Quote(Path("wall.tga"))).Code, 0);
  // An extension that convert does not write is kept and .bmp is added to it.
  EXPECT_TRUE(fs::exists(Path("wall.tga.bmp")));
}

// Every corpus file that LoadPicture reads converts to a PNG with the same
// pixels; every other one fails with exit code 1.
TEST_F(CliTest, ConvertRoundTripsTheCorpusToPng) {
  const std::string corpus = TESSLY_CORPUS_DIR;
  std::ifstream manifest(corpus + "/manifest.tsv");
  if (!manifest) GTEST_SKIP() << "no image corpus at " << corpus;
  std::string line;
  int converted = 0, refused = 0;
  std::map<std::string, int> refusedIn;
  while (std::getline(manifest, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::string name = corpus + "/" + line.substr(0, line.find('\t'));
    TDIB direct;
    // Loading the file here decides what the command is expected to do with it.
    const bool readable = LoadPicture(name, direct);
    // Unreadable files fail alike; a few per folder show it.
    const std::string folder = line.substr(0, line.find('/'));
    // The first three unreadable files of a folder are run and the fourth onwards skipped. The
    // count rises only for unreadable files, as && stops at readable ones.
    if (!readable && refusedIn[folder]++ >= 3) continue;
    const std::string out = Path("out.png");
    // Without this, the PNG of the previous file could pass for the output of this one.
    fs::remove(out);
    const TRun r = Run("convert " + Quote(name) + " " + Quote(out));
    if (!readable) {
      EXPECT_EQ(r.Code, 1) << name;
      EXPECT_NE(r.Err.find("could not be opened."), std::string::npos) << name;
      ++refused;
      continue;
    }
    ASSERT_EQ(r.Code, 0) << name << ": " << r.Err;
    TDIB back;
    ASSERT_TRUE(LoadPicture(out, back)) << name;
    EXPECT_TRUE(SamePixels(direct, back)) << name;
    ++converted;
  }
  std::printf("converted %d corpus files to PNG; %d unreadable ones refused as expected\n", converted,
              refused);
  // If the loader refused nearly everything, test and command would still agree; this minimum
  // catches that.
  EXPECT_GT(converted, 400);
}

}  // namespace
