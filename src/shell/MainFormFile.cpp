// File menu: new, open, save, recent lists.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTabBar>

#include "image/filenames.h"
#include "image/files.h"
#include "shell/JpgOptionsForm.h"
#include "shell/MainFormPrivate.h"
#include "shell/NewImageForm.h"
#include "shell/core/settings.h"
#include "shell/gradients/GradientData.h"
#include "shell/gradients/GradientEditorForm.h"
#include "shell/widgets/PictureFileDialog.h"

namespace {

// Creates, opens and saves documents and keeps the recent lists. The menu commands gather their
// input through dialogs and hand it to NewImage, OpenFile or SaveAs, which do the work on
// current_. OpenOverrideMode decides whether a picture replaces the current document or gets a tab
// of its own. ownFiles_ holds the documents whose FileName is a file they were loaded from or
// saved to, and SaveCommand relies on it to write in place without a dialog.
QStringList DialogFilters(const char* filter) {
  return QStr(DialogFilter(filter)).split(QStringLiteral(";;"));
}

// The main window's Open takes gradient files too (they open in the
// gradient editor), and any file a user insists on.
QStringList OpenCommandFilters() {
  return DialogFilters(kOpenFilter) << QStringLiteral("Gradient files (*.vqd)")
                                    << QStringLiteral("All files (*)");
}

// Only the part after the last dot counts, in either letter case: "a.b.JPG" matches, a file named
// just "jpg" does not.
bool IsJpegName(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  return suffix == QStringLiteral("jpg") || suffix == QStringLiteral("jpeg");
}

}  // namespace

// ---------------------------------------------------------------- new

void TMainForm::NewImageCommand() {
  TNewImageForm dialog(this);
  if (HasApplicationSettings()) {
    const TImageSettings& s = ApplicationSettings().Image;
    dialog.SetValues(s.DefaultWidth, s.DefaultHeight, s.DefaultColor);
  }
  if (dialog.exec() != QDialog::Accepted) return;
  // Accepted values become the defaults of the next New dialog; a cancelled one has returned
  // already and leaves them alone.
  if (HasApplicationSettings()) {
    TImageSettings& s = ApplicationSettings().Image;
    s.DefaultWidth = dialog.ImageWidth();
    s.DefaultHeight = dialog.ImageHeight();
    s.DefaultColor = dialog.Color();
  }
  NewImage(dialog.ImageWidth(), dialog.ImageHeight(), dialog.Color());
}

void TMainForm::NewImage(int width, int height, TColor color) {
  // Both sides are held to 10 to 2000 pixels, so a request for 5 by 3000 gives 10 by 2000.
  width = std::clamp(width, 10, 2000);
  height = std::clamp(height, 10, 2000);
  const bool replace = HasApplicationSettings() && ApplicationSettings().Image.OpenOverrideMode;
  if (replace && current_ && !current_->Image.Empty()) {
    current_->FileName = kNewImageFileName;
    // The document no longer stands for a file on disk. If it stayed in ownFiles_, SaveCommand
    // could write over a file of that name without showing the dialog.
    ownFiles_.erase(current_);
    tabs_->setTabText(current_->TabIndex, QStr(current_->Caption()));
    // Must come before SetSize and Fill, which destroy the old picture.
    RememberUndo();
    current_->Image.SetSize(width, height, 24);
  } else {
    SelectDocument(NewDocument(QString::fromLatin1(kNewTextureFileName), width, height));
  }
  current_->Image.Fill(color);
  ShowStatus(2, QStr(current_->Caption()));
  current_->Modified = false;
  SourceChanged();
  RefreshResult();
}

// ---------------------------------------------------------------- open

