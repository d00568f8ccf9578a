// Wimplix through its real windows on the offscreen platform: start,
// settings, the flag window's spot, text, and the GIF export with and
// without the preview.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QWheelEvent>
#include <QWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "common/version.h"
#include "flag/app/FilmDisplay.h"
#include "flag/app/FlagForm.h"
#include "flag/app/PreviewForm.h"
#include "flag/app/ShowForm.h"
#include "flag/app/TextForm.h"
#include "flag/app/Wimplix.h"
#include "flag/default_image.h"
#include "flag/flag_picture.h"
#include "image/filenames.h"
#include "image/files.h"
#include "shell/widgets/NiceScrollBar.h"

namespace {

// Points at the folder owned by main, which outlives the tests. They put their own files in it.
QTemporaryDir* gHome;

// Ticks by hand instead of waiting for a timer. Three rounds of the largest frame count are enough
// for the tests to expect each frame in use to be rendered.
void RenderAll(TFlagForm& f) {
  for (int i = 0; i < 3 * kMaxFrames; ++i) f.TimerTick();
}

// Replaces ShowError so that an unexpected message fails the test instead of waiting for someone
// to close a box. Tests that expect an error set their own handler afterwards.
std::unique_ptr<TFlagForm> Start() {
  auto f = std::make_unique<TFlagForm>();
  f->ShowError = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
  f->InitAnimator();
  return f;
}

}  // namespace

// Each step removes the launcher first, so a file found afterwards was written by that very call.
// The constructor makes the first check with counter 0, and the two calls here return 1 and 2; the
// last one writes nothing.
TEST(Wimplix, FirstRunShowsTheLauncherTwiceThenNoMore) {
  OpenWimplixSettings()->clear();
  OpenWimplixInstallRecord()->clear();
  QFile::remove(WimplixLauncherPath());
  TFlagForm f;
  // The constructor ran the first check (counter 0): launcher written.
  EXPECT_TRUE(QFile::exists(WimplixLauncherPath()));
  QFile::remove(WimplixLauncherPath());
  EXPECT_EQ(f.FirstRunCheck(), 1);  // no install record yet: due again
  EXPECT_TRUE(QFile::exists(WimplixLauncherPath()));
  QFile::remove(WimplixLauncherPath());
  EXPECT_EQ(f.FirstRunCheck(), 2);
  EXPECT_FALSE(QFile::exists(WimplixLauncherPath()));
}

TEST(Wimplix, LauncherPointsAtTheRunningProgramUnlessAPackageProvidesOne) {
  OpenWimplixSettings()->clear();
  OpenWimplixInstallRecord()->clear();
  QFile::remove(WimplixLauncherPath());
  TFlagForm f;
  QFile launcher(WimplixLauncherPath());
  ASSERT_TRUE(launcher.open(QIODevice::ReadOnly));
  // The launcher was written by the constructor above. Its Exec line holds the full program path
  // in quotes, which a path with spaces needs.
  const QString entry = QString::fromUtf8(launcher.readAll());
  EXPECT_TRUE(entry.contains("Exec=\"" + QCoreApplication::applicationFilePath() + "\"\n"))
      << entry.toStdString();
  launcher.close();
  QFile::remove(WimplixLauncherPath());
  // Run from an installed package: the check is due again (no install
  // record), but the package's own desktop entry serves.
  f.RunsFromPackage = [] { return true; };
  // The result 1 shows that the check still ran and counted. Only the writing of the launcher is
  // left out, while the install record is filled in, as the last line of the test checks.
  EXPECT_EQ(f.FirstRunCheck(), 1);
  EXPECT_FALSE(QFile::exists(WimplixLauncherPath()));
  EXPECT_FALSE(OpenWimplixInstallRecord()->value("InstallPath").toString().isEmpty());
}

