// The main window driven offscreen: open, whole-image commands, undo and
// redo, clipboard, save under every name mode, closing with the save
// question, tool switching through a stand-in tool frame, wallpaper
// commands with a recorded process runner.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>

#include "../gui_helpers.h"
#include "image/files.h"
#include "image/userimage.h"
#include "shell/DesktopWallpaper.h"
#include "shell/MainForm.h"
#include "shell/WallPaper.h"
#include "shell/core/settings.h"
#include "tools/seamless/geometry.h"

namespace {

// A w x h picture with distinct pixels.
TDIB Pattern(int w, int h) {
  // Red depends on x alone and green on y alone, so a mirrored, turned or swapped picture does not
  // compare equal by accident. Pixel (2, 1), for example, is RGB(83, 57, 25). Blue is masked to a
  // byte here; red and green are not, and stay within a byte up to x = 6 and y = 4.
  TDIB d(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.SetPixel(x, y, RGB(x * 40 + 3, y * 50 + 7, (x * 7 + y * 11) & 255));
  return d;
}

// The sizes are compared first, so the loops never ask b for a pixel outside its bounds. Going
// through GetPixel instead of raw rows keeps padding bytes at the row ends out of the comparison.
bool SamePixels(const TDIB& a, const TDIB& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

using guitest::AcceptFileDialogWhenModal;
using guitest::ClickWhenModal;

// A tool frame with remembering stand-ins for the tool windows.
struct FakeFrame : TToolFrame {
  // Not owned, and null until the test sets it. It must be set before the form is given this
  // frame, because the methods below use it without a check.
  TMainForm* Form = nullptr;
  // Active is -1 while no tool is open. Sub keeps the last positive subcommand, even after a tool
  // without subcommands was activated.
  int Active = -1, Sub = 0, Activations = 0;
  bool Identity = false;  // a preview equal to the picture (a tool at rest)
  // A sub of 0 or less means "no particular page" and leaves the remembered page alone. The
  // preview is rebuilt at once, so the form has a result to commit by the time of its next
  // command.
  void ActivateTool(int number, int sub) override {
    Active = number;
    if (sub > 0) Sub = sub;
    ++Activations;
    RefreshResult();
  }
  // ApplyResult has to run while the tool still counts as active: once Active is -1, RefreshResult
  // goes back to the plain source and the preview is no longer offered. A tag other than
  // kToolOkTag drops the preview without committing it.
  void CloseTool(int tag) override {
    if (Active >= 0 && tag == kToolOkTag) Form->ApplyResult();
    Active = -1;
    RefreshResult();
  }
  void Repeat() override { Form->ApplyResult(); }
  void SourceChanged() override {}
  // With no tool open the form shows the source itself. Otherwise the preview is computed afresh
  // from the current source, so calling this again after a commit inverts the committed picture,
  // not the old one.
  void RefreshResult() override {
    if (Active < 0) return Form->ShowSource();
    // The preview: the source inverted, so a commit is visible.
    TDIB r = Form->SourceImage();
    // The rows are written in place below, so the copy must first have pixels of its own;
    // otherwise the inversion could reach the form's source picture.
    r.MakeUnique();
    if (Identity) {
      Form->ResultImage() = r;
      return Form->ShowResult();
    }
    // Treats each row as three bytes per pixel, which holds for the 24-bit pictures of these
    // tests. The loop stops at Width() * 3, so row padding stays untouched: a 16 pixel row changes
    // 48 bytes, and a black 0 becomes 255.
    for (int y = 0; y < r.Height(); ++y) {
      uint8_t* row = r.ScanLine(y);
      for (int i = 0; i < r.Width() * 3; ++i) row[i] = uint8_t(255 - row[i]);
    }
    Form->ResultImage() = r;
    Form->ShowResult();
  }
  int ActiveTool() const override { return Active; }
  // Sub may still hold a page from an earlier filter, so it is reported just for the two tools
  // that have pages here; the others answer 0.
  int ActiveSubCommand() const override { return Active == toolFilter || Active == toolGenerate ? Sub : 0; }
  void HideActiveTool() override {}
};

class MainFormTest : public ::testing::Test {
 protected:
  // The settings are registered before the form is constructed, so they are already in place for
  // whatever the form reads while starting. Making the temporary folder current sends files with
  // relative names there instead of into the directory the tests were started from.
  void SetUp() override {
    settings_ = std::make_unique<TApplicationSettings>();
    SetApplicationSettings(settings_.get());
    form_ = std::make_unique<TMainForm>();
    form_->show();
    ASSERT_TRUE(dir_.isValid());
    QDir::setCurrent(dir_.path());
  }
  // The Modified flags go first, so no save question can open a dialog nobody answers. The frame
  // is detached before the form is destroyed, because a test's FakeFrame is a local of the test
  // body. The settings are unregistered last, when no form needs them any more.
  void TearDown() override {
    // Nothing may ask questions at the end of a test.
    for (int i = 0; i < form_->DocumentCount(); ++i) form_->Document(i)->Modified = false;
    form_->SetToolFrame(nullptr);
    form_.reset();
    SetApplicationSettings(nullptr);
  }
  // Uses EXPECT because the fatal ASSERT macros need a function returning void. The path comes
  // back even when writing failed, and the caller's own check of OpenFile then stops the test.
  QString WriteBmp(const QString& name, const TDIB& picture) {
    QString path = dir_.filePath(name);
    EXPECT_TRUE(SavePicture(path.toStdString(), picture));
    return path;
  }
  // Gives the current document's picture by reference, so it is fetched anew in each check. A test
  // that needs the pixels of an earlier moment must copy them into a TDIB first.
  TDIB& Source() { return form_->SourceImage(); }

  // Members are destroyed in reverse order, so the settings declared here outlive the form even if
  // TearDown did not get as far as resetting it.
  std::unique_ptr<TApplicationSettings> settings_;
  std::unique_ptr<TMainForm> form_;
  QTemporaryDir dir_;
};

TEST_F(MainFormTest, OpenRotateUndoRedo) {
  // Not square on purpose: a quarter turn must swap 6 x 4 into 4 x 6, which a square picture would
  // not show.
  const TDIB original = Pattern(6, 4);
  ASSERT_TRUE(form_->OpenFile(WriteBmp("stone.bmp", original)));
  ASSERT_EQ(form_->DocumentCount(), 1);
  EXPECT_TRUE(SamePixels(Source(), original));
  EXPECT_EQ(form_->StatusText(2), QStringLiteral("stone.bmp"));
  EXPECT_EQ(form_->StatusText(0), QStringLiteral("6 x 4 (100%)"));
  EXPECT_FALSE(form_->CurrentDocument()->Modified);
  EXPECT_FALSE(form_->View()->isHidden());

  form_->GeometryCommand(kTurnClockwise);
  ASSERT_EQ(Source().Width(), 4);
  ASSERT_EQ(Source().Height(), 6);
  // The top row is the left column read from bottom to top.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Source().GetPixel(x, 0), original.GetPixel(0, 3 - x));
  EXPECT_TRUE(form_->CurrentDocument()->Modified);
  EXPECT_EQ(form_->UndoCount(), 1);
  EXPECT_EQ(form_->View()->Bitmap().width(), 4);  // the view follows
  EXPECT_EQ(form_->StatusText(0), QStringLiteral("4 x 6 (100%)"));

  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), original));
  // Undo brings back the Modified flag along with the pixels, so returning to the picture as
  // opened makes the document unmodified again; the redo below sets the flag once more.
  EXPECT_FALSE(form_->CurrentDocument()->Modified);
  EXPECT_EQ(form_->RedoCount(), 1);
  // No tool is open, so the result picture must follow the source through undo. A stale result
  // would leave the display behind the document.
  EXPECT_TRUE(SamePixels(form_->ResultImage(), original));
  form_->RedoCommand();
  EXPECT_EQ(Source().Width(), 4);
  EXPECT_TRUE(form_->CurrentDocument()->Modified);

