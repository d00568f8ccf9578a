/*
 * Edits a set of curves with the mouse and paints them over an eight-by-eight grid. Pointer pixels
 * pass through ToCurve into curve coordinates, where y grows upwards; painting maps back the other
 * way. A press selects or inserts a vertex and sets dragged_, moves then go through DragTo, and
 * the release decides whether a vertex pulled outside the range is kept or removed. Edits are
 * announced by Move with the vertex concerned, followed by Change.
 */
#include "shell/colors/CurveGrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "shell/widgets/ColorChoice.h"

TCurveGrid::TCurveGrid(QWidget* parent) : QWidget(parent) {
  curves_.emplace_back();
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::CrossCursor);
}

// The reference points into the vector, so adding another curve can invalidate it.
TGridCurve& TCurveGrid::AddCurve() {
  curves_.emplace_back();
  update();
  return curves_.back();
}

TGridCurve* TCurveGrid::Selected() {
  // The index is checked on each call because Curves() lets callers resize the vector at will.
  if (selectedCurve_ < 0 || selectedCurve_ >= int(curves_.size())) return nullptr;
  return &curves_[size_t(selectedCurve_)];
}

QPointF TCurveGrid::ToCurve(QPointF pixel) const {
  // Dividing by the size less one maps the last pixel to exactly 1: at height 256, pixel row 0
  // gives y = 255 / 255 = 1 and row 255 gives 0. The lower bound of 1 avoids dividing by zero in a
  // tiny widget. Results outside 0..1 are let through, as mouseReleaseEvent depends on them.
  const double w = std::max(width() - 1, 1), h = std::max(height() - 1, 1);
  return {pixel.x() / w, (height() - pixel.y() - 1) / h};
}

QPointF TCurveGrid::ToPixel(double x, double y) const {
  return {x * (width() - 1), height() - 1 - y * (height() - 1)};
}

bool TCurveGrid::SelectedVertexPosition(double& x, double& y) const {
  // On false, x and y are left untouched.
  if (selectedCurve_ < 0 || selectedCurve_ >= int(curves_.size())) return false;
  const TGridCurve& c = curves_[size_t(selectedCurve_)];
  if (selectedVertex_ < 0 || selectedVertex_ >= int(c.Vertices.size())) return false;
  x = c.Vertices[size_t(selectedVertex_)].X, y = c.Vertices[size_t(selectedVertex_)].Y;
  return true;
}

void TCurveGrid::MoveSelectedVertex(double gap, double y, double x) {
  TGridCurve* c = Selected();
  if (!c || selectedVertex_ < 0 || selectedVertex_ >= int(c->Vertices.size())) return;
  c->MoveVertex(selectedVertex_, x, y, gap);
  update();
  // Read back after the move, so that Move reports the position actually stored rather than the
  // one requested.
  const TCurveVertex v = c->Vertices[size_t(selectedVertex_)];
  emit Move(cmVertexSet, selectedCurve_, selectedVertex_, v.X, v.Y);
  emit Change();
}

void TCurveGrid::DragTo(QPointF pixel) {
  const QPointF q = ToCurve(pixel);
  TGridCurve* c = Selected();
  if (!c) return;
  // dragged_ must index a vertex of the selected curve here. The gap is one pixel in curve units,
  // 1 / 255 at width 256.
  c->MoveVertex(dragged_, q.x(), q.y(), 1.0 / std::max(width() - 1, 1));
  update();
  const TCurveVertex v = c->Vertices[size_t(dragged_)];
  emit Move(cmVertexSet, selectedCurve_, dragged_, v.X, v.Y);
  emit Change();
}