TEST(Wimplix, ChangingASettingResetsTheFrames) {
  auto f = Start();
  RenderAll(*f);
  // The slider's position is the frame count itself, so it bounds the frames that can be asked
  // about.
  const int n = f->FramesNiceScrollBar->Position();
  for (int i = 0; i < n; ++i) ASSERT_TRUE(f->Model().FrameRendered(i));
  f->HeightNiceScrollBar->SetPosition(70);
  EXPECT_EQ(f->Model().Params().Amplitude, 70);
  // Amplitude changes the look of each frame, so not one rendered earlier may be kept.
  for (int i = 0; i < n; ++i) EXPECT_FALSE(f->Model().FrameRendered(i));
  // The GIF settings never reset the frames.
  RenderAll(*f);
  // The delay matters to the saved file and not to the pixels, so throwing the frames away here
  // would be wasted work.
  f->DelayNiceScrollBar->SetPosition(9);
  EXPECT_TRUE(f->Model().FrameRendered(0));
  f->close();
}

TEST(Wimplix, RadialWavesDisableTheAngleAndKeepIt) {
  auto f = Start();
  // The angle is set before radial waves are switched on, so the 40 read at the end proves that
  // disabling the slider did not reset it.
  f->AngleNiceScrollBar->SetPosition(40);
  f->RadialCheckBox->setChecked(true);
  EXPECT_FALSE(f->AngleNiceScrollBar->isEnabled());
  f->RadialCheckBox->setChecked(false);
  EXPECT_TRUE(f->AngleNiceScrollBar->isEnabled());
  EXPECT_EQ(f->Model().Params().Angle, 40);
  f->close();
}

TEST(Wimplix, GifLabels) {
  auto f = Start();
  // Both ends of the slider, 0 and 101, mean an endless loop. Between them the position need not
  // equal the count: position 60 stands for 150 loops.
  f->LoopsNiceScrollBar->SetPosition(0);
  EXPECT_EQ(f->LoopsNiceScrollBar->CaptionText(), "Loops: continuous");
  f->LoopsNiceScrollBar->SetPosition(101);
  EXPECT_EQ(f->LoopsNiceScrollBar->CaptionText(), "Loops: continuous");
  f->LoopsNiceScrollBar->SetPosition(60);
  EXPECT_EQ(f->LoopsNiceScrollBar->CaptionText(), "Loops: 150");
  // The caption gives two to the power of the bits, here 2^3 = 8 colours.
  f->BitsNiceScrollBar->SetPosition(3);
  EXPECT_EQ(f->BitsNiceScrollBar->CaptionText(), "Colors: 8 (3 bit)");
  // GIF delays count in hundredths of a second, so position 7 is 70 msec.
  f->DelayNiceScrollBar->SetPosition(7);
  EXPECT_EQ(f->DelayNiceScrollBar->CaptionText(), "Delay: 70 msec");
  f->close();
}

