// The image view as a widget, offscreen: offsets, zoom, dragging with
// wrap-around, what it paints, the full-screen window and the background.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "shell/FullScreenForm.h"
#include "shell/WallPaper.h"

namespace {

// Each pixel encodes its own position: red is x, green is y, blue is x * y, each cut to 8 bits. Up
// to 256 x 256 no two pixels are equal, so a wrong offset shows up as a wrong colour.
TDIB Picture(int w, int h) {
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.SetPixel(x, y, RGB(x & 255, y & 255, (x * y) & 255));
  return d;
}

// Display pixel of picture pixel (x, y) of Picture().
QRgb Expected(int x, int y) { return qRgb(x & 255, y & 255, (x * y) & 255); }

TEST(WallPaperWidget, OffsetsAndZoomFollowTheRules) {
  TWallPaper view;
  view.resize(200, 100);
  view.SetBitmap(Picture(100, 50));
  // Offsets wrap by the picture size: -1 on a width of 100 becomes 99.
  view.SetStartX(-1);
  EXPECT_EQ(view.StartX(), 99);
  view.SetStartX(30);
  // A zoom change rescales the offset so that the same picture point stays at the edge: 30 * 200 /
  // 100 = 60.
  view.SetZoom(200);
  EXPECT_EQ(view.StartX(), 60);
  view.SetZoom(5000);
  EXPECT_EQ(view.Zoom(), 2000);
  view.SetZoom(0);
  EXPECT_EQ(view.Zoom(), 1);
  view.SetZoom(100);
  view.ScrollTo(0, 0);
  view.SetBitmap(TDIB());
  view.SetStartX(17);
  EXPECT_EQ(view.StartX(), 0);  // an empty view keeps no offset
}

TEST(WallPaperWidget, DragScrollsWithWrapAround) {
  TWallPaper view;
  view.resize(200, 100);
  view.SetBitmap(Picture(100, 50));
  view.SetScrollable(true);
  std::vector<int> codes;
  int lastDx = 0;
  // dx and dy arrive by reference, so the handler may change the movement before the view applies
  // it. The codes seen are 0 for the press, 1 for the move and 2 for the release.
  view.OnScroll = [&](TWallPaper*, int& dx, int&, int code, int, int) {
    codes.push_back(code);
    lastDx = dx;
  };
  view.show();
  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(50, 20));
  QTest::mouseMove(&view, QPoint(60, 20));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(60, 20));
  ASSERT_EQ(codes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(lastDx, 0);          // the release reports no movement
  EXPECT_EQ(view.StartX(), 90);  // 10 to the right: -10, wrapped

  // A handler that consumes the movement keeps the view still.
  view.OnScroll = [](TWallPaper*, int& dx, int& dy, int, int, int) { dx = dy = 0; };
  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(50, 20));
  // Without the handler this move of 30, 10 would take the offsets from 90, 0 to 60, 40.
  QTest::mouseMove(&view, QPoint(80, 30));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(80, 30));
  EXPECT_EQ(view.StartX(), 90);
  EXPECT_EQ(view.StartY(), 0);
}

TEST(WallPaperWidget, PaintsTilesBorderLinesAndRulers) {
  TWallPaper view;
  view.SetBitmap(Picture(64, 64));
  view.SetBorderLines(true);
  // With cells of 65 pixels this size holds three full tiles across and two down, so the repeat is
  // tested in both directions.
  QImage img(200, 140, QImage::Format_RGB32);
  view.Render(img);
  // Tiles repeat every 65 pixels; the 65th column and row hold the pattern.
  EXPECT_EQ(img.pixel(0, 0), Expected(0, 0));
  EXPECT_EQ(img.pixel(65, 0), Expected(0, 0));
  // 133 = 2 * 65 + 3 and 70 = 65 + 5, so this is pixel (3, 5) of the third tile in the second row.
  EXPECT_EQ(img.pixel(130 + 3, 65 + 5), Expected(3, 5));
  // The pattern is computed from target coordinates, not from the position inside the cell.
  // Setting the alpha bits on the image side leaves only the colours to compare.
  EXPECT_EQ(img.pixel(64, 10) | 0xFF000000u, BorderPatternPixel(64, 10));
  EXPECT_EQ(img.pixel(10, 64) | 0xFF000000u, BorderPatternPixel(10, 64));

  view.SetBorderLines(false);
  view.SetRulers(true);
  view.SetStartX(10);
  view.Render(img);
  // The rulers take 15 pixels at the top and left, so the picture starts at (15, 15), there with
  // column 10 because of the offset.
  EXPECT_EQ(img.pixel(15, 15), Expected(10, 0));
  EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(14, 0), qRgb(0, 0, 0));
}

