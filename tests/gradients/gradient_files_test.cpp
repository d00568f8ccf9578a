// Gradient files: the worked sizes, round trips of the three layouts, and
// malformed input, which must fail with the format's message and leave the
// target as it was.
#include "gradients/gradient_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gradients/chunks.h"
#include "gradients/gradient.h"
#include "gradients/gradient_library.h"

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Int(int32_t v) {
  TBytes b(4);
  PutInt32(b.data(), v);
  return b;
}

TBytes Cat(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const TBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TBytes Chunk(const char* id, const TBytes& content, int32_t size) {
  TBytes out(id, id + 4);
  const TBytes s = Int(size);
  out.insert(out.end(), s.begin(), s.end());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}
TBytes Chunk(const char* id, const TBytes& content) { return Chunk(id, content, int32_t(content.size())); }

TBytes Ints(std::initializer_list<int32_t> values) {
  TBytes out;
  for (int32_t v : values) {
    const TBytes b = Int(v);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

TBytes NameRecord(const std::string& name, size_t size = 32) {
  TBytes r(size, 0);
  r[0] = uint8_t(name.size());
  std::memcpy(r.data() + 1, name.data(), std::min(name.size(), size - 1));
  return r;
}

TBytes Save(const TTarnimCustomColorGradient& g) {
  TBytes out;
  g.SaveToStream(out);
  return out;
}

TBytes Save(TTarnimColorGradientCollection& c) {
  TBytes out;
  c.SaveToStream(out);
  return out;
}

// A gradient with every setting away from its default.
void Decorate(TTarnimColorGradient& g) {
  g.SetName("Decorated");
  g.SetSeamless(true);
  auto& c = g.Color();
  c.SetMode(tgmHSB), c.SetFrequency(4), c.SetSmoothness(77);
  c.Keys().AddKey(333, 0x80000010u);
  auto& n = c.Noise();
  n.SetStrength(12), n.SetFrequency(5), n.SetRoughness(99), n.SetRandomKey(-4242);
  n.SetRedMin(1), n.SetRedMax(2), n.SetGreenMin(3), n.SetGreenMax(4), n.SetBlueMin(5), n.SetBlueMax(6);
  n.SetHueAvg(7), n.SetHueRange(8), n.SetSaturationMin(9), n.SetSaturationMax(10), n.SetBrightnessMin(11),
      n.SetBrightnessMax(12);
  auto& o = g.Opacity();
  o.SetFrequency(2), o.SetSmoothness(3);
  o.Keys().Items(1)->SetOpacity(300);
  o.Keys().AddKey(600, 17);
  o.Noise().SetStrength(13), o.Noise().SetFrequency(6), o.Noise().SetRoughness(14),
      o.Noise().SetRandomKey(15);
  o.Noise().SetOpacityMin(16), o.Noise().SetOpacityMax(18);
}

// What reading `bytes` into a decorated gradient does: the message of the
// failure, or "" on success.
std::string LoadError(const TBytes& bytes, TTarnimColorGradient& g, int index = 0) {
  try {
    g.LoadFromBytes(bytes, index);
    return "";
  } catch (const ETarnimGradientError& e) {
    return e.what();
  }
}

const std::string kInvalid = "The color gradient file is not valid.";

std::string TempDir() {
  const std::string dir = ::testing::TempDir() + "gradient_files_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  return dir;
}

TBytes ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(GradientFiles, WorkedSizes) {
  TTarnimColorGradient g({RGB(0, 0, 0), RGB(255, 255, 255)});
  const TBytes bytes = Save(g);
  EXPECT_EQ(bytes.size(), 336u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "VQDD");
  EXPECT_EQ(GetInt32(bytes.data() + 4), 328);
  g.Color().Keys().AddKey(500, RGB(9, 9, 9));
  EXPECT_EQ(Save(g).size(), 360u);  // each further key adds 24

  TTarnimColorGradientCollection c;
  c.Add();
  EXPECT_EQ(Save(c).size(), 392u);
  TTarnimColorGradientCollection empty;
  const TBytes e = Save(empty);
  EXPECT_EQ(e.size(), 56u);  // "VQDC" 8, "COLD" 40, empty "GRDS" 8
  TTarnimColorGradient target;
  EXPECT_EQ(LoadError(e, target), "The gradient list does not contain a gradient with index 0.");
  EXPECT_EQ(LoadError(e, target, 7), "The gradient list does not contain a gradient with index 0.");

  TBytes keyData;
  SaveKeyData(g.Opacity().Keys(), keyData);
  EXPECT_EQ(keyData.size(), 56u);
  EXPECT_EQ(std::string(keyData.begin(), keyData.begin() + 4), "KEYS");
}

TEST(GradientFiles, GradientRoundTrip) {
  TTarnimColorGradient a({RGB(1, 2, 3), RGB(4, 5, 6)});
  Decorate(a);
  const TBytes bytes = Save(a);
  TTarnimColorGradient b;
  int notified = 0;
  b.OnChange = [&](TTarnimCustomColorGradient&) { ++notified; };
  b.LoadFromBytes(bytes);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(Save(b), bytes);
  EXPECT_EQ(b.Name(), "Decorated");
  EXPECT_EQ(b.Color().Keys().Items(1)->Color(), 0x80000010u);
  EXPECT_EQ(b.Opacity().Keys().Items(2)->Opacity(), 300);
  EXPECT_EQ(b.Color().Noise().RandomKey(), -4242);

  // KeyData: the list alone; a record of the other kind is ignored.
  TBytes keys;
  SaveKeyData(a.Color().Keys(), keys);
  TTarnimColorGradient k({RGB(7, 7, 7)});
  TMemoryInput in(keys);
  LoadKeyData(k.Color().Keys(), in);
  EXPECT_EQ(k.Color().Keys().Count(), 3);
  TMemoryInput again(keys);
  LoadKeyData(k.Opacity().Keys(), again);
  EXPECT_EQ(k.Opacity().Keys().Count(), 0);
}

TEST(GradientFiles, CollectionRoundTripAndIndex) {
  TTarnimColorGradientCollection c;
  c.SetName("My collection");
  for (int i = 0; i < 3; ++i) {
    TTarnimColorGradient& g = c.Add()->Gradient();
    g.SetName("G" + std::to_string(i));
    g.Color().Keys().Items(0)->SetColor(RGB(i, 0, 0));
  }
  Decorate(c.Items(1)->Gradient());
  const TBytes bytes = Save(c);
  EXPECT_FALSE(c.Modified);

  TTarnimColorGradientCollection d;
  TMemoryInput in(bytes);
  d.LoadFromStream(in);
  EXPECT_EQ(d.Name(), "My collection");
  ASSERT_EQ(d.Count(), 3);
  EXPECT_FALSE(d.Modified);
  EXPECT_EQ(Save(d), bytes);

  struct {
    int index;
    const char* name;
  } picks[] = {{0, "G0"}, {1, "Decorated"}, {2, "G2"}, {5, "G0"}, {-1, "G0"}};
  for (const auto& p : picks) {
    TTarnimColorGradient g;
    g.LoadFromBytes(bytes, p.index);
    EXPECT_EQ(g.Name(), p.name) << p.index;
  }
  // A single gradient read as a collection gives one item.
  TTarnimColorGradient single;
  Decorate(single);
  single.SetName("");
  const TBytes one = Save(single);
  TMemoryInput oneIn(one);
  d.LoadFromStream(oneIn, "from file");
  ASSERT_EQ(d.Count(), 1);
  EXPECT_EQ(d.Items(0)->Gradient().Name(), "from file");
  EXPECT_EQ(d.Name(), "My collection");  // its own name is not changed
}

TEST(GradientFiles, OldFormat) {
  // The worked example: red 0, green 32, blue 144 at 0 to white at 1000, opaque.
  const TBytes example = Cat({TBytes{'V', 'Q', 'D', '1'}, Ints({2, 0, 4095, 0x00902000, 0x00FFFFFF})});
  ASSERT_EQ(example.size(), 24u);
  TTarnimColorGradient g({RGB(9, 9, 9)});
  Decorate(g);
  g.LoadFromBytes(example);
  EXPECT_EQ(g.Name(), "");
  EXPECT_FALSE(g.Seamless());
  EXPECT_EQ(g.Color().Mode(), tgmRGB);
  EXPECT_EQ(g.Color().Smoothness(), 0);
  EXPECT_EQ(g.Opacity().Smoothness(), 0);
  EXPECT_EQ(g.Color().Frequency(), 1);
  EXPECT_EQ(g.Color().Noise().Strength(), 0);
  EXPECT_EQ(g.Color().Noise().RedMax(), 255);
  ASSERT_EQ(g.Color().Keys().Count(), 2);
  EXPECT_EQ(g.Color().Keys().Items(0)->Color(), RGB(0, 32, 144));
  EXPECT_EQ(g.Color().Keys().Items(1)->Position(), 1000);
  ASSERT_EQ(g.Opacity().Keys().Count(), 2);  // equal opacities: two keys at the ends
  EXPECT_EQ(g.Opacity().Keys().Items(1)->Position(), 1000);
  EXPECT_EQ(g.Opacity().Keys().Items(1)->Opacity(), 256);
  // Saved, it comes back as a gradient chunk with the same settings.
  TTarnimColorGradient resaved;
  resaved.LoadFromBytes(Save(g));
  EXPECT_EQ(Save(resaved), Save(g));
  EXPECT_EQ(resaved.Color().Smoothness(), 0);

  // Position 2048 becomes 500, transparency 128 opacity 127; keys are sorted.
  g.LoadFromBytes(Cat({TBytes{'V', 'Q', 'D', '1'}, Ints({2, 4095, 2048, 0, int32_t(0x80000000u)})}));
  EXPECT_EQ(g.Color().Keys().Items(0)->Position(), 500);
  EXPECT_EQ(g.Opacity().Keys().Items(0)->Opacity(), 127);
  EXPECT_EQ(g.Opacity().Keys().Items(1)->Opacity(), 256);

  // No keys: white and fully opaque.
  g.LoadFromBytes(Cat({TBytes{'V', 'Q', 'D', '1'}, Ints({0})}));
  EXPECT_EQ(g.Color().Keys().Count(), 0);
  TTarnimColorArray t(3);
  g.Color().GetColors(t);
  EXPECT_EQ(t, TTarnimColorArray(3, 0xFFFFFF));
}

TEST(GradientFiles, LenientRecordsAndUnknownChunks) {
  TTarnimColorGradient g;
  // A 10-byte "GDAT" is completed with zeros; a second one is skipped; an
  // unknown chunk is skipped; an empty colour "KEYS" leaves no colour keys.
  TBytes shortName = NameRecord("Short", 10);
  const TBytes bytes =
      Chunk("VQDD", Cat({Chunk("GDAT", shortName), Chunk("XTRA", {1, 2, 3}),
                         Chunk("GDAT", NameRecord("Second", 36)), Chunk("CDEF", Chunk("KEYS", {}))}));
  g.SetSeamless(true);
  EXPECT_EQ(LoadError(bytes, g), "");
  EXPECT_EQ(g.Name(), "Short");
  EXPECT_FALSE(g.Seamless());
  EXPECT_EQ(g.Color().Keys().Count(), 0);
  EXPECT_EQ(g.Opacity().Keys().Count(), 2);  // not in the stream: kept

  // A "GDAT" longer than 36 bytes: the first 36 count, a length above 31 counts as 31.
  TBytes longRecord = NameRecord(std::string(31, 'n'), 36);
  longRecord[0] = 200;
  PutInt32(longRecord.data() + 32, 5);
  longRecord.resize(50, 0xEE);
  EXPECT_EQ(LoadError(Chunk("VQDD", Chunk("GDAT", longRecord)), g), "");
  EXPECT_EQ(g.Name(), std::string(31, 'n'));
  EXPECT_TRUE(g.Seamless());

  // Values outside their range are clamped as any assignment would be, so
  // they cannot break the tables.
  const TBytes odd = Chunk(
      "VQDD", Cat({Chunk("CDEF", Cat({Chunk("CDAT", Ints({0, 9999, 7})),
                                      Chunk("KEYS", Cat({Chunk("CKEY", Ints({-50, 0, 0, 255})),
                                                         Chunk("CKEY", Ints({5000, 0, 0, 0xFF00}))})),
                                      Chunk("CNOI", Chunk("CNDT", Ints({999, 0, -3, 0, 300, -1})))}))}));
  EXPECT_EQ(LoadError(odd, g), "");
  EXPECT_EQ(g.Color().Frequency(), 1);
  EXPECT_EQ(g.Color().Smoothness(), 256);
  EXPECT_EQ(g.Color().Mode(), tgmRGB);
  EXPECT_EQ(g.Color().Keys().Items(0)->Position(), 0);
  EXPECT_EQ(g.Color().Keys().Items(1)->Position(), 1000);
  EXPECT_EQ(g.Color().Noise().Frequency(), 1);
  EXPECT_EQ(g.Color().Noise().Strength(), 256);
  EXPECT_EQ(g.Color().Noise().RedMax(), 0);  // 300 and then -1: the pair stays consistent
  TTarnimColorArray t(4096);
  g.Color().GetColors(t);
  EXPECT_EQ(t, TTarnimColorArray(4096, 0));  // full-strength noise into collapsed ranges at 0
}

TEST(GradientFiles, MalformedInputFailsAndKeepsTheTarget) {
  const TBytes good = [] {
    TTarnimColorGradientCollection c;
    c.SetName("Good");
    c.Add();
    c.Add()->Gradient().SetName("Second");
    return Save(c);
  }();
  const TBytes gdat = Chunk("GDAT", NameRecord("x", 36));
  struct TCase {
    const char* what;
    TBytes bytes;
  } cases[] = {
      {"empty", {}},
      {"three bytes", {'V', 'Q', 'D'}},
      {"other magic", {'A', 'B', 'C', 'D', 0, 0, 0, 0}},
      {"old format with a negative count", Cat({TBytes{'V', 'Q', 'D', '1'}, Ints({-1})})},
      {"old format with 10001 keys", Cat({TBytes{'V', 'Q', 'D', '1'}, Ints({10001})})},
      {"old format cut short", Cat({TBytes{'V', 'Q', 'D', '1'}, Ints({2, 0, 4095, 5})})},
      {"old format without a count", {'V', 'Q', 'D', '1', 1}},
      {"child past its parent", Chunk("VQDD", Chunk("GDAT", TBytes(36, 0), 40), 44)},
      {"negative child size", Chunk("VQDD", Cat({Chunk("GDAT", {}, -8), TBytes(8, 0)}))},
      {"child size 0xFFFFFFFF", Chunk("VQDD", Cat({Chunk("GDAT", {}, -1), TBytes(36, 0)}))},
      {"parent size 0xFFFFFFFF", Chunk("VQDD", gdat, -1)},
      {"parent larger than the input", Chunk("VQDD", gdat, 1 << 30)},
      {"unknown child past the end", Chunk("VQDD", Chunk("XTRA", {}, 100), 108)},
      {"a tail too short for a header", Chunk("VQDD", Cat({gdat, TBytes(5, 0)}))},
      {"collection with a bad gradient", Chunk("VQDC", Chunk("GRDS", Chunk("VQDD", TBytes(3, 0))))},
  };
  for (const TCase& c : cases) {
    TTarnimColorGradient g({RGB(1, 2, 3), RGB(4, 5, 6)});
    Decorate(g);
    const TBytes before = Save(g);
    int notified = 0;
    g.OnChange = [&](TTarnimCustomColorGradient&) { ++notified; };
    EXPECT_EQ(LoadError(c.bytes, g), kInvalid) << c.what;
    EXPECT_EQ(Save(g), before) << c.what;
    EXPECT_EQ(notified, 0) << c.what;
  }
  // Cut at every byte, a collection never reads, as a gradient or as a collection.
  for (size_t n = 0; n < good.size(); ++n) {
    const TBytes cut(good.begin(), good.begin() + long(n));
    TTarnimColorGradient g;
    ASSERT_EQ(LoadError(cut, g), kInvalid) << n;
    TTarnimColorGradientCollection c;
    c.SetName("kept");
    TMemoryInput in(cut);
    EXPECT_THROW(c.LoadFromStream(in), ETarnimGradientError) << n;
    ASSERT_EQ(c.Name(), "kept");
    ASSERT_EQ(c.Count(), 0);
  }
}

TEST(GradientFiles, MillionEmptyChunksReadInLinearTime) {
  // Eight bytes of file per chunk; nothing is allocated for them.
  constexpr int kChunks = 1000000;
  TBytes bytes = Chunk("VQDD", {}, kChunks * 8);
  bytes.reserve(bytes.size() + kChunks * 8u);
  for (int i = 0; i < kChunks; ++i) {
    const TBytes empty = Chunk(i % 2 ? "XTRA" : "GDAT", {});
    bytes.insert(bytes.end(), empty.begin(), empty.end());
  }
  // Each byte is read once (bar the peek at the magic): no chunk is read
  // again, so the work grows with the file and not with the chunk count.
  struct TCountingInput : TMemoryInput {
    using TMemoryInput::TMemoryInput;
    size_t Read(void* buffer, size_t count) override {
      const size_t n = TMemoryInput::Read(buffer, count);
      Bytes += n;
      return n;
    }
    uint64_t Bytes = 0;
  } in(bytes);
  TTarnimColorGradient g;
  EXPECT_NO_THROW(g.LoadFromStream(in));
  EXPECT_LE(in.Bytes, bytes.size() + 4);

  // As many key records as the input holds: one notification, sorted once.
  TBytes keys;
  for (int i = 0; i < 100000; ++i) {
    const TBytes k = Chunk("CKEY", Ints({1000 - i % 1000, 0, 0, i}));
    keys.insert(keys.end(), k.begin(), k.end());
  }
  int notified = 0;
  g.OnChange = [&](TTarnimCustomColorGradient&) { ++notified; };
  EXPECT_EQ(LoadError(Chunk("VQDD", Chunk("CDEF", Chunk("KEYS", keys))), g), "");
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(g.Color().Keys().Count(), 100000);
  EXPECT_EQ(g.Color().Keys().Items(0)->Position(), 1);
}

TEST(GradientFiles, FilesNamesAndAtomicSaves) {
  const std::string dir = TempDir();
  const std::string name = dir + "/Sunset glow.vqd";
  TTarnimColorGradient g({RGB(200, 40, 0), RGB(255, 220, 120)});
  g.SaveToFile(name);
  EXPECT_EQ(g.Name(), "Sunset glow");  // an empty name becomes the file's base name
  TTarnimColorGradient back;
  back.LoadFromFile(name);
  EXPECT_EQ(Save(back), Save(g));

  // A 40-character name comes back with its first 31.
  g.SetName(std::string(40, 'q'));
  g.SaveToFile(name);
  back.LoadFromFile(name);
  EXPECT_EQ(back.Name(), std::string(31, 'q'));

  // An unnamed old-format file takes the file's base name.
  const std::string old = dir + "/Old one.vqd";
  const TBytes oldBytes = Cat({TBytes{'V', 'Q', 'D', '1'}, Ints({0})});
  std::ofstream(old, std::ios::binary)
      .write(reinterpret_cast<const char*>(oldBytes.data()), long(oldBytes.size()));
  back.LoadFromFile(old);
  EXPECT_EQ(back.Name(), "Old one");

  // Failures: a missing file, a folder, an unwritable target; the old file stays.
  EXPECT_THROW(back.LoadFromFile(dir + "/missing.vqd"), ETarnimGradientError);
  EXPECT_THROW(back.LoadFromFile(dir), ETarnimGradientError);
  const TBytes before = ReadFile(name);
  EXPECT_THROW(g.SaveToFile(dir + "/no/such/folder/x.vqd"), ETarnimGradientError);
  if (::geteuid() != 0) {
    ::chmod(dir.c_str(), 0555);
    TTarnimColorGradient other({RGB(1, 1, 1)});
    EXPECT_THROW(other.SaveToFile(name), ETarnimGradientError);
    ::chmod(dir.c_str(), 0755);
  }
  EXPECT_EQ(ReadFile(name), before);
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  std::filesystem::remove_all(dir);
}