// Frames by hand: Right and the wheel turned away raise it; the delay is
// typed in milliseconds.
TEST(Wimplix, SlidersMoveTheRightWayAndTakeTypedValues) {
  auto f = Start();
  TNiceScrollBar* frames = f->FramesNiceScrollBar;
  frames->SetPosition(12);
  QTest::keyClick(frames, Qt::Key_Right);
  EXPECT_EQ(frames->Position(), 13);
  const QPointF at = QRectF(frames->rect()).center();
  // Qt gives wheel angles in eighths of a degree, so 120 is one notch of 15 degrees; a positive y
  // means turned away from the user.
  QWheelEvent up(at, frames->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(frames, &up);
  EXPECT_EQ(frames->Position(), 14);
  EXPECT_EQ(f->Model().Params().Frames, 14);
  // The delay slider's page has to be in front, since the test clicks the slider and then expects
  // its editor to be visible.
  f->PageControl->setCurrentIndex(5);
  TNiceScrollBar* delay = f->DelayNiceScrollBar;
  QTest::mouseClick(delay, Qt::LeftButton, Qt::NoModifier, delay->ValueRect().center());
  ASSERT_TRUE(delay->Editor()->isVisible());
  // Typed in milliseconds but stored in steps of ten: 120 becomes position 12. Return commits the
  // value.
  QTest::keyClicks(delay->Editor(), QStringLiteral("120"));
  QTest::keyClick(delay->Editor(), Qt::Key_Return);
  EXPECT_EQ(delay->Position(), 12);
  EXPECT_EQ(delay->CaptionText(), "Delay: 120 msec");
  EXPECT_EQ(f->Model().Params().GifDelay, 12);
  f->close();
}

TEST(Wimplix, ArrowsPauseFirstThenStep) {
  auto f = Start();
  RenderAll(*f);
  // Kept so that the first click can be seen to pause without moving on.
  const int shown = f->Model().ShownIndex;
  QTest::mouseClick(f->RightSpeedButton, Qt::LeftButton);
  EXPECT_TRUE(f->PauseCheckBox->isChecked());
  EXPECT_EQ(f->Model().ShownIndex, shown);
  QTest::mouseClick(f->RightSpeedButton, Qt::LeftButton);
  // The step wraps around: with 12 frames, frame 11 is followed by frame 0.
  EXPECT_EQ(f->Model().ShownIndex, (shown + 1) % f->Model().Params().Frames);
  f->close();
}

TEST(Wimplix, ClickingTheFlagWindowPlacesTheSpot) {
  auto f = Start();
  TShowForm* show = f->ShowForm();
  show->SetDrawingSize(QSize(160, 100));
  // Lets the resize take effect before the box's size is used to work out the click positions.
  QApplication::processEvents();
  TFlagPaintBox* box = show->FlagPaintBox;
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
  // The spot is measured from the centre and not in window pixels: a click at half the width gives
  // 0, one at x = 0 gives -512.
  EXPECT_EQ(f->Model().Params().SpotX, 0);
  EXPECT_EQ(f->Model().Params().SpotY, 0);
  EXPECT_EQ(f->Model().PinCountdown, kPinDraws);
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(0, box->height() / 2));
  EXPECT_EQ(f->Model().Params().SpotX, -512);
  // Moving the spot changes the waves, so frames rendered for the old spot must be dropped.
  EXPECT_FALSE(f->Model().FrameRendered(0));
  // The drawing area stays within 16 x 16 .. 320 x 200.
  show->SetDrawingSize(QSize(1000, 1000));
  QApplication::processEvents();
  EXPECT_LE(box->width(), 320);
  EXPECT_LE(box->height(), 200);
  f->close();
}

TEST(Wimplix, SettingsSurviveARestart) {
  {
    // The block ends the first form before the settings are opened below, so what is read there
    // was written on closing.
    auto f = Start();
    f->BrightnessNiceScrollBar->SetPosition(150);
    f->TransparentCheckBox->setChecked(false);
    f->AntialiasRadioGroup->button(2)->click();
    f->close();
  }
  {
    auto s = OpenWimplixSettings();
    EXPECT_EQ(s->value("Settings/Brightness").toInt(), 150);
    // A value of the wrong type keeps the control's value; out of range is clamped.
    s->setValue("Settings/Contrast", "loud");
    // Above the slider's maximum; it is expected back as 40.
    s->setValue("Settings/Frames", 400);
  }
  auto f = Start();
  EXPECT_EQ(f->BrightnessNiceScrollBar->Position(), 150);
  EXPECT_EQ(f->Model().Params().Brightness, 150);
  EXPECT_FALSE(f->Model().Params().Transparent);
  EXPECT_EQ(f->Model().Params().Antialiasing, 2);
  EXPECT_EQ(f->ContrastNiceScrollBar->Position(), 50);
  EXPECT_EQ(f->FramesNiceScrollBar->Position(), 40);
  f->close();
  // The tests in this program share one settings file, so the altered values must not reach the
  // next test.
  OpenWimplixSettings()->remove("Settings");
}