TEST(WallPaperWidget, ZoomedPaintUsesNearestPixels) {
  TWallPaper view;
  view.SetBitmap(Picture(8, 8));
  view.SetZoom(300);
  QImage img(48, 48, QImage::Format_RGB32);
  view.Render(img);
  // A cell is 8 * 3 = 24 pixels and each picture pixel covers 3 x 3 of them: x = 28 gives 28 % 24
  // = 4, and 4 / 3 = 1. Steps of 5 and 7 hit varying places within those blocks.
  for (int y = 0; y < 48; y += 5)
    for (int x = 0; x < 48; x += 7) EXPECT_EQ(img.pixel(x, y), Expected((x % 24) / 3, (y % 24) / 3));
}

TEST(FullScreen, ShowsTheBitmapAndTogglesTheText) {
  TWallPaper main;
  main.SetBitmap(Picture(32, 32));
  auto* fs = new TFullScreenForm(main.Bitmap());
  fs->resize(300, 200);
  fs->show();
  EXPECT_EQ(fs->View()->Zoom(), 100);
  EXPECT_EQ(fs->View()->StartX(), 0);
  EXPECT_FALSE(fs->View()->Rulers());
  EXPECT_FALSE(fs->TextShown());
  // Taken before the text is switched on, as the reference for the pixel comparison below.
  QImage plain = fs->View()->grab().toImage();
  // Setting a colour also turns the text on, as the next check shows.
  fs->SetTextColor(QColor(255, 0, 0));
  EXPECT_TRUE(fs->TextShown());
  QImage text = fs->View()->grab().toImage();
  int red = 0;
  // Counts pixels in the lower half that differ from the plain grab, whatever their colour.
  for (int y = 100; y < 200; ++y)
    for (int x = 0; x < 300; ++x)
      if (text.pixel(x, y) != plain.pixel(x, y)) ++red;
  EXPECT_GT(red, 100);  // the sample text was written near the bottom
  // The form deletes itself on the key press, so the test must not delete it. QPointer turns null
  // once the object is gone.
  QPointer<TFullScreenForm> guard(fs);
  QTest::keyClick(fs, Qt::Key_Space);
  QApplication::processEvents();
  // processEvents leaves out deferred deletes posted outside a running event loop, so they are
  // delivered explicitly.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
}

TEST(Background, TileTakesTheButtonColour) {
  TBackgroundTiles tiles;
  QPalette pal = tiles.palette();
  pal.setColor(QPalette::Button, QColor(200, 100, 40));
  // The widget is never shown, so the tile has to follow from the palette change alone.
  tiles.setPalette(pal);
  ASSERT_FALSE(tiles.Tile().Empty());
  EXPECT_EQ(tiles.Tile().Width(), 180);
  // The average stays close to the button colour.
  long r = 0, g = 0, b = 0;
  const TDIB& t = tiles.Tile();
  for (int y = 0; y < t.Height(); ++y)
    for (int x = 0; x < t.Width(); ++x) {
      TColor c = t.GetPixel(x, y);
      r += GetRValue(c), g += GetGValue(c), b += GetBValue(c);
    }
  const long n = long(t.Width()) * t.Height();
  // The tile varies around the button colour, so only the mean of each channel is checked, with 25
  // levels of room.
  EXPECT_NEAR(r / n, 200, 25);
  EXPECT_NEAR(g / n, 100, 25);
  EXPECT_NEAR(b / n, 40, 25);
}

TEST(DIBImageWidget, SharesAndPaints) {
  TDIBImage image;
  TDIB pic = Picture(10, 6);
  image.resize(20, 20);
  image.SetDIB(pic);
  EXPECT_TRUE(image.DIB().SharesWith(pic));
  QImage shot = image.grab().toImage();
  EXPECT_EQ(shot.pixel(3, 4), Expected(3, 4));
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, whose constructor picks the platform plugin. The tests then
  // need no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
