// The filter window's wave, spherize, mosaic, relief and bump pages through
// the real windows, offscreen: previews equal to the core, the page
// controls, the hold-down animation, the bump textures, OK and undo; and the
// small relief window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "../tool_window_fixture.h"
#include "shell/colors/ChannelSelector.h"
#include "shell/widgets/NiceScrollBar.h"
#include "tools/filters/DistortPagesForm.h"
#include "tools/filters/FilterForm.h"
#include "tools/filters/ReliefPagesForm.h"
#include "tools/generators/SmallReliefForm.h"
#include "tools/filters/WavePagesForm.h"

// Fixture for the pages of the filter window. A test opens a page with Open(), works its controls,
// and compares Result() with the core function called directly on the same picture and settings.
class DistortPagesTest : public TToolWindowTest {
 protected:
  // The base class has to start first, since frame_ is used right after it. A missing filter
  // window ends the set-up here rather than crashing in a later call.
  void Start() override {
    TToolWindowTest::Start();
    filter_ = qobject_cast<TFilterAForm*>(frame_->Tool(toolFilter));
    ASSERT_TRUE(filter_);
  }
  // Loads the picture and opens the page through its menu command: index 4 sends 6005. It gives
  // null when the current page is not a Page. Only EXPECT can be used in a function that returns a
  // value, so callers must ASSERT the pointer before using it.
  template <typename Page>
  Page* Open(int filterIndex, const TDIB& picture) {
    TToolWindowTest::Open(picture);
    form_->ToolCommand(6001 + filterIndex);
    EXPECT_EQ(frame_->ActiveTool(), toolFilter);
    auto* page = dynamic_cast<Page*>(filter_->CurrentPage());
    EXPECT_TRUE(page);
    frame_->LastPreviewDuration = 0;  // sliders preview live
    return page;
  }
  // Holds the button down (mouse or space key) for about ms milliseconds
  // and waits until the animation has stopped.
  void HoldDown(TWavePageBase* page, QPushButton* button, bool key, int ms) {
    // The release is queued before the press and needs a running event loop to fire. The button is
    // the timer's context object, so the call is dropped if the button is destroyed first.
    QTimer::singleShot(ms, button, [button, key] {
      if (key)
        QTest::keyRelease(button, Qt::Key_Space);
      else
        QTest::mouseRelease(button, Qt::LeftButton);
    });
    if (key)
      QTest::keyPress(button, Qt::Key_Space);
    else
      QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "Hold down");
    // The wait runs the event loop, which lets the queued release arrive. Requiring a frame as
    // well keeps the check from passing before the animation has begun.
    QTRY_VERIFY_WITH_TIMEOUT(!page->Animating() && page->AnimationFrames() > 0, 20000);
  }
  QPushButton* Ok() { return Button(filter_, kToolOkTag); }

  // Belongs to the frame and is only borrowed here; the fixture does not delete it.
  TFilterAForm* filter_ = nullptr;
};

