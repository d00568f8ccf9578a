/*
 * Declares two filter pages that hold their controls as members, gather them into a settings
 * struct with Settings(), and use that struct both to compute a picture and to describe the step.
 */
#pragma once
// The filter window's "Blur" and "Motion" pages.
#include "tools/filters/FilterForm.h"
#include "tools/filters/blurparams.h"

class QComboBox;
class TNiceScrollBar;

class TBlurPage : public TFilterPage {
 public:
  explicit TBlurPage(TFilterAForm* form);
  TBlurSettings Settings() const;
  int Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) override;
  bool RecipeStep(TToolStep& step) const override;

  // Created in the constructor with the page as Qt parent, so they must not be deleted by hand.
  TNiceScrollBar *BlurNiceScrollBar, *BlurTransNiceScrollBar;
};

class TMotionPage : public TFilterPage {
 public:
  explicit TMotionPage(TFilterAForm* form);
  TMotionSettings Settings() const;
  int Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) override;
  bool RecipeStep(TToolStep& step) const override;

  TNiceScrollBar *SpeedNiceScrollBar, *MotionTransNiceScrollBar, *MotionDirectionNiceScrollBar,
      *MotionBreaksNiceScrollBar;
  // Its current row is the Type of the settings.
  QComboBox* MotionTypeComboBox;
};
