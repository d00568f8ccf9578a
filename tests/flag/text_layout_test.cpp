#include "flag/text_layout.h"

#include <gtest/gtest.h>

#include "flag/window_snap.h"

TEST(TextLayout, BlockOriginForEachAlignment) {
  struct Case {
    int h, v, angle;
    TPoint expected;
  } cases[] = {
      {kAlignLeft, kAlignTop, 0, {0, 0}},
      {kAlignCenter, kAlignMiddle, 0, {(200 - 80) / 2, (100 - 30) / 2}},
      {kAlignRight, kAlignBottom, 0, {200 - 80, 100 - 30}},
      // Turned a quarter: the block stands on its left edge, rising from (0, maxW).
      {kAlignLeft, kAlignTop, 90, {0, 80}},
      {kAlignRight, kAlignBottom, 90, {200 - 30, 100}},
      // Half a turn: upside down, the origin at the block's far corner.
      {kAlignLeft, kAlignTop, 180, {80, 30}},
  };
  for (const Case& c : cases) {
    const TPoint o = TextBlockOrigin(c.h, c.v, 200, 100, 80, 30, c.angle);
    EXPECT_EQ(o, c.expected) << "align " << c.h << "/" << c.v << " angle " << c.angle;
  }
}

TEST(TextLayout, LaterLinesLieRightOfEarlierOnesAtNinetyDegrees) {
  const TPoint o{0, 80};
  EXPECT_EQ(TextLineOrigin(o, kAlignLeft, 80, 50, 0, 90), (TPoint{0, 80}));
  EXPECT_EQ(TextLineOrigin(o, kAlignLeft, 80, 50, 15, 90), (TPoint{15, 80}));
  // Centred lines move along the rotated baseline, here upwards.
  EXPECT_EQ(TextLineOrigin(o, kAlignCenter, 80, 50, 0, 90), (TPoint{0, 80 - 15}));
  EXPECT_EQ(TextLineOrigin(o, kAlignRight, 80, 50, 0, 0), (TPoint{30, 80}));
}

TEST(TextLayout, ShadowOffsetAndNearestRounding) {
  EXPECT_EQ(ShadowOffset(25, 99), 0);  // narrower than 2500 / s: no offset
  EXPECT_EQ(ShadowOffset(25, 100), 1);
  EXPECT_EQ(ShadowOffset(100, 320), 12);
  EXPECT_EQ(NearestInt(2.5), 2);
  EXPECT_EQ(NearestInt(3.5), 4);
  EXPECT_EQ(NearestInt(-0.5), 0);
}

TEST(TextLayout, BoxBlurCountsOnlyPixelsInside) {
  TDIB img(3, 1, 24);
  img.Fill(RGB(0, 0, 0));
  img.SetPixel(0, 0, RGB(90, 90, 90));
  BoxBlur(img, 1);
  // Corner pixel: mean of 2 pixels; middle: mean of 3.
  EXPECT_EQ(GetRValue(img.GetPixel(0, 0)), 45);
  EXPECT_EQ(GetRValue(img.GetPixel(1, 0)), 30);
  EXPECT_EQ(GetRValue(img.GetPixel(2, 0)), 0);
  TDIB one(2, 2, 24);
  one.Fill(RGB(7, 8, 9));
  BoxBlur(one, 0);
  EXPECT_EQ(one.GetPixel(1, 1), RGB(7, 8, 9));
}

TEST(TextLayout, ShadowSubtractsAndClampsAtZero) {
  TDIB target(2, 1, 24), shadow(2, 1, 24);
  target.Fill(RGB(100, 50, 10));
  shadow.Fill(RGB(30, 60, 10));
  SubtractShadow(target, shadow);
  EXPECT_EQ(target.GetPixel(0, 0), RGB(70, 0, 0));
}

TEST(FlagWindowSnap, SnapsBesideAndBelowTheControlWindow) {
  const TRect control = Rect(100, 100, 260, 350);
  struct Case {
    TRect flag;
    TPoint expected;
  } cases[] = {
      {Rect(265, 105, 425, 250), {260, 100}},  // right edge within 8: touch, align tops
      {Rect(268, 105, 428, 250), {268, 105}},  // 8 away: no snap
      {Rect(-55, 340, 95, 500), {-50, 340}},   // touches the left side
      {Rect(104, 355, 300, 450), {100, 350}},  // below: touch, align lefts
      {Rect(500, 500, 600, 600), {500, 500}},  // far away
  };
  for (const Case& c : cases) EXPECT_EQ(SnapFlagWindow(c.flag, control), c.expected);
}
