// The tool frame through the real windows, offscreen: the road of one edit
// (open, fade tool, slider, OK, Repeat, Cancel, switching tools, save), the
// live-preview rule, the Image window, shift edges and the crop window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "../gui_helpers.h"
#include "../tools/test_pictures.h"
#include "../tools/tool_window_fixture.h"
#include "image/files.h"
#include "image/userimage.h"
#include "shell/MainForm.h"
#include "shell/SmartToolForm.h"
#include "shell/SourceForm.h"
#include "shell/WallPaper.h"
#include "shell/core/settings.h"
#include "shell/core/toolsettings.h"
#include "shell/widgets/NiceScrollBar.h"
#include "tools/color/MergeForm.h"
#include "tools/color/RecolorForm.h"
#include "tools/seamless/CropForm.h"
#include "tools/seamless/FadeForm.h"
#include "tools/seamless/ScrollForm.h"
#include "tools/seamless/fade.h"
#include "tools/seamless/shift.h"

namespace {

using test_pictures::Copy;

TDIB Faded(const TDIB& source, FadeParams p, TRect crop = {}) {
  if (crop.IsEmpty()) crop = Rect(0, 0, source.Width(), source.Height());
  TDIB r;
  EXPECT_TRUE(ComputeFade(source, crop, p, r));
  return r;
}

}  // namespace

class ToolFrameTest : public TToolWindowTest {
 protected:
  void SetUp() override {
    TToolWindowTest::SetUp();
    fade_ = qobject_cast<TFadeForm*>(frame_->Tool(toolFade));
    shift_ = qobject_cast<TScrollForm*>(frame_->Tool(toolShiftEdges));
    ASSERT_TRUE(fade_ && shift_ && frame_->ImageWindow() && fade_->CropWindow());
    QDir::setCurrent(dir_.path());
  }
  static QPushButton* OkOf(QWidget* tool) { return Button(tool, kToolOkTag); }
  static QPushButton* CancelOf(QWidget* tool) { return Button(tool, kToolCancelTag); }

  TFadeForm* fade_ = nullptr;
  TScrollForm* shift_ = nullptr;
};

