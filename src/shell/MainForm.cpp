// The main window: layout, documents, the hooks of the tool frame, tool
// switching and the state kept in the settings.
#include "shell/MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>

#include "shell/FullScreenForm.h"
#include "shell/MainFormPrivate.h"
#include "shell/SmartToolForm.h"
#include "shell/Settings.h"
#include "shell/WallPaper.h"
#include "shell/core/settings.h"
#include "shell/gradients/GradientData.h"
#include "shell/widgets/WindowPlacement.h"

namespace {
// Set by the constructor and cleared by the destructor, so MainForm() gives nullptr outside the
// window's lifetime.
TMainForm* g_mainForm = nullptr;
}

TMainForm* MainForm() { return g_mainForm; }

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  g_mainForm = this;
  setWindowTitle(QStringLiteral("Tessly"));
  setObjectName(QStringLiteral("MainForm"));
  setMinimumSize(380, 320);
  setAcceptDrops(true);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tabs_ = new QTabBar(central);
  tabs_->setDocumentMode(true);
  tabs_->setExpanding(false);
  tabs_->setTabsClosable(true);
  // The tab bar stays hidden until NewDocument adds a tab, and RemoveDocument hides it again with
  // the last one.
  tabs_->setVisible(false);
  layout->addWidget(tabs_);
  auto* stackHost = new QWidget(central);
  viewStack_ = new QStackedLayout(stackHost);
  background_ = new TBackgroundTiles(stackHost);
  view_ = new TWallPaper(stackHost);
  view_->setObjectName(QStringLiteral("View"));
  view_->SetScrollable(true);
  view_->SetZoom(kZoomSteps[zoomIndex_]);
  view_->OnScroll = [this](TWallPaper*, int& dx, int& dy, int code, int px, int py) {
    ViewScrolled(dx, dy, code, px, py);
  };
  viewStack_->addWidget(background_);
  viewStack_->addWidget(view_);
  viewStack_->setCurrentWidget(background_);
  layout->addWidget(stackHost, 1);
  setCentralWidget(central);
  connect(tabs_, &QTabBar::currentChanged, this, &TMainForm::TabChanged);
  // A tab's close button closes that document, as File > Close would.
  connect(tabs_, &QTabBar::tabCloseRequested, this, [this](int index) {
    if (TUserImage* doc = Document(index)) {
      // CloseCommand works on the current document, so a background tab is selected first. The
      // second test closes nothing unless that switch took place.
      if (doc != current_) TabChanged(index);
      if (doc == current_) CloseCommand();
    }
  });

  statusSize_ = new QLabel(this);
  // At least 100 pixels, and room for the longest size and zoom at the
  // font in use.
  statusSize_->setFixedWidth(std::max(
      100, statusSize_->fontMetrics().horizontalAdvance(QStringLiteral("65535 x 65535 (1000%)")) + 8));
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  // Shown only while a computation runs, and narrower when the window is,
  // so that it never lies over the other panels.
  progress_->setMinimumWidth(40);
  progress_->setMaximumWidth(120);
  progress_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  progress_->setMaximumHeight(14);
  progress_->setVisible(false);
  statusFile_ = new QLabel(this);
  statusBar()->addWidget(statusSize_);
  statusBar()->addWidget(progress_);
  statusFile_->setMinimumWidth(0);
  // With the size hint ignored, a long file name is cut off instead of forcing the window wider.
  statusFile_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  statusBar()->addWidget(statusFile_, 1);
  statusSeams_ = new QLabel(this);
  statusSeams_->setToolTip(QStringLiteral(
      "Seam scores of the shown picture, horizontal / vertical: it tiles without visible seams when both "
      "are 35% or more"));
  statusBar()->addPermanentWidget(statusSeams_);

  BuildMenus();
  BuildToolBar();
  BuildTabKeys();
  BuildContextMenu();

  // Initial placement inside the work area, before any stored placement:
  // the frame at left + 260, top + 20, as wide as the area less 280 and as
  // high as the area less 40.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect wa = screen->availableGeometry();
    const QMargins m = FrameMargins(this);
    move(wa.left() + 260, wa.top() + 20);
    // move() places the frame but resize() sets the inner size, so the margins come off here. In
    // an area 1920 wide with side margins of 8 each, the inner width is 1920 - 280 - 16 = 1624.
    resize(std::max(380, wa.width() - 280 - m.left() - m.right()),
           std::max(320, wa.height() - 40 - m.top() - m.bottom()));
  }
  UpdateActions();
}

