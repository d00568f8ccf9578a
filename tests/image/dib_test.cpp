#include "image/dib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

TEST(DIB, PixelEncodingOf24Bits) {
  TDIB d(3, 2, 24);
  uint8_t* row = d.ScanLine(1);
  row[3] = 10, row[4] = 20, row[5] = 30;
  EXPECT_EQ(d.GetPixel(1, 1), 30u + 20u * 256 + 10u * 65536);
  d.SetPixel(0, 0, 30u + 20u * 256 + 10u * 65536);
  EXPECT_EQ(d.ScanLine(0)[0], 10);
  EXPECT_EQ(d.ScanLine(0)[2], 30);
  EXPECT_EQ(d.GetPixel(-1, 0), 0u);
  // Rows are bottom-up: row 0 is the last in memory.
  EXPECT_EQ(d.ScanLine(0), d.PBits() + d.RowBytes());
}

TEST(DIB, EmptyImage) {
  TDIB d;
  EXPECT_TRUE(d.Empty());
  EXPECT_EQ(d.Width(), 0);
  EXPECT_EQ(d.ColorTable, GreyColorTable());
  EXPECT_EQ(GreyColorTable()[200], (TRGBQuad{200, 200, 200, 0}));
  EXPECT_EQ(d.GetPixel(0, 0), 0u);
  d.SetPixel(0, 0, 1);  // ignored
  EXPECT_TRUE(d.Empty());
  EXPECT_THROW(d.ScanLine(0), EInvalidGraphicOperation);
}

TEST(DIB, SizeSetters) {
  // Width on an empty image: 8 bits, one pixel high.
  TDIB d;
  d.SetWidth(5);
  EXPECT_EQ(d.Width(), 5);
  EXPECT_EQ(d.Height(), 1);
  EXPECT_EQ(d.BitCount(), 8);
  TDIB h;
  h.SetHeight(3);
  EXPECT_EQ(h.Width(), 1);
  EXPECT_EQ(h.BitCount(), 8);
  // On a sized image the other dimension and the depth stay.
  TDIB e(4, 2, 24);
  e.SetHeight(6);
  EXPECT_EQ(e.Width(), 4);
  EXPECT_EQ(e.BitCount(), 24);
  e.SetWidth(0);
  EXPECT_TRUE(e.Empty());
  // BitCount on an empty image sizes it 1 x 1.
  TDIB b;
  b.SetBitCount(24);
  EXPECT_EQ(b.Width(), 1);
  EXPECT_EQ(b.Height(), 1);
  b.SetBitCount(0);
  EXPECT_TRUE(b.Empty());
}

TEST(DIB, RowLayout) {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    TDIB d(13, 3, bits);
    EXPECT_EQ(d.RowBytes(), ((13 * bits + 31) / 32) * 4) << bits;
    EXPECT_EQ(d.Size(), d.RowBytes() * 3);
    EXPECT_EQ(d.ScanLine(2), d.PBits());
    EXPECT_EQ(d.ScanLine(0) - d.ScanLine(1), d.RowBytes());
  }
}

TEST(DIB, SetSizeKeepsPixelsOnlyWhenNothingChanges) {
  TDIB d(3, 3, 24);
  d.SetPixel(1, 1, 0x112233);
  const uint8_t* bits = d.PBits();
  d.SetSize(3, 3, 24);
  EXPECT_EQ(d.PBits(), bits);
  EXPECT_EQ(d.GetPixel(1, 1), 0x112233u);
  TDIB shared = d;
  d.SetSize(3, 4, 24);
  EXPECT_FALSE(d.SharesWith(shared));
  EXPECT_EQ(shared.GetPixel(1, 1), 0x112233u);
  d.SetSize(-1, 4, 24);
  EXPECT_TRUE(d.Empty());
}

TEST(DIB, ErrorMessages) {
  TDIB d(2, 2, 24);
  d.SetPixel(0, 0, 5);
  auto message = [](auto f) {
    try {
      f();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { d.ScanLine(2); }), "Index of the scanning line exceeded the range. (2)");
  EXPECT_EQ(message([&] { d.ScanLine(-1); }), "Index of the scanning line exceeded the range. (-1)");
  EXPECT_EQ(message([&] { d.SetSize(2, 2, 2); }), "Bitcount in invalid (2)");
  EXPECT_THROW(d.SetSize(2, 2, 7), EInvalidGraphicOperation);
  d.PixelFormat = TPixelFormat::RGB565();
  EXPECT_EQ(message([&] { d.SetSize(3, 2, 24); }), "PixelFormat in invalid");
  d.PixelFormat = TPixelFormat::RGB888();
  // Too large for the pixel limit, even where the row length alone would
  // overflow 32 bits.
  EXPECT_EQ(message([&] { d.SetSize(INT32_MAX, 1, 32); }), "DIB cannot be made");
  EXPECT_THROW(d.SetSize(65536, 65536, 32), EOutOfResources);
  // Failures leave the image as it was.
  EXPECT_EQ(d.Width(), 2);
  EXPECT_EQ(d.GetPixel(0, 0), 5u);
}