bool TMainForm::OpenFile(const QString& fileName, QString* why) {
  QFileInfo info(fileName);
  const QString path = info.absoluteFilePath();
  // A file that is open already is shown in its tab, not opened twice.
  const QString canonical = info.canonicalFilePath();
  // The canonical path is empty for a file that does not exist. The search is then skipped,
  // because documents that were never saved have an empty canonical path too and would match.
  for (int i = 0; !canonical.isEmpty() && i < DocumentCount(); ++i) {
    TUserImage* doc = Document(i);
    // Canonical paths resolve links and "..", so a file reached by two different paths is still
    // recognised.
    if (QFileInfo(QStr(doc->FileName)).canonicalFilePath() != canonical) continue;
    if (doc != current_) {
      SelectDocument(doc);
      RefreshResult();
    }
    AddRecentFile(path);
    return true;
  }
  // Read first: a file that fails to load leaves every document as it was.
  // The loader refuses what is missing or not a regular file, with why.
  TDIB picture;
  std::string error;
  // A picture that loads but turns out empty is refused as well. The caller may pass no why if it
  // does not need the reason.
  if (!LoadPicture(StdStr(path), picture, nullptr, &error) || picture.Empty()) {
    if (why) *why = QStr(error);
    return false;
  }
  const bool replace = HasApplicationSettings() && ApplicationSettings().Image.OpenOverrideMode;
  if (replace && current_) {
    // Taken while Image still holds the old picture, which is overwritten further down.
    RememberUndo();
    current_->FileName = StdStr(path);
    tabs_->setTabText(current_->TabIndex, QStr(current_->Caption()));
  } else {
    // The 1 by 1 picture is only a placeholder until the loaded one is assigned below.
    SelectDocument(NewDocument(path, 1, 1));
  }
  current_->Image = picture;
  ownFiles_.insert(current_);
  SourceChanged();
  current_->Modified = false;
  AddRecentFile(path);
  ShowStatus(2, info.fileName());
  // The Open and Save dialogs start from QDir::currentPath(), so the next one begins in this
  // file's folder.
  QDir::setCurrent(info.absolutePath());
  RefreshResult();
  ShowUndoCounts();
  return true;
}

// OpenFile shows no message itself; this wrapper puts its reason into an error box.
void TMainForm::OpenFileReporting(const QString& fileName) {
  QString why;
  if (!OpenFile(fileName, &why))
    mainform::Error(this, QStr(OpenFailedMessage(StdStr(fileName), StdStr(why))));
}

void TMainForm::OpenFiles(const QStringList& fileNames) {
  // Gradient files (Tessly is their handler) open in the gradient editor,
  // after the pictures.
  QStringList gradients;
  // A picture that fails reports its own error and the loop goes on with the next.
  for (const QString& f : fileNames) {
    if (IsGradientFile(f))
      gradients << f;
    else
      OpenFileReporting(f);
  }
  for (const QString& f : gradients) OpenColorGradientFile(f, this);
}

