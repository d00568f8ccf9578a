// The image view's pixel rules: offsets, zoom, ruler layout, tiling and the
// background ramp, on small pictures checked by hand.
#include <gtest/gtest.h>

#include <vector>

#include "shell/core/WallPaperRender.h"

namespace {

// A w x h picture whose pixel (x, y) is the value x + 16 y + 1 (never 0, so
// a pixel left unwritten stands out).
struct TestPicture {
  int W, H;
  std::vector<uint32_t> Pixels;
  TestPicture(int w, int h) : W(w), H(h), Pixels(size_t(w) * h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Pixels[size_t(y) * w + x] = uint32_t(x + 16 * y + 1);
  }
  TConstPixelPlane Plane() const { return {Pixels.data(), W, H, W}; }
  static uint32_t At(int x, int y) { return uint32_t(x + 16 * y + 1); }
};

struct Target {
  int W, H;
  std::vector<uint32_t> Pixels;
  Target(int w, int h) : W(w), H(h), Pixels(size_t(w) * h, 0xDEADBEEF) {}
  TPixelPlane Plane() { return {Pixels.data(), W, H, W}; }
  uint32_t At(int x, int y) const { return Pixels[size_t(y) * W + x]; }
};

}  // namespace

TEST(ViewOffsets, WrapZoomAndRescale) {
  EXPECT_EQ(WrapOffset(-1, 100), 99);
  EXPECT_EQ(WrapOffset(-201, 100), 99);
  EXPECT_EQ(WrapOffset(250, 100), 50);
  EXPECT_EQ(WrapOffset(5, 0), 0);  // empty picture
  EXPECT_EQ(RescaleOffset(30, 200, 100), 60);
  EXPECT_EQ(ClampZoom(5000), 2000);
  EXPECT_EQ(ClampZoom(0), 1);
  EXPECT_EQ(ClampZoom(-7), 1);
  EXPECT_EQ(CellSize(32, 10, false), 3);
  EXPECT_EQ(CellSize(64, 100, true), 65);
  EXPECT_EQ(CellSize(5, 10, false), 1);  // never vanishes
  EXPECT_EQ(CellSize(0, 100, true), 0);
  // A drag of 10 pixels to the right moves the offset by -10, wrapping.
  EXPECT_EQ(WrapOffset(3 + (0 - 10), 100), 93);
}

TEST(ViewOffsets, PicturePointUnderMouse) {
  TViewState s;
  s.StartX = 90, s.StartY = 5;
  EXPECT_EQ(PicturePointAt(15, 0, s, 100, 50), (TPoint{5, 5}));
  EXPECT_EQ(PicturePointAt(0, 47, s, 100, 50), (TPoint{90, 2}));
}

TEST(ViewRender, TilesAtZoom100WithOffset) {
  TestPicture pic(3, 2);
  Target t(8, 5);
  TViewState s;
  s.StartX = 1, s.StartY = 1;
  RenderWallPaper(pic.Plane(), s, t.Plane(), 0);
  for (int y = 0; y < t.H; ++y)
    for (int x = 0; x < t.W; ++x)
      EXPECT_EQ(t.At(x, y), TestPicture::At((x + 1) % 3, (y + 1) % 2)) << x << "," << y;
}

TEST(ViewRender, BorderLinesRepeatEveryCellPlusOne) {
  TestPicture pic(4, 3);  // cells of 5 x 4 with border lines
  Target t(12, 9);
  TViewState s;
  s.BorderLines = true;
  RenderWallPaper(pic.Plane(), s, t.Plane(), 0);
  for (int y = 0; y < t.H; ++y)
    for (int x = 0; x < t.W; ++x) {
      int u = x % 5, v = y % 4;
      uint32_t expected = (u == 4 || v == 3) ? BorderPatternPixel(x, y) : TestPicture::At(u, v);
      EXPECT_EQ(t.At(x, y), expected) << x << "," << y;
    }
}

TEST(ViewRender, BorderPatternIsDiagonalStripesTwoWide) {
  int white = 0;
  for (int x = 0; x < 8; ++x) white += BorderPatternPixel(x, 3) == kDisplayWhite;
  EXPECT_EQ(white, 2);
  EXPECT_EQ(BorderPatternPixel(0, 0), kDisplayWhite);
  EXPECT_EQ(BorderPatternPixel(1, 0), kDisplayWhite);
  EXPECT_EQ(BorderPatternPixel(2, 0), kDisplayBlack);
  EXPECT_EQ(BorderPatternPixel(7, 1), kDisplayWhite);  // the stripe runs diagonally
  EXPECT_EQ(BorderPatternPixel(8, 0), kDisplayWhite);  // repeats every 8
}

