#pragma once
// The flag window: plays the animation and places the spot with a click.
#include <QWidget>

class QStatusBar;
class TFlagModel;
class TFlagForm;

class TFlagPaintBox : public QWidget {
  Q_OBJECT
 public:
  TFlagPaintBox(TFlagModel& model, QWidget* parent = nullptr);

 signals:
  void Pressed(QPoint pos);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  TFlagModel& model_;
};

class TShowForm : public QWidget {
  Q_OBJECT
 public:
  TShowForm(TFlagModel& model, QWidget* parent = nullptr);
  // The control window the flag window snaps to (once it exists).
  void SetControlWindow(QWidget* control) { control_ = control; }
  // Draws slot ShownIndex (or the button face while it is not rendered).
  void DrawCurrentFrame();
  void SetStatus(const QString& text);
  QSize DrawingSize() const;
  void SetDrawingSize(QSize s);

  TFlagPaintBox* FlagPaintBox;
  QStatusBar* FlagStatusBar;

 signals:
  void SpotChanged();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  void FlagPaintBoxMouseDown(QPoint pos);
  TFlagModel& model_;
  QWidget* control_ = nullptr;
  bool snapping_ = false;
};

// The 12 x 24 marker whose bottom centre marks the spot.
const QImage& SpotMarkerImage();
