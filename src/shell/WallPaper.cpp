/*
 * Shows pictures as display-ready QImages in three widgets, of which TWallPaper does most of the
 * work. It converts a TDIB once in SetBitmap, keeps zoom, offsets and options in state_, and has
 * paintEvent render from both into a reused frame. The mouse handlers turn a drag into offset
 * changes, after OnScroll has had the chance to alter them. Whatever changes the cell size must
 * wrap the offsets again, because they are kept relative to one cell.
 */
#include "shell/WallPaper.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "shell/widgets/QtDIB.h"

namespace {

TConstPixelPlane PlaneOf(const QImage& image) {
  if (image.isNull()) return {};
  // The stride is counted in pixels, not bytes, hence the division by 4; it only holds for 32-bit
  // formats.
  return {reinterpret_cast<const uint32_t*>(image.constBits()), image.width(), image.height(),
          image.bytesPerLine() / 4};
}

// bits() detaches: if the pixels are shared with another QImage, this one gets its own copy first
// and the other stays unchanged.
TPixelPlane PlaneOf(QImage& image) {
  return {reinterpret_cast<uint32_t*>(image.bits()), image.width(), image.height(), image.bytesPerLine() / 4};
}

uint32_t ButtonFace(const QWidget* w) { return w->palette().color(QPalette::Button).rgb() | 0xFF000000u; }

}  // namespace

// ---------------------------------------------------------------- TWallPaper

TWallPaper::TWallPaper(QWidget* parent) : QWidget(parent) {
  // Promises Qt that each paint covers the whole widget, so nothing is erased beforehand.
  // paintEvent must keep filling the full area, or stale pixels would remain.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  UpdateCursor();
}

void TWallPaper::SetBitmap(const TDIB& picture) {
  // Previews of the same size reuse the display bitmap: a fresh 64 MB
  // buffer per change would cost more in page faults than the conversion.
  if (!picture.Empty() && bitmap_.width() == picture.Width() && bitmap_.height() == picture.Height() &&
      bitmap_.format() == QImage::Format_RGB32) {
    // Same picture size means same cell size, so the offsets stay valid and need no wrapping here.
    DIBToDisplay(picture, PlaneOf(bitmap_));
    update();
    return;
  }
  SetBitmap(ToQImage(picture));
}

void TWallPaper::SetBitmap(const QImage& display) {
  bitmap_ = display.isNull() || display.format() == QImage::Format_RGB32
                ? display
                : display.convertToFormat(QImage::Format_RGB32);
  // Keep the offsets inside the (possibly new) cell.
  state_.StartX = WrapOffset(state_.StartX, CellWidth());
  state_.StartY = WrapOffset(state_.StartY, CellHeight());
  update();
}

void TWallPaper::SetStartX(int value) {
  state_.StartX = WrapOffset(value, CellWidth());
  update();
}

void TWallPaper::SetStartY(int value) {
  state_.StartY = WrapOffset(value, CellHeight());
  update();
}

void TWallPaper::ScrollTo(int x, int y) {
  int nx = WrapOffset(x, CellWidth()), ny = WrapOffset(y, CellHeight());
  if (nx == state_.StartX && ny == state_.StartY) return;
  state_.StartX = nx;
  state_.StartY = ny;
  update();
}

void TWallPaper::SetZoom(int value) {
  value = ClampZoom(value);
  if (value == state_.Zoom) return;
  int old = state_.Zoom;
  // The new zoom must be stored before the offsets are wrapped, since CellWidth and CellHeight
  // read it; the old value is kept for the rescaling.
  state_.Zoom = value;
  state_.StartX = WrapOffset(RescaleOffset(state_.StartX, value, old), CellWidth());
  state_.StartY = WrapOffset(RescaleOffset(state_.StartY, value, old), CellHeight());
  update();
}

void TWallPaper::SetScrollable(bool on) {
  scrollable_ = on;
  UpdateCursor();
}

void TWallPaper::SetBorderLines(bool on) {
  state_.BorderLines = on;
  // The border line counts towards the cell size, so an offset valid before may now lie outside
  // the cell.
  state_.StartX = WrapOffset(state_.StartX, CellWidth());
  state_.StartY = WrapOffset(state_.StartY, CellHeight());
  update();
}

void TWallPaper::SetRulers(bool on) {
  state_.Rulers = on;
  update();
}

