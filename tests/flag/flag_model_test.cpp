#include "flag/flag_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/parallel.h"
#include "common/sine.h"

namespace {

// A picture whose every pixel differs, so that a shifted lookup shows.
TDIB Gradient(int w, int h) {
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = d.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      p[0] = uint8_t(x * 3 + y);      // blue
      p[1] = uint8_t(y * 5 + 7);      // green
      p[2] = uint8_t(x * 2 + y * 3);  // red
    }
  }
  return d;
}

TDIB Uniform(int w, int h, TColor c) {
  TDIB d(w, h, 24);
  d.Fill(c);
  return d;
}

// Frame pixel as 0x00BBGGRR.
uint32_t Px(const TFlagModel& m, int slot, int x, int y) { return m.FrameImage(slot).GetPixel(x, y); }
int Mask(const TFlagModel& m, int slot, int x, int y) { return m.FrameMask(slot).ConstScanLine(y)[x]; }

// The picture passed through one light-table row.
uint32_t Shade(const TFlagModel& m, int row, uint32_t c) {
  const uint8_t* t = m.LightRow(row);
  return RGB(t[GetRValue(c)], t[GetGValue(c)], t[GetBValue(c)]);
}

// Still geometry: Amplitude 0 and Distance 0 on a picture the size of the
// display map display pixel (x, y) to picture pixel (x, y).
TFlagParams Still() {
  TFlagParams p;
  p.Amplitude = 0;
  p.Frequency = 0;
  p.BumpIntensity = 0;
  p.Frames = 4;
  return p;
}

}  // namespace

TEST(LightTable, RowsFollowBrightnessAndContrast) {
  TFlagModel m;
  for (int contrast : {0, 50, 100}) {
    TFlagParams p;
    p.Contrast = contrast;
    m.SetParams(p);
    for (int j = 0; j < 256; ++j) ASSERT_EQ(m.LightRow(16)[j], j) << "contrast " << contrast;
  }
  TFlagParams p;  // Contrast 50, Brightness 100
  m.SetParams(p);
  EXPECT_EQ(m.LightRow(0)[255], 175);   // f = -800 + 2000 + 550 = 1750
  EXPECT_EQ(m.LightRow(0)[100], 68);    // 175000 / 2550 = 68.6
  EXPECT_EQ(m.LightRow(32)[100], 131);  // f = 3350
  EXPECT_EQ(m.LightRow(32)[255], 255);  // clamped
  p.Brightness = 0;
  p.Contrast = 100;
  m.SetParams(p);
  for (int j = 0; j < 256; ++j) ASSERT_EQ(m.LightRow(0)[j], 0);  // f < 0 clamps to 0
  EXPECT_EQ(m.LightRow(16)[255], 55);                            // f = 550
  p.Brightness = 200;
  m.SetParams(p);
  EXPECT_EQ(m.LightRow(32)[100], 241);  // f = 1600 + 4000 + 550 = 6150
}

TEST(LightTable, InvertMirrorsRows) {
  TFlagModel plain, inverted;
  TFlagParams p;
  plain.SetParams(p);
  p.InvertLight = true;
  inverted.SetParams(p);
  for (int r = 0; r <= 32; ++r)
    for (int j = 0; j < 256; j += 15) ASSERT_EQ(inverted.LightRow(r)[j], plain.LightRow(32 - r)[j]);
}

TEST(FlagSettings, LoopCountsAndClamping) {
  const int cases[][2] = {{0, 0},    {1, 1},    {50, 50},  {51, 60},    {52, 70},
                          {95, 500}, {96, 600}, {99, 900}, {100, 1000}, {101, 0}};
  for (auto& c : cases) EXPECT_EQ(GifLoopCount(c[0]), c[1]) << "position " << c[0];

  TFlagParams p;
  p.Frames = 100;
  p.Distance = -80;
  p.Antialiasing = 7;
  p.GifBits = 2;
  p.GifDelay = 0;
  const TFlagParams c = ClampFlagParams(p);
  EXPECT_EQ(c.Frames, 40);
  EXPECT_EQ(c.Distance, -50);
  EXPECT_EQ(c.Antialiasing, 2);
  EXPECT_EQ(c.GifBits, 3);
  EXPECT_EQ(c.GifDelay, 1);
  EXPECT_EQ(TFlagParams{}, ClampFlagParams(TFlagParams{}));
}

