/*
 * Runs the tool windows and the frame that coordinates them around the main window's source and
 * result images. ActivateTool makes one tool active and has it compute a preview; OK and Cancel
 * pass through OkCancel to CloseTool, which applies the result or shows the source again. Tools
 * and frame share LastPreviewDuration, which decides whether a change recomputes at once, and
 * ToolPosition, where the next tool window opens. InstallToolFrame has to create the Image window
 * before the tool windows, because their constructor looks it up to snap to it and registers with
 * the frame.
 */
#include "shell/SmartToolForm.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include "image/filenames.h"
#include "image/files.h"
#include "image/userimage.h"
#include "shell/DialogForm.h"
#include "shell/MagnetForm.h"
#include "shell/Settings.h"
#include "shell/SourceForm.h"
#include "shell/ToolWindows.h"
#include "shell/WallPaper.h"
#include "shell/core/magnet.h"
#include "shell/widgets/NiceScrollBar.h"
#include "shell/widgets/QtDIB.h"
#include "shell/widgets/WindowKinds.h"
#include "shell/widgets/WindowPlacement.h"

namespace {
TSmartToolFrame* g_frame = nullptr;
// Starts at the first call and is never restarted; previews use differences between two readings.
QElapsedTimer& Clock() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock;
}
// GUI tests set TESSLY_STEADY_PREVIEWS=1: every preview then counts as fast,
// so the live-preview rule follows what a test sets and not how busy the
// machine running it happens to be.
bool SteadyPreviews() {
  // Read once per process, so changing the variable after the first preview has no effect. Unset
  // or non-numeric text gives 0, which means real timing.
  static const bool steady = qEnvironmentVariableIntValue("TESSLY_STEADY_PREVIEWS") != 0;
  return steady;
}
}  // namespace

TSmartToolFrame* ToolFrame() { return g_frame; }

// ---------------------------------------------------------------- TSmartToolForm

TSmartToolForm::TSmartToolForm(TSmartToolFrame* frame, int number, QWidget* parent)
    : QWidget(parent, kToolWindowFlags), frame_(frame), number_(number) {
  setAttribute(Qt::WA_AlwaysShowToolTips);
  // Tool windows snap to the outside of the Image window, to the outside of
  // the main window unless it is maximised, and to the inside of its view.
  auto* magnet = new TMagnetForm(this);
  magnet->MagnetBorder = false;
  if (frame && frame->Main()) {
    TMainForm* main = frame->Main();
    if (frame->ImageWindow()) magnet->AddPartner(frame->ImageWindow());
    // The areas are functions rather than fixed rectangles, so they can follow the main window as
    // it moves. An empty rectangle stands for no area at the moment.
    magnet->AddOutsideArea(
        [main] { return main->isVisible() && !main->isMaximized() ? main->frameGeometry() : QRect(); });
    magnet->AddInsideArea([main] {
      QWidget* view = main->View();
      if (!view || !view->isVisible()) return QRect();
      return QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
    });
  }
  frame_->RegisterTool(this);
}

bool TSmartToolForm::IsActiveTool() const { return frame_ && frame_->ActiveTool() == number_; }
TMainForm* TSmartToolForm::Main() const { return frame_->Main(); }
TDIB& TSmartToolForm::Source() const { return Main()->SourceImage(); }
TDIB& TSmartToolForm::Result() const { return Main()->ResultImage(); }
void TSmartToolForm::ShowResult() const { Main()->ShowResult(); }
void TSmartToolForm::SetProgress(double fraction) const { Main()->SetProgress(fraction); }
void TSmartToolForm::ShowStatus(int panel, const QString& text) const { Main()->ShowStatus(panel, text); }

// For continuous changes: a last preview of 200 ms still recomputes at once, one of 201 ms leaves
// the work to ScrollRefresh.
void TSmartToolForm::ChangeRefresh() {
  if (!frame_->LastPreviewSlow()) Calculate();
}

// The counterpart of ChangeRefresh. After a fast preview it does nothing, since the change event
// has already recomputed; after a slow one it waits for the code that ends the scroll.
void TSmartToolForm::ScrollRefresh(int code) {
  if (frame_->LastPreviewSlow() && IsFinishingScroll(code)) Calculate();
}

// A discrete choice is computed at once whatever the last preview took. Setting the duration to
// 201 makes it count as slow, so BeginPreview shows the hourglass; EndPreview then stores the
// measured time.
void TSmartToolForm::ChoiceRefresh() {
  frame_->LastPreviewDuration = TSmartToolFrame::LivePreviewLimit + 1;
  Calculate();
}