  // Enabled states are brought up to date by this call, so it has to come before the checks.
  // FindAction takes the menu path with the ampersands of the captions.
  form_->UpdateActions();
  EXPECT_TRUE(form_->FindAction(QStringLiteral("&Edit/&Undo"))->isEnabled());
  EXPECT_FALSE(form_->FindAction(QStringLiteral("&Edit/Re&do"))->isEnabled());
}

TEST_F(MainFormTest, WholeImageCommandsAndMessages) {
  form_->NewImage(20, 10, RGB(10, 20, 30));
  ASSERT_EQ(form_->DocumentCount(), 1);
  EXPECT_EQ(QString::fromStdString(form_->CurrentDocument()->FileName), QStringLiteral("newtexture.bmp"));
  // The far corner of the 20 x 10 picture, so the fill is known to reach the last column and row.
  EXPECT_EQ(Source().GetPixel(19, 9), RGB(10, 20, 30));
  EXPECT_FALSE(form_->CurrentDocument()->Modified);

  form_->AdjustCommand(0);  // invert
  // Each channel becomes 255 minus itself: 10, 20, 30 turn into 245, 235, 225.
  EXPECT_EQ(Source().GetPixel(0, 0), RGB(245, 235, 225));
  form_->CaleidoscopeCommand();
  EXPECT_EQ(Source().Width(), 40);
  EXPECT_EQ(form_->UndoCount(), 2);

  // A uniform picture cannot be stretched: message, no undo step.
  form_->AdjustCommand(2);
  // (a uniform picture has range 0, so auto levels cannot stretch it either
  // way; only full-range pictures get the message)
  TDIB full(2, 1, 24);
  // Black and white together already span the whole range from 0 to 255, so no stretching is
  // possible and the command has to answer with its message.
  full.SetPixel(0, 0, RGB(0, 0, 0));
  full.SetPixel(1, 0, RGB(255, 255, 255));
  ASSERT_TRUE(form_->OpenFile(WriteBmp("full.bmp", full)));
  QString seen;
  // The answer must be armed before the command. The command blocks in its modal dialog until
  // somebody clicks, so a line after it would come too late. The text of the dialog is left in
  // seen.
  ClickWhenModal(QStringLiteral("OK"), &seen);
  form_->AdjustCommand(3);
  EXPECT_TRUE(seen.contains(QStringLiteral("Image already has maximum contrast."))) << seen.toStdString();
  // Counts the steps of full.bmp alone: each document has its own undo list, and the two steps
  // made on the first document do not show here.
  EXPECT_EQ(form_->UndoCount(), 0);

  // Seamless rotation of a non-square picture answered No: nothing changes.
  form_->SelectDocument(form_->Document(0));
  // Read from the document instead of written as a number, since nothing above checks whether
  // AdjustCommand(2) added a step.
  const int undo = form_->UndoCount();
  ClickWhenModal(QStringLiteral("No"), &seen);
  form_->SeamlessRotateCommand(0);
  EXPECT_TRUE(seen.contains(QStringLiteral("Continue?"))) << seen.toStdString();
  EXPECT_EQ(form_->UndoCount(), undo);

  // The copy is the third document, beside newtexture.bmp and full.bmp. It gets " copy" in front
  // of the extension and starts with an empty undo list, although the original has steps.
  form_->DuplicateCommand();
  EXPECT_EQ(form_->DocumentCount(), 3);
  EXPECT_EQ(QString::fromStdString(form_->CurrentDocument()->FileName),
            QStringLiteral("newtexture copy.bmp"));
  EXPECT_EQ(form_->UndoCount(), 0);
}

TEST_F(MainFormTest, ClearUndoCaptionCountsKilobytes) {
  form_->NewImage(1024, 1024, RGB(1, 2, 3));
  form_->UpdateActions();
  // The action is looked up by its plain caption once and the pointer kept, because the caption
  // itself changes below when the size is added.
  QAction* clear = form_->FindAction(QStringLiteral("&Edit/Cl&ear undo list"));
  ASSERT_NE(clear, nullptr);
  EXPECT_FALSE(clear->isEnabled());
  EXPECT_EQ(clear->text(), QStringLiteral("Cl&ear undo list"));
  form_->AdjustCommand(0);
  form_->UpdateActions();
  EXPECT_TRUE(clear->isEnabled());
  // One step holds the whole former picture: 1024 x 1024 pixels of 3 bytes are 3145728 bytes, or
  // 3072 KB.
  EXPECT_EQ(clear->text(), QStringLiteral("Cl&ear undo list (3072 KB)"));
  clear->trigger();
  EXPECT_EQ(form_->UndoCount(), 0);
}