TEST(FlagSettings, SpotFromClickAndMarker) {
  EXPECT_EQ(SpotFromClick(75, 50, 150, 100), (TPoint{0, 0}));
  EXPECT_EQ(SpotFromClick(0, 0, 150, 100), (TPoint{-512, -512}));
  EXPECT_EQ(SpotFromClick(149, 99, 150, 100), (TPoint{505, 501}));
  EXPECT_EQ(SpotMarkerPosition(0, 0, 150, 100), (TPoint{69, 26}));
}

TEST(FlagModel, RefusesEmptyPictureAndClampsDisplay) {
  TFlagModel m;
  EXPECT_FALSE(m.SetPicture(TDIB()));
  std::string shown;
  m.OnDisplayStatus = [&](const std::string& s) { shown = s; };
  m.SetDisplaySize(10, 400);
  EXPECT_EQ(m.DisplayWidth(), 16);
  EXPECT_EQ(m.DisplayHeight(), 200);
  EXPECT_EQ(shown, "16 x 200");
  m.SetDisplaySize(150, 97);
  EXPECT_EQ(shown, "150 x 97");
  // No picture yet: a frame still renders (all outside) without failing.
  m.RenderFrame(0, 0);
  EXPECT_TRUE(m.FrameRendered(0));
  EXPECT_EQ(m.FrameImage(0).Width(), 150);
  EXPECT_EQ(Mask(m, 0, 5, 5), 255);
}

// Amplitude 0, Frequency 0, no bump: the picture is not distorted and the
// whole frame is shaded by row 16 - ScaledCos(-p, 16). For N = 4: phase 0
// gives row 0, phase 1024 the identity row 16, phase 2048 row 32.
TEST(FlagModel, AmplitudeZeroKeepsGeometryAndWavesShading) {
  for (int aa = 0; aa <= 2; ++aa) {
    TFlagModel m;
    TFlagParams p = Still();
    p.Antialiasing = aa;
    m.SetParams(p);
    m.SetDisplaySize(40, 24);
    const TDIB pic = Gradient(40, 24);
    ASSERT_TRUE(m.SetPicture(pic));
    m.RenderMissingFrames();
    const int rows[4] = {0, 16, 32, 16};
    for (int f = 0; f < 4; ++f) {
      ASSERT_TRUE(m.FrameRendered(f));
      EXPECT_FALSE(m.FrameTransparent(f));
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
          ASSERT_EQ(Px(m, f, x, y), Shade(m, rows[f], pic.GetPixel(x, y)))
              << "aa " << aa << " frame " << f << " at " << x << "," << y;
          ASSERT_EQ(Mask(m, f, x, y), 0);
        }
    }
  }
}

// Frame f of N renders with phase f * 4096 div N, also through the timer.
TEST(FlagModel, FramePhasesThroughTheTimer) {
  TFlagModel timer, direct;
  TFlagParams p;
  p.Frames = 3;
  for (TFlagModel* m : {&timer, &direct}) {
    m->SetParams(p);
    m->SetDisplaySize(48, 32);
    m->SetPicture(Gradient(60, 40));
  }
  EXPECT_EQ(timer.FramePhase(1), 1365);
  EXPECT_EQ(timer.FramePhase(2), 2730);
  for (int i = 0; i < 3; ++i) timer.Tick();
  const int phases[3] = {0, 1365, 2730};
  for (int f = 0; f < 3; ++f) {
    direct.RenderFrame(f, phases[f]);
    ASSERT_TRUE(timer.FrameRendered(f));
    EXPECT_EQ(timer.FrameImage(f).SaveToBytes(), direct.FrameImage(f).SaveToBytes()) << "frame " << f;
  }
  // The phases really differ (a moving wave).
  EXPECT_NE(direct.FrameImage(0).SaveToBytes(), direct.FrameImage(1).SaveToBytes());
  // Any integer phase is valid; only its low 12 bits count.
  direct.RenderFrame(5, 1365 + 4096);
  EXPECT_EQ(direct.FrameImage(5).SaveToBytes(), direct.FrameImage(1).SaveToBytes());
}

