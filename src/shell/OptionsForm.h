#pragma once
// The "Options" dialog, page "Files": proposed save names, JPEG quality and
// whether opening replaces the current picture.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class TImageSettings;
class TQualityBar;

class TOptionsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TOptionsForm(QWidget* parent = nullptr);
  void LoadFrom(const TImageSettings& s);
  void StoreTo(TImageSettings& s) const;

  QButtonGroup* NameMode = nullptr;  // ids 0..5 = DefaultFileNameMode
  TQualityBar* Quality = nullptr;
  QCheckBox* AlwaysAsk = nullptr;
  QCheckBox* Replace = nullptr;
};
