#pragma once
// TMergeForm: the merge tool's window (caption "Merge image"). It owns the
// merge picture for the whole run.
#include "shell/SmartToolForm.h"
#include "tools/color/merge.h"

class QComboBox;
class QToolButton;
class TNiceScrollBar;

class TMergeForm : public TSmartToolForm {
  Q_OBJECT
 public:
  TMergeForm(TSmartToolFrame* frame, QWidget* parent);

  void Calculate() override;
  MergeParams Params() const;
  const TDIB& MergeImage() const { return merge_; }
  // Takes a loaded or pasted picture as the merge picture and computes.
  void SetMergeImage(const TDIB& picture);

  QPushButton *OpenButton, *PasteButton;
  QComboBox* ModeComboBox;
  TNiceScrollBar *TransNiceScrollBar, *XRepeatNiceScrollBar, *YRepeatNiceScrollBar;
  QToolButton* IterationsConstraintCheckBox;

 private:
  void Open1Click();
  void Paste1Click();
  void RepeatNiceScrollBarChange(bool horizontal);
  void IterationsConstraintCheckBoxClick();

  TDIB merge_;
  bool nothingLoaded_ = true;
};
