/*
 * Connects the controls of the main window with the flag model, the flag window and the settings
 * file. A changed control makes ReadControls collect a full parameter set for the model, and a
 * timer advances the model and has the flag window draw. The loaded or pasted picture is kept
 * without text, and the text is drawn on a copy that goes to the model. The constructor only
 * builds the windows; InitAnimator must follow to load picture and settings, show the form and
 * start the timer. Closing writes the settings back.
 */
#include "flag/app/FlagForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

#include "common/file_access.h"
#include "common/paths.h"
#include "common/version.h"
#include "flag/app/IniSettings.h"
#include "flag/app/PreviewForm.h"
#include "flag/app/ShowForm.h"
#include "flag/app/TextForm.h"
#include "flag/default_image.h"
#include "flag/flag_picture.h"
#include "flag/gif_export.h"
#include "image/filenames.h"
#include "shell/core/settingsbase.h"
#include "shell/widgets/ColorChoice.h"
#include "shell/widgets/NiceScrollBar.h"
#include "shell/widgets/PictureFileDialog.h"
#include "shell/widgets/QtDIB.h"
#include "shell/widgets/UserFolders.h"
#include "shell/widgets/WindowKinds.h"
#include "shell/widgets/WindowPlacement.h"

// Also stored in the install record: when this text changes, FirstRunCheck treats the next start
// as a new installation.
const char* const kWimplixVersion = "Version " TESSLY_VERSION;

// ~/.config/Tarnim/Wimplix.ini, where QSettings keeps a user's "Tarnim" "Wimplix"
// (in portable mode, the settings folder beside the program).
QString WimplixSettingsPath(const QString& name) {
  return UserConfigFolder() + "/Tarnim/" + name + ".ini";
}

std::unique_ptr<QSettings> OpenWimplixSettings() { return OpenIniSettings(WimplixSettingsPath("Wimplix")); }

// The machine-wide install record is not writable for a user here, so it
// lives in its own file beside the user's settings.
std::unique_ptr<QSettings> OpenWimplixInstallRecord() {
  return OpenIniSettings(WimplixSettingsPath("WimplixInstall"));
}

QString WimplixLauncherPath() {
  return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + "/Tarnim/Wimplix.desktop";
}

// For a program in /usr/bin this looks for /usr/share/applications/org.tarnim.Wimplix.desktop.
bool WimplixRunsFromPackage() { return !InstalledDesktopEntry("org.tarnim.Wimplix").empty(); }

namespace {

// The integer settings of the "Settings" key, with the control of each.
struct SliderSetting {
  // Name and limits come from the shared range by reference; the member pointer is applied to a
  // form with this->*Control.
  const TFlagSetting& Range;
  TNiceScrollBar* TFlagForm::*Control;
};

// Loading and saving both loop over this table, with Range.Name as the key in the file, so a
// renamed range no longer finds its stored value. ReadControls and WriteControls name their
// sliders one by one: a new slider needs a row here and a line in each of them.
const SliderSetting kSliders[] = {
    {FlagRanges::Frames, &TFlagForm::FramesNiceScrollBar},
    {FlagRanges::Distance, &TFlagForm::DistanceNiceScrollBar},
    {FlagRanges::Amplitude, &TFlagForm::HeightNiceScrollBar},
    {FlagRanges::Frequency, &TFlagForm::FrequencyNiceScrollBar},
    {FlagRanges::Angle, &TFlagForm::AngleNiceScrollBar},
    {FlagRanges::BumpIntensity, &TFlagForm::BumpAmpNiceScrollBar},
    {FlagRanges::BumpFrequency, &TFlagForm::BumpSizeNiceScrollBar},
    {FlagRanges::Brightness, &TFlagForm::BrightnessNiceScrollBar},
    {FlagRanges::Contrast, &TFlagForm::ContrastNiceScrollBar},
    {FlagRanges::GifDelay, &TFlagForm::DelayNiceScrollBar},
    {FlagRanges::GifLoops, &TFlagForm::LoopsNiceScrollBar},
    {FlagRanges::GifBits, &TFlagForm::BitsNiceScrollBar},
};

// A value that is missing, not a whole number or outside 32 bits leaves
// `value` (a number past 32 bits is refused, not wrapped).
bool ReadInt(QSettings& s, const QString& key, int& value) {
  if (!s.contains(key)) return false;
  bool ok = false;
  // Parsed with 64 bits so that the range test sees the real number: 4294967297 is refused here,
  // while a plain cast would turn it into 1.
  const qlonglong v = s.value(key).toString().trimmed().toLongLong(&ok);
  if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  value = int(v);
  return true;
}

// Takes true, 1, false and 0 in any letter case. Other text, even with a blank around it, returns
// false and leaves `value` alone.
bool ReadBool(QSettings& s, const QString& key, bool& value) {
  if (!s.contains(key)) return false;
  const QString t = s.value(key).toString().toLower();
  if (t == "true" || t == "1")
    value = true;
  else if (t == "false" || t == "0")
    value = false;
  else
    return false;
  return true;
}

// The message for a picture that cannot be read: the file, then the reason
// (without the file name the loader may have put in front of it).
QString OpenFailedText(const QString& fileName, QString reason) {
  // "/a/b.bmp: Permission denied" becomes "Permission denied"; the 2 skips the colon and the
  // blank.
  if (reason.startsWith(fileName + ": ")) reason = reason.mid(fileName.size() + 2);
  return QString::fromStdString(OpenFailedMessage(fileName.toStdString(), reason.toStdString()));
}

// A message box with a dialog's decorations (no minimise or maximise
// buttons), modal to parent.
static void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, "Wimplix", text, QMessageBox::Ok, parent);
  MakeDialog(&box);
  box.exec();
}

