/*
 * Checks by exact results the sine and cosine tables of 4096 steps per turn, the helpers that
 * scale by them, and the integer blending and wrapping helpers.
 */
#include <gtest/gtest.h>

#include "common/fixed.h"
#include "common/sine.h"

TEST(SineTables, KnownValuesAndQuarterShift) {
  EXPECT_EQ(SinTable[0], 0);
  EXPECT_EQ(SinTable[1024], 4096);  // the short step still reaches 4096 after rounding
  EXPECT_EQ(SinTable[1], 6);        // 4096 * sin(0.00153398) = 6.28
  EXPECT_EQ(CosTable[0], SinTable[1024]);
  EXPECT_EQ(CosTable[3072], SinTable[0]);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(CosTable[i], SinTable[(i + 1024) & 4095]);
}

TEST(SineTables, ScaledSinShiftsArithmetically) {
  // Negative products round toward minus infinity.
  EXPECT_EQ(ScaledSin(3072, 1), -1);
  EXPECT_EQ(ScaledSin(1024, 100), 100);
  EXPECT_EQ(ScaledCos(0, -100), -100);
  EXPECT_EQ(ScaledSin(1024 + 4096, 7), 7);  // angles wrap by the low 12 bits
  EXPECT_EQ(ScaledSin(-3072, 7), 7);
}

TEST(Fixed, MoveTowardTruncatesTowardZero) {
  EXPECT_EQ(MoveToward(1, 0, 1), 1);      // -1/256 gives 0
  // 257 / 255 is 1 in integers, so the step is -255 / 256, which truncates to 0; rounding down
  // would give 254.
  EXPECT_EQ(MoveToward(255, 0, 257 / 255 + 0), 255);
  EXPECT_EQ(MoveToward(10, 200, 256), 200);
  EXPECT_EQ(MoveToward(10, 200, 0), 10);
  EXPECT_EQ(MoveToward(0, 255, 128), 127);
  EXPECT_EQ(WrapIndex(-1, 5), 4);
  // -11 % 5 is -1 in C++, so a bare remainder would be negative.
  EXPECT_EQ(WrapIndex(-11, 5), 4);
  EXPECT_EQ(WrapIndex(7, 5), 2);
  EXPECT_EQ(TransparenceToOpacity(50), 128);
}