TEST_F(ToolFrameTest, RoadOfOneEdit) {
  const TDIB original = Pattern(41, 33);
  Open(original);
  ASSERT_EQ(form_->UndoCount(), 0);

  // The fade tool opens with its preview.
  form_->ToolCommand(0);
  ASSERT_EQ(frame_->ActiveTool(), toolFade);
  EXPECT_TRUE(fade_->isVisible());
  EXPECT_EQ(fade_->windowTitle(), "Tessly");
  EXPECT_TRUE(frame_->ImageWindow()->GrabButton()->isEnabled());
  EXPECT_TRUE(SamePixels(Result(), Faded(original, FadeParams())));
  EXPECT_TRUE(SamePixels(Source(), original));
  EXPECT_FALSE(fade_->StaticXNiceScrollBar->isEnabled());

  // Static area on, then a slider moved: the preview follows (fast tool).
  int peak = 0;
  QObject::connect(form_->findChild<QProgressBar*>(), &QProgressBar::valueChanged,
                   [&](int v) { peak = std::max(peak, v); });
  fade_->AreaCheckBox->click();
  EXPECT_TRUE(fade_->StaticXNiceScrollBar->isEnabled());
  fade_->StaticXNiceScrollBar->SetPosition(70);
  FadeParams p;
  p.StaticArea = true;
  p.FadeWidth = FadeBandFromPercent(70, 41);
  p.FadeHeight = FadeBandFromPercent(50, 33);
  const TDIB preview = Faded(original, p);
  EXPECT_TRUE(SamePixels(Result(), preview));
  EXPECT_EQ(fade_->StaticXNiceScrollBar->CaptionText(), "Static X: 70%");
  EXPECT_EQ(form_->StatusText(0).left(7),
            QStringLiteral("%1 x %2").arg(preview.Width()).arg(preview.Height()));
  EXPECT_TRUE(SamePixels(Source(), original));  // previews never touch the source
  // The bar showed the computation and emptied when it ended.
  EXPECT_EQ(peak, 100);
  EXPECT_EQ(form_->ProgressPosition(), 0);

  // OK: exactly one undo step, the preview is the picture.
  OkOf(fade_)->click();
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_FALSE(fade_->isVisible());
  EXPECT_EQ(form_->UndoCount(), 1);
  EXPECT_TRUE(SamePixels(Source(), preview));
  EXPECT_FALSE(frame_->ImageWindow()->GrabButton()->isEnabled());
  EXPECT_EQ(frame_->ImageWindow()->UndoButton()->text(), "Undo (1)");
  EXPECT_EQ(frame_->ImageWindow()->RedoButton()->text(), "Redo");
  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), original));
  form_->RedoCommand();
  EXPECT_TRUE(SamePixels(Source(), preview));

  // Repeat twice: two steps, each on the picture produced before.
  form_->ToolCommand(0);
  TDIB expected = Copy(Source());
  for (int i = 0; i < 2; ++i) {
    FadeParams q = fade_->Params();
    q.FadeWidth = FadeBandFromPercent(70, expected.Width());
    q.FadeHeight = FadeBandFromPercent(50, expected.Height());
    expected = Faded(expected, q);
    frame_->ImageWindow()->GrabButton()->click();
    EXPECT_EQ(form_->UndoCount(), 2 + i);
    EXPECT_TRUE(SamePixels(Source(), expected)) << "repeat " << i;
    EXPECT_EQ(frame_->ActiveTool(), toolFade);
  }

  // Cancel after several previews: document and history unchanged.
  const TDIB before = Copy(Source());
  const int undoBefore = form_->UndoCount();
  for (int pos : {10, 90, 33, 64}) fade_->StaticXNiceScrollBar->SetPosition(pos);
  fade_->XMirrorCheckBox->click();
  EXPECT_FALSE(SamePixels(Result(), before));
  CancelOf(fade_)->click();
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_EQ(form_->UndoCount(), undoBefore);
  EXPECT_TRUE(SamePixels(Source(), before));
  EXPECT_TRUE(Result().SharesWith(Source()));
  fade_->XMirrorCheckBox->click();

  // Switching tools commits the previous preview as one undo step.
  form_->ToolCommand(0);
  fade_->StaticXNiceScrollBar->SetPosition(40);
  const TDIB switched = Copy(Result());
  const bool borderLines = form_->View()->BorderLines();
  form_->ToolCommand(4000);
  EXPECT_EQ(frame_->ActiveTool(), toolShiftEdges);
  EXPECT_FALSE(fade_->isVisible());
  EXPECT_TRUE(shift_->isVisible());
  EXPECT_EQ(form_->UndoCount(), undoBefore + 1);
  EXPECT_TRUE(SamePixels(Source(), switched));
  EXPECT_TRUE(form_->View()->BorderLines());  // switched on while shifting
  // Opening the open tool again adds no step.
  form_->ToolCommand(4000);
  EXPECT_EQ(form_->UndoCount(), undoBefore + 1);
  shift_->close();  // closing counts as Cancel
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_EQ(form_->View()->BorderLines(), borderLines);
  EXPECT_EQ(form_->UndoCount(), undoBefore + 1);

  // Save, and the file holds the picture.
  const QString out = dir_.filePath("saved.bmp");
  ASSERT_TRUE(form_->SaveAs(out));
  EXPECT_FALSE(form_->CurrentDocument()->Modified);
  TDIB back;
  ASSERT_TRUE(LoadPicture(out.toStdString(), back));
  EXPECT_TRUE(SamePixels(back, Source()));
}