TEST(FlagModel, OneFrameIsAStillShadedPicture) {
  TFlagModel m;
  TFlagParams p;
  p.Frames = 1;
  m.SetParams(p);
  m.SetDisplaySize(32, 32);
  m.SetPicture(Gradient(32, 32));
  std::vector<std::string> status;
  m.OnStatus = [&](const std::string& s) { status.push_back(s); };
  for (int i = 0; i < 5; ++i) m.Tick();
  EXPECT_EQ(m.RenderIndex, 0);
  EXPECT_EQ(m.ShownIndex, 0);
  ASSERT_EQ(status.size(), 5u);
  EXPECT_EQ(status[0], "Rendering frame #1");
  EXPECT_EQ(status[4], "Showing frame #1");
  TFlagModel d;
  d.SetParams(p);
  d.SetDisplaySize(32, 32);
  d.SetPicture(Gradient(32, 32));
  d.RenderFrame(0, 0);
  EXPECT_EQ(m.FrameImage(0).SaveToBytes(), d.FrameImage(0).SaveToBytes());
}

// Radial waves: along the radial centre's row the vertical offset is 0, so
// the shading row is 16 (the identity at Brightness 100), whatever the slope.
TEST(FlagModel, RadialCentreRowIsUnshaded) {
  TFlagModel m;
  TFlagParams p;
  p.Radial = true;
  p.Frames = 5;
  m.SetParams(p);
  m.SetDisplaySize(64, 40);
  const TDIB pic = Gradient(64, 40);
  m.SetPicture(pic);
  for (int f = 0; f < 5; ++f) m.RenderFrame(f, m.FramePhase(f));
  // At the zoom centre (32, 20) with Amplitude 50: scale = 1074,
  // sx0 = (32 - (64 - 61) div 2) * 1074 div 1024 = 32, sy0 = 19.
  for (int f = 0; f < 5; ++f) EXPECT_EQ(Px(m, f, 32, 20), pic.GetPixel(32, 19)) << "frame " << f;
  // Elsewhere on row ry = 20 every inside pixel shows a picture pixel
  // unshaded; check with Amplitude 0 where the lookup is exact.
  p.Amplitude = 0;
  m.SetParams(p);
  m.RenderFrame(2, m.FramePhase(2));
  for (int x = 0; x < 64; ++x) EXPECT_EQ(Px(m, 2, x, 20), pic.GetPixel(x, 20)) << x;
  // Off that row the frame is shaded somewhere.
  int shaded = 0;
  for (int x = 0; x < 64; ++x) shaded += Px(m, 2, x, 5) != pic.GetPixel(x, 5);
  EXPECT_GT(shaded, 0);
  // The angle has no effect in radial mode.
  const auto before = m.FrameImage(2).SaveToBytes();
  p.Angle = 200;
  m.SetParams(p);
  m.RenderFrame(2, m.FramePhase(2));
  EXPECT_EQ(m.FrameImage(2).SaveToBytes(), before);
}

// A picture smaller than the display: the border is outside. Transparent
// mode shows the 8 x 8 checkerboard (128 at the origin square, 192 next to
// it) and marks the frame; otherwise the background colour.
TEST(FlagModel, TransparentEdgesAndBackground) {
  TFlagModel m;
  TFlagParams p = Still();
  p.Distance = 30;  // shown smaller than the display
  m.SetParams(p);
  m.SetDisplaySize(64, 48);
  m.SetPicture(Uniform(64, 48, RGB(10, 20, 30)));
  m.RenderFrame(1, 1024);
  EXPECT_TRUE(m.FrameTransparent(1));
  EXPECT_EQ(Px(m, 1, 0, 0), RGB(128, 128, 128));
  EXPECT_EQ(Px(m, 1, 8, 0), RGB(192, 192, 192));
  EXPECT_EQ(Px(m, 1, 0, 8), RGB(192, 192, 192));
  EXPECT_EQ(Px(m, 1, 16, 0), RGB(128, 128, 128));
  EXPECT_EQ(Mask(m, 1, 0, 0), 255);
  EXPECT_EQ(Px(m, 1, 32, 24), RGB(10, 20, 30));  // row 16 is the identity
  EXPECT_EQ(Mask(m, 1, 32, 24), 0);

  p.Transparent = false;
  p.BackgroundColor = RGB(200, 0, 50);
  m.SetParams(p);
  m.RenderFrame(1, 1024);
  EXPECT_FALSE(m.FrameTransparent(1));
  EXPECT_EQ(Px(m, 1, 0, 0), RGB(200, 0, 50));
  EXPECT_EQ(Px(m, 1, 8, 0), RGB(200, 0, 50));
  EXPECT_EQ(Mask(m, 1, 0, 0), 255);  // the mask still marks the outside
}

