#include <gtest/gtest.h>

#include "image/dib.h"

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