// Quoting of the Exec key of a desktop entry.
QString DesktopExecQuote(const QString& path) {
  QString q = path;
  // The backslash must come first. Later in the list it would double the backslashes just added in
  // front of the other characters.
  for (const char* c : {"\\", "\"", "`", "$"}) q.replace(c, QString("\\") + c);
  return "\"" + q + "\"";
}

// Takes its limits from the same range that LoadFlagSettings clamps to. The layout already belongs
// to a page, so adding the slider gives it to that page, which deletes it.
TNiceScrollBar* Slider(QVBoxLayout* l, const QString& caption, const TFlagSetting& r, int step) {
  auto* s = new TNiceScrollBar;
  s->Setup(caption, r.Min, r.Max, step, r.Default);
  l->addWidget(s);
  return s;
}

}  // namespace

TFlagForm::TFlagForm() {
  setWindowTitle("Wimplix");
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // The form reaches its dialogs through these assignable members. For the two that ask for a
  // name, an empty string means the user cancelled, and callers then stop without changing
  // anything.
  AskOpenFileName = [this] {
    TPictureFileDialog dlg(this, "Open", QString(),
                           QString::fromStdString(DialogFilter(kFlagOpenFilter)).split(";;"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setDefaultSuffix("bmp");
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                             : QString();
  };
  AskSaveFileName = [this] {
    QFileDialog dlg(this, "Save", QString(), "GIF images (*.gif)");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix("gif");
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                             : QString();
  };
  // preview_ does not exist yet at this point; it is looked up when the function is called, not
  // now.
  RunPreview = [this] { return preview_->exec() == QDialog::Accepted; };
  ShowError = [this](const QString& m) { ShowMessageBox(this, QMessageBox::Critical, m); };

  BuildControls();
  BuildMenu();
  statusBar()->setSizeGripEnabled(false);
  model_.OnStatus = [this](const std::string& s) { statusBar()->showMessage(QString::fromStdString(s)); };

  // The four windows in their order: this one, the flag, the text dialog,
  // the GIF preview.
  FirstRunCheck();
  show_ = new TShowForm(model_, this);
  // Set only after the flag window exists, since the callback uses show_ without testing it.
  model_.OnDisplayStatus = [this](const std::string& s) { show_->SetStatus(QString::fromStdString(s)); };
  show_->SetControlWindow(this);
  text_ = new TTextForm(this);
  preview_ = new TPreviewForm(this);
  timer_ = new QTimer(this);
  // Only prepared here. InitAnimator starts it once the picture and the settings are in place.
  timer_->setInterval(kFlagTimerInterval);
  connect(timer_, &QTimer::timeout, this, &TFlagForm::TimerTick);
  connect(show_, &TShowForm::SpotChanged, this, [this] { show_->DrawCurrentFrame(); });
}

// The timer is a child object and is deleted by the base class, after this form's own members are
// gone, so it is stopped first.
TFlagForm::~TFlagForm() { timer_->stop(); }

// Builds all controls first and connects them at the end. The handlers call ReadControls, which
// reads every control, so a signal from a half-built form would meet pointers that are not set.
// Flag settings lead to ClickNewFlag, the three GIF sliders to GifSettingChange.
void TFlagForm::BuildControls() {
  auto* central = new QWidget;
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(4, 4, 4, 4);
  PageControl = new QTabWidget;
  // All six tabs in view: the window is as wide as the tab row needs.
  PageControl->setUsesScrollButtons(false);
  outer->addWidget(PageControl);
  auto page = [this](const QString& name) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    PageControl->addTab(w, name);
    return l;
  };

  QVBoxLayout* anim = page("Animation");
  FramesNiceScrollBar = Slider(anim, "Frames: <pos>", FlagRanges::Frames, 1);
  DistanceNiceScrollBar = Slider(anim, "Distance: <pos>", FlagRanges::Distance, 1);
  auto* aaBox = new QGroupBox("Antialiasing");
  auto* aaLayout = new QVBoxLayout(aaBox);
  AntialiasRadioGroup = new QButtonGroup(this);
  const char* aaNames[] = {"disabled (fast)", "2x2", "4x4 (slow)"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(aaNames[i]);
    // The button's id is the stored Antialiasing value, 0 to 2. Reordering the names would change
    // what saved settings mean.
    AntialiasRadioGroup->addButton(r, i);
    aaLayout->addWidget(r);
  }
  AntialiasRadioGroup->button(0)->setChecked(true);
  anim->addWidget(aaBox);
  anim->addStretch();

  QVBoxLayout* flag = page("Flag");
  HeightNiceScrollBar = Slider(flag, "Amplitude: <pos>%", FlagRanges::Amplitude, 5);
  FrequencyNiceScrollBar = Slider(flag, "Frequency: <pos>", FlagRanges::Frequency, 2);
  AngleNiceScrollBar = Slider(flag, QString("Angle: <pos>") + QChar(0xB0), FlagRanges::Angle, 5);
  RadialCheckBox = new QCheckBox("Radial waves");
  flag->addWidget(RadialCheckBox);
  flag->addStretch();

  QVBoxLayout* bump = page("Bump");
  BumpAmpNiceScrollBar = Slider(bump, "Intensity: <pos>%", FlagRanges::BumpIntensity, 1);
  BumpSizeNiceScrollBar = Slider(bump, "Frequency: <pos>", FlagRanges::BumpFrequency, 1);
  bump->addStretch();

  QVBoxLayout* light = page("Light");
  BrightnessNiceScrollBar = Slider(light, "Brightness: <pos>%", FlagRanges::Brightness, 2);
  ContrastNiceScrollBar = Slider(light, "Contrast: <pos>%", FlagRanges::Contrast, 1);
  SwapLightCheckBox = new QCheckBox("Invert brightness");
  light->addWidget(SwapLightCheckBox);
  light->addStretch();

  QVBoxLayout* back = page("Background");
  TransparentCheckBox = new QCheckBox("Transparent");
  TransparentCheckBox->setChecked(true);
  back->addWidget(TransparentCheckBox);
  BackColorChoice = new TColorChoice("Color");
  back->addWidget(BackColorChoice);
  back->addStretch();

  QVBoxLayout* gif = page("GIF");
  // Shown (and typed) as what they mean: milliseconds, loops, colours.
  DelayNiceScrollBar = Slider(gif, "Delay: <pos> msec", FlagRanges::GifDelay, 1);
  // The position stays the stored value: position 5 is shown as 50 msec but is read, saved and
  // passed to the model as 5.
  DelayNiceScrollBar->SetValueDisplay([](int p) { return p * 10; });
  LoopsNiceScrollBar = Slider(gif, "Loops: <pos>", FlagRanges::GifLoops, 1);
  // The position is an index of sorts, not the count itself. GifLoopCount turns it into the number
  // of loops, where 0 stands for endless repetition and is shown as a word.
  LoopsNiceScrollBar->SetValueDisplay(GifLoopCount, [](int p) {
    const int loops = GifLoopCount(p);
    return loops == 0 ? QString("continuous") : QString::number(loops);
  });
  BitsNiceScrollBar = Slider(gif, "Colors: <pos>", FlagRanges::GifBits, 1);
  // Position 4 is shown as "16 (4 bit)", position 8 as "256 (8 bit)".
  BitsNiceScrollBar->SetValueDisplay([](int bits) { return 1 << bits; },
                                     [](int bits) { return QString("%1 (%2 bit)").arg(1 << bits).arg(bits); });
  auto* note = new QLabel("These settings will only affect the saved gif file.");
  note->setWordWrap(true);
  gif->addWidget(note);
  gif->addStretch();

  auto* pauseRow = new QHBoxLayout;
  PauseCheckBox = new QCheckBox("Pause");
  LeftSpeedButton = new QToolButton;
  LeftSpeedButton->setArrowType(Qt::LeftArrow);
  LeftSpeedButton->setAutoRaise(true);
  RightSpeedButton = new QToolButton;
  RightSpeedButton->setArrowType(Qt::RightArrow);
  RightSpeedButton->setAutoRaise(true);
  pauseRow->addWidget(PauseCheckBox);
  pauseRow->addStretch();
  pauseRow->addWidget(LeftSpeedButton);
  pauseRow->addWidget(RightSpeedButton);
  outer->addLayout(pauseRow);
  setCentralWidget(central);

  for (TNiceScrollBar* s : {FramesNiceScrollBar, DistanceNiceScrollBar, HeightNiceScrollBar,
                            FrequencyNiceScrollBar, AngleNiceScrollBar, BumpAmpNiceScrollBar,
                            BumpSizeNiceScrollBar, BrightnessNiceScrollBar, ContrastNiceScrollBar})
    connect(s, &TNiceScrollBar::Change, this, &TFlagForm::ClickNewFlag);
  // idClicked comes from clicks only, not from setChecked, unlike the toggled signals below.
  // WriteControls does not depend on it, as it calls ClickNewFlag itself.
  connect(AntialiasRadioGroup, &QButtonGroup::idClicked, this, &TFlagForm::ClickNewFlag);
  connect(RadialCheckBox, &QCheckBox::toggled, this, &TFlagForm::ClickNewFlag);
  connect(TransparentCheckBox, &QCheckBox::toggled, this, &TFlagForm::ClickNewFlag);
  connect(SwapLightCheckBox, &QCheckBox::toggled, this, &TFlagForm::ClickNewFlag);
  connect(BackColorChoice, &TColorChoice::Change, this, &TFlagForm::ClickNewFlag);
  for (TNiceScrollBar* s : {DelayNiceScrollBar, LoopsNiceScrollBar, BitsNiceScrollBar})
    connect(s, &TNiceScrollBar::Change, this, &TFlagForm::GifSettingChange);
  connect(PauseCheckBox, &QCheckBox::toggled, this, [this](bool on) { model_.SetBusy(kBusyPaused, on); });
  auto step = [this](int delta) {
    // A successful step also ticks Pause, and the box's toggled signal then sets the model's pause
    // flag. Without that the running animation would move on from the frame just chosen.
    if (model_.StepShown(delta)) PauseCheckBox->setChecked(true);
  };
  connect(LeftSpeedButton, &QToolButton::clicked, this, [step] { step(-1); });
  connect(RightSpeedButton, &QToolButton::clicked, this, [step] { step(+1); });
  // Gives the model the starting positions. It reads all controls and so has to stay last.
  GifSettingChange();
}

void TFlagForm::BuildMenu() {
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction("&Open...", QKeySequence("Ctrl+O"), this, &TFlagForm::Open1Click);
  file->addAction("&Save...", QKeySequence("Ctrl+S"), this,
                  [this] { Modal([this] { return ExportGif(false); }); });
  file->addAction("Pre&view", this, [this] { Modal([this] { return ExportGif(true); }); });
  file->addSeparator();
  // Ctrl+Q quits from the flag window too.
  QAction* quit = file->addAction("&Quit", QKeySequence::Quit, this, &QWidget::close);
  quit->setShortcutContext(Qt::ApplicationShortcut);
  QMenu* edit = menuBar()->addMenu("&Edit");
  PasteImageAction = edit->addAction("&Paste image", QKeySequence("Ctrl+V"), this, [this] { PasteImage(); });
  edit->addAction("&Text...", this, &TFlagForm::Text1Click);
  connect(edit, &QMenu::aboutToShow, this, [this] {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    PasteImageAction->setEnabled(m && m->hasImage());
  });
  // The flag window can be closed on its own; this brings it back.
  QMenu* view = menuBar()->addMenu("&View");
  FlagWindowAction = view->addAction("&Flag window", QKeySequence("Ctrl+F"), this, [this] {
    if (show_) show_->setVisible(!show_->isVisible());
    // Triggering a checkable action flips its mark by itself, so the mark is set again from what
    // the window really does.
    FlagWindowAction->setChecked(show_ && show_->isVisible());
  });
  FlagWindowAction->setCheckable(true);
  connect(view, &QMenu::aboutToShow, this,
          [this] { FlagWindowAction->setChecked(show_ && show_->isVisible()); });
  QMenu* about = menuBar()->addMenu("&About");
  about->addAction("&Info...", this, &TFlagForm::Info1Click);
}

TFlagParams TFlagForm::ReadControls() const {
  // Starts from the model's own values, so that fields without a control, such as the light spot,
  // pass through unchanged.
  TFlagParams p = model_.Params();
  p.Frames = FramesNiceScrollBar->Position();
  p.Distance = DistanceNiceScrollBar->Position();
  // checkedId is -1 when no button is checked; that counts as 0, disabled.
  p.Antialiasing = std::max(0, AntialiasRadioGroup->checkedId());
  p.Amplitude = HeightNiceScrollBar->Position();
  p.Frequency = FrequencyNiceScrollBar->Position();
  p.Angle = AngleNiceScrollBar->Position();
  p.Radial = RadialCheckBox->isChecked();
  p.BumpIntensity = BumpAmpNiceScrollBar->Position();
  p.BumpFrequency = BumpSizeNiceScrollBar->Position();
  p.Brightness = BrightnessNiceScrollBar->Position();
  p.Contrast = ContrastNiceScrollBar->Position();
  p.InvertLight = SwapLightCheckBox->isChecked();
  p.Transparent = TransparentCheckBox->isChecked();
  p.BackgroundColor = BackColorChoice->Color();
  p.GifDelay = DelayNiceScrollBar->Position();
  p.GifLoops = LoopsNiceScrollBar->Position();
  p.GifBits = BitsNiceScrollBar->Position();
  return p;
}

// Sets all controls from one parameter set and updates the model once. While applying_ is true the
// handlers return at once; otherwise each setter would send the model a mixture of old and new
// values.
void TFlagForm::WriteControls(const TFlagParams& in) {
  const TFlagParams p = ClampFlagParams(in);
  applying_ = true;
  FramesNiceScrollBar->SetPosition(p.Frames);
  DistanceNiceScrollBar->SetPosition(p.Distance);
  // button() returns null for an unknown id, so the value must be one of 0 to 2 by now.
  AntialiasRadioGroup->button(p.Antialiasing)->setChecked(true);
  HeightNiceScrollBar->SetPosition(p.Amplitude);
  FrequencyNiceScrollBar->SetPosition(p.Frequency);
  AngleNiceScrollBar->SetPosition(p.Angle);
  RadialCheckBox->setChecked(p.Radial);
  BumpAmpNiceScrollBar->SetPosition(p.BumpIntensity);
  BumpSizeNiceScrollBar->SetPosition(p.BumpFrequency);
  BrightnessNiceScrollBar->SetPosition(p.Brightness);
  ContrastNiceScrollBar->SetPosition(p.Contrast);
  SwapLightCheckBox->setChecked(p.InvertLight);
  TransparentCheckBox->setChecked(p.Transparent);
  BackColorChoice->SetColor(p.BackgroundColor);
  DelayNiceScrollBar->SetPosition(p.GifDelay);
  LoopsNiceScrollBar->SetPosition(p.GifLoops);
  BitsNiceScrollBar->SetPosition(p.GifBits);
  applying_ = false;
  ClickNewFlag();
  // ClickNewFlag takes the spot from the model, not from `in`, because no control holds it. It is
  // therefore put in separately, after that call, or the old spot would remain.
  TFlagParams spot = model_.Params();
  spot.SpotX = p.SpotX;
  spot.SpotY = p.SpotY;
  model_.SetParams(spot);
}

void TFlagForm::ClickNewFlag() {
  if (applying_) return;
  // Radial waves disable the angle slider, but its position is still read and saved, so it is
  // there again when the box is cleared.
  AngleNiceScrollBar->setEnabled(!RadialCheckBox->isChecked());
  // The model rebuilds the light table and resets the frames only for the
  // settings that change them (the background only while not transparent).
  model_.SetParams(ReadControls());
}

// Sends the full parameter set as ClickNewFlag does, but leaves the state of the angle slider
// alone.
void TFlagForm::GifSettingChange() {
  if (!applying_) model_.SetParams(ReadControls());
}

QString TFlagForm::StatusText() const { return statusBar()->currentMessage(); }

void TFlagForm::TimerTick() {
  model_.Tick();
  if (show_) show_->DrawCurrentFrame();
}

// An empty name selects the built-in picture. A file is read into a local picture first, so after
// a failure the message appears, false is returned and the flag keeps its former picture.
bool TFlagForm::LoadFlagPicture(const QString& fileName) {
  if (fileName.isEmpty()) {
    sourceImage_ = DefaultFlagImage();
  } else {
    TDIB picture;
    std::string error;
    // The leading :: selects the free function; without it the name would mean this method.
    if (!::LoadFlagPicture(fileName.toStdString(), picture, &error)) {
      ShowError(OpenFailedText(fileName, QString::fromStdString(error)));
      return false;
    }
    sourceImage_ = picture;
  }
  ComposeSourceImage();
  model_.ResetFrames();
  return true;
}

// Draws the source at full weight (256) into a new 24-bit picture and puts the text on top.
// sourceImage_ itself never receives text, so a changed text replaces the earlier one instead of
// being drawn over it. Call this after each change of either the source or the text settings.
void TFlagForm::ComposeSourceImage() {
  TDIB texted;
  texted.SetSize(sourceImage_.Width(), sourceImage_.Height(), 24);
  texted.DrawOpacity(sourceImage_, 0, 0, 256);
  if (text_) DrawTextOverlay(text_->Settings(), texted);
  model_.SetPicture(texted);
}

bool TFlagForm::PasteImage() {
  const QMimeData* m = QApplication::clipboard()->mimeData();
  if (!m || !m->hasImage()) {
    ShowMessageBox(this, QMessageBox::Warning, "Clipboard is empty!");
    return false;
  }
  const QImage image = qvariant_cast<QImage>(m->imageData());
  // hasImage only tells that an image is offered; the conversion can still yield nothing. The old
  // picture then stays and no message is shown.
  if (image.isNull() || image.width() == 0 || image.height() == 0) return false;
  sourceImage_ = ToDIB(image);
  ComposeSourceImage();
  model_.ResetFrames();
  return true;
}

// Returns true only when a file was written; cancelling and a failed save both give false. The
// model is marked busy for the whole call, dialogs included.
bool TFlagForm::ExportGif(bool withPreview) {
  model_.SetBusy(kBusyGif, true);
  // Clears the GIF flag on every way out, the early returns and an exception included. A flag left
  // set would keep the model marked busy after the export.
  struct Clear {
    TFlagModel& m;
    ~Clear() { m.SetBusy(kBusyGif, false); }
  } clear{model_};
  model_.SetParams(ReadControls());
  if (!withPreview) {
    const QString name = AskSaveFileName();
    if (name.isEmpty()) return false;  // cancelled: nothing is rendered
    // Override cursors are stacked, so each one set needs its own restore. The wait cursor covers
    // only the rendering and is gone before a dialog or message opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TGifImage gif = BuildGif(model_);
    QApplication::restoreOverrideCursor();
    return WriteGif(gif, name);
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Rendered once: the picture sequence shown in the preview is the very one written afterwards,
  // without building it again.
  const TGifImage gif = BuildGif(model_);
  preview_->Fill(gif);
  QApplication::restoreOverrideCursor();
  const bool save = RunPreview();
  // Done for either answer. Saving does not need the preview's content, as `gif` is still held
  // here.
  preview_->Release();
  if (!save) return false;
  const QString name = AskSaveFileName();
  return !name.isEmpty() && WriteGif(gif, name);
}

bool TFlagForm::WriteGif(const TGifImage& gif, const QString& name) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  statusBar()->showMessage("Saving file");
  std::string error;
  const bool ok = SaveGif(gif, name.toStdString(), &error);
  statusBar()->clearMessage();
  QApplication::restoreOverrideCursor();
  // Comes after the cursor is restored, so the message box does not open under a wait cursor.
  if (!ok) ShowError(QString::fromStdString(error));
  return ok;
}

void TFlagForm::Open1Click() {
  Modal([this] {
    const QString name = AskOpenFileName();
    return name.isEmpty() ? false : LoadFlagPicture(name);
  });
}

void TFlagForm::Text1Click() {
  // The dialog's answer is not looked at: the picture is composed again from text_->Settings() in
  // either case.
  Modal([this] { return text_->exec(); });
  model_.ResetFrames();
  ComposeSourceImage();
}

void TFlagForm::Info1Click() {
  Modal([this] {
    ShowAbout(true);
    return 0;
  });
}

void TFlagForm::ShowAbout(bool modal) {
  auto* box = new QMessageBox(this);
  // The box deletes itself when closed, so it must not be used after exec() returns. With open()
  // the call returns at once and the box lives on until the user closes it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  MakeDialog(box);
  box->setWindowTitle("About Wimplix");
  box->setIconPixmap(QPixmap::fromImage(ToQImage(DefaultFlagImage())));
  box->setText(QString("<b>Wimplix</b><br>%1<br><br>Blowin' in the wind...").arg(kWimplixVersion));
  if (modal)
    box->exec();
  else
    box->open();
}

// Counts the starts and decides whether the launcher and the about box are due. Returns the count
// before this start, or -1 when the settings file cannot be read or written. With no stored count
// the result is 0 and 1 is stored; the next start returns 1 and stores 2.
int TFlagForm::FirstRunCheck() {
  int counter = -1;
  {
    auto s = OpenWimplixSettings();
    if (s->status() == QSettings::NoError && s->isWritable()) {
      // Stays 0 when the key is missing or not a number, because ReadInt leaves its argument alone
      // then.
      counter = 0;
      ReadInt(*s, "ExeCounter", counter);
      s->setValue("ExeCounter", counter + 1);
      s->sync();
    }
  }
  bool due = counter == 0;
  if (!due) {
    auto rec = OpenWimplixInstallRecord();
    const QString folder =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator();
    // A new version, or a program moved to another folder, counts like a first start. Once the
    // record is rewritten, the next start from the same place matches it.
    if (rec->value("Version").toString() != kWimplixVersion ||
        rec->value("InstallPath").toString() != folder) {
      rec->setValue("InstallPath", folder);
      rec->setValue("Version", kWimplixVersion);
      rec->sync();
      due = true;
    }
  }
  // This runs inside the constructor, before the other windows exist. The zero timer holds the
  // about box back until the event loop runs.
  if (due) {
    if (!RunsFromPackage()) WriteLauncher();
    // Not modal: the start goes on behind it.
    QTimer::singleShot(0, this, [this] { ShowAbout(false); });
  }
  return counter;
}

bool TFlagForm::WriteLauncher() {
  const QString path = WimplixLauncherPath();
  // The folder must exist first, because the atomic write puts its temporary file beside the
  // target. A launcher already there is replaced whole; if writing fails, the caller only gets
  // false and the reason is dropped.
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QString exe = QCoreApplication::applicationFilePath();
  QString entry =
      "[Desktop Entry]\nType=Application\nName=Wimplix\nComment=Animates a picture as a waving flag\n";
  entry += "Exec=" + DesktopExecQuote(exe) + "\n";
  // Not quoted like the line above: the quoting rules of desktop entries apply to Exec, while Path
  // is taken literally.
  entry += "Path=" + QCoreApplication::applicationDirPath() + "\n";
  // The icon of an unpacked or build tree (share/icons beside share/tessly).
  const QString data = QString::fromStdString(DataFolder());
  // For data in P/share/tessly this names P/share/icons/hicolor/scalable/apps. The canonical name
  // written below has the ".." and any links resolved; without an icon file the whole line is left
  // out.
  const QString icon = data + "/../icons/hicolor/scalable/apps/org.tarnim.Wimplix.svg";
  if (!data.isEmpty() && QFileInfo::exists(icon))
    entry += "Icon=" + QFileInfo(icon).canonicalFilePath() + "\n";
  entry += "Terminal=false\nCategories=Graphics;\n";
  // Kept in a variable because the string_view passed on only points into these bytes.
  const QByteArray bytes = entry.toUtf8();
  std::string why;
  return WriteFileAtomically(path.toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())), why);
}

