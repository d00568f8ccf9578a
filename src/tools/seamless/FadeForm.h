#pragma once
// TFadeForm: the fade tool's window (caption "Tessly").
#include "common/types.h"
#include "shell/SmartToolForm.h"
#include "tools/seamless/fade.h"

class QCheckBox;
class QLabel;
class TNiceScrollBar;
class TCropForm;

class TFadeForm : public TSmartToolForm {
  Q_OBJECT
 public:
  TFadeForm(TSmartToolFrame* frame, QWidget* parent);

  // The part of the source image the tool works on (right/bottom exclusive).
  TRect CropRect;
  // Check boxes and bands as the size computation and Compute use them.
  FadeParams Params() const;
  bool RecipeStep(TToolStep& step) const override;
  const FadeSizes& Sizes() const { return sizes_; }
  int FadeWidth() const { return params_.FadeWidth; }
  int FadeHeight() const { return params_.FadeHeight; }

  // The "Crop image" window that edits CropRect; created with the tool.
  TCropForm* CropWindow() const { return crop_; }
  void SetCropWindow(TCropForm* window) { crop_ = window; }

  void Calculate() override;
  bool SourceCrop(TRect& crop) const override;
  void HideCompanionWindows() override;
  void ToolSourceChanged() override;
  void SourcePointer(int code, QPoint p, QRect imageRect) override;

  // Runs the size computation (and shows the output size in the main
  // window's status panel 0).
  void ComputeSizes();
  // The crop window changed CropRect: bands from the sliders, sizes.
  void CropChanged();
  // The static area from a point in the Image window's thumbnail.
  void SetStaticFromPoint(QPoint p, QRect imageRect);
  void UpdateEnabledStates();

  QCheckBox *XFadeCheckBox, *YFadeCheckBox, *XMirrorCheckBox, *YMirrorCheckBox, *AreaCheckBox;
  TNiceScrollBar *StaticXNiceScrollBar, *StaticYNiceScrollBar;
  QPushButton *CropButton, *UncropButton;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  TCropForm* crop_ = nullptr;
  void FadeCheckBoxClick();
  void MirrorCheckBoxClick();
  void StaticNiceScrollBarChange(bool horizontal);
  void StaticNiceScrollBarScroll(int code);
  void CropButtonClick();
  void UncropButtonClick();
  void BandsFromSliders();
  void RepaintThumbnail();
  void DrawStaticArea(QPainter& p, QRect r);

  FadeParams params_;
  FadeSizes sizes_;
  QLabel* status_;
};