TEST(DIB, PixelFormats) {
  const TPixelFormat f555 = TPixelFormat::RGB555(), f565 = TPixelFormat::RGB565();
  EXPECT_EQ(f555.RedMask, 0x7C00u);
  EXPECT_EQ(f555.GreenMask, 0x3E0u);
  EXPECT_EQ(f555.BlueMask, 0x1Fu);
  EXPECT_EQ(f565.RedMask, 0xF800u);
  EXPECT_EQ(f565.GreenMask, 0x7E0u);
  EXPECT_EQ(f565.RedShift, 8);
  EXPECT_EQ(f565.GreenShift, 3);
  EXPECT_EQ(f565.BlueShift, 3);
  EXPECT_EQ(f565.GreenRepeat, 2);
  EXPECT_EQ(f565.Pack(255, 255, 255), 0xFFFFu);
  EXPECT_EQ(f565.Pack(0x80, 0x40, 0x08), 0x8000u | (0x10u << 5) | 0x01u);
  int r, g, b;
  f555.Unpack(0x7FFF, r, g, b);
  EXPECT_EQ(r, 255);  // a 5-bit 31 becomes 255
  EXPECT_EQ(g, 255);
  EXPECT_EQ(b, 255);
  // The top bit lands in bit 7, then the byte is or-ed with itself shifted
  // right by the repeat shift: 16 -> 128 | 16.
  f555.Unpack(0x10, r, g, b);
  EXPECT_EQ(b, 144);
  EXPECT_EQ(TPixelFormat::RGB888().Pack(1, 2, 3), 0x010203u);
  // Masks of odd layouts never shift out of range.
  const TPixelFormat wide = TPixelFormat::FromMasks(0xFFFFFFFF, 0, 0);
  wide.Unpack(0xFF000000, r, g, b);
  EXPECT_EQ(r, 255);
}

TEST(DIB, PixelEncodingOfEveryDepth) {
  // 1 bit: leftmost pixel in the top bit; 4 bits: high nibble first.
  TDIB one(10, 1, 1);
  std::fill_n(one.ScanLine(0), one.RowBytes(), 0);
  one.SetPixel(0, 0, 3);  // only the low bit is stored
  one.SetPixel(9, 0, 1);
  EXPECT_EQ(one.ScanLine(0)[0], 0x80);
  EXPECT_EQ(one.ScanLine(0)[1], 0x40);
  EXPECT_EQ(one.GetPixel(0, 0), 1u);
  TDIB four(3, 1, 4);
  std::fill_n(four.ScanLine(0), four.RowBytes(), 0);
  four.SetPixel(0, 0, 0x1A);
  four.SetPixel(1, 0, 0x5);
  EXPECT_EQ(four.ScanLine(0)[0], 0xA5);
  EXPECT_EQ(four.GetPixel(0, 0), 0xAu);
  TDIB sixteen(1, 1, 16);
  sixteen.SetPixel(0, 0, 0x12345);
  EXPECT_EQ(sixteen.GetPixel(0, 0), 0x2345u);
  EXPECT_EQ(sixteen.ScanLine(0)[0], 0x45);
  TDIB wide(1, 1, 32);
  uint8_t* p = wide.ScanLine(0);
  p[0] = 1, p[1] = 2, p[2] = 3, p[3] = 4;
  EXPECT_EQ(wide.GetPixel(0, 0), 0x04030201u);
  wide.SetPixel(0, 0, 0xAABBCCDD);
  EXPECT_EQ(p[0], 0xDD);
  EXPECT_EQ(p[3], 0xAA);
}