// The keys of Linux programs: Redo on Ctrl+A, Ctrl+Y and Ctrl+Shift+Z; the
// title and the tabs name the documents and mark the modified ones.
TEST_F(MainFormTest, LinuxHabits) {
  ASSERT_TRUE(form_->OpenFile(WriteBmp("stone.bmp", Pattern(6, 4))));
  form_->NewImage(20, 10, RGB(1, 2, 3));
  auto* tabs = form_->findChild<QTabBar*>();
  // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it unchanged in either
  // state, so the mark itself has to be checked through isWindowModified(). Tabs have no such
  // placeholder and carry a real asterisk.
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("newtexture.bmp[*]"));
  EXPECT_FALSE(form_->isWindowModified());
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("newtexture.bmp"));
  form_->AdjustCommand(0);
  EXPECT_TRUE(form_->isWindowModified());
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("newtexture.bmp*"));
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("stone.bmp"));
  tabs->setCurrentIndex(0);
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("stone.bmp[*]"));
  EXPECT_FALSE(form_->isWindowModified());
  tabs->setCurrentIndex(1);

  // Shortcuts reach a window only while it is active, so the test waits for activation before it
  // sends keys.
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  // Every round undoes the one step with Ctrl+Z and redoes it with the key under test, so the next
  // round starts from the same state. A key that failed to redo would trip the ASSERT on the count
  // or the checks after it.
  for (const QKeyCombination redo :
       {Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z}) {
    QTest::keyClick(form_.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(form_->RedoCount(), 1);
    EXPECT_FALSE(form_->isWindowModified());  // back to the picture as it was made
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("newtexture.bmp"));
    QTest::keyClick(form_.get(), redo.key(), redo.keyboardModifiers());
    EXPECT_EQ(form_->RedoCount(), 0) << QKeySequence(redo).toString().toStdString();
    EXPECT_TRUE(form_->isWindowModified());
  }
  // Without this CloseAllCommand would ask about the inverted picture, and no answer is armed for
  // a dialog here.
  for (int i = 0; i < form_->DocumentCount(); ++i) form_->Document(i)->Modified = false;
  form_->CloseAllCommand();
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Tessly"));
}

// Status panel 0 shows the whole size and zoom, however large.
TEST_F(MainFormTest, StatusSizeIsNeverCut) {
  form_->NewImage(2000, 2000, RGB(1, 2, 3));
  form_->SetZoomIndex(12);
  // value(0) yields a null pointer when the list is empty, so a missing label ends in the ASSERT
  // and not in an access outside the list.
  auto* label = form_->statusBar()->findChildren<QLabel*>().value(0);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("2000 x 2000 (1000%)"));
  // contentsRect() leaves out frame and margins, so this is the room the text really has. It must
  // hold the advance of the full text in the label's own font.
  EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()));
}

TEST_F(MainFormTest, ZoomStepsAndStatus) {
  form_->NewImage(64, 32, RGB(1, 2, 3));
  // More clicks than there are steps: the index must stop at 12, the 1000% step, and not run past
  // the end of the table.
  for (int i = 0; i < 20; ++i) form_->FindAction(QStringLiteral("&View/&Zoom/Zoom &in"))->trigger();
  EXPECT_EQ(form_->ZoomIndex(), 12);
  EXPECT_EQ(form_->View()->Zoom(), 1000);
  EXPECT_EQ(form_->StatusText(0), QStringLiteral("64 x 32 (1000%)"));
  form_->UpdateActions();
  EXPECT_FALSE(form_->FindAction(QStringLiteral("&View/&Zoom/Zoom &in"))->isEnabled());
  form_->FindAction(QStringLiteral("&View/&Zoom/100%"))->trigger();
  EXPECT_EQ(form_->View()->Zoom(), 100);
  // The other end of the scale, where index 0 stands for 10%.
  form_->SetZoomIndex(0);
  EXPECT_EQ(form_->View()->Zoom(), 10);
}

TEST_F(MainFormTest, CopyAndPaste) {
  // The two pictures differ in width and height, so a paste that kept the old size would be
  // noticed.
  const TDIB a = Pattern(5, 3), b = Pattern(3, 7);
  ASSERT_TRUE(form_->OpenFile(WriteBmp("a.bmp", a)));
  form_->CopyCommand();
  // The clipboard owns this object and may replace it when its contents change, so the pointer is
  // used only before the next copy.
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->hasFormat(QStringLiteral("image/bmp")));
  ASSERT_TRUE(form_->OpenFile(WriteBmp("b.bmp", b)));
  form_->PasteCommand();
  EXPECT_TRUE(SamePixels(Source(), a));
  // Pasting replaces the picture of the current document as one undoable step, which is why the
  // undo below must bring back b.
  EXPECT_EQ(form_->UndoCount(), 1);
  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), b));

  // A picture from another program: only a decoded image on the clipboard.
  QImage other(4, 2, QImage::Format_ARGB32);
  // The colour is opaque. The check of pixel (3, 1), the last one, shows that the channels keep
  // their order on the way from QImage to TDIB.
  other.fill(QColor(200, 100, 50));
  QApplication::clipboard()->setImage(other);
  form_->PasteCommand();
  EXPECT_EQ(Source().Width(), 4);
  EXPECT_EQ(Source().GetPixel(3, 1), RGB(200, 100, 50));

  QApplication::clipboard()->clear();
  QString seen;
  ClickWhenModal(QStringLiteral("OK"), &seen);
  form_->PasteCommand();
  EXPECT_TRUE(seen.contains(QStringLiteral("Clipboard is empty!"))) << seen.toStdString();
}

TEST_F(MainFormTest, SaveUnderEveryNameMode) {
  ASSERT_TRUE(form_->OpenFile(WriteBmp("stone07.bmp", Pattern(4, 4))));
  // Mode 0 keeps the name, 1 and 2 put an X before or after it, 3 counts the trailing number up
  // and keeps its width (07 becomes 08), while 4 and 5 append a counter of three or four digits
  // without touching the 07.
  struct Case {
    int mode;
    const char* proposed;
  } cases[] = {{0, "stone07.bmp"}, {1, "Xstone07.bmp"},   {2, "stone07X.bmp"},
               {3, "stone08.bmp"}, {4, "stone07001.bmp"}, {5, "stone070001.bmp"}};
  for (const Case& c : cases) {
    settings_->Image.DefaultFileNameMode = c.mode;
    // Each save starts from the same document name.
    form_->CurrentDocument()->FileName = dir_.filePath(QStringLiteral("stone07.bmp")).toStdString();
    EXPECT_EQ(QFileInfo(form_->ProposedSaveName()).fileName(), QString::fromLatin1(c.proposed)) << c.mode;
    if (c.mode == 0) continue;  // would overwrite the opened file
    // Set by hand so that the later check proves the save cleared the flag. The dialog is accepted
    // with the name it proposes, which is why the file is looked for under c.proposed.
    form_->CurrentDocument()->Modified = true;
    AcceptFileDialogWhenModal();
    EXPECT_TRUE(form_->SaveCommand()) << c.mode;
    const QString saved = dir_.filePath(QString::fromLatin1(c.proposed));
    EXPECT_TRUE(QFileInfo::exists(saved)) << c.mode;
    EXPECT_FALSE(form_->CurrentDocument()->Modified);
    // The file saved last stands at the front of the recent list, so each round expects its own
    // name at position 0.
    EXPECT_EQ(form_->RecentFiles().value(0), saved);
    // Reading the file back compares what reached the disk with the document; BMP loses nothing,
    // so the pixels must match exactly.
    TDIB back;
    ASSERT_TRUE(LoadPicture(saved.toStdString(), back));
    EXPECT_TRUE(SamePixels(back, Source()));
  }
  // A JPEG asks for the quality; Cancel saves nothing.
  ClickWhenModal(QStringLiteral("Cancel"));
  EXPECT_FALSE(form_->SaveAs(dir_.filePath(QStringLiteral("q.jpg"))));
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("q.jpg"))));
  ClickWhenModal(QStringLiteral("Save"));
  EXPECT_TRUE(form_->SaveAs(dir_.filePath(QStringLiteral("q.jpg"))));
  EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral("q.jpg"))));
  EXPECT_EQ(form_->StatusText(2), QStringLiteral("q.jpg"));
  // Any other extension is written as BMP with ".bmp" appended.
  EXPECT_TRUE(form_->SaveAs(dir_.filePath(QStringLiteral("wall.tga"))));
  EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral("wall.tga.bmp"))));
}

