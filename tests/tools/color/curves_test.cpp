#include "tools/color/curves.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Curves, Tables) {
  uint8_t table[256];
  TGridCurve identity;
  identity.Table(table);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i);

  TGridCurve bent;
  bent.Vertices = {{0, 0}, {0.5, 0.8}, {1, 1}};
  bent.Table(table);
  const int at[] = {0, 64, 127, 128, 192, 255}, expected[] = {0, 115, 204, 204, 237, 255};
  for (size_t k = 0; k < std::size(at); ++k) EXPECT_EQ(table[at[k]], expected[k]) << "entry " << at[k];

  // A dip below 0 between vertices is clamped in the table only.
  TGridCurve dip;
  dip.Vertices = {{0, 0}, {0.1, 0.6}, {0.2, 0}, {1, 0}};
  EXPECT_LT(dip.Evaluate(0.3), 0);
  dip.Table(table);
  EXPECT_EQ(table[77], 0);
  // Ends and degenerate curves.
  TGridCurve one;
  one.Vertices = {{0.3, 0.7}};
  EXPECT_EQ(one.Evaluate(0.9), 0.7);
  one.Vertices.clear();
  EXPECT_EQ(one.Evaluate(0.9), 0);
}

TEST(Curves, TablesFollowTheSelectedChannels) {
  TCurveSet curves = DefaultCurves();
  curves[0].Vertices = {{0, 1}, {1, 0}};  // grey inverts
  curves[1].Vertices = {{0, 0}, {1, 0}};  // red to black
  uint8_t t[3][256];
  CurveTables(curves, ChannelBit(ccGray), t);
  EXPECT_EQ(t[0][10], 245);
  EXPECT_EQ(t[2][10], 245);
  CurveTables(curves, ChannelBit(ccRed) | ChannelBit(ccBlue), t);
  EXPECT_EQ(t[2][10], 0);   // red table from curve 1
  EXPECT_EQ(t[1][10], 10);  // green not selected: identity
  EXPECT_EQ(t[0][10], 10);  // blue selected, its curve is the identity
}

TEST(Curves, Editing) {
  TGridCurve c;
  c.Vertices = {{0, 0}, {0.5, 0.5}, {1, 1}};
  // Release: just above 1 snaps, beyond 1.1 removes an inner vertex.
  c.MoveVertex(1, 0.5, 1.05, 0.01);
  EXPECT_FALSE(c.ReleaseVertex(1));
  EXPECT_EQ(c.Vertices[1].Y, 1);
  c.MoveVertex(1, 0.5, -0.05, 0.01);
  c.ReleaseVertex(1);
  EXPECT_EQ(c.Vertices[1].Y, 0);
  c.MoveVertex(1, 0.5, 1.2, 0.01);
  EXPECT_TRUE(c.ReleaseVertex(1));
  EXPECT_EQ(c.Vertices.size(), 2u);
  // End vertices are only snapped.
  c.MoveVertex(1, 1, 1.5, 0.01);
  EXPECT_FALSE(c.ReleaseVertex(1));
  EXPECT_EQ(c.Vertices[1], (TCurveVertex{1, 1}));
  // Inserting into a full list (it moves) still tells the new index.
  TGridCurve fresh;
  EXPECT_EQ(fresh.InsertVertex(0.3, 0.6), 1);
  EXPECT_EQ(fresh.Vertices[1], (TCurveVertex{0.3, 0.6}));
  // Moving onto a neighbour stops one gap short; ends stop at 0 and 1.
  EXPECT_EQ(c.InsertVertex(0.5, 0.2), 1);
  EXPECT_EQ(c.InsertVertex(0.5, 0.9), 1);  // same x: nothing inserted
  EXPECT_EQ(c.Vertices.size(), 3u);
  c.MoveVertex(1, 1.5, 0.3, 1.0 / 255);
  EXPECT_DOUBLE_EQ(c.Vertices[1].X, 1 - 1.0 / 255);
  c.MoveVertex(1, -4, 0.3, 1.0 / 255);
  EXPECT_DOUBLE_EQ(c.Vertices[1].X, 1.0 / 255);
  c.MoveVertex(0, 0.9, 0, 1.0 / 255);
  EXPECT_DOUBLE_EQ(c.Vertices[0].X, 0);  // its right neighbour is at 1/255
  c.MoveVertex(2, -1, 1, 1.0 / 255);
  EXPECT_DOUBLE_EQ(c.Vertices[2].X, 2.0 / 255);
}

TEST(Curves, HitTestAndNearestCurve) {
  std::vector<TGridCurve> curves(2);
  curves[1].Vertices = {{0, 1}, {1, 0}};
  int curve = -1, vertex = -1;
  // 128 pixels wide: 4 pixels reach 4/127.
  EXPECT_TRUE(FindVertex(curves, 0.02, 0.98, 128, curve, vertex));
  EXPECT_EQ(curve, 1);
  EXPECT_EQ(vertex, 0);
  EXPECT_FALSE(FindVertex(curves, 0.5, 0.5, 128, curve, vertex));
  curves[1].Active = false;
  EXPECT_FALSE(FindVertex(curves, 0.02, 0.98, 128, curve, vertex));
  curves[1].Active = true;
  EXPECT_EQ(NearestCurve(curves, 0.2, 0.75, 128), 1);
  EXPECT_EQ(NearestCurve(curves, 0.2, 0.25, 128), 0);
  curves[0].Active = curves[1].Active = false;
  EXPECT_EQ(NearestCurve(curves, 0.2, 0.25, 128), -1);
}

TEST(Curves, ChannelSelection) {
  const TColorChannels gray = ChannelBit(ccGray), red = ChannelBit(ccRed), green = ChannelBit(ccGreen);
  struct Case {
    TColorChannels before, wanted, result;
  } cases[] = {
      {gray, gray | red, red},                 // a colour while grey is selected: that colour alone
      {red | green, red | green | gray, gray},  // grey added to colours: grey alone
      {red, 0, gray},                           // the last colour off: grey
      {gray, 0, kColorChannels},                // grey off: the three colours
      {red, red | green, red | green},
  };
  for (const Case& c : cases) EXPECT_EQ(CurvesChannelSelection(c.before, c.wanted), c.result);
}
