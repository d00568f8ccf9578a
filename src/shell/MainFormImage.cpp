// Image menu: whole-image geometry and adjustments, duplicate, wallpaper and
// the hand-over to Rippelo.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include "image/files.h"
#include "shell/AboutForm.h"
#include "shell/DesktopWallpaper.h"
#include "shell/MainFormPrivate.h"
#include "tools/color/colorops.h"
#include "tools/seamless/geometry.h"

namespace {

// Hourglass for the duration of a command.
struct TBusy {
  // Qt keeps override cursors on a stack, so each one set needs its restore. Tying the pair to the
  // object's lifetime covers every way out of the command.
  TBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusy() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void TMainForm::GeometryCommand(int code) {
  // code is used as an index into kSteps, so anything outside 0 to 6 must be turned away here,
  // before undo or the recipe is touched.
  if (!current_ || current_->Image.Empty() || code < kFlipHorizontal || code > kTiltRight) return;
  TBusy busy;
  RememberUndo();
  // The same change as a command-line step, for recipes.
  static const TToolStep kSteps[] = {
      {"flip", {{"direction", "horizontal"}}},   {"flip", {{"direction", "vertical"}}},
      {"turn", {{"angle", "90-clockwise"}}},     {"turn", {{"angle", "180"}}},
      {"turn", {{"angle", "90-counterclockwise"}}}, {"tilt", {{"direction", "left"}}},
      {"tilt", {{"direction", "right"}}}};
  // The table stands in the order of the codes, so kSteps[code] fits only while they run from 0 to
  // 6; the assert pins both ends.
  static_assert(kFlipHorizontal == 0 && kTiltRight == 6);
  current_->RecordSteps({kSteps[code]});
  TransformImage(current_->Image, code);
  AfterSourceEdit();
}

void TMainForm::SeamlessRotateCommand(int code) {
  if (!current_) return;
  TSeamlessRotationCheck check = CheckSeamlessRotation(current_->Image, code);
  if (check.NoImage) return;
  // The question and the size message come before TBusy and RememberUndo, so refusing leaves no
  // undo entry and no hourglass covers a dialog.
  if (check.NotSquare && !mainform::AskYesNo(this, QString::fromUtf8(kSeamlessNotSquareQuestion))) return;
  if (check.TooLarge) {
    mainform::Message(this, QString::fromUtf8(kSeamlessTooLargeMessage));
    return;
  }
  TBusy busy;
  RememberUndo();
  {
    static const char* const kAngles[] = {"45", "27", "18", "34"};
    // code holds two choices: code / 2 picks the angle and the lowest bit asks for the enlarged
    // result. Code 5 gives index 2, "18", with "enlarge" added. The mask keeps the index inside
    // the four angles.
    TToolStep step{"rotate", {{"angle", kAngles[(code / 2) & 3]}}};
    if (code & 1) step.Options.push_back({"enlarge", "1"});
    // The user's yes to the question about a picture that is not square is recorded with the step.
    if (check.NotSquare) step.Options.push_back({"continue", "1"});
    current_->RecordSteps({step});
  }
  SeamlessRotate(current_->Image, code, current_->Image);
  AfterSourceEdit();
}

void TMainForm::CaleidoscopeCommand() {
  // A size that CaleidoscopeAllowed refuses ends the command silently, with no undo entry.
  if (!current_ || !CaleidoscopeAllowed(current_->Image.Width(), current_->Image.Height())) return;
  TBusy busy;
  RememberUndo();
  current_->RecordSteps({{"caleidoscope", {}}});
  Caleidoscope(current_->Image, current_->Image);
  AfterSourceEdit();
}

void TMainForm::DuplicateCommand() {
  if (!current_) return;
  // The copy becomes the current document; the original stays open.
  TUserImage* copy = DuplicateDocument(current_);
  SelectDocument(copy);
  ShowStatus(2, QStr(copy->FileName));
  RefreshResult();
}

void TMainForm::AdjustCommand(int code) {
  if (!current_ || current_->Image.Empty()) return;
  // At full contrast the level tools have nothing left to stretch, so the command stops before it
  // adds an undo entry or a recipe step. The flag is true for code 3 only, just as in the
  // StretchLevels calls below.
  if ((code == 2 || code == 3) && HasMaximumContrast(current_->Image, code == 3)) {
    mainform::Message(this, QString::fromUtf8(kMaximumContrastMessage));
    return;
  }
  TBusy busy;
  RememberUndo();
  static const char* const kTools[] = {"invert", "desaturate", "auto-levels", "max-levels"};
  // kTools follows the case order of the switch below; reordering one without the other would
  // record the wrong tool in recipes.
  if (code >= 0 && code < 4) current_->RecordSteps({{kTools[code], {}}});
  TDIB& image = current_->Image;
  switch (code) {
    case 0:
      InvertImage(image);
      break;
    case 1:
      DesaturateImage(image, kDesaturateBlue, kDesaturateGreen, kDesaturateRed, 0);
      break;
    case 2:
      StretchLevels(image, false);
      break;
    case 3:
      StretchLevels(image, true);
      break;
  }
  AfterSourceEdit();
}

// ---------------------------------------------------------------- wallpaper

void TMainForm::SetWallpaperCommand() {
  if (result_.Empty()) return;
  QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  // mkpath also succeeds when the folder exists already.
  if (folder.isEmpty() || !QDir().mkpath(folder)) {
    mainform::Error(this, QStringLiteral("The wallpaper could not be written."));
    return;
  }
  // The name is fixed, so each new wallpaper overwrites the one before.
  const QString file = QDir(folder).filePath(QStringLiteral("WallPaper.bmp"));
  std::string error;
  if (!SavePicture(StdStr(file), result_, 100, nullptr, &error)) {
    mainform::Error(this, QStringLiteral("The wallpaper could not be written.\n%1").arg(QStr(error)));
    return;
  }
  TDesktopWallpaper desktop;
  TWallpaperSetting previous;
  // Remember the wallpaper from before the first use, not our own file.
  if (desktop.Read(previous) && !previous.File.isEmpty() &&
      QFileInfo(previous.File).absoluteFilePath() != QFileInfo(file).absoluteFilePath()) {
    rememberedWallpaper_ = previous.File;
    rememberedWallpaperMode_ = previous.Mode;
    wallpaperRemembered_ = true;
  }
  QString message;
  if (!desktop.SetTiled(file, message)) mainform::Error(this, message);
  // The Restore entry depends on wallpaperRemembered_, which may just have become true.
  UpdateActions();
}

void TMainForm::RestoreWallpaperCommand() {
  // The remembered setting is not cleared afterwards, so restoring can be repeated.
  if (!wallpaperRemembered_) return;
  TDesktopWallpaper desktop;
  QString message;
  if (!desktop.Set({rememberedWallpaper_, rememberedWallpaperMode_}, message)) mainform::Error(this, message);
}

// ---------------------------------------------------------------- Rippelo

void TMainForm::SendToRippeloCommand() {
  if (!current_) return;
  // The folder is read from the settings once and then kept for later calls.
  if (rippeloFolder_.isEmpty()) {
    // Rippelo's own settings: Tarnim/Rippelo.ini in the user's or the
    // system's configuration folder.
    QSettings rippelo(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarnim"),
                      QStringLiteral("Rippelo"));
    rippeloFolder_ = rippelo.value(QStringLiteral("InstallPath")).toString();
  }
  QString program = FindRippeloProgram(rippeloFolder_);
  if (program.isEmpty()) {
    // Forgetting the folder makes the next call read the settings again, so an installation made
    // in the meantime is found without a restart.
    rippeloFolder_.clear();
    mainform::MessageWithCaption(
        this, QStringLiteral("Rippelo not found"),
        QStringLiteral("Tarnim Rippelo is not installed on this computer. You can get it from %1")
            .arg(TarnimHomepage()));
    return;
  }
  const QString file = QStr(current_->FileName);
  // Rippelo is given a path, not the picture in memory, so the document must exist as a file.
  if (!QFileInfo(file).isFile()) {
    mainform::Message(this, QStringLiteral("Please save %1 first.").arg(file));
    return;
  }
  // An argument list, never a shell command line.
  if (!QProcess::startDetached(program, {QStringLiteral("/a"), QFileInfo(file).absoluteFilePath()}))
    mainform::Error(this, QStringLiteral("Tessly could not access Tarnim Rippelo."));
}