TEST_F(MainFormTest, CloseAsksToSaveModifiedDocuments) {
  ASSERT_TRUE(form_->OpenFile(WriteBmp("one.bmp", Pattern(4, 4))));
  ASSERT_TRUE(form_->OpenFile(WriteBmp("two.bmp", Pattern(5, 4))));
  // Changes two.bmp, the current document. one.bmp stays unmodified, so the question must name
  // two.bmp.
  form_->AdjustCommand(0);
  QString seen;
  ClickWhenModal(QStringLiteral("Cancel"), &seen);
  form_->CloseCommand();
  EXPECT_TRUE(seen.contains(QStringLiteral("Do you want to save two.bmp before closing?")))
      << seen.toStdString();
  EXPECT_EQ(form_->DocumentCount(), 2);

  ClickWhenModal(QStringLiteral("No"));
  form_->CloseCommand();
  ASSERT_EQ(form_->DocumentCount(), 1);
  EXPECT_EQ(QFileInfo(QString::fromStdString(form_->CurrentDocument()->FileName)).fileName(),
            QStringLiteral("one.bmp"));

  // Yes saves first (into its own file, which Save writes again), then closes.
  form_->AdjustCommand(1);
  ClickWhenModal(QStringLiteral("Yes"));
  const QString savedName = dir_.filePath(QStringLiteral("one.bmp"));
  // A single answer is armed, for the save question. The save into one.bmp must therefore finish
  // without a file dialog, or this call would stay blocked.
  form_->CloseCommand();
  EXPECT_EQ(form_->DocumentCount(), 0);
  // The last document closed: background, empty file-name panel.
  EXPECT_EQ(form_->StatusText(2), QString());
  EXPECT_EQ(form_->StatusText(0), QString());
  EXPECT_TRUE(form_->ResultImage().Empty());
  TDIB saved;
  ASSERT_TRUE(LoadPicture(savedName.toStdString(), saved));
  // The shift binds tighter than the mask, so this compares the lowest byte, red, with the next
  // one, green. The opened pixel was RGB(3, 7, 0), where they differ; blue is not looked at.
  EXPECT_EQ(saved.GetPixel(0, 0) & 0xFF, saved.GetPixel(0, 0) >> 8 & 0xFF);  // desaturated: grey
}

TEST_F(MainFormTest, CloseAllStopsOnCancel) {
  ASSERT_TRUE(form_->OpenFile(WriteBmp("a.bmp", Pattern(4, 4))));
  ASSERT_TRUE(form_->OpenFile(WriteBmp("b.bmp", Pattern(4, 4))));
  // Only b.bmp is changed. Cancelling its question must keep a.bmp open as well, although that one
  // had nothing to save.
  form_->AdjustCommand(0);
  ClickWhenModal(QStringLiteral("Cancel"));
  EXPECT_FALSE(form_->CloseAllCommand());
  EXPECT_EQ(form_->DocumentCount(), 2);
  ClickWhenModal(QStringLiteral("No"));
  EXPECT_TRUE(form_->CloseAllCommand());
  EXPECT_EQ(form_->DocumentCount(), 0);
}

TEST_F(MainFormTest, ExitAsksAndCancelKeepsTheProgramOpen) {
  ASSERT_TRUE(form_->OpenFile(WriteBmp("e.bmp", Pattern(4, 4))));
  form_->AdjustCommand(0);
  ClickWhenModal(QStringLiteral("Cancel"));
  // QWidget::close() returns false when the window refuses the close event, so the return value
  // tells whether Cancel was respected.
  EXPECT_FALSE(form_->close());
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(form_->DocumentCount(), 1);
  ClickWhenModal(QStringLiteral("No"));
  EXPECT_TRUE(form_->close());
}

TEST_F(MainFormTest, SendToRippeloStartsItWithAnArgumentList) {
  // Rippelo's own settings point to a folder holding a stand-in program
  // that records its arguments.
  const QString folder = dir_.filePath(QStringLiteral("Rippelo dir"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString record = dir_.filePath(QStringLiteral("args.txt"));
  QFile program(folder + QStringLiteral("/rippelo"));
  ASSERT_TRUE(program.open(QIODevice::WriteOnly));
  // The script prints each argument on a line of its own, so an argument split at a space would
  // show as extra lines. arg() replaces only the %1 with the record path; the %s stays for the
  // shell's printf.
  program.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(record).toUtf8());
  program.close();
  program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  {
    // The inner block matters: the QSettings destructor writes pending values to disk, so the file
    // is complete before the command looks for the folder.
    QSettings conf(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarnim"),
                   QStringLiteral("Rippelo"));
    conf.setValue(QStringLiteral("InstallPath"), folder);
  }
  // A new picture has no file on disk that could be handed over, so the command has to stop with a
  // message.
  form_->NewImage(16, 16, RGB(1, 2, 3));
  QString seen;
  ClickWhenModal(QStringLiteral("OK"), &seen);
  form_->SendToRippeloCommand();
  EXPECT_TRUE(seen.contains(QStringLiteral("Please save newtexture.bmp first."))) << seen.toStdString();

  // Space, semicolon and $(x) all mean something to a shell. The name arrives unchanged only if
  // the program is started with an argument list and no shell in between.
  const QString picture = WriteBmp("odd name; $(x).bmp", Pattern(4, 4));
  ASSERT_TRUE(form_->OpenFile(picture));
  form_->SendToRippeloCommand();
  // The program runs on its own after the command returns, so the test polls for its record for
  // about two seconds (100 times 20 ms).
  for (int i = 0; i < 100 && !QFileInfo::exists(record); ++i) QTest::qWait(20);
  // The shell creates the file for the redirection before printf fills it, so existence alone does
  // not mean the text is there yet.
  QTest::qWait(50);
  QFile f(record);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("/a\n") + picture + QStringLiteral("\n"));
  // This settings file is not in the temporary folder and would outlive the test, so the install
  // path is removed again.
  QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarnim"), QStringLiteral("Rippelo"))
      .clear();
}

