// Merge, fade recent effect, add image and statistics through the real
// windows, offscreen: open, tool, controls, preview, OK, undo; the seam
// scores in the main window's status bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "../../gui_helpers.h"
#include "../test_pictures.h"
#include "../tool_window_fixture.h"
#include "shell/SourceForm.h"
#include "shell/widgets/ColorChoice.h"
#include "shell/widgets/NiceScrollBar.h"
#include "shell/widgets/QtDIB.h"
#include "tools/color/AddForm.h"
#include "tools/color/FadeAwayForm.h"
#include "tools/color/MergeForm.h"
#include "tools/color/StatisticsForm.h"
#include "tools/color/addimage.h"
#include "tools/color/merge.h"
#include "tools/seamless/fade.h"

using guitest::CloseWhenModal;
using guitest::WhenModal;
using test_pictures::Copy;
using test_pictures::Filled;

class CompositionTest : public TToolWindowTest {
 protected:
  void SetUp() override {
    TToolWindowTest::SetUp();
    add_ = qobject_cast<TAddForm*>(frame_->Tool(toolAddImage));
    merge_ = qobject_cast<TMergeForm*>(frame_->Tool(toolMerge));
    fadeAway_ = qobject_cast<TFadeAwayForm*>(frame_->Tool(toolFadeRecent));
    ASSERT_TRUE(add_ && merge_ && fadeAway_);
  }
  // Each picture in a file of its own, so a second one opens a new document.
  void Open(const TDIB& picture) {
    TToolWindowTest::Open(picture, QStringLiteral("picture%1.bmp").arg(++files_));
  }

  TAddForm* add_ = nullptr;
  TMergeForm* merge_ = nullptr;
  TFadeAwayForm* fadeAway_ = nullptr;
  int files_ = 0;
};

