/*
 * Lets the user choose a depth map and computes a stereogram from it, with the current picture as
 * the pattern. A map from a file or the clipboard passes through DepthMapChanged to Calculate,
 * while the slider, the check box and the width field call Calculate directly. The built-in map is
 * loaded at the first showing, so there is one before the user opens anything.
 */
#include "tools/decoration/StereoForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "image/files.h"
#include "shell/DialogForm.h"
#include "shell/widgets/NiceScrollBar.h"
#include "tools/decoration/stereogram.h"

TStereoForm::TStereoForm(TSmartToolFrame* frame, QWidget* parent)
    : TSmartToolForm(frame, toolStereogram, parent) {
  setWindowTitle(QStringLiteral("Stereogram"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->setSpacing(3);
  auto* sources = new QHBoxLayout;
  OpenButton = new QPushButton(QStringLiteral("Open file"), this);
  OpenButton->setToolTip(QStringLiteral("open a grey depth map: brighter is nearer"));
  PasteButton = new QPushButton(QStringLiteral("Paste image"), this);
  PasteButton->setToolTip(QStringLiteral("the clipboard's picture as depth map"));
  sources->addWidget(OpenButton);
  sources->addWidget(PasteButton);
  TrackPasteButton(PasteButton);
  layout->addLayout(sources);
  StereoDepthNiceScrollBar = new TNiceScrollBar(this);
  StereoDepthNiceScrollBar->Setup(QStringLiteral("Depth: <pos>%"), kStereoDepthMin, kStereoDepthMax, 5,
                                  kStereoDepthDefault, QStringLiteral("strength of the relief"));
  layout->addWidget(StereoDepthNiceScrollBar);
  StaticWidthCheckBox = new QCheckBox(QStringLiteral("Static slice width"), this);
  StaticWidthCheckBox->setChecked(true);
  StaticWidthCheckBox->setToolTip(QStringLiteral("stretch the pattern to a fixed width"));
  layout->addWidget(StaticWidthCheckBox);
  auto* widthRow = new QHBoxLayout;
  StaticWidthIntegerEdit = new QSpinBox(this);
  // The range comes before the value, because a spin box cuts values to its current range, which
  // is 0 to 99 at first.
  StaticWidthIntegerEdit->setRange(kStereoSliceMin, kStereoSliceMax);
  StaticWidthIntegerEdit->setValue(kStereoSliceDefault);
  StaticWidthIntegerEdit->setToolTip(QStringLiteral("width of one slice of the pattern"));
  widthRow->addSpacing(20);
  widthRow->addWidget(StaticWidthIntegerEdit);
  widthRow->addWidget(new QLabel(QStringLiteral("pixels"), this));
  widthRow->addStretch(1);
  layout->addLayout(widthRow);
  AddOkCancel(layout);
  AddStatusBar(layout);
  setMinimumWidth(232);

  connect(OpenButton, &QPushButton::clicked, this, &TStereoForm::Open1Click);
  connect(PasteButton, &QPushButton::clicked, this, &TStereoForm::Paste1Click);
  // No change handler: dragging recomputes only when the thumb is released.
  connect(StereoDepthNiceScrollBar, &TNiceScrollBar::Scroll, this, [this](int code) {
    if (IsFinishingScroll(code)) Calculate();
  });
  connect(StaticWidthCheckBox, &QCheckBox::toggled, this, [this](bool on) {
    StaticWidthIntegerEdit->setEnabled(on);
    Calculate();
  });
  // Typing and the arrows can report several values on the way to the wanted one, so a change is
  // only noted here. The computation waits for editingFinished, which comes with Enter or when the
  // field loses the focus.
  connect(StaticWidthIntegerEdit, &QSpinBox::valueChanged, this, [this] { widthModified_ = true; });
  connect(StaticWidthIntegerEdit, &QSpinBox::editingFinished, this, [this] {
    // editingFinished also comes when the user merely passes through the field; the result is then
    // still current.
    if (!widthModified_) return;
    widthModified_ = false;
    Calculate();
  });
}

// The computation is not timed (the last duration stays as it was) and
// shows no wait cursor: the slider recomputes only on release anyway.
void TStereoForm::Calculate() {
  if (!IsActiveTool()) return;
  // This run reads the current width, so a later editingFinished has nothing left to compute.
  widthModified_ = false;
  if (DepthMap.Width() < kStereoMinDepthWidth) {
    // The result of the last computation stays as it was.
    ShowMessage(QString::fromUtf8(kStereoTooSmall));
    return;
  }
  const TDIB& pattern = Source();
  const int step =
      StereoPatternStep(pattern.Width(), StaticWidthCheckBox->isChecked(), StaticWidthIntegerEdit->value());
  // The result is shown only when the computation reports success, but the progress is completed
  // either way.
  if (ComputeStereogram(DepthMap, pattern, StereoDepthNiceScrollBar->Position(), step, Result(),
                        [this](double f) { SetProgress(f); }))
    ShowResult();
  SetProgress(1);
}

void TStereoForm::showEvent(QShowEvent* e) {
  // Later showings keep the map in use, so an opened or pasted one outlives closing the window.
  if (!firstShown_) {
    DepthMap = BuiltinDepthMap();
    firstShown_ = true;
  }
  TSmartToolForm::showEvent(e);
}

void TStereoForm::Open1Click() {
  // Loaded into a local picture, so that DepthMap is untouched when nothing was opened.
  TDIB picture;
  if (!OpenPicture(picture)) return;
  DepthMap = GreyPicture(picture);
  DepthMapChanged();
}

void TStereoForm::Paste1Click() {
  TDIB picture;
  if (!PastePicture(picture)) return;
  DepthMap = GreyPicture(picture);
  DepthMapChanged();
}

void TStereoForm::DepthMapChanged() {
  // Comes first so that the new map is shown even when Calculate rejects it as too narrow.
  Frame()->SourceChanged();
  Calculate();
}
