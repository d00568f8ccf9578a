#pragma once
// Moving pictures between TDIB (24 bits, rows bottom-up) and QImage, for
// windows that draw text or shapes with QPainter or talk to the clipboard.
#include <QImage>

#include "image/dib.h"

// A picture of any depth as a QImage in Format_RGB32; null when empty.
QImage ToQImage(const TDIB& picture);
// Any QImage as a 24-bit TDIB; alpha is composited onto black, as pictures
// with transparent parts load everywhere else.
TDIB ToDIB(const QImage& image);

// The clipboard format of our own copies: a whole BMP file.
extern const QString kClipboardBmpMime;
// Whether the clipboard offers a picture (a BMP or any image Qt decodes).
bool ClipboardHasPicture();
// The picture on the clipboard as 24 bits: a device-independent bitmap first
// (our own copies and programs that offer BMP), then any image Qt can decode
// (PNG from browsers and GIMP). Empty when there is none or it is unreadable.
TDIB ClipboardPicture();
