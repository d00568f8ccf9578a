/*
 * Checks atomic writing and guarded reading against real files in a temporary folder made anew for
 * each test. The writing tests call WriteFileAtomically on special files, links and failing
 * writers, then look at contents, modes and the number of folder entries to see that a refused
 * write changed nothing. The reading tests expect TInputFile and ReadRegularFile to turn down
 * whatever is not a regular file, and compare reads by offset, by stream and as a whole with known
 * text.
 */
#include "common/file_access.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class FileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a writable string and not a literal.
    std::string templ = (fs::temp_directory_path() / "tessly-access-XXXXXX").string();
    dir_ = ::mkdtemp(templ.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The mode is set after writing, because a newly created file would have it reduced by the
  // umask.
  void Write(const std::string& name, const std::string& text, mode_t mode = 0644) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    ::chmod(Path(name).c_str(), mode);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  mode_t Mode(const std::string& name) const {
    // lstat describes a link itself, not its target, which lets the tests see whether a link is
    // still a link.
    struct stat st {};
    ::lstat(Path(name).c_str(), &st);
    return st.st_mode;
  }
  // bind creates the socket file, and closing the descriptor does not remove it. The address is
  // zeroed first, so the copied path stays terminated.
  void MakeSocket(const std::string& name) const {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, Path(name).c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::close(s);
  }
  // Counts the direct entries of the folder; a temporary file left behind raises the number.
  int Entries() const { return int(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }

  fs::path dir_;
};

// Targets that are not regular files are refused and stay what they were;
// nothing is left behind.
TEST_F(FileAccess, SpecialTargetsAreRefusedAndKept) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  MakeSocket("socket");
  fs::create_directory(Path("folder"));
  fs::create_symlink("fifo", Path("link-to-fifo"));
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  }
  struct TCase {
    const char* name;
    mode_t type;
    const char* reason;
  } cases[] = {{"fifo", S_IFIFO, "Not a regular file"},
               {"socket", S_IFSOCK, "Not a regular file"},
               {"folder", S_IFDIR, "Is a directory"},
               {"link-to-fifo", S_IFLNK, "Not a regular file"},
               {"null", S_IFCHR, "Not a regular file"}};
  // Counted after all special files exist, so any change comes from the write under test.
  const int before = Entries();
  for (const TCase& c : cases) {
    if (!root && c.type == S_IFCHR) continue;  // only root makes device nodes
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(Path(c.name), "new", error)) << c.name;
    EXPECT_EQ(error, c.reason) << c.name;
    // The type must survive. For link-to-fifo this means the link was not replaced by a regular
    // file, although the refusal concerns the FIFO it points to.
    EXPECT_EQ(Mode(c.name) & S_IFMT, c.type) << c.name;
    EXPECT_EQ(Entries(), before) << c.name;
  }
}

// Links are written through, modes and contents follow the rules.
TEST_F(FileAccess, LinksAreFollowedAndModesKept) {
  Write("private", "old", 0600);
  fs::create_symlink("private", Path("link"));
  fs::create_directory(Path("sub"));
  // The write goes from sub/chain through ../link to private. A relative target counts from the
  // folder of its link, here sub, not from the current directory.
  fs::create_symlink("../link", Path("sub/chain"));  // relative, through another link
  fs::create_symlink("created", Path("dangling"));
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(Path("sub/chain"), "new", error)) << error;
  EXPECT_TRUE(S_ISLNK(Mode("link")));
  EXPECT_TRUE(S_ISLNK(Mode("sub/chain")));
  EXPECT_EQ(Read("private"), "new");
  // The old mode 0600 is kept, so new contents do not become readable to others.
  EXPECT_EQ(Mode("private") & 07777, 0600u);

  ASSERT_TRUE(WriteFileAtomically(Path("dangling"), "made", error)) << error;
  EXPECT_TRUE(S_ISLNK(Mode("dangling")));
  EXPECT_EQ(Read("created"), "made");
  // The umask can be read only by setting it, so it is put back at once. With a umask of 022 the
  // new file gets 0666 & ~022 = 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(Mode("created") & 07777, 0666u & ~mask);

  fs::create_symlink("loop-b", Path("loop-a"));
  fs::create_symlink("loop-a", Path("loop-b"));
  EXPECT_FALSE(WriteFileAtomically(Path("loop-a"), "x", error));
  EXPECT_EQ(error, "Too many levels of symbolic links");
}

