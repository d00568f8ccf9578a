#pragma once
// TRecolorForm: the recolor tool's window (caption "Colors"): a combo box of
// ten modes above the page of the chosen mode. It reads the page's controls
// into TRecolorParams and lets ComputeRecolor do the work.
#include "shell/SmartToolForm.h"
#include "tools/color/recolor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class TChannelSelector;
class TColorChoice;
class TColorGradientBox;
class TCurveGrid;
class TNiceScrollBar;
class THuePaintBox;

class TRecolorForm : public TSmartToolForm {
  Q_OBJECT
 public:
  TRecolorForm(TSmartToolFrame* frame, QWidget* parent);

  void Calculate() override;
  bool RecipeStep(TToolStep& step) const override;
  TRecolorParams Params() const;
  bool WantsPickCursor() const override;
  void SourcePointer(int code, QPoint p, QRect imageRect) override;

  QComboBox* RecolorComboBox;
  QStackedWidget* RecolorNotebook;
  // Brightness / Contrast
  TNiceScrollBar *GammaNiceScrollBar, *BrightnessNiceScrollBar, *ContrastNiceScrollBar;
  TChannelSelector* BrightnessChannelSelector;
  QCheckBox *InversCheckBox, *GrayCheckBox;
  // Hue / Saturation / Brightness
  TNiceScrollBar *HueNiceScrollBar, *SaturationNiceScrollBar, *BrightNiceScrollBar;
  QCheckBox *InvertHueCheckBox, *InvertBriCheckBox, *ColorizeCheckBox;
  THuePaintBox* HuePaintBox;
  // Gradient
  TColorGradientBox* GradientColorGradientBox;
  QCheckBox* AdjustLevelsCheckBox;
  // Replace color
  TColorChoice *OriginalColorChoice, *NewColorChoice;
  TNiceScrollBar *ToleranceNiceScrollBar, *FuzzinessNiceScrollBar;
  // Channel mixer, in the order RR, RG, RB, GR, GG, GB, BR, BG, BB
  TNiceScrollBar* MixerNiceScrollBars[9];
  // Colorize
  TColorChoice* ColorizeColorChoice;
  QComboBox* ColorizeTypeComboBox;
  // RGB / CMY
  QCheckBox* CMYCheckBox;
  TNiceScrollBar *RedNiceScrollBar, *GreenNiceScrollBar, *BlueNiceScrollBar;
  // Desaturate
  TNiceScrollBar *GrayIntensityNiceScrollBar, *GrayRedNiceScrollBar, *GrayGreenNiceScrollBar,
      *GrayBlueNiceScrollBar;
  // Average color
  TColorChoice* AverageColorChoice;
  QCheckBox *AllowLessContrastCheckBox, *AllowRGBShiftCheckBox, *AllowHueShiftCheckBox;
  QPushButton *CurrentUserColor, *NearestUserColor;
  QLabel* NearestLabel;
  // Curves
  TCurveGrid* ChannelCurveGrid;
  TChannelSelector* CurvesChannelSelector;
  QSpinBox *CurveInputIntegerEdit, *CurveOutputIntegerEdit;

 private:
  QWidget* BrightnessContrastPage();
  QWidget* HueSatBriPage();
  QWidget* GradientPage();
  QWidget* ReplaceColorPage();
  QWidget* ChannelMixerPage();
  QWidget* ColorizePage();
  QWidget* RgbCmyPage();
  QWidget* DesaturatePage();
  QWidget* AverageColorPage();
  QWidget* CurvesPage();

  void RecolorComboBoxChange();
  void HueChange();
  void ColorizeCheckBoxClick();
  void CMYCheckBoxClick();
  void ColorOffsetButtons();
  void GrayWeightChange(int channel);
  void CurrentUserColorClick();
  void NearestUserColorClick();
  void ShowAverageMatch(const TAverageMatch& m, TColor target);
  void CurvesChannelSelectorChanging(TColorChannels oldChannels, TColorChannels& newChannels);
  void ChannelCurveGridMove(int mode, double x, double y);
  void CurveInputIntegerEditChange(int value);
  void CurveOutputIntegerEditChange(int value);
  void GrayNumberBoxes();

  int grayLast_ = 0, grayBefore_ = 1;  // desaturate weights changed last and before (red, green)
  TColor currentUser_ = 0, nearestUser_ = 0;
};
