/*
 * Exercises picture loading, previews, header-only information and saving against real files, most
 * of them made on the spot. Each writing test works in its own temporary folder, and small helpers
 * build pictures, raw bytes or whole GIF, TIFF, BMP and PSD files for it. Results are then
 * compared by pixel, size, format, error text, elapsed time or peak memory. The corpus tests
 * depend on a folder named at build time and are skipped when it is absent. The Psd tests pass
 * bytes in memory straight to the reader, so they need no files.
 */
#include "image/files.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

#include "image/psd.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class TTempDir {
 public:
  // mkdtemp overwrites the six X characters in place with a unique suffix, so it needs the
  // writable buffer of a string and not a literal.
  TTempDir() {
    std::string templ = (fs::temp_directory_path() / "tessly-files-XXXXXX").string();
    path_ = ::mkdtemp(templ.data());
  }
  // The error_code overloads keep a failed cleanup from throwing out of the destructor.
  // Permissions are restored on the top folder only, so a test that locks a subfolder must unlock
  // it itself before this runs.
  ~TTempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, ec);
    fs::remove_all(path_, ec);
  }
  // Returns a plain string, because the functions under test and the C libraries take file names
  // and not path objects.
  std::string operator/(const std::string& name) const { return (fs::path(path_) / name).string(); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// A file that can't be opened gives an empty vector and no error, so a comparison with expected
// bytes fails instead.
std::vector<uint8_t> ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& name, const std::vector<uint8_t>& data) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// A picture with smooth and sharp parts, so every codec has work to do.
TDIB TestPicture(int w, int h) {
  // The first two channels are smooth ramps across and down; the third wraps at 256 and gives the
  // sharp edges: in row 0 it goes from 252 at x = 36 to 3 at x = 37.
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = d.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // The divisor is at least 1, so a picture one pixel wide or high doesn't divide by zero.
      row[3 * x] = uint8_t(x * 255 / std::max(1, w - 1));
      row[3 * x + 1] = uint8_t(y * 255 / std::max(1, h - 1));
      row[3 * x + 2] = uint8_t((x * 7 + y * 3) & 255);
    }
  }
  return d;
}

bool SamePixels(const TDIB& a, const TDIB& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.BitCount() != b.BitCount()) return false;
  // Only bytes that hold pixels are compared. A row may end in padding with arbitrary content: 37
  // pixels of 24 bits use 111 bytes.
  const size_t bytes = size_t(a.Width()) * a.BitCount() / 8;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ConstScanLine(y), b.ConstScanLine(y), bytes) != 0) return false;
  return true;
}

double MeanDifference(const TDIB& a, const TDIB& b) {
  // Both pictures must be 24-bit, and b at least as large as a, since a's size drives the loops.
  // The bytes are promoted to int before the subtraction, so negative differences survive until
  // abs.
  int64_t sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int i = 0; i < a.Width() * 3; ++i) sum += std::abs(a.ConstScanLine(y)[i] - b.ConstScanLine(y)[i]);
  return double(sum) / (double(a.Width()) * a.Height() * 3);
}

// --- the public test corpus ------------------------------------------------

struct TCorpusRow {
  // Expect is "load" or "reject"; the corpus test counts other words as "either", where both
  // outcomes are accepted.
  std::string Path, Expect;
  int Width = 0, Height = 0;
};

std::vector<TCorpusRow> ReadManifest(const std::string& dir) {
  std::vector<TCorpusRow> rows;
  std::ifstream in(dir + "/manifest.tsv");
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with # carry no entry.
    if (line.empty() || line[0] == '#') continue;
    std::stringstream s(line);
    TCorpusRow r;
    std::string size;
    std::getline(s, r.Path, '\t');
    std::getline(s, r.Expect, '\t');
    std::getline(s, size, '\t');
    // The size is written as 640x480. If the column is missing or malformed, sscanf leaves the
    // zeros from the struct, which is fine for rows that aren't expected to load.
    std::sscanf(size.c_str(), "%dx%d", &r.Width, &r.Height);
    rows.push_back(r);
  }
  return rows;
}

