#pragma once
// TCurveGrid: the curve editor. Shows its active curves over a grid; a left
// press picks a vertex of an active curve (or adds one to the nearest
// active curve), dragging moves it between its neighbours, and releasing it
// outside 0..1 snaps it to the edge or, beyond a tenth more, removes an
// inner vertex. The grid makes its first curve itself.
#include <QWidget>
#include <vector>

#include "tools/color/curves.h"

// Modes of Move.
enum TCurveMoveMode { cmVertexSet = 1, cmVertexRemoved = 2 };

class TCurveGrid : public QWidget {
  Q_OBJECT
 public:
  explicit TCurveGrid(QWidget* parent = nullptr);

  std::vector<TGridCurve>& Curves() { return curves_; }
  const std::vector<TGridCurve>& Curves() const { return curves_; }
  TGridCurve& AddCurve();
  int SelectedCurve() const { return selectedCurve_; }
  int SelectedVertex() const { return selectedVertex_; }
  int DraggedVertex() const { return dragged_; }
  // Moves the selected vertex (gap to its neighbours), then Move and Change.
  void MoveSelectedVertex(double gap, double y, double x);
  bool SelectedVertexPosition(double& x, double& y) const;
  // Pointer pixel to curve coordinates.
  QPointF ToCurve(QPointF pixel) const;
  QPointF ToPixel(double x, double y) const;

  QSize sizeHint() const override { return {256, 256}; }

 signals:
  void Change();
  void Move(int mode, int curve, int vertex, double x, double y);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void DragTo(QPointF pixel);
  TGridCurve* Selected();

  std::vector<TGridCurve> curves_;
  int selectedCurve_ = 0, selectedVertex_ = -1, dragged_ = -1;
};