void TMainForm::OpenCommand() {
  TPictureFileDialog dialog(this, QStringLiteral("Open image"), QDir::currentPath(), OpenCommandFilters());
  dialog.setObjectName(QStringLiteral("OpenDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  const bool replace = HasApplicationSettings() && ApplicationSettings().Image.OpenOverrideMode;
  // In replace mode each further picture would push out the one before it, so only one can be
  // chosen.
  dialog.setFileMode(replace ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
  if (dialog.exec() != QDialog::Accepted) return;
  QStringList files = dialog.selectedFiles();
  if (replace && files.size() > 1) files = files.mid(0, 1);
  OpenFiles(files);
}

// Returns the chosen path without opening it, or an empty string when cancelled. The filters lack
// the two entries that OpenCommandFilters appends.
QString TMainForm::ChooseImageFile(QWidget* parent) {
  TPictureFileDialog dialog(parent ? parent : this, QStringLiteral("Open image"), QDir::currentPath(),
                            DialogFilters(kOpenFilter));
  dialog.setObjectName(QStringLiteral("OpenDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void TMainForm::OpenRecentFolder(const QString& folder) {
  TPictureFileDialog dialog(this, QStringLiteral("Open image"), folder, OpenCommandFilters());
  dialog.setObjectName(QStringLiteral("OpenDialog"));
  const bool replace = HasApplicationSettings() && ApplicationSettings().Image.OpenOverrideMode;
  dialog.setFileMode(replace ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
  if (dialog.exec() != QDialog::Accepted) return;
  OpenFiles(dialog.selectedFiles());
}

void TMainForm::AddRecentFile(const QString& fileName) {
  auto push = [](QStringList& list, const QString& item, int limit) {
    // Runs backwards so that removing an entry does not shift those still to be checked. The older
    // copy goes whatever its letter case: pushing B onto a, b, c gives B, a, c.
    for (int i = list.size() - 1; i >= 0; --i)
      if (list[i].compare(item, Qt::CaseInsensitive) == 0) list.removeAt(i);
    list.prepend(item);
    while (list.size() > limit) list.removeLast();
  };
  push(recentFiles_, fileName, 10);
  // Only the folder is kept here, so ten files from one folder make ten file entries but a single
  // folder entry.
  push(recentFolders_, QFileInfo(fileName).absolutePath(), 5);
  UpdateRecentMenus();
}

// ---------------------------------------------------------------- save

QString TMainForm::ProposedSaveName() const {
  if (!current_) return {};
  int mode = HasApplicationSettings() ? ApplicationSettings().Image.DefaultFileNameMode : 0;
  return QStr(::ProposedSaveName(current_->FileName, mode, SaveFilterIndex));
}

QString TMainForm::RunSaveDialog(const QString& proposed) {
  QFileInfo info(proposed);
  QString folder = info.isAbsolute() ? info.absolutePath() : QDir::currentPath();
  const QStringList filters = DialogFilters(kSaveFilter);
  const auto extensions = FilterExtensions(kSaveFilter);
  TPictureFileDialog dialog(this, QStringLiteral("Save image"), folder, filters);
  dialog.setObjectName(QStringLiteral("SaveDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The filter of the proposal's format is chosen, so the two agree.
  const int index = SaveFilterIndexOf(StdStr(info.suffix()));
  // The format index counts from 1 and the list from 0, so index 3 selects filters[2]. An index
  // outside the list leaves the dialog's own choice.
  if (index >= 1 && index <= filters.size()) dialog.selectNameFilter(filters[index - 1]);
  dialog.setDefaultSuffix(info.suffix().isEmpty() ? QString::fromLatin1(kSaveDefaultExtension)
                                                  : info.suffix());
  dialog.selectFile(info.fileName());
  // The typed name follows the chosen filter's extension.
  connect(&dialog, &QFileDialog::filterSelected, &dialog,
          [&dialog, filters, extensions](const QString& filter) {
            const qsizetype i = filters.indexOf(filter);
            // The first filter, an unknown one (-1) and one without extensions leave the suffix as
            // it was; the others bring their first extension.
            if (i < 1 || size_t(i) >= extensions.size() || extensions[size_t(i)].empty()) return;
            dialog.setDefaultSuffix(QStr(extensions[size_t(i)].front()));
          });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const int chosen = int(filters.indexOf(dialog.selectedNameFilter()));
  // Stored counting from 1, as ProposedSaveName receives it: the third filter, at position 2, is
  // kept as 3. A cancelled dialog never gets here.
  if (chosen >= 0) SaveFilterIndex = chosen + 1;
  return dialog.selectedFiles().first();
}

bool TMainForm::SaveCommand() {
  // Pending events other than user input run first, and result_ and current_ are tested
  // afterwards, in the state those events leave.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (result_.Empty() || !current_) return false;
  // The document's own file, kept by the name mode, is written again in
  // place: the Save dialog would only propose it and ask to overwrite it.
  const QString proposed = ProposedSaveName();
  // If the file has been deleted meanwhile, or the name mode proposes another name, the dialog is
  // shown instead.
  if (ownFiles_.count(current_) && proposed == QStr(current_->FileName) && QFileInfo(proposed).isFile())
    return SaveAs(proposed);
  return SaveAsCommand();
}

bool TMainForm::SaveAsCommand() {
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (result_.Empty() || !current_) return false;
  QString chosen = RunSaveDialog(ProposedSaveName());
  if (chosen.isEmpty()) return false;
  return SaveAs(chosen);
}

bool TMainForm::SaveAs(const QString& fileName) {
  if (result_.Empty() || !current_ || fileName.isEmpty()) return false;
  int quality = HasApplicationSettings() ? ApplicationSettings().Image.DefaultJPGQuality : 75;
  // Without settings the prompt always appears and starts at 75.
  const bool ask = !HasApplicationSettings() || ApplicationSettings().Image.DefaultJPGAsk;
  if (IsJpegName(fileName) && ask) {
    TJpgOptionsForm prompt(this);
    prompt.SetQuality(quality);
    // Cancelling the quality prompt cancels the whole save, before anything is written.
    if (prompt.exec() != QDialog::Accepted) return false;
    quality = prompt.Quality();
    if (prompt.SaveAsDefault() && HasApplicationSettings())
      ApplicationSettings().Image.DefaultJPGQuality = quality;
  }
  std::string written, error;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = SavePicture(StdStr(fileName), result_, std::clamp(quality, 1, 100), &written, &error);
  QApplication::restoreOverrideCursor();
  if (!ok) {
    QString text = QString::fromUtf8(kSaveFailedMessage);
    if (!error.empty()) text += QStringLiteral("\n") + QStr(error);
    mainform::Error(this, text);
    return false;
  }
  current_->Modified = false;
  // The name reported by SavePicture wins over the requested one, so the tab, the recent list and
  // the next save refer to the file written. After a failure the document keeps its name and its
  // Modified flag.
  current_->FileName = written.empty() ? StdStr(fileName) : written;
  ownFiles_.insert(current_);
  tabs_->setTabText(current_->TabIndex, QStr(current_->Caption()));
  ShowStatus(2, QStr(current_->Caption()));
  AddRecentFile(QStr(current_->FileName));
  UpdateActions();
  return true;
}