TEST_F(DistortPagesTest, WaveAnimationRunsWhileHeldAndLeavesOneUndoStep) {
  const TDIB original = Pattern(64, 48);
  auto* wave = Open<TWavePage>(2, original);
  ASSERT_TRUE(wave);
  EXPECT_EQ(wave->WaveFreqNiceScrollBar->CaptionText(), "Frequency: 1-3");
  EXPECT_EQ(wave->WaveAmpNiceScrollBar->CaptionText(), "Amplitude: 0-25%");
  // The generators are kept as they were before any animation, both to compute the expected
  // preview and to work out later how far the phases moved.
  TWaveGenerators g = filter_->Generators;
  TDIB expected;
  ComputeWave2DPage(original, expected, true, TWave2DSettings{}, g);
  EXPECT_TRUE(SamePixels(Result(), expected));
  // Shape buttons and the frequency range (one frequency: no smoothness).
  wave->ZigZagWaveSpeedButton->click();
  wave->WaveFreqNiceScrollBar->SetRange(2, 2);
  EXPECT_FALSE(wave->WaveSmoothNiceScrollBar->isEnabled());
  ComputeWave2DPage(original, expected, true, TWave2DSettings{2, 2, 0, 25, 50, wsTriangle, true, true}, g);
  EXPECT_TRUE(SamePixels(Result(), expected));

  // Held down: the phases advance by speed per frame until the release.
  HoldDown(wave, wave->AnimateButton, false, 150);
  EXPECT_EQ(wave->AnimateButton->text(), "Animate");
  // The number of frames depends on the speed of the machine, so the expected phases are derived
  // from the count the page reports and not from the 150 ms.
  const int frames = wave->AnimationFrames();
  // The samples are the first and last of the 2D generators 0 to 39 and the two in the middle.
  // Phases run modulo 4096: phase 4000 and speed 50 after 3 frames give 4150 & 4095 = 54.
  for (int i : {0, 19, 20, 39})
    EXPECT_EQ(filter_->Generators[size_t(i)].Phase,
              (g[size_t(i)].Phase + frames * g[size_t(i)].Speed) & 4095);
  EXPECT_EQ(filter_->Generators[40].Phase, g[40].Phase);  // the 3D generators rest
  // The preview must match the phases the animation ended on, so the generators are read again
  // before computing the expected picture.
  g = filter_->Generators;
  ComputeWave2DPage(original, expected, true, TWave2DSettings{2, 2, 0, 25, 50, wsTriangle, true, true}, g);
  EXPECT_TRUE(SamePixels(Result(), expected));
  // Animation frames only change the preview. OK then adds exactly one undo step, however many
  // frames were shown, and that one step brings the original back.
  EXPECT_EQ(form_->UndoCount(), 0);
  Ok()->click();
  EXPECT_EQ(form_->UndoCount(), 1);
  EXPECT_TRUE(SamePixels(Source(), expected));
  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), original));
}

TEST_F(DistortPagesTest, Wave3DFastAnimationByKeyAndRandomize) {
  const TDIB original = Pattern(40, 40);
  auto* wave = Open<TWave3DPage>(3, original);
  ASSERT_TRUE(wave);
  EXPECT_EQ(wave->Wave3DFreqNiceScrollBar->CaptionText(), "Frequency: 1-3");
  EXPECT_EQ(wave->Wave3DLightNiceScrollBar->CaptionText(), "Light: 50%");
  TWaveGenerators g = filter_->Generators;
  // The fast button is held with the space key, so this also covers the keyboard way of starting
  // and stopping.
  HoldDown(wave, wave->FastButton, true, 100);
  EXPECT_EQ(wave->FastButton->text(), "Animate fast");
  const int frames = wave->AnimationFrames();
  // Fast animation moves each phase by five times its speed per frame. Generator 89 is the last of
  // the 3D ones and must move; generator 0 belongs to the 2D wave and must not.
  EXPECT_EQ(filter_->Generators[89].Phase, (g[89].Phase + 5 * frames * g[89].Speed) & 4095);
  EXPECT_EQ(filter_->Generators[0].Phase, g[0].Phase);
  // Randomize draws the page's generators only, and recomputes.
  g = filter_->Generators;
  wave->RandomizeButton->click();
  EXPECT_EQ(filter_->Generators[0].Phase, g[0].Phase);
  bool changed = false;
  // A single weight could be drawn with its old value by chance, so it is enough that one of the
  // fifty differs.
  for (int i = 40; i < 90; ++i) changed |= filter_->Generators[size_t(i)].Weight != g[size_t(i)].Weight;
  EXPECT_TRUE(changed);
  TDIB expected;
  // The button has drawn new generators, so the copy made before the click would give another
  // picture.
  g = filter_->Generators;
  ComputeWave3DPage(original, expected, true, TWave3DSettings{}, g);
  EXPECT_TRUE(SamePixels(Result(), expected));
  // The generators can be handed to the command line.
  TWaveGenerators parsed{};
  EXPECT_TRUE(ParseGenerators(wave->GeneratorText().toStdString(), parsed, 40, 89));
}

