/*
 * Keeps the colour in a field of its own, while the size is read from the spin boxes whenever it
 * is asked for.
 */
#pragma once
// The "New image" dialog: size 10..2000 and background colour.
#include <QDialog>

#include "common/types.h"

class QSpinBox;
class QPushButton;

class TNewImageForm : public QDialog {
  Q_OBJECT
 public:
  explicit TNewImageForm(QWidget* parent = nullptr);
  void SetValues(int width, int height, TColor color);
  int ImageWidth() const;
  int ImageHeight() const;
  TColor Color() const { return color_; }
  void SetColor(TColor color);

  QSpinBox* WidthEdit = nullptr;
  QSpinBox* HeightEdit = nullptr;
  QPushButton* ColorButton = nullptr;

 private:
  // White until SetColor is given another colour.
  TColor color_ = 0xFFFFFF;
};