// The settings file is read and replaced like every other file: a link is
// written through and keeps its file's mode; what is not a regular file is
// neither read (a FIFO would block the start) nor replaced.
TEST(Wimplix, SettingsFileThatIsNoFileIsLeftAlone) {
  // GenericConfigLocation follows XDG_CONFIG_HOME, which main points into the temporary folder, so
  // the user's own settings are not touched.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Tarnim";
  const QString path = folder + "/Wimplix.ini", kept = folder + "/kept.ini";
  QDir().mkpath(folder);
  QFile::remove(path);
  ASSERT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0644), 0);
  {
    TFlagForm f;  // the first-run check reads the counter
    // -1 tells that the counter could not be read or kept. Reaching this line at all shows that
    // neither the constructor nor the check waited on the FIFO.
    EXPECT_EQ(f.FirstRunCheck(), -1);
    f.close();
  }
  struct stat st {};
  // lstat looks at the name itself without following a link, so it reports whatever now stands at
  // this path.
  ASSERT_EQ(::lstat(path.toLocal8Bit().constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  QFile::remove(path);

  // The temporary QFile closes at the end of the statement and leaves an empty file for the link
  // to point at.
  ASSERT_TRUE(QFile(kept).open(QIODevice::WriteOnly));
  ASSERT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner));
  ASSERT_TRUE(QFile::link(kept, path));
  {
    auto f = Start();
    f->BrightnessNiceScrollBar->SetPosition(140);
    f->close();
  }
  // A save that simply renamed a new file over this path would have turned the link into a regular
  // file.
  EXPECT_TRUE(QFileInfo(path).isSymLink());
  // stat on the target: its mode must still be 0600 after the save, not the default for new files.
  ASSERT_EQ(::stat(kept.toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(OpenWimplixSettings()->value("Settings/Brightness").toInt(), 140);
  QFile::remove(path);
  QFile::remove(kept);
}

TEST(Wimplix, TextIsDrawnOnlyWhenTheFirstLineHasText) {
  TTextSettings t;
  t.Color = RGB(255, 255, 255);
  t.Shadow = 0;
  TDIB picture = DefaultFlagImage();
  const TDIB before = DefaultFlagImage();
  // The first line is empty, so nothing at all is drawn, although the second line has text.
  t.Text = "\nsecond line";
  DrawTextOverlay(t, picture);
  // Compares width * 3 bytes in each row, the pixels of a 24 bit picture, and leaves out padding
  // at the row's end.
  for (int y = 0; y < picture.Height(); ++y)
    ASSERT_EQ(0, memcmp(picture.ConstScanLine(y), before.ConstScanLine(y), size_t(picture.Width()) * 3));
  t.Text = "Hi";
  t.Shadow = 50;
  DrawTextOverlay(t, picture);
  int changed = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) changed += picture.GetPixel(x, y) != before.GetPixel(x, y);
  // A loose limit, because the exact number of changed pixels depends on the fonts of the machine.
  EXPECT_GT(changed, 50);
}

TEST(Wimplix, TextDialogPreviewBackgroundFollowsTheColour) {
  auto f = Start();
  TTextForm* text = f->TextForm();
  TTextSettings t = text->Settings();
  t.Shadow = 0;
  t.Color = RGB(255, 255, 200);  // light: black behind it
  // With no text to draw, the corner pixel is sure to be background.
  t.Text = "";
  text->SetSettings(t);
  EXPECT_EQ(text->PreviewImage().GetPixel(0, 0), RGB(0, 0, 0));
  t.Color = RGB(10, 10, 10);
  text->SetSettings(t);
  EXPECT_EQ(text->PreviewImage().GetPixel(0, 0), RGB(255, 255, 255));
  // With the text set, the flag's picture carries it after composing.
  t.Text = "Flag";
  t.Color = RGB(255, 0, 0);
  text->SetSettings(t);
  // New text settings reach the flag's picture through this call; TextedImage is read after it for
  // that reason.
  f->ComposeSourceImage();
  const TDIB& texted = f->Model().TextedImage();
  const TDIB plain = DefaultFlagImage();
  bool differs = false;
  for (int y = 0; y < plain.Height() && !differs; ++y)
    differs = memcmp(texted.ConstScanLine(y), plain.ConstScanLine(y), size_t(plain.Width()) * 3) != 0;
  EXPECT_TRUE(differs);
  f->close();
}

