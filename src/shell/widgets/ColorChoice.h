#pragma once
// Colour chooser: a small chart of colours to click and the current colour;
// a click on the current colour opens the colour dialog.
#include <QWidget>

#include "common/types.h"

class QLabel;
class QPushButton;

class TColorChoice : public QWidget {
  Q_OBJECT
 public:
  explicit TColorChoice(const QString& caption, QWidget* parent = nullptr);
  TColor Color() const { return color_; }
  void SetColor(TColor c);  // fires Change when it differs
  QPushButton* CurrentButton() const { return current_; }

 signals:
  void Change();

 private:
  void UpdateSwatch();
  TColor color_ = RGB(0, 0, 0);
  QPushButton* current_;
};

QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