void TSmartToolForm::BeginPreview() {
  // Remembered in a member because EndPreview overwrites the duration before it decides about the
  // cursor. Override cursors stack in Qt, so one that was set must be restored exactly once.
  cursorSet_ = frame_->LastPreviewSlow();
  if (cursorSet_) QApplication::setOverrideCursor(Qt::WaitCursor);
  previewStart_ = Clock().elapsed();
}

// Moves the start time but leaves the hourglass as BeginPreview set it.
void TSmartToolForm::RestartPreviewClock() { previewStart_ = Clock().elapsed(); }

// TimedPreview also calls this with false when the computation throws, so the progress bar and
// cursor are reset on that path too.
void TSmartToolForm::EndPreview(bool computed) {
  if (computed) ShowResult();
  // The bar shows a computation while it runs and empties when it ends.
  SetProgress(0);
  // Taken after ShowResult, so the time for displaying the picture counts toward the 200 ms limit
  // as well.
  frame_->LastPreviewDuration = SteadyPreviews() ? 0 : int(Clock().elapsed() - previewStart_);
  if (cursorSet_) QApplication::restoreOverrideCursor();
  cursorSet_ = false;
}

void TSmartToolForm::AddOkCancel(QBoxLayout* layout) {
  auto* row = new QHBoxLayout;
  OkButton = new QPushButton(QStringLiteral("OK"), this);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  OkButton->setToolTip(QStringLiteral("OK"));
  CancelButton->setToolTip(QStringLiteral("Cancel"));
  OkButton->setProperty("tag", kToolOkTag);
  CancelButton->setProperty("tag", kToolCancelTag);
  OkButton->setDefault(true);
  row->addStretch(1);
  row->addWidget(OkButton);
  row->addWidget(CancelButton);
  layout->addLayout(row);
  connect(OkButton, &QPushButton::clicked, this, [this] { OKSpeedButtonClick(kToolOkTag); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { OKSpeedButtonClick(kToolCancelTag); });
}

QLabel* TSmartToolForm::AddStatusBar(QBoxLayout* layout) {
  auto* bar = new QStatusBar(this);
  bar->setSizeGripEnabled(false);
  auto* label = new QLabel(bar);
  bar->addWidget(label, 1);
  layout->addWidget(bar);
  return label;
}

bool TSmartToolForm::OpenPicture(TDIB& picture) {
  // The dialog belongs to this window, and the keys come back here when it
  // closes, so that Enter and Escape still answer the tool.
  const QString file = Main()->ChooseImageFile(this);
  TakeKeysBack();
  if (file.isEmpty()) return false;
  // Loading goes into a local picture, so the caller's one stays as it was when reading fails.
  TDIB loaded;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = LoadPicture(file.toStdString(), loaded) && !loaded.Empty();
  // Restored before the error message, which would otherwise appear under the hourglass.
  QApplication::restoreOverrideCursor();
  if (!ok) {
    ShowError(QString::fromStdString(OpenFailedMessage(file.toStdString())));
    TakeKeysBack();
    return false;
  }
  // Whatever depth the file has, the caller receives 24 bits per pixel.
  if (loaded.BitCount() != 24) loaded.SetBitCount(24);
  picture = loaded;
  return true;
}

bool TSmartToolForm::PastePicture(TDIB& picture) {
  TDIB pasted = ClipboardPicture();
  if (pasted.Empty()) {
    ShowWarning(QStringLiteral("Clipboard is empty!"));
    TakeKeysBack();
    return false;
  }
  picture = pasted;
  return true;
}

void TSmartToolForm::KeepClearOfOthers() {
  // A hidden window needs no move here, because showEvent places it when it opens.
  if (isVisible()) PlaceClearOf(this, pos(), frame_->ShownWindows());
}

void TSmartToolForm::TakeKeysBack() {
  if (!isVisible()) return;
  raise();
  activateWindow();
}

void TSmartToolForm::TrackPasteButton(QPushButton* button) {
  // The clipboard signal reports later changes only, so the present state is set by hand first.
  // With the button as context object, the connection ends when the button is destroyed.
  button->setEnabled(ClipboardHasPicture());
  connect(QApplication::clipboard(), &QClipboard::dataChanged, button,
          [button] { button->setEnabled(ClipboardHasPicture()); });
}

void TSmartToolForm::OKSpeedButtonClick(int tag) { frame_->OkCancel(tag); }

// Closing the window counts as Cancel.
void TSmartToolForm::closeEvent(QCloseEvent* e) {
  // The event is refused so that Qt does not close the window itself; it is hidden instead and can
  // be shown again by ActivateTool.
  e->ignore();
  if (IsActiveTool())
    frame_->OkCancel(kToolCancelTag);
  else
    hide();
}

// Enter is OK and Escape Cancel, whichever control has the keys (those
// that take Enter themselves, as a slider's value being typed, keep it).
// A button clicked before, such as "Open file", does not take Enter: Space
// presses it.
void TSmartToolForm::keyPressEvent(QKeyEvent* e) {
  // Enter on the numeric keypad arrives with the keypad modifier, which must not count as a held
  // key. Shift, Ctrl and the like still send the key to the base class.
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::NoModifier && IsActiveTool()) {
    if (e->key() == Qt::Key_Escape) {
      OKSpeedButtonClick(kToolCancelTag);
      return;
    }
    // A disabled OK button blocks Enter too, while a tool that has no such button still accepts
    // it.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && (!OkButton || OkButton->isEnabled())) {
      OKSpeedButtonClick(kToolOkTag);
      return;
    }
  }
  QWidget::keyPressEvent(e);
}

