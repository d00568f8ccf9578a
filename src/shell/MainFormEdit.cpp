// Edit menu: clipboard and the undo list (undo and redo live with the
// documents in MainForm.cpp).
#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "shell/MainFormPrivate.h"
#include "shell/WallPaper.h"
#include "shell/widgets/QtDIB.h"

// Carries pictures between the documents and the clipboard, and empties the undo list. Copying
// takes the finished result_, while pasting overwrites the source Image, so RememberUndo runs just
// before the assignment and SourceChanged and RefreshResult follow it.
void TMainForm::CopyCommand() {
  if (result_.Empty()) return;
  auto* data = new QMimeData;
  std::vector<uint8_t> bmp = result_.SaveToBytes();
  data->setData(kClipboardBmpMime,
                QByteArray(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size())));
  data->setImageData(ToQImage(result_));
  // The clipboard takes ownership of data, so nothing here deletes it.
  QApplication::clipboard()->setMimeData(data);
  UpdateActions();
}

void TMainForm::PasteCommand() {
  if (!current_) return;
  TDIB picture = ClipboardPicture();
  if (picture.Empty()) {
    mainform::Warning(this, QStringLiteral("Clipboard is empty!"));
    return;
  }
  RememberUndo();
  current_->Image = picture;
  SourceChanged();
  RefreshResult();
}

void TMainForm::ClearUndoCommand() {
  if (!current_) return;
  current_->UndoEngine.ClearRedo();
  current_->UndoEngine.ClearUndo();
  ShowUndoCounts();
}
