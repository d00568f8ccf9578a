// Edit menu: clipboard and the undo list (undo and redo live with the
// documents in MainForm.cpp).
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include "shell/MainFormPrivate.h"
#include "shell/WallPaper.h"
#include "shell/widgets/QtDIB.h"

namespace {

const QString kBmpMime = QStringLiteral("image/bmp");

}  // namespace

// A device-independent bitmap first (our own copies and programs that offer
// BMP), then any image Qt can decode (PNG from browsers and GIMP).
TDIB ClipboardPicture() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data) return {};
  if (data->hasFormat(kBmpMime)) {
    QByteArray bytes = data->data(kBmpMime);
    try {
      TDIB dib;
      dib.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
      if (!dib.Empty()) {
        if (dib.BitCount() != 24) dib.SetBitCount(24);
        return dib;
      }
    } catch (const std::exception&) {
      // Not a BMP we can read; try the decoded image below.
    }
  }
  if (data->hasImage()) return ToDIB(qvariant_cast<QImage>(data->imageData()));
  return {};
}

bool ClipboardHasPicture() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data && (data->hasFormat(kBmpMime) || data->hasImage());
}

void TMainForm::CopyCommand() {
  if (result_.Empty()) return;
  auto* data = new QMimeData;
  std::vector<uint8_t> bmp = result_.SaveToBytes();
  data->setData(kBmpMime, QByteArray(reinterpret_cast<const char*>(bmp.data()), qsizetype(bmp.size())));
  data->setImageData(ToQImage(result_));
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
