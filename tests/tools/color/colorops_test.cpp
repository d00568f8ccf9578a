#include "tools/color/colorops.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "common/types.h"
#include "image/dib.h"

namespace {

// Pixels given as colour values (red low byte).
TDIB Picture(int w, int h, const std::vector<TColor>& pixels) {
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.SetPixel(x, y, pixels[size_t(y) * w + x]);
  return d;
}

TDIB RandomPicture(int w, int h, unsigned seed, int lo = 0, int hi = 255) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> v(lo, hi);
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = d.ScanLine(y);
    for (int i = 0; i < 3 * w; ++i) row[i] = uint8_t(v(rng));
  }
  return d;
}

}  // namespace

TEST(ColorOps, InvertTwiceRestores) {
  const TDIB src = RandomPicture(13, 5, 1);
  TDIB img = src;
  ASSERT_TRUE(InvertImage(img));
  EXPECT_EQ(img.GetPixel(3, 2), 0xFFFFFFu - src.GetPixel(3, 2));
  ASSERT_TRUE(InvertImage(img));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x) ASSERT_EQ(img.GetPixel(x, y), src.GetPixel(x, y));
  TDIB empty;
  EXPECT_FALSE(InvertImage(empty));
}

TEST(ColorOps, InvertLeavesSharedCopy) {
  const TDIB src = Picture(1, 1, {RGB(10, 20, 30)});
  TDIB keep = src, doc = src;
  InvertImage(doc);
  EXPECT_EQ(doc.GetPixel(0, 0), RGB(245, 235, 225));
  EXPECT_EQ(keep.GetPixel(0, 0), RGB(10, 20, 30));
}

TEST(ColorOps, DesaturateMenuWeights) {
  // kB = 48, kG = 112, kR = 96: red 255 gives 96 * 255 / 256 = 95, blue 255
  // gives 47, green 255 gives 111; white stays white.
  struct Case {
    TColor in;
    int gray;
  };
  for (const Case& c : {Case{RGB(255, 0, 0), 95}, Case{RGB(0, 0, 255), 47}, Case{RGB(0, 255, 0), 111},
                        Case{RGB(255, 255, 255), 255}, Case{RGB(0, 0, 0), 0}, Case{RGB(10, 20, 30), 18}}) {
    TDIB img = Picture(1, 1, {c.in});
    ASSERT_TRUE(DesaturateImage(img, kDesaturateBlue, kDesaturateGreen, kDesaturateRed, 0));
    EXPECT_EQ(img.GetPixel(0, 0), RGB(c.gray, c.gray, c.gray)) << std::hex << c.in;
  }
}

TEST(ColorOps, DesaturateAmount) {
  // Weights 10/60/30 (blue, green, red): kB = 25, kG = 153, kR = 78.
  // (R, G, B) = (200, 100, 0): gray = (0 + 15300 + 15600) / 256 = 120.
  // amount 128: red 120 + 80 * 128 / 256 = 160, green 120 + (-20 * 128) / 256
  // = 110, blue 120 + (-120 * 128) / 256 = 60.
  TDIB img = Picture(1, 1, {RGB(200, 100, 0)});
  ASSERT_TRUE(DesaturateImage(img, 10, 60, 30, 128));
  EXPECT_EQ(img.GetPixel(0, 0), RGB(160, 110, 60));
  // amount 3: the negative differences truncate toward zero:
  // red 120 + 240 / 256 = 120, blue 120 + (-360 / 256 = -1) = 119.
  img = Picture(1, 1, {RGB(200, 100, 0)});
  DesaturateImage(img, 10, 60, 30, 3);
  EXPECT_EQ(img.GetPixel(0, 0), RGB(120, 120, 119));
  // amount 256 leaves everything as it was.
  const TDIB src = RandomPicture(9, 4, 2);
  img = src;
  DesaturateImage(img, 10, 60, 30, 256);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(img.GetPixel(x, y), src.GetPixel(x, y));
  // Weights that cannot be normalised change nothing.
  EXPECT_FALSE(DesaturateImage(img, 0, 0, 0, 0));
  EXPECT_FALSE(DesaturateImage(img, -1, 50, 51, 0));
}

TEST(ColorOps, ChannelRangeTogetherAndPerChannel) {
  // blue 5..9, green 40..41, red 100..250
  const TDIB img = Picture(2, 1, {RGB(100, 40, 9), RGB(250, 41, 5)});
  TChannelRange r = ChannelRange(img, true);
  EXPECT_EQ(r.Min[kBlue], 5);
  EXPECT_EQ(r.Max[kBlue], 9);
  EXPECT_EQ(r.Min[kGreen], 40);
  EXPECT_EQ(r.Range[kGreen], 1);
  EXPECT_EQ(r.Min[kRed], 100);
  EXPECT_EQ(r.Max[kRed], 250);
  r = ChannelRange(img, false);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(r.Min[k], 5);
    EXPECT_EQ(r.Max[k], 250);
    EXPECT_EQ(r.Range[k], 245);
  }
}

