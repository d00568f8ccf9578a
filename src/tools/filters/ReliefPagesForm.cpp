/*
 * Builds the "Relief" and "Bump" pages of the filter window and turns their controls into settings
 * for the two computations. A change reaches the form through the watched sliders or through
 * Refresh; the form then calls Compute, which reads the controls afresh through Settings. The
 * relief page keeps no state beside its controls, while the bump page also holds a texture, loaded
 * at the first show or replaced from its list. The controls get their start values before their
 * signals are connected, so building a page computes nothing.
 */
#include "tools/filters/ReliefPagesForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>

#include "tools/filters/PageControls.h"

namespace {

// Two chain links: the iteration counts move together while it is down.
QIcon LinkIcon() {
  QPixmap pixmap(12, 22);
  // A new QPixmap has undefined contents, so it must be filled before the drawing.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(70, 70, 70), 1.5));
  // The upper ring spans y 1.5 to 11.5 and the lower one 10.5 to 20.5; the overlap of one pixel
  // makes them look joined.
  p.drawRoundedRect(QRectF(2.5, 1.5, 7, 10), 3, 3);
  p.drawRoundedRect(QRectF(2.5, 10.5, 7, 10), 3, 3);
  return QIcon(pixmap);
}

}  // namespace

// ---------------------------------------------------------------- TReliefPage

TReliefPage::TReliefPage(TFilterAForm* form) : TFilterPage(form, 3) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  ReliefChannelSelector = AddChannelSelector(this, layout, "Relief channel:");
  ReliefAngleNiceScrollBar = AddSlider(this, layout, kReliefAngle);
  ReliefStrengthNiceScrollBar = AddSlider(this, layout, kReliefIntensity);
  ReliefTransNiceScrollBar = AddSlider(this, layout, kReliefColors);
  ReliefBrightnessNiceScrollBar = AddSlider(this, layout, kReliefBrightness);
  ReliefInvertCheckBox = AddCheckBox(this, layout, "Invert", false);
  FindEdgeCheckBox = AddCheckBox(this, layout, "light both sides", false);
  layout->addStretch(1);
  // Sliders follow the live-preview rule, while the selector and check boxes below recompute at
  // once.
  for (TNiceScrollBar* s : {ReliefAngleNiceScrollBar, ReliefStrengthNiceScrollBar, ReliefTransNiceScrollBar,
                            ReliefBrightnessNiceScrollBar})
    WatchSlider(s);
  connect(ReliefChannelSelector, &TChannelSelector::Change, this, [this] { Refresh(); });
  // The clicked signal comes from the user, not from setChecked, so code may set the box without a
  // computation.
  connect(ReliefInvertCheckBox, &QCheckBox::clicked, this, [this] { Refresh(); });
  connect(FindEdgeCheckBox, &QCheckBox::clicked, this, [this] {
    // Both sides lit: nothing left to invert.
    ReliefInvertCheckBox->setEnabled(!FindEdgeCheckBox->isChecked());
    Refresh();
  });
}

// Reads the controls as they stand. Disabling "Invert" does not clear its check mark, so Invert
// and BothSides can both be true here.
TReliefSettings TReliefPage::Settings() const {
  TReliefSettings s;
  s.Channel = ReliefChannelSelector->ActiveChannel();
  s.Angle = ReliefAngleNiceScrollBar->Position();
  s.Intensity = ReliefStrengthNiceScrollBar->Position();
  s.Colors = ReliefTransNiceScrollBar->Position();
  s.Brightness = ReliefBrightnessNiceScrollBar->Position();
  s.Invert = ReliefInvertCheckBox->isChecked();
  s.BothSides = FindEdgeCheckBox->isChecked();
  return s;
}

// The 0 tells the form to mix nothing of the source back into the result.
int TReliefPage::Compute(const TDIB& source, TDIB& result, bool wrap, const ProgressFn& progress) {
  ComputeReliefPage(source, result, wrap, Settings(), progress);
  return 0;
}

// ---------------------------------------------------------------- TBumpPage

