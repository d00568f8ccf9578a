// The filter window through the real windows, offscreen: the Filter menu's
// eight entries, blur and motion previews equal to the core, transparence,
// "Wrap around", OK and undo, and the settings pair.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "../tool_window_fixture.h"
#include "image/files.h"
#include "image/userimage.h"
#include "shell/MainForm.h"
#include "shell/SmartToolForm.h"
#include "shell/core/settings.h"
#include "shell/widgets/NiceScrollBar.h"
#include "tools/filters/BlurPagesForm.h"
#include "tools/filters/FilterForm.h"
#include "tools/filters/blurparams.h"

namespace {

TDIB Blurred(const TDIB& s, bool wrap, TBlurSettings b) {
  TDIB r;
  MixTransparence(r, s, ComputeBlurPage(s, r, wrap, b));
  return r;
}

}  // namespace

class FilterWindowTest : public TToolWindowTest {
 protected:
  void Start() override {
    TToolWindowTest::Start();
    filter_ = qobject_cast<TFilterAForm*>(frame_->Tool(toolFilter));
    ASSERT_TRUE(filter_);
    blur_ = dynamic_cast<TBlurPage*>(filter_->Page(0));
    motion_ = dynamic_cast<TMotionPage*>(filter_->Page(2));
    ASSERT_TRUE(blur_ && motion_);
  }
  QPushButton* Button(int tag) { return TToolWindowTest::Button(filter_, tag); }

  TFilterAForm* filter_ = nullptr;
  TBlurPage* blur_ = nullptr;
  TMotionPage* motion_ = nullptr;
};

TEST_F(FilterWindowTest, BlurRoadFromMenuToUndo) {
  const TDIB original = Pattern(64, 48);
  Open(original);
  QAction* entry = form_->FindAction(QStringLiteral("Fil&ter/&Blur..."));
  ASSERT_TRUE(entry);
  form_->UpdateActions();
  ASSERT_TRUE(entry->isEnabled());
  entry->trigger();
  ASSERT_EQ(frame_->ActiveTool(), toolFilter);
  EXPECT_TRUE(filter_->isVisible());
  EXPECT_EQ(filter_->windowTitle(), "Filter");
  EXPECT_EQ(filter_->Notebook->currentWidget(), blur_);
  EXPECT_TRUE(filter_->LoopCheckBox->isChecked());
  EXPECT_EQ(blur_->BlurNiceScrollBar->CaptionText(), "Radius: 20 pixels");
  EXPECT_TRUE(SamePixels(Result(), Blurred(original, true, {20, 0})));

  // A fast preview follows the slider; transparence mixes the source back.
  // Each step counts the last preview as fast, whatever the machine's load.
  frame_->LastPreviewDuration = 0;
  blur_->BlurNiceScrollBar->SetPosition(55);
  EXPECT_TRUE(SamePixels(Result(), Blurred(original, true, {55, 0})));
  frame_->LastPreviewDuration = 0;
  blur_->BlurTransNiceScrollBar->SetPosition(40);
  EXPECT_TRUE(SamePixels(Result(), Blurred(original, true, {55, 40})));
  frame_->LastPreviewDuration = 0;
  blur_->BlurTransNiceScrollBar->SetPosition(100);
  EXPECT_TRUE(SamePixels(Result(), original));
  frame_->LastPreviewDuration = 0;
  blur_->BlurTransNiceScrollBar->SetPosition(0);
  // "Wrap around" recomputes at once, with the edges repeated.
  filter_->LoopCheckBox->click();
  EXPECT_TRUE(SamePixels(Result(), Blurred(original, false, {55, 0})));
  EXPECT_FALSE(settings_->Filter.WrapMode);
  EXPECT_TRUE(SamePixels(Source(), original));

  // OK: one undo step holding the preview.
  const TDIB preview = Result();
  Button(kToolOkTag)->click();
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_EQ(form_->UndoCount(), 1);
  EXPECT_TRUE(SamePixels(Source(), preview));
  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), original));
}

