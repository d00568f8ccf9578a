#pragma once
// The system information dialog: program, platform, display and memory.
#include <QDialog>
#include <QString>

class TSysInfoForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSysInfoForm(QWidget* parent = nullptr);
  // The lines the dialog shows ("name: value"), also for tests.
  static QString InfoText();
};
