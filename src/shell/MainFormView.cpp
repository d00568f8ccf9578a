// View and help menus: zoom, border lines, rulers, full screen, options,
// about box and system information.
#include <QLabel>

#include "shell/AboutForm.h"
#include "shell/FullScreenForm.h"
#include "shell/MainFormPrivate.h"
#include "shell/OptionsForm.h"
#include "shell/SysInfoForm.h"
#include "shell/WallPaper.h"
#include "shell/core/settings.h"
#include "tools/color/seams.h"

void TMainForm::SetZoomIndex(int index) {
  zoomIndex_ = std::clamp(index, 0, kZoomStepCount - 1);
  view_->SetZoom(kZoomSteps[zoomIndex_]);
  ShowZoomStatus();
  UpdateActions();
}

void TMainForm::SetBorderLines(bool on) {
  view_->SetBorderLines(on);
  UpdateActions();
}

void TMainForm::SetRulers(bool on) {
  view_->SetRulers(on);
  UpdateActions();
}

void TMainForm::FullScreenCommand() {
  if (result_.Empty()) return;
  if (fullScreen_) fullScreen_->close();
  fullScreen_ = new TFullScreenForm(view_->Bitmap());
  fullScreen_->showFullScreen();
  fullScreen_->activateWindow();
}

void TMainForm::OptionsCommand() {
  TOptionsForm dialog(this);
  if (HasApplicationSettings()) dialog.LoadFrom(ApplicationSettings().Image);
  if (dialog.exec() != QDialog::Accepted) return;
  if (HasApplicationSettings()) dialog.StoreTo(ApplicationSettings().Image);
  view_->update();
}

void TMainForm::AboutCommand() {
  TAboutForm about(this);
  about.exec();
}

void TMainForm::SystemInfoCommand() {
  TSysInfoForm info(this);
  info.exec();
}

// Every preview and every change passes through ShowResult, so the scores
// follow the user's edits; they read four rows and four columns only.
void TMainForm::ShowSeamStatus() {
  if (result_.Empty()) {
    statusSeams_->clear();
    return;
  }
  TSeamScores s;
  const bool seamless = IsSeamless(result_, s);
  statusSeams_->setText(
      (seamless ? QStringLiteral("Seamless (%1% / %2%)") : QStringLiteral("Not seamless (%1% / %2%)"))
          .arg(s.Horizontal)
          .arg(s.Vertical));
}