TEST_F(DistortPagesTest, SpherizeAndMosaicControls) {
  const TDIB original = Pattern(64, 48);
  auto* sph = Open<TSpherizePage>(7, original);
  ASSERT_TRUE(sph);
  // The flat type uses the angle and not the zoom box, the mirror type the other way round; the
  // controls have to switch with the type.
  EXPECT_TRUE(sph->SpherizeTypes[stFlat]->isChecked());
  EXPECT_TRUE(sph->SpherizeAngleNiceScrollBar->isEnabled());
  EXPECT_FALSE(sph->SpherizeZoomCheckBox->isEnabled());
  sph->SpherizeTypes[stMirror]->click();
  EXPECT_FALSE(sph->SpherizeAngleNiceScrollBar->isEnabled());
  EXPECT_TRUE(sph->SpherizeZoomCheckBox->isEnabled());
  sph->SpherizeZoomCheckBox->click();
  sph->SpherizeAmountNiceScrollBar->SetPosition(-50);
  TDIB expected;
  ComputeSpherizePage(original, expected, true, TSpherizeSettings{stMirror, -50, 90, true});
  EXPECT_TRUE(SamePixels(Result(), expected));
  // At amount 0 the distortion must vanish exactly, even with the mirror type and the zoom box
  // still on.
  sph->SpherizeAmountNiceScrollBar->SetPosition(0);
  EXPECT_TRUE(SamePixels(Result(), original));

  // Mosaic: the block ranges follow the picture; a preset sets both.
  filter_->FilterComboBox->setCurrentIndex(6);
  auto* mosaic = dynamic_cast<TMosaicPage*>(filter_->CurrentPage());
  ASSERT_TRUE(mosaic);
  EXPECT_EQ(mosaic->MosaicXNiceScrollBar->Min(), 6);
  // The largest block count is half the picture's side: 64 / 2 = 32 across and 48 / 2 = 24 down.
  EXPECT_EQ(mosaic->MosaicXNiceScrollBar->Max(), 32);
  EXPECT_EQ(mosaic->MosaicYNiceScrollBar->Max(), 24);
  mosaic->FillPresets();
  const int item = mosaic->MosaicQuickComboBox->findText("16x12 blocks");
  // findText gives -1 for a missing entry, and entry 0 is the user-defined one, so a usable preset
  // has to be above 0.
  ASSERT_GT(item, 0);
  EXPECT_EQ(mosaic->MosaicQuickComboBox->count(), 7);  // user defined, 4 6 8 12 16 24
  // Qt sends activated only for a choice made by the user, not for an index set from code, so the
  // test emits it itself.
  emit mosaic->MosaicQuickComboBox->activated(item);
  EXPECT_EQ(mosaic->MosaicXNiceScrollBar->Position(), 16);
  EXPECT_EQ(mosaic->MosaicYNiceScrollBar->Position(), 12);
  mosaic->MosaicChannelSelector->SetActiveChannel(ccRGB);
  mosaic->MosaicStrengthNiceScrollBar->SetPosition(40);
  ComputeMosaicPage(original, expected, true, TMosaicParams{16, 12, true, 40, 135, ccRGB});
  EXPECT_TRUE(SamePixels(Result(), expected));
  Button(filter_, kToolCancelTag)->click();
  EXPECT_TRUE(SamePixels(Source(), original));
}