// With antialiasing one outside sample makes the whole pixel transparent:
// every pixel is either the picture's colour or a checkerboard grey. Without
// transparency the edge blends with the background colour.
TEST(FlagModel, AntialiasedEdgesFollowTheTransparencyRule) {
  for (int aa : {1, 2}) {
    TFlagModel m;
    TFlagParams p = Still();
    p.Antialiasing = aa;
    p.Distance = 17;
    m.SetParams(p);
    m.SetDisplaySize(60, 40);
    const TColor c = RGB(100, 150, 200);
    m.SetPicture(Uniform(60, 40, c));
    m.RenderFrame(1, 1024);
    EXPECT_TRUE(m.FrameTransparent(1));
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        const uint32_t v = Px(m, 1, x, y);
        if (Mask(m, 1, x, y) == 255)
          ASSERT_TRUE(v == RGB(128, 128, 128) || v == RGB(192, 192, 192)) << x << "," << y;
        else
          ASSERT_EQ(v, c) << x << "," << y;
      }
    p.Transparent = false;
    p.BackgroundColor = RGB(0, 0, 0);
    m.SetParams(p);
    m.RenderFrame(1, 1024);
    EXPECT_FALSE(m.FrameTransparent(1));
    int blended = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        const uint32_t v = Px(m, 1, x, y);
        ASSERT_EQ(Mask(m, 1, x, y), 0);
        if (v != c && v != 0) ++blended;
      }
    EXPECT_GT(blended, 0) << "aa " << aa;
  }
}

TEST(FlagModel, PictureCoveringTheDisplayIsNotTransparent) {
  TFlagModel m;
  TFlagParams p;
  p.Distance = -30;  // enlarged and cropped
  m.SetParams(p);
  m.SetDisplaySize(80, 50);
  m.SetPicture(Gradient(80, 50));
  m.RenderMissingFrames();
  for (int f = 0; f < p.Frames; ++f) EXPECT_FALSE(m.FrameTransparent(f)) << f;
}

TEST(FlagModel, TimerRendersOnePerTickAndFollowsNewestFrame) {
  TFlagModel m;
  TFlagParams p;
  p.Frames = 3;
  m.SetParams(p);
  m.SetDisplaySize(20, 20);
  m.SetPicture(Gradient(20, 20));
  std::string status;
  m.OnStatus = [&](const std::string& s) { status = s; };
  struct Step {
    bool rendered;
    int shown, next;
    const char* status;
  };
  const Step steps[] = {{true, 0, 1, "Rendering frame #1"},
                        {true, 1, 2, "Rendering frame #2"},
                        {true, 2, 0, "Rendering frame #3"},
                        {false, 0, 1, "Showing frame #3"},
                        {false, 1, 2, "Showing frame #1"}};
  for (const Step& s : steps) {
    EXPECT_EQ(m.Tick(), s.rendered);
    EXPECT_EQ(m.ShownIndex, s.shown);
    EXPECT_EQ(m.RenderIndex, s.next);
    EXPECT_EQ(status, s.status);
  }
  // Busy: nothing renders, nothing advances.
  m.ResetFrames();
  m.SetBusy(kBusyPaused, true);
  EXPECT_FALSE(m.Tick());
  EXPECT_EQ(m.ShownIndex, 1);
  EXPECT_EQ(m.RenderIndex, 2);
  EXPECT_EQ(status, "Frame #2 not available");
  // Paused: the arrows step the shown frame modulo N.
  EXPECT_FALSE(m.StepShown(-1));
  EXPECT_FALSE(m.StepShown(-1));
  EXPECT_EQ(m.ShownIndex, 2);
  EXPECT_FALSE(m.StepShown(+1));
  EXPECT_EQ(m.ShownIndex, 0);
  m.SetBusy(kBusyPaused, false);
  // After a reset the indices stay and the next tick renders slot 2; the
  // shown frame stays on the slot that is rendered.
  EXPECT_TRUE(m.Tick());
  EXPECT_EQ(m.ShownIndex, 2);
  EXPECT_EQ(m.RenderIndex, 0);
  // Not paused, an arrow only pauses.
  EXPECT_TRUE(m.StepShown(+1));
  EXPECT_EQ(m.ShownIndex, 2);
  EXPECT_TRUE(m.BusyFlags & kBusyPaused);
}