TEST(Wimplix, ExportWithoutAndWithPreview) {
  auto f = Start();
  f->FramesNiceScrollBar->SetPosition(6);
  const QString plain = gHome->filePath("plain.gif"), previewed = gHome->filePath("previewed.gif");
  // Takes the place of the file dialog, which would wait for a user. The lambda is replaced before
  // each export that needs another name.
  f->AskSaveFileName = [&] { return plain; };
  ASSERT_TRUE(f->ExportGif(false));
  QImageReader r(plain);
  EXPECT_EQ(r.format(), "gif");
  EXPECT_EQ(r.imageCount(), 6);
  // The busy flag has to be cleared again after the export.
  EXPECT_EQ(f->Model().BusyFlags & kBusyGif, 0);

  QString status;
  int strip = -1;
  f->AskSaveFileName = [&] { return previewed; };
  // Stands in for the user looking at the preview. The status and the strip are recorded in here
  // because the strip is emptied once the export is over. Returning true accepts, false cancels.
  f->RunPreview = [&] {
    status = f->PreviewForm()->StatusText();
    strip = f->PreviewForm()->GIFFilmDisplay->Count();
    return true;
  };
  ASSERT_TRUE(f->ExportGif(true));
  const QSize size = f->ShowForm()->DrawingSize();
  EXPECT_EQ(status, GifSummary(size.width(), size.height(), 8, 6));
  EXPECT_EQ(strip, 6);
  EXPECT_EQ(f->PreviewForm()->GIFFilmDisplay->Count(), 0);  // emptied afterwards
  EXPECT_TRUE(QFile::exists(previewed));

  // Cancelled: nothing written.
  const QString cancelled = gHome->filePath("cancelled.gif");
  f->RunPreview = [] { return false; };
  f->AskSaveFileName = [&] { return cancelled; };
  EXPECT_FALSE(f->ExportGif(true));
  EXPECT_FALSE(QFile::exists(cancelled));
  f->close();
}

// Closing the control window ends the real message loop and writes the
// settings, even with the first-start About box still open.
TEST(Wimplix, ClosingTheControlWindowEndsTheProgram) {
  OpenWimplixSettings()->clear();
  bool timedOut = false;
  // Fires once RunWimplix has its message loop running. RunWimplix makes the control window
  // itself, so it has to be looked up among the top-level windows.
  QTimer::singleShot(50, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TFlagForm*>(w); f && f->isVisible()) {
        f->ShowError = [](const QString& m) { ADD_FAILURE() << m.toStdString(); };
        f->close();
      }
  });
  QTimer::singleShot(10000, [&] {
    timedOut = true;
    QCoreApplication::exit(98);
  });
  EXPECT_EQ(RunWimplix(*qApp), 0);
  EXPECT_FALSE(timedOut);
  // The settings were cleared at the start, so this key proves that closing wrote them.
  EXPECT_TRUE(OpenWimplixSettings()->contains("Forms/PreviewW"));
}

// A closed flag window comes back through View > Flag window.
TEST(Wimplix, TheFlagWindowComesBack) {
  auto f = Start();
  ASSERT_TRUE(f->ShowForm()->isVisible());
  // Closing the flag window hides it and leaves the control window open; the same form is then
  // shown again by the menu action.
  f->ShowForm()->close();
  EXPECT_FALSE(f->ShowForm()->isVisible());
  EXPECT_TRUE(f->isVisible());
  f->FlagWindowAction->trigger();
  EXPECT_TRUE(f->ShowForm()->isVisible());
  EXPECT_TRUE(f->FlagWindowAction->isChecked());
  f->close();
}

