#pragma once
// TScrollForm: the shift-edges tool's window (caption "Shift edges").
#include "shell/SmartToolForm.h"

class QLabel;
class TNiceScrollBar;

class TScrollForm : public TSmartToolForm {
  Q_OBJECT
 public:
  TScrollForm(TSmartToolFrame* frame, QWidget* parent);

  // The source column and row that become the result's left column and top row.
  int ShiftX = 0, ShiftY = 0;

  void Calculate() override;
  void ToolSourceChanged() override;
  void ToolActivated() override;
  void ToolDeactivated() override;
  bool RecipeStep(TToolStep& step) const override;
  // A drag in the main view: (previous - current) pointer movement, consumed.
  void ViewDrag(int& dx, int& dy);
  QString StatusText() const;

  TNiceScrollBar *XNiceScrollBar, *YNiceScrollBar;

 private:
  void XNiceScrollBarChange();
  void YNiceScrollBarChange();
  void ShowShifted();

  QLabel* status_;
  bool savedBorderLines_ = false;
  bool borderLinesSaved_ = false;
};