void TCurveGrid::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  setFocus();
  const QPointF q = ToCurve(e->position());
  int curve = -1, vertex = -1;
  if (FindVertex(curves_, q.x(), q.y(), width(), curve, vertex)) {
    selectedCurve_ = curve, selectedVertex_ = vertex, dragged_ = vertex;
    // The vertex jumps to the pointer at once, so a press without any movement already sends Move
    // and Change.
    DragTo(e->position());
    return;
  }
  curve = NearestCurve(curves_, q.x(), q.y(), width());
  if (curve < 0) return;
  selectedCurve_ = curve;
  // Inside the grid only: a press on the border pixels may map a hair outside.
  const double x = std::clamp(q.x(), 0.0, 1.0);
  // InsertVertex returns the index of the new vertex, so the same press can go straight on to drag
  // it.
  selectedVertex_ = dragged_ = curves_[size_t(curve)].InsertVertex(x, q.y());
  update();
  const TCurveVertex v = curves_[size_t(curve)].Vertices[size_t(dragged_)];
  emit Move(cmVertexSet, curve, dragged_, v.X, v.Y);
  emit Change();
}

void TCurveGrid::mouseMoveEvent(QMouseEvent* e) {
  if (dragged_ >= 0 && (e->buttons() & Qt::LeftButton)) DragTo(e->position());
}

void TCurveGrid::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || dragged_ < 0) return;
  // Cleared before the early return below, so the drag ends whatever state the selection is in.
  dragged_ = -1;
  TGridCurve* c = Selected();
  if (!c || selectedVertex_ < 0 || selectedVertex_ >= int(c->Vertices.size())) return;
  const double y = c->Vertices[size_t(selectedVertex_)].Y;
  // Exactly 0 and 1 count as inside and need no further treatment.
  if (y < 0 || y > 1) {
    const int k = selectedVertex_;
    // True means the vertex is gone: the selection is dropped, and Move carries the old index k
    // with zeros for the position. Otherwise the position is read again, since releasing may have
    // changed it.
    if (c->ReleaseVertex(k)) {
      selectedVertex_ = -1;
      emit Move(cmVertexRemoved, selectedCurve_, k, 0, 0);
    } else {
      const TCurveVertex v = c->Vertices[size_t(k)];
      emit Move(cmVertexSet, selectedCurve_, k, v.X, v.Y);
    }
  }
  update();
  emit Change();
}

void TCurveGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);  // Qt widgets paint double-buffered
  p.fillRect(rect(), Qt::white);
  const int w = width(), h = height();
  for (int k = 1; k < 8; ++k) {
    // Even lines, at the quarters, are darker than the odd ones between them.
    p.setPen(k % 2 ? QColor(232, 232, 232) : QColor(192, 192, 192));
    const int x = k * (w - 1) / 8, y = k * (h - 1) / 8;
    p.drawLine(x, 0, x, h - 1);
    p.drawLine(0, y, w - 1, y);
  }
  for (size_t ci = 0; ci < curves_.size(); ++ci) {
    const TGridCurve& c = curves_[ci];
    // Skipped curves still count in ci, so it stays comparable with selectedCurve_.
    if (!c.Active) continue;
    const QColor color = ToQColor(c.Color);
    p.setPen(color);
    // Column by column, each column's span joined to the next one's value so
    // that steep parts stay connected.
    int previous = 0;
    for (int px = 0; px < w; ++px) {
      // Uses the same width less one as ToPixel, so the curve and its vertex boxes line up.
      const double y = c.Evaluate(double(px) / std::max(w - 1, 1));
      const int py = int(std::lround(h - 1 - y * (h - 1)));
      if (px == 0) previous = py;
      p.drawLine(px, previous, px, py);
      previous = py;
    }
    for (size_t k = 0; k < c.Vertices.size(); ++k) {
      const QPointF v = ToPixel(c.Vertices[k].X, c.Vertices[k].Y);
      // With the one-pixel outline, the box covers seven pixels each way, centred on the vertex.
      const QRect box(int(std::lround(v.x())) - 3, int(std::lround(v.y())) - 3, 6, 6);
      const bool selected = int(ci) == selectedCurve_ && int(k) == selectedVertex_;
      p.setBrush(selected ? color : QColor(Qt::white));
      p.drawRect(box);
    }
  }
}
