/*
 * Holds the one gradient library of the process and the steps the gradient windows share:
 * converting names, painting, clipboard transfer, file dialogs and colour choice. Loading and
 * saving catch the core's ETarnimGradientError here and turn it into a message and, where there is
 * a result, false, so callers need no handler of their own. Core strings are bytes and window
 * strings are QString; the small conversion functions are the border between them. Cancelling a
 * dialog gives an empty name or false without a message.
 */
#include "shell/gradients/GradientData.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QMimeData>
#include <QPainter>
#include <QStringDecoder>
#include <memory>

#include "gradients/gradient_files.h"
#include "shell/DialogForm.h"
#include "shell/widgets/CustomColors.h"
#include "shell/widgets/WindowKinds.h"

// Built on the first call, with the built-in groups added before a caller can see the library, so
// they come ahead of file groups added at the end.
TTarnimColorGradientLibrary& ColorGradientLibrary() {
  static const std::unique_ptr<TTarnimColorGradientLibrary> library = [] {
    auto lib = std::make_unique<TTarnimColorGradientLibrary>();
    AddBuiltInGradientGroups(*lib);
    return lib;
  }();
  return *library;
}

void LoadGradientLibraryFiles(const std::vector<std::string>& fileNames) {
  TTarnimColorGradientLibrary& lib = ColorGradientLibrary();
  // An empty FileName marks a group that has no file and stays. Going backwards keeps the indexes
  // still to be visited valid after a deletion.
  for (int i = lib.Count() - 1; i >= 0; --i)
    if (!lib.Items(i)->FileName.empty()) lib.Delete(i);
  lib.LoadFromStrings(fileNames);
}

std::vector<std::string> GradientLibraryFileNames() {
  std::vector<std::string> names;
  ColorGradientLibrary().GetFileNames(names);
  return names;
}

void SaveModifiedGradients(QWidget* parent) {
  try {
    ColorGradientLibrary().SaveModified();
  } catch (const ETarnimGradientError& e) {
    (void)parent;  // the message dialog centres on the application
    ShowWarning(QString::fromLocal8Bit(e.what()));
  }
}

QString GradientText(const std::string& name) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  // The result must be a QString, not auto: the decoder works only when its result is converted,
  // and hasError() has no meaning before that. For example, the byte E9 followed by a space is not
  // valid UTF-8, so the whole name is read again as Latin-1, giving an e with an acute accent.
  const QString text = utf8(QByteArray::fromStdString(name));
  return utf8.hasError() ? QString::fromLatin1(name.data(), qsizetype(name.size())) : text;
}

std::string GradientBytes(const QString& text) { return CutGradientName(text.toStdString()); }

// Paths use QFile's encoding for the platform, not GradientBytes, which would also pass them
// through CutGradientName.
std::string FileBytes(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }
QString FileText(const std::string& fileName) {
  return QFile::decodeName(QByteArray::fromStdString(fileName));
}

void PaintGradient(QPainter& painter, const QRect& rect, const TTarnimCustomColorGradient& gradient,
                   TTarnimColorGradientOptions options) {
  if (rect.isEmpty()) return;
  QImage image(rect.size(), QImage::Format_ARGB32);
  // A view of the image's own pixels, not a copy: the image must outlive the drawing, and rows are
  // stepped by bytesPerLine.
  const TGradientBitmap bitmap{reinterpret_cast<uint32_t*>(image.bits()), ptrdiff_t(image.bytesPerLine()),
                               image.width(), image.height()};
  TGradientDrawParams params;
  params.Options = options;
  // A new QImage has undefined pixels, so the checkerboard must be laid down before the gradient
  // is blended over it.
  if (!(options & tgoIgnoreOpacity)) {
    DrawCheckerboard(bitmap, 6);
    params.Mode = TGradientDrawMode::Blended;
  }
  // Coordinates are those of the image, starting at 0; rect's position counts only in drawImage.
  DrawLinear(gradient, bitmap, {0, 0, image.width(), image.height()}, {0, 0}, {image.width(), 0}, params);
  painter.drawImage(rect.topLeft(), image);
}