// Slow previews wait for the end of an action; fast ones follow every change.
TEST_F(ToolFrameTest, LivePreviewRule) {
  const TDIB original = Pattern(30, 20);
  Open(original);
  form_->ToolCommand(0);
  fade_->AreaCheckBox->click();
  auto expectFor = [&](int pos) {
    FadeParams p;
    p.StaticArea = true;
    p.FadeWidth = FadeBandFromPercent(pos, 30);
    p.FadeHeight = FadeBandFromPercent(50, 20);
    return Faded(original, p);
  };
  TNiceScrollBar* bar = fade_->StaticXNiceScrollBar;

  frame_->LastPreviewDuration = 250;  // the last preview was slow
  const TDIB shown = Copy(Result());
  bar->SetPosition(80);
  EXPECT_TRUE(SamePixels(Result(), shown)) << "a change while slow must not recompute";
  emit bar->Scroll(scTrack);
  EXPECT_TRUE(SamePixels(Result(), shown)) << "dragging must not recompute";
  emit bar->Scroll(scPosition);  // thumb released
  EXPECT_TRUE(SamePixels(Result(), expectFor(80)));
  EXPECT_LE(frame_->LastPreviewDuration, TSmartToolFrame::LivePreviewLimit);

  frame_->LastPreviewDuration = 150;  // fast: every change recomputes
  bar->SetPosition(20);
  EXPECT_TRUE(SamePixels(Result(), expectFor(20)));
  emit bar->Scroll(scPosition);  // fast tools ignore scroll events
  EXPECT_TRUE(SamePixels(Result(), expectFor(20)));

  // A line step with the Right key when slow: Change, then Scroll(1).
  frame_->LastPreviewDuration = 250;
  QTest::keyClick(bar, Qt::Key_Right);
  EXPECT_EQ(bar->Position(), 21);
  EXPECT_TRUE(SamePixels(Result(), expectFor(21)));
}

// The tool-settings facility exists but no tool has a settings object.
TEST_F(ToolFrameTest, ToolSettingsWithoutSettingsObjects) {
  Open(Pattern(20, 20));
  form_->ToolCommand(0);
  EXPECT_FALSE(frame_->CanSaveToolSettings());
  QString seen;
  guitest::CloseWhenModal(&seen);
  frame_->OpenToolSettings({QStringLiteral("a.tsx"), QStringLiteral("b.tsx")});
  EXPECT_TRUE(seen.contains("Opening multiple effects is not supported yet.")) << seen.toStdString();
  const QString file = dir_.filePath("fade.tsx");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(ToolSettingsHeaderBytes(0, "Fade") + "LOVE"));
  }
  guitest::CloseWhenModal(&seen);
  frame_->OpenToolSettings({file});
  EXPECT_TRUE(seen.contains("This effect file is not compatible to this version of Tessly."))
      << seen.toStdString();
}

TEST_F(ToolFrameTest, NoDocumentNoTool) {
  form_->ToolCommand(0);
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_FALSE(fade_->isVisible());
}

TEST_F(ToolFrameTest, ToolWindowsShareOnePosition) {
  Open(Pattern(20, 20));
  // The first tool window clears the Image window as it stands then, not
  // where it stood when the windows were made.
  TSourceForm* image = frame_->ImageWindow();
  image->show();
  image->setGeometry(image->geometry().translated(15, 40));
  form_->ToolCommand(0);
  EXPECT_FALSE(fade_->frameGeometry().intersects(image->frameGeometry()));
  frame_->OkCancel(kToolCancelTag);
  form_->ToolCommand(0);
  fade_->move(fade_->pos() + QPoint(37, 21));
  const QPoint where = fade_->pos();
  form_->ToolCommand(4000);
  EXPECT_EQ(shift_->pos(), where);
  frame_->OkCancel(kToolCancelTag);
}

// Wherever the shared position points, a tool window opens covering
// neither the Image window nor the other windows of the frame.
TEST_F(ToolFrameTest, ToolWindowsOpenClearOfTheOthers) {
  Open(Pattern(300, 200));
  TSourceForm* image = frame_->ImageWindow();
  image->show();
  auto clear = [](QWidget* a, QWidget* b) { return !a->frameGeometry().intersects(b->frameGeometry()); };
  // Over the Image window's buttons, as the start-up position used to be.
  frame_->ToolPosition = image->frameGeometry().bottomLeft() - QPoint(0, 30);
  for (int tag : {0, 4000}) {
    form_->ToolCommand(tag);
    QWidget* tool = frame_->Active();
    EXPECT_TRUE(clear(tool, image)) << tag;
    EXPECT_LE(std::abs(tool->y() - (image->frameGeometry().bottom() + 1)), 1) << tag;  // moved just below
  }
  form_->ToolCommand(0);
  fade_->CropButton->click();
  ASSERT_TRUE(fade_->CropWindow()->isVisible());
  EXPECT_TRUE(clear(fade_->CropWindow(), image));
  EXPECT_TRUE(clear(fade_->CropWindow(), fade_));
  frame_->OkCancel(kToolCancelTag);
}

