#pragma once
// TFadeAwayForm: "Fade recent effect" - the picture mixed with the one
// before the last change.
#include "shell/SmartToolForm.h"

class TNiceScrollBar;

class TFadeAwayForm : public TSmartToolForm {
  Q_OBJECT
 public:
  TFadeAwayForm(TSmartToolFrame* frame, QWidget* parent);

  void Calculate() override;

  TNiceScrollBar* TransparenceNiceScrollBar;
};
