// The decoration and stereogram windows through the real main window and
// tool frame, offscreen: open, tool, controls, preview, OK, undo, Cancel,
// Escape; the second light window; depth maps opened, pasted and refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "../../gui_helpers.h"
#include "../tool_window_fixture.h"
#include "common/random.h"
#include "image/files.h"
#include "image/userimage.h"
#include "pictures.h"
#include "shell/MainForm.h"
#include "shell/SmartToolForm.h"
#include "shell/SourceForm.h"
#include "shell/core/settings.h"
#include "shell/widgets/ColorChoice.h"
#include "shell/widgets/NiceScrollBar.h"
#include "shell/widgets/QtDIB.h"
#include "tools/decoration/DecoForm.h"
#include "tools/decoration/StereoForm.h"
#include "tools/decoration/decoration.h"
#include "tools/decoration/stereogram.h"

namespace {

using namespace decotest;
using guitest::AcceptFileDialog;
using guitest::CloseWhenModal;
using guitest::WhenModal;

void ClickTag(QWidget* tool, int tag) {
  for (QPushButton* b : tool->findChildren<QPushButton*>())
    if (b->property("tag").toInt() == tag) return b->click();
  ADD_FAILURE() << "no button with tag " << tag;
}

}  // namespace

class DecorationWindowsTest : public TToolWindowTest {
 protected:
  void SetUp() override {
    TToolWindowTest::SetUp();
    deco_ = qobject_cast<TDecoForm*>(frame_->Tool(toolDecoration));
    stereo_ = qobject_cast<TStereoForm*>(frame_->Tool(toolStereogram));
    ASSERT_TRUE(deco_ && stereo_ && deco_->BubbleWindow());
    QDir::setCurrent(dir_.path());
  }
  QString Save(const TDIB& picture, const char* name) {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(SavePicture(path.toStdString(), picture));
    return path;
  }
  TDIB Expected(const DecoParams& p, uint32_t seed) {
    TRandom random(seed);
    TDIB out;
    ComputeDecoration(Source(), p, random, out);
    return out;
  }

  TDecoForm* deco_ = nullptr;
  TStereoForm* stereo_ = nullptr;
};

