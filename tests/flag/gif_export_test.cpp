/*
 * Follows the export from a rendered flag to the bytes of a GIF, and reads those bytes back with
 * giflib so that the encoder is not checked against itself. Most tests set up a TFlagModel, let
 * BuildGif or its two halves, CreateGifPalette and then BuildGifFrames, make a TGifImage, and
 * encode that with EncodeGif. ReadBack turns the result into a plain TReadGif that outlives
 * giflib's own structures. The rest cover palette building, dithering, saving to disk and drawing
 * a frame from its indices.
 */
#include "flag/gif_export.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TDIB Gradient(int w, int h) {
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = d.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      p[0] = uint8_t(x * 5 + y);
      p[1] = uint8_t(y * 9 + 7);
      p[2] = uint8_t(x * 3 + y * 2);
    }
  }
  return d;
}

// What a reader sees of one written GIF.
struct TReadGif {
  int width = 0, height = 0, globalMapSize = 0, frameCount = 0;
  std::vector<GifColorType> globalMap;
  struct Frame {
    bool hasLocalMap = false;
    GraphicsControlBlock gcb{};
    bool hasGcb = false;
    bool hasLoop = false;
    // -1 stands for no loop count read, because 0 is a real count: loop positions 0 and 101 both
    // give it.
    int loopCount = -1;
    std::vector<uint8_t> pixels;
  };
  std::vector<Frame> frames;
};

// Input callback for giflib. UserData points to the byte vector paired with the read position,
// which moves on with each call. At the end of the data it returns fewer bytes than asked, which
// giflib reports as a read error instead of the copy running past the vector.
int ReadFromVector(GifFileType* gif, GifByteType* buf, int len) {
  auto* src = static_cast<std::pair<const std::vector<uint8_t>*, size_t>*>(gif->UserData);
  const size_t n = std::min(size_t(len), src->first->size() - src->second);
  std::memcpy(buf, src->first->data() + src->second, n);
  src->second += n;
  return int(n);
}

// Decodes a whole GIF in memory. Errors go through ADD_FAILURE because gtest's ASSERT macros only
// work in functions returning void; the caller then gets a result without frames. The pair src
// must live as long as g, which keeps a pointer to it.
TReadGif ReadBack(const std::vector<uint8_t>& bytes) {
  std::pair<const std::vector<uint8_t>*, size_t> src{&bytes, 0};
  int err = 0;
  GifFileType* g = DGifOpen(&src, ReadFromVector, &err);
  TReadGif r;
  if (!g) {
    ADD_FAILURE() << "DGifOpen: " << GifErrorString(err);
    return r;
  }
  if (DGifSlurp(g) != GIF_OK) {
    // The error code is a member of g, so it is read before DGifCloseFile frees the structure.
    ADD_FAILURE() << "DGifSlurp: " << GifErrorString(g->Error);
    DGifCloseFile(g, &err);
    return r;
  }
  r.width = g->SWidth;
  r.height = g->SHeight;
  if (g->SColorMap) {
    r.globalMapSize = g->SColorMap->ColorCount;
    r.globalMap.assign(g->SColorMap->Colors, g->SColorMap->Colors + g->SColorMap->ColorCount);
  }
  r.frameCount = g->ImageCount;
  for (int i = 0; i < g->ImageCount; ++i) {
    const SavedImage& s = g->SavedImages[i];
    TReadGif::Frame f;
    f.hasLocalMap = s.ImageDesc.ColorMap != nullptr;
    f.hasGcb = DGifSavedExtensionToGCB(g, i, &f.gcb) == GIF_OK;
    for (int e = 0; e < s.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = s.ExtensionBlocks[e];
      // The 11 bytes name the application, and the count itself stands in the block after it,
      // hence the test that a next block exists.
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < s.ExtensionBlockCount) {
        const ExtensionBlock& d = s.ExtensionBlocks[e + 1];
        f.hasLoop = true;
        // The count is stored low byte first: 1000 is the bytes 232 and 3, and 232 + 3 * 256 =
        // 1000.
        if (d.ByteCount >= 3 && d.Bytes[0] == 1) f.loopCount = d.Bytes[1] | d.Bytes[2] << 8;
      }
    }
    // One byte per pixel, copied because closing the file frees the raster.
    f.pixels.assign(s.RasterBits, s.RasterBits + s.ImageDesc.Width * s.ImageDesc.Height);
    r.frames.push_back(std::move(f));
  }
  DGifCloseFile(g, &err);
  return r;
}