// Second half of the start, to be called after the constructor. The order matters: a picture must
// be loaded before settings are applied to it, the window needs its final size before it is
// placed, and stored positions must come after the first placement so that they override it. Only
// then are the window shown and the timer started.
void TFlagForm::InitAnimator() {
  model_.BuildLightTable();
  FramesNiceScrollBar->SetRange(FlagRanges::Frames.Min, kMaxFrames);
  LoadFlagPicture(QString());
  model_.RenderIndex = model_.ShownIndex = 0;
  model_.BusyFlags = 0;
  model_.PinCountdown = 0;
  // The size is taken from the finished layout and then frozen; PlaceAtFirstStart calculates with
  // it.
  adjustSize();
  setFixedSize(size());
  PlaceAtFirstStart();
  // Positions missing from the file leave the placement made just before.
  LoadFlagSettings();
  model_.BuildLightTable();
  model_.ResetFrames();
  // Needed after loading, since stored positions may come from a larger or differently arranged
  // screen.
  KeepOnScreen(this);
  KeepOnScreen(show_);
  GifSettingChange();
  // Both are set only now, so that moveEvent ignores the moves made while placing the windows.
  // Otherwise these would push the flag window along as well.
  lastPos_ = pos();
  initialised_ = true;
  show();
  timer_->start();
}

