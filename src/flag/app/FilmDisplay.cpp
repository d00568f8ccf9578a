/*
 * Draws the strip into an image first and copies that to the widget, so Render and the screen show
 * the same pixels apart from the focus frame. Cell size follows from the picture size and the
 * border, and Resize must run after each change of those or of the number of items. The pointer
 * and the arrow keys emit Change; setting the index from code does not.
 */
#include "flag/app/FilmDisplay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

TFilmDisplay::TFilmDisplay(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  Resize();
}

void TFilmDisplay::Add(const QImage& bitmap) {
  // The first picture sets the cell size, unless a width or height was already given.
  if (imageWidth_ == 0 && imageHeight_ == 0) {
    imageWidth_ = bitmap.width();
    imageHeight_ = bitmap.height();
  }
  items_.push_back(bitmap);
  Resize();
  update();
}

void TFilmDisplay::Clear() {
  items_.clear();
  imageWidth_ = imageHeight_ = 0;
  itemIndex_ = -1;
  Resize();
  update();
}

void TFilmDisplay::SetImageWidth(int w) {
  imageWidth_ = std::max(0, w);
  Resize();
  update();
}

void TFilmDisplay::SetImageHeight(int h) {
  imageHeight_ = std::max(0, h);
  Resize();
  update();
}

void TFilmDisplay::SetBorder(int b) {
  border_ = std::clamp(b, 3, 20);
  Resize();
  update();
}

void TFilmDisplay::SetItemIndex(int i) {
  itemIndex_ = items_.empty() ? -1 : std::clamp(i, 0, Count() - 1);
  update();
}

QRect TFilmDisplay::CellRect(int i) const {
  return QRect(QPoint(i * CellPitch(), 0), QPoint((i + 1) * CellPitch() - 1, imageHeight_ + 4 * border_ - 1));
}

void TFilmDisplay::Resize() {
  setFixedSize(std::max(1, CellPitch() * Count()), std::max(1, imageHeight_ + 4 * border_));
}

void TFilmDisplay::PaintCell(QImage& img, int i) const {
  const int B = border_, IW = imageWidth_, IH = imageHeight_;
  const int cw = IW + 2 * B, x = i * CellPitch();
  QPainter p(&img);
  const QColor black(Qt::black), white(Qt::white);
  // The film: black everywhere first, then the perforation in both bands.
  p.fillRect(x, 0, cw, IH + 4 * B, black);
  // With a 80 pixel picture and border 4, cw is 88: five holes, the first 8 pixels in, the last
  // ending 8 pixels before the edge.
  const int holes = cw / 16, first = x + ((cw % 16) + 8) / 2;
  for (int h = 0; h < holes; ++h) {
    p.fillRect(first + 16 * h, 1, 8, B - 1, white);
    p.fillRect(first + 16 * h, IH + 3 * B, 8, B - 1, white);
  }
  // The ring around the picture: red marks the selected cell.
  const QRect outer(QPoint(x, B), QPoint(x + cw - 1, IH + 3 * B - 1));
  // One pixel larger than the picture on each side, which leaves room for the thin black line
  // around it.
  const QRect inner(QPoint(x + B - 1, 2 * B - 1), QPoint(x + IW + B, IH + 2 * B));
  p.fillRect(outer.adjusted(1, 1, -1, -1), i == itemIndex_ ? QColor(Qt::red) : black);
  p.setPen(black);
  p.drawRect(outer.adjusted(0, 0, -1, -1));
  p.drawRect(inner.adjusted(0, 0, -1, -1));
  p.fillRect(inner.adjusted(1, 1, -1, -1), black);
  const QImage& bmp = items_[size_t(i)];
  // A picture larger than the cell is not drawn or scaled; its cell stays black.
  if (bmp.width() <= IW && bmp.height() <= IH)
    p.drawImage(x + B + (IW - bmp.width()) / 2, 2 * B + (IH - bmp.height()) / 2, bmp);
  p.fillRect(x + cw, 0, 2, IH + 4 * B, white);
}

QImage TFilmDisplay::Render() const {
  // At least one pixel each way, because a QImage without size is null and cannot be painted on.
  QImage img(std::max(1, CellPitch() * Count()), std::max(1, imageHeight_ + 4 * border_),
             QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int i = 0; i < Count(); ++i) PaintCell(img, i);
  return img;
}

void TFilmDisplay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Render());
  if (hasFocus() && itemIndex_ >= 0) {
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    // The frame ends on the film's last column, clear of the two white pixels between cells.
    p.drawRect(CellRect(itemIndex_).adjusted(1, 1, -3, -2));
  }
}

void TFilmDisplay::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  setFocus();
  const int pitch = CellPitch();
  int i = pitch > 0 ? int(e->position().x()) / pitch : 0;
  itemIndex_ = Count() == 0 ? -1 : std::clamp(i, 0, Count() - 1);
  emit Change();
  update();
}

void TFilmDisplay::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
    if (Count() > 0) {
      // With nothing selected (-1) either key selects the first cell. At the ends the index stays,
      // but Change is still emitted.
      itemIndex_ =
          e->key() == Qt::Key_Left ? std::max(0, itemIndex_ - 1) : std::min(Count() - 1, itemIndex_ + 1);
      emit Change();
      update();
    }
    return;
  }
  QWidget::keyPressEvent(e);
}

bool TFilmDisplay::event(QEvent* e) {
  // Claim the arrow keys so dialog navigation does not take them.
  if (e->type() == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right) {
      // Accepting only claims the key; Qt then delivers it as an ordinary key press, which
      // keyPressEvent handles.
      e->accept();
      return true;
    }
  }
  return QWidget::event(e);
}