TEST_F(CompositionTest, AddImageRoad) {
  const TDIB original = Pattern(64, 48);
  Open(original);
  // A leaf on a plain background, on the clipboard as another program puts it.
  const TDIB leaf = Filled(20, 16, [](int x, int y) {
    return (x - 10) * (x - 10) + (y - 8) * (y - 8) < 40 ? RGB(40, 200, 60) : RGB(250, 250, 250);
  });
  QApplication::clipboard()->setImage(ToQImage(leaf));
  form_->ToolCommand(3000);
  ASSERT_EQ(frame_->ActiveTool(), toolAddImage);
  EXPECT_EQ(add_->windowTitle(), "Add image");
  EXPECT_TRUE(add_->PasteButton->isEnabled());
  EXPECT_TRUE(SamePixels(Result(), original));  // nothing loaded yet

  add_->CopiesNiceScrollBar->SetPosition(5);
  add_->PasteButton->click();
  EXPECT_TRUE(SamePixels(add_->AddImage(), leaf));
  // The key colour is the background (the bottom-left pixel): only the leaf
  // shows, once, at the corner.
  EXPECT_EQ(add_->InvColorChoice->Color(), RGB(250, 250, 250));
  EXPECT_EQ(add_->CopiesNiceScrollBar->Position(), 1);
  EXPECT_EQ(add_->Params().Positions[0], (TPoint{0, 0}));
  TDIB expected;
  ComputeAddImage(original, leaf, add_->Params(), expected);
  EXPECT_TRUE(SamePixels(Result(), expected));
  EXPECT_EQ(Result().GetPixel(10, 8), RGB(40, 200, 60));
  EXPECT_EQ(Result().GetPixel(0, 0), original.GetPixel(0, 0));
  EXPECT_EQ(form_->StatusText(0), "64 x 48 (100%)");
  EXPECT_EQ(frame_->ImageWindow()->InImage()->Picture().size(), QSize(20, 16));

  // Dragging the copy in the view moves it; it continues at the far edges.
  ASSERT_TRUE(form_->ViewScroll);
  int dx = 0, dy = 0;
  form_->ViewScroll(dx, dy, 0, 10, 8);
  EXPECT_EQ(add_->SelectedCopy(), 0);
  EXPECT_EQ(add_->StatusText(), "Position #1: (0 / 0) - (19 / 15)");
  dx = 5, dy = 3;  // the pointer moved left and up
  form_->ViewScroll(dx, dy, 1, 5, 5);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  EXPECT_EQ(add_->StatusText(), "Position #1: (59 / 45) - (14 / 12)");
  EXPECT_EQ(Result().GetPixel(5, 5), RGB(40, 200, 60));  // the leaf's centre, wrapped
  form_->ViewScroll(dx, dy, 2, 5, 5);
  EXPECT_EQ(add_->StatusText(), "Size: 20 x 16");
  // Pressing beside every copy drags all of them.
  form_->ViewScroll(dx, dy, 0, 40, 30);
  EXPECT_EQ(add_->SelectedCopy(), -1);
  dx = -2, dy = 0;
  form_->ViewScroll(dx, dy, 1, 42, 30);
  EXPECT_EQ(add_->Params().Offset, (TPoint{2, 0}));
  EXPECT_EQ(Result().GetPixel(7, 5), RGB(40, 200, 60));

  // Picking the key colour in the Image window: the leaf becomes the key.
  TSourceImage* thumb = frame_->ImageWindow()->InImage();
  thumb->resize(84, 68);  // 80 x 64 drawn: 4 thumbnail pixels per add pixel
  const QRect r = thumb->ImageRect();
  add_->SourcePointer(0, r.topLeft() + QPoint(41, 33), r);
  EXPECT_EQ(add_->InvColorChoice->Color(), RGB(40, 200, 60));
  ComputeAddImage(original, leaf, add_->Params(), expected);
  EXPECT_TRUE(SamePixels(Result(), expected));
  EXPECT_EQ(Result().GetPixel(0, 0), RGB(250, 250, 250));  // the wrapped copy's background

  // Randomize and more copies; sort buttons form one group that can be empty.
  add_->CopiesNiceScrollBar->SetPosition(20);
  add_->DiceNiceButton->click();
  EXPECT_EQ(add_->Params().Positions[0], (TPoint{-5 + 64, -3 + 48}));
  add_->DownSpeedButton->click();
  EXPECT_FALSE(add_->UpSpeedButton->isChecked());
  EXPECT_EQ(add_->Params().Sort, TAddSort::Down);
  add_->DownSpeedButton->click();
  EXPECT_EQ(add_->Params().Sort, TAddSort::None);
  ComputeAddImage(original, leaf, add_->Params(), expected);
  EXPECT_TRUE(SamePixels(Result(), expected));

  // OK: one undo step holding the preview.
  const TDIB preview = Copy(Result());
  Button(add_, kToolOkTag)->click();
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_FALSE(form_->ViewScroll);
  EXPECT_EQ(form_->UndoCount(), 1);
  EXPECT_TRUE(SamePixels(Source(), preview));
  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), original));

  // Nothing on the clipboard: Paste is disabled. A picture that cannot be
  // read: a message, and the add image stays.
  form_->ToolCommand(3000);
  QApplication::clipboard()->clear();
  EXPECT_FALSE(add_->PasteButton->isEnabled());
  auto* broken = new QMimeData;
  broken->setData(kClipboardBmpMime, QByteArray("BM\x10\0\0\0garbage", 15));
  QApplication::clipboard()->setMimeData(broken);
  ASSERT_TRUE(add_->PasteButton->isEnabled());
  QString seen;
  CloseWhenModal(&seen);
  add_->PasteButton->click();
  EXPECT_TRUE(seen.contains("Clipboard is empty!")) << seen.toStdString();
  EXPECT_TRUE(SamePixels(add_->AddImage(), leaf));
}

