/*
 * Builds two pages of controls, one with a choice of three types and one with block counts that
 * depend on the source picture. Settings() gathers the controls into a struct that Compute and
 * RecipeStep both use, so picture and step agree. On the first page the chosen type decides which
 * controls are enabled. On the second, a new source changes the slider ranges, and a preset list,
 * rebuilt whenever it drops down, sets both block counts at once.
 */
#include "tools/filters/DistortPagesForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "tools/filters/PageControls.h"

// ---------------------------------------------------------------- TSpherizePage

TSpherizePage::TSpherizePage(TFilterAForm* form) : TFilterPage(form, 7) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  SpherizeRadioGroup = new QGroupBox(QStringLiteral("Type"), this);
  auto* grid = new QGridLayout(SpherizeRadioGroup);
  for (int i = 0; i < 3; ++i) {
    // The button's index is the Type value, so kSpherizeTypes, the constant stFlat and kTypes in
    // RecipeStep must keep one order.
    SpherizeTypes[i] = new QRadioButton(QString::fromUtf8(kSpherizeTypes[size_t(i)]), SpherizeRadioGroup);
    // Two buttons to a row: 0 and 1 on the first, 2 at the left of the second.
    grid->addWidget(SpherizeTypes[i], i / 2, i % 2);
    connect(SpherizeTypes[i], &QRadioButton::clicked, this, [this] { SpherizeRadioGroupClick(); });
  }
  // setChecked does not emit clicked, so SpherizeRadioGroupClick does not run here; the enabled
  // states for this first choice are set at the end of the constructor.
  SpherizeTypes[stFlat]->setChecked(true);
  layout->addWidget(SpherizeRadioGroup);
  SpherizeAmountNiceScrollBar = AddSlider(this, layout, kSpherizeAmount);
  SpherizeAngleNiceScrollBar = AddSlider(this, layout, kSpherizeApexAngle);
  SpherizeZoomCheckBox = AddCheckBox(this, layout, "Rescale image", false);
  layout->addStretch(1);
  WatchSlider(SpherizeAmountNiceScrollBar);
  WatchSlider(SpherizeAngleNiceScrollBar);
  connect(SpherizeZoomCheckBox, &QCheckBox::clicked, this, [this] { Refresh(); });
  SpherizeAngleNiceScrollBar->setEnabled(true);
  SpherizeZoomCheckBox->setEnabled(false);
}

// The angle slider belongs to the flat type and the rescale box to the other two. A disabled
// control keeps its value, and Settings() still reads it.
void TSpherizePage::SpherizeRadioGroupClick() {
  const bool flat = SpherizeTypes[stFlat]->isChecked();
  SpherizeAngleNiceScrollBar->setEnabled(flat);
  SpherizeZoomCheckBox->setEnabled(!flat);
  Refresh();
}

TSpherizeSettings TSpherizePage::Settings() const {
  TSpherizeSettings s;
  // Radio buttons with the same parent exclude each other, so at most one index matches; with none
  // checked, Type would keep the struct's default.
  for (int i = 0; i < 3; ++i)
    if (SpherizeTypes[i]->isChecked()) s.Type = i;
  s.Amount = SpherizeAmountNiceScrollBar->Position();
  s.ApexAngle = SpherizeAngleNiceScrollBar->Position();
  s.Rescale = SpherizeZoomCheckBox->isChecked();
  return s;
}

int TSpherizePage::Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) {
  ComputeSpherizePage(source, result, wrap, Settings(), progress);
  return 0;
}

// ---------------------------------------------------------------- TMosaicPage

TMosaicPage::TMosaicPage(TFilterAForm* form) : TFilterPage(form, 6) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  MosaicQuickComboBox = new TDropDownList(this);
  // The item data holds a preset's number of block rows; 0 marks the entry that changes nothing
  // when chosen.
  MosaicQuickComboBox->addItem(QStringLiteral("user defined"), 0);
  layout->addWidget(MosaicQuickComboBox);
  MosaicXNiceScrollBar = AddSlider(this, layout, kMosaicBlocksX);
  MosaicYNiceScrollBar = AddSlider(this, layout, kMosaicBlocksY);
  MosaicFastCheckBox = AddCheckBox(this, layout, "high quality", true);
  MosaicStrengthNiceScrollBar = AddSlider(this, layout, kMosaicRelief);
  MosaicAngleNiceScrollBar = AddSlider(this, layout, kMosaicAngle);
  MosaicChannelSelector = AddChannelSelector(this, layout);
  layout->addStretch(1);
  for (TNiceScrollBar* s :
       {MosaicXNiceScrollBar, MosaicYNiceScrollBar, MosaicStrengthNiceScrollBar, MosaicAngleNiceScrollBar})
    WatchSlider(s);
  connect(MosaicFastCheckBox, &QCheckBox::clicked, this, [this] { Refresh(); });
  connect(MosaicChannelSelector, &TChannelSelector::Change, this, [this] { Refresh(); });
  connect(MosaicQuickComboBox, &TDropDownList::DropDown, this, [this] { FillPresets(); });
  // activated is emitted for a choice by the user, not for setCurrentIndex, so resetting the list
  // in code does not apply a preset.
  connect(MosaicQuickComboBox, &QComboBox::activated, this, [this](int i) { MosaicQuickComboBoxChange(i); });
}