// A model whose frames 1 (of 4) alone show the outside: no wave, no
// distance, and a uniform breathing (Frequency 0) of amplitude 100 that
// shrinks the picture only in the first half of the period.
TFlagModel& OneTransparentFrame(TFlagModel& m, int bits) {
  TFlagParams p;
  // Four frames have the phases 0, 1024, 2048 and 3072. The sine is 0 at the first and third and
  // at opposite extremes at the other two, so one of those shrinks the picture and the other
  // enlarges it.
  p.Frames = 4;
  p.Frequency = 0;
  p.Amplitude = 100;
  p.Distance = -10;  // base = 1024: the picture fits exactly at rest
  p.GifBits = bits;
  p.GifDelay = 7;
  p.GifLoops = 52;
  m.SetParams(p);
  m.SetDisplaySize(48, 32);
  m.SetPicture(Gradient(48, 32));
  return m;
}

struct TTempDir {
  fs::path path;
  TTempDir() {
    std::string t = (fs::temp_directory_path() / "flaggifXXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TTempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

}  // namespace

TEST(GifPalette, FewColoursAreKeptExactly) {
  TDIB a(16, 8, 24);
  const TColor colours[4] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(10, 20, 250), RGB(77, 77, 77)};
  // Blocks of four pixels that move on by one colour per row, so every row holds all four colours.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) a.SetPixel(x, y, colours[(x / 4 + y) % 4]);
  const std::vector<TGifColor> pal = BuildOptimisedPalette({&a}, 7);
  ASSERT_EQ(pal.size(), 4u);
  std::set<uint32_t> got;
  for (const TGifColor& c : pal) got.insert(RGB(c.Red, c.Green, c.Blue));
  for (TColor c : colours) EXPECT_TRUE(got.count(c)) << std::hex << c;
  // Colours that are in the palette reduce without dithering noise.
  std::vector<uint8_t> idx;
  // Stucki dithering passes each pixel's colour error on to its neighbours; with an exact match
  // that error is 0 and nothing spreads.
  ReduceStucki(a, pal, idx);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const TGifColor& c = pal[idx[y * 16 + x]];
      ASSERT_EQ(RGB(c.Red, c.Green, c.Blue), a.GetPixel(x, y));
    }
}

TEST(GifPalette, NeverMoreThanAskedAndDitherKeepsTheMean) {
  const TDIB g = Gradient(64, 64);
  for (int count : {7, 8, 15, 255, 256}) {
    const std::vector<TGifColor> pal = BuildOptimisedPalette({&g}, count);
    EXPECT_LE(int(pal.size()), count);
    // All 4096 pixels of the gradient differ in colour, so there is enough to fill each palette.
    // The bound demands all of 7, 8 or 15 colours, but only 64 of 255 or 256.
    EXPECT_GE(int(pal.size()), std::min(count, 64));
  }
  // A flat grey between two palette colours dithers to their mix.
  TDIB flat(32, 32, 24);
  flat.Fill(RGB(100, 100, 100));
  std::vector<uint8_t> idx;
  ReduceStucki(flat, {{0, 0, 0}, {200, 200, 200}}, idx);
  // The indices are 0 or 1, so their sum counts the light pixels. Grey 100 is halfway to 200,
  // which makes 512 of the 1024.
  int sum = 0;
  for (uint8_t v : idx) sum += v;
  EXPECT_NEAR(sum, 512, 40);  // about half the pixels light
}