TEST_F(CompositionTest, MergeRoad) {
  const TDIB original = Pattern(40, 30);
  Open(original);
  form_->ToolCommand(10000);
  ASSERT_EQ(frame_->ActiveTool(), toolMerge);
  EXPECT_EQ(merge_->windowTitle(), "Merge image");
  EXPECT_EQ(merge_->ModeComboBox->count(), 26);
  EXPECT_EQ(merge_->ModeComboBox->currentText(), "Interpolation");
  EXPECT_TRUE(SamePixels(Result(), original));  // nothing loaded yet

  const TDIB second = Filled(16, 12, [](int x, int y) { return RGB(x * 15, 255 - y * 20, 90); });
  merge_->SetMergeImage(second);
  TDIB expected;
  ComputeMerge(original, second, MergeParams(), expected);
  EXPECT_TRUE(SamePixels(Result(), expected));

  // The link: moving one iteration slider moves the other; unlinked they part.
  merge_->XRepeatNiceScrollBar->SetPosition(3);
  EXPECT_EQ(merge_->YRepeatNiceScrollBar->Position(), 3);
  merge_->XRepeatNiceScrollBar->SetPosition(5);
  EXPECT_EQ(merge_->YRepeatNiceScrollBar->Position(), 5);
  merge_->IterationsConstraintCheckBox->click();
  merge_->YRepeatNiceScrollBar->SetPosition(2);
  EXPECT_EQ(merge_->XRepeatNiceScrollBar->Position(), 5);
  merge_->ModeComboBox->setCurrentIndex(5);  // "Difference"
  merge_->TransNiceScrollBar->SetPosition(25);
  MergeParams p;
  p.Mode = 5, p.Transparence = 25, p.XRepeat = 5, p.YRepeat = 2;
  ComputeMerge(original, second, p, expected);
  EXPECT_TRUE(SamePixels(Result(), expected));
  // Linking again: the vertical count follows, and so does the preview.
  merge_->IterationsConstraintCheckBox->click();
  EXPECT_EQ(merge_->YRepeatNiceScrollBar->Position(), 5);
  p.YRepeat = 5;
  ComputeMerge(original, second, p, expected);
  EXPECT_TRUE(SamePixels(Result(), expected));

  // A pasted picture replaces the opened one.
  const TDIB pasted = Filled(8, 8, [](int, int) { return RGB(10, 20, 30); });
  QApplication::clipboard()->setImage(ToQImage(pasted));
  merge_->PasteButton->click();
  EXPECT_TRUE(SamePixels(merge_->MergeImage(), pasted));
  ComputeMerge(original, pasted, p, expected);
  EXPECT_TRUE(SamePixels(Result(), expected));

  Button(merge_, kToolOkTag)->click();
  EXPECT_EQ(form_->UndoCount(), 1);
  EXPECT_TRUE(SamePixels(Source(), expected));
  // The merge picture and the settings stay for the next use.
  form_->ToolCommand(10000);
  EXPECT_EQ(merge_->ModeComboBox->currentIndex(), 5);
  ComputeMerge(expected, pasted, p, expected);
  EXPECT_TRUE(SamePixels(Result(), expected));
  // Escape cancels.
  QTest::keyClick(merge_, Qt::Key_Escape);
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_EQ(form_->UndoCount(), 1);
}

TEST_F(CompositionTest, FadeRecentRoad) {
  const TDIB original = Pattern(30, 20);
  Open(original);
  QAction* fadeAction = form_->FindAction("&Edit/&Fade...");
  ASSERT_TRUE(fadeAction);
  form_->UpdateActions();
  EXPECT_FALSE(fadeAction->isEnabled());  // nothing to fade back to
  form_->AdjustCommand(0);                // invert
  const TDIB inverted = Copy(Source());
  form_->UpdateActions();
  ASSERT_TRUE(fadeAction->isEnabled());
  fadeAction->trigger();
  ASSERT_EQ(frame_->ActiveTool(), toolFadeRecent);
  EXPECT_EQ(fadeAway_->windowTitle(), "Fade recent effect");
  TDIB expected;
  ASSERT_TRUE(ComputeFadeRecent(inverted, original, 50, expected));
  EXPECT_TRUE(SamePixels(Result(), expected));
  fadeAway_->TransparenceNiceScrollBar->SetPosition(100);
  EXPECT_TRUE(SamePixels(Result(), original));
  fadeAway_->TransparenceNiceScrollBar->SetPosition(0);
  EXPECT_TRUE(SamePixels(Result(), inverted));
  fadeAway_->TransparenceNiceScrollBar->SetPosition(20);
  ASSERT_TRUE(ComputeFadeRecent(inverted, original, 20, expected));
  Button(fadeAway_, kToolOkTag)->click();
  EXPECT_EQ(form_->UndoCount(), 2);
  EXPECT_TRUE(SamePixels(Source(), expected));
  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), inverted));

  // A step that changed the size leaves nothing to fade.
  form_->GeometryCommand(2);  // a quarter turn of the 30 x 20 picture
  form_->UpdateActions();
  EXPECT_FALSE(fadeAction->isEnabled());
  form_->ToolCommand(9000);
  EXPECT_EQ(frame_->ActiveTool(), -1);
}

