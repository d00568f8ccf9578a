#pragma once
// File > Tool settings > "Batch...": one recipe (a file, or the open tool's
// current settings) over many pictures, in the background, with progress,
// time left, Cancel and a report per file. The run is the command line's
// batch engine: the same steps, the same outputs byte for byte.
#include <QDialog>
#include <QElapsedTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "cli/common/batch.h"
#include "image/userimage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class TBatchForm : public QDialog {
  Q_OBJECT
 public:
  explicit TBatchForm(QWidget* parent = nullptr);
  // A run under way is cancelled and waited for.
  ~TBatchForm() override;

  // The open tool's current settings as the alternative to a recipe file
  // (none: the choice is disabled).
  void SetToolStep(const TToolStep* step);
  // Pictures or folders for the list.
  void AddSources(const QStringList& names);
  bool Running() const { return worker_.joinable(); }
  // Checks the choices, asks about outputs that exist, starts the run.
  void Start();
  // The items of the last run (for the report).
  const std::vector<TBatchItem>& Items() const { return items_; }

  QRadioButton *RecipeFileRadio, *ToolStepRadio;
  QLineEdit* RecipeEdit;
  QListWidget* SourceList;
  QLineEdit* OutDirEdit;
  QComboBox* FormatCombo;
  QLineEdit* PatternEdit;
  QCheckBox* ReplaceSourcesCheck;
  QProgressBar* Progress;
  QLabel* ProgressLabel;
  QPlainTextEdit* ReportText;
  QPushButton *StartButton, *CancelButton;

 signals:
  void fileFinished(int index);
  void runFinished();

 public slots:
  void reject() override;  // Cancel: stops a run, else closes

 private:
  bool MakeRecipe(TRecipe& recipe);
  void SetRunning(bool running);
  void FileFinished(size_t index);
  void RunEnded();

  TToolStep toolStep_;
  bool hasToolStep_ = false;
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  TRecipe recipe_;
  TBatchSettings settings_;
  std::vector<TBatchItem> items_;
  size_t toRun_ = 0, finished_ = 0;
  QElapsedTimer timer_;
};