void TWallPaper::UpdateCursor() { setCursor(scrollable_ ? Qt::OpenHandCursor : Qt::ArrowCursor); }

void TWallPaper::Render(QImage& target) const {
  if (target.format() != QImage::Format_RGB32) target = target.convertToFormat(QImage::Format_RGB32);
  RenderWallPaper(PlaneOf(bitmap_), state_, PlaneOf(target), ButtonFace(this));
}

void TWallPaper::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (bitmap_.isNull()) {
    p.fillRect(rect(), palette().color(QPalette::Button));
  } else {
    // The frame is made anew only when the view's size changes, and already in the format Render
    // wants, so no conversion takes place there.
    if (frame_.size() != size()) frame_ = QImage(size(), QImage::Format_RGB32);
    Render(frame_);
    p.drawImage(0, 0, frame_);
  }
  if (OnPaint) OnPaint(this, p);
}

void TWallPaper::Report(int& dx, int& dy, int code, QPoint at) {
  // Without a handler dx and dy stay as they are, and the view scrolls by the full distance.
  if (!OnScroll) return;
  TPoint pt = PicturePointAt(at.x(), at.y(), state_, bitmap_.width(), bitmap_.height());
  OnScroll(this, dx, dy, code, pt.X, pt.Y);
}

void TWallPaper::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || bitmap_.isNull()) return QWidget::mousePressEvent(e);
  dragging_ = true;
  last_ = e->position().toPoint();
  if (scrollable_) {
    setCursor(Qt::ClosedHandCursor);
    int dx = 0, dy = 0;
    Report(dx, dy, 0, last_);
  }
}

void TWallPaper::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_ || !scrollable_ || bitmap_.isNull()) return QWidget::mouseMoveEvent(e);
  QPoint at = e->position().toPoint();
  // Dragging from x = 120 to 110 gives dx = 10, so StartX grows by 10 and the picture follows the
  // hand to the left. A handler that sets dx to 0 stops the horizontal scroll.
  int dx = last_.x() - at.x(), dy = last_.y() - at.y();
  Report(dx, dy, 1, at);
  // Updated whatever the handler did, so movement it took away does not come back with the next
  // event.
  last_ = at;
  if (dx || dy) {
    state_.StartX = WrapOffset(state_.StartX + dx, CellWidth());
    state_.StartY = WrapOffset(state_.StartY + dy, CellHeight());
    update();
  }
}

void TWallPaper::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !dragging_) return QWidget::mouseReleaseEvent(e);
  dragging_ = false;
  if (scrollable_ && !bitmap_.isNull()) {
    int dx = 0, dy = 0;
    Report(dx, dy, 2, e->position().toPoint());
  }
  UpdateCursor();
}

// Qt's own handler would treat the double click as another press and start a drag.
void TWallPaper::mouseDoubleClickEvent(QMouseEvent* e) { e->ignore(); }

// ---------------------------------------------------------------- TBackgroundTiles

TBackgroundTiles::TBackgroundTiles(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  LoadTile();
}

void TBackgroundTiles::LoadTile(int contrast) {
  // The grey tile is built once and shared; only the colouring is repeated. The contrast is
  // remembered so that a palette change can recolour with the same value.
  static const TDIB grey = MakeBackgroundTile(180);
  contrast_ = contrast;
  QColor b = palette().color(QPalette::Button);
  tile_ = ColorizeTile(grey, RGB(b.red(), b.green(), b.blue()), contrast);
  display_ = ToQImage(tile_);
  update();
}

void TBackgroundTiles::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange)
    LoadTile(contrast_);
  QWidget::changeEvent(e);
}

void TBackgroundTiles::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Displays of 1 to 14 bits per pixel get the plain button colour instead of the tile.
  if (display_.isNull() || (depth() > 0 && depth() <= 14))
    p.fillRect(rect(), palette().color(QPalette::Button));
  else
    p.drawTiledPixmap(rect(), QPixmap::fromImage(display_), QPoint(0, 0));
}

// ---------------------------------------------------------------- TDIBImage

TDIBImage::TDIBImage(QWidget* parent) : QWidget(parent) {}

void TDIBImage::SetDIB(const TDIB& picture) {
  dib_ = picture;
  display_ = ToQImage(dib_);
  update();
}

void TDIBImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!display_.isNull()) p.drawImage(0, 0, display_);
  if (OnPaint) OnPaint(this, p);
}
