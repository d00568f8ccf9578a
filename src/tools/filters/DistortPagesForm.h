/*
 * Declares two filter pages and a combo box that announces when it is about to open, which lets
 * the mosaic page rebuild its presets from the current source and slider range just before they
 * are shown.
 */
#pragma once
// The filter window's "Spherize" and "Mosaic" pages.
#include <QComboBox>

#include "tools/filters/FilterForm.h"
#include "tools/filters/waveparams.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;
class TChannelSelector;

class TSpherizePage : public TFilterPage {
 public:
  explicit TSpherizePage(TFilterAForm* form);
  TSpherizeSettings Settings() const;
  int Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) override;
  bool RecipeStep(TToolStep& step) const override;

  QGroupBox* SpherizeRadioGroup;
  // Indexed by the Type value of the settings.
  QRadioButton* SpherizeTypes[3];
  TNiceScrollBar *SpherizeAmountNiceScrollBar, *SpherizeAngleNiceScrollBar;
  QCheckBox* SpherizeZoomCheckBox;

 private:
  void SpherizeRadioGroupClick();
};

// A list that asks to be refilled each time it drops down.
class TDropDownList : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  // The signal goes out first: a directly connected slot runs to its end inside emit, so the popup
  // opens with the new entries.
  void showPopup() override {
    emit DropDown();
    QComboBox::showPopup();
  }
 signals:
  void DropDown();
};

class TMosaicPage : public TFilterPage {
 public:
  explicit TMosaicPage(TFilterAForm* form);
  TMosaicParams Settings() const;
  int Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) override;
  bool RecipeStep(TToolStep& step) const override;
  // Adjusts the ranges of both block sliders to the size of the new source.
  void SourceChanged() override;
  // Fills the preset list for the source picture, "user defined" chosen.
  void FillPresets();

  // Each entry carries its number of block rows as item data, 0 for "user defined".
  TDropDownList* MosaicQuickComboBox;
  TNiceScrollBar *MosaicXNiceScrollBar, *MosaicYNiceScrollBar;
  QCheckBox* MosaicFastCheckBox;
  TNiceScrollBar *MosaicStrengthNiceScrollBar, *MosaicAngleNiceScrollBar;
  TChannelSelector* MosaicChannelSelector;

 private:
  // index is a row of the list; the block count comes from that row's data.
  void MosaicQuickComboBoxChange(int index);
};
