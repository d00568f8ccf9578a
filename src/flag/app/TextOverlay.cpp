/*
 * Draws a block of text onto a bitmap in up to two passes that share one layout. DrawTextOverlay
 * measures the lines and finds the block's origin; DrawLines then paints them, first white on a
 * black scratch picture for the shadow, then in colour on the picture itself.
 */
#include "flag/app/TextOverlay.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <algorithm>

#include "flag/text_layout.h"
#include "shell/widgets/QtDIB.h"

namespace {

// Splitting an empty string would give one empty line, so that case returns no lines. Blank lines
// inside or at the end are kept and take up height.
QStringList TextLines(const QString& text) {
  QString t = text;
  t.replace("\r\n", "\n");
  return t.isEmpty() ? QStringList() : t.split('\n');
}

// Draws every line of the block at its origin in one colour.
void DrawLines(QImage& img, const QFont& font, const QStringList& lines, TPoint origin, int alignH, int maxW,
               int angle, QPoint shift, const QColor& color) {
  QPainter p(&img);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(font);
  p.setPen(color);
  const QFontMetrics fm(font);
  int yy = 0;
  for (const QString& line : lines) {
    // yy is the distance down the unrotated block; the angle is passed along so that the lines
    // stay stacked when turned.
    const TPoint o = TextLineOrigin(origin, alignH, maxW, fm.horizontalAdvance(line), yy, angle);
    p.save();
    // The shift is added before the rotation, so the shadow falls to the lower right at any angle.
    p.translate(o.X + shift.x(), o.Y + shift.y());
    p.rotate(-angle);  // counter-clockwise on screen
    // The origin is the top-left of the text cell, as text is laid out
    // from its top edge.
    p.drawText(0, fm.ascent(), line);
    p.restore();
    yy += fm.height();
  }
}

}  // namespace

void DrawTextOverlay(const TTextSettings& t, TDIB& target) {
  const QStringList lines = TextLines(t.Text);
  if (lines.isEmpty() || lines.first().isEmpty() || target.Empty()) return;
  const int tw = target.Width(), th = target.Height();
  QFont font(t.FontName);
  // The size follows the picture's width: Size 30 on 241 pixels gives 7230 / 100 = 72. Qt needs a
  // pixel size above 0, hence the minimum of 1.
  font.setPixelSize(std::max(1, t.Size * tw / 100));
  font.setStyleStrategy(QFont::PreferAntialias);
  const QFontMetrics fm(font);
  int maxW = 0, totalH = 0;
  for (const QString& line : lines) {
    maxW = std::max(maxW, fm.horizontalAdvance(line));
    totalH += fm.height();
  }
  const TPoint origin = TextBlockOrigin(t.AlignH, t.AlignV, tw, th, maxW, totalH, t.Angle);
  if (t.Shadow > 0) {
    const int o = ShadowOffset(t.Shadow, tw);
    // Black subtracts nothing, so only the blurred text darkens the target.
    QImage scratch(tw, th, QImage::Format_RGB32);
    scratch.fill(Qt::black);
    DrawLines(scratch, font, lines, origin, t.AlignH, maxW, t.Angle, QPoint(o, o), Qt::white);
    TDIB shadow = ToDIB(scratch);
    BoxBlur(shadow, o);
    SubtractShadow(target, shadow);
  }
  // Converted after the shadow is subtracted, so the text is painted over it and stays undarkened.
  QImage img = ToQImage(target);
  DrawLines(img, font, lines, origin, t.AlignH, maxW, t.Angle, QPoint(0, 0),
            QColor(GetRValue(t.Color), GetGValue(t.Color), GetBValue(t.Color)));
  target = ToDIB(img);
}
