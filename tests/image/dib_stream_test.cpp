// BMP streams: round trips of every depth, the header variants we read, the
// RLE decoders (including hostile data) and the refusal of malformed files.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "bmp_builder.h"
#include "image/dib.h"

namespace {

// A malformed stream throws out of here, so tests of bad data go through ExpectInvalid instead. An
// RLE picture comes back still compressed; the RLE tests check IsCompressed on the result before
// they read a pixel.
TDIB Load(const std::vector<uint8_t>& bytes) {
  TDIB d;
  d.LoadFromBytes(bytes.data(), bytes.size());
  return d;
}

// The picture as rows of GetPixel values, top row first.
std::vector<std::vector<uint32_t>> Pixels(const TDIB& d) {
  // GetPixel expands an RLE image in place even through this const reference, so IsCompressed
  // turns false once Pixels has run on such an image.
  std::vector<std::vector<uint32_t>> rows(size_t(d.Height()));
  for (int y = 0; y < d.Height(); ++y)
    for (int x = 0; x < d.Width(); ++x) rows[size_t(y)].push_back(d.GetPixel(x, y));
  return rows;
}

// The target starts as a recognisable 3 x 2 image with one set pixel, so a failed load that had
// already resized, cleared or replaced it would show. Only EInvalidGraphic counts as a refusal;
// another exception type escapes and fails the calling test.
void ExpectInvalid(const std::vector<uint8_t>& bytes) {
  TDIB d(3, 2, 24);
  d.SetPixel(1, 1, 0x123456);
  try {
    d.LoadFromBytes(bytes.data(), bytes.size());
    ADD_FAILURE() << "loaded a malformed stream";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "DIB is invalid");
  }
  // The image stays as it was.
  EXPECT_EQ(d.Width(), 3);
  EXPECT_EQ(d.Height(), 2);
  EXPECT_EQ(d.BitCount(), 24);
  EXPECT_EQ(d.GetPixel(1, 1), 0x123456u);
}

// A repeatable value already cut to the depth, so that SetPixel followed by GetPixel loses
// nothing. At (1, 1) v is 7 + 13 + 5 = 25, which gives 1 for 1 bit, 9 for 4 bits and 25 for 8
// bits. The products of the deeper cases wrap modulo 2^32, which is well defined for unsigned
// values.
uint32_t PatternValue(int bitCount, int x, int y) {
  const uint32_t v = uint32_t(x * 7 + y * 13 + x * y * 5);
  switch (bitCount) {
    case 1:
      return v & 1;
    case 4:
      return v & 15;
    case 8:
      return v & 255;
    case 16:
      return (v * 2654435761u) & 0xFFFF;
    case 24:
      return (v * 2654435761u) & 0xFFFFFF;
    default:
      return v * 2654435761u;
  }
}

// The format is separate from the depth because 16 bits is tested with two layouts. The name
// becomes the suffix of the test name, so it must be unique and hold only letters, digits and
// underscores.
struct RoundTripCase {
  const char* name;
  int bitCount;
  TPixelFormat format;
};

class StreamRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(StreamRoundTrip, KeepsEveryPixelFormatAndTable) {
  const RoundTripCase& c = GetParam();
  // Widths 1, 5 and 13 leave unused bits or bytes at the end of a row in most depths (13 pixels of
  // 24 bits are 39 bytes in a 40-byte row), while 32 pixels fill the 4-byte units exactly at every
  // depth.
  for (int width : {1, 5, 13, 32}) {
    TDIB d;
    // The format has to be set before SetSize, which refuses a format that does not fit the depth
    // and takes the 16-bit layout from it.
    d.PixelFormat = c.format;
    // The three channels of an entry follow different formulas, so swapped channels would show:
    // entry 100 is 100, 155 and 300 - 256 = 44. The table is filled before SetSize, and no
    // UpdatePalette call follows.
    if (c.bitCount <= 8) {
      for (int i = 0; i < 256; ++i)
        d.ColorTable[size_t(i)] = TRGBQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3), 0};
    }
    d.SetSize(width, 7, c.bitCount);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < width; ++x) d.SetPixel(x, y, PatternValue(c.bitCount, x, y));

    const std::vector<uint8_t> bytes = d.SaveToBytes();
    // Four bytes for each of the 2^bitCount entries: 8, 64 or 1024 bytes.
    const int palette = c.bitCount <= 8 ? 4 << c.bitCount : 0;
    // The 16 and 32-bit images are written with bit fields, whose three 4-byte masks stand between
    // the 40-byte header and the pixels. This holds for the standard layouts too.
    const int masks = (c.bitCount == 16 || c.bitCount == 32) ? 12 : 0;
    ASSERT_EQ(bytes.size(), size_t(14 + 40 + masks + palette + d.Size()));

    TDIB e = Load(bytes);
    EXPECT_EQ(e.Width(), width);
    EXPECT_EQ(e.Height(), 7);
    EXPECT_EQ(e.BitCount(), c.bitCount);
    EXPECT_TRUE(e.PixelFormat.SameMasks(c.format));
    EXPECT_EQ(Pixels(e), Pixels(d)) << c.name << " width " << width;
    if (c.bitCount <= 8) {
      // Only the entries that the depth can address are in the file, so the comparison stops there
      // and does not cover the rest of the 256.
      for (int i = 0; i < (1 << c.bitCount); ++i) EXPECT_EQ(e.ColorTable[size_t(i)], d.ColorTable[size_t(i)]);
    }
    // The whole pixel block, padding included, travels unchanged.
    EXPECT_EQ(std::memcmp(e.ConstBits(), d.ConstBits(), size_t(d.Size())), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, StreamRoundTrip,
                         ::testing::Values(RoundTripCase{"1", 1, TPixelFormat::RGB888()},
                                           RoundTripCase{"4", 4, TPixelFormat::RGB888()},
                                           RoundTripCase{"8", 8, TPixelFormat::RGB888()},
                                           RoundTripCase{"16_555", 16, TPixelFormat::RGB555()},
                                           RoundTripCase{"16_565", 16, TPixelFormat::RGB565()},
                                           RoundTripCase{"24", 24, TPixelFormat::RGB888()},
                                           RoundTripCase{"32", 32, TPixelFormat::RGB888()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DIBStream, FileHeaderAndInformationBlock) {
  TDIB d(3, 2, 16);
  d.PixelFormat = TPixelFormat::RGB565();
  // The constructor made a 5-5-5 image. The size is the same here, but SetSize runs again after
  // the format change so that the image takes the 5-6-5 masks checked at offset 54.
  d.SetSize(3, 2, 16);
  const std::vector<uint8_t> b = d.SaveToBytes();
  // Puts the value together byte by byte, independent of the host's byte order. The top byte is
  // cast before its shift, because a byte of 0x80 or more shifted by 24 would not fit in an int.
  auto le32 = [&](size_t at) {
    return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
  };
  // 52 is the 40-byte header plus 12 bytes of masks. A row of three 16-bit pixels is 6 bytes,
  // padded to 8, so two rows take 16. Stopping here on a wrong size keeps the offsets below inside
  // the vector.
  ASSERT_EQ(b.size(), 14u + 52u + 16u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le32(2), b.size());
  EXPECT_EQ(le32(6), 0u);
  EXPECT_EQ(le32(10), 14u + 52u);
  // The header size stays 40 although masks follow; they are counted only in the pixel offset at
  // 10, which is 66.
  EXPECT_EQ(le32(14), 40u);
  EXPECT_EQ(le32(18), 3u);
  // A positive height marks the rows as stored bottom-up.
  EXPECT_EQ(le32(22), 2u);
  EXPECT_EQ(le32(30), 3u);   // bit fields
  EXPECT_EQ(le32(34), 16u);  // image size = Size
  EXPECT_EQ(le32(54), 0xF800u);
  EXPECT_EQ(le32(58), 0x7E0u);
  EXPECT_EQ(le32(62), 0x1Fu);
}

TEST(DIBStream, EmptyImagesAndEmptyStreams) {
  TDIB empty;
  // An empty image writes no bytes at all, not even a header. Read back, those zero bytes empty
  // the target through ReadData but leave it as it was through LoadFromStream and LoadFromBytes,
  // as the rest of this test shows.
  EXPECT_TRUE(empty.SaveToBytes().empty());
  EXPECT_TRUE(empty.WriteDataToBytes().empty());

  TDIB d(2, 2, 24);
  d.SetPixel(0, 0, 0xABCDEF);
  std::istringstream none("");
  d.LoadFromStream(none);  // nothing read: unchanged
  EXPECT_EQ(d.Width(), 2);
  EXPECT_EQ(d.GetPixel(0, 0), 0xABCDEFu);
  // A null pointer is accepted together with a size of 0.
  d.LoadFromBytes(nullptr, 0);
  EXPECT_EQ(d.Width(), 2);

  std::istringstream none2("");
  d.ReadData(none2);  // ReadData of an empty stream empties the image
  EXPECT_TRUE(d.Empty());
}

TEST(DIBStream, ReadDataAndWriteDataHaveNoFileHeader) {
  TDIB d(4, 3, 8);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) d.SetPixel(x, y, uint32_t(x + 10 * y));
  const std::vector<uint8_t> data = d.WriteDataToBytes();
  // The data begins at the information header: 40 bytes, 256 entries of 4 bytes and 12 bytes of
  // pixels, 1076 in all and 14 fewer than a whole file.
  ASSERT_EQ(data.size(), size_t(40 + 1024 + d.Size()));
  // The string is built from a range, so the many zero bytes in the header and table are kept.
  std::istringstream in(std::string(data.begin(), data.end()));
  TDIB e;
  e.ReadData(in);
  EXPECT_EQ(Pixels(e), Pixels(d));
  TDIB f;
  f.ReadDataFromBytes(data.data(), data.size());
  EXPECT_EQ(Pixels(f), Pixels(d));
}

TEST(DIBStream, StreamAndBytesGiveTheSamePicture) {
  TDIB d(5, 4, 24);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) d.SetPixel(x, y, PatternValue(24, x, y));
  std::ostringstream out;
  d.SaveToStream(out);
  const std::string s = out.str();
  EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.end()), d.SaveToBytes());
  std::istringstream in(s);
  TDIB e;
  e.LoadFromStream(in);
  EXPECT_EQ(Pixels(e), Pixels(d));
}