// At first start both windows open side by side near the middle of the
// work area; stored placements round-trip and are kept inside it.
TEST(Wimplix, WindowPlacement) {
  // Without stored placements the next start counts as the first one.
  OpenWimplixSettings()->remove("Forms");
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QRect control, flag;
  {
    auto f = Start();
    control = f->frameGeometry(), flag = f->ShowForm()->frameGeometry();
    const QRect both = control.united(flag);
    EXPECT_TRUE(area.contains(both));
    // Near the middle: the frames are only estimated before they exist.
    EXPECT_LE(std::abs(both.center().x() - area.center().x()), area.width() / 20);
    EXPECT_LE(std::abs(both.center().y() - area.center().y()), area.height() / 20);
    // QRect::right() is left + width - 1, so the next free column is one further. A control window
    // at 100 and 300 wide has right() 399, and the flag window starts at 400.
    EXPECT_EQ(flag.left(), control.right() + 1);
    EXPECT_EQ(flag.top(), control.top());
    f->ShowForm()->resize(200, 120);
    // A gap of 12 pixels from the control window is more than SnapFlagWindow closes (under 8), so
    // the position is one that snapping would leave alone.
    f->ShowForm()->move(flag.topLeft() + QPoint(12, 40));
    // pos() includes the window frame and size() does not. The restarts below compare the same
    // pair, so the mix does no harm.
    flag = QRect(f->ShowForm()->pos(), f->ShowForm()->size());
    f->close();
  }
  // Repeated because an error of one frame width per restart would add up, while a single run
  // might hide it.
  for (int run = 0; run < 5; ++run) {
    auto f = Start();
    EXPECT_EQ(f->pos(), control.topLeft()) << run;
    EXPECT_EQ(QRect(f->ShowForm()->pos(), f->ShowForm()->size()), flag) << run;
    f->close();
  }
  {
    auto s = OpenWimplixSettings();
    s->setValue("Forms/ControlPanelX", -5000);
    s->setValue("Forms/ControlPanelY", 99999);
    // This is 2^32 + 20, so cutting it to 32 bits would give 20. The check on x() below makes sure
    // that did not happen.
    s->setValue("Forms/PreviewX", "4294967316");  // past 32 bits: refused, not 20
    s->setValue("Forms/PreviewW", 20000);
    s->setValue("Forms/PreviewH", 20000);
  }
  auto f = Start();
  EXPECT_TRUE(area.contains(f->frameGeometry()));
  EXPECT_TRUE(area.contains(f->ShowForm()->frameGeometry()));
  EXPECT_NE(f->ShowForm()->x(), 20);
  // The stored 20000 x 20000 is brought down to the largest drawing area, 320 x 200.
  EXPECT_EQ(f->ShowForm()->DrawingSize(), QSize(320, 200));
  f->close();
  OpenWimplixSettings()->remove("Forms");
}

// All six tabs in view at once, and the GIF preview's summary whole even
// for the largest flag and frame count.
TEST(Wimplix, NothingClipped) {
  auto f = Start();
  QTabBar* bar = f->PageControl->tabBar();
  ASSERT_EQ(bar->count(), 6);
  // A tab bar too narrow for its tabs scrolls some of them out of its own rectangle, which this
  // check catches for each tab.
  for (int i = 0; i < bar->count(); ++i) EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << i;
  f->FramesNiceScrollBar->SetPosition(40);
  f->ShowForm()->SetDrawingSize(QSize(320, 200));
  QApplication::processEvents();
  QLabel* summary = f->PreviewForm()->StatusPanel;
  // With -1 against 0 the comparison at the end fails if RunPreview was never called.
  int room = -1, needed = 0;
  // Measured while the preview is open: the summary is filled in by then, and the label gets its
  // real width once the form is shown and its events are handled. Returning false cancels the
  // export.
  f->RunPreview = [&] {
    f->PreviewForm()->show();
    QApplication::processEvents();
    room = summary->contentsRect().width();
    needed = summary->fontMetrics().horizontalAdvance(summary->text());
    f->PreviewForm()->hide();
    return false;
  };
  f->ExportGif(true);
  // An empty summary needs no room and would pass the width check without testing anything.
  EXPECT_EQ(summary->text().isEmpty(), false);
  EXPECT_GE(room, needed);
  f->close();
}