TEST_F(CompositionTest, StatisticsOfTheShownPicture) {
  const TDIB red = Filled(12, 10, [](int, int) { return RGB(255, 0, 0); });
  Open(red);
  QAction* action = form_->FindAction("&View/&Statistics...");
  ASSERT_TRUE(action);
  form_->UpdateActions();
  ASSERT_TRUE(action->isEnabled());
  TStatisticsForm* statistics = nullptr;
  QString seen;
  WhenModal([&](QWidget* w) {
    statistics = qobject_cast<TStatisticsForm*>(w);
    if (!statistics) {
      w->close();
      return;
    }
    seen = statistics->HTMLCodeEdit->text() + "|" + statistics->SeamlessLabel->text();
    statistics->OKButton->click();
  });
  action->trigger();
  ASSERT_TRUE(statistics);
  EXPECT_EQ(seen, "bgcolor=\"#FF0000\"|image is seamless\n(100% horiz. / 100% vert.)");
  EXPECT_EQ(statistics->windowTitle(), "Statistics");

  // The histogram of all channels: zeros of green and blue are the largest
  // bin, red's 255 half of it. Switching the channel repaints only.
  QImage bars = statistics->StatPaintBox->grab().toImage();
  const QColor face = statistics->StatPaintBox->palette().color(QPalette::Button);
  EXPECT_EQ(QColor(bars.pixel(0, 0)), Qt::black);
  EXPECT_EQ(QColor(bars.pixel(255, 49)), face);
  EXPECT_EQ(QColor(bars.pixel(255, 50)), Qt::black);
  EXPECT_EQ(QColor(bars.pixel(255, 100)), Qt::black);
  EXPECT_EQ(QColor(bars.pixel(128, 103)), QColor(128, 128, 128));
  EXPECT_EQ(QColor(bars.pixel(7, 99)), face);
  statistics->ChannelComboBox->setCurrentIndex(2);  // green: all at 0, half the largest
  bars = statistics->StatPaintBox->grab().toImage();
  EXPECT_EQ(QColor(bars.pixel(0, 49)), face);
  EXPECT_EQ(QColor(bars.pixel(0, 50)), Qt::black);
  EXPECT_EQ(QColor(bars.pixel(255, 99)), face);

  // An open tool's preview is what gets measured.
  form_->ToolCommand(10000);
  merge_->SetMergeImage(Filled(4, 4, [](int, int) { return RGB(0, 0, 255); }));
  merge_->ModeComboBox->setCurrentIndex(0);
  statistics->Measure(Result());
  EXPECT_EQ(statistics->HTMLCodeEdit->text(), "bgcolor=\"#0000FF\"");
  EXPECT_EQ(statistics->ChannelComboBox->currentIndex(), 2);
}

TEST_F(CompositionTest, SeamScoresFollowEdits) {
  // A diagonal ramp: its far edges do not meet.
  Open(Filled(60, 40, [](int x, int y) { return RGB(x * 4, y * 6, 100); }));
  EXPECT_TRUE(form_->StatusText(3).startsWith("Not seamless (")) << form_->StatusText(3).toStdString();
  form_->ToolCommand(0);  // the fade tool's preview tiles
  EXPECT_TRUE(form_->StatusText(3).startsWith("Seamless (")) << form_->StatusText(3).toStdString();
  Button(frame_->Tool(toolFade), kToolCancelTag)->click();
  EXPECT_TRUE(form_->StatusText(3).startsWith("Not seamless ("));
  Open(Filled(8, 8, [](int, int) { return RGB(1, 2, 3); }));
  EXPECT_EQ(form_->StatusText(3), "Seamless (100% / 100%)");
}

int main(int argc, char** argv) { return guitest::RunTesslyGuiTests(argc, argv); }
