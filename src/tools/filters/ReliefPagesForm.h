/*
 * Declares two pages that turn their widgets into a settings struct and compute a filter from it.
 * The form drives them through the TFilterPage interface. The public widget pointers are children
 * of the page, which deletes them, so callers must not.
 */
#pragma once
// The filter window's "Relief" and "Bump" pages.
#include "tools/filters/FilterForm.h"
#include "tools/filters/reliefparams.h"

class QCheckBox;
class QComboBox;
class QToolButton;
class TChannelSelector;

class TReliefPage : public TFilterPage {
 public:
  // Passes 3 to the base, this page's place in kPages; the two must agree.
  explicit TReliefPage(TFilterAForm* form);
  TReliefSettings Settings() const;
  int Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) override;
  bool RecipeStep(TToolStep& step) const override;

  TChannelSelector* ReliefChannelSelector;
  TNiceScrollBar *ReliefAngleNiceScrollBar, *ReliefStrengthNiceScrollBar, *ReliefTransNiceScrollBar,
      *ReliefBrightnessNiceScrollBar;
  QCheckBox *ReliefInvertCheckBox, *FindEdgeCheckBox;
};

class TBumpPage : public TFilterPage {
 public:
  // Passes 5 to the base, under the same rule.
  explicit TBumpPage(TFilterAForm* form);
  TBumpParams Settings() const;
  int Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) override;
  void FirstShow() override;
  // The texture the page embosses; it lives as long as the window.
  const TDIB& Texture() const { return texture_; }

  QComboBox* BumpTextureComboBox;
  QCheckBox* BumpReliefCheckBox;
  TNiceScrollBar *BumpXRepeatNiceScrollBar, *BumpYRepeatNiceScrollBar;
  QToolButton* IterationsConstraintCheckBox;
  TNiceScrollBar *BumpAngleNiceScrollBar, *BumpStrengthNiceScrollBar, *BumpBrightnessNiceScrollBar;

 private:
  void BumpTextureComboBoxChange(int index);
  void BumpTypeRadioGroupClick();
  void LinkIterations(TNiceScrollBar* moved, TNiceScrollBar* other);

  TDIB texture_;
  // True once texture_ was loaded or chosen; FirstShow then leaves it alone.
  bool textureLoaded_ = false;
};