TEST(FlagModel, LoweringFramesWrapsIndicesOnTheNextTick) {
  TFlagModel m;
  TFlagParams p;
  p.Frames = 10;
  m.SetParams(p);
  m.SetDisplaySize(20, 20);
  m.SetPicture(Gradient(20, 20));
  m.RenderIndex = 7;
  m.ShownIndex = 6;
  p.Frames = 3;
  m.SetParams(p);
  EXPECT_TRUE(m.Tick());
  EXPECT_TRUE(m.FrameRendered(7));  // slot 7 with phase 7 * 4096 div 3
  EXPECT_EQ(m.RenderIndex, 2);
  TFlagModel d;
  d.SetParams(p);
  d.SetDisplaySize(20, 20);
  d.SetPicture(Gradient(20, 20));
  d.RenderFrame(0, 7 * 4096 / 3);
  EXPECT_EQ(m.FrameImage(7).SaveToBytes(), d.FrameImage(0).SaveToBytes());
}

TEST(FlagModel, WhichChangesResetTheFrames) {
  TFlagModel m;
  m.SetDisplaySize(20, 20);
  m.SetPicture(Gradient(20, 20));
  auto renderAll = [&] { m.RenderMissingFrames(); };
  TFlagParams p = m.Params();
  struct Change {
    const char* name;
    void (*apply)(TFlagParams&);
    bool resets;
  };
  const Change changes[] = {
      {"delay", [](TFlagParams& q) { q.GifDelay = 9; }, false},
      {"loops", [](TFlagParams& q) { q.GifLoops = 3; }, false},
      {"bits", [](TFlagParams& q) { q.GifBits = 4; }, false},
      {"background while transparent", [](TFlagParams& q) { q.BackgroundColor = RGB(9, 9, 9); }, false},
      {"transparent off", [](TFlagParams& q) { q.Transparent = false; }, true},
      {"background while opaque", [](TFlagParams& q) { q.BackgroundColor = RGB(1, 2, 3); }, true},
      {"brightness", [](TFlagParams& q) { q.Brightness = 150; }, true},
      {"spot", [](TFlagParams& q) { q.SpotX = 100; }, true},
      {"radial", [](TFlagParams& q) { q.Radial = true; }, true},
      {"bump", [](TFlagParams& q) { q.BumpFrequency = 3; }, true},
  };
  for (const Change& c : changes) {
    renderAll();
    c.apply(p);
    m.SetParams(p);
    EXPECT_EQ(!m.FrameRendered(0), c.resets) << c.name;
  }
  // Brightness 150 is in the light table at once.
  EXPECT_EQ(m.LightRow(16)[100], 100 * 3550 / 2550);
}

// The bump pattern belongs to the picture: with Bump intensity 0 and no
// wave the frame is the plain shaded picture, with bumps it is not.
TEST(FlagModel, BumpIntensityZeroHasNoPattern) {
  TFlagModel m;
  TFlagParams p = Still();
  m.SetParams(p);
  m.SetDisplaySize(40, 40);
  const TDIB pic = Uniform(40, 40, RGB(120, 120, 120));
  m.SetPicture(pic);
  m.RenderFrame(1, 1024);
  for (int x = 0; x < 40; ++x) ASSERT_EQ(Px(m, 1, x, 7), RGB(120, 120, 120));
  p.BumpIntensity = 100;
  p.BumpFrequency = 60;
  m.SetParams(p);
  m.RenderFrame(1, 1024);
  int differ = 0;
  for (int x = 0; x < 40; ++x) differ += Px(m, 1, x, 7) != RGB(120, 120, 120);
  EXPECT_GT(differ, 0);
}