// Each row is loaded once and judged twice: first by rules that hold for every file, then by what
// the manifest expects. A loaded picture must be 24-bit and not empty, and a refused one must come
// with an error text, even where either outcome is allowed.
TEST(ImageFiles, CorpusLoadsGoodFilesAndRejectsBadOnes) {
  const std::string dir = TESSLY_CORPUS_DIR;
  if (!fs::exists(dir + "/manifest.tsv")) GTEST_SKIP() << "no image corpus at " << dir;
  struct TCount {
    int Good = 0, GoodLoaded = 0, Bad = 0, BadRejected = 0, Either = 0, EitherLoaded = 0;
  };
  std::map<std::string, TCount> counts;
  double slowest = 0;
  std::string slowestName;
  for (const TCorpusRow& r : ReadManifest(dir)) {
    // The first path component serves as the format group: it picks the reader below and the line
    // of the printed summary.
    const std::string folder = r.Path.substr(0, r.Path.find('/'));
    const std::string name = dir + "/" + r.Path;
    TDIB picture;
    std::string error;
    // The clock covers the load alone, not the checks and header read after it.
    const auto start = std::chrono::steady_clock::now();
    // ".psb" (the large-document variant) is read by the same reader.
    const bool ok = folder == "psd" ? LoadPictureAs(name, TImageFormat::Psd, picture, &error)
                                    : LoadPicture(name, picture, nullptr, &error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > slowest) slowest = seconds, slowestName = r.Path;
    // The first use of a folder creates its counters, all zero.
    TCount& c = counts[folder];
    if (ok) {
      EXPECT_EQ(picture.BitCount(), 24) << r.Path;
      EXPECT_GT(picture.Width(), 0) << r.Path;
      // The header alone tells the same size.
      TPictureInfo info;
      // Files in the psd folder were read with a forced format, while ReadPictureInfo takes no
      // format, so the comparison is left out for them.
      if (folder != "psd") {
        EXPECT_TRUE(ReadPictureInfo(name, info, &error)) << r.Path << ": " << error;
        EXPECT_EQ(info.Width, picture.Width()) << r.Path;
        EXPECT_EQ(info.Height, picture.Height()) << r.Path;
      }
    } else {
      EXPECT_FALSE(error.empty()) << r.Path;
    }
    if (r.Expect == "load") {
      ++c.Good;
      // Adds a bool, so the counter grows by one only on success.
      c.GoodLoaded += ok;
      EXPECT_TRUE(ok) << r.Path << ": " << error;
      if (ok) {
        EXPECT_EQ(picture.Width(), r.Width) << r.Path;
        EXPECT_EQ(picture.Height(), r.Height) << r.Path;
      }
    } else if (r.Expect == "reject") {
      ++c.Bad;
      c.BadRejected += !ok;
      EXPECT_FALSE(ok) << r.Path;
    } else {
      ++c.Either;
      c.EitherLoaded += ok;
    }
  }
  for (const auto& [folder, c] : counts)
    std::printf("%-5s good loaded %d/%d, bad rejected %d/%d, either loaded %d/%d\n", folder.c_str(),
                c.GoodLoaded, c.Good, c.BadRejected, c.Bad, c.EitherLoaded, c.Either);
  std::printf("slowest file: %s, %.3f s\n", slowestName.c_str(), slowest);
  EXPECT_LT(slowest, 5.0) << slowestName;  // generous: sanitizer builds are slow
}

TEST(ImageFiles, PsdCompositeMatchesItsColourModes) {
  // The same 4x4 picture in several modes must give close pixels.
  const std::string dir = std::string(TESSLY_CORPUS_DIR) + "/psd/";
  if (!fs::exists(dir)) GTEST_SKIP() << "no image corpus";
  // The modes are compared by mean difference and not byte for byte, since conversion to 24 bits
  // may round differently.
  TDIB rgb, rgb16, cmyk;
  ASSERT_TRUE(LoadPicture(dir + "colormode-4x4_8bit_rgb.psd", rgb));
  ASSERT_TRUE(LoadPicture(dir + "colormode-4x4_16bit_rgb.psd", rgb16));
  ASSERT_TRUE(LoadPicture(dir + "colormode-4x4_8bit_cmyk.psd", cmyk));
  EXPECT_LT(MeanDifference(rgb, rgb16), 2.0);
  EXPECT_LT(MeanDifference(rgb, cmyk), 40.0);  // CMYK goes through a profile in the original
}

// --- reading edge cases --------------------------------------------------------

// A PNG whose header declares w x h, with CRCs right and no image data.
std::vector<uint8_t> PngHeaderOnly(uint32_t w, uint32_t h) {
  // The eight signature bytes are followed by the big-endian length 13 of the header chunk. The
  // length counts the chunk's data only, not its type or CRC.
  std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) chunk.push_back(uint8_t(v >> s));
  // 8 bits per sample, colour type 2 (RGB), then the default compression, filter and no
  // interlacing.
  chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
  // PNG's CRC covers the chunk type and data but not the length, which is why the chunk is built
  // apart from f.
  const uint32_t crc = uint32_t(crc32(0, chunk.data(), uInt(chunk.size())));
  f.insert(f.end(), chunk.begin(), chunk.end());
  for (int s = 24; s >= 0; s -= 8) f.push_back(uint8_t(crc >> s));
  return f;
}

// Files of a few dozen bytes that claim gigabytes of pixels must fail quickly and leave the
// picture empty. At 100000 x 100000 in 24 bits the pixels alone would take 30 GB.
TEST(ImageFiles, HugeDeclaredSizesAreRefusedFast) {
  TTempDir dir;
  struct THuge {
    const char* name;
    std::vector<uint8_t> data;
  };
  // Sizes in GIF are little-endian. Both the screen and its single frame claim 65535 x 65535,
  // backed by two bytes of compressed data.
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8',  '9',  'a',  0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0, ',', 0,
                              0,   0,   0,   0xFF, 0xFF, 0xFF, 0xFF, 0,    2,    2,    0x4C, 0x01, 0, ';'};
  std::vector<uint8_t> psd = {'8', 'B', 'P',  'S',  0, 1, 0,    0,    0, 0, 0, 0, 0, 3,
                              0,   0,   0xEA, 0x60, 0, 0, 0xEA, 0x60, 0, 8, 0, 3,  // 60000 x 60000 RGB
                              0,   0,   0,    0,    0, 0, 0,    0,    0, 0, 0, 0, 0, 0};
  // Found by fuzzing: a screen of 11390 x 12595 and a first frame whose data
  // breaks off. The frame fails before the canvas is made.
  std::vector<uint8_t> brokenFrame = {'G', 'I', 'F', '8', '9', 'a', 0x7E, 0x2C, 0x33, 0x31, 0, 0, 0,
                                      ',', 0,   0,   0,   0,   100, 0,   100,  0,    0,    2,    2, 0x4C, 0x01, 0, ';'};
  // The cases overflow in different ways: both sides large, or a single column of 0x7FFFFFFF rows,
  // which a check of the width alone would let through.
  const THuge cases[] = {{"wide.png", PngHeaderOnly(100000, 100000)},
                         {"broken-frame.gif", brokenFrame},
                         {"square.png", PngHeaderOnly(65535, 65535)},
                         {"tall.png", PngHeaderOnly(1, 0x7FFFFFFF)},
                         {"screen.gif", gif},
                         {"big.psd", psd}};
  for (const THuge& c : cases) {
    WriteBytes(dir / c.name, c.data);
    TDIB picture;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(LoadPicture(dir / c.name, picture, nullptr, &error)) << c.name;
    // The half second also catches a reader that does refuse the file, but only after allocating
    // or clearing a huge buffer.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5) << c.name;
    EXPECT_TRUE(picture.Empty()) << c.name;
  }
}