TEST(ViewRender, NearestPixelZoom) {
  TestPicture pic(4, 2);
  Target t2(16, 4), t50(4, 2);
  TViewState s;
  s.Zoom = 200;
  RenderWallPaper(pic.Plane(), s, t2.Plane(), 0);
  for (int y = 0; y < t2.H; ++y)
    for (int x = 0; x < t2.W; ++x) EXPECT_EQ(t2.At(x, y), TestPicture::At((x % 8) / 2, (y % 4) / 2));
  s.Zoom = 50;  // 2 x 1 cells: columns 0 and 2 of row 0
  RenderWallPaper(pic.Plane(), s, t50.Plane(), 0);
  EXPECT_EQ(t50.At(0, 0), TestPicture::At(0, 0));
  EXPECT_EQ(t50.At(1, 0), TestPicture::At(2, 0));
  EXPECT_EQ(t50.At(2, 1), TestPicture::At(0, 0));
}

TEST(ViewRender, EmptyPictureFillsBackground) {
  Target t(5, 5);
  RenderWallPaper({}, TViewState{}, t.Plane(), 0xFF123456u);
  for (uint32_t p : t.Pixels) EXPECT_EQ(p, 0xFF123456u);
}

TEST(ViewRender, RulersFrameThePictureArea) {
  TestPicture pic(100, 100);
  Target t(60, 40);
  TViewState s;
  s.Rulers = true;
  RenderWallPaper(pic.Plane(), s, t.Plane(), 0);
  EXPECT_EQ(t.At(0, 0), kDisplayWhite);            // corner
  EXPECT_EQ(t.At(14, 3), kDisplayBlack);           // its right line
  EXPECT_EQ(t.At(3, 14), kDisplayBlack);           // its bottom line
  EXPECT_EQ(t.At(15, 15), TestPicture::At(0, 0));  // picture starts at 15, 15
  EXPECT_EQ(t.At(59, 39), TestPicture::At(44, 24));
  // Top ruler: the tile edge at value 0 is a full line at 15 and at 14; the
  // tick for 10 (a multiple of the step only) runs from 12 to the edge; the
  // background is white.
  for (int y = 0; y < 15; ++y) EXPECT_EQ(t.At(15, y), kDisplayBlack) << y;
  for (int y = 0; y < 15; ++y) EXPECT_EQ(t.At(25, y), y >= 12 ? kDisplayBlack : kDisplayWhite) << y;
  EXPECT_EQ(t.At(24, 5), kDisplayWhite);
  EXPECT_EQ(t.At(24, 14), kDisplayBlack);  // inner edge line
  // Label "0" two pixels after its tick, from y = 1: the digit's top row
  // 0x0E lights columns 1..3 of the glyph.
  EXPECT_EQ(t.At(15 + 2 + 1, 1), kDisplayBlack);
  EXPECT_EQ(t.At(15 + 2 + 0, 1), kDisplayWhite);
}

TEST(RulerLayout, StepsByZoom) {
  struct Case {
    int zoom, tick, label;
  } cases[] = {{100, 10, 50}, {10, 100, 500}, {1000, 1, 5}, {50, 10, 100}, {25, 100, 500}, {300, 10, 50}};
  for (const Case& c : cases) {
    EXPECT_EQ(RulerTickStep(c.zoom), c.tick) << c.zoom;
    EXPECT_EQ(RulerLabelStep(c.zoom), c.label) << c.zoom;
  }
}

TEST(RulerLayout, TinyTilesShowOnlyTheirStartTick) {
  // Zoom 10, 32 pixels: cells of 3, tick step 100, so one unlabelled tick
  // per tile at the tile start.
  auto marks = RulerMarks(32, 10, 0, 10, false);
  ASSERT_EQ(marks.size(), 4u);
  for (size_t i = 0; i < marks.size(); ++i) {
    EXPECT_EQ(marks[i].Pos, int(i) * 3);
    EXPECT_EQ(marks[i].Value, 0);
    EXPECT_EQ(marks[i].Type, TRulerMark::Full);
    EXPECT_TRUE(marks[i].TileEdge);
    EXPECT_FALSE(marks[i].Label);
  }
}