TEST_F(MainFormTest, OpenReportsUnreadableFilesAndKeepsOthers) {
  QString bad = dir_.filePath(QStringLiteral("bad.bmp"));
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Begins with the BMP signature and then breaks off, so the name and first bytes look right and
  // the failure has to come from reading the header.
  f.write("BM not really");
  f.close();
  QString good = WriteBmp("good.bmp", Pattern(3, 3));
  // A FIFO would block a reader until someone writes into it.
  const QString fifo = dir_.filePath(QStringLiteral("fifo.bmp"));
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0644), 0);
  QString seen;
  ClickWhenModal(QStringLiteral("OK"), &seen);
  // The unreadable file comes first on purpose: its message must not stop the loop from opening
  // the one after it. One click is armed, so one message is allowed.
  form_->OpenFiles({bad, good});
  // The message, then the reader's reason.
  EXPECT_TRUE(seen.contains(bad + QStringLiteral(" could not be opened.\nDIB is invalid"))) << seen.toStdString();
  seen.clear();
  ClickWhenModal(QStringLiteral("OK"), &seen);
  form_->OpenFiles({fifo});
  EXPECT_TRUE(seen.contains(fifo + QStringLiteral(" could not be opened.\nNot a regular file"))) << seen.toStdString();
  ASSERT_EQ(form_->DocumentCount(), 1);  // no empty document left behind
  EXPECT_EQ(form_->StatusText(2), QStringLiteral("good.bmp"));
}

TEST_F(MainFormTest, ReplaceExistingImageCanBeUndone) {
  const TDIB a = Pattern(4, 4), b = Pattern(6, 2);
  ASSERT_TRUE(form_->OpenFile(WriteBmp("a.bmp", a)));
  // Switched on after the first file is open, so the second replaces the picture in that document
  // as an undoable step instead of adding a document.
  settings_->Image.OpenOverrideMode = true;
  ASSERT_TRUE(form_->OpenFile(WriteBmp("b.bmp", b)));
  EXPECT_EQ(form_->DocumentCount(), 1);
  EXPECT_TRUE(SamePixels(Source(), b));
  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), a));
}