TEST_F(DistortPagesTest, ReliefAndBumpPages) {
  const TDIB original = Pattern(48, 40);
  auto* relief = Open<TReliefPage>(4, original);
  ASSERT_TRUE(relief);
  EXPECT_EQ(relief->ReliefChannelSelector->ActiveChannel(), ccGray);
  relief->ReliefChannelSelector->SetActiveChannel(ccGreen);
  relief->ReliefTransNiceScrollBar->SetPosition(60);
  TDIB expected;
  ComputeReliefPage(original, expected, true, TReliefSettings{ccGreen, 135, 50, 60, 0, false, false});
  EXPECT_TRUE(SamePixels(Result(), expected));
  // Finding edges makes inverting meaningless to the page, which greys that box out; the last
  // argument below is the edge flag.
  relief->FindEdgeCheckBox->click();
  EXPECT_FALSE(relief->ReliefInvertCheckBox->isEnabled());
  ComputeReliefPage(original, expected, true, TReliefSettings{ccGreen, 135, 50, 60, 0, false, true});
  EXPECT_TRUE(SamePixels(Result(), expected));

  filter_->FilterComboBox->setCurrentIndex(5);
  auto* bump = dynamic_cast<TBumpPage*>(filter_->CurrentPage());
  ASSERT_TRUE(bump);
  // This page was reached through the combo box and not through Open(), so the setting for live
  // previews is made again here.
  frame_->LastPreviewDuration = 0;
  // "sandstone" is there from the first showing.
  EXPECT_EQ(bump->BumpTextureComboBox->currentText(), "sandstone");
  EXPECT_EQ(bump->Texture().Width(), 256);
  // Default parameters must equal the page's initial controls; a change to either side alone fails
  // here.
  BumpFilter(original, bump->Texture(), expected, TBumpParams{});
  EXPECT_TRUE(SamePixels(Result(), expected));
  // Linked iterations move together; unlinked they do not.
  bump->BumpXRepeatNiceScrollBar->SetPosition(5);
  EXPECT_EQ(bump->BumpYRepeatNiceScrollBar->Position(), 5);
  // Only the X slider was moved, yet both counts are 5 in the expected picture because the link
  // carried Y along.
  BumpFilter(original, bump->Texture(), expected, TBumpParams{true, 5, 5, 135, 50, 0});
  EXPECT_TRUE(SamePixels(Result(), expected));
  bump->IterationsConstraintCheckBox->click();
  bump->BumpYRepeatNiceScrollBar->SetPosition(3);
  EXPECT_EQ(bump->BumpXRepeatNiceScrollBar->Position(), 5);
  // "Relief" off swaps the angle slider for the brightness slider.
  bump->BumpReliefCheckBox->click();
  EXPECT_TRUE(bump->BumpAngleNiceScrollBar->isHidden());
  EXPECT_FALSE(bump->BumpBrightnessNiceScrollBar->isHidden());
  // A drawn texture, then a pasted picture.
  bump->BumpTextureComboBox->setCurrentIndex(5);
  // Setting the index only changes what the box shows; the signal is what makes the page load the
  // texture.
  emit bump->BumpTextureComboBox->activated(5);
  EXPECT_EQ(bump->Texture().Width(), 128);
  QImage pasted(30, 20, QImage::Format_RGB32);
  pasted.fill(QColor(10, 200, 30));
  // The clipboard has to be filled before entry 1 is activated, because the page takes the picture
  // at that moment. Its width of 30 tells it apart from the 128-pixel texture before it.
  QApplication::clipboard()->setImage(pasted);
  emit bump->BumpTextureComboBox->activated(1);
  EXPECT_EQ(bump->Texture().Width(), 30);
  // The parameters gather the earlier steps: relief off, 5 repeats across from the linked move and
  // 3 down from the unlinked one.
  BumpFilter(original, bump->Texture(), expected, TBumpParams{false, 5, 3, 135, 50, 0});
  EXPECT_TRUE(SamePixels(Result(), expected));
  Ok()->click();
  EXPECT_EQ(form_->UndoCount(), 1);
  // The texture stays for the next opening.
  form_->ToolCommand(6006);
  // The old page pointer is used again after OK, so this also relies on the page object living on
  // between openings.
  EXPECT_EQ(bump->Texture().Width(), 30);
}