TMainForm::~TMainForm() {
  closing_ = true;
  // A window created later may have taken over the pointer, which must then stay.
  if (g_mainForm == this) g_mainForm = nullptr;
}

// ---------------------------------------------------------------- tool frame hooks

void TMainForm::SetToolFrame(TToolFrame* frame) {
  frame_ = frame;
  UpdateActions();
}

void TMainForm::RegisterTool(int number, QWidget* window) {
  if (number < 0 || number >= kToolCount) return;
  // The table holds guarded pointers, so a tool window that is destroyed reads as not registered.
  tools_[size_t(number)] = window;
  UpdateActions();
}

QWidget* TMainForm::Tool(int number) const {
  if (number < 0 || number >= kToolCount) return nullptr;
  return tools_[size_t(number)];
}

void TMainForm::RegisterImageWindow(QWidget* window) {
  imageWindow_ = window;
  UpdateActions();
}

bool TMainForm::ToolActive() const { return frame_ && frame_->ActiveTool() >= 0; }

void TMainForm::ToolCommand(int tag) {
  // Tag 6003, for example, means tool 6 with sub-command 3.
  const int n = tag / 1000, sub = tag % 1000;
  if (!frame_ || !Tool(n) || !current_) return;
  const int active = frame_->ActiveTool();
  const bool pages = n == toolFilter || n == toolGenerate;
  // Commits the open preview before another tool or page replaces it. With the filter open on page
  // 2, tag 6003 commits, while 6002 and 6000 do not, since sub 0 keeps the page. The commit has to
  // come before ActivateTool, as result_ still holds the old tool's preview.
  if (active >= 0 && (active != n || (pages && sub > 0 && sub != frame_->ActiveSubCommand()))) ApplyResult();
  frame_->ActivateTool(n, sub);
  UpdateActions();
}

// Does nothing without a document or with an empty result. The undo step is taken first, while the
// document still holds the old picture.
void TMainForm::ApplyResult() {
  if (!current_ || result_.Empty()) return;
  RememberUndo();
  // The change as the tool's command-line step, for Edit > Save steps as recipe.
  TToolStep step;
  // The leading :: selects the free function, which the member of the same name would otherwise
  // hide.
  if (TSmartToolFrame* frame = ::ToolFrame(); frame && frame->CommittingTool() && frame->CommittingTool()->RecipeStep(step))
    current_->RecordSteps({step});
  TDIB& source = current_->Image;
  if (result_.BitCount() == 24) {
    source.Assign(result_);
  } else {
    // A result of another depth is drawn into a fresh 24-bit bitmap, so the document's picture
    // ends up 24-bit either way.
    TDIB copy(result_.Width(), result_.Height(), 24);
    copy.DrawOpacity(result_, 0, 0, 256);
    source = copy;
  }
  SourceChanged();
}

TDIB& TMainForm::SourceImage() {
  if (current_) return current_->Image;
  // Emptied on each call, so nothing an earlier caller wrote into it can pass for a picture.
  emptySource_.Assign(nullptr);
  return emptySource_;
}

// Call this after changing result_; the view, the zoom and seam panels and the actions follow from
// it. An empty result brings the background tiles to the front.
void TMainForm::ShowResult() {
  if (!result_.Empty()) {
    view_->SetBitmap(result_);
    viewStack_->setCurrentWidget(view_);
  } else {
    view_->SetBitmap(TDIB());
    viewStack_->setCurrentWidget(background_);
  }
  ShowZoomStatus();
  ShowSeamStatus();
  UpdateActions();
}

