#pragma once
// Gradient controls of the windows:
// - TColorGradientBar shows a gradient (opacity over a checkerboard);
// - TGradientKeyBar shows the colour or opacity keys of a gradient as
//   markers beside such a bar and lets the user select, add and drag them.
// Neither owns the gradient nor listens to it: the owner calls update()
// when it changes, and detaches (SetGradient(nullptr)) before it goes.
#include <QWidget>

#include "gradients/gradient.h"

class TColorGradientBar : public QWidget {
  Q_OBJECT
 public:
  explicit TColorGradientBar(QWidget* parent = nullptr);
  void SetGradient(const TTarnimCustomColorGradient* gradient);
  const TTarnimCustomColorGradient* Gradient() const { return gradient_; }
  // Table options of the drawing (tgoIgnoreOpacity shows the colours alone).
  void SetOptions(TTarnimColorGradientOptions options);
  TTarnimColorGradientOptions Options() const { return options_; }
  // Space left and right of the drawn gradient, so key markers can sit on
  // its ends.
  void SetMargin(int margin);
  QRect GradientRect() const;
  QSize sizeHint() const override { return {200, 24}; }

 signals:
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  const TTarnimCustomColorGradient* gradient_ = nullptr;
  TTarnimColorGradientOptions options_ = 0;
  int margin_ = 0;
};

class TGradientKeyBar : public QWidget {
  Q_OBJECT
 public:
  // Opacity markers point down (the bar sits above the gradient), colour
  // markers up.
  enum TKind { ColorKeys, OpacityKeys };
  TGradientKeyBar(TKind kind, QWidget* parent = nullptr);
  void SetGradient(TTarnimCustomColorGradient* gradient);
  TKind Kind() const { return kind_; }
  void SetMargin(int margin);
  // The selected key (nullptr when none); keeps it only while it is a key of
  // this bar's list.
  TTarnimGradientKey* Selected() const;
  void SetSelected(TTarnimGradientKey* key);
  // Between positions and pixels (the gradient runs from margin to width - margin).
  int XOfPosition(int position) const;
  int PositionOfX(int x) const;
  QSize sizeHint() const override { return {200, 16}; }

 signals:
  void SelectedChanged(TTarnimGradientKey* key);
  // A double click on a colour marker.
  void ColorRequested(TTarnimColorKey* key);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  TTarnimGradientKeyList* List() const;
  TTarnimGradientKey* KeyAt(int x) const;
  TTarnimGradientKey* AddKeyAt(int x);

  TKind kind_;
  TTarnimCustomColorGradient* gradient_ = nullptr;
  TTarnimGradientKey* selected_ = nullptr;
  bool dragging_ = false;
  int margin_ = 6;
};