TEST(DIBStream, TopDownFileLoadsWithFirstStoredRowAtTheTop) {
  BmpSpec s;
  s.width = 2;
  s.height = -3;
  s.bitCount = 8;
  s.palette = GreyEntries(256);
  // Three stored rows of two pixels, each padded with two zero bytes to a multiple of 4.
  s.pixels = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0};
  TDIB d = Load(MakeBmp(s));
  ASSERT_EQ(d.Height(), 3);
  EXPECT_EQ(Pixels(d), (std::vector<std::vector<uint32_t>>{{1, 2}, {3, 4}, {5, 6}}));
  // Stored bottom-up again in memory and when written.
  EXPECT_EQ(d.ConstBits()[0], 5);
  TDIB e = Load(d.SaveToBytes());
  EXPECT_EQ(Pixels(e), Pixels(d));

  s.height = 3;  // the same bytes bottom-up
  EXPECT_EQ(Pixels(Load(MakeBmp(s))), (std::vector<std::vector<uint32_t>>{{5, 6}, {3, 4}, {1, 2}}));
}

// The 12-byte core header has no colour count, so the depth alone gives the table length: two
// entries for 1 bit. Read as 4-byte entries, the table below would lend 40 to entry 0 and start
// entry 1 at 50.
TEST(DIBStream, CoreHeaderHasThreeByteColourEntries) {
  BmpSpec s;
  s.headerSize = 12;
  s.width = 3;
  s.height = 1;
  s.bitCount = 1;
  s.palette = {10, 20, 30, 40, 50, 60};
  // The leftmost pixel is in the top bit: 0xA0 is 1010 0000, and only its first three bits are
  // inside the row.
  s.pixels = {0xA0, 0, 0, 0};  // 1 0 1
  TDIB d = Load(MakeBmp(s));
  EXPECT_EQ(d.BitCount(), 1);
  EXPECT_EQ(Pixels(d), (std::vector<std::vector<uint32_t>>{{1, 0, 1}}));
  EXPECT_EQ(d.ColorTable[0], (TRGBQuad{10, 20, 30, 0}));
  EXPECT_EQ(d.ColorTable[1], (TRGBQuad{40, 50, 60, 0}));
  EXPECT_EQ(d.ColorTable[2], (TRGBQuad{0, 0, 0, 0}));  // the rest of the table is 0
}

TEST(DIBStream, V4AndV5HeadersAreRead) {
  for (uint32_t size : {108u, 124u}) {
    BmpSpec s;
    s.headerSize = size;
    s.width = 2;
    s.height = 1;
    s.bitCount = 16;
    s.compression = 3;
    // V4 and V5 headers hold the masks inside the header itself and have a fourth one for alpha,
    // which is 0 here.
    s.masks = {0xF800, 0x7E0, 0x1F, 0};
    // Little-endian pixels 0xF800 (all red) and 0x001F (all blue); together they fill the 4-byte
    // row without padding.
    s.pixels = {0x00, 0xF8, 0x1F, 0x00};
    TDIB d = Load(MakeBmp(s));
    EXPECT_TRUE(d.PixelFormat.SameMasks(TPixelFormat::RGB565())) << size;
    EXPECT_EQ(d.GetPixel(0, 0), 0xF800u);
    EXPECT_EQ(d.GetPixel(1, 0), 0x1Fu);
  }
}

TEST(DIBStream, ColourCountRules) {
  // colours used 0 with 4 bits: 16 entries are read.
  BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.bitCount = 4;
  s.palette = GreyEntries(16);
  // The high nibble is the left pixel, so 0xF3 gives 15 and then 3.
  s.pixels = {0xF3, 0, 0, 0};
  TDIB d = Load(MakeBmp(s));
  EXPECT_EQ(d.ColorTable[15], (TRGBQuad{15, 15, 15, 0}));
  EXPECT_EQ(d.GetPixel(0, 0), 15u);
  EXPECT_EQ(d.GetPixel(1, 0), 3u);

  // More than 256 entries: 256 kept, the rest skipped, pixels found after them.
  s.bitCount = 8;
  // The 44 entries beyond 256 take up 176 bytes in the file. If they were not skipped, the pixels
  // would be taken from the table instead of the 7 and 9 that follow it.
  s.colorsUsed = 300;
  s.palette = GreyEntries(300);
  s.pixels = {7, 9, 0, 0};
  d = Load(MakeBmp(s));
  EXPECT_EQ(d.GetPixel(0, 0), 7u);
  EXPECT_EQ(d.GetPixel(1, 0), 9u);
  EXPECT_EQ(d.ColorTable[255], (TRGBQuad{255, 255, 255, 0}));

  // A colour table longer than the whole file.
  s.colorsUsed = 0x12345678;
  // The count claims over 1.2 billion bytes of table (0x12345678 times 4), so it has to be checked
  // against the data that is there rather than believed.
  ExpectInvalid(MakeBmp(s));

  // A 24-bit file may carry a table; it is read past.
  BmpSpec t;
  t.width = 1;
  t.height = 1;
  t.colorsUsed = 2;
  t.palette = GreyEntries(2);
  t.pixels = {1, 2, 3, 0};
  // For 24 bits GetPixel puts the first stored byte, blue, in bits 16..23, so 1, 2, 3 reads as
  // 0x010203. For 32 bits it returns the plain little-endian value, so the same bytes followed by
  // 4 read as 0x04030201. The expected values in these tests depend on this difference.
  EXPECT_EQ(Load(MakeBmp(t)).GetPixel(0, 0), 0x010203u);
}

