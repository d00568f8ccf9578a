#pragma once
// The "JPG Options" prompt shown before a JPEG is written, and the track bar
// "Quality: <pos>%" (5..100, step 5) it shares with the options dialog.
#include <QDialog>

#include "shell/widgets/NiceScrollBar.h"

class QCheckBox;

// The quality slider "Quality: <pos>%", a slider as the tools have.
class TQualityBar : public TNiceScrollBar {
  Q_OBJECT
 public:
  explicit TQualityBar(QWidget* parent = nullptr);
  int Quality() const { return Position(); }
  // Rounded to the bar's steps of 5 within 5..100.
  void SetQuality(int quality) { SetPosition(quality); }
};

class TJpgOptionsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TJpgOptionsForm(QWidget* parent = nullptr);
  int Quality() const { return Bar->Quality(); }
  void SetQuality(int quality) { Bar->SetQuality(quality); }
  bool SaveAsDefault() const;

  TQualityBar* Bar = nullptr;
  QCheckBox* DefaultCheckBox = nullptr;
};
