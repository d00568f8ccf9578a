#pragma once
// TStereoForm: the stereogram tool's window (caption "Stereogram"). The
// current picture is the pattern; the depth map is the window's own picture
// (built in, opened or pasted) and is what the Image window shows while the
// tool is active.
#include "shell/SmartToolForm.h"

class QCheckBox;
class QSpinBox;
class TNiceScrollBar;

class TStereoForm : public TSmartToolForm {
  Q_OBJECT
 public:
  TStereoForm(TSmartToolFrame* frame, QWidget* parent);

  // 8-bit grey levels; the built-in map from the first showing on.
  TDIB DepthMap;

  void Calculate() override;
  bool HasThumbnail() const override { return true; }
  TDIB Thumbnail() const override { return DepthMap; }

  // "Open file" and "Paste image": the picture, in grey, becomes the depth
  // map; an unreadable file or an empty clipboard is reported and changes
  // nothing.
  void Open1Click();
  void Paste1Click();
  // The depth map was replaced: the Image window shows it, then Calculate.
  void DepthMapChanged();

  QPushButton *OpenButton, *PasteButton;
  TNiceScrollBar* StereoDepthNiceScrollBar;
  QCheckBox* StaticWidthCheckBox;
  QSpinBox* StaticWidthIntegerEdit;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool firstShown_ = false;
  bool widthModified_ = false;
};
