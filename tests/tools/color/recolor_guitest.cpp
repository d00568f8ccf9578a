// The recolor window through the real main window and tool frame,
// offscreen: open, tool, modes, controls, preview, OK, undo, Cancel; colour
// picking in the Image window; the curve editor and its channel selector.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include "shell/SourceForm.h"
#include "shell/colors/ChannelSelector.h"
#include "shell/colors/CurveGrid.h"
#include "shell/widgets/ColorChoice.h"
#include "shell/widgets/NiceScrollBar.h"
#include "../tool_window_fixture.h"
#include "tools/color/RecolorForm.h"

namespace {

class RecolorWindowTest : public TToolWindowTest {
 protected:
  TRecolorForm* OpenTool(const TDIB& picture) {
    Open(picture);
    frame_->ActivateTool(toolRecolor, 0);
    auto* tool = dynamic_cast<TRecolorForm*>(frame_->Tool(toolRecolor));
    EXPECT_TRUE(tool && tool->isVisible());
    return tool;
  }
  // The preview must be what the core makes of the source with the
  // window's settings.
  void ExpectPreviewFollowsSettings(TRecolorForm* tool) {
    TDIB expected;
    ComputeRecolor(Source(), tool->Params(), expected);
    EXPECT_TRUE(SamePixels(Result(), expected)) << "mode " << tool->RecolorComboBox->currentIndex();
  }
};

}  // namespace

TEST_F(RecolorWindowTest, BrightnessContrastOkAndUndo) {
  const TDIB picture = Pattern(24, 16);
  TRecolorForm* tool = OpenTool(picture);
  ASSERT_TRUE(tool);
  EXPECT_EQ(tool->windowTitle(), QStringLiteral("Colors"));
  EXPECT_EQ(tool->RecolorNotebook->currentIndex(), 0);
  EXPECT_TRUE(SamePixels(Result(), picture));  // default settings change nothing
  tool->ContrastNiceScrollBar->SetPosition(-100);
  EXPECT_EQ(Result().GetPixel(5, 5), RGB(128, 128, 128));
  tool->InversCheckBox->click();
  ExpectPreviewFollowsSettings(tool);
  const TDIB preview = Result();
  Button(tool, kToolOkTag)->click();
  EXPECT_FALSE(tool->isVisible());
  EXPECT_TRUE(SamePixels(Source(), preview));
  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), picture));
}

TEST_F(RecolorWindowTest, ReplaceColorPicksFromTheImageWindow) {
  TDIB picture = Pattern(24, 16);
  TRecolorForm* tool = OpenTool(picture);
  ASSERT_TRUE(tool);
  tool->RecolorComboBox->setCurrentIndex(rmReplaceColor);
  EXPECT_EQ(tool->RecolorNotebook->currentIndex(), 3);
  EXPECT_TRUE(tool->WantsPickCursor());
  TSourceImage* thumbnail = frame_->ImageWindow()->InImage();
  const QRect r = thumbnail->ImageRect();
  ASSERT_FALSE(r.isEmpty());
  // The middle of the picture: pixel (12, 8).
  const QPoint at(r.left() + (12 * r.width() + r.width() / 2) / 24, r.top() + (8 * r.height() + r.height() / 2) / 16);
  QTest::mouseClick(thumbnail, Qt::LeftButton, {}, at);
  EXPECT_EQ(tool->OriginalColorChoice->Color(), picture.GetPixel(12, 8));
  tool->NewColorChoice->SetColor(RGB(255, 0, 255));
  tool->FuzzinessNiceScrollBar->SetPosition(0);
  EXPECT_EQ(Result().GetPixel(12, 8), RGB(255, 0, 255));
  ExpectPreviewFollowsSettings(tool);
  // Other modes do not pick.
  tool->RecolorComboBox->setCurrentIndex(rmColorize);
  EXPECT_FALSE(tool->WantsPickCursor());
  ExpectPreviewFollowsSettings(tool);
  Button(tool, kToolCancelTag)->click();
  EXPECT_TRUE(SamePixels(Source(), picture));
  EXPECT_TRUE(SamePixels(Result(), picture));
}