TEST(DIB, AssignSharesAndWritesCopy) {
  TDIB a(4, 3, 24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) a.SetPixel(x, y, uint32_t(x * 16 + y));
  TDIB b;
  b.Assign(a);
  EXPECT_TRUE(b.SharesWith(a));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.GetPixel(x, y), a.GetPixel(x, y));
  // Reading a row through ScanLine already makes a private copy.
  b.ScanLine(1)[0] = 0xEE;
  EXPECT_FALSE(b.SharesWith(a));
  EXPECT_EQ(a.GetPixel(0, 1), 1u);
  EXPECT_EQ(b.GetPixel(0, 1), 0xEE0000u | 1u);
  // ConstScanLine and GetPixel do not copy.
  TDIB c = a;
  c.ConstScanLine(0);
  c.GetPixel(0, 0);
  EXPECT_TRUE(c.SharesWith(a));
  c.Assign(c);  // to itself: nothing
  EXPECT_TRUE(c.SharesWith(a));
  c.Assign(nullptr);
  EXPECT_TRUE(c.Empty());
  EXPECT_EQ(a.Width(), 4);
  // A moved-from image is empty and usable.
  TDIB d = std::move(a);
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(d.GetPixel(3, 2), uint32_t(3 * 16 + 2));
}

TEST(DIB, UpdatePaletteIsAWrite) {
  TDIB a(2, 1, 8);
  TDIB b = a;
  b.ColorTable[0] = TRGBQuad{1, 2, 3, 0};
  b.UpdatePalette();
  EXPECT_FALSE(b.SharesWith(a));
  EXPECT_EQ(a.ColorTable[0], (TRGBQuad{0, 0, 0, 0}));
  TDIB c = b;
  EXPECT_EQ(c.ColorTable[0], (TRGBQuad{1, 2, 3, 0}));
  c.UpdatePalette();  // unchanged table: still shared
  EXPECT_TRUE(c.SharesWith(b));
  EXPECT_EQ(a.PaletteCount(), 256);
  EXPECT_EQ(TDIB(1, 1, 24).PaletteCount(), 0);
}

TEST(DIB, ConversionBetweenBitCounts) {
  // Paletted to 24 bits through the colour table.
  TDIB p(2, 1, 4);
  p.ColorTable[3] = TRGBQuad{10, 20, 30, 0};
  p.UpdatePalette();
  p.SetPixel(0, 0, 3);
  p.SetPixel(1, 0, 0);
  TDIB deep = p;
  deep.SetBitCount(24);
  EXPECT_EQ(deep.GetPixel(0, 0), 30u | 20u << 8 | 10u << 16);
  EXPECT_EQ(p.BitCount(), 4);  // the shared original is untouched

  // Indices are copied to a deeper palette; the table stays.
  TDIB idx = p;
  idx.SetBitCount(8);
  EXPECT_EQ(idx.GetPixel(0, 0), 3u);
  EXPECT_EQ(idx.ColorTable[3], (TRGBQuad{10, 20, 30, 0}));

  // 24 -> 16 (5-6-5) -> 24.
  TDIB c(1, 1, 24);
  c.SetPixel(0, 0, RGB(0xFF, 0x84, 0x08));
  c.PixelFormat = TPixelFormat::RGB565();
  c.SetBitCount(16);
  EXPECT_EQ(c.GetPixel(0, 0), 0xF800u | (0x21u << 5) | 0x01u);
  c.SetBitCount(24);  // 5-6-5 is replaced by 8-8-8 on the way
  EXPECT_EQ(c.GetPixel(0, 0), RGB(0xFF, 0x84 | 0x21, 0x08 | 0x01));

  // 24 -> 32 leaves alpha 0; 32 -> 24 drops it.
  TDIB a(1, 1, 24);
  a.SetPixel(0, 0, 0x123456);
  a.SetBitCount(32);
  EXPECT_EQ(a.GetPixel(0, 0), 0x00563412u);  // blue | green << 8 | red << 16
  a.ScanLine(0)[3] = 0xFF;
  a.SetBitCount(24);
  EXPECT_EQ(a.GetPixel(0, 0), 0x123456u);

  // 16 bits on an empty image gets 5-5-5 unless 5-6-5 was asked for.
  TDIB e;
  e.SetBitCount(16);
  EXPECT_TRUE(e.PixelFormat.SameMasks(TPixelFormat::RGB555()));
  TDIB f;
  f.PixelFormat = TPixelFormat::RGB565();
  f.SetBitCount(16);
  EXPECT_TRUE(f.PixelFormat.SameMasks(TPixelFormat::RGB565()));
  EXPECT_TRUE(TDIB(2, 2, 16).PixelFormat.SameMasks(TPixelFormat::RGB555()));
}