// Every tool window opens at the shared position, moved as little as needed
// to cover neither the Image window nor any other window of the tool frame.
void TSmartToolForm::showEvent(QShowEvent* e) {
  KeepTitleVisible(this);
  if (frame_->ToolPositionSet) PlaceClearOf(this, frame_->ToolPosition, frame_->ShownWindows());
  QWidget::showEvent(e);
}

void TSmartToolForm::hideEvent(QHideEvent* e) {
  // The next tool to open takes over this position. ActivateTool hides the previous window before
  // showing the new one, so a window the user has dragged hands its place on.
  frame_->ToolPosition = pos();
  frame_->ToolPositionSet = true;
  if (TTarnimWindowSettings* entry = HasApplicationSettings() ? WindowEntry("tools") : nullptr) {
    entry->Position.X = pos().x();
    entry->Position.Y = pos().y();
  }
  QWidget::hideEvent(e);
}

void TSmartToolForm::moveEvent(QMoveEvent* e) { QWidget::moveEvent(e); }

// ---------------------------------------------------------------- TSmartToolFrame

TSmartToolFrame::TSmartToolFrame(TMainForm* main) : QObject(main), main_(main) {}

TSmartToolFrame::~TSmartToolFrame() {
  // Cleared only if it still points here, so destroying an older frame does not drop a newer one.
  if (g_frame == this) g_frame = nullptr;
  if (main_ && main_->ToolFrame() == this) main_->SetToolFrame(nullptr);
}

void TSmartToolFrame::RegisterTool(TSmartToolForm* tool) {
  const int n = tool->ToolNumber();
  if (n < 0 || n >= kToolCount) return;
  // The slot is a QPointer, which turns null by itself when the tool window is destroyed; code
  // that walks tools_ therefore tests each entry.
  tools_[size_t(n)] = tool;
  if (main_) main_->RegisterTool(n, tool);
}

TSmartToolForm* TSmartToolFrame::Tool(int number) const {
  // The value -1, used for no active tool, falls outside the range and gives nullptr, which is
  // what Active relies on.
  return number >= 0 && number < kToolCount ? tools_[size_t(number)].data() : nullptr;
}

TSmartToolForm* TSmartToolFrame::Active() const { return Tool(active_); }

int TSmartToolFrame::ActiveSubCommand() const { return Active() ? Active()->SubCommand() : 0; }

void TSmartToolFrame::ActivateTool(int number, int sub) {
  TSmartToolForm* tool = Tool(number);
  if (!tool || main_->SourceImage().Empty()) return;
  TSmartToolForm* previous = Active();
  if (previous) {
    // Choosing the active tool again also deactivates it first, so ToolDeactivated and
    // ToolActivated stay paired; just the hiding is skipped.
    previous->ToolDeactivated();
    if (previous != tool) previous->hide();
  }
  // Set before the window is shown and before SourceChanged, because RefreshImageWindow and
  // IsActiveTool depend on it.
  active_ = number;
  HideCompanionWindows();
  // Zero means that no page was asked for, and the tool keeps the one it has.
  if (sub > 0) tool->SetSubCommand(sub);
  tool->show();
  tool->raise();
  // The keys (Escape for Cancel, the controls' own) go to the tool just
  // chosen, as they would to any window a user has just opened.
  tool->activateWindow();
  SourceChanged();
  if (imageWindow_) {
    imageWindow_->SetRepeatEnabled(true);
    imageWindow_->SetPickCursor(tool->WantsPickCursor());
  }
  tool->ToolActivated();
  // Comes last, so the preview is computed after the tool has seen the source and run
  // ToolActivated.
  RefreshResult();
}