// Escape in a tool window is Cancel: the window goes, the picture stays.
TEST_F(ToolFrameTest, EscapeCancelsATool) {
  const TDIB original = Pattern(40, 30);
  Open(original);
  for (int tag : {0, 4000}) {
    form_->ToolCommand(tag);
    QWidget* tool = frame_->Active();
    ASSERT_TRUE(tool && tool->isVisible());
    QTest::keyClick(tool, Qt::Key_Escape);
    EXPECT_FALSE(tool->isVisible()) << tag;
    EXPECT_EQ(frame_->ActiveTool(), -1) << tag;
    EXPECT_EQ(form_->UndoCount(), 0) << tag;
    EXPECT_TRUE(SamePixels(Result(), original)) << tag;
  }
}

TEST_F(ToolFrameTest, ImageWindow) {
  Open(Pattern(64, 48));
  TSourceForm* image = frame_->ImageWindow();
  image->show();
  EXPECT_EQ(image->windowTitle(), "Image");
  EXPECT_EQ(image->StatusText(), "64 x 48");
  EXPECT_EQ(image->InImage()->Picture().size(), QSize(64, 48));
  const int height = image->height();
  image->close();
  EXPECT_TRUE(image->isVisible());
  EXPECT_LT(image->height(), height);
  image->close();
  EXPECT_EQ(image->height(), height);

  // Pointing into the thumbnail sets the static area (right half mirrors).
  form_->ToolCommand(0);
  const QRect r(10, 10, 64, 48);  // drawn one to one
  fade_->SetStaticFromPoint(QPoint(10 + 48, 10 + 12), r);
  EXPECT_TRUE(fade_->AreaCheckBox->isChecked());
  EXPECT_EQ(fade_->FadeWidth(), 16);
  EXPECT_EQ(fade_->FadeHeight(), 12);
  EXPECT_EQ(fade_->StaticXNiceScrollBar->Position(), (64 - 32) * 100 / 64);
  fade_->SetStaticFromPoint(QPoint(10 + 16, 10 + 36), r);
  EXPECT_EQ(fade_->FadeWidth(), 16);
  EXPECT_EQ(fade_->FadeHeight(), 12);
  FadeParams p = fade_->Params();
  EXPECT_TRUE(SamePixels(Result(), Faded(Source(), p)));

  // Both fades off: static area disabled, the result is the crop.
  fade_->XFadeCheckBox->click();
  fade_->YFadeCheckBox->click();
  EXPECT_FALSE(fade_->AreaCheckBox->isEnabled());
  EXPECT_FALSE(fade_->StaticXNiceScrollBar->isEnabled());
  EXPECT_TRUE(SamePixels(Result(), Source()));
  fade_->XFadeCheckBox->click();
  fade_->YFadeCheckBox->click();
}

TEST_F(ToolFrameTest, ShiftEdges) {
  const TDIB original = Pattern(101, 64);
  Open(original);
  form_->ToolCommand(4000);
  EXPECT_EQ(shift_->windowTitle(), "Shift edges");
  shift_->XNiceScrollBar->SetPosition(50);
  EXPECT_EQ(shift_->ShiftX, 50);
  EXPECT_EQ(Result().GetPixel(0, 3), original.GetPixel(50, 3));
  EXPECT_EQ(Result().GetPixel(51, 3), original.GetPixel(0, 3));
  EXPECT_EQ(shift_->StatusText(), "Edge: 50 / 0");
  // Dragging the view 10 pixels down: previous - current = -10.
  int dx = 0, dy = -10;
  ASSERT_TRUE(form_->ViewScroll);
  form_->ViewScroll(dx, dy, 1, 0, 0);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);  // consumed
  EXPECT_EQ(shift_->ShiftY, 54);
  EXPECT_EQ(shift_->YNiceScrollBar->Position(), 84);
  TDIB expect;
  ShiftImage(original, 50, 54, expect);
  EXPECT_TRUE(SamePixels(Result(), expect));
  OkOf(shift_)->click();
  EXPECT_TRUE(SamePixels(Source(), expect));
  EXPECT_FALSE(form_->ViewScroll);
  // After the source changed the shifts are 0 again.
  EXPECT_EQ(shift_->ShiftX, 0);
  EXPECT_EQ(shift_->XNiceScrollBar->Position(), 0);
}

