#pragma once
// TDecoForm: the decoration tool's window (caption "Decoration"), and
// TSmallBubbleForm, the small window of the water drops' second light
// (caption "Second light source").
#include "shell/SmartToolForm.h"
#include "tools/decoration/decoration.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QStackedWidget;
class QToolButton;
class TColorChoice;
class TNiceRangeBar;
class TNiceScrollBar;

class TSmallBubbleForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSmallBubbleForm(QWidget* parent);
  QCheckBox* SecondLightCheckBox;
  TColorChoice* SecondColorChoice;
  TNiceScrollBar *AngleNiceScrollBar, *InclinationNiceScrollBar;

 signals:
  // "Enabled" was clicked: always recompute.
  void EnabledClick();
  // A slider or the colour changed while "Enabled" is checked: Change as a
  // continuous change, Scroll(code) as a slider's scroll event.
  void Change();
  void Scroll(int code);

 protected:
  // The window hides itself when it loses the focus.
  void changeEvent(QEvent* e) override;
};

class TDecoForm : public TSmartToolForm {
  Q_OBJECT
 public:
  TDecoForm(TSmartToolFrame* frame, QWidget* parent, TSmallBubbleForm* bubble);

  // The seed of the placement: kDecoFirstSeed at creation, a new random one
  // after "Randomize". It outlives closing the tool.
  uint32_t DecoSeed = kDecoFirstSeed;
  // The controls as the computation reads them.
  DecoParams Params() const;
  // Seeds the program's random generator with DecoSeed, decorates the
  // source into the result and gives the generator its state back.
  void DecorateImage();
  void Calculate() override { DecorateImage(); }
  void HideCompanionWindows() override;
  TSmallBubbleForm* BubbleWindow() const { return bubble_; }
  QString StatusText() const;

  QComboBox* DecoComboBox;
  TNiceScrollBar *QuantityNiceScrollBar, *TransparenceNiceScrollBar, *AngleNiceScrollBar;
  TNiceRangeBar *SizeNiceScrollBar, *InnerSizeNiceScrollBar;
  TColorChoice* DecoColorChoice;
  QCheckBox* OverlapCheckBox;
  QStackedWidget* Notebook;
  QCheckBox *DoubleRayCheckBox, *StarCircleCheckBox, *StarEqualCheckBox;
  TNiceScrollBar *InclinationNiceScrollBar, *SpotSizeNiceScrollBar, *SpotBrightnessNiceScrollBar;
  QCheckBox* SpotFadeCheckBox;
  QToolButton* DecoSpeedButton;
  QPushButton* DiceNiceButton;

  void DecoComboBoxChange();
  void RandomizeButtonClick();
  // Shows the second light window at `at` (the mouse position), kept on the
  // screen; only while "Water drops" is chosen.
  void DecoSpeedButtonClick(QPoint at);

 private:
  QWidget* StarsPage();
  QWidget* DropsPage();
  QWidget* SpotsPage();
  void ConnectSlider(TNiceScrollBar* bar);
  TSmallBubbleForm* bubble_;
  QLabel* status_;
};