TEST_F(DecorationWindowsTest, DecorationRoad) {
  const TDIB original = Noise(90, 70);
  ASSERT_TRUE(form_->OpenFile(Save(original, "road.bmp")));

  // The tool opens with its preview, seeded with 2411; the program's random
  // sequence is left where it was.
  const uint64_t state = ProgramRandom().State();
  form_->ToolCommand(toolDecoration * 1000);
  ASSERT_EQ(frame_->ActiveTool(), toolDecoration);
  EXPECT_TRUE(deco_->isVisible());
  EXPECT_EQ(deco_->windowTitle(), "Decoration");
  EXPECT_EQ(deco_->DecoSeed, 2411u);
  EXPECT_TRUE(Same(Result(), Expected(DecoParams(), 2411)));
  EXPECT_EQ(ProgramRandom().State(), state);
  EXPECT_TRUE(Same(Source(), original));
  EXPECT_EQ(deco_->QuantityNiceScrollBar->CaptionText(), "Quantity: 10");
  EXPECT_EQ(deco_->SizeNiceScrollBar->CaptionText(), "Size: 20-60");
  EXPECT_EQ(deco_->AngleNiceScrollBar->CaptionText(), QString::fromUtf8("Angle: 135°"));
  EXPECT_FALSE(deco_->DecoSpeedButton->isVisible());

  // Controls recompute; the choice of kind switches the page, the slider
  // in the shared place and the second light's button, and is remembered.
  deco_->QuantityNiceScrollBar->SetPosition(25);
  deco_->StarCircleCheckBox->click();
  DecoParams p;
  p.Quantity = 25;
  p.Circle = true;
  EXPECT_TRUE(Same(Result(), Expected(p, 2411)));
  deco_->DecoComboBox->setCurrentIndex(decoWaterDrops);
  EXPECT_EQ(deco_->Notebook->currentWidget()->objectName(), "WaterDrops");
  EXPECT_TRUE(deco_->DecoSpeedButton->isVisible());
  EXPECT_TRUE(deco_->AngleNiceScrollBar->isVisible());
  EXPECT_EQ(settings_->Filter.DecoType, 1);
  p.Kind = decoWaterDrops;
  EXPECT_TRUE(Same(Result(), Expected(p, 2411)));
  deco_->DecoComboBox->setCurrentIndex(decoSpots);
  EXPECT_FALSE(deco_->DecoSpeedButton->isVisible());
  EXPECT_FALSE(deco_->AngleNiceScrollBar->isVisible());
  EXPECT_TRUE(deco_->InnerSizeNiceScrollBar->isVisible());
  deco_->InnerSizeNiceScrollBar->SetRange(30, 70);
  deco_->SpotFadeCheckBox->click();
  deco_->OverlapCheckBox->click();
  EXPECT_TRUE(settings_->Filter.DecoOverlapMode);
  p.Kind = decoSpots;
  p.InnerMin = 30, p.InnerMax = 70;
  p.SpotFade = p.Overlapping = true;
  EXPECT_TRUE(Same(Result(), Expected(p, 2411)));
  EXPECT_EQ(deco_->StatusText(), "Items: 25");

  // Randomize draws a new seed from the program's generator.
  deco_->DiceNiceButton->click();
  const uint32_t seed = deco_->DecoSeed;
  EXPECT_NE(seed, 2411u);
  EXPECT_LT(seed, 1000000000u);
  EXPECT_TRUE(Same(Result(), Expected(p, seed)));

  // The second light: only for water drops, shown at the mouse and kept on
  // the screen; its sliders act only while it is enabled.
  TSmallBubbleForm* bubble = deco_->BubbleWindow();
  deco_->DecoSpeedButtonClick(QPoint(5, 5));
  EXPECT_FALSE(bubble->isVisible());
  deco_->DecoComboBox->setCurrentIndex(decoWaterDrops);
  p.Kind = decoWaterDrops;
  const QRect screen = deco_->screen()->availableGeometry();
  deco_->DecoSpeedButtonClick(screen.bottomRight() - QPoint(3, 3));
  ASSERT_TRUE(bubble->isVisible());
  EXPECT_EQ(bubble->windowTitle(), "Second light source");
  EXPECT_LE(bubble->frameGeometry().right(), screen.right());
  EXPECT_LE(bubble->frameGeometry().bottom(), screen.bottom());
  EXPECT_LT(bubble->frameGeometry().left(), screen.right() - 100);
  const TDIB unlit = Copy(Result());
  bubble->AngleNiceScrollBar->SetPosition(200);
  EXPECT_TRUE(Same(Result(), unlit)) << "disabled light must not recompute";
  // Live previews whatever the machine's load: the last one counts as fast.
  frame_->LastPreviewDuration = 0;
  bubble->SecondLightCheckBox->click();
  p.SecondLight = true;
  p.SecondAngle = 200;
  EXPECT_TRUE(Same(Result(), Expected(p, seed)));
  frame_->LastPreviewDuration = 0;
  bubble->SecondColorChoice->SetColor(RGB(0, 0, 255));
  p.SecondColor = RGB(0, 0, 255);
  EXPECT_TRUE(Same(Result(), Expected(p, seed)));
  const TDIB preview = Copy(Result());

  // OK: one undo step; the tool keeps its seed for the next time.
  ClickTag(deco_, kToolOkTag);
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_FALSE(bubble->isVisible());
  EXPECT_EQ(form_->UndoCount(), 1);
  EXPECT_TRUE(Same(Source(), preview));
  form_->UndoCommand();
  EXPECT_TRUE(Same(Source(), original));
  form_->ToolCommand(toolDecoration * 1000);
  EXPECT_EQ(deco_->DecoSeed, seed);
  EXPECT_TRUE(Same(Result(), preview));

  // Escape cancels: the document is as it was.
  QTest::keyClick(deco_, Qt::Key_Escape);
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_FALSE(deco_->isVisible());
  EXPECT_TRUE(Same(Source(), original));
  EXPECT_EQ(form_->UndoCount(), 0);
}