TEST_F(ToolFrameTest, CropWindow) {
  const TDIB original = Pattern(256, 256);
  Open(original);
  form_->ToolCommand(0);
  fade_->CropButton->click();
  TCropForm* crop = fade_->CropWindow();
  ASSERT_TRUE(crop->isVisible());
  EXPECT_EQ(crop->windowTitle(), "Crop image");
  EXPECT_EQ(crop->StatusText(0), "256 x 256");
  EXPECT_EQ(crop->StatusText(1), "(0 / 0) - (255 / 255)");
  // Both status texts whole, also at the window's smallest.
  crop->resize(crop->minimumSize());
  QApplication::processEvents();
  for (QLabel* l : crop->findChild<QStatusBar*>()->findChildren<QLabel*>())
    EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text()))
        << l->text().toStdString();
  // Grab the top-left corner and drag it.
  crop->PointerPress(QPoint(1, 2), Qt::LeftButton);
  EXPECT_EQ(crop->GrabbedHandle(), 0);
  crop->PointerMove(QPoint(41, 32));
  crop->PointerRelease(Qt::LeftButton);
  EXPECT_EQ(fade_->CropRect, Rect(40, 30, 256, 256));
  EXPECT_EQ(crop->StatusText(1), "(40 / 30) - (255 / 255)");
  EXPECT_TRUE(SamePixels(Result(), Faded(original, fade_->Params(), Rect(40, 30, 256, 256))));
  EXPECT_EQ(frame_->ImageWindow()->InImage()->Picture().size(), QSize(216, 226));
  // Uncrop: the whole image again, the crop window hidden.
  fade_->UncropButton->click();
  EXPECT_FALSE(crop->isVisible());
  EXPECT_EQ(fade_->CropRect, Rect(0, 0, 256, 256));
  // A 2 x 2 crop is refused: the previous result stays.
  fade_->CropButton->click();
  const TDIB shown = Copy(Result());
  fade_->CropRect = Rect(10, 10, 12, 12);
  fade_->Calculate();
  EXPECT_TRUE(SamePixels(Result(), shown));
  CancelOf(fade_)->click();
  EXPECT_FALSE(crop->isVisible());
}

// Enter is OK and Escape Cancel in a tool window, also once a dialog of the
// tool (Merge's "Open file") has closed: the keys come back to the tool.
TEST_F(ToolFrameTest, EnterAndEscapeAnswerTheToolAlsoAfterItsDialog) {
  Open(Pattern(24, 16));
  form_->ToolCommand(0);
  QTest::keyClick(fade_, Qt::Key_Return);
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_EQ(form_->UndoCount(), 1);
  form_->ToolCommand(0);
  QTest::keyClick(fade_, Qt::Key_Escape);
  EXPECT_EQ(frame_->ActiveTool(), -1);
  EXPECT_EQ(form_->UndoCount(), 1);
  form_->ToolCommand(0);
  QTest::keyClick(fade_, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(form_->UndoCount(), 2);

  auto* merge = qobject_cast<TMergeForm*>(frame_->Tool(toolMerge));
  ASSERT_TRUE(merge);
  const QString second = dir_.filePath(QStringLiteral("second.bmp"));
  ASSERT_TRUE(SavePicture(second.toStdString(), Pattern(8, 8)));
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    form_->ToolCommand(toolMerge * 1000);
    ASSERT_TRUE(QTest::qWaitForWindowActive(merge));
    guitest::AcceptFileDialogWhenModal(second);
    QTest::mouseClick(merge->OpenButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == merge; })) << key;
    QWidget* keys = QApplication::focusWidget();
    ASSERT_TRUE(keys && keys->window() == merge);
    QTest::keyClick(keys, key);
    EXPECT_EQ(frame_->ActiveTool(), -1) << key;
  }
  EXPECT_EQ(form_->UndoCount(), 3);  // Escape left nothing, Enter one step
}