// The radius slider of the open window, by hand: Right, the wheel turned
// away and a typed value raise it, and the preview follows each.
TEST_F(FilterWindowTest, BlurRadiusByKeysWheelAndTyping) {
  const TDIB original = Pattern(40, 30);
  Open(original);
  form_->ToolCommand(6001);
  TNiceScrollBar* radius = blur_->BlurNiceScrollBar;
  radius->SetPosition(15);
  radius->setFocus();
  QTest::keyClick(radius, Qt::Key_Right);
  EXPECT_EQ(radius->Position(), 20);
  const QPointF at = QRectF(radius->rect()).center();
  QWheelEvent up(at, radius->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(radius, &up);
  EXPECT_EQ(radius->Position(), 25);
  EXPECT_TRUE(SamePixels(Result(), Blurred(original, true, {25, 0})));
  QTest::mouseClick(radius, Qt::LeftButton, Qt::NoModifier, radius->ValueRect().center());
  ASSERT_TRUE(radius->Editor()->isVisible());
  QTest::keyClicks(radius->Editor(), QStringLiteral("1000"));
  QTest::keyClick(radius->Editor(), Qt::Key_Return);
  EXPECT_EQ(radius->CaptionText(), "Radius: 300 pixels");
  EXPECT_TRUE(SamePixels(Result(), Blurred(original, true, {300, 0})));
  EXPECT_EQ(frame_->ActiveTool(), toolFilter) << "Enter in the editor is no OK";
}

TEST_F(FilterWindowTest, EveryMenuEntryOpensItsPage) {
  const TDIB original = Pattern(40, 30);
  Open(original);
  form_->UpdateActions();
  const char* entries[] = {"&Blur...",   "&Motion...", "&Wave 2D...", "W&ave 3D...",
                           "&Relief...", "B&ump...",   "M&osaic...",  "S&pherize..."};
  for (int i = 0; i < kFilterCount; ++i) {
    QAction* a = form_->FindAction(QStringLiteral("Fil&ter/") + QString::fromUtf8(entries[i]));
    ASSERT_TRUE(a) << i;
    EXPECT_TRUE(a->isEnabled()) << i;
    EXPECT_EQ(a->data().toInt(), 6001 + i);
    a->trigger();
    EXPECT_EQ(frame_->ActiveTool(), toolFilter);
    EXPECT_EQ(filter_->FilterIndex(), i);
    EXPECT_EQ(filter_->SubCommand(), i + 1);
    EXPECT_EQ(filter_->Notebook->currentIndex(), FilterPageTable[size_t(i)]);
    EXPECT_EQ(filter_->FilterComboBox->currentText(), QString::fromUtf8(kFilterNames[size_t(i)]));
    EXPECT_EQ(settings_->Filter.FilterType, i);
    // Every page previews its filter at its defaults.
    EXPECT_FALSE(SamePixels(Result(), Source())) << i;
    Button(kToolCancelTag)->click();
  }
  EXPECT_EQ(form_->UndoCount(), 0);
}

TEST_F(FilterWindowTest, MotionPageAndTheListSwitchingPages) {
  const TDIB original = Pattern(50, 40);
  Open(original);
  form_->ToolCommand(6001);
  filter_->FilterComboBox->setCurrentIndex(1);  // "Motion": its page, computed at once
  EXPECT_EQ(filter_->Notebook->currentWidget(), motion_);
  TDIB expected;
  ComputeMotionPage(original, expected, true, TMotionSettings{});
  EXPECT_TRUE(SamePixels(Result(), expected));
  // A discrete choice recomputes at once; a slider after a slow preview
  // waits for the end of the drag.
  motion_->MotionTypeComboBox->setCurrentIndex(2);
  ComputeMotionPage(original, expected, true, TMotionSettings{100, 0, 0, 0, 2});
  EXPECT_TRUE(SamePixels(Result(), expected));
  frame_->LastPreviewDuration = TSmartToolFrame::LivePreviewLimit + 1;
  motion_->MotionDirectionNiceScrollBar->SetPosition(30);
  EXPECT_TRUE(SamePixels(Result(), expected));
  emit motion_->MotionDirectionNiceScrollBar->Scroll(scPosition);
  ComputeMotionPage(original, expected, true, TMotionSettings{100, 0, 30, 0, 2});
  EXPECT_TRUE(SamePixels(Result(), expected));
  // Escape cancels.
  QTest::keyClick(filter_, Qt::Key_Escape);
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_TRUE(SamePixels(Source(), original));
  EXPECT_EQ(form_->UndoCount(), 0);
}

TEST_F(FilterWindowTest, TheChoiceAndEdgeHandlingComeBackFromTheSettings) {
  Stop();
  settings_->Filter.FilterType = 1;
  settings_->Filter.WrapMode = false;
  Start();
  EXPECT_EQ(filter_->FilterIndex(), 1);
  EXPECT_EQ(filter_->Notebook->currentWidget(), motion_);
  EXPECT_FALSE(filter_->LoopCheckBox->isChecked());
  Stop();
  settings_->Filter.FilterType = 99;  // damaged settings fall back into the list
  Start();
  EXPECT_EQ(filter_->FilterIndex(), kFilterCount - 1);
}

int main(int argc, char** argv) { return guitest::RunTesslyGuiTests(argc, argv); }