// Captions as spelt, and the About box with the version of this build.
TEST(Wimplix, CaptionsAndVersion) {
  auto f = Start();
  EXPECT_EQ(f->TextForm()->ShaddowNiceScrollBar->CaptionText(), "Shadow depth: 25%");
  QStringList labels;
  for (QLabel* l : f->findChildren<QLabel*>()) labels << l->text();
  EXPECT_TRUE(labels.contains("These settings will only affect the saved gif file."));
  // FirstRunCheck returns while the box is still open, so the test can go on to look for it as a
  // child of the control window.
  OpenWimplixSettings()->clear();  // a first start shows the About box
  f->FirstRunCheck();
  QApplication::processEvents();
  QMessageBox* about = f->findChild<QMessageBox*>();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->text().contains(QStringLiteral("Version " TESSLY_VERSION)));
  // A dialog over the control window: its type, no minimise or maximise.
  EXPECT_EQ(about->windowType(), Qt::Dialog);
  EXPECT_FALSE(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  ASSERT_NE(about->windowHandle(), nullptr);
  // The transient parent ties the box to the control window, so that window managers keep it above
  // that window.
  EXPECT_EQ(about->windowHandle()->transientParent(), f->windowHandle());
  about->close();
  f->close();
}

// Open takes every format Tessly reads; a file it cannot read is named in
// the message with the reason.
TEST(Wimplix, OpensEveryFormatTesslyReads) {
  auto f = Start();
  // Qt parts the entries of a file filter with two semicolons. The first entry covers the readable
  // formats together, followed by one entry for each format.
  const QStringList filters = QString::fromStdString(DialogFilter(kFlagOpenFilter)).split(";;");
  EXPECT_TRUE(filters.value(0).contains("*.png") && filters.value(0).contains("*.tif"));
  EXPECT_EQ(filters.mid(1, 3), (QStringList{"Bitmaps (*.bmp)", "JPegs (*.jpg)", "GIFs (*.gif)"}));
  TDIB picture(30, 20, 24);
  picture.Fill(RGB(10, 200, 30));
  for (const char* name : {"flag.png", "flag.jpeg", "flag.bmp"}) {
    const QString path = gHome->filePath(name);
    ASSERT_TRUE(SavePicture(path.toStdString(), picture));
    ASSERT_TRUE(f->LoadFlagPicture(path)) << name;
    EXPECT_EQ(f->Model().TextedImage().Width(), 30) << name;
  }
  QString shown;
  // Start's handler would fail the test on a message, but here the message is expected and kept
  // for the checks below.
  f->ShowError = [&](const QString& m) { shown = m; };
  const QString bad = gHome->filePath("notes.png");
  QFile text(bad);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("just some notes");
  text.close();
  EXPECT_FALSE(f->LoadFlagPicture(bad));
  EXPECT_TRUE(shown.startsWith(bad + " could not be opened.\n")) << shown.toStdString();
  // The fixed part " could not be opened.\n" has 22 characters, so anything longer than the path
  // plus 22 carries a reason after it.
  EXPECT_GT(shown.size(), bad.size() + 22);         // with the reason
  EXPECT_EQ(f->Model().TextedImage().Width(), 30);  // the previous picture stays
  f->close();
}

