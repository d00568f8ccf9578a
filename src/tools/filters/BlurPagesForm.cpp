/*
 * Builds two pages of sliders and turns the state of their controls into a filtered picture or a
 * tool step with named options. The constructors create the controls from constant slider specs,
 * whose option names are used again when a step is written. Settings() reads the controls anew on
 * each call, and both Compute and RecipeStep go through it, so picture and step follow the same
 * values.
 */
#include "tools/filters/BlurPagesForm.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "shell/widgets/NiceScrollBar.h"

namespace {

// The page becomes the bar's Qt parent and deletes it, so callers keep a plain pointer. Bars stack
// from top to bottom in the order of the calls.
TNiceScrollBar* Slider(QWidget* page, QBoxLayout* layout, const TSliderSpec& s) {
  auto* bar = new TNiceScrollBar(page);
  bar->Setup(QString::fromUtf8(s.Caption), s.Min, s.Max, s.Step, s.Default, QString::fromUtf8(s.Hint));
  layout->addWidget(bar);
  return bar;
}

}  // namespace

TBlurPage::TBlurPage(TFilterAForm* form) : TFilterPage(form, 0) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  BlurNiceScrollBar = Slider(this, layout, kBlurRadius);
  BlurTransNiceScrollBar = Slider(this, layout, kBlurTransparence);
  layout->addStretch(1);
  WatchSlider(BlurNiceScrollBar);
  WatchSlider(BlurTransNiceScrollBar);
}

// The braces fill TBlurSettings by position, so this order must stay that of its fields: radius,
// then transparence.
TBlurSettings TBlurPage::Settings() const {
  return {BlurNiceScrollBar->Position(), BlurTransNiceScrollBar->Position()};
}

int TBlurPage::Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) {
  return ComputeBlurPage(source, result, wrap, Settings(), progress);
}

TMotionPage::TMotionPage(TFilterAForm* form) : TFilterPage(form, 2) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  SpeedNiceScrollBar = Slider(this, layout, kMotionSpeed);
  MotionTransNiceScrollBar = Slider(this, layout, kMotionTransparence);
  MotionDirectionNiceScrollBar = Slider(this, layout, kMotionAngle);
  MotionBreaksNiceScrollBar = Slider(this, layout, kMotionFlash);
  MotionTypeComboBox = new QComboBox(this);
  // The row of an entry becomes the Type setting, so the order of kMotionTypes must agree with
  // kTypes in RecipeStep.
  for (const char* type : kMotionTypes) MotionTypeComboBox->addItem(QString::fromUtf8(type));
  MotionTypeComboBox->setCurrentIndex(0);
  layout->addWidget(MotionTypeComboBox);
  layout->addStretch(1);
  for (TNiceScrollBar* s : {SpeedNiceScrollBar, MotionDirectionNiceScrollBar, MotionBreaksNiceScrollBar,
                            MotionTransNiceScrollBar})
    WatchSlider(s);
  // Connected after the list is filled, because adding the first entry already changes the current
  // index and would call Refresh from the constructor.
  connect(MotionTypeComboBox, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
}

// Filled by position as well: speed, transparence, angle, flash, type. Swapping two of the sliders
// would still compile, as they all give plain numbers.
TMotionSettings TMotionPage::Settings() const {
  return {SpeedNiceScrollBar->Position(), MotionTransNiceScrollBar->Position(),
          MotionDirectionNiceScrollBar->Position(), MotionBreaksNiceScrollBar->Position(),
          MotionTypeComboBox->currentIndex()};
}

int TMotionPage::Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) {
  return ComputeMotionPage(source, result, wrap, Settings(), progress);
}

bool TBlurPage::RecipeStep(TToolStep& step) const {
  const TBlurSettings s = Settings();
  step.Tool = "blur";
  step.Options = {{kBlurRadius.Option, std::to_string(s.Radius)},
                  {kBlurTransparence.Option, std::to_string(s.Transparence)}};
  return true;
}

// Type is written as a word instead of its row number. The clamp keeps the index inside kTypes:
// row 2 gives "wind", and -1, which Qt reports when nothing is selected, gives "gaussian".
bool TMotionPage::RecipeStep(TToolStep& step) const {
  static const char* const kTypes[] = {"gaussian", "constant", "wind"};
  const TMotionSettings s = Settings();
  step.Tool = "motion";
  step.Options = {{kMotionSpeed.Option, std::to_string(s.Speed)},
                  {kMotionTransparence.Option, std::to_string(s.Transparence)},
                  {kMotionAngle.Option, std::to_string(s.Angle)},
                  {kMotionFlash.Option, std::to_string(s.Flash)},
                  {"type", kTypes[std::clamp(s.Type, 0, 2)]}};
  return true;
}
