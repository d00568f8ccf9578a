// The seam-cut window: from the Image menu through preview, controls, the
// drawn cut, tool-settings files, OK, undo and Escape.
#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QTest>

#include "../tool_window_fixture.h"
#include "image/userimage.h"
#include "shell/WallPaper.h"
#include "shell/widgets/NiceScrollBar.h"
#include "tools/seamless/SeamCutForm.h"

namespace {

class SeamCutWindowTest : public TToolWindowTest {
 protected:
  TSeamCutForm* Tool() { return qobject_cast<TSeamCutForm*>(frame_->Tool(toolSeamCut)); }
  // A slider moved by the user; the preview follows live whatever the
  // machine's load made the last one take.
  void Slide(TNiceScrollBar* slider, int position) {
    frame_->LastPreviewDuration = 0;
    slider->SetPosition(position);
  }
  TDIB Expected(const SeamCutParams& p) {
    TDIB d;
    EXPECT_TRUE(SeamCut(Source(), p, d));
    return d;
  }
};

TEST_F(SeamCutWindowTest, RoadFromTheMenuToUndo) {
  const TDIB original = Pattern(120, 90);
  Open(original);
  QAction* action = form_->FindAction(QStringLiteral("&Image/Seam c&ut..."));
  ASSERT_TRUE(action);
  form_->UpdateActions();
  ASSERT_TRUE(action->isEnabled());
  action->trigger();
  TSeamCutForm* tool = Tool();
  ASSERT_TRUE(tool);
  ASSERT_EQ(frame_->ActiveTool(), toolSeamCut);
  EXPECT_EQ(tool->windowTitle(), "Seam cut");
  SeamCutParams p;
  EXPECT_TRUE(SamePixels(Result(), Expected(p)));
  EXPECT_EQ(Result().Width(), 108);
  EXPECT_TRUE(form_->StatusText(0).startsWith("108 x 81")) << form_->StatusText(0).toStdString();

  Slide(tool->BandNiceScrollBar, 25);
  p.Band = 25;
  EXPECT_TRUE(SamePixels(Result(), Expected(p)));
  tool->YCutCheckBox->click();
  p.CutY = false;
  EXPECT_TRUE(SamePixels(Result(), Expected(p)));
  EXPECT_EQ(Result().Height(), 90);
  Slide(tool->FeatherNiceScrollBar, 3);
  tool->EdgesCheckBox->click();
  p.Feather = 3, p.Error = TSeamError::Edges;
  const TDIB expected = Expected(p);
  EXPECT_TRUE(SamePixels(Result(), expected));
  ASSERT_EQ(tool->Paths().X.size(), 90u);
  EXPECT_TRUE(tool->Paths().Y.empty());
  // The cut drawn over the preview: the view's pixels differ from the
  // picture's only while "show cut" is checked.
  form_->View()->SetZoom(100);
  const QImage withCut = form_->View()->grab().toImage();
  tool->ShowCutCheckBox->click();
  const QImage withoutCut = form_->View()->grab().toImage();
  EXPECT_NE(withCut, withoutCut);

  Button(tool, kToolOkTag)->click();
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_EQ(form_->UndoCount(), 1);
  EXPECT_TRUE(SamePixels(Source(), expected));
  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), original));

  // Escape cancels: nothing changes.
  action->trigger();
  ASSERT_EQ(frame_->ActiveTool(), toolSeamCut);
  QTest::keyClick(tool, Qt::Key_Escape);
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_TRUE(SamePixels(Source(), original));
  EXPECT_EQ(form_->UndoCount(), 0);
}

TEST_F(SeamCutWindowTest, SettingsTravelThroughToolSettingsFiles) {
  Open(Pattern(64, 48));
  form_->ToolCommand(toolSeamCut * 1000);
  TSeamCutForm* tool = Tool();
  ASSERT_EQ(frame_->ActiveTool(), toolSeamCut);
  Slide(tool->BandNiceScrollBar, 33);
  tool->ShadingCheckBox->click();
  tool->XCutCheckBox->click();
  ASSERT_TRUE(frame_->CanSaveToolSettings());
  const QString file = dir_.filePath(QStringLiteral("cut.tsx"));
  frame_->SaveToolSettings(file);

  Slide(tool->BandNiceScrollBar, 5);
  tool->ShadingCheckBox->click();
  tool->XCutCheckBox->click();
  frame_->OpenToolSettings({file});
  ASSERT_EQ(frame_->ActiveTool(), toolSeamCut);
  const SeamCutParams p = tool->Params();
  EXPECT_EQ(p.Band, 33);
  EXPECT_FALSE(p.Shading);
  EXPECT_FALSE(p.CutX);
  EXPECT_TRUE(p.CutY);
  TDIB expected;
  ASSERT_TRUE(SeamCut(Source(), p, expected));
  EXPECT_TRUE(SamePixels(Result(), expected));

  // A record with a value out of range is refused as a whole.
  TSeamCutSettings settings;
  std::istringstream bad(std::string("\1\0\0\0\1\0\0\0\x63\0\0\0\0\0\0\0\0\0\0\0\1\0\0\0", 24));
  EXPECT_THROW(settings.ReadData(bad), std::runtime_error);
  EXPECT_EQ(settings.Params.Band, SeamCutParams{}.Band);
}

}  // namespace

int main(int argc, char** argv) { return guitest::RunTesslyGuiTests(argc, argv); }