// The permitted block counts follow from the picture's width and height, so they are set again for
// each new source. Without a picture the old ranges stay.
void TMosaicPage::SourceChanged() {
  const TDIB& source = Form()->Source();
  if (source.Empty()) return;
  const TMosaicLimits x = MosaicLimits(source.Width()), y = MosaicLimits(source.Height());
  MosaicXNiceScrollBar->SetRange(x.Min, x.Max);
  MosaicYNiceScrollBar->SetRange(y.Min, y.Max);
}

void TMosaicPage::FillPresets() {
  // Clearing and refilling changes the current index several times; the blocker keeps those
  // signals in until the function returns.
  const QSignalBlocker block(MosaicQuickComboBox);
  MosaicQuickComboBox->clear();
  MosaicQuickComboBox->addItem(QStringLiteral("user defined"), 0);
  const TDIB& source = Form()->Source();
  for (const TMosaicPreset& p : MosaicPresets(source.Width(), source.Height(), MosaicYNiceScrollBar->Min(),
                                              MosaicYNiceScrollBar->Max()))
    MosaicQuickComboBox->addItem(QString::fromStdString(p.Text), p.N);
  // Back to the neutral entry, so the list does not go on showing a preset after the sliders may
  // have been moved.
  MosaicQuickComboBox->setCurrentIndex(0);
}

// Takes n block rows from the item data and derives the columns from the picture's proportions,
// rounded down, so blocks come out nearly square. For 800 x 600 and n = 30 this gives 30 * 800 /
// 600 = 40 columns. The height test guards the division, and the product is formed in 64 bits so
// that it cannot overflow.
void TMosaicPage::MosaicQuickComboBoxChange(int index) {
  const int n = MosaicQuickComboBox->itemData(index).toInt();
  const TDIB& source = Form()->Source();
  if (n <= 0 || source.Height() <= 0) return;
  MosaicXNiceScrollBar->SetPositionSilently(int(int64_t(n) * source.Width() / source.Height()));
  MosaicYNiceScrollBar->SetPositionSilently(n);
  // One refresh after both counts are set, so no picture is asked for with the new columns and the
  // old rows.
  Refresh();
}

TMosaicParams TMosaicPage::Settings() const {
  TMosaicParams p;
  p.BlocksX = MosaicXNiceScrollBar->Position();
  p.BlocksY = MosaicYNiceScrollBar->Position();
  p.HighQuality = MosaicFastCheckBox->isChecked();
  p.Strength = MosaicStrengthNiceScrollBar->Position();
  p.Angle = MosaicAngleNiceScrollBar->Position();
  p.Channel = MosaicChannelSelector->ActiveChannel();
  return p;
}

int TMosaicPage::Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) {
  ComputeMosaicPage(source, result, wrap, Settings(), progress);
  return 0;
}

// The angle and rescale options are written for every type, including the one for which their
// control is disabled.
bool TSpherizePage::RecipeStep(TToolStep& step) const {
  static const char* const kTypes[] = {"spherize", "mirror", "flat"};
  const TSpherizeSettings s = Settings();
  step.Tool = "spherize";
  step.Options = {{"type", kTypes[std::clamp(s.Type, 0, 2)]},
                  {kSpherizeAmount.Option, std::to_string(s.Amount)},
                  {kSpherizeApexAngle.Option, std::to_string(s.ApexAngle)},
                  {"rescale-image", s.Rescale ? "1" : "0"}};
  return true;
}

// The channel number indexes kColorChannelNames without a clamp, so the selector's numbering must
// match that table.
bool TMosaicPage::RecipeStep(TToolStep& step) const {
  const TMosaicParams p = Settings();
  step.Tool = "mosaic";
  step.Options = {{kMosaicBlocksX.Option, std::to_string(p.BlocksX)},
                  {kMosaicBlocksY.Option, std::to_string(p.BlocksY)},
                  {"high-quality", p.HighQuality ? "1" : "0"},
                  {kMosaicRelief.Option, std::to_string(p.Strength)},
                  {kMosaicAngle.Option, std::to_string(p.Angle)},
                  {"channel", kColorChannelNames[size_t(p.Channel)]}};
  return true;
}