void TMainForm::ShowSource() {
  result_.Assign(current_ ? &current_->Image : nullptr);
  ShowResult();
}

// With a document open this tells the frame but does not redraw the view, so callers that need the
// new picture shown call RefreshResult next. Without a document it empties the view itself.
void TMainForm::SourceChanged() {
  if (!current_) {
    result_.Assign(nullptr);
    ShowResult();
  }
  if (frame_) frame_->SourceChanged();
}

void TMainForm::RefreshResult() {
  if (frame_)
    frame_->RefreshResult();
  else
    ShowSource();
  UpdateActions();
}

void TMainForm::AfterSourceEdit() {
  // The frame hears of the new source first, so an open tool can adapt its limits before its
  // preview is computed again.
  SourceChanged();
  RefreshResult();
}

void TMainForm::RememberUndo() {
  if (!current_) return;
  current_->RememberUndo(current_->Image);
  ShowUndoCounts();
}

// Panel 0 turns "640 x 480" at zoom 100 into "640 x 480 (100%)"; an empty text or an empty view
// gets no zoom. Panels other than 0 and 2 are ignored.
void TMainForm::ShowStatus(int panel, const QString& text) {
  // The size a tool reports keeps the view's zoom beside it.
  if (panel == 0)
    statusSize_->setText(
        text.isEmpty() || view_->Empty() ? text : QStringLiteral("%1 (%2%)").arg(text).arg(view_->Zoom()));
  else if (panel == 2)
    statusFile_->setText(text);
}

QString TMainForm::StatusText(int panel) const {
  if (panel == 0) return statusSize_->text();
  if (panel == 2) return statusFile_->text();
  if (panel == 3) return statusSeams_->text();
  return {};
}

void TMainForm::SetProgress(double fraction) {
  // With scale 50 and offset 50, the second half of a two-phase computation, a fraction of 0.5
  // gives 0.5 * 50 + 50 = 75.
  double v = fraction * ProgressScale + ProgressOffset;
  progress_->setValue(std::clamp(int(std::nearbyint(v)), 0, 100));
  // Visibility follows the rounded value, so a computation hides the bar by bringing it back to 0.
  progress_->setVisible(progress_->value() > 0);
}

int TMainForm::ProgressPosition() const { return progress_->value(); }

void TMainForm::ViewScrolled(int& dx, int& dy, int code, int px, int py) {
  // dx and dy are references, so the hook can change the values that go back to the view.
  if (ViewScroll) ViewScroll(dx, dy, code, px, py);
  if (code != 1) UpdateActions();  // "Align to upper left" follows the offsets
}

void TMainForm::ShowZoomStatus() {
  if (view_->Empty())
    ShowStatus(0, QString());
  else
    ShowStatus(0, QStringLiteral("%1 x %2").arg(view_->Bitmap().width()).arg(view_->Bitmap().height()));
}

// ---------------------------------------------------------------- documents

void TMainForm::ShowDocumentState() {
  // TabIndex links a document to its tab and must equal its position in documents_; the methods
  // that add or remove documents keep it so.
  for (const auto& doc : documents_) {
    const QString caption = QStr(doc->Caption());
    tabs_->setTabText(doc->TabIndex, doc->Modified ? caption + QLatin1Char('*') : caption);
    tabs_->setTabToolTip(doc->TabIndex, QStr(doc->FileName));
  }
  // "[*]" is where the desktop's title shows the modified mark.
  setWindowTitle(current_ ? QStr(current_->Caption()) + QStringLiteral("[*]") : QStringLiteral("Tessly"));
  setWindowModified(current_ && current_->Modified);
}

TUserImage* TMainForm::Document(int index) const {
  // An index out of range, including -1, gives nullptr, which CloseCommand and TabChanged rely on.
  if (index < 0 || index >= DocumentCount()) return nullptr;
  return documents_[size_t(index)].get();
}

int TMainForm::CurrentIndex() const { return current_ ? current_->TabIndex : -1; }