TEST(DIBStream, UnusualBitFieldsAreDecodedTo888) {
  // 32 bits with red in the top byte, green in bits 4..11, blue in 16..23.
  BmpSpec s;
  s.width = 1;
  s.height = 1;
  s.bitCount = 32;
  s.compression = 3;
  s.masks = {0xFF000000, 0xFF0, 0xFF0000};
  const uint32_t p = 0x12000000u | (0x34u << 4) | (0x56u << 16);
  // p is 0x12560340, stored lowest byte first as 40 03 56 12. The masks leave bits 0..3 and 12..15
  // uncovered, and those do not reach the decoded pixel.
  s.pixels = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)};
  TDIB d = Load(MakeBmp(s));
  EXPECT_EQ(d.BitCount(), 32);
  EXPECT_TRUE(d.PixelFormat.SameMasks(TPixelFormat::RGB888()));
  EXPECT_EQ(d.GetPixel(0, 0), 0x00123456u);  // blue 0x56, green 0x34, red 0x12, alpha 0

  // 16 bits 4-4-4 become 24 bits, each nibble repeated (0xF -> 0xFF, 0x8 -> 0x88).
  BmpSpec t;
  t.width = 2;
  t.height = 1;
  t.bitCount = 16;
  t.compression = 3;
  t.masks = {0xF00, 0xF0, 0xF};
  t.pixels = {0x8F, 0x0F, 0x00, 0x01};  // 0x0F8F, 0x0100
  d = Load(MakeBmp(t));
  EXPECT_EQ(d.BitCount(), 24);
  EXPECT_EQ(d.GetPixel(0, 0), 0xFF88FFu);
  // Only the red nibble is 1, which becomes 0x11. Red is the last byte of a 24-bit pixel and so
  // the low byte of the GetPixel value.
  EXPECT_EQ(d.GetPixel(1, 0), 0x000011u);

  // Masks of 1 bit, 10 bits and none at all.
  t.masks = {0x8000, 0x7FE0, 0};
  // The first pixel is 0xFFE0: bit 15 is the whole red channel and bits 5..14 are all ones for
  // green. A single set bit must stretch to 255, and an empty mask, which has no lowest bit to
  // shift by, must give 0.
  t.pixels = {0xE0, 0xFF, 0x00, 0x00};
  d = Load(MakeBmp(t));
  EXPECT_EQ(d.GetPixel(0, 0), 0x00FFFFu);  // red 255, green top 8 of 10 bits, blue 0
}

TEST(DIBStream, StandardBitFieldsKeepTheirDepth) {
  BmpSpec s;
  s.width = 1;
  s.height = 1;
  s.bitCount = 32;
  s.compression = 3;
  s.masks = {0xFF0000, 0xFF00, 0xFF};
  s.pixels = {1, 2, 3, 4};
  TDIB d = Load(MakeBmp(s));
  EXPECT_EQ(d.BitCount(), 32);
  EXPECT_EQ(d.GetPixel(0, 0), 0x04030201u);  // the top byte is kept as stored
  s.bitCount = 16;
  s.masks = {0x7C00, 0x3E0, 0x1F};
  // The four pixel bytes are reused: at 16 bits they are one pixel and two bytes of padding.
  d = Load(MakeBmp(s));
  EXPECT_EQ(d.BitCount(), 16);
  EXPECT_TRUE(d.PixelFormat.SameMasks(TPixelFormat::RGB555()));
  s.compression = 0;  // no bit fields: 5-5-5
  s.masks.clear();
  EXPECT_TRUE(Load(MakeBmp(s)).PixelFormat.SameMasks(TPixelFormat::RGB555()));
}

// ---- RLE --------------------------------------------------------------------

BmpSpec RleSpec(int width, int height, int bitCount, std::vector<uint8_t> data) {
  // Builds an otherwise valid RLE file around the given codes, with a full colour table for the
  // depth. Tests of refusals start from it and then change single fields.
  BmpSpec s;
  s.width = width;
  s.height = height;
  s.bitCount = uint16_t(bitCount);
  // Compression 1 is RLE8 and 2 is RLE4; each is valid only with its own depth.
  s.compression = bitCount == 8 ? 1 : 2;
  s.palette = GreyEntries(1 << bitCount);
  // The size has to be taken before data is moved into the pixels below.
  s.imageSize = uint32_t(data.size());
  s.pixels = std::move(data);
  return s;
}

using Grid = std::vector<std::vector<uint32_t>>;

TEST(DIBStreamRle, Rle8RunsAbsoluteRunsDeltaAndEnds) {
  // Codes fill the picture from the bottom row up, while the expected grid lists the top row
  // first. After the run of two 9s the position is x 2 in the second row; the delta moves it to x
  // 3 in the third, where the single 5 lands. Pixels that the delta or an early end of line passes
  // over stay 0. The last run asks for 8 pixels and is cut to the 6 of the row.
  const std::vector<uint8_t> data = {
      3, 7, 0, 3, 1, 2, 3, 0, 0, 0,  // bottom row: run of 3, absolute 3 (padded), end of line
      2, 9, 0, 2, 1, 1, 1, 5, 0, 0,  // run of 2, delta (1, 1), run of 1, end of line
      8, 4, 0, 1,                    // a run longer than the row, end of bitmap
      9, 9};                         // after the end: ignored
  TDIB d = Load(MakeBmp(RleSpec(6, 4, 8, data)));
  EXPECT_TRUE(d.IsCompressed());
  EXPECT_EQ(Pixels(d),
            (Grid{{4, 4, 4, 4, 4, 4}, {0, 0, 0, 5, 0, 0}, {9, 9, 0, 0, 0, 0}, {7, 7, 7, 1, 2, 3}}));
  // Reading the pixels above expanded the image itself, not a copy.
  EXPECT_FALSE(d.IsCompressed());
}