TEST_F(MainFormTest, DroppedFilesOpen) {
  QString path = WriteBmp("dropped.bmp", Pattern(3, 3));
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  // The using declarations make the protected event handlers callable, so they can be driven
  // directly without a real drag. This is a separate window beside form_, using the settings
  // registered in SetUp.
  struct DropTarget : TMainForm {
    using TMainForm::dragEnterEvent;
    using TMainForm::dropEvent;
  } target;
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  target.dragEnterEvent(&enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  target.dropEvent(&drop);
  EXPECT_EQ(target.DocumentCount(), 1);
  target.Document(0)->Modified = false;
}

TEST_F(MainFormTest, CorpusPictureOpens) {
  QDir corpus(QStringLiteral(TESSLY_CORPUS_DIR));
  if (!corpus.exists()) GTEST_SKIP() << "image corpus not present";
  // The first picture of each kind that a correct reader must load.
  QFile manifest(corpus.filePath(QStringLiteral("manifest.tsv")));
  if (!manifest.open(QIODevice::ReadOnly)) GTEST_SKIP() << "corpus without manifest";
  QStringList found, sizes, kinds;
  // A line holds tab-separated columns: path, expected outcome, and size such as "640x480". The
  // kind is the first folder of the path, and one file per kind is taken, so three pictures are
  // opened at most. The empty piece after the last newline has too few columns and is skipped.
  for (const QByteArray& line : manifest.readAll().split('\n')) {
    QList<QByteArray> cols = line.split('\t');
    if (cols.size() < 3 || cols[1] != "load") continue;
    QString path = QString::fromUtf8(cols[0]), kind = path.section(QLatin1Char('/'), 0, 0);
    if (kinds.contains(kind) ||
        !(kind == QLatin1String("bmp") || kind == QLatin1String("png") || kind == QLatin1String("jpeg")))
      continue;
    kinds << kind;
    found << corpus.filePath(path);
    sizes << QString::fromUtf8(cols[2]);
  }
  if (found.isEmpty()) GTEST_SKIP() << "no pictures in the corpus";
  for (int i = 0; i < found.size(); ++i) {
    ASSERT_TRUE(form_->OpenFile(found[i])) << found[i].toStdString();
    EXPECT_EQ(QStringLiteral("%1x%2").arg(Source().Width()).arg(Source().Height()), sizes[i]);
  }
  // A copy, because Source() refers to the picture that the commands below change. Two half turns
  // must give the same pixels again, and so must undoing both.
  TDIB before = Source();
  form_->GeometryCommand(kTurnHalf);
  form_->GeometryCommand(kTurnHalf);
  EXPECT_TRUE(SamePixels(Source(), before));
  form_->UndoCommand();
  form_->UndoCommand();
  EXPECT_TRUE(SamePixels(Source(), before));
}

TEST_F(MainFormTest, ToolSwitchingCommitsOnePreview) {
  FakeFrame frame;
  frame.Form = form_.get();
  // Plain widgets are enough here: an entry is enabled because a window is registered for its
  // tool, not because of what the window does.
  QWidget filter, fade;
  form_->SetToolFrame(&frame);
  form_->RegisterTool(toolFilter, &filter);
  form_->RegisterTool(toolFade, &fade);
  form_->UpdateActions();
  // Entries of tools without a window stay disabled.
  form_->NewImage(16, 16, RGB(0, 0, 0));
  form_->UpdateActions();
  EXPECT_TRUE(form_->FindAction(QStringLiteral("Fil&ter/&Motion..."))->isEnabled());
  EXPECT_FALSE(form_->FindAction(QStringLiteral("&Generate/&Clouds..."))->isEnabled());

  // Opening a tool only shows a preview. The source is unchanged, so there is no undo step yet.
  form_->ToolCommand(6002);  // Motion
  EXPECT_EQ(frame.Active, toolFilter);
  EXPECT_EQ(form_->UndoCount(), 0);
  form_->ToolCommand(6002);  // the same page again: no step
  EXPECT_EQ(form_->UndoCount(), 0);
  // Switching to another page commits the preview of the old one. The fake preview inverts, so
  // black must have become white in the source.
  form_->ToolCommand(6001);  // Blur: the motion preview is kept as a step
  EXPECT_EQ(form_->UndoCount(), 1);
  EXPECT_EQ(Source().GetPixel(0, 0), RGB(255, 255, 255));
  form_->ToolCommand(0);  // another tool: one more step
  EXPECT_EQ(form_->UndoCount(), 2);
  EXPECT_EQ(frame.Active, toolFade);
  // Closing a document while a tool is open asks even when not modified.
  form_->CurrentDocument()->Modified = false;
  QString seen;
  ClickWhenModal(QStringLiteral("No"), &seen);
  form_->CloseCommand();
  EXPECT_TRUE(seen.contains(QStringLiteral("before closing?")));
  EXPECT_EQ(frame.Active, -1);
}

TEST_F(MainFormTest, ProgressAndStatusHooks) {
  form_->SetProgress(0.5);
  EXPECT_EQ(form_->ProgressPosition(), 50);
  // The position is offset plus fraction times scale: 50 + 0.5 * 50 = 75. This lets a step of a
  // longer operation fill just its share of the bar.
  form_->ProgressScale = 50;
  form_->ProgressOffset = 50;
  form_->SetProgress(0.5);
  EXPECT_EQ(form_->ProgressPosition(), 75);
  form_->ShowStatus(2, QStringLiteral("Blurring..."));
  EXPECT_EQ(form_->StatusText(2), QStringLiteral("Blurring..."));
}

TEST_F(MainFormTest, StateGoesThroughTheSettings) {
  ASSERT_TRUE(form_->OpenFile(WriteBmp("r.bmp", Pattern(3, 3))));
  // The two switches get opposite values, so storing or restoring one in place of the other would
  // be noticed.
  form_->SetBorderLines(true);
  form_->SetRulers(false);
  form_->StoreState();
  EXPECT_TRUE(settings_->Display.BorderLines);
  EXPECT_FALSE(settings_->Display.Rulers);
  ASSERT_FALSE(settings_->Image.RecentFiles.empty());
  EXPECT_EQ(QString::fromStdString(settings_->Image.RecentFiles[0]), dir_.filePath(QStringLiteral("r.bmp")));
  // A second window in the same process, reading the same settings object, shows that the state
  // travels through the settings and not through the first form.
  TMainForm other;
  other.RestoreState();
  EXPECT_TRUE(other.View()->BorderLines());
  EXPECT_FALSE(other.View()->Rulers());
  EXPECT_EQ(other.RecentFiles().value(0), dir_.filePath(QStringLiteral("r.bmp")));
}

// ---------------------------------------------------------------- wallpaper

struct Recorder {
  // Program and arguments are joined with spaces for easy comparison, so the borders between
  // arguments are not visible in an entry.
  QStringList Calls;
  std::function<TProcessResult(const QString&, const QStringList&)> Answer;
  TProcessRunner Runner() {
    // The lambda keeps a pointer to this recorder, so the recorder must stay in place and outlive
    // the wallpaper object that holds the runner. Without an Answer each call counts as started,
    // exit code 0, with no output.
    return [this](const QString& program, const QStringList& args) {
      Calls << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
      return Answer ? Answer(program, args) : TProcessResult{true, 0, {}};
    };
  }
};

// Tabs by keys as in browsers and editors, Ctrl+W closes the tab, and a
// file that is open already is shown in its tab instead of twice.
TEST_F(MainFormTest, TabKeysAndOpenFilesSwitchTabs) {
  const QString a = WriteBmp("a.bmp", Pattern(4, 4));
  ASSERT_TRUE(form_->OpenFile(a));
  ASSERT_TRUE(form_->OpenFile(WriteBmp("b.bmp", Pattern(5, 4))));
  ASSERT_TRUE(form_->OpenFile(WriteBmp("c.bmp", Pattern(6, 4))));
  ASSERT_EQ(form_->CurrentIndex(), 2);
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int index;
  };
  // The steps build on each other: starting from tab 2, the index goes 0, 1, 0, 2. The pictures
  // are 4, 5 and 6 pixels wide, so a width of 4 + index proves that the document changed and not
  // just the tab.
  const Case cases[] = {
      {Qt::Key_Tab, Qt::ControlModifier, 0},  // round the end
      {Qt::Key_PageDown, Qt::ControlModifier, 1},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
      {Qt::Key_PageUp, Qt::ControlModifier, 2},  // round the start
  };
  for (const Case& c : cases) {
    QTest::keyClick(form_.get(), c.key, c.modifiers);
    EXPECT_EQ(form_->CurrentIndex(), c.index) << c.key;
    EXPECT_EQ(Source().Width(), 4 + c.index) << c.key;
  }
  ASSERT_TRUE(form_->OpenFile(a));
  EXPECT_EQ(form_->DocumentCount(), 3);
  EXPECT_EQ(form_->CurrentIndex(), 0);
  // Another spelling of the same file. Comparing the bare path strings would miss it and open
  // b.bmp a second time.
  ASSERT_TRUE(form_->OpenFile(dir_.path() + QStringLiteral("/./b.bmp")));
  EXPECT_EQ(form_->DocumentCount(), 3);
  EXPECT_EQ(form_->CurrentIndex(), 1);
  // Nothing is modified, so the tab must close without a question; the test has armed no answer
  // for one.
  QTest::keyClick(form_.get(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(form_->DocumentCount(), 2);
}

// Ctrl+Q quits; the save question comes only when something would be lost:
// a changed picture, or an open tool's preview that differs from it.
TEST_F(MainFormTest, CtrlQAsksOnlyWhenSomethingChanged) {
  FakeFrame frame;
  frame.Form = form_.get();
  QWidget tool;
  form_->SetToolFrame(&frame);
  form_->RegisterTool(toolFade, &tool);
  ASSERT_TRUE(form_->OpenFile(WriteBmp("q.bmp", Pattern(4, 4))));
  bool closed = false;
  QObject::connect(form_.get(), &TMainForm::Closed, [&] { closed = true; });
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  auto quit = [&] {
    // A dialog from the previous call may have taken the activation, and without it the shortcut
    // would not arrive.
    form_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    // A question, if one comes, is answered by closing it (Cancel); the
    // watch ends with this call, so it cannot act on a later window.
    bool asked = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      // The key click below does not return while a dialog is open, but the dialog's own event
      // loop still fires this timer, which is how the question gets noticed and closed from inside
      // the call.
      if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible()) {
        asked = true;
        w->close();
      }
    });
    watch.start();
    QTest::keyClick(form_.get(), Qt::Key_Q, Qt::ControlModifier);
    return asked;
  };
  // The fake preview is the inverted picture, so something would be lost although the document
  // itself was not changed.
  form_->ToolCommand(0);  // a preview that changes the picture
  EXPECT_TRUE(quit());
  EXPECT_FALSE(closed);
  // The flag takes effect when the frame next builds its preview, so the refresh must follow. The
  // tool stays open, but its result now equals the source and quitting needs no question.
  frame.Identity = true;  // a tool looked at, nothing changed
  form_->RefreshResult();
  EXPECT_FALSE(quit());
  EXPECT_TRUE(closed);
  // Detached here while the local frame still exists.
  form_->SetToolFrame(nullptr);
}