void TSmartToolFrame::OkCancel(int tag) {
  // Hiding first stores the shared position through hideEvent. The tool remains active until
  // CloseTool, which needs it to know whose result to apply.
  if (TSmartToolForm* tool = Active()) tool->hide();
  CloseTool(tag);
}

void TSmartToolFrame::HideCompanionWindows() {
  for (auto& tool : tools_)
    if (tool) tool->HideCompanionWindows();
}

void TSmartToolFrame::CloseTool(int tag) {
  HideCompanionWindows();
  TSmartToolForm* tool = Active();
  if (tool) tool->ToolDeactivated();
  const bool hasSource = !main_->SourceImage().Empty();
  if (hasSource && tool) {
    // Reset before the document changes, so a timed preview requested meanwhile does nothing.
    // During ApplyResult the tool can still be reached through CommittingTool.
    active_ = -1;
    if (tag == kToolOkTag) {
      committing_ = tool;
      main_->ApplyResult();
      committing_ = nullptr;
    } else {
      main_->ShowSource();
    }
  }
  // Needed for the case skipped above, where the source is empty and a tool was still active.
  active_ = -1;
  SourceChanged();
  if (imageWindow_) {
    imageWindow_->SetPickCursor(false);
    imageWindow_->SetRepeatEnabled(false);
  }
  main_->SetProgress(0);
  main_->UpdateActions();
}

void TSmartToolFrame::Repeat() {
  if (!Active() || main_->SourceImage().Empty()) return;
  // Applies the result as OK does but leaves the tool open and active, then computes a new
  // preview.
  main_->ApplyResult();
  RefreshResult();
  main_->UpdateActions();
}

void TSmartToolFrame::RefreshResult() {
  // A full refresh counts as slow in advance, as in ChoiceRefresh, so a timed preview shows the
  // hourglass.
  LastPreviewDuration = LivePreviewLimit + 1;
  if (main_->SourceImage().Empty()) return;
  if (TSmartToolForm* tool = Active()) {
    try {
      tool->Calculate();
    } catch (const std::exception& e) {
      // The frame keeps the previous result image.
      ShowError(QString::fromUtf8(e.what()));
    }
  } else {
    main_->ShowSource();
  }
}

void TSmartToolFrame::SourceChanged() {
  // Without a source the Image window and the result are emptied, and the tools are not notified.
  if (main_->SourceImage().Empty()) {
    if (imageWindow_) imageWindow_->SetPicture(TDIB());
    main_->ResultImage().Assign(nullptr);
    main_->ShowResult();
    return;
  }
  // Tools come before the Image window, which then asks them for their thumbnail or crop. Hidden
  // tools are told too, since the fade tool's crop is used even while another tool is active.
  for (auto& tool : tools_)
    if (tool) tool->ToolSourceChanged();
  RefreshImageWindow();
}

// Picks in order: the active tool's thumbnail, the source with the fade tool's crop, the plain
// source.
void TSmartToolFrame::RefreshImageWindow() {
  if (!imageWindow_) return;
  TSmartToolForm* tool = Active();
  if (tool && tool->HasThumbnail()) {
    imageWindow_->SetPicture(tool->Thumbnail());
    return;
  }
  const TDIB& source = main_->SourceImage();
  TRect crop;
  TSmartToolForm* fade = Tool(toolFade);
  if (!fade || source.Empty() || !fade->SourceCrop(crop)) {
    imageWindow_->SetPicture(source);
    return;
  }
  imageWindow_->SetPicture(source, crop);
}

std::vector<QWidget*> TSmartToolFrame::ShownWindows() const {
  std::vector<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowType() != Qt::Tool) continue;
    // Climbs the whole parent chain, so a companion window whose parent is a tool window is found
    // as well as direct children of the main window.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (p == main_) {
        shown.push_back(w);
        break;
      }
  }
  return shown;
}

void TSmartToolFrame::HideActiveTool() {
  if (TSmartToolForm* tool = Active()) tool->hide();
}

bool TSmartToolFrame::CanSaveToolSettings() const {
  TSmartToolForm* tool = Active();
  TToolSettingsObject* settings = tool ? tool->GetSettings() : nullptr;
  return settings && settings->CanSave();
}