TEST(ColorOps, ChannelRangeAcrossBlocksAndTails) {
  // Widths around the 16-pixel blocks of the scan; the extremes placed at
  // every position in turn.
  for (int w : {1, 15, 16, 17, 33, 50}) {
    for (int pos = 0; pos < w; pos += 7) {
      TDIB img(w, 2, 24);
      img.Fill(RGB(100, 100, 100));
      img.SetPixel(pos, 1, RGB(3, 200, 100));
      img.SetPixel(w - 1 - pos, 0, RGB(100, 100, 250));
      const TChannelRange r = ChannelRange(img, true);
      EXPECT_EQ(r.Min[kRed], 3) << w << " " << pos;
      EXPECT_EQ(r.Max[kGreen], 200) << w << " " << pos;
      EXPECT_EQ(r.Max[kBlue], 250) << w << " " << pos;
      EXPECT_EQ(r.Min[kBlue], 100) << w << " " << pos;
    }
  }
}

TEST(ColorOps, AutoLevelsWithFullRangeShowsMessage) {
  // Darkest 0 in blue, brightest 255 in red: together the range is 255.
  TDIB img = Picture(2, 1, {RGB(255, 100, 0), RGB(128, 120, 40)});
  EXPECT_TRUE(HasMaximumContrast(img, false));
  EXPECT_FALSE(StretchLevels(img, false));
  EXPECT_EQ(img.GetPixel(1, 0), RGB(128, 120, 40));
  // Channel by channel the same picture can be stretched.
  EXPECT_FALSE(HasMaximumContrast(img, true));
  EXPECT_EQ(std::string(kMaximumContrastMessage), "Image already has maximum contrast.");
}

TEST(ColorOps, MaxLevelsStretchesOnlyNarrowChannels) {
  // Red and blue span 0..255, green only 10..200.
  TDIB img = Picture(3, 1, {RGB(0, 10, 255), RGB(255, 200, 0), RGB(77, 105, 33)});
  ASSERT_TRUE(StretchLevels(img, true));
  EXPECT_EQ(img.GetPixel(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(img.GetPixel(1, 0), RGB(255, 255, 0));
  // (105 - 10) * 255 / 190 = 127.5 -> 127
  EXPECT_EQ(img.GetPixel(2, 0), RGB(77, 127, 33));
  EXPECT_TRUE(HasMaximumContrast(img, true));
  EXPECT_FALSE(StretchLevels(img, true));
}

TEST(ColorOps, AutoLevelsMapsAllChannelsAlike) {
  // Together: min 20, max 220, range 200. 120 -> 100 * 255 / 200 = 127.
  TDIB img = Picture(2, 1, {RGB(20, 120, 220), RGB(220, 20, 120)});
  ASSERT_TRUE(StretchLevels(img, false));
  EXPECT_EQ(img.GetPixel(0, 0), RGB(0, 127, 255));
  EXPECT_EQ(img.GetPixel(1, 0), RGB(255, 0, 127));
}

TEST(ColorOps, StretchLeavesZeroRangeChannels) {
  // A uniform picture: every range 0, nothing to map, but not "maximum
  // contrast" either.
  TDIB img(4, 4, 24);
  img.Fill(RGB(50, 60, 70));
  EXPECT_FALSE(HasMaximumContrast(img, true));
  EXPECT_TRUE(StretchLevels(img, true));
  EXPECT_EQ(img.GetPixel(2, 2), RGB(50, 60, 70));
}

TEST(ColorOps, StretchedRandomPictureReachesFullRange) {
  TDIB img = RandomPicture(37, 11, 4, 30, 180);
  ASSERT_TRUE(StretchLevels(img, true));
  const TChannelRange r = ChannelRange(img, true);
  EXPECT_TRUE(r.Full());
  EXPECT_EQ(r.Min[kGreen], 0);
}

// Rows are split over the threads; one thread and two give the same pixels.
TEST(ColorOps, SameOnOneAndTwoThreads) {
  const TDIB src = RandomPicture(173, 301, 21, 20, 230);
  const std::vector<bool (*)(TDIB&)> ops = {
      [](TDIB& d) { return InvertImage(d); },
      [](TDIB& d) { return DesaturateImage(d, kDesaturateBlue, kDesaturateGreen, kDesaturateRed, 0); },
      [](TDIB& d) { return DesaturateImage(d, 3, 7, 6, 100); },
      [](TDIB& d) { return StretchLevels(d, true); },
  };
  for (size_t i = 0; i < ops.size(); ++i) {
    TDIB one = src, two = src;
    SetWorkerThreads(1);
    ASSERT_TRUE(ops[i](one));
    SetWorkerThreads(2);
    ASSERT_TRUE(ops[i](two));
    SetWorkerThreads(0);
    EXPECT_EQ(one.SaveToBytes(), two.SaveToBytes()) << i;
    EXPECT_NE(one.SaveToBytes(), src.SaveToBytes()) << i;
  }
}
