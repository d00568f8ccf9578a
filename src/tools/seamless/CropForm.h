#pragma once
// TCropForm: the "Crop image" window, an editor for the fade tool's crop
// rectangle with nine handles over the source image at full size.
#include <QImage>
#include <QWidget>

#include "common/types.h"

class QLabel;
class QStatusBar;
class QScrollArea;
class TFadeForm;
class TSmartToolFrame;
class TCropImage;

class TCropForm : public QWidget {
  Q_OBJECT
 public:
  TCropForm(TSmartToolFrame* frame, TFadeForm* fade, QWidget* parent);
  // "Crop image": sizes the image to the source, sizes and centres the
  // window, shows it.
  void ShowCrop();
  // The source changed while visible: image, status, size and position.
  void ShowSource();
  // Pointer on the image, in image pixels (tests drive these directly).
  void PointerPress(QPoint p, Qt::MouseButton button);
  void PointerMove(QPoint p);
  void PointerRelease(Qt::MouseButton button);
  int GrabbedHandle() const { return grabbed_; }
  QString StatusText(int panel) const;
  QScrollArea* ScrollBox() const { return scroll_; }

 private:
  friend class TCropImage;
  void UpdateDisplays();
  void PlaceWindow();
  void Paint(QPainter& p);

  TSmartToolFrame* frame_;
  TFadeForm* fade_;
  QScrollArea* scroll_;
  TCropImage* image_;
  QStatusBar* statusBar_ = nullptr;
  QLabel *status0_, *status1_;
  QImage picture_;
  int grabbed_ = -1;
  QPoint grabOffset_;
};