TEST(GifExport, StructureReadBackWithGiflib) {
  TFlagModel m;
  OneTransparentFrame(m, 8);
  // Also renders the missing frames, so the FrameTransparent checks below need no rendering of
  // their own.
  TGifImage gif = BuildGif(m);
  EXPECT_EQ(m.BusyFlags, 0);
  for (int f = 0; f < 4; ++f) EXPECT_EQ(m.FrameTransparent(f), f == 1) << f;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(EncodeGif(gif, bytes, &error)) << error;
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
  const TReadGif r = ReadBack(bytes);
  EXPECT_EQ(r.width, 48);
  EXPECT_EQ(r.height, 32);
  EXPECT_EQ(r.globalMapSize, 256);
  ASSERT_EQ(r.frameCount, 4);
  for (int f = 0; f < 4; ++f) {
    const auto& fr = r.frames[f];
    EXPECT_FALSE(fr.hasLocalMap);
    ASSERT_TRUE(fr.hasGcb) << f;
    EXPECT_EQ(fr.gcb.DelayTime, 7);
    // Clearing each frame before the next keeps the old picture from showing through transparent
    // pixels.
    EXPECT_EQ(fr.gcb.DisposalMode, DISPOSE_BACKGROUND);
    // The loop block describes the whole animation, so it stands once, ahead of the first frame.
    EXPECT_EQ(fr.hasLoop, f == 0) << f;
    if (f == 1) {
      EXPECT_EQ(fr.gcb.TransparentColor, 255);
    } else {
      EXPECT_EQ(fr.gcb.TransparentColor, NO_TRANSPARENT_COLOR) << f;
    }
    EXPECT_EQ(fr.pixels, gif.Frames[f].Indices);
  }
  EXPECT_EQ(r.frames[0].loopCount, 70);  // position 52
  // Transparent pixels carry index 255 exactly where the mask is set.
  const TDIB& mask = m.FrameMask(1);
  int transparent = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) {
      const bool out = mask.ConstScanLine(y)[x] == 255;
      transparent += out;
      // Compares both ways: an inside pixel with index 255 would become a hole, and an outside
      // pixel with another index would show a colour.
      ASSERT_EQ(r.frames[1].pixels[y * 48 + x] == 255, out) << x << "," << y;
    }
  EXPECT_GT(transparent, 0);
}

// 3 bits with transparency: 7 colours, index 7 transparent, every colour
// map 8 entries padded with black.
TEST(GifExport, ThreeBitPaletteWithTransparency) {
  TFlagModel m;
  OneTransparentFrame(m, 3);
  // The palette comes first because it settles for all frames whether an index must be kept free:
  // 2^3 = 8 entries less one leaves 7 colours.
  const TGifPalette pal = CreateGifPalette(m);
  EXPECT_TRUE(pal.AnyTransparent);
  EXPECT_EQ(pal.ColourCount, 7);
  EXPECT_EQ(pal.Colors.size(), 7u);
  TGifImage gif;
  BuildGifFrames(m, pal, gif);
  ASSERT_EQ(gif.ColorMap.size(), 8u);
  EXPECT_EQ(gif.ColorMap[7], TGifColor{});
  // Frames without transparency must stay at 6 or below, since index 7 would show the black
  // padding there.
  for (int f = 0; f < 4; ++f)
    for (uint8_t v : gif.Frames[f].Indices) ASSERT_LE(v, f == 1 ? 7 : 6);
  EXPECT_EQ(gif.Frames[1].TransparentIndex, 7);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodeGif(gif, bytes));
  const TReadGif r = ReadBack(bytes);
  EXPECT_EQ(r.globalMapSize, 8);
  EXPECT_EQ(r.frames[1].gcb.TransparentColor, 7);
  EXPECT_EQ(r.frames[0].gcb.TransparentColor, NO_TRANSPARENT_COLOR);
}

TEST(GifExport, CoveredDisplayUsesTheFullPalette) {
  TFlagModel m;
  TFlagParams p;
  p.Distance = -30;
  p.GifBits = 4;
  m.SetParams(p);
  m.SetDisplaySize(40, 30);
  m.SetPicture(Gradient(40, 30));
  const TGifPalette pal = CreateGifPalette(m);
  EXPECT_FALSE(pal.AnyTransparent);
  // With no outside pixel in any frame no index is reserved, so 4 bits give all 16 colours.
  EXPECT_EQ(pal.ColourCount, 16);
  EXPECT_EQ(pal.Colors.size(), 16u);
  TGifImage gif;
  BuildGifFrames(m, pal, gif);
  for (const auto& f : gif.Frames) EXPECT_FALSE(f.Transparent);
}