// Adds the document and its tab without making it current; the caller does that with
// SelectDocument. The returned pointer is not owned and stays valid until RemoveDocument, even
// when the vector grows.
TUserImage* TMainForm::NewDocument(const QString& fileName, int width, int height) {
  auto doc = std::make_unique<TUserImage>(StdStr(fileName), width, height);
  doc->Modified = false;
  doc->TabIndex = DocumentCount();
  {
    // Qt makes the first tab current by itself and would signal it before the document is in
    // documents_.
    QSignalBlocker block(tabs_);
    tabs_->addTab(QStr(doc->Caption()));
    tabs_->setVisible(true);
  }
  documents_.push_back(std::move(doc));
  return documents_.back().get();
}

TUserImage* TMainForm::DuplicateDocument(TUserImage* doc) {
  if (!doc) return nullptr;
  std::unique_ptr<TUserImage> copy = doc->Duplicate();
  copy->TabIndex = DocumentCount();
  {
    QSignalBlocker block(tabs_);
    tabs_->addTab(QStr(copy->Caption()));
  }
  documents_.push_back(std::move(copy));
  return documents_.back().get();
}

// Destroys the document, so doc must not be used afterwards. If it was current, no document is
// current until the caller selects another. An unknown pointer is ignored.
void TMainForm::RemoveDocument(TUserImage* doc) {
  auto it = std::find_if(documents_.begin(), documents_.end(), [&](auto& d) { return d.get() == doc; });
  if (it == documents_.end()) return;
  const int index = int(it - documents_.begin());
  if (current_ == doc) current_ = nullptr;
  // The set holds plain pointers; a stale entry could match a later document allocated at the same
  // address.
  ownFiles_.erase(doc);
  {
    // Removing a tab can make Qt select and signal another while documents_ still holds the old
    // entry, so the signalled index could find the wrong document.
    QSignalBlocker block(tabs_);
    tabs_->removeTab(index);
    tabs_->setVisible(tabs_->count() > 0);
  }
  documents_.erase(it);
  // The documents behind the gap move up by one: after removing index 1 of four, the former 2 and
  // 3 become 1 and 2.
  for (int i = index; i < DocumentCount(); ++i) documents_[size_t(i)]->TabIndex = i;
}

// Makes doc current, or leaves no current document when it is nullptr. The source change and the
// signal go out even if doc was already current. The view is not recomputed for a new document, so
// callers follow with RefreshResult.
void TMainForm::SelectDocument(TUserImage* doc) {
  if (!doc) {
    ShowStatus(2, QString());
    current_ = nullptr;
    if (frame_ && frame_->ActiveTool() >= 0) {
      frame_->HideActiveTool();
      // Tag 0 is not kToolOkTag, so the preview is discarded.
      frame_->CloseTool(0);
    }
    ShowUndoCounts();
  } else if (doc != current_) {
    {
      // current_ still names the old document here, so an unblocked signal would enter TabChanged
      // and select doc a second time.
      QSignalBlocker block(tabs_);
      tabs_->setCurrentIndex(doc->TabIndex);
    }
    ShowStatus(2, QStr(doc->FileName));
    current_ = doc;
    ShowUndoCounts();
  }
  SourceChanged();
  emit CurrentDocumentChanged();
  UpdateActions();
}

void TMainForm::SwitchTab(int step) {
  const int count = DocumentCount();
  if (count < 2 || !current_) return;
  // The remainder of a negative number is negative in C++, hence the second step: from tab 0 of 3
  // with step -1, -1 % 3 is -1, and (-1 + 3) % 3 is 2, the last tab.
  TabChanged(((current_->TabIndex + step) % count + count) % count);
}

void TMainForm::TabChanged(int index) {
  TUserImage* doc = Document(index);
  if (!doc || doc == current_) return;
  SelectDocument(doc);
  RefreshResult();
}

int TMainForm::UndoCount() const { return current_ ? current_->UndoEngine.UndoCount() : 0; }
int TMainForm::RedoCount() const { return current_ ? current_->UndoEngine.RedoCount() : 0; }

