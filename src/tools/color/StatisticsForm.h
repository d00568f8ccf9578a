#pragma once
// TStatisticsForm: the "Statistics" window - brightness histograms, the
// average colour as an HTML attribute and the seam test of the picture the
// view shows (a tool's preview included). Created once, shown modally.
#include <QDialog>

#include "tools/color/colorops.h"
#include "tools/color/seams.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The histogram drawing area, 256 x 104: bars of the selected table over
// rows 0..100, a grey ramp in rows 102 and 103.
class TStatPaintBox : public QWidget {
  Q_OBJECT
 public:
  explicit TStatPaintBox(QWidget* parent);
  const int* Bins = nullptr;  // 256 percentages of the table shown

 protected:
  void paintEvent(QPaintEvent*) override;
};

class TStatisticsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TStatisticsForm(QWidget* parent);

  // Measures the picture, then shows the window modally.
  void ShowStatistics(const TDIB& image);
  // The measuring part of ShowStatistics: histogram, colour, seam test.
  void Measure(const TDIB& image);

  const TImageHistogram& Histogram() const { return histogram_; }
  // The scores of the last measurement.
  TSeamScores Scores;

  QLabel* Label1;
  QComboBox* ChannelComboBox;
  TStatPaintBox* StatPaintBox;
  QLabel* Label2;
  QLineEdit* HTMLCodeEdit;
  QLabel* ColorPanel;
  QLabel* SeamlessLabel;
  QPushButton* OKButton;

 private:
  void ChannelComboBoxChange();

  TImageHistogram histogram_;
};