void CopyGradientToClipboard(const TTarnimCustomColorGradient& gradient) {
  std::vector<uint8_t> bytes;
  gradient.SaveToStream(bytes);
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kGradientClipboardFormat),
                QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
  // The clipboard takes ownership of data, so it is not deleted here.
  QApplication::clipboard()->setMimeData(data);
}

bool ClipboardHasGradient() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  // Tests only that the format is offered; the bytes may still fail to load when pasted.
  return data && data->hasFormat(QString::fromLatin1(kGradientClipboardFormat));
}

bool PasteGradientFromClipboard(TTarnimCustomColorGradient& target) {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  const QString format = QString::fromLatin1(kGradientClipboardFormat);
  if (!data || !data->hasFormat(format)) return false;
  const QByteArray bytes = data->data(format);
  try {
    target.LoadFromBytes({reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())}, 0);
    return true;
  } catch (const ETarnimGradientError& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
    return false;
  }
}

namespace {
const QString kFilter = QString::fromLatin1(kGradientFileFilter);
}

QString GradientOpenFileName(QWidget* parent, const QString& caption) {
  return QFileDialog::getOpenFileName(parent, caption, {}, kFilter);
}

QString GradientSaveFileName(QWidget* parent, const QString& caption, const QString& proposed) {
  QString name = QFileDialog::getSaveFileName(parent, caption, proposed, kFilter);
  // "sky" becomes "sky.vqd" while "sky.dat" stays. An empty name is left empty, as callers take it
  // for a cancel.
  if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".vqd");
  return name;
}

bool OpenGradientFile(TTarnimCustomColorGradient& target, QWidget* parent) {
  const QString name = GradientOpenFileName(parent, QStringLiteral("Open color gradient"));
  if (name.isEmpty()) return false;
  try {
    // A collection with several gradients: the user picks one by name.
    TTarnimColorGradientCollection c;
    // Read into a separate collection first, so target is untouched while the user chooses or
    // cancels; the chosen gradient is then loaded from the file by its index.
    c.LoadFromFile(FileBytes(name));
    int index = 0;
    if (c.Count() > 1) {
      // The number in front makes each entry unique. Two gradients named "Sky" in places 1 and 3
      // show as "1: Sky" and "3: Sky", so the search by text below finds index 2 for the latter.
      QStringList names;
      for (int i = 0; i < c.Count(); ++i)
        names << QStringLiteral("%1: %2").arg(i + 1).arg(GradientText(c.Items(i)->Gradient().Name()));
      QInputDialog dialog(parent);
      MakeFixedDialog(&dialog);
      dialog.setWindowTitle(QStringLiteral("Open color gradient"));
      dialog.setLabelText(QStringLiteral("Gradient"));
      dialog.setComboBoxItems(names);
      // With free text ruled out, the chosen text is one of names and indexOf finds it.
      dialog.setComboBoxEditable(false);
      if (dialog.exec() != QDialog::Accepted) return false;
      index = int(names.indexOf(dialog.textValue()));
    }
    target.LoadFromFile(FileBytes(name), index);
    return true;
  } catch (const ETarnimGradientError& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
    return false;
  }
}

bool SaveGradientFile(TTarnimCustomColorGradient& gradient, QWidget* parent) {
  const QString name =
      GradientSaveFileName(parent, QStringLiteral("Save color gradient"), GradientText(gradient.Name()));
  if (name.isEmpty()) return false;
  try {
    gradient.SaveToFile(FileBytes(name));
    return true;
  } catch (const ETarnimGradientError& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
    return false;
  }
}

bool IsGradientFile(const QString& fileName) {
  // Only regular files are peeked at: reading a FIFO would block.
  QFile file(fileName);
  if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  // A file shorter than four bytes gives a shorter array, which equals none of the marks.
  const QByteArray magic = file.read(4);
  return magic == "VQDD" || magic == "VQDC" || magic == "VQD1";
}

bool ChooseGradientColor(TColor& color, QWidget* parent) {
  const QColor c = ChooseColor(QColor(GetRValue(color), GetGValue(color), GetBValue(color)), parent,
                               QStringLiteral("Color"));
  // An invalid colour means the dialog was cancelled; color then keeps its value.
  if (!c.isValid()) return false;
  color = RGB(c.red(), c.green(), c.blue());
  return true;
}