TEST(ImageFiles, FailuresReturnFalseAndLeaveTheTargetAlone) {
  TTempDir dir;
  TDIB keep = TestPicture(3, 2);
  // The copy shares its pixels with keep. Checking SharesWith after each failure is therefore
  // stricter than comparing pixels: the target must not even have been replaced by an equal
  // picture.
  TDIB target = keep;
  fs::create_directory(dir / "folder.png");
  WriteBytes(dir / "empty.png", {});
  WriteBytes(dir / "text.gif", {'h', 'e', 'l', 'l', 'o'});
  // The name has an extension with no reader, and the content has no known signature either.
  WriteBytes(dir / "wall.tga", {0, 0, 2, 0});
  for (const char* name : {"missing.png", "folder.png", "empty.png", "text.gif", "wall.tga"}) {
    EXPECT_FALSE(LoadPicture(dir / name, target)) << name;
    EXPECT_TRUE(target.SharesWith(keep)) << name;
  }
  // Both optional outputs may be null on the failing path too.
  EXPECT_FALSE(LoadPicture(dir / "missing.png", target, nullptr, nullptr));
}

TEST(ImageFiles, ContentDecidesOverAMisleadingExtension) {
  TTempDir dir;
  const TDIB picture = TestPicture(9, 7);
  ASSERT_TRUE(SavePicture(dir / "real.png", picture));
  fs::copy_file(dir / "real.png", dir / "named.jpg");
  TDIB loaded;
  // Starts as Unknown, so the check below proves that the load filled it in.
  TImageFormat format = TImageFormat::Unknown;
  ASSERT_TRUE(LoadPicture(dir / "named.jpg", loaded, &format, nullptr));
  EXPECT_EQ(format, TImageFormat::Png);
  EXPECT_TRUE(SamePixels(picture, loaded));
  // A forced reader does not look at the content.
  EXPECT_FALSE(LoadPictureAs(dir / "real.png", TImageFormat::Jpeg, loaded));
}