void TMainForm::ShowUndoCounts() {
  emit UndoCountsChanged(UndoCount(), RedoCount());
  UpdateActions();
}

void TMainForm::UndoCommand() {
  // When the document has nothing to undo, Undo returns false and neither the tool nor the view is
  // touched.
  if (!current_ || !current_->Undo()) return;
  SourceChanged();
  RefreshResult();
  ShowUndoCounts();
}

void TMainForm::RedoCommand() {
  if (!current_ || !current_->Redo()) return;
  SourceChanged();
  RefreshResult();
  ShowUndoCounts();
}

// ---------------------------------------------------------------- closing

namespace {

bool SamePicture(const TDIB& a, const TDIB& b) {
  // Bitmaps that share their pixels are equal without a comparison, which is the usual case after
  // ShowSource.
  if (a.SharesWith(b)) return true;
  // The row loop takes its height and row length from a alone, so both bitmaps must agree in size
  // and depth first.
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.BitCount() != b.BitCount()) return false;
  const size_t bytes = size_t(TDIB::RowBytesFor(a.Width(), a.BitCount()));
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ConstScanLine(y), b.ConstScanLine(y), bytes) != 0) return false;
  return true;
}

}  // namespace

// What closing would lose: the document's changes, or an open tool's
// preview that differs from the picture (it is what Save writes). A tool
// looked at without changing anything loses nothing.
bool TMainForm::HasUnsavedWork(const TUserImage* doc) const {
  if (doc->Modified) return true;
  return doc == current_ && ToolActive() && !SamePicture(result_, doc->Image);
}

// Returns false for both No and Cancel, so callers must test cancelled before they act on the
// answer.
bool TMainForm::AskSaveBeforeClosing(TUserImage* doc, bool& cancelled) {
  cancelled = false;
  QString name = QStr(doc->Caption());
  int answer =
      mainform::AskYesNoCancel(this, QStringLiteral("Do you want to save %1 before closing?").arg(name));
  if (answer == mainform::kResultCancel) {
    cancelled = true;
    return false;
  }
  return answer == mainform::kResultYes;
}

void TMainForm::CloseCommand() {
  TUserImage* doc = current_;
  if (!doc) return;
  if (HasUnsavedWork(doc)) {
    bool cancelled;
    bool save = AskSaveBeforeClosing(doc, cancelled);
    if (cancelled) return;
    // A save that fails or is called off keeps the document open.
    if (save && !SaveCommand()) return;
  }
  // Read now, because RemoveDocument destroys doc.
  const int index = doc->TabIndex;
  RemoveDocument(doc);
  // The right-hand neighbour takes over, or the new last tab: closing index 2 of three gives
  // min(2, 1) = 1. After the only document the index is -1, so next is nullptr and SelectDocument
  // clears the window.
  TUserImage* next = Document(std::min(index, DocumentCount() - 1));
  SelectDocument(next);
  RefreshResult();
}

// Asks about each document with unsaved work and closes none, so a cancel halfway leaves them all
// open, though those already saved stay saved.
bool TMainForm::QuerySaveAll() {
  for (int i = 0; i < DocumentCount(); ++i) {
    TUserImage* doc = Document(i);
    if (!HasUnsavedWork(doc)) continue;
    bool cancelled;
    bool save = AskSaveBeforeClosing(doc, cancelled);
    if (cancelled) return false;
    if (!save) continue;
    // SaveCommand writes the current document, so the one asked about has to be selected first.
    if (doc != current_) {
      SelectDocument(doc);
      RefreshResult();
    }
    // A failed save counts as a cancel, which stops the closing as well.
    if (!SaveCommand()) return false;
  }
  return true;
}

bool TMainForm::CloseAllCommand() {
  if (!QuerySaveAll()) return false;
  // The documents go from the last tab back, so no remaining one needs a new index.
  // SelectDocument(nullptr) then ends an open tool once, after all are gone.
  current_ = nullptr;
  while (DocumentCount() > 0) RemoveDocument(Document(DocumentCount() - 1));
  SelectDocument(nullptr);
  RefreshResult();
  return true;
}