TEST_F(DecorationWindowsTest, StereogramRoad) {
  const TDIB pattern = Noise(60, 40);
  ASSERT_TRUE(form_->OpenFile(Save(pattern, "pattern.bmp")));
  auto expected = [&](const TDIB& depth, int a, bool fixed, int slice) {
    TDIB out;
    EXPECT_TRUE(ComputeStereogram(depth, pattern, a, StereoPatternStep(60, fixed, slice), out));
    return out;
  };
  const TDIB builtin = BuiltinDepthMap();
  QApplication::clipboard()->clear();

  // First showing: the built-in depth map, shown in the Image window.
  form_->ToolCommand(toolStereogram * 1000);
  ASSERT_EQ(frame_->ActiveTool(), toolStereogram);
  EXPECT_EQ(stereo_->windowTitle(), "Stereogram");
  EXPECT_EQ(frame_->ImageWindow()->InImage()->Picture().size(), QSize(800, 600));
  EXPECT_TRUE(Same(Result(), expected(builtin, 50, true, 140)));
  EXPECT_EQ(stereo_->StereoDepthNiceScrollBar->CaptionText(), "Depth: 50%");
  EXPECT_FALSE(stereo_->PasteButton->isEnabled());

  // The depth slider recomputes when released, never while dragged.
  stereo_->StereoDepthNiceScrollBar->SetPosition(80);
  emit stereo_->StereoDepthNiceScrollBar->Scroll(scTrack);
  EXPECT_TRUE(Same(Result(), expected(builtin, 50, true, 140)));
  emit stereo_->StereoDepthNiceScrollBar->Scroll(scPosition);
  EXPECT_TRUE(Same(Result(), expected(builtin, 80, true, 140)));
  stereo_->StaticWidthIntegerEdit->setValue(100);
  emit stereo_->StaticWidthIntegerEdit->editingFinished();
  EXPECT_TRUE(Same(Result(), expected(builtin, 80, true, 100)));
  stereo_->StaticWidthCheckBox->click();
  EXPECT_FALSE(stereo_->StaticWidthIntegerEdit->isEnabled());
  EXPECT_TRUE(Same(Result(), expected(builtin, 80, false, 100)));

  // "Open file": the image-open dialog; the file becomes the grey depth map.
  TDIB hills(130, 50, 24);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 130; ++x) hills.SetPixel(x, y, RGB(x * 2, y * 5, 100));
  const QString file = Save(hills, "hills.png");
  // Picks `name` in the Open dialog; a message after it is closed and kept.
  auto openThroughDialog = [this](const QString& name, QString* message) {
    WhenModal([name, message](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_TRUE(dialog) << w->metaObject()->className();
      EXPECT_EQ(dialog->windowTitle(), "Open image");
      if (message) CloseWhenModal(message);
      AcceptFileDialog(dialog, name);
    });
    stereo_->OpenButton->click();
  };
  openThroughDialog(file, nullptr);
  const TDIB grey = GreyPicture(hills);
  EXPECT_TRUE(Same(stereo_->DepthMap, grey));
  EXPECT_EQ(frame_->ImageWindow()->InImage()->Picture().size(), QSize(130, 50));
  EXPECT_TRUE(Same(Result(), expected(grey, 80, false, 100)));
  QFile bad(dir_.filePath("bad.png"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture");
  bad.close();
  QString said;
  openThroughDialog(bad.fileName(), &said);
  EXPECT_TRUE(said.contains("bad.png")) << said.toStdString();
  EXPECT_TRUE(Same(stereo_->DepthMap, grey));

  // "Paste image"; an empty clipboard warns; a map narrower than 80 pixels
  // is refused with a message and leaves the result as it was.
  TDIB wide(200, 30, 24);
  wide.Fill(RGB(40, 40, 40));
  QApplication::clipboard()->setImage(ToQImage(wide));
  stereo_->Paste1Click();
  EXPECT_EQ(stereo_->DepthMap.Width(), 200);
  EXPECT_TRUE(Same(Result(), expected(GreyPicture(wide), 80, false, 100)));
  const TDIB shown = Copy(Result());
  QApplication::clipboard()->clear();
  QString seen;
  CloseWhenModal(&seen);
  stereo_->Paste1Click();
  EXPECT_TRUE(seen.contains("Clipboard is empty!")) << seen.toStdString();
  QApplication::clipboard()->setImage(ToQImage(Noise(79, 20)));
  CloseWhenModal(&seen);
  stereo_->Paste1Click();
  EXPECT_TRUE(seen.contains(kStereoTooSmall)) << seen.toStdString();
  EXPECT_TRUE(Same(Result(), shown));
  QApplication::clipboard()->setImage(ToQImage(wide));

  // Cancel leaves the document; the depth map stays for the next time.
  stereo_->close();
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_TRUE(Same(Source(), pattern));
  EXPECT_EQ(form_->UndoCount(), 0);
  seen.clear();
  CloseWhenModal(&seen);
  form_->ToolCommand(toolStereogram * 1000);
  EXPECT_TRUE(seen.contains(kStereoTooSmall)) << "the 79-pixel map is still there";
  EXPECT_EQ(stereo_->DepthMap.Width(), 79);
  EXPECT_TRUE(stereo_->PasteButton->isEnabled());

  // OK: one undo step, the picture becomes the stereogram.
  stereo_->Paste1Click();
  const TDIB done = Copy(Result());
  ASSERT_EQ(done.Width(), 200);
  ClickTag(stereo_, kToolOkTag);
  EXPECT_EQ(form_->UndoCount(), 1);
  EXPECT_TRUE(Same(Source(), done));
  form_->UndoCommand();
  EXPECT_TRUE(Same(Source(), pattern));
}

int main(int argc, char** argv) { return guitest::RunTesslyGuiTests(argc, argv); }
