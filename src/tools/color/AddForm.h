#pragma once
// TAddForm: the add-image tool's window (caption "Add image"). It owns the
// add image, the copies' corners and the common offset for the whole run.
#include <random>
#include <vector>

#include "shell/SmartToolForm.h"
#include "tools/color/addimage.h"

class QLabel;
class QToolButton;
class TColorChoice;
class TNiceScrollBar;

class TAddForm : public TSmartToolForm {
  Q_OBJECT
 public:
  TAddForm(TSmartToolFrame* frame, QWidget* parent);

  void Calculate() override;
  // The Image window shows the add image (nothing before one is loaded).
  bool HasThumbnail() const override { return true; }
  TDIB Thumbnail() const override { return addImage_; }
  bool WantsPickCursor() const override { return true; }
  void SourcePointer(int code, QPoint p, QRect imageRect) override;
  void ToolActivated() override;
  void ToolDeactivated() override;

  // The controls as the computation reads them, with the corners and offset.
  TAddImageParams Params() const;
  const TDIB& AddImage() const { return addImage_; }
  // Takes a newly loaded add image: key colour from its bottom-left pixel,
  // copy 0 at (0, 0), the others at random, Number 1, then compute.
  void SetAddImage(const TDIB& picture);
  // The view's drag while this tool is active (codes 0 press, 1 drag,
  // 2 release; (px, py) in the picture; (dx, dy) consumed on drag).
  void ViewDrag(int& dx, int& dy, int code, int px, int py);
  const std::vector<TAddPlacement>& Placements() const { return placements_; }
  int SelectedCopy() const { return selected_; }
  QString StatusText() const;

  QPushButton *OpenButton, *PasteButton, *DiceNiceButton;
  TNiceScrollBar *CopiesNiceScrollBar, *ToleranceNiceScrollBar, *FuzzinessNiceScrollBar;
  TColorChoice* InvColorChoice;
  QToolButton *UpSpeedButton, *DownSpeedButton, *LeftSpeedButton, *RightSpeedButton;

 private:
  void Open1Click();
  void Paste1Click();
  void RandomizeBitBtnClick();
  void SortSpeedButtonClick(QToolButton* clicked);
  void ShowPosition();

  TDIB addImage_;
  std::array<TPoint, kAddCopies> positions_{};
  TPoint offset_;
  int selected_ = -1;
  std::vector<TAddPlacement> placements_;
  std::mt19937 random_;
  QLabel* status_;
};
