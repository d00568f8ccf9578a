#pragma once
// TSeamCutForm: the seam-cut tool's window ("Seam cut"), beside the fade
// tool in the Image menu. Its settings travel in tool-settings files.
#include <vector>

#include "shell/SmartToolForm.h"
#include "tools/seamless/seamcut.h"

class QCheckBox;
class QLabel;
class QPainter;
class TNiceScrollBar;
class TWallPaper;

// The seam cut's settings record: six 32-bit little-endian integers
// (cut horiz., cut vert., band, follow edges, feather, fade shading).
class TSeamCutSettings : public TToolSettingsObject {
 public:
  SeamCutParams Params;
  std::string Name() const override { return "Seam cut"; }
  void WriteData(std::ostream& s) const override;
  // Throws std::runtime_error for a short record or a value out of range.
  void ReadData(std::istream& s) override;
};

class TSeamCutForm : public TSmartToolForm {
  Q_OBJECT
 public:
  TSeamCutForm(TSmartToolFrame* frame, QWidget* parent);

  // The controls as the core takes them.
  SeamCutParams Params() const;
  void SetParams(const SeamCutParams& p);
  // Where the last preview's cuts run (empty before one).
  const SeamCutPaths& Paths() const { return paths_; }

  void Calculate() override;
  TToolSettingsObject* GetSettings() override;
  TToolSettingsObject* CloneSettings() override;
  void SettingsLoaded() override;
  bool RecipeStep(TToolStep& step) const override;
  void ToolSourceChanged() override;
  void ToolActivated() override;
  void ToolDeactivated() override;

  QCheckBox *XCutCheckBox, *YCutCheckBox, *EdgesCheckBox, *ShadingCheckBox, *ShowCutCheckBox;
  TNiceScrollBar *BandNiceScrollBar, *FeatherNiceScrollBar;

 private:
  void ShowSizes();
  void ChoiceChanged();
  // Draws the cuts over the tiled preview.
  void DrawCuts(TWallPaper* view, QPainter& p) const;

  TSeamCutSettings settings_;
  SeamCutPaths paths_;
  QLabel* status_;
};