// Previews decode JPEG at the smallest scale that keeps the longer side at
// least as long as asked, and report the full size; other formats load whole.
TEST(ImageFiles, PreviewsDecodeJpegAtAReducedScale) {
  TTempDir dir;
  TDIB grey(1200, 900, 24);
  grey.Fill(RGB(90, 140, 200));
  ASSERT_TRUE(SavePicture(dir / "p.jpg", grey, 95));
  ASSERT_TRUE(SavePicture(dir / "p.png", grey));
  fs::copy_file(dir / "p.jpg", dir / "jpeg-named.png");
  const struct {
    const char* name;
    // With a long side of 1200, the scales give 150, 300, 600 and 1200. Asking for 300 stops at
    // 1/4 since 1/8 would be too short; asking for 1000 needs the full size because 1/2 gives only
    // 600. A request of 0 also means full size.
    int minSide, width, height;  // of the decoded preview
  } cases[] = {
      {"p.jpg", 100, 150, 113},  // 1/8, rounded up
      {"p.jpg", 300, 300, 225},  // 1/4
      {"p.jpg", 600, 600, 450},  // 1/2
      {"p.jpg", 1000, 1200, 900},        {"p.jpg", 0, 1200, 900},
      {"jpeg-named.png", 100, 150, 113},  // the content decides
      {"p.png", 100, 1200, 900},
  };
  for (const auto& c : cases) {
    TDIB preview;
    TPictureInfo info;
    std::string error;
    ASSERT_TRUE(LoadPreviewPicture(dir / c.name, c.minSide, preview, info, &error)) << c.name << error;
    EXPECT_EQ(preview.Width(), c.width) << c.name << " " << c.minSide;
    EXPECT_EQ(preview.Height(), c.height) << c.name << " " << c.minSide;
    EXPECT_EQ(preview.BitCount(), 24);
    // The information reports the full size of the file even when the preview is a reduced one.
    EXPECT_EQ(info.Width, 1200);
    EXPECT_EQ(info.Height, 900);
    // The picture has one flat colour, so neither scaling nor the choice of pixel matters; the
    // tolerance of 3 is for JPEG's colour conversion and rounding.
    const TColor middle = preview.GetPixel(preview.Width() / 2, preview.Height() / 2);
    EXPECT_NEAR(GetBValue(middle), 200, 3) << c.name;
  }
  // A JPEG start marker and one short segment, then the end of the file: enough to be recognised
  // as JPEG, but there is no frame header to take a size from.
  WriteBytes(dir / "bad.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F'});
  TDIB kept(3, 3, 24);
  TPictureInfo info;
  std::string error;
  EXPECT_FALSE(LoadPreviewPicture(dir / "bad.jpg", 100, kept, info, &error));
  EXPECT_FALSE(error.empty());
  // The failed preview leaves the caller's 3 x 3 picture in place.
  EXPECT_EQ(kept.Width(), 3);
  EXPECT_FALSE(LoadPreviewPicture(dir / "missing.jpg", 100, kept, info));
}

TEST(ImageFiles, TransparentPngIsBlackWhereTransparent) {
  TTempDir dir;
  const std::string name = dir / "alpha.png";
  // 3 x 1 RGBA: transparent red, opaque green, half-transparent colour.
  const uint8_t rgba[12] = {255, 0, 0, 0, 0, 255, 0, 255, 200, 100, 50, 128};
  // libpng's simplified interface wants the structure cleared and its version set before any call.
  // A row stride of 0 in the write call means rows are tightly packed.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 3;
  image.height = 1;
  image.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&image, name.c_str(), 0, rgba, 0, nullptr));
  TDIB loaded;
  ASSERT_TRUE(LoadPicture(name, loaded));
  EXPECT_EQ(loaded.GetPixel(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(loaded.GetPixel(1, 0), RGB(0, 255, 0));
  // Composited onto black with rounding: 200 * 128 / 255 = 100.4.
  EXPECT_EQ(loaded.GetPixel(2, 0), RGB(100, 50, 25));
}

// The 2 x 2 frame sits at x = 1 on a 4 x 2 screen. Columns 0 and 3 are outside it and must be
// black, although the background index 0 has the colour (10, 20, 30).
TEST(ImageFiles, GifFirstFrameAtItsPlaceTransparentIndexBlack) {
  TTempDir dir;
  const std::string name = dir / "frame.gif";
  int error = 0;
  GifFileType* gif = EGifOpenFileName(name.c_str(), false, &error);
  ASSERT_NE(gif, nullptr);
  GifColorType colors[4] = {{10, 20, 30}, {255, 255, 255}, {0, 0, 255}, {1, 2, 3}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifSetGifVersion(gif, true);
  ASSERT_EQ(EGifPutScreenDesc(gif, 4, 2, 2, 0, map), GIF_OK);
  GraphicsControlBlock gcb{};
  // Index 1 is white in the palette, so a reader that ignored transparency would show white where
  // black is expected.
  gcb.TransparentColor = 1;
  GifByteType ext[4];
  EGifGCBToExtension(&gcb, ext);
  // A graphics control extension applies to the image that follows it, so it has to be written
  // before the image descriptor.
  ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext), GIF_OK);
  ASSERT_EQ(EGifPutImageDesc(gif, 1, 0, 2, 2, false, nullptr), GIF_OK);
  GifPixelType row0[2] = {0, 1}, row1[2] = {2, 0};
  ASSERT_EQ(EGifPutLine(gif, row0, 2), GIF_OK);
  ASSERT_EQ(EGifPutLine(gif, row1, 2), GIF_OK);
  // Closing writes the end of the file, so this must come before the load.
  ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  // The map was allocated here, and giflib works on its own copy, so it is freed here after the
  // file is closed.
  GifFreeMapObject(map);

  TDIB loaded;
  ASSERT_TRUE(LoadPicture(name, loaded));
  ASSERT_EQ(loaded.Width(), 4);
  ASSERT_EQ(loaded.Height(), 2);
  // Frame row 0 holds indexes 0 and 1, giving the first colour and then black at x = 1 and 2. Row
  // 1 holds 2 and 0, giving blue and then the first colour.
  const TColor expected[2][4] = {{0, RGB(10, 20, 30), 0, 0}, {0, RGB(0, 0, 255), RGB(10, 20, 30), 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(loaded.GetPixel(x, y), expected[y][x]) << x << "," << y;
}

// Big enough that the TIFF reader works in several bands of rows; stored
// top-down and bottom-up.
TEST(ImageFiles, TiffInBandsKeepsRowOrder) {
  TTempDir dir;
  const int w = 2048, h = 2100;
  // The colour encodes the position, so a misplaced row shows up. Row 2099 has red 51 and green 8,
  // since 8 * 256 + 51 = 2099; blue carries the low byte of x.
  auto expected = [](int x, int y) { return RGB(y & 255, y >> 8, x & 255); };
  for (int orientation : {ORIENTATION_TOPLEFT, ORIENTATION_BOTLEFT}) {
    const std::string name = dir / ("band" + std::to_string(orientation) + ".tif");
    TIFF* tif = TIFFOpen(name.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    // 2100 rows make 32 strips of 64 and a last one of 52, so the short final strip is covered as
    // well.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int r = 0; r < h; ++r) {
      // r counts rows as stored, y as seen. In a bottom-up file, stored row 0 is the lowest
      // picture row, 2099.
      const int y = orientation == ORIENTATION_TOPLEFT ? r : h - 1 - r;
      for (int x = 0; x < w; ++x) {
        const TColor c = expected(x, y);
        row[3 * x] = uint8_t(GetRValue(c)), row[3 * x + 1] = uint8_t(GetGValue(c)),
                row[3 * x + 2] = uint8_t(GetBValue(c));
      }
      ASSERT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(r), 0), 1);
    }
    // The TIFF directory is written on closing, so the file can't be read before this.
    TIFFClose(tif);
    TDIB loaded;
    ASSERT_TRUE(LoadPicture(name, loaded)) << orientation;
    ASSERT_EQ(loaded.Height(), h);
    // Mismatches are counted and checked once, so that a wrong row order doesn't print a message
    // for each pixel. Every row is checked, but only each 97th column, to save time.
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; x += 97) wrong += loaded.GetPixel(x, y) != expected(x, y);
    EXPECT_EQ(wrong, 0) << "orientation " << orientation;
  }
}