void TSmartToolFrame::SaveToolSettings(const QString& fileName) {
  TSmartToolForm* tool = Active();
  TToolSettingsObject* settings = tool ? tool->GetSettings() : nullptr;
  if (!settings) return;
  // The number written to the file is the object's index in SettingsTable, found by comparing
  // pointers. An object not in the table leaves -1 and ends in the same message as a failed write.
  int number = -1;
  for (int i = 0; i < kToolSettingsObjects; ++i)
    if (SettingsTable[size_t(i)] == settings) number = i;
  try {
    if (number < 0) throw EToolSettingsError(kToolSettingsSaveFailed);
    SaveToolSettingsFile(fileName.toStdString(), number, *settings);
  } catch (const std::exception&) {
    ShowError(QString::fromUtf8(kToolSettingsSaveFailed));
  }
}

void TSmartToolFrame::OpenToolSettings(const QStringList& fileNames) {
  if (fileNames.isEmpty()) return;
  if (fileNames.size() > 1) {
    ShowMessage(QString::fromUtf8(kToolSettingsMultiple));
    return;
  }
  try {
    const int number = OpenToolSettingsFile(fileNames.front().toStdString(), SettingsTable);
    // The number read leads to a settings object, and the tool owning that object is opened.
    // SettingsLoaded runs before ActivateTool so that the first preview uses the loaded values;
    // sub 0 leaves the tool's page alone.
    for (auto& tool : tools_)
      if (tool && tool->GetSettings() == SettingsTable[size_t(number)]) {
        tool->SettingsLoaded();
        ActivateTool(tool->ToolNumber(), 0);
        break;
      }
  } catch (const EToolSettingsError& e) {
    ShowError(QString::fromUtf8(e.what()));
  } catch (const std::exception&) {
    ShowError(QString::fromUtf8(kToolSettingsOpenFailed));
  }
}

// ---------------------------------------------------------------- installation

TSmartToolFrame* InstallToolFrame(TMainForm* main) {
  auto* frame = new TSmartToolFrame(main);
  // Set before the windows are created, so ToolFrame() already answers in their constructors.
  g_frame = frame;
  auto* image = new TSourceForm(frame, main);
  frame->SetImageWindow(image);
  main->RegisterImageWindow(image);
  CreateToolWindows(frame, main);

  // Tool windows start at (main left - Image width, main top + Image height),
  // which is also the first shared position; a stored "tools" entry wins.
  const QSize imageFrame = OuterFrame(image).size();
  // With the main window at (400, 100) and an Image frame of 220 x 260, the tools start at (180,
  // 360).
  frame->ToolPosition = QPoint(main->x() - imageFrame.width(), main->y() + imageFrame.height());
  frame->ToolPositionSet = true;
  if (HasApplicationSettings()) {
    TTarnimWindowSettings* entry = WindowEntry("tools");
    if (entry && entry->WasRead) {
      // The stored position may come from another screen layout, so it is limited to the work
      // area. On a 1920 pixel wide area starting at 0, right() is 1919, and an Image window 200
      // wide allows x up to 1719. Vertically, 100 pixels are kept above the bottom edge.
      QRect wa = main->screen() ? main->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
      int x = entry->Position.X, y = entry->Position.Y;
      if (x < wa.left()) x = wa.left();
      if (x > wa.right() - image->width()) x = wa.right() - image->width();
      if (y < wa.top()) y = wa.top();
      if (y > wa.bottom() - 100) y = wa.bottom() - 100;
      frame->ToolPosition = QPoint(x, y);
    }
    // The entry always holds the shared position, so the exit writes it
    // even when no tool was opened.
    if (entry) {
      entry->Position.X = frame->ToolPosition.x();
      entry->Position.Y = frame->ToolPosition.y();
    }
  }
  // The main window snaps to the work area and, outside, to the Image window.
  auto* magnet = new TMagnetForm(main, kMainMagnetDistance);
  // The two magnets make the snapping mutual: either window can be dragged to the other.
  magnet->AddPartner(image);
  auto* imageMagnet = new TMagnetForm(image);
  imageMagnet->AddPartner(main);

  main->SetToolFrame(frame);
  // With the Image window as receiver and context, Qt drops both connections when that window is
  // destroyed.
  QObject::connect(main, &TMainForm::UndoCountsChanged, image, &TSourceForm::ShowUndoCounts);
  QObject::connect(main, &TMainForm::CurrentDocumentChanged, image,
                   [image, main] { image->ShowStatus(main); });
  return frame;
}