// The flag window beside the control window (its top at the control
// window's top, its left at the control window's right edge), the pair
// centred in the work area.
void TFlagForm::PlaceAtFirstStart() {
  const QRect area = WorkAreaAt(OuterFrame(this));
  const QSize control = OuterFrame(this).size(), flag = OuterFrame(show_).size();
  const int width = control.width() + flag.width(), height = std::max(control.height(), flag.height());
  // In a 1920 x 1080 area at 0,0, windows of 400 x 500 and 600 x 450 make a pair of 1000 x 500. It
  // starts at 460,290, and the flag window at 860,290. A pair too large for the area starts at its
  // left or top edge.
  const QPoint at(area.left() + std::max(0, (area.width() - width) / 2),
                  area.top() + std::max(0, (area.height() - height) / 2));
  MoveFrameTo(this, at);
  MoveFrameTo(show_, QPoint(at.x() + control.width(), at.y()));
}

// Inside the work area with the title bar reachable; the flag window's
// size is bounded by its drawing-area limits already.
void TFlagForm::KeepOnScreen(QWidget* w) {
  const QRect frame = OuterFrame(w);
  // Only the corner of the result is used, so the window may move but is never resized here.
  MoveFrameTo(w, ToQRect(KeepInWorkArea(ToTRect(frame), ToTRect(WorkAreaAt(frame)))).topLeft());
}