// Frequency 0: a = -p everywhere, so a uniform picture without bumps is
// shaded uniformly, and the shade changes from frame to frame.
TEST(FlagModel, FrequencyZeroBreathesUniformly) {
  TFlagModel m;
  TFlagParams p;
  p.Frequency = 0;
  p.BumpIntensity = 0;
  p.Distance = -20;  // keep the breathing picture over the whole display
  m.SetParams(p);
  m.SetDisplaySize(50, 30);
  m.SetPicture(Uniform(50, 30, RGB(90, 140, 200)));
  m.RenderMissingFrames();
  std::vector<uint32_t> shades;
  for (int f = 0; f < p.Frames; ++f) {
    const uint32_t first = Px(m, f, 0, 0);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 50; ++x) ASSERT_EQ(Px(m, f, x, y), first) << f << ": " << x << "," << y;
    shades.push_back(first);
  }
  EXPECT_NE(shades[0], shades[p.Frames / 2]);
}

// Invert brightness at Brightness 100: the row a slope selects is mirrored,
// so the frame that was darkest (row 0) is now the brightest (old row 32).
TEST(FlagModel, InvertBrightnessSwapsDarkAndBright) {
  TFlagModel plain, inverted;
  TFlagParams p = Still();
  plain.SetParams(p);
  p.InvertLight = true;
  inverted.SetParams(p);
  const TDIB pic = Gradient(30, 20);
  for (TFlagModel* m : {&plain, &inverted}) {
    m->SetDisplaySize(30, 20);
    m->SetPicture(pic);
    m->RenderFrame(0, 0);
  }
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      ASSERT_EQ(Px(plain, 0, x, y), Shade(plain, 0, pic.GetPixel(x, y)));
      ASSERT_EQ(Px(inverted, 0, x, y), Shade(plain, 32, pic.GetPixel(x, y)));
    }
}

// The bump pattern kept between frames gives the same frames as the one
// computed per sample (used for huge pictures).
TEST(FlagModel, CachedBumpPatternIsExact) {
  for (bool radial : {false, true}) {
    TFlagModel cached, direct;
    direct.SetBumpCacheLimit(0);
    TFlagParams p;
    p.Radial = radial;
    p.Antialiasing = 1;
    p.BumpIntensity = 80;
    p.BumpFrequency = 70;
    p.Frames = 3;
    for (TFlagModel* m : {&cached, &direct}) {
      m->SetParams(p);
      m->SetDisplaySize(70, 50);
      m->SetPicture(Gradient(90, 60));
      m->RenderMissingFrames();
    }
    for (int f = 0; f < 3; ++f)
      EXPECT_EQ(cached.FrameImage(f).SaveToBytes(), direct.FrameImage(f).SaveToBytes()) << radial << f;
    // A new bump frequency renews the cached pattern.
    p.BumpFrequency = 10;
    cached.SetParams(p);
    direct.SetParams(p);
    cached.RenderFrame(0, 0);
    direct.RenderFrame(0, 0);
    EXPECT_EQ(cached.FrameImage(0).SaveToBytes(), direct.FrameImage(0).SaveToBytes());
  }
}

