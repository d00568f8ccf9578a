#include "shell/widgets/QtDIB.h"

#include "shell/core/WallPaperRender.h"

QImage ToQImage(const TDIB& picture) {
  if (picture.Empty()) return {};
  QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
  if (image.isNull()) return {};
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
      d[0] = uint8_t(qBlue(s[x]));
      d[1] = uint8_t(qGreen(s[x]));
      d[2] = uint8_t(qRed(s[x]));
    }
  }
  return dib;
}