// Reads the file in groups, and a missing group leaves its part as it is. Sliders are set
// directly, the other flag values are collected in `p`, and both are joined and sent through
// WriteControls. text_ and show_ must exist by now.
void TFlagForm::LoadFlagSettings() {
  auto s = OpenWimplixSettings();
  TFlagParams p = ReadControls();
  const QString dir = s->value("CurrentDirectory").toString();
  if (!dir.isEmpty()) QDir::setCurrent(dir);
  const QStringList groups = s->childGroups();
  if (groups.contains("Settings")) {
    s->beginGroup("Settings");
    for (const SliderSetting& sl : kSliders) {
      int v = (this->*sl.Control)->Position();
      if (ReadInt(*s, sl.Range.Name, v))
        (this->*sl.Control)->SetPosition(std::clamp(v, sl.Range.Min, sl.Range.Max));
    }
    int aa = p.Antialiasing;
    if (ReadInt(*s, "Antialiasing", aa)) p.Antialiasing = std::clamp(aa, 0, 2);
    int color = int(p.BackgroundColor);
    // The mask keeps the three colour bytes, whatever number is stored: -1 becomes 0xFFFFFF,
    // white.
    if (ReadInt(*s, "BackgroundColor", color)) p.BackgroundColor = TColor(color) & 0xFFFFFF;
    ReadBool(*s, "TransparentMode", p.Transparent);
    ReadBool(*s, "InvertLightMode", p.InvertLight);
    ReadInt(*s, "SpotX", p.SpotX);
    ReadInt(*s, "SpotY", p.SpotY);
    s->endGroup();
  }
  // `p` was taken before the sliders moved and still holds their old positions. Reading the
  // controls again gets the new ones, and the values kept in `p` are then laid over them.
  TFlagParams merged = ReadControls();
  merged.Antialiasing = p.Antialiasing;
  merged.BackgroundColor = p.BackgroundColor;
  merged.Transparent = p.Transparent;
  merged.InvertLight = p.InvertLight;
  merged.SpotX = p.SpotX;
  merged.SpotY = p.SpotY;
  WriteControls(merged);
  if (groups.contains("Text")) {
    s->beginGroup("Text");
    // Starts from the present settings, so fields that are not read below keep their values.
    TTextSettings t = text_->Settings();
    t.FontName = s->value("FontName", "Arial").toString();
    ReadInt(*s, "FontSize", t.Size);
    int fc = int(t.Color);
    if (ReadInt(*s, "FontColor", fc)) t.Color = TColor(fc) & 0xFFFFFF;
    ReadInt(*s, "FontAngle", t.Angle);
    // The key is spelled as in SaveFlagSettings; changing it in one place only would lose the
    // stored value.
    ReadInt(*s, "FontShaddow", t.Shadow);
    ReadInt(*s, "AlignHorizontal", t.AlignH);
    ReadInt(*s, "AlignVertical", t.AlignV);
    // The file may hold any number: a size of 500 becomes 100, an angle of -90 becomes 0.
    t.Size = std::clamp(t.Size, 5, 100);
    t.Angle = std::clamp(t.Angle, 0, 360);
    t.Shadow = std::clamp(t.Shadow, 0, 100);
    text_->SetSettings(t);
    s->endGroup();
  }
  if (groups.contains("Forms")) {
    s->beginGroup("Forms");
    // The present position is the fallback, for each coordinate on its own.
    int x = pos().x(), y = pos().y();
    ReadInt(*s, "ControlPanelX", x);
    ReadInt(*s, "ControlPanelY", y);
    move(x, y);
    int px = show_->x(), py = show_->y(), pw = show_->width(), ph = show_->height();
    ReadInt(*s, "PreviewX", px);
    ReadInt(*s, "PreviewY", py);
    ReadInt(*s, "PreviewW", pw);
    ReadInt(*s, "PreviewH", ph);
    show_->move(px, py);
    show_->resize(pw, ph);
    s->endGroup();
  }
}

