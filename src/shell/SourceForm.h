#pragma once
// TSourceForm: the "Image" window beside every tool window - a thumbnail of
// the source image (the fade tool's crop of it), the Undo, Redo and Repeat
// buttons, and a status bar with the source's size.
#include <QImage>
#include <QWidget>
#include <functional>

#include "image/dib.h"

class QLabel;
class QPushButton;
class TMainForm;
class TSmartToolFrame;

// The thumbnail: the picture scaled into the widget keeping its aspect
// ratio with a 2-pixel margin; routes pointer presses to the active tool.
class TSourceImage : public QWidget {
  Q_OBJECT
 public:
  TSourceImage(TSmartToolFrame* frame, QWidget* parent);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  // The rectangle the picture is drawn into (empty without a picture).
  QRect ImageRect() const;
  // Extra drawing over the picture (the fade tool's static area).
  std::function<void(QPainter&, QRect)> Overlay;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TSmartToolFrame* frame_;
  QImage picture_, scaled_;
  bool dragging_ = false;
};

class TSourceForm : public QWidget {
  Q_OBJECT
 public:
  TSourceForm(TSmartToolFrame* frame, QWidget* parent);
  // The thumbnail shows picture (or its part crop); the status its size.
  void SetPicture(const TDIB& picture);
  void SetPicture(const TDIB& picture, const TRect& crop);
  void SetRepeatEnabled(bool on);
  void SetPickCursor(bool on);
  void ShowUndoCounts(int undoCount, int redoCount);
  void ShowStatus(TMainForm* main);
  TSourceImage* InImage() const { return image_; }
  QPushButton* UndoButton() const { return undo_; }
  QPushButton* RedoButton() const { return redo_; }
  QPushButton* GrabButton() const { return repeat_; }
  QString StatusText() const;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  TSmartToolFrame* frame_;
  TSourceImage* image_;
  QPushButton *undo_, *redo_, *repeat_;
  QLabel* status_;
  int shrunkFrom_ = -1;  // client height before the first close, -1 when not shrunk
};