// Within each menu every access key is used once.
TEST_F(MainFormTest, EveryMenuHasUniqueAccessKeys) {
  ASSERT_TRUE(form_->OpenFile(WriteBmp("k.bmp", Pattern(4, 4))));
  std::vector<std::pair<QString, QList<QAction*>>> menus = {
      {QStringLiteral("menu bar"), form_->menuBar()->actions()}};
  // The search is recursive, so submenus are checked too, each as a menu of its own. The same key
  // in two different menus is fine.
  for (QMenu* m : form_->findChildren<QMenu*>()) menus.push_back({m->title(), m->actions()});
  for (const auto& [title, actions] : menus) {
    std::map<QString, QString> used;
    for (QAction* a : actions) {
      // Yields something like "Alt+F" for "&File" and nothing for a caption without an ampersand,
      // which covers separators as well.
      const QString key = QKeySequence::mnemonic(a->text()).toString();
      if (key.isEmpty()) continue;
      // insert() leaves an existing entry alone and reports fresh as false, so the message can
      // name the action that took the key first.
      const auto [it, fresh] = used.insert({key, a->text()});
      EXPECT_TRUE(fresh) << title.toStdString() << ": " << a->text().toStdString() << " and "
                         << it->second.toStdString() << " share " << key.toStdString();
    }
  }
}

// Save keeps the document's name and format: rose.jpg is proposed as
// rose.jpg under the JPEG filter and asks for the quality; Save writes it
// again without the dialog; a format that is not written takes the last
// filter's. Open offers gradient files and all files.
TEST_F(MainFormTest, SaveProposesTheDocumentsOwnNameAndFormat) {
  const QString rose = dir_.filePath(QStringLiteral("rose.jpg"));
  ASSERT_TRUE(SavePicture(rose.toStdString(), Pattern(8, 8), 90));
  ASSERT_TRUE(form_->OpenFile(rose));
  QString proposed, filter;
  // Runs while SaveAsCommand is blocked in the dialog, which is the one moment its proposal and
  // filter can be read. Rejecting it afterwards lets the command return false.
  guitest::WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    proposed = dialog->selectedFiles().value(0);
    filter = dialog->selectedNameFilter();
    dialog->reject();
  });
  EXPECT_FALSE(form_->SaveAsCommand());
  EXPECT_EQ(proposed, rose);
  EXPECT_TRUE(filter.startsWith(QStringLiteral("JPeg images"))) << filter.toStdString();
  EXPECT_EQ(form_->FindAction(QStringLiteral("&File/Save &As..."))->shortcut(),
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));

  // Save writes the file again without the dialog, asking for the quality.
  const QDateTime old = QDateTime::currentDateTime().addDays(-1);
  {
    // setFileTime() needs an open file, and ReadWrite opens it without cutting off its contents.
    QFile f(rose);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
  }
  QString prompt;
  ClickWhenModal(QStringLiteral("Save"), &prompt);
  EXPECT_TRUE(form_->SaveCommand());
  EXPECT_TRUE(prompt.contains(QStringLiteral("Save settings as default"))) << prompt.toStdString();
  EXPECT_GT(QFileInfo(rose).lastModified(), old.addSecs(60));

  // A DIB is read but not written: the last filter chosen gives the format.
  form_->SaveFilterIndex = 3;
  const QString dib = WriteBmp("scan.bmp", Pattern(4, 4));
  // Renaming gives a readable picture with an extension that is not written, without needing a
  // writer for it.
  ASSERT_TRUE(QFile::rename(dib, dir_.filePath(QStringLiteral("scan.dib"))));
  ASSERT_TRUE(form_->OpenFile(dir_.filePath(QStringLiteral("scan.dib"))));
  EXPECT_EQ(QFileInfo(form_->ProposedSaveName()).fileName(), QStringLiteral("scan.jpg"));
  proposed.clear();
  // The dialog proposes scan.jpg but is accepted with scan.png, so the file on disk shows that the
  // chosen name wins over the proposal.
  guitest::AcceptFileDialogWhenModal(dir_.filePath(QStringLiteral("scan.png")), &proposed);
  EXPECT_TRUE(form_->SaveCommand());  // not its own format: through the dialog
  EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("scan.jpg"));
  EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral("scan.png"))));

  QStringList filters;
  guitest::WhenModal([&](QWidget* w) {
    // The close stands outside the condition, so a dialog of another type is dismissed too and
    // OpenCommand cannot stay blocked.
    if (auto* dialog = qobject_cast<QFileDialog*>(w)) filters = dialog->nameFilters();
    w->close();
  });
  form_->OpenCommand();
  EXPECT_TRUE(filters.contains(QStringLiteral("Gradient files (*.vqd)"))) << filters.join('|').toStdString();
  EXPECT_EQ(filters.value(filters.size() - 1), QStringLiteral("All files (*)"));
}