TEST(DIBStreamRle, Rle4RunsAlternateNibblesAndAbsoluteRunsArePadded) {
  // Width 5: run of 5 alternating 1, 2; then absolute 3 (2 bytes), run of 2.
  const std::vector<uint8_t> data = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 2, 0x67, 0, 1};
  // The absolute run of 3 takes its nibbles 3, 4, 5 from two bytes and ignores the last nibble.
  // Two bytes are already an even number, so no pad byte follows and the run 2, 0x67 is next.
  TDIB d = Load(MakeBmp(RleSpec(5, 2, 4, data)));
  EXPECT_EQ(Pixels(d), (Grid{{3, 4, 5, 6, 7}, {1, 2, 1, 2, 1}}));

  // Absolute run of 5 pixels: 3 bytes and one pad byte.
  const std::vector<uint8_t> odd = {0, 5, 0xAB, 0xCD, 0xE0, 0x00, 2, 0xF1, 0, 1};
  // The run gives 10 to 14 from AB CD E and the pad byte makes its length even. Missing that pad
  // would put the decoder one byte out of step. The run of 0xF1 then adds 15 and 1, and the eighth
  // pixel is never written and stays 0.
  d = Load(MakeBmp(RleSpec(8, 1, 4, odd)));
  EXPECT_EQ(Pixels(d), (Grid{{10, 11, 12, 13, 14, 15, 1, 0}}));
}

TEST(DIBStreamRle, StaysCompressedUntilFirstAccessAndIsSavedCompressed) {
  const std::vector<uint8_t> data = {2, 5, 0, 0, 2, 6, 0, 1};
  const std::vector<uint8_t> file = MakeBmp(RleSpec(2, 2, 8, data));
  TDIB d = Load(file);
  ASSERT_TRUE(d.IsCompressed());
  // Written as read: the same compressed bytes.
  const std::vector<uint8_t> saved = d.SaveToBytes();
  // The whole file is compared, so saving must also reproduce each header field as the builder
  // wrote it, not just the codes.
  EXPECT_EQ(saved, file);
  // A shared copy sees the expansion; a write makes it private.
  TDIB e = d;
  // The read through e expands the pixels it shares with d, so d stops being compressed as well.
  // Reading does not end the sharing; the SetPixel below does, and d keeps its 6.
  EXPECT_EQ(e.GetPixel(0, 1), 5u);
  EXPECT_FALSE(d.IsCompressed());
  EXPECT_EQ(d.GetPixel(1, 0), 6u);
  e.SetPixel(0, 0, 1);
  EXPECT_EQ(d.GetPixel(0, 0), 6u);
  // Once expanded it is written uncompressed.
  TDIB f = Load(e.SaveToBytes());
  EXPECT_FALSE(f.IsCompressed());
  EXPECT_EQ(Pixels(f), (Grid{{1, 6}, {5, 5}}));
}

// The expected grid has the top row first, and pixels that the codes do not reach are 0.
struct HostileRle {
  const char* name;
  int width, height, bitCount;
  std::vector<uint8_t> data;
  Grid expected;
};

class DIBHostileRle : public ::testing::TestWithParam<HostileRle> {};

// Bad codes inside a well-formed file are no reason to refuse it: each case must load and decode
// as far as its data allows. Comparing the whole grid also shows a run that spills into a
// neighbouring row.
TEST_P(DIBHostileRle, StaysInsideThePixelBlock) {
  const HostileRle& c = GetParam();
  TDIB d = Load(MakeBmp(RleSpec(c.width, c.height, c.bitCount, c.data)));
  EXPECT_EQ(Pixels(d), c.expected) << c.name;
}

