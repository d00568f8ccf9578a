// The resize window through the real windows, offscreen: limits from the
// picture, the linked boxes, the three types, OK and undo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "../tool_window_fixture.h"
#include "image/files.h"
#include "image/userimage.h"
#include "shell/MainForm.h"
#include "shell/SmartToolForm.h"
#include "shell/core/settings.h"
#include "tools/color/ZoomForm.h"
#include "tools/color/resize.h"

namespace {

// Drives the resize window as a user would and compares its preview with a direct call of
// ResizeImage. The fixture looks up the window once, then each test opens a picture, starts the
// tool and changes the boxes. Result() is the preview and Source() the document, which takes on
// the new size only after OK. Expected sizes come from the original picture, not from the previous
// setting.
TDIB Resized(const TDIB& s, int w, int h, int type) {
  TDIB r;
  ResizeImage(s, w, h, type, r);
  return r;
}

}  // namespace

class ZoomWindowTest : public TToolWindowTest {
 protected:
  // The base class supplies frame_, so its Start runs first. The cast yields null if the tool is
  // of another class, which the assertion reports here.
  void Start() override {
    TToolWindowTest::Start();
    zoom_ = qobject_cast<TZoomForm*>(frame_->Tool(toolResize));
    ASSERT_TRUE(zoom_);
  }
  // This overload hides the two-argument one of the base class, hence the qualified call.
  QPushButton* Button(int tag) { return TToolWindowTest::Button(zoom_, tag); }

  TZoomForm* zoom_ = nullptr;
};

TEST_F(ZoomWindowTest, LinkedBoxesTypesOkAndUndo) {
  const TDIB original = Pattern(300, 200);
  Open(original);
  form_->UpdateActions();
  QAction* entry = form_->FindAction(QStringLiteral("&Image/&Resize..."));
  ASSERT_TRUE(entry && entry->isEnabled());
  entry->trigger();
  ASSERT_EQ(frame_->ActiveTool(), toolResize);
  EXPECT_EQ(zoom_->windowTitle(), "Resize image");
  EXPECT_EQ(zoom_->XPixelsIntegerEdit->value(), 300);
  EXPECT_EQ(zoom_->XPercentIntegerEdit->value(), 100);
  EXPECT_TRUE(SamePixels(Result(), original));
  // Limits: 6..2000 pixels and 2..667 % across, 4..2000 and 2..1000 % down.
  EXPECT_EQ(zoom_->XPixelsIntegerEdit->minimum(), 6);
  // The upper percentages follow from 2000 pixels: 2000 / 300 is 667 % rounded, 2000 / 200 is 1000
  // %.
  EXPECT_EQ(zoom_->XPixelsIntegerEdit->maximum(), 2000);
  EXPECT_EQ(zoom_->XPercentIntegerEdit->maximum(), 667);
  EXPECT_EQ(zoom_->YPercentIntegerEdit->maximum(), 1000);

  // Width 150 with the link: height 100, both boxes 50 %.
  zoom_->XPixelsIntegerEdit->setValue(150);
  EXPECT_EQ(zoom_->YPixelsIntegerEdit->value(), 100);
  EXPECT_EQ(zoom_->XPercentIntegerEdit->value(), 50);
  EXPECT_EQ(zoom_->YPercentIntegerEdit->value(), 50);
  EXPECT_TRUE(SamePixels(Result(), Resized(original, 150, 100, ztNormal)));
  // The type alone recomputes.
  zoom_->ZoomRadioGroup->button(ztBlocks)->click();
  EXPECT_TRUE(SamePixels(Result(), Resized(original, 150, 100, ztBlocks)));
  zoom_->ZoomRadioGroup->button(ztWrapAround)->click();
  EXPECT_TRUE(SamePixels(Result(), Resized(original, 150, 100, ztWrapAround)));
  // Percent 200 across: width 600, height follows.
  zoom_->XPercentIntegerEdit->setValue(200);
  EXPECT_EQ(zoom_->XPixelsIntegerEdit->value(), 600);
  EXPECT_EQ(zoom_->YPixelsIntegerEdit->value(), 400);
  // Unlinked, the height stays; linking again takes the width from it.
  zoom_->SizeConstraintCheckBox->click();
  zoom_->XPixelsIntegerEdit->setValue(450);
  EXPECT_EQ(zoom_->YPixelsIntegerEdit->value(), 400);
  EXPECT_TRUE(SamePixels(Result(), Resized(original, 450, 400, ztWrapAround)));
  // The height of 400 is twice the original 200, so the width becomes 2 * 300 = 600 and the 450 is
  // dropped.
  zoom_->SizeConstraintCheckBox->click();
  EXPECT_EQ(zoom_->XPixelsIntegerEdit->value(), 600);

  Button(kToolOkTag)->click();
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_EQ(Source().Width(), 600);
  EXPECT_EQ(Source().Height(), 400);
  EXPECT_EQ(form_->UndoCount(), 1);
  // A single undo has to bring back both the old size and every pixel.
  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), original));
}

TEST_F(ZoomWindowTest, SmallPicturesAndCancel) {
  const TDIB original = Pattern(100, 30);
  Open(original);
  form_->ToolCommand(2000);
  // Two percent of 30 rows would be less than one pixel, so the floor of 2 pixels decides: 2 / 30
  // is 7 % rounded.
  EXPECT_EQ(zoom_->XPixelsIntegerEdit->minimum(), 2);
  EXPECT_EQ(zoom_->XPixelsIntegerEdit->maximum(), 2000);
  EXPECT_EQ(zoom_->XPercentIntegerEdit->minimum(), 2);
  EXPECT_EQ(zoom_->XPercentIntegerEdit->maximum(), 2000);
  EXPECT_EQ(zoom_->YPercentIntegerEdit->minimum(), 7);  // 2 pixels of 30
  // Typing beyond the limits keeps the boxes inside them.
  zoom_->XPixelsIntegerEdit->setValue(5000);
  EXPECT_EQ(zoom_->XPixelsIntegerEdit->value(), 2000);
  EXPECT_EQ(Result().Width(), 2000);
  EXPECT_EQ(Result().Height(), 600);
  // The preview is 2000 x 600 at this point, yet cancelling must leave neither a changed document
  // nor an undo step.
  QTest::keyClick(zoom_, Qt::Key_Escape);  // cancels
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_TRUE(SamePixels(Source(), original));
  EXPECT_EQ(form_->UndoCount(), 0);
}

// Qt requires a QApplication before the first widget is built, which the stock main of gtest does
// not create.
int main(int argc, char** argv) { return guitest::RunTesslyGuiTests(argc, argv); }