void TMainForm::closeEvent(QCloseEvent* e) {
  // Nothing is hidden or stored until the user has agreed, so a cancelled close leaves the window
  // as it was.
  if (!closingConfirmed_ && !QuerySaveAll()) {
    e->ignore();
    return;
  }
  if (frame_) frame_->HideActiveTool();
  // The full-screen window deletes itself on closing; fullScreen_ is a guarded pointer and turns
  // null by itself.
  if (fullScreen_) fullScreen_->close();
  // Placements are recorded before HideOwnedWindows, while the Image window is still as the user
  // left it.
  StoreState();
  HideOwnedWindows();
  e->accept();
  emit Closed();
}

void TMainForm::HideOwnedWindows() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == this || !w->isVisible()) continue;
    // Walks up the whole parent chain, so a window owned by a tool window is found too. The break
    // ends this walk, not the search through the other windows.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (p == this) {
        w->hide();
        break;
      }
  }
}

// ---------------------------------------------------------------- drag and drop

void TMainForm::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* e) {
  QStringList files;
  // Web addresses among the dropped items are skipped; a drop without a local file is not
  // accepted.
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  if (files.isEmpty()) return;
  e->acceptProposedAction();
  OpenFiles(files);
}

void TMainForm::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange) background_->LoadTile(64);
  QMainWindow::changeEvent(e);
}

// ---------------------------------------------------------------- state

void TMainForm::RestoreState() {
  // Without a settings store the window keeps the constructor's defaults and placement.
  if (!HasApplicationSettings()) return;
  TApplicationSettings& s = ApplicationSettings();
  // A stored folder that no longer exists is passed over, and the working directory stays.
  if (!s.Image.CurrentDirectory.empty() && QDir(QStr(s.Image.CurrentDirectory)).exists())
    QDir::setCurrent(QStr(s.Image.CurrentDirectory));
  recentFiles_.clear();
  recentFolders_.clear();
  // Stored entries beyond the first 10 files and 5 folders are dropped, and the next StoreState
  // writes the shortened lists.
  for (const std::string& f : s.Image.RecentFiles)
    if (recentFiles_.size() < 10) recentFiles_ << QStr(f);
  for (const std::string& f : s.Image.RecentFolders)
    if (recentFolders_.size() < 5) recentFolders_ << QStr(f);
  UpdateRecentMenus();
  view_->SetBorderLines(s.Display.BorderLines);
  view_->SetRulers(s.Display.Rulers);
  // Comes after the constructor's initial placement, so a stored placement can replace it.
  RestoreWindow(s, "main", this);
  if (imageWindow_) RestoreWindow(s, "image", imageWindow_);
  LoadGradientLibraryFiles(s.ColorGradients.FileNames);
  SourceChanged();
  if (imageWindow_) imageWindow_->show();
  RefreshResult();
  UpdateActions();
}

void TMainForm::StoreState() {
  if (!HasApplicationSettings()) return;
  TApplicationSettings& s = ApplicationSettings();
  s.Image.CurrentDirectory = StdStr(QDir::currentPath());
  // The stored lists are emptied before refilling, as appending would double them at each exit.
  s.Image.RecentFiles.clear();
  for (const QString& f : recentFiles_) s.Image.RecentFiles.push_back(StdStr(f));
  s.Image.RecentFolders.clear();
  for (const QString& f : recentFolders_) s.Image.RecentFolders.push_back(StdStr(f));
  s.Display.BorderLines = view_->BorderLines();
  s.Display.Rulers = view_->Rulers();
  RetainWindow(s, "main", this);
  if (imageWindow_) RetainWindow(s, "image", imageWindow_);
  // Collections changed in a gradient chooser's drop-down are written too.
  SaveModifiedGradients(this);
  s.ColorGradients.FileNames = GradientLibraryFileNames();
}