// Runs are cut at the row end, but their source bytes are still used up. In
// AbsoluteRunWiderThanTheRow, 1 to 4 are stored and 5 and 6 are skipped; otherwise they would be
// taken for a code and the 8 would miss the next row. In DeltaRightOfTheRow, two deltas of 255
// move x to 510, the run of 3s is dropped, and the end of line brings x back to 0 one row up,
// where the 4 is stored. Data that ends early keeps what was decoded, as in
// Rle4AbsoluteBeyondTheData: 200 pixels announced, two present.
INSTANTIATE_TEST_SUITE_P(
    Cases, DIBHostileRle,
    ::testing::Values(
        HostileRle{"RunDoesNotWrapToNextRow", 4, 2, 8, {255, 1}, {{0, 0, 0, 0}, {1, 1, 1, 1}}},
        HostileRle{"DeltaAboveTheTop", 4, 2, 8, {0, 2, 0, 5, 1, 9}, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        HostileRle{"DeltaRightOfTheRow",
                   4,
                   2,
                   8,
                   {0, 2, 255, 0, 0, 2, 255, 0, 2, 3, 0, 0, 1, 4},
                   {{4, 0, 0, 0}, {0, 0, 0, 0}}},
        HostileRle{"AbsoluteRunBeyondTheData", 4, 1, 8, {0, 16, 1, 2}, {{1, 2, 0, 0}}},
        HostileRle{"AbsoluteRunWiderThanTheRow",
                   4,
                   2,
                   8,
                   {0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 1, 8},
                   {{8, 0, 0, 0}, {1, 2, 3, 4}}},
        HostileRle{"EndOfLinesPastTheTop", 2, 2, 8, {0, 0, 0, 0, 0, 0, 0, 0, 2, 7}, {{0, 0}, {0, 0}}},
        HostileRle{"DataEndsInsideAnEscape", 2, 1, 8, {1, 3, 0}, {{3, 0}}},
        HostileRle{"DataEndsInsideADelta", 2, 1, 8, {1, 3, 0, 2, 1}, {{3, 0}}},
        HostileRle{"NoEndOfBitmap", 2, 1, 8, {2, 6}, {{6, 6}}},
        HostileRle{"Rle4OddWidthRun", 3, 1, 4, {255, 0x9A}, {{9, 10, 9}}},
        HostileRle{"Rle4AbsoluteWiderThanTheRow", 3, 1, 4, {0, 5, 0x12, 0x34, 0x50, 0}, {{1, 2, 3}}},
        HostileRle{"Rle4AbsoluteBeyondTheData", 4, 1, 4, {0, 200, 0x12}, {{1, 2, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DIBStreamRle, RefusedCombinations) {
  // The data is just an end of bitmap, and each table is resized to match the changed depth, so
  // the mismatch of depth and compression is the only thing left to refuse.
  BmpSpec s = RleSpec(2, 2, 8, {0, 1});
  s.bitCount = 4;  // RLE8 on a 4-bit image
  s.palette = GreyEntries(16);
  ExpectInvalid(MakeBmp(s));
  s = RleSpec(2, 2, 4, {0, 1});
  s.bitCount = 8;  // RLE4 on an 8-bit image
  s.palette = GreyEntries(256);
  ExpectInvalid(MakeBmp(s));
  s = RleSpec(2, 2, 8, {0, 1});
  s.height = -2;  // RLE rows cannot be top-down
  ExpectInvalid(MakeBmp(s));
  s = RleSpec(2, 2, 8, {0, 1});
  s.imageSize = 1000;  // more compressed bytes than the file holds
  ExpectInvalid(MakeBmp(s));
}

TEST(DIBStreamRle, ZeroImageSizeReadsToTheEnd) {
  BmpSpec s = RleSpec(2, 1, 8, {2, 8, 0, 1});
  // A size of 0 means not given, so the rest of the data is taken as the codes.
  s.imageSize = 0;
  EXPECT_EQ(Pixels(Load(MakeBmp(s))), (Grid{{8, 8}}));
}

TEST(DIBStreamRle, LargeDeclaredPictureFromTinyData) {
  // Legal under the 1 GiB limit: kept compressed, no pixel block yet.
  TDIB d = Load(MakeBmp(RleSpec(20000, 20000, 8, {0, 1})));
  // At 8 bits the picture would need 400,000,000 bytes of pixels. Reading even one pixel here
  // would expand it, so the test looks only at the state and the width.
  EXPECT_TRUE(d.IsCompressed());
  EXPECT_EQ(d.Width(), 20000);
  // Beyond it: refused before anything is allocated.
  ExpectInvalid(MakeBmp(RleSpec(40000, 40000, 8, {0, 1})));
}

// ---- malformed files ----------------------------------------------------------

BmpSpec Good24() {
  // A valid file that each case below spoils in one way. A row is 6 bytes of pixels padded to 8,
  // so the two rows need exactly 16 bytes.
  BmpSpec s;
  s.width = 2;
  s.height = 2;
  s.pixels.assign(16, 0x40);
  return s;
}

TEST(DIBStreamErrors, MalformedHeadersAreRefused) {
  // One byte is an error, unlike no bytes at all, which a load takes as nothing to do.
  ExpectInvalid({'B'});                                        // short file header
  ExpectInvalid({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // 13 bytes
  std::vector<uint8_t> ba = MakeBmp(Good24());
  ba[1] = 'A';
  ExpectInvalid(ba);  // not "BM"
  std::vector<uint8_t> fileHeaderOnly(ba.begin(), ba.begin() + 14);
  // The signature is repaired, so the refusal has to come from the missing information header.
  fileHeaderOnly[1] = 'M';
  ExpectInvalid(fileHeaderOnly);
  std::vector<uint8_t> shortSize = fileHeaderOnly;
  // Only two of the four bytes of the header size are there.
  shortSize.insert(shortSize.end(), {40, 0});
  ExpectInvalid(shortSize);  // header size cut short

  struct Bad {
    const char* name;
    // The lambdas below capture nothing, so they convert to plain function pointers.
    void (*edit)(BmpSpec&);
  };
  // Sizes must be worked out in more than 32 bits: INT32_MIN has no positive counterpart there,
  // and the widest row needs nearly 8 GiB. The last two cases sit on either side of the limit.
  // 16384 x 16385 x 4 is 65536 bytes over 1 GiB and is refused for its size, while 16384 x 16384 x
  // 4 is exactly 1 GiB and is refused because only 16 bytes of pixels follow.
  const Bad cases[] = {
      {"header size 41", [](BmpSpec& s) { s.headerSize = 41; }},
      {"header size 64", [](BmpSpec& s) { s.headerSize = 64; }},
      {"header size 0", [](BmpSpec& s) { s.headerSize = 0; }},
      {"bit count 2", [](BmpSpec& s) { s.bitCount = 2; }},
      {"bit count 0", [](BmpSpec& s) { s.bitCount = 0; }},
      {"bit count 64", [](BmpSpec& s) { s.bitCount = 64; }},
      {"compression 4", [](BmpSpec& s) { s.compression = 4; }},
      {"compression 6", [](BmpSpec& s) { s.compression = 6; }},
      {"bit fields on 24 bits",
       [](BmpSpec& s) {
         s.compression = 3, s.masks = {0xFF0000, 0xFF00, 0xFF};
       }},
      {"width 0", [](BmpSpec& s) { s.width = 0; }},
      {"negative width", [](BmpSpec& s) { s.width = -2; }},
      {"height 0", [](BmpSpec& s) { s.height = 0; }},
      {"most negative height", [](BmpSpec& s) { s.height = INT32_MIN; }},
      {"pixels cut short", [](BmpSpec& s) { s.pixels.resize(15); }},
      {"top-down pixels cut short", [](BmpSpec& s) { s.height = -2, s.pixels.resize(9); }},
      {"masks cut short", [](BmpSpec& s) { s.bitCount = 32, s.compression = 3, s.pixels.clear(); }},
      {"3000000 x 2000000", [](BmpSpec& s) { s.width = 3000000, s.height = 2000000; }},
      {"widest", [](BmpSpec& s) { s.width = INT32_MAX, s.height = 1, s.bitCount = 32; }},
      // 65536 x 65536 x 4 bytes wraps to 0 in 32 bits.
      {"product wraps", [](BmpSpec& s) { s.width = 65536, s.height = 65536, s.bitCount = 32; }},
      {"just over 1 GiB", [](BmpSpec& s) { s.width = 16384, s.height = 16385, s.bitCount = 32; }},
      {"1 GiB without the data", [](BmpSpec& s) { s.width = 16384, s.height = 16384, s.bitCount = 32; }},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    BmpSpec s = Good24();
    c.edit(s);
    ExpectInvalid(MakeBmp(s));
  }
}

TEST(DIBStreamErrors, ReadDataFailureLeavesTheImage) {
  TDIB d(2, 1, 8);
  d.SetPixel(1, 0, 77);
  // The explicit length keeps the zero bytes, which would otherwise end the string after the first
  // character. These are three of the four bytes of a header size of 40. Unlike an empty stream,
  // which empties the image, a cut one throws and changes nothing.
  std::istringstream in(std::string("\x28\x00\x00", 3));
  EXPECT_THROW(d.ReadData(in), EInvalidGraphic);
  EXPECT_EQ(d.GetPixel(1, 0), 77u);
}

// A stream that cannot tell its length still fails cleanly when short.
TEST(DIBStreamErrors, ShortNonSeekableStream) {
  // Serves its own copy of the bytes and has no way to refill, so reads simply end after the last
  // one. With seeking refused, the loader can notice missing data only by a read that comes up
  // short.
  struct OneWay : std::streambuf {
    std::string data;
    explicit OneWay(std::string d) : data(std::move(d)) {
      // The read pointers point into the member string, so they are set after it has received the
      // data, and the object must not be copied or moved afterwards.
      setg(data.data(), data.data(), data.data() + data.size());
    }
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override {
      return pos_type(-1);
    }
  };
  BmpSpec s = Good24();
  s.pixels.resize(10);
  const std::vector<uint8_t> b = MakeBmp(s);
  OneWay buf(std::string(b.begin(), b.end()));
  std::istream in(&buf);
  TDIB d(1, 1, 24);
  EXPECT_THROW(d.LoadFromStream(in), EInvalidGraphic);
  EXPECT_EQ(d.Width(), 1);

  // The same kind of stream with all 16 pixel bytes must load, so an unknown length alone is no
  // error. It also shows that d is still usable after the failed load.
  s.pixels.assign(16, 0x40);
  const std::vector<uint8_t> good = MakeBmp(s);
  OneWay buf2(std::string(good.begin(), good.end()));
  std::istream in2(&buf2);
  d.LoadFromStream(in2);
  EXPECT_EQ(d.Width(), 2);
  EXPECT_EQ(d.GetPixel(0, 0), 0x404040u);
}

}  // namespace

// ---- the public BMP test suite ------------------------------------------------

namespace {

struct CorpusRow {
  std::string path, expect;
  int width = 0, height = 0;
};

std::vector<CorpusRow> BmpRows(const std::string& corpus) {
  std::ifstream manifest(corpus + "/manifest.tsv");
  std::vector<CorpusRow> rows;
  std::string line;
  while (std::getline(manifest, line)) {
    // Looks for the prefix at position 0 only, which skips manifest rows of other image kinds.
    if (line.rfind("bmp/", 0) != 0) continue;
    std::istringstream fields(line);
    CorpusRow r;
    std::string size;
    std::getline(fields, r.path, '\t');
    std::getline(fields, r.expect, '\t');
    std::getline(fields, size, '\t');
    // A size such as 127x64 is split at the x; atoi stops there by itself for the width. A row
    // without a size keeps 0 x 0, which matters only if it expects a load.
    const size_t x = size.find('x');
    if (x != std::string::npos) {
      r.width = std::atoi(size.c_str());
      r.height = std::atoi(size.c_str() + x + 1);
    }
    rows.push_back(r);
  }
  return rows;
}

// A file that cannot be opened gives an empty vector, which the suite test asserts against. Binary
// mode keeps line-end bytes from being translated on Windows.
std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(DIBCorpus, BmpSuite) {
  const std::string corpus = TESSLY_CORPUS_DIR;
  if (corpus.empty() || !std::ifstream(corpus + "/manifest.tsv"))
    GTEST_SKIP() << "image corpus not found at '" << corpus << "'";
  const std::vector<CorpusRow> rows = BmpRows(corpus);
  // A missing corpus skips the test, but a manifest that is there without any BMP rows is a
  // failure.
  ASSERT_FALSE(rows.empty());
  struct Counts {
    int loaded = 0, rejected = 0;
  };
  std::map<std::string, Counts> perFolder;
  for (const CorpusRow& r : rows) {
    SCOPED_TRACE(r.path);
    const std::vector<uint8_t> bytes = ReadFile(corpus + "/" + r.path);
    ASSERT_FALSE(bytes.empty());
    // The search starts behind "bmp/", so bmp/g/a.bmp is counted under bmp/g.
    const std::string folder = r.path.substr(0, r.path.find('/', 4));
    TDIB d(1, 1, 24);
    bool loaded = false;
    try {
      d.LoadFromBytes(bytes.data(), bytes.size());
      loaded = true;
      // Every row can be read, and the picture writes and reads back.
      uint32_t sum = 0;
      for (int y = 0; y < d.Height(); ++y) sum += d.ConstScanLine(y)[0];
      TDIB again = Load(d.SaveToBytes());
      EXPECT_EQ(Pixels(again), Pixels(d));
    } catch (const std::exception& e) {
      EXPECT_NE(r.expect, "load") << e.what();
      EXPECT_EQ(d.Width(), 1);  // the image stays as it was
    }
    if (loaded) {
      // A row marked load must load with the listed size and one marked reject must throw. Any
      // other mark accepts either outcome, as long as a loaded picture survives the round trip.
      EXPECT_NE(r.expect, "reject");
      if (r.expect == "load") {
        EXPECT_EQ(d.Width(), r.width);
        EXPECT_EQ(d.Height(), r.height);
      }
    }
    (loaded ? perFolder[folder].loaded : perFolder[folder].rejected)++;
  }
  for (const auto& [folder, c] : perFolder)
    std::printf("[ corpus   ] %s: %d loaded, %d rejected\n", folder.c_str(), c.loaded, c.rejected);
}

// Files of the suite that show the same picture in different encodings
// (depths, RLE, top-down, core and V4/V5 headers, bit fields) must decode to
// the same 24-bit pixels.
TEST(DIBCorpus, EncodingsOfOnePictureAgree) {
  const std::string corpus = TESSLY_CORPUS_DIR;
  std::ifstream map(corpus + "/bmp/reference-map.tsv");
  if (corpus.empty() || !map) GTEST_SKIP() << "image corpus not found at '" << corpus << "'";
  std::map<std::string, std::pair<std::string, TDIB>> first;  // reference -> first file
  std::string line;
  int compared = 0;
  while (std::getline(map, line)) {
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    const std::string file = line.substr(0, tab), ref = line.substr(tab + 1);
    // Only single renderings, and the good files plus the oversized palette
    // (whose extra entries must be skipped, not read as pixels).
    if (ref.empty() || ref.find(' ') != std::string::npos) continue;
    if (file.rfind("g/", 0) != 0 && file != "q/pal8oversizepal.bmp") continue;
    SCOPED_TRACE(file);
    const std::vector<uint8_t> bytes = ReadFile(corpus + "/bmp/" + file);
    TDIB d = Load(bytes);
    // One common depth makes the rows comparable whatever the file's own depth, masks or colour
    // table.
    d.SetBitCount(24);
    // The first file of a reference becomes the model that later ones are compared with. If the
    // reference is already known, try_emplace leaves the stored model alone.
    auto [it, isNew] = first.try_emplace(ref, file, d);
    if (isNew) continue;
    const TDIB& model = it->second.second;
    // Both sizes must agree before the rows are compared, or memcmp could read past the end of the
    // smaller picture.
    ASSERT_EQ(d.Width(), model.Width()) << "vs " << it->second.first;
    ASSERT_EQ(d.Height(), model.Height());
    // Width times 3 covers the pixels and leaves out the row padding, which is not part of the
    // picture.
    for (int y = 0; y < d.Height(); ++y)
      ASSERT_EQ(std::memcmp(d.ConstScanLine(y), model.ConstScanLine(y), size_t(d.Width()) * 3), 0)
          << "row " << y << " differs from " << it->second.first;
    ++compared;
  }
  // Keeps the test from passing when the map or the filters above leave next to nothing to
  // compare. The first file of each reference is not counted.
  EXPECT_GE(compared, 15);
}
