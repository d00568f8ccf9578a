#pragma once
// TZoomForm: the resize tool's window (caption "Resize image"). Width and
// height in pixels and percent, linked by the aspect-ratio toggle, and the
// resampling type.
#include "shell/SmartToolForm.h"

class QButtonGroup;
class QLabel;
class QRadioButton;
class QSpinBox;
class QToolButton;

class TZoomForm : public TSmartToolForm {
  Q_OBJECT
 public:
  TZoomForm(TSmartToolFrame* frame, QWidget* parent);

  void Calculate() override;
  bool RecipeStep(TToolStep& step) const override;
  void ToolSourceChanged() override;
  void ToolActivated() override;
  int ZoomType() const;

  QSpinBox *XPixelsIntegerEdit, *YPixelsIntegerEdit, *XPercentIntegerEdit, *YPercentIntegerEdit;
  QToolButton* SizeConstraintCheckBox;
  QButtonGroup* ZoomRadioGroup;

 private:
  void XPixelsIntegerEditChange();
  void YPixelsIntegerEditChange();
  void XPercentIntegerEditChange();
  void YPercentIntegerEditChange();
  void LockXYCheckBoxClick();
  void ZoomRadioGroupClick();
  void SetLimits();
  void FormShow();
  int SourceWidth() const;
  int SourceHeight() const;

  QLabel* status_;
  // What the last computation made: width, height and type (-1: none).
  int lastWidth_ = 0, lastHeight_ = 0, lastType_ = -1;
};