TEST(ImageFiles, GreyPictureTakesTheNearestGrey) {
  TTempDir dir;
  TDIB picture(4, 1, 24);
  // The nearest grey is the rounded plain mean, not a brightness weighting: (10 + 20 + 31) / 3 =
  // 20.3 gives 20, 1 / 3 gives 0 and 2 / 3 gives 1. The usual luma weights would turn the first
  // colour into 18.
  const TColor colors[4] = {RGB(10, 20, 30), RGB(10, 20, 31), RGB(0, 0, 1), RGB(0, 0, 2)};
  for (int x = 0; x < 4; ++x) picture.SetPixel(x, 0, colors[x]);
  ASSERT_TRUE(SavePicture(dir / "grey.png", picture));
  TDIB grey;
  ASSERT_TRUE(LoadGreyPicture(dir / "grey.png", grey));
  ASSERT_EQ(grey.BitCount(), 8);
  EXPECT_EQ(grey.ColorTable, GreyColorTable());
  const uint32_t expected[4] = {20, 20, 0, 1};
  // For an 8-bit picture GetPixel gives the palette index, here equal to the grey level, and not
  // an RGB colour.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(grey.GetPixel(x, 0), expected[x]) << x;
}

// --- writing ------------------------------------------------------------------

TEST(ImageFiles, RoundTripsKeepThePicture) {
  TTempDir dir;
  const TDIB picture = TestPicture(37, 23);  // odd width: row padding
  for (const char* name : {"p.bmp", "p.png", "p.PNG", "p.jpg", "p.jpeg"}) {
    ASSERT_TRUE(SavePicture(dir / name, picture, 95)) << name;
    TDIB loaded;
    ASSERT_TRUE(LoadPicture(dir / name, loaded)) << name;
    ASSERT_EQ(loaded.Width(), 37);
    ASSERT_EQ(loaded.Height(), 23);
    // Matches .jpg and .jpeg, which lose detail and are held to a mean difference. BMP and PNG
    // must come back exactly.
    if (std::string(name).find("jp") != std::string::npos)
      EXPECT_LT(MeanDifference(picture, loaded), 6.0) << name;
    else
      EXPECT_TRUE(SamePixels(picture, loaded)) << name;
  }
}

TEST(ImageFiles, JpegQualityChangesTheFile) {
  TTempDir dir;
  const TDIB picture = TestPicture(64, 64);
  ASSERT_TRUE(SavePicture(dir / "low.jpg", picture, 1));
  ASSERT_TRUE(SavePicture(dir / "high.jpg", picture, 100));
  // Quality has no direct readback, so the file size stands for it: quality 1 must give a smaller
  // file than quality 100.
  EXPECT_LT(fs::file_size(dir / "low.jpg"), fs::file_size(dir / "high.jpg"));
}

TEST(ImageFiles, OtherExtensionsAreWrittenAsBmp) {
  TTempDir dir;
  std::string written;
  // An extension that can't be written is kept and .bmp is added after it. The caller learns the
  // real name through the last argument.
  ASSERT_TRUE(SavePicture(dir / "wall.tga", TestPicture(5, 5), 75, &written));
  EXPECT_EQ(written, dir / "wall.tga.bmp");
  EXPECT_FALSE(fs::exists(dir / "wall.tga"));
  EXPECT_EQ(FormatFromContent(written), TImageFormat::Bmp);
  EXPECT_EQ(SaveFileName("a/b.JPG"), "a/b.JPG");
  // The dot belongs to the folder, so the file has no extension and gets .bmp.
  EXPECT_EQ(SaveFileName("a.b/c"), "a.b/c.bmp");
}

TEST(ImageFiles, SavingPaletteAndDeepPicturesWritesTwentyFourBits) {
  TTempDir dir;
  // The 8-bit pixels are palette indexes; the picture's initial palette is grey, so index 200 is
  // saved as RGB(200, 200, 200).
  TDIB grey(3, 1, 8);
  grey.SetPixel(0, 0, 7);
  grey.SetPixel(1, 0, 200);
  grey.SetPixel(2, 0, 255);
  ASSERT_TRUE(SavePicture(dir / "grey.png", grey));
  TDIB loaded;
  ASSERT_TRUE(LoadPicture(dir / "grey.png", loaded));
  EXPECT_EQ(loaded.GetPixel(0, 0), RGB(7, 7, 7));
  EXPECT_EQ(loaded.GetPixel(1, 0), RGB(200, 200, 200));
  // A picture without pixels is refused instead of producing an empty file.
  EXPECT_FALSE(SavePicture(dir / "empty.png", TDIB()));
}