// The channel selector from the keyboard: with one channel at a time the
// arrows pick the neighbour (stopping at the ends) and the preview follows;
// with several, Space toggles the channel the arrows marked.
TEST_F(DistortPagesTest, ChannelSelectorFollowsTheKeyboard) {
  const TDIB original = Pattern(24, 20);
  auto* relief = Open<TReliefPage>(4, original);
  ASSERT_TRUE(relief);
  TChannelSelector* single = relief->ReliefChannelSelector;
  int changes = 0;
  QObject::connect(single, &TChannelSelector::Change, [&] { ++changes; });
  // The steps build on each other and the change counts are running totals. From grey, the first
  // Right reaches RGB and the second stops there: 1 change. Five Lefts then make four moves to red
  // and one stop: 5 in total. Space changes nothing with one channel at a time.
  const struct {
    Qt::Key key;
    int times;
    TColorChannel active;
    int changes;
  } steps[] = {{Qt::Key_Right, 2, ccRGB, 1}, {Qt::Key_Left, 5, ccRed, 5}, {Qt::Key_Space, 1, ccRed, 5}};
  for (const auto& step : steps) {
    for (int i = 0; i < step.times; ++i) QTest::keyClick(single, step.key);
    EXPECT_EQ(single->ActiveChannel(), step.active);
    EXPECT_EQ(single->ChannelsSelected(), ChannelBit(step.active));
    EXPECT_EQ(changes, step.changes);
  }
  TDIB expected;
  ComputeReliefPage(original, expected, true, TReliefSettings{ccRed, 135, 50, 0, 0, false, false});
  EXPECT_TRUE(SamePixels(Result(), expected));
  Button(filter_, kToolCancelTag)->click();

  TChannelSelector several;
  several.AllowMultiSelect = true;
  // Starting from no channel shows that the arrows move only the mark: after two Rights blue is
  // marked but not selected until Space is pressed.
  several.SetChannelsSelected(0);
  QTest::keyClick(&several, Qt::Key_Space);  // red, marked first
  QTest::keyClick(&several, Qt::Key_Right);
  QTest::keyClick(&several, Qt::Key_Right);
  QTest::keyClick(&several, Qt::Key_Space);
  EXPECT_EQ(several.ChannelsSelected(), ChannelBit(ccRed) | ChannelBit(ccBlue));
  QTest::keyClick(&several, Qt::Key_Space);
  EXPECT_EQ(several.ChannelsSelected(), ChannelBit(ccRed));
}

TEST_F(DistortPagesTest, SmallReliefWindowHidesWhenItLosesTheFocus) {
  // The window is a local object with a parent. It is destroyed at the end of the test, before
  // form_, and takes itself off the parent's list, so it is not deleted twice.
  TSmallReliefForm small(form_.get());
  EXPECT_EQ(small.windowTitle(), "Relief");
  EXPECT_EQ(small.AngleNiceScrollBar->CaptionText(), "Angle: 135°");
  EXPECT_EQ(small.ColorsNiceScrollBar->CaptionText(), "Colors: 100%");
  int changes = 0;
  QObject::connect(&small, &TSmallReliefForm::ChannelChange, [&] { ++changes; });
  small.ShowAt(QPoint(10, 10));
  EXPECT_TRUE(small.isVisible());
  small.ReliefChannelSelector->setCurrentIndex(0);  // red
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(small.Channel(), 0);
  form_->activateWindow();
  QEvent change(QEvent::ActivationChange);
  // The event is sent by hand, so the window hears of the change even where the platform does not
  // report it. Hiding is checked only if the window really is inactive, as the platform may keep
  // it active.
  QApplication::sendEvent(&small, &change);
  if (!small.isActiveWindow()) EXPECT_FALSE(small.isVisible());
}

// Not a check but a measurement (run with --gtest_also_run_disabled_tests):
// the frames per second the animation reaches on a 1024 x 1024 picture.
TEST_F(DistortPagesTest, DISABLED_AnimationRateOn1024) {
  for (int filter : {2, 3}) {
    // Both wave pages are opened through their common base class, which has the animation controls
    // used here.
    auto* wave = Open<TWavePageBase>(filter, Pattern(1024, 1024));
    ASSERT_TRUE(wave);
    HoldDown(wave, wave->AnimateButton, false, 3000);
    std::printf("filter %d: %d frames, %.1f frames per second\n", filter, wave->AnimationFrames(),
                wave->AnimationRate());
    // Cancel closes the page without applying it, so the next round starts from a new picture.
    Button(filter_, kToolCancelTag)->click();
  }
}

// Takes the place of the stock gtest main, since Qt needs its application object before the first
// widget is made.
int main(int argc, char** argv) { return guitest::RunTesslyGuiTests(argc, argv); }