TBumpPage::TBumpPage(TFilterAForm* form) : TFilterPage(form, 5) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  BumpTextureComboBox = new QComboBox(this);
  for (const char* name : kBumpTextureNames) BumpTextureComboBox->addItem(QString::fromUtf8(name));
  BumpTextureComboBox->setMaxVisibleItems(12);
  // This sets just the list's entry; the texture itself is loaded in FirstShow.
  BumpTextureComboBox->setCurrentIndex(kBumpDefaultTexture);
  layout->addWidget(BumpTextureComboBox);
  BumpReliefCheckBox = AddCheckBox(this, layout, "Relief", true);
  // The two iteration sliders with the link beside them.
  auto* grid = new QGridLayout();
  grid->setContentsMargins(0, 0, 0, 0);
  auto* sliders = new QVBoxLayout();
  BumpXRepeatNiceScrollBar = AddSlider(this, sliders, kBumpRepeatX);
  BumpYRepeatNiceScrollBar = AddSlider(this, sliders, kBumpRepeatY);
  grid->addLayout(sliders, 0, 0);
  IterationsConstraintCheckBox = new QToolButton(this);
  IterationsConstraintCheckBox->setCheckable(true);
  IterationsConstraintCheckBox->setChecked(true);
  IterationsConstraintCheckBox->setIcon(LinkIcon());
  IterationsConstraintCheckBox->setIconSize(QSize(12, 22));
  IterationsConstraintCheckBox->setAutoRaise(true);
  IterationsConstraintCheckBox->setToolTip(QStringLiteral("same number of iterations both ways"));
  grid->addWidget(IterationsConstraintCheckBox, 0, 1, Qt::AlignVCenter);
  layout->addLayout(grid);
  BumpAngleNiceScrollBar = AddSlider(this, layout, kBumpAngle);
  BumpStrengthNiceScrollBar = AddSlider(this, layout, kBumpIntensity);
  BumpBrightnessNiceScrollBar = AddSlider(this, layout, kBumpBrightness);
  // "Relief" starts checked, and brightness is shown just while it is off; BumpTypeRadioGroupClick
  // keeps the same rule later.
  BumpBrightnessNiceScrollBar->hide();
  layout->addStretch(1);

  // The link moves the other slider before the change recomputes.
  connect(BumpXRepeatNiceScrollBar, &TNiceScrollBar::Change, this,
          [this] { LinkIterations(BumpXRepeatNiceScrollBar, BumpYRepeatNiceScrollBar); });
  connect(BumpYRepeatNiceScrollBar, &TNiceScrollBar::Change, this,
          [this] { LinkIterations(BumpYRepeatNiceScrollBar, BumpXRepeatNiceScrollBar); });
  // Must stay after the link connections: Qt runs slots in the order they were connected. When X
  // moves from 3 to 5 with the link down, Y is 5 too by the time the preview reads both.
  for (TNiceScrollBar* s : {BumpXRepeatNiceScrollBar, BumpYRepeatNiceScrollBar, BumpAngleNiceScrollBar,
                            BumpStrengthNiceScrollBar, BumpBrightnessNiceScrollBar})
    WatchSlider(s);
  // Pressing the link down makes Y take X's count: X 4 and Y 7 become 4 and 4. Equal counts, or
  // letting the link go, change nothing and so cost no computation.
  connect(IterationsConstraintCheckBox, &QToolButton::clicked, this, [this] {
    if (IterationsConstraintCheckBox->isChecked() &&
        BumpYRepeatNiceScrollBar->Position() != BumpXRepeatNiceScrollBar->Position()) {
      BumpYRepeatNiceScrollBar->SetPositionSilently(BumpXRepeatNiceScrollBar->Position());
      Refresh();
    }
  });
  connect(BumpReliefCheckBox, &QCheckBox::clicked, this, [this] { BumpTypeRadioGroupClick(); });
  // QComboBox sends activated even if the same entry is picked again, so a picture can be opened
  // or pasted twice in a row. Setting the index from code does not send it.
  connect(BumpTextureComboBox, &QComboBox::activated, this, [this](int i) { BumpTextureComboBoxChange(i); });
}

// The other slider is moved silently because its Change would come back here with the roles
// swapped.
void TBumpPage::LinkIterations(TNiceScrollBar* moved, TNiceScrollBar* other) {
  if (IterationsConstraintCheckBox->isChecked()) other->SetPositionSilently(moved->Position());
}

// A texture already present is kept. If loading fails the flag stays false, so another call would
// try again.
void TBumpPage::FirstShow() {
  if (textureLoaded_) return;
  textureLoaded_ = LoadBumpResource(1, texture_);
}

// Angle and brightness take turns: the first is shown with relief, the second without. A hidden
// slider keeps its position, and Settings still reads it.
void TBumpPage::BumpTypeRadioGroupClick() {
  const bool relief = BumpReliefCheckBox->isChecked();
  BumpAngleNiceScrollBar->setVisible(relief);
  BumpBrightnessNiceScrollBar->setVisible(!relief);
  Refresh();
}

// Two list entries fetch a picture from outside, and the other indexes go to BuiltInBumpTexture.
// When the call reports no change, nothing is recomputed.
void TBumpPage::BumpTextureComboBoxChange(int index) {
  bool changed = false;
  if (index == kBumpOpenFile)
    changed = Form()->OpenPicture(texture_);
  else if (index == kBumpPaste)
    changed = Form()->PastePicture(texture_);
  else
    changed = BuiltInBumpTexture(index, texture_, ProgramRandom());
  if (changed) {
    // Marks the user's choice as loaded, so that FirstShow does not replace it.
    textureLoaded_ = true;
    Refresh();
  }
}

TBumpParams TBumpPage::Settings() const {
  TBumpParams p;
  p.Relief = BumpReliefCheckBox->isChecked();
  p.RepeatX = BumpXRepeatNiceScrollBar->Position();
  p.RepeatY = BumpYRepeatNiceScrollBar->Position();
  p.Angle = BumpAngleNiceScrollBar->Position();
  p.Strength = BumpStrengthNiceScrollBar->Position();
  p.Brightness = BumpBrightnessNiceScrollBar->Position();
  return p;
}

// The wrap flag has no name because this page does not use it. The texture is passed beside the
// settings, as TBumpParams has no part in holding it.
int TBumpPage::Compute(const TDIB& source, TDIB& result, bool, const ProgressFn& progress) {
  BumpFilter(source, texture_, result, Settings(), progress);
  return 0;
}

// Uses the same Settings as Compute, so the written options match the preview. Slider option names
// come from the specs that built the sliders.
bool TReliefPage::RecipeStep(TToolStep& step) const {
  const TReliefSettings s = Settings();
  auto number = [](int v) { return std::to_string(v); };
  step.Tool = "relief";
  step.Options = {{"channel", kColorChannelNames[size_t(s.Channel)]},
                  {kReliefAngle.Option, number(s.Angle)},
                  {kReliefIntensity.Option, number(s.Intensity)},
                  {kReliefColors.Option, number(s.Colors)},
                  {kReliefBrightness.Option, number(s.Brightness)},
                  {"invert", s.Invert ? "1" : "0"},
                  {"light-both-sides", s.BothSides ? "1" : "0"}};
  return true;
}