TEST(GifExport, SingleFrameAndLoopPositions) {
  // Both ends of the position range and the positions next to them; 100 gives 1000, which needs
  // the count's high byte.
  for (int loops : {0, 101, 1, 100}) {
    TFlagModel m;
    TFlagParams p;
    p.Frames = 1;
    p.GifLoops = loops;
    p.GifDelay = 1;
    m.SetParams(p);
    m.SetDisplaySize(20, 16);
    m.SetPicture(Gradient(20, 16));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeGif(BuildGif(m), bytes));
    const TReadGif r = ReadBack(bytes);
    ASSERT_EQ(r.frameCount, 1);
    EXPECT_TRUE(r.frames[0].hasLoop);
    EXPECT_TRUE(r.frames[0].hasGcb);
    EXPECT_EQ(r.frames[0].gcb.DelayTime, 1);
    EXPECT_EQ(r.frames[0].loopCount, GifLoopCount(loops));
  }
}

TEST(GifExport, RendersMissingFramesAndKeepsThem) {
  TFlagModel m;
  OneTransparentFrame(m, 8);
  m.RenderFrame(2, m.FramePhase(2));
  std::vector<std::string> status;
  m.OnStatus = [&](const std::string& s) { status.push_back(s); };
  BuildGif(m);
  for (int f = 0; f < 4; ++f) EXPECT_TRUE(m.FrameRendered(f));
  // Frame #3 is absent because slot 2 was rendered beforehand and the numbers shown start at 1.
  // The empty strings clear the status after each stage.
  const std::vector<std::string> want = {"Rendering frame #1",
                                         "Rendering frame #2",
                                         "Rendering frame #4",
                                         "Creating palette",
                                         "",
                                         "Recoloring images",
                                         ""};
  EXPECT_EQ(status, want);
}

TEST(GifSave, WritesAtomicallyAndReportsFailures) {
  TTempDir dir;
  TFlagModel m;
  OneTransparentFrame(m, 5);
  const fs::path file = dir.path / "flag.gif";
  {
    // An existing file makes the export replace something; the inner scope closes it first.
    std::ofstream old(file, std::ios::binary);
    old << "old contents";
  }
  std::string error;
  ASSERT_TRUE(ExportGif(m, file.string(), &error)) << error;
  EXPECT_EQ(m.BusyFlags, 0);
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(ReadBack(bytes).frameCount, 4);
  // Only the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

  // A missing folder: the writer's error, nothing created.
  error.clear();
  EXPECT_FALSE(ExportGif(m, (dir.path / "missing" / "x.gif").string(), &error));
  // The system's own reason has to reach the caller, not just a general failure.
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_EQ(m.BusyFlags, 0);

  // A target that cannot be replaced (a non-empty folder of that name):
  // it stays as it was and no temporary file is left behind.
  const fs::path blocked = dir.path / "blocked.gif";
  fs::create_directory(blocked);
  std::ofstream(blocked / "keep") << "x";
  error.clear();
  EXPECT_FALSE(SaveGif(BuildGif(m), blocked.string(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(blocked));
  EXPECT_TRUE(fs::exists(blocked / "keep"));
  // The two entries are flag.gif and blocked.gif, so neither failed save added anything.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

TEST(GifSave, EmptyImageIsRefused) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(EncodeGif(TGifImage{}, bytes, &error));
  EXPECT_FALSE(error.empty());
}

TEST(GifImage, FrameBitmapShowsThePalette) {
  TFlagModel m;
  OneTransparentFrame(m, 8);
  const TGifImage gif = BuildGif(m);
  const TDIB b = gif.FrameBitmap(0);
  ASSERT_EQ(b.Width(), 48);
  ASSERT_EQ(b.Height(), 32);
  // Indices run row by row, so pixel x = 7, y = 5 is entry 5 * 48 + 7 = 247.
  const TGifColor c = gif.ColorMap[gif.Frames[0].Indices[5 * 48 + 7]];
  EXPECT_EQ(b.GetPixel(7, 5), RGB(c.Red, c.Green, c.Blue));
}