// Tool windows and the Image window stay above the main window only: no
// window of the program is kept above every other program.
TEST_F(ToolFrameTest, ToolWindowsAreTransientForTheMainWindow) {
  Open(Pattern(24, 16));
  frame_->ImageWindow()->show();
  form_->ToolCommand(0);
  fade_->CropButton->click();
  QApplication::processEvents();
  std::vector<QWidget*> shown = frame_->ShownWindows();
  for (int tag : {1000, 7001, 8000}) {
    form_->ToolCommand(tag);
    QApplication::processEvents();
    for (QWidget* w : frame_->ShownWindows()) shown.push_back(w);
  }
  EXPECT_GE(shown.size(), 5u);  // Image, fade, crop, Colors, Generate, Relief, Decoration...
  for (QWidget* w : shown) {
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint) << w->windowTitle().toStdString();
    ASSERT_TRUE(w->windowHandle());
    const QWindow* up = w->windowHandle()->transientParent();
    while (up && up != form_->windowHandle()) up = up->transientParent();
    EXPECT_EQ(up, form_->windowHandle()) << w->windowTitle().toStdString();
  }
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint))
        << w->windowTitle().toStdString();
}

// A taller page moves the Colors window off the Image window below it.
TEST_F(ToolFrameTest, ColorsKeepClearOfTheImageWindowWhenTheyGrow) {
  Open(Pattern(24, 16));
  form_->ToolCommand(1000);
  auto* colors = qobject_cast<TRecolorForm*>(frame_->Tool(toolRecolor));
  ASSERT_TRUE(colors);
  TSourceForm* image = frame_->ImageWindow();
  image->show();
  image->move(colors->x(), colors->frameGeometry().bottom() + 2);
  QApplication::processEvents();
  ASSERT_FALSE(colors->frameGeometry().intersects(image->frameGeometry()));
  const int before = colors->height();
  colors->RecolorComboBox->setCurrentIndex(
      colors->RecolorComboBox->findText(QStringLiteral("Channel mixer")));
  QApplication::processEvents();
  EXPECT_GT(colors->height(), before);
  EXPECT_FALSE(colors->frameGeometry().intersects(image->frameGeometry()));
}

// The status bar keeps the zoom beside the size while a tool is open and
// after it closed; Ctrl+Q works from the tool window too (it asks first,
// the preview being unsaved work).
TEST_F(ToolFrameTest, StatusKeepsTheZoomAndCtrlQWorksFromTools) {
  Open(Pattern(24, 16));
  form_->SetZoomIndex(6);
  form_->ToolCommand(0);
  EXPECT_TRUE(form_->StatusText(0).endsWith(QStringLiteral("(200%)"))) << form_->StatusText(0).toStdString();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fade_));
  QString seen;
  guitest::ClickWhenModal(QStringLiteral("Cancel"), &seen);
  QTest::keyClick(fade_, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(seen.contains(QStringLiteral("before closing?"))) << seen.toStdString();
  EXPECT_TRUE(form_->isVisible());
  CancelOf(fade_)->click();
  EXPECT_EQ(form_->StatusText(0), QStringLiteral("24 x 16 (200%)"));
}

// Renders the windows of one edit into PNG files for a look.
TEST_F(ToolFrameTest, Screenshot) {
  Open(Pattern(120, 90));
  form_->ToolCommand(0);
  fade_->AreaCheckBox->click();
  frame_->ImageWindow()->show();
  QApplication::processEvents();
  const QString folder = QString::fromLocal8Bit(qgetenv("TESSLY_SCREENSHOT_DIR"));
  if (folder.isEmpty()) GTEST_SKIP() << "set TESSLY_SCREENSHOT_DIR to keep the pictures";
  EXPECT_TRUE(form_->grab().save(folder + "/main.png"));
  EXPECT_TRUE(fade_->grab().save(folder + "/fade.png"));
  EXPECT_TRUE(frame_->ImageWindow()->grab().save(folder + "/image.png"));
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QPixmap all = screen->grabWindow(0);
    if (!all.isNull()) all.save(folder + "/screen.png");
  }
  form_->ToolCommand(4000);
  QApplication::processEvents();
  EXPECT_TRUE(shift_->grab().save(folder + "/shift.png"));
}

int main(int argc, char** argv) { return guitest::RunTesslyGuiTests(argc, argv); }