void TFlagForm::SaveFlagSettings() {
  auto s = OpenWimplixSettings();
  // Settings that cannot be written are given up without a message, so closing is never held up by
  // them.
  if (s->status() != QSettings::NoError || !s->isWritable()) return;
  const TFlagParams p = ReadControls();
  s->setValue("CurrentDirectory", QDir::currentPath());
  s->beginGroup("Settings");
  // Stores the raw positions, not the numbers shown: a delay displayed as 50 msec is written as 5,
  // which is what loading expects.
  for (const SliderSetting& sl : kSliders) s->setValue(sl.Range.Name, (this->*sl.Control)->Position());
  s->setValue("Antialiasing", p.Antialiasing);
  // Written as a plain integer, the form ReadInt accepts: white is 16777215.
  s->setValue("BackgroundColor", int(p.BackgroundColor));
  s->setValue("TransparentMode", p.Transparent);
  s->setValue("InvertLightMode", p.InvertLight);
  s->setValue("SpotX", model_.Params().SpotX);
  s->setValue("SpotY", model_.Params().SpotY);
  s->endGroup();
  const TTextSettings t = text_->Settings();
  s->beginGroup("Text");
  s->setValue("FontName", t.FontName);
  s->setValue("FontSize", t.Size);
  s->setValue("FontColor", int(t.Color));
  s->setValue("FontAngle", t.Angle);
  s->setValue("FontShaddow", t.Shadow);
  s->setValue("AlignHorizontal", t.AlignH);
  s->setValue("AlignVertical", t.AlignV);
  s->endGroup();
  s->beginGroup("Forms");
  s->setValue("ControlPanelX", pos().x());
  s->setValue("ControlPanelY", pos().y());
  // Left and top of the frame, width and height of the client area: the
  // way they are applied at start, so they round-trip exactly.
  s->setValue("PreviewX", show_->x());
  s->setValue("PreviewY", show_->y());
  s->setValue("PreviewW", show_->width());
  s->setValue("PreviewH", show_->height());
  s->endGroup();
  s->sync();
}