// A save that breaks off midway must keep the old content, which rules out writing straight into
// the target file.
TEST(ImageFiles, FailedSaveLeavesTheOldFile) {
  TTempDir dir;
  const std::string name = dir / "old.jpg";
  WriteBytes(name, {'o', 'l', 'd'});
  // Too wide for JPEG: the encoder fails after the file was opened.
  TDIB wide(65501, 1, 24);
  std::string error;
  EXPECT_FALSE(SavePicture(name, wide, 75, nullptr, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadBytes(name), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // Only old.jpg may be left in the folder. This is counted before the locked subfolder is
  // created, which would add an entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1)
      << "no temporary file is left behind";

  // A folder we may not write into (root may write anywhere: skip that part).
  if (::geteuid() == 0) return;
  const std::string locked = dir / "locked";
  fs::create_directory(locked);
  WriteBytes(locked + "/pic.png", {'o', 'l', 'd'});
  // The folder loses its write permission, while pic.png itself remains writable. Overwriting the
  // file in place would thus still work; the save must fail because it can't create a new file
  // beside it.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(SavePicture(locked + "/pic.png", TestPicture(4, 4), 75, nullptr, &error));
  EXPECT_EQ(ReadBytes(locked + "/pic.png"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // Without this, the temporary folder couldn't be removed, since its destructor unlocks only the
  // top level.
  fs::permissions(locked, fs::perms::owner_all);
}

TEST(ImageFiles, SaveReplacesAnExistingFileAndKeepsItsMode) {
  TTempDir dir;
  const std::string name = dir / "p.png";
  WriteBytes(name, {'o', 'l', 'd'});
  // The mode is 0640. A new file moved over the old one has its own mode unless the save carries
  // the old one across, and that is what this test guards.
  fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(SavePicture(name, TestPicture(4, 4)));
  EXPECT_EQ(FormatFromContent(name), TImageFormat::Png);
  EXPECT_EQ(fs::status(name).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(ImageFiles, ExtensionsSelectReaders) {
  // Case is ignored, and only a dot in the last path component counts: "dir.png/a" and a bare
  // "png" have no extension.
  struct TCase {
    const char* name;
    TImageFormat format;
  } cases[] = {{"a.bmp", TImageFormat::Bmp},     {"a.DIB", TImageFormat::Bmp},
               {"a.jpg", TImageFormat::Jpeg},    {"a.JPEG", TImageFormat::Jpeg},
               {"a.gif", TImageFormat::Gif},     {"a.png", TImageFormat::Png},
               {"a.tif", TImageFormat::Tiff},    {"a.Tiff", TImageFormat::Tiff},
               {"a.psd", TImageFormat::Psd},     {"a.pdd", TImageFormat::Psd},
               {"a.pcd", TImageFormat::Unknown}, {"a.wmf", TImageFormat::Unknown},
               {"a.psp", TImageFormat::Unknown}, {"dir.png/a", TImageFormat::Unknown},
               {"png", TImageFormat::Unknown}};
  for (const TCase& c : cases) EXPECT_EQ(FormatFromExtension(c.name), c.format) << c.name;
}

// --- the Photoshop reader on hand-made files --------------------------------------

// A 2 x 2 document of `channels` 8-bit planes, raw or RLE.
std::vector<uint8_t> SmallPsd(int mode, int channels, bool rle, int layerCount, int depth = 8) {
  // Signature, version 1 and six reserved zero bytes. The header fields that follow have fixed
  // offsets that other tests patch: channels at byte 12, depth at 22, and the section lengths at
  // 26, 30 and 34.
  std::vector<uint8_t> f = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  // PSD numbers are big-endian. A layer count of -1 comes out as the bytes FF FF.
  auto u16 = [&](int v) { f.push_back(uint8_t(v >> 8)), f.push_back(uint8_t(v)); };
  auto u32 = [&](uint32_t v) { u16(int(v >> 16)), u16(int(v & 0xFFFF)); };
  u16(channels);
  u32(2), u32(2);  // height, width
  u16(depth), u16(mode);
  u32(0);                           // colour mode data
  u32(0);                           // resources
  // The section length 6 covers the inner length field of 4 bytes and the layer count of 2.
  u32(6), u32(2), u16(layerCount);  // layer section: just the layer count
  u16(rle ? 1 : 0);
  const int bytes = depth / 8;
  // Channel c, pixel i has the value 40 * c + 10 * i + 5 (high byte for 16 bits).
  if (rle) {
    // The byte counts of all rows of all channels come first. A row takes one header byte, its
    // samples and the no-op: 4 bytes at 8 bits, 6 at 16 bits.
    for (int i = 0; i < channels * 2; ++i) u16(2 + 2 * bytes);
    for (int c = 0; c < channels; ++c)
      for (int y = 0; y < 2; ++y) {
        // A PackBits header n below 128 announces n + 1 literal bytes, so 1 stands for the two
        // bytes of an 8-bit row.
        f.push_back(uint8_t(2 * bytes - 1));
        for (int x = 0; x < 2; ++x)
          for (int b = 0; b < bytes; ++b) f.push_back(b ? 0 : uint8_t(40 * c + 10 * (2 * y + x) + 5));
        f.push_back(0x80);  // a no-op code the row does not need
      }
  } else {
    // The data is planar: the whole of channel 0, then channel 1 and so on. The last sample of a
    // three-channel file is 80 + 30 + 5 = 115.
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < 4; ++i)
        for (int b = 0; b < bytes; ++b) f.push_back(b ? 0 : uint8_t(40 * c + 10 * i + 5));
  }
  return f;
}

TEST(Psd, RawAndRleGiveTheSamePixels) {
  for (int depth : {8, 16})
    for (bool rle : {false, true}) {
      // All four combinations of depth and packing describe the same picture, so a single expected
      // formula serves them all.
      const std::vector<uint8_t> f = SmallPsd(3, 3, rle, 1, depth);
      TDIB picture;
      std::string error;
      ASSERT_TRUE(ReadPsd(f.data(), f.size(), picture, error))
          << error << " depth " << depth << " rle " << rle;
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(picture.GetPixel(i % 2, i / 2), RGB(10 * i + 5, 40 + 10 * i + 5, 80 + 10 * i + 5))
            << i << " depth " << depth << " rle " << rle;
    }
}

// The stored greys count as blended with white. For the last pixel, grey is 35 and alpha 75, so
// white alone accounts for 255 - 75 = 180; what remains is negative and is clamped to 0.
TEST(Psd, TransparentDocumentIsBlackWhereTransparent) {
  // Grey with a transparency channel; a negative layer count says the first
  // extra channel is the document's transparency. Grey 5 + 10i matted with
  // alpha 45 + 10i is below the white matte's share everywhere: all black.
  std::vector<uint8_t> f = SmallPsd(1, 2, false, -1);
  TDIB picture;
  std::string error;
  ASSERT_TRUE(ReadPsd(f.data(), f.size(), picture, error)) << error;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(picture.GetPixel(i % 2, i / 2), 0u) << i;
  // The same with a positive layer count ignores the extra channel.
  f = SmallPsd(1, 2, false, 1);
  ASSERT_TRUE(ReadPsd(f.data(), f.size(), picture, error)) << error;
  // Pixel (1, 1) is number 3, whose grey is 5 + 30 = 35, untouched by the second channel.
  EXPECT_EQ(picture.GetPixel(1, 1), RGB(35, 35, 35));
}

TEST(Psd, DamagedFilesFailCleanly) {
  // The RLE form is used because it also has row counts to damage. Even the cut that drops only
  // the final no-op byte must fail, since the row's count still promises 4 bytes.
  const std::vector<uint8_t> good = SmallPsd(3, 3, true, 1);
  TDIB picture;
  std::string error;
  // Every truncation fails.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(ReadPsd(good.data(), n, picture, error)) << "cut at " << n;
  // Enlarged section lengths and row counts fail.
  for (size_t at : {size_t(26), size_t(30), size_t(34), size_t(48)}) {
    // Bytes 26, 30 and 34 are the high bytes of the three section lengths, which become about two
    // billion. Byte 48 is the high byte of the second row count: 4 turns into 0x7F04, or 32516.
    std::vector<uint8_t> bad = good;
    bad[at] = 0x7F;
    EXPECT_FALSE(ReadPsd(bad.data(), bad.size(), picture, error)) << "byte " << at;
  }
  // Unsupported modes and depths.
  for (auto [mode, channels, depth] : {std::tuple{9, 3, 8}, {7, 3, 8}, {3, 3, 4}, {3, 2, 8}, {3, 57, 8}}) {
    // The file is built with values the helper can handle, at most 5 channels and whole bytes per
    // sample; the header is then patched to make the unsupported claim.
    std::vector<uint8_t> bad = SmallPsd(mode, std::min(channels, 5), false, 1, depth == 4 ? 8 : depth);
    bad[12] = uint8_t(channels >> 8), bad[13] = uint8_t(channels);
    bad[22] = uint8_t(depth >> 8), bad[23] = uint8_t(depth);
    EXPECT_FALSE(ReadPsd(bad.data(), bad.size(), picture, error)) << mode << " " << channels << " " << depth;
  }
}

// --- memory follows the picture, the header alone tells its size -------------

// Writes head, then a hole of `hole` bytes (sparse: no disk space), then tail.
void WriteWithHole(const std::string& name, const std::vector<uint8_t>& head, off_t hole,
                   const std::vector<uint8_t>& tail) {
  // The ASSERT macros return from this helper only, not from the test that called it.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, head.data(), head.size()), ssize_t(head.size()));
  // Seeking past the end doesn't make the file longer by itself; the gap exists only once
  // something is written after it or the size is set.
  ASSERT_EQ(::lseek(fd, hole, SEEK_CUR), off_t(head.size()) + hole);
  if (!tail.empty()) {
    ASSERT_EQ(::write(fd, tail.data(), tail.size()), ssize_t(tail.size()));
  }
  // Sets the full length, which matters when the tail is empty and nothing was written behind the
  // hole.
  ASSERT_EQ(::ftruncate(fd, off_t(head.size()) + hole + off_t(tail.size())), 0);
  ::close(fd);
}

// Peak memory of a child process running f, above that of one doing nothing.
double ExtraPeakMiB(const std::function<void()>& f) {
  // Peak memory never goes down within a process, so each measurement gets its own child. The
  // child also starts with pages inherited from the test program, which is why an idle child is
  // subtracted at the end.
  auto peak = [](const std::function<void()>& g) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The child leaves through _exit right after g, so it runs no exit handlers and doesn't
      // flush output buffers copied from the parent.
      g();
      ::_exit(0);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    // Linux reports ru_maxrss in KiB.
    return double(usage.ru_maxrss) / 1024;
  };
  return peak(f) - peak([] {});
}

std::vector<uint8_t> SmallGif() {
  TTempDir dir;
  int error = 0;
  GifFileType* gif = EGifOpenFileName((dir / "g.gif").c_str(), false, &error);
  GifColorType colors[2] = {{0, 0, 0}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(2, colors);
  EGifPutScreenDesc(gif, 2, 2, 1, 0, map);
  EGifPutImageDesc(gif, 0, 0, 2, 2, false, nullptr);
  GifPixelType row[2] = {0, 1};
  EGifPutLine(gif, row, 2);
  EGifPutLine(gif, row, 2);
  // The file is complete only after closing. It is then read into memory, because the folder
  // vanishes when this function returns.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return ReadBytes(dir / "g.gif");
}

std::vector<uint8_t> SmallTiff() {
  TTempDir dir;
  TIFF* tif = TIFFOpen((dir / "t.tif").c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  uint8_t row[6] = {1, 2, 3, 4, 5, 6};
  TIFFWriteScanline(tif, row, 0, 0);
  TIFFWriteScanline(tif, row, 1, 0);
  // Closing writes the directory, so the bytes must be read after it.
  TIFFClose(tif);
  return ReadBytes(dir / "t.tif");
}

// A 2 x 2 RLE8 bitmap whose header leaves the data size open, so a reader
// could take the rest of the file as data.
std::vector<uint8_t> SmallRleBmp() {
  // The pixel data offset is stored little-endian as 54, 4, which is 4 * 256 + 54 = 1078: the 54
  // header bytes plus the 1024 of the colour table. Compression is 1 (RLE8), and the data size
  // after it is 0.
  std::vector<uint8_t> f = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 4, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0,
                            1,   0,   8, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  f.resize(f.size() + 1024, 0x40);  // colour table
  // Each row is a run of two pixels, with index 5 and then 7. The pair 0, 0 ends the first row,
  // and 0, 1 ends the bitmap, so a reader can stop there without knowing the data size.
  f.insert(f.end(), {2, 5, 0, 0, 2, 7, 0, 1});
  return f;
}

// Files of 512 MiB (sparse) that declare a 2 x 2 picture: junk after the
// picture, or a huge section the reader skips. Loading takes memory for the
// picture only; the header alone tells the size.
TEST(ImageFiles, MemoryFollowsThePictureNotTheFile) {
  TTempDir dir;
  const off_t hole = off_t(512) << 20;
  const TDIB picture = TestPicture(2, 2);
  ASSERT_TRUE(SavePicture(dir / "p.png", picture));
  ASSERT_TRUE(SavePicture(dir / "p.jpg", picture));
  std::vector<uint8_t> psd = SmallPsd(3, 3, true, 1);
  // The layer section (bytes 34..37 say 6) grows by the hole, before the layer count.
  const uint32_t layers = uint32_t(6 + hole);
  // Writes 512 MiB + 6 = 0x20000006 big-endian over the old length. The file is split at byte 38,
  // right behind this field, so the hole lies inside the section.
  for (int i = 0; i < 4; ++i) psd[34 + i] = uint8_t(layers >> (24 - 8 * i));
  struct TCase {
    const char* name;
    std::vector<uint8_t> head, tail;
  } cases[] = {{"png.png", ReadBytes(dir / "p.png"), {}},
               {"jpg.jpg", ReadBytes(dir / "p.jpg"), {}},
               {"gif.gif", SmallGif(), {}},
               {"tif.tif", SmallTiff(), {}},
               {"bmp.bmp", SmallRleBmp(), {}},
               {"psd.psd", {psd.begin(), psd.begin() + 38}, {psd.begin() + 38, psd.end()}}};
  for (const TCase& c : cases) {
    const std::string name = dir / c.name;
    // For all but the PSD the tail is empty and the hole follows the finished picture as trailing
    // zeros.
    WriteWithHole(name, c.head, hole, c.tail);
    TDIB loaded;
    std::string error;
    ASSERT_TRUE(LoadPicture(name, loaded, nullptr, &error)) << c.name << ": " << error;
    EXPECT_EQ(loaded.Width(), 2) << c.name;
    TPictureInfo info;
    ASSERT_TRUE(ReadPictureInfo(name, info, &error)) << c.name << ": " << error;
    EXPECT_EQ(info.Width, 2) << c.name;
    EXPECT_EQ(info.Height, 2) << c.name;
    // The load is repeated in a child process only to measure it; its success was already checked
    // above.
    const double extra = ExtraPeakMiB([&] {
      TDIB p;
      LoadPicture(name, p);
    });
    // The limit of 64 MiB leaves room for library overhead but lies far below the 512 MiB that
    // reading the whole file would take.
    EXPECT_LT(extra, 64) << c.name << ": " << extra << " MiB";
  }
}

// Info reads the header and no further: a PNG whose pixel data is damaged
// still tells its size (and fails to load); the format is the content's.
TEST(ImageFiles, InfoReadsTheHeaderOnly) {
  TTempDir dir;
  ASSERT_TRUE(SavePicture(dir / "p.png", TestPicture(300, 200)));
  std::vector<uint8_t> png = ReadBytes(dir / "p.png");
  // Half of the file keeps the size, which stands in the first chunk, but loses the end of the
  // pixel data.
  png.resize(png.size() / 2);
  WriteBytes(dir / "cut.png", png);
  fs::copy_file(dir / "p.png", dir / "named.jpg");
  struct TCase {
    const char* name;
    bool loads;
    TImageFormat format;
  } cases[] = {{"p.png", true, TImageFormat::Png},
               {"cut.png", false, TImageFormat::Png},
               {"named.jpg", true, TImageFormat::Png}};
  for (const TCase& c : cases) {
    TPictureInfo info;
    std::string error;
    ASSERT_TRUE(ReadPictureInfo(dir / c.name, info, &error)) << c.name << ": " << error;
    EXPECT_EQ(info.Width, 300) << c.name;
    EXPECT_EQ(info.Height, 200) << c.name;
    EXPECT_EQ(info.Format, c.format) << c.name;
    TDIB picture;
    // Checks that the damage is real: the size can be read from cut.png, yet the picture itself
    // doesn't load.
    EXPECT_EQ(LoadPicture(dir / c.name, picture), c.loads) << c.name;
  }
}

}  // namespace