// The export's path (frames in batches on both cores, radial distances from
// the shared table) gives the frames that one frame at a time, each sample's
// square root taken on the spot, gives.
TEST(FlagModel, ParallelFramesAndDistanceTableAreExact) {
  for (int aa : {0, 1, 2})
    for (bool radial : {false, true}) {
      SCOPED_TRACE(testing::Message() << "antialiasing " << aa << (radial ? " radial" : " linear"));
      TFlagParams p;
      p.Radial = radial;
      p.Antialiasing = aa;
      p.Frames = 5;
      p.SpotX = 300;
      p.SpotY = -200;
      p.Transparent = aa != 1;
      TFlagModel fast, plain;
      plain.SetDistanceCache(false);
      plain.SetBumpCacheLimit(0);
      for (TFlagModel* m : {&fast, &plain}) {
        m->SetParams(p);
        m->SetDisplaySize(83, 45);
        m->SetPicture(Gradient(70, 50));
      }
      SetWorkerThreads(1);
      for (int f = 0; f < 5; ++f) plain.RenderFrame(f, plain.FramePhase(f));
      SetWorkerThreads(2);
      fast.RenderMissingFrames();
      SetWorkerThreads(0);
      for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(fast.FrameImage(f).SaveToBytes(), plain.FrameImage(f).SaveToBytes()) << f;
        EXPECT_EQ(fast.FrameMask(f).SaveToBytes(), plain.FrameMask(f).SaveToBytes()) << f;
        EXPECT_EQ(fast.FrameTransparent(f), plain.FrameTransparent(f)) << f;
      }
    }
}

// No setting can make a frame fail for a picture of at least 1 x 1 pixel:
// extreme settings and picture shapes render every pixel, inside or out.
TEST(FlagModel, ExtremeSettingsAndShapesRender) {
  const int shapes[][2] = {{1, 1}, {1, 300}, {300, 1}, {2, 3}, {700, 20}};
  const int displays[][2] = {{16, 16}, {320, 200}, {16, 200}, {320, 16}};
  int run = 0;
  for (const auto& shape : shapes)
    for (const auto& display : displays)
      for (int variant = 0; variant < 4; ++variant, ++run) {
        TFlagModel m;
        TFlagParams p;
        p.Frames = 2;
        p.Distance = variant & 1 ? 50 : -50;
        p.Amplitude = variant & 2 ? 100 : 0;
        p.Frequency = variant & 1 ? -100 : 100;
        p.Radial = (run % 3) == 0;
        p.Antialiasing = run % 3;
        p.BumpIntensity = 100;
        p.BumpFrequency = 100;
        p.Brightness = variant & 2 ? 200 : 0;
        p.Contrast = 100;
        p.SpotX = variant & 1 ? 1024 : -1024;
        p.SpotY = variant & 2 ? -1024 : 1024;
        p.Transparent = variant & 1;
        m.SetParams(p);
        m.SetDisplaySize(display[0], display[1]);
        ASSERT_TRUE(m.SetPicture(Gradient(shape[0], shape[1])));
        m.RenderFrame(0, 0);
        m.RenderFrame(1, 777);
        ASSERT_EQ(m.FrameImage(1).Width(), display[0]);
        ASSERT_EQ(m.FrameMask(1).Height(), display[1]);
      }
}

// The parameter struct's defaults are the controls' defaults in the table.
TEST(FlagSettings, StructDefaultsMatchTheTable) {
  namespace R = FlagRanges;
  const TFlagParams p;
  const std::pair<int, TFlagSetting> pairs[] = {
      {p.Frames, R::Frames},
      {p.Distance, R::Distance},
      {p.Antialiasing, R::Antialiasing},
      {p.Amplitude, R::Amplitude},
      {p.Frequency, R::Frequency},
      {p.Angle, R::Angle},
      {p.Radial, R::Radial},
      {p.BumpIntensity, R::BumpIntensity},
      {p.BumpFrequency, R::BumpFrequency},
      {p.Brightness, R::Brightness},
      {p.Contrast, R::Contrast},
      {p.InvertLight, R::InvertLight},
      {p.Transparent, R::Transparent},
      {int(p.BackgroundColor), R::BackgroundColor},
      {p.SpotX, R::SpotX},
      {p.SpotY, R::SpotY},
      {p.GifDelay, R::GifDelay},
      {p.GifLoops, R::GifLoops},
      {p.GifBits, R::GifBits},
  };
  for (const auto& [value, setting] : pairs) {
    EXPECT_EQ(value, setting.Default) << setting.Name;
    EXPECT_LE(setting.Min, setting.Default);
    EXPECT_GE(setting.Max, setting.Default);
  }
}