void TFlagForm::closeEvent(QCloseEvent* e) {
  // Saved first, while the flag window still has the position and size to be stored. The timer
  // stops before that window closes, so no tick draws into it afterwards.
  SaveFlagSettings();
  timer_->stop();
  show_->close();
  e->accept();
  emit Closed();
}

// Moves the flag window by the same distance as this one, so the two keep their arrangement: from
// 460,290 to 470,290 it also goes 10 pixels to the right. The user can still move the flag window
// alone; the new distance then holds.
void TFlagForm::moveEvent(QMoveEvent* e) {
  QMainWindow::moveEvent(e);
  if (!initialised_) return;
  const QPoint delta = pos() - lastPos_;
  lastPos_ = pos();
  if (show_ && !delta.isNull()) show_->move(show_->pos() + delta);
}

// Brings the flag window along, even one that was closed on its own before, and takes back the
// hidden flag set by hideEvent.
void TFlagForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (show_) show_->show();
  model_.SetBusy(kBusyHidden, false);
}

void TFlagForm::hideEvent(QHideEvent* e) {
  QMainWindow::hideEvent(e);
  if (show_) show_->hide();
  // Has its own flag, apart from those for pause and GIF export, so showing the window again does
  // not end a pause the user chose.
  model_.SetBusy(kBusyHidden, true);
}
