#pragma once
// TGenerateForm: the texture generator's window (caption "Generate"). A list
// chooses clouds, marble, skin or wood; a notebook shows that generator's
// page (noise frequency range and smoothness, stripes or rings, its colour
// gradient); below, the controls all generators share: transparence, blend
// mode, relief (with the small relief window) and Randomize.
//
// The noise is kept between previews and made again only when its own
// settings, the generator, the seeds or the picture's size change, so
// colour, stripe, relief and blend changes stay live on large pictures.
#include <array>

#include "shell/SmartToolForm.h"
#include "tools/generators/generate.h"

class QButtonGroup;
class QComboBox;
class QStackedWidget;
class QToolButton;
class TColorGradientBox;
class TNiceRangeBar;
class TNiceScrollBar;
class TSmallReliefForm;

// The controls of one generator's page; sliders a page does not have are
// nullptr.
struct TGeneratorPage {
  QWidget* Page = nullptr;
  TNiceRangeBar* Freq = nullptr;
  TNiceScrollBar* Smooth = nullptr;
  TNiceScrollBar* Stripes = nullptr;  // marble, skin
  TNiceScrollBar* Amp = nullptr;      // marble, skin: intertwist
  TNiceScrollBar* Rings = nullptr;    // wood
  QButtonGroup* Direction = nullptr;  // marble: H, S, V, B
  TColorGradientBox* Gradient = nullptr;
};

class TGenerateForm : public TSmartToolForm {
  Q_OBJECT
 public:
  TGenerateForm(TSmartToolFrame* frame, QWidget* parent, TSmallReliefForm* relief);

  // The generator chosen in the list (TGeneratorType).
  int GeneratorType() const;
  const TGeneratorPage& Page(int type) const { return pages_[size_t(type)]; }
  // The controls as the computation reads them, for the chosen generator.
  TGeneratorParams Params() const;
  // The seeds of each generator, X then Y: drawn from the program's random
  // generator at creation (clouds, marble, wood, skin), new ones for the
  // shown generator by Randomize.
  std::array<std::array<int, 2>, kGeneratorCount> Seeds{};
  // How often the noise was made (for tests: colour changes reuse it).
  int NoiseComputations = 0;

  // The preview; does nothing unless this is the active tool.
  void GenerateTexture();
  void Calculate() override { GenerateTexture(); }
  int SubCommand() const override { return GeneratorType() + 1; }
  void SetSubCommand(int sub) override;
  void HideCompanionWindows() override;
  TSmallReliefForm* ReliefWindow() const { return relief_; }

  QComboBox* FilterComboBox;
  QStackedWidget* FilterNotebook;
  TNiceScrollBar *TransNiceScrollBar, *ReliefNiceScrollBar;
  QComboBox* ModeComboBox;
  QToolButton* SpeedButton1;
  QPushButton* DiceNiceButton;

  void FilterComboBoxChange();
  void DiceNiceButtonClick();
  // Shows the small relief window at `at` (the mouse position).
  void SpeedButton1Click(QPoint at);
  // Empties the noise, so the next preview makes it again.
  void DiscardNoise();

 private:
  TGeneratorPage MakePage(int type);
  void ShowPage();
  // Noise sliders recompute when a step is made or the thumb released;
  // the others follow the live-preview rule.
  void WatchNoiseSlider(QObject* slider);
  void WatchSlider(TNiceScrollBar* slider);
  // The settings the cached noise was made with.
  struct TNoiseKey {
    int Type, FreqMin, FreqMax, Smoothness, Rings, SeedX, SeedY;
    bool operator==(const TNoiseKey&) const = default;
  };
  TNoiseKey KeyOf(const TGeneratorParams& p) const;

  std::array<TGeneratorPage, kGeneratorCount> pages_{};
  TSmallReliefForm* relief_;
  TNoiseBuffer noise_;
  TNoiseKey noiseKey_{};
};