TEST_F(RecolorWindowTest, CurvesEditorAndChannels) {
  TRecolorForm* tool = OpenTool(Pattern(24, 16));
  ASSERT_TRUE(tool);
  tool->RecolorComboBox->setCurrentIndex(rmCurves);
  EXPECT_EQ(tool->RecolorNotebook->currentIndex(), 9);
  TCurveGrid* grid = tool->ChannelCurveGrid;
  EXPECT_FALSE(tool->CurveInputIntegerEdit->isEnabled());
  // Press on the grey curve's middle and drag it up: a vertex is added.
  const QPoint middle = grid->ToPixel(0.5, 0.5).toPoint(), up = grid->ToPixel(0.5, 0.8).toPoint();
  QTest::mousePress(grid, Qt::LeftButton, {}, middle);
  QTest::mouseMove(grid, up);
  QMouseEvent move(QEvent::MouseMove, up, grid->mapToGlobal(up), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(grid, &move);
  QTest::mouseRelease(grid, Qt::LeftButton, {}, up);
  ASSERT_EQ(grid->Curves()[0].Vertices.size(), 3u);
  EXPECT_TRUE(tool->CurveInputIntegerEdit->isEnabled());
  EXPECT_NEAR(tool->CurveOutputIntegerEdit->value(), 204, 2);
  ExpectPreviewFollowsSettings(tool);
  EXPECT_GT(GetGValue(Result().GetPixel(3, 0)), GetGValue(Source().GetPixel(3, 0)));
  // Typing an input moves the vertex, one step short of its neighbour.
  tool->CurveInputIntegerEdit->setValue(255);
  EXPECT_DOUBLE_EQ(grid->Curves()[0].Vertices[1].X, 254.0 / 255);
  ExpectPreviewFollowsSettings(tool);
  // Red while grey is selected: red alone, its curve shown and in use.
  TChannelSelector* channels = tool->CurvesChannelSelector;
  const QPoint red = channels->ChannelRect(ccRed).center();
  QTest::mouseClick(channels, Qt::LeftButton, {}, red);
  EXPECT_EQ(channels->ChannelsSelected(), ChannelBit(ccRed));
  EXPECT_TRUE(grid->Curves()[1].Active);
  EXPECT_FALSE(grid->Curves()[0].Active);
  EXPECT_FALSE(tool->CurveInputIntegerEdit->isEnabled());
  ExpectPreviewFollowsSettings(tool);
  // Deselecting the last colour channel gives grey.
  QTest::mouseClick(channels, Qt::LeftButton, {}, red);
  EXPECT_EQ(channels->ChannelsSelected(), ChannelBit(ccGray));
  Button(tool, kToolCancelTag)->click();
}

TEST_F(RecolorWindowTest, PagesKeepTheirRules) {
  TRecolorForm* tool = OpenTool(Pattern(24, 16));
  ASSERT_TRUE(tool);
  // Desaturate: the weights stay at 100.
  tool->RecolorComboBox->setCurrentIndex(rmDesaturate);
  tool->GrayGreenNiceScrollBar->SetPosition(70);
  EXPECT_EQ(tool->GrayBlueNiceScrollBar->Position(), 0);
  tool->GrayGreenNiceScrollBar->SetPosition(80);
  EXPECT_EQ(tool->GrayRedNiceScrollBar->Position(), 20);
  ExpectPreviewFollowsSettings(tool);
  // Colorize on the hue page: "Invert hue" off, the hue shown 0..360.
  tool->RecolorComboBox->setCurrentIndex(rmHueSaturation);
  tool->ColorizeCheckBox->click();
  EXPECT_FALSE(tool->InvertHueCheckBox->isEnabled());
  tool->HueNiceScrollBar->SetPosition(-90);
  EXPECT_EQ(tool->HueNiceScrollBar->CaptionText(), QStringLiteral("Hue: 90°"));
  ExpectPreviewFollowsSettings(tool);
  // RGB / CMY relabels; every mode previews what the core computes.
  tool->RecolorComboBox->setCurrentIndex(rmRgbCmy);
  tool->CMYCheckBox->click();
  EXPECT_EQ(tool->RedNiceScrollBar->CaptionText(), QStringLiteral("Cyan: 0"));
  tool->GreenNiceScrollBar->SetPosition(60);
  for (int mode = 0; mode < kRecolorModeCount; ++mode) {
    tool->RecolorComboBox->setCurrentIndex(mode);
    EXPECT_TRUE(tool->RecolorNotebook->currentWidget()->isVisible());
    ExpectPreviewFollowsSettings(tool);
  }
  // Average colour: the swatches show what was found.
  tool->RecolorComboBox->setCurrentIndex(rmAverageColor);
  EXPECT_EQ(tool->NearestLabel->text(), QStringLiteral("New Color:"));
  Button(tool, kToolCancelTag)->click();
}

int main(int argc, char** argv) { return guitest::RunTesslyGuiTests(argc, argv); }
