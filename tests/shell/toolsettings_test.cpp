// Tool-settings files: header layout, round trip, and the refusals.
#include "shell/core/toolsettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A settings object whose data is a single integer written as text, so a whole file body can be
// spelled by hand as "12 LOVE".
struct TTestSettings : TToolSettingsObject {
  int Value = 0;
  std::string Name() const override { return "Test settings with a name longer than 31 chars"; }
  // The space ends the number before the "LOVE" that SaveToolSettingsFile puts last: 4711 is
  // stored as "4711 LOVE".
  void WriteData(std::ostream& s) const override { s << Value << ' '; }
  void ReadData(std::istream& s) override {
    // Text that is no number throws a plain runtime_error. The Refusals test relies on
    // OpenToolSettingsFile turning it into an EToolSettingsError with the open-failed message.
    if (!(s >> Value)) throw std::runtime_error("short");
  }
};

// The path depends on the tag alone, so each test needs a tag of its own and has to remove its
// file when done.
std::string TempName(const char* tag) {
  return (std::filesystem::temp_directory_path() / (std::string("toolsettings_") + tag + ".tsx")).string();
}

std::string ReadAllBytes(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Replaces earlier contents. The stream closes on return, so the bytes are in the file before the
// caller opens it.
void WriteAllBytes(const std::string& name, const std::string& data) {
  std::ofstream f(name, std::ios::binary);
  f << data;
}

}  // namespace

TEST(ToolSettings, HeaderLayout) {
  const std::string h = ToolSettingsHeaderBytes(3, "Fade");
  ASSERT_EQ(h.size(), 130u);
  EXPECT_EQ(h.substr(0, 4), "TTSX");
  EXPECT_EQ(uint8_t(h[4]), 1);
  EXPECT_EQ(uint8_t(h[5]), 1);  // 257 little-endian
  EXPECT_EQ(uint8_t(h[6]), 3);
  EXPECT_EQ(uint8_t(h[7]), 0);
  // The cast matters where char is signed: byte 130 would otherwise compare as -126.
  EXPECT_EQ(uint8_t(h[8]), 130);
  EXPECT_EQ(h[9] | h[10] | h[11], 0);
  for (int i = 12; i < 34; ++i) EXPECT_EQ(h[i], 0) << i;
  EXPECT_EQ(h[34], 4);
  EXPECT_EQ(h.substr(35, 4), "Fade");
  for (int i = 39; i < 130; ++i) EXPECT_EQ(h[i], 0) << i;
  // Byte 34 is the name's length. A name of 40 characters is cut to 31, so the name ends at byte
  // 65 at the latest.
  EXPECT_EQ(uint8_t(ToolSettingsHeaderBytes(0, std::string(40, 'x'))[34]), 31);
}

TEST(ToolSettings, RoundTripThroughTheTable) {
  const std::string name = TempName("roundtrip");
  TTestSettings out;
  out.Value = 4711;
  SaveToolSettingsFile(name, 5, out);
  const std::string bytes = ReadAllBytes(name);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "LOVE");
  TTestSettings in;
  TToolSettingsTable table{};
  // The index has to equal the number given to the save, since the number in the header picks the
  // object that reads the data.
  table[5] = &in;
  EXPECT_EQ(OpenToolSettingsFile(name, table), 5);
  EXPECT_EQ(in.Value, 4711);
  std::remove(name.c_str());
}

TEST(ToolSettings, Refusals) {
  TTestSettings obj;
  TToolSettingsTable table{};
  table[2] = &obj;
  const std::string name = TempName("bad");
  // Writes the bytes, opens them and demands the exact message. ADD_FAILURE is reached only if the
  // open did not throw.
  auto expectMessage = [&](const std::string& data, const char* message) {
    WriteAllBytes(name, data);
    try {
      OpenToolSettingsFile(name, table);
      ADD_FAILURE() << "accepted: " << message;
    } catch (const EToolSettingsError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  };
  const std::string good = ToolSettingsHeaderBytes(2, "x") + "12 LOVE";
  expectMessage(good.substr(0, 100), kToolSettingsIncompatible);                     // short header
  expectMessage("TTSY" + good.substr(4), kToolSettingsIncompatible);                 // another magic
  expectMessage(ToolSettingsHeaderBytes(16, "x") + "1", kToolSettingsIncompatible);  // number above 15
  expectMessage(ToolSettingsHeaderBytes(7, "x") + "1", kToolSettingsIncompatible);   // no tool registered
  // The header passes here and ReadData fails on the "L", hence the other message.
  expectMessage(ToolSettingsHeaderBytes(2, "x") + "LOVE", kToolSettingsOpenFailed);  // data unreadable
  try {
    OpenToolSettingsFile(name + ".missing", table);
    ADD_FAILURE();
  } catch (const EToolSettingsError& e) {
    EXPECT_STREQ(e.what(), kToolSettingsOpenFailed);
  }
  // A larger header: the difference is skipped.
  std::string big = ToolSettingsHeaderBytes(2, "x");
  // Raises the stored header size from 130 to 140. The ten "z" fill the added bytes; if they were
  // not skipped, ReadData would meet "z" instead of 99.
  big[8] = char(140);
  WriteAllBytes(name, big + std::string(10, 'z') + "99 LOVE");
  EXPECT_EQ(OpenToolSettingsFile(name, table), 2);
  EXPECT_EQ(obj.Value, 99);
  std::remove(name.c_str());
}

TEST(ToolSettings, FailedSaveKeepsTheOldFile) {
  const std::string name = TempName("keep");
  WriteAllBytes(name, "old contents");
  struct TBroken : TTestSettings {
    void WriteData(std::ostream&) const override { throw std::runtime_error("broken"); }
  } broken;
  try {
    SaveToolSettingsFile(name, 1, broken);
    ADD_FAILURE();
  } catch (const EToolSettingsError& e) {
    EXPECT_STREQ(e.what(), kToolSettingsSaveFailed);
  }
  // The exception came while the data was being written, yet the earlier file has to survive byte
  // for byte.
  EXPECT_EQ(ReadAllBytes(name), "old contents");
  EXPECT_THROW(SaveToolSettingsFile("/nonexistent-folder/x.tsx", 1, TTestSettings()), EToolSettingsError);
  std::remove(name.c_str());
}

TEST(ToolSettings, SpecialFilesAreRefusedAndKept) {
  const std::string fifo = TempName("fifo");
  // A pipe left by an interrupted run would make mkfifo fail, because it refuses an existing path.
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  TTestSettings obj;
  TToolSettingsTable table{};
  table[2] = &obj;
  try {
    OpenToolSettingsFile(fifo, table);  // must not wait for a writer
    ADD_FAILURE();
  } catch (const EToolSettingsError& e) {
    EXPECT_STREQ(e.what(), kToolSettingsOpenFailed);
  }
  EXPECT_THROW(SaveToolSettingsFile(fifo, 2, obj), EToolSettingsError);
  struct stat st;
  // lstat looks at the path itself, so this shows that the refused save did not put a regular file
  // in the pipe's place.
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  std::remove(fifo.c_str());
}