TEST_F(FileAccess, FailuresLeaveTheOldFile) {
  Write("keep", "old", 0640);
  std::string error;
  // Writes something before it fails, so there is partial output that must not reach the old file.
  const TFileWriter failing = [](FILE* f, std::string& why) {
    std::fputs("half", f);
    why = "encoder gave up";
    return false;
  };
  const TFileWriter throwing = [](FILE*, std::string&) -> bool { throw std::runtime_error("out of memory"); };
  // A writer may report failure or throw; both ways the text it gives arrives in error unchanged.
  for (const auto& [writer, reason] : {std::pair{failing, "encoder gave up"}, {throwing, "out of memory"}}) {
    EXPECT_FALSE(WriteFileAtomically(Path("keep"), writer, error));
    EXPECT_EQ(error, reason);
    EXPECT_EQ(Read("keep"), "old");
    EXPECT_EQ(Mode("keep") & 07777, 0640u);
    EXPECT_EQ(Entries(), 1) << "no temporary file is left behind";
  }
  EXPECT_FALSE(WriteFileAtomically(Path("no-folder/x"), "x", error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_FALSE(WriteFileAtomically("", "x", error));
}

// Reading refuses what is not a regular file at once, even a FIFO nobody
// writes to.
TEST_F(FileAccess, ReadingRefusesSpecialFilesWithoutBlocking) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  MakeSocket("socket");
  fs::create_directory(Path("folder"));
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"fifo", "Not a regular file"},
               {"socket", "Not a regular file"},
               {"folder", "Is a directory"},
               {"missing", "No such file or directory"}};
  for (const auto& c : cases) {
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The limit
    // of one second turns such waiting into a failure once the call returns.
    const auto start = std::chrono::steady_clock::now();
    TInputFile file;
    std::string error, data;
    EXPECT_FALSE(file.Open(Path(c.name), error)) << c.name;
    EXPECT_FALSE(ReadRegularFile(Path(c.name), data, error)) << c.name;
    EXPECT_EQ(error, c.reason) << c.name;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
  }
}

TEST_F(FileAccess, ReadsByOffsetAndAsASeekableStream) {
  std::string text;
  // Letters without any white space, so reading a word from the stream later runs to the end of
  // the file.
  for (int i = 0; i < 100000; ++i) text += char('a' + i % 26);
  Write("text", text);
  TInputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(Path("text"), error)) << error;
  EXPECT_EQ(file.Size(), text.size());
  char piece[5] = {};
  // From offset 99998 only 2 of the 100000 bytes remain, and a short count is returned instead of
  // an error.
  EXPECT_EQ(file.ReadAt(99998, piece, 5), 2u);  // short at the end
  EXPECT_EQ(std::string(piece, 2), text.substr(99998));
  std::istream& s = file.Stream();
  std::string big(70000, '\0');
  // The small read comes first, so the large one starts inside data the stream may already hold
  // and must join both without a gap.
  s.read(big.data(), 3);
  s.read(big.data() + 3, 69997);  // larger than the stream's buffer
  EXPECT_EQ(big, text.substr(0, 70000));
  s.seekg(-4, std::ios::end);
  EXPECT_EQ(s.tellg(), std::streampos(99996));
  std::string tail;
  s >> tail;
  EXPECT_EQ(tail, text.substr(99996));
  std::string data;
  ASSERT_TRUE(ReadRegularFile(Path("text"), data, error));
  EXPECT_EQ(data, text);
  // The last argument limits the size: 100000 bytes against 1000 is refused.
  EXPECT_FALSE(ReadRegularFile(Path("text"), data, error, 1000));
}

}  // namespace
