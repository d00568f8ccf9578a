/*
 * Converts pictures between TDIB and QImage, and reads the clipboard on top of that. An empty or
 * null picture converts to a null or empty one, so callers test the result instead of catching
 * errors. For the clipboard, BMP bytes are tried first and the image Qt decodes is the fallback.
 */
#include "shell/widgets/QtDIB.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "shell/core/WallPaperRender.h"

QImage ToQImage(const TDIB& picture) {
  if (picture.Empty()) return {};
  QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
  if (image.isNull()) return {};
  // The stride is passed in pixels, not bytes: a row of 100 pixels takes 400 bytes and gives 100.
  DIBToDisplay(picture, {reinterpret_cast<uint32_t*>(image.bits()), image.width(), image.height(),
                         image.bytesPerLine() / 4});
  return image;
}

TDIB ToDIB(const QImage& image) {
  TDIB dib;
  if (image.isNull()) return dib;
  const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  dib.SetSize(src.width(), src.height(), 24);
  for (int y = 0; y < src.height(); ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    uint8_t* d = dib.ScanLine(y);
    // Premultiplied channels are the colour already composited onto black.
    for (int x = 0; x < src.width(); ++x, d += 3) {
      // Bytes go blue, green, red; pure red at alpha 128 is stored as 0, 0, 128.
      d[0] = uint8_t(qBlue(s[x]));
      d[1] = uint8_t(qGreen(s[x]));
      d[2] = uint8_t(qRed(s[x]));
    }
  }
  return dib;
}

const QString kClipboardBmpMime = QStringLiteral("image/bmp");

bool ClipboardHasPicture() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && (data->hasImage() || data->hasFormat(kClipboardBmpMime));
}

TDIB ClipboardPicture() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return {};
  if (data->hasFormat(kClipboardBmpMime)) {
    QByteArray bytes = data->data(kClipboardBmpMime);
    try {
      TDIB dib;
      dib.LoadFromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
      // A BMP that loads but turns out empty falls through to the decoded image too.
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
