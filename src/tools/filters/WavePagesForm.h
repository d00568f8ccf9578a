#pragma once
// The filter window's "Wave" (2D) and "Wave3D" pages, with the animation
// that runs while an animate button is held down.
#include "tools/filters/FilterForm.h"
#include "tools/filters/waveparams.h"

class QBoxLayout;
class QCheckBox;
class QPushButton;
class QToolButton;

// What both wave pages share: the generators first..last of the window,
// "Randomize", and the two animate buttons ("Animate" steps the phases by
// each generator's speed, "Animate fast" by five times it).
class TWavePageBase : public TFilterPage {
 public:
  TWavePageBase(TFilterAForm* form, int pageIndex, int first, int last);
  bool Animating() const { return animating_; }
  // Frames of the last (or running) animation and their rate per second.
  int AnimationFrames() const { return frames_; }
  double AnimationRate() const;
  // The page's generators as tessly-cli's --generators takes them.
  QString GeneratorText() const;

  QPushButton *AnimateButton = nullptr, *FastButton = nullptr, *RandomizeButton = nullptr;

 protected:
  void AddAnimationButtons(QBoxLayout* layout, const char* randomizeName);

 private:
  void Press(QPushButton* button, int tag);
  void Release(QPushButton* button, int tag);
  void RunAnimation(int tag);
  void RandomizeClick();

  int first_, last_;
  bool animating_ = false, looping_ = false;
  int frames_ = 0;
  qint64 elapsed_ = 0;
};

class TWavePage : public TWavePageBase {
 public:
  explicit TWavePage(TFilterAForm* form);
  TWave2DSettings Settings() const;
  int Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) override;
  bool RecipeStep(TToolStep& step) const override;

  TNiceRangeBar *WaveFreqNiceScrollBar, *WaveAmpNiceScrollBar;
  TNiceScrollBar* WaveSmoothNiceScrollBar;
  QToolButton *SineWaveSpeedButton, *ZigZagWaveSpeedButton, *RectWaveSpeedButton;
  QCheckBox *WaveXCheckBox, *WaveYCheckBox;

 private:
  void WaveFreqNiceScrollBarChange();
  int shape_ = wsSine;
};

class TWave3DPage : public TWavePageBase {
 public:
  explicit TWave3DPage(TFilterAForm* form);
  TWave3DSettings Settings() const;
  int Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) override;
  bool RecipeStep(TToolStep& step) const override;

  TNiceRangeBar *Wave3DFreqNiceScrollBar, *Wave3DAmpNiceScrollBar;
  TNiceScrollBar *Wave3DLightNiceScrollBar, *Wave3DSmoothNiceScrollBar;
};