TEST(RulerLayout, TicksLabelsAndTileRestart) {
  // 100 pixels at zoom 100: ticks every 10, labels every 50 unless they would
  // run into the next tile.
  auto marks = RulerMarks(100, 100, 0, 130, false);
  ASSERT_EQ(marks.size(), 13u);
  EXPECT_EQ(marks[0], (TRulerMark{0, 0, TRulerMark::Full, true, true}));
  EXPECT_EQ(marks[1], (TRulerMark{10, 10, TRulerMark::Small, false, false}));
  EXPECT_EQ(marks[5], (TRulerMark{50, 50, TRulerMark::Half, true, false}));
  EXPECT_EQ(marks[10], (TRulerMark{100, 0, TRulerMark::Full, true, true}));
  // At zoom 1000 the step is 1: 5 is a half tick, 3 a small one; 15 is
  // labelled only while 15 + (7 * 2 + 4) * 100 / 1000 = 16 < size.
  auto fine = RulerMarks(20, 1000, 0, 200, false);
  EXPECT_EQ(fine[3].Type, TRulerMark::Small);
  EXPECT_EQ(fine[5].Type, TRulerMark::Half);
  EXPECT_EQ(fine[5].Pos, 50);
  EXPECT_TRUE(fine[15].Label);
  auto fine16 = RulerMarks(16, 1000, 0, 200, false);
  EXPECT_FALSE(fine16[15].Label);
}

TEST(RulerLayout, ScrolledAndWithBorderLines) {
  // Scrolled by 25 at zoom 100: the first tick is 30, at position 5.
  auto marks = RulerMarks(100, 100, 25, 100, false);
  ASSERT_FALSE(marks.empty());
  EXPECT_EQ(marks[0].Value, 30);
  EXPECT_EQ(marks[0].Pos, 5);
  // With border lines the next tile starts one pixel later.
  auto b = RulerMarks(100, 100, 95, 30, true);
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b[0].Value, 0);
  EXPECT_EQ(b[0].Pos, 6);  // 101 - 95
  EXPECT_EQ(b[1].Pos, 16);
  // Scrolled past the last tick of a tile: the walk starts in the next tile.
  auto c = RulerMarks(100, 100, 92, 30, false);
  EXPECT_EQ(c[0].Value, 0);
  EXPECT_EQ(c[0].Pos, 8);
}

TEST(Background, RampMatchesWorkedValues) {
  TColor ramp[256];
  BackgroundRamp(RGB(192, 192, 192), 64, ramp);
  EXPECT_EQ(ramp[0], RGB(144, 144, 144));    // f = 128 - 32 = 96
  EXPECT_EQ(ramp[127], RGB(192, 192, 192));  // f = 128 + (-64 / 256) = 128
  EXPECT_EQ(ramp[128], RGB(192, 192, 192));
  EXPECT_EQ(ramp[255], RGB(207, 207, 207));  // t = 31: 192 + 63 * 31 / 127
  BackgroundRamp(RGB(10, 100, 250), 64, ramp);
  EXPECT_EQ(ramp[0], RGB(7, 75, 187));
}

TEST(Background, TileIsTileable) {
  TDIB tile = MakeBackgroundTile(180);
  ASSERT_EQ(tile.Width(), 180);
  ASSERT_EQ(tile.BitCount(), 8);
  // Neighbouring pixels across the wrap differ no more than neighbours inside.
  int maxInside = 0, maxAcross = 0;
  for (int y = 0; y < 180; ++y) {
    for (int x = 0; x + 1 < 180; ++x)
      maxInside = std::max(maxInside, std::abs(int(tile.GetPixel(x, y)) - int(tile.GetPixel(x + 1, y))));
    maxAcross = std::max(maxAcross, std::abs(int(tile.GetPixel(179, y)) - int(tile.GetPixel(0, y))));
  }
  EXPECT_LE(maxAcross, maxInside);
}

TEST(DisplayConversion, DIB24ToDisplayPixels) {
  TDIB d(2, 2, 24);
  d.SetPixel(0, 0, RGB(1, 2, 3));
  d.SetPixel(1, 1, RGB(250, 128, 7));
  std::vector<uint32_t> out(4);
  DIBToDisplay(d, {out.data(), 2, 2, 2});
  EXPECT_EQ(out[0], 0xFF010203u);
  EXPECT_EQ(out[3], 0xFFFA8007u);
  EXPECT_EQ(DisplayPixel(RGB(250, 128, 7)), 0xFFFA8007u);
}