// At the smallest window the status panels lie side by side, whole, also
// while the progress bar shows.
TEST_F(MainFormTest, StatusBarFitsTheSmallestWindow) {
  form_->NewImage(2000, 2000, RGB(1, 2, 3));
  form_->SetZoomIndex(12);
  form_->resize(form_->minimumSize());
  // Zero progress leaves the labels; one half must bring in the bar as a third widget, which takes
  // room from them.
  for (double progress : {0.0, 0.5}) {
    form_->SetProgress(progress);
    // The layout after a resize or a newly shown bar is settled by events, so the geometry is read
    // after they have run.
    QApplication::processEvents();
    std::vector<QWidget*> shown;
    // Direct children that are labels or progress bars are the panels; helpers such as the size
    // grip are left out of the overlap check.
    for (QWidget* w : form_->statusBar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisible() && (qobject_cast<QLabel*>(w) || qobject_cast<QProgressBar*>(w))) shown.push_back(w);
    ASSERT_GE(shown.size(), progress > 0 ? 3u : 2u);
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_TRUE(form_->statusBar()->rect().contains(shown[i]->geometry())) << i;
      // Starting at i + 1 compares each pair once and never a panel with itself.
      for (size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
            << shown[i]->metaObject()->className() << " over " << shown[j]->metaObject()->className();
    }
    for (QLabel* l : {form_->statusBar()->findChildren<QLabel*>().value(0)})
      EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text()))
          << l->text().toStdString();
  }
  form_->SetProgress(0);
}

TEST(DesktopWallpaperTest, DetectsTheDesktop) {
  // The first argument may be a colon-separated list, so the name is found inside it. The second,
  // the session name, decides when the first is empty, as in the plasma case; an unfamiliar name
  // gives Unknown.
  EXPECT_EQ(DesktopKindFrom(QStringLiteral("ubuntu:GNOME"), {}), TDesktopKind::Gnome);
  EXPECT_EQ(DesktopKindFrom(QStringLiteral("X-Cinnamon"), {}), TDesktopKind::Cinnamon);
  EXPECT_EQ(DesktopKindFrom(QStringLiteral("MATE"), {}), TDesktopKind::Mate);
  EXPECT_EQ(DesktopKindFrom(QStringLiteral("KDE"), {}), TDesktopKind::Kde);
  EXPECT_EQ(DesktopKindFrom(QStringLiteral("XFCE"), {}), TDesktopKind::Xfce);
  EXPECT_EQ(DesktopKindFrom({}, QStringLiteral("plasma")), TDesktopKind::Kde);
  EXPECT_EQ(DesktopKindFrom(QStringLiteral("i3"), {}), TDesktopKind::Unknown);
}

TEST(DesktopWallpaperTest, GnomeTilesThroughGSettings) {
  Recorder rec;
  // Stands in for gsettings: args[0] is the verb and args[2] the key. The replies are quoted as
  // the real program prints them, and %27 is an encoded apostrophe that Read must decode.
  rec.Answer = [](const QString&, const QStringList& args) {
    if (args.value(0) == QStringLiteral("get") && args.value(2) == QStringLiteral("picture-uri"))
      return TProcessResult{true, 0, QStringLiteral("'file:///home/u/It%27s.jpg'")};
    if (args.value(0) == QStringLiteral("get")) return TProcessResult{true, 0, QStringLiteral("'zoom'")};
    return TProcessResult{true, 0, {}};
  };
  TDesktopWallpaper desk(TDesktopKind::Gnome, rec.Runner());
  TWallpaperSetting cur;
  ASSERT_TRUE(desk.Read(cur));
  EXPECT_EQ(cur.File, QStringLiteral("/home/u/It's.jpg"));
  EXPECT_EQ(cur.Mode, QStringLiteral("zoom"));
  // Drops the calls made by Read, so that entry 0 below is the first command of SetTiled.
  rec.Calls.clear();
  QString message;
  ASSERT_TRUE(desk.SetTiled(QStringLiteral("/data/Wall Paper.bmp"), message));
  // The single quotes belong to the argument, since gsettings parses the value as GVariant text,
  // and the space in the file name is percent-encoded for the URI.
  EXPECT_EQ(rec.Calls.value(0).toStdString(),
            "gsettings set org.gnome.desktop.background picture-uri 'file:///data/Wall%20Paper.bmp'");
  EXPECT_TRUE(rec.Calls.contains(
      QStringLiteral("gsettings set org.gnome.desktop.background picture-options 'wallpaper'")));
}

TEST(DesktopWallpaperTest, PlasmaXfceAndFailures) {
  Recorder rec;
  TDesktopWallpaper kde(TDesktopKind::Kde, rec.Runner());
  QString message;
  // A double quote in the file name would end the string inside the Plasma script. Encoded as %22
  // in the URI, it cannot.
  ASSERT_TRUE(kde.SetTiled(QStringLiteral("/d/a\"b.bmp"), message));
  ASSERT_FALSE(rec.Calls.isEmpty());
  EXPECT_TRUE(rec.Calls[0].contains(QStringLiteral("d.writeConfig(\"FillMode\", 3)")));
  EXPECT_TRUE(rec.Calls[0].contains(QStringLiteral("\"file:///d/a%22b.bmp\"")));

  Recorder x;
  // Only the listing gets an answer: one last-image property and one unrelated entry. The
  // image-style path expected below is that property's path with the last part exchanged.
  x.Answer = [](const QString&, const QStringList& args) {
    if (args.contains(QStringLiteral("-l")))
      return TProcessResult{true, 0,
                            QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image\n/other")};
    return TProcessResult{true, 0, {}};
  };
  TDesktopWallpaper xfce(TDesktopKind::Xfce, x.Runner());
  ASSERT_TRUE(xfce.SetTiled(QStringLiteral("/d/w.bmp"), message));
  EXPECT_TRUE(x.Calls.contains(QStringLiteral(
      "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/last-image -s /d/w.bmp")));
  EXPECT_TRUE(x.Calls.contains(QStringLiteral(
      "xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/image-style -n -t int -s 2")));

  Recorder none;
  // Returns the default result, so nothing here reports success. An unknown desktop must yield
  // false from both methods and a message the user can understand.
  none.Answer = [](const QString&, const QStringList&) { return TProcessResult{}; };
  TDesktopWallpaper unknown(TDesktopKind::Unknown, none.Runner());
  EXPECT_FALSE(unknown.SetTiled(QStringLiteral("/d/w.bmp"), message));
  EXPECT_TRUE(message.contains(QStringLiteral("not supported")));
  TWallpaperSetting cur;
  EXPECT_FALSE(unknown.Read(cur));
}

TEST(DesktopWallpaperTest, QuotingHelpers) {
  EXPECT_EQ(GVariantString(QStringLiteral("a'b\\c")), QStringLiteral("'a\\'b\\\\c'"));
  EXPECT_EQ(FromGVariantString(QStringLiteral("'a\\'b'")), QStringLiteral("a'b"));
  EXPECT_EQ(JsString(QStringLiteral("a\"b\n")), QStringLiteral("\"a\\\"b\\u000a\""));
}

}  // namespace

int main(int argc, char** argv) { return guitest::RunTesslyGuiTests(argc, argv); }
