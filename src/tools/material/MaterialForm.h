#pragma once
// TMaterialForm: the "Material" tool window (Image > Material maps). It turns the
// picture into the maps of a material (evenly lit base colour, height,
// normal, roughness, ambient occlusion and the packed map), shows them side
// by side as they follow the controls, shows the chosen one tiled in the
// image view, exports the set for an engine, and opens the lit 3D preview.
// OK puts the map shown in the view into the picture (one undo step).
// Its settings travel in tool-settings files.
#include <array>

#include "shell/SmartToolForm.h"
#include "tools/material/materialparams.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class TMaterial3DForm;
class TNiceScrollBar;

// The window's settings record: 26 32-bit little-endian integers, the
// sliders in TMaterialSlider order, then height invert, roughness invert,
// kernel, convention, names, bit depth, height bit depth, packed map, the
// map shown, the 3D preview's repetition.
class TMaterialSettings : public TToolSettingsObject {
 public:
  TMaterialParams Params;
  TMaterialExport Export;
  int Shown = int(TMaterialMap::Normal);
  int Repeat = 2;
  std::string Name() const override { return "Material"; }
  void WriteData(std::ostream& s) const override;
  // Throws std::runtime_error for a short record or a value out of range;
  // the settings then stay as they were.
  void ReadData(std::istream& s) override;
};

class TMaterialForm : public TSmartToolForm {
  Q_OBJECT
 public:
  TMaterialForm(TSmartToolFrame* frame, QWidget* parent);

  // The controls as the core takes them.
  TMaterialParams Params() const;
  TMaterialExport ExportSettings() const;
  void SetSettings(const TMaterialSettings& s);
  // The map the image view shows (and OK puts into the picture).
  TMaterialMap Shown() const { return shown_; }
  void Show(TMaterialMap map);
  // The maps of the last preview.
  const TMaterialMaps& Maps() const { return builder_.Maps(); }
  // Writes the set for prefix; false after telling the user why.
  bool ExportTo(const QString& prefix);
  TMaterial3DForm* Preview3D() const { return preview3d_; }

  void Calculate() override;
  // tessly-cli material-map with the controls and the map shown.
  bool RecipeStep(TToolStep& step) const override;
  TToolSettingsObject* GetSettings() override;
  TToolSettingsObject* CloneSettings() override;
  void SettingsLoaded() override;
  void ToolSourceChanged() override;
  void ToolDeactivated() override;
  void HideCompanionWindows() override;

  std::array<TNiceScrollBar*, kMaterialSliderCount> Sliders{};
  QCheckBox *HeightInvertCheckBox, *RoughnessInvertCheckBox, *PackedCheckBox;
  QComboBox *KernelComboBox, *ConventionComboBox, *NamesComboBox, *BitDepthComboBox, *HeightBitDepthComboBox;
  std::array<QToolButton*, kMaterialMapCount> MapButtons{};
  QTabWidget* Pages;
  QPushButton *ExportButton, *PreviewButton;

 private:
  QWidget* AddPage(const QString& caption);
  void ChoiceChanged();
  void ExportClicked();
  void Show3D();
  void UpdateThumbnails();
  void Update3D();

  TMaterialSettings settings_;
  TMaterialBuilder builder_;
  TMaterialMap shown_ = TMaterialMap::Normal;
  TMaterial3DForm* preview3d_;
  QButtonGroup* mapGroup_;
  QLabel* status_;
  bool mapsStale3d_ = true;
};