// Font families as users know them, the default family or a substitute
// that keeps its metrics selected.
TEST(Wimplix, FontList) {
  const QStringList families = ScreenFontFamilies();
  ASSERT_FALSE(families.isEmpty());
  QStringList unique = families;
  // removeDuplicates returns how many entries it took out, so 0 means that each family was listed
  // once.
  EXPECT_EQ(unique.removeDuplicates(), 0);
  // Qt adds the foundry in brackets, as in "Name [Foundry]", when several foundries offer one
  // family; users should see the bare name.
  for (const QString& f : families) EXPECT_FALSE(f.contains(" [")) << f.toStdString();
  // An installed font is kept. Otherwise a font of matching metrics is picked, not simply the
  // first one installed: DejaVu Sans is passed over for Liberation Sans. Where two would do, as
  // with Liberation Serif and Tinos, the Liberation font wins.
  const struct {
    const char* stored;
    QStringList installed;
    const char* shown;
  } cases[] = {
      {"Arial", {"Arial", "Liberation Sans"}, "Arial"},
      {"Arial", {"DejaVu Sans", "Liberation Sans"}, "Liberation Sans"},
      {"Arial", {"Arimo"}, "Arimo"},
      {"Times New Roman", {"Liberation Serif", "Tinos"}, "Liberation Serif"},
      {"Courier New", {"Cousine"}, "Cousine"},
  };
  for (const auto& c : cases) EXPECT_EQ(FontSubstitute(c.stored, c.installed), c.shown) << c.stored;
  // Drops a stored font name, so the form starts from its default, Arial or the substitute for it.
  OpenWimplixSettings()->remove("Text");
  auto f = Start();
  if (families.contains("Liberation Sans") && !families.contains("Arial"))
    EXPECT_EQ(f->TextForm()->Settings().FontName, "Liberation Sans");
  EXPECT_EQ(f->TextForm()->Settings().FontName, FontSubstitute("Arial", families));
  f->close();
}

TEST(Wimplix, FilmStripSelection) {
  TFilmDisplay film;
  // An empty strip has no cell under the mouse, so the selection stays at -1.
  QTest::mouseClick(&film, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(film.ItemIndex(), -1);
  QImage cell(20, 10, QImage::Format_RGB32);
  cell.fill(Qt::green);
  for (int i = 0; i < 3; ++i) film.Add(cell);
  // Each cell takes 20 + 8 + 2 = 30 pixels across, so three take 90; the height is 10 + 16 = 26.
  EXPECT_EQ(film.width(), (20 + 8 + 2) * 3);
  EXPECT_EQ(film.height(), 10 + 16);
  // The last column, x = 89, still belongs to the third cell, index 2.
  QTest::mouseClick(&film, Qt::LeftButton, {}, QPoint(film.width() - 1, 5));
  EXPECT_EQ(film.ItemIndex(), 2);
  QTest::keyClick(&film, Qt::Key_Right);
  // Right on the last cell stays there and does not wrap to the first.
  EXPECT_EQ(film.ItemIndex(), 2);
  QTest::keyClick(&film, Qt::Key_Left);
  EXPECT_EQ(film.ItemIndex(), 1);
  // The selected cell's ring is red; the perforation white on black.
  const QImage img = film.Render();
  const QRect c = film.CellRect(1);
  EXPECT_EQ(img.pixelColor(c.left() + 1, 4 + 1), QColor(Qt::red));
  // The middle of a hole in the perforation. The cell is 20 + 8 = 28 wide and 28 % 16 = 12, so the
  // point lies (12 + 8) / 2 = 10 pixels from the cell's left edge.
  EXPECT_EQ(img.pixelColor(c.left() + ((28 % 16) + 8) / 2, 1), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(c.left(), 0), QColor(Qt::black));
}

int main(int argc, char** argv) {
  // Declared before the application, so the folder is removed after the application has gone.
  QTemporaryDir home;
  gHome = &home;
  // These variables must be set before QApplication is made, since it picks its platform plugin
  // while starting. The two XDG folders keep settings and launchers out of the user's home, and
  // offscreen lets the tests run without a display.
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
