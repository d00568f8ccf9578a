/*
 * Lays a second picture, opened or pasted, over the source with a blend mode, a transparence and a
 * repeat count in each direction. Both ways of loading end in SetMergeImage, which stores the
 * picture and starts the computation; until then Calculate shows the source unchanged. Control
 * changes lead back to Calculate, which reads the controls through Params. The link button keeps
 * the two repeat counts equal.
 */
#include "tools/color/MergeForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/widgets/NiceScrollBar.h"

namespace {

// The link toggle's picture: two chain links, apart when unlinked.
QIcon ChainIcon() {
  // The gap is split between the two links. Linked, they span 2 to 15 and 13 to 26 and so overlap
  // by 2 pixels; unlinked, with gap 4, they span 2 to 13 and 15 to 26 and stand 2 apart.
  auto draw = [](bool linked) {
    QPixmap pm(16, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    const int gap = linked ? 0 : 4;
    p.drawRoundedRect(QRectF(4, 2, 8, 13 - gap / 2), 4, 4);
    p.drawRoundedRect(QRectF(4, 13 + gap / 2, 8, 13 - gap / 2), 4, 4);
    return pm;
  };
  QIcon icon;
  // Qt picks the On pixmap while the checkable button is checked, so the button needs no code to
  // swap pictures.
  icon.addPixmap(draw(true), QIcon::Normal, QIcon::On);
  icon.addPixmap(draw(false), QIcon::Normal, QIcon::Off);
  return icon;
}

}  // namespace

TMergeForm::TMergeForm(TSmartToolFrame* frame, QWidget* parent) : TSmartToolForm(frame, toolMerge, parent) {
  setWindowTitle(QStringLiteral("Merge image"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(3);
  auto* files = new QHBoxLayout;
  OpenButton = new QPushButton(QStringLiteral("Open file"), this);
  PasteButton = new QPushButton(QStringLiteral("Paste image"), this);
  files->addWidget(OpenButton);
  files->addWidget(PasteButton);
  layout->addLayout(files);
  ModeComboBox = new QComboBox(this);
  for (const char* name : BlendModeNames) ModeComboBox->addItem(QString::fromUtf8(name));
  // The starting mode comes from a default MergeParams, so the default is kept in one place. It is
  // set before the signal is connected and thus starts no computation.
  ModeComboBox->setCurrentIndex(MergeParams().Mode);
  ModeComboBox->setMaxVisibleItems(kBlendModeCount);
  layout->addWidget(ModeComboBox);
  TransNiceScrollBar = new TNiceScrollBar(this);
  TransNiceScrollBar->Setup(QStringLiteral("Transparence: <pos>%"), 0, 100, 1, 0);
  layout->addWidget(TransNiceScrollBar);
  auto* repeats = new QGridLayout;
  XRepeatNiceScrollBar = new TNiceScrollBar(this);
  XRepeatNiceScrollBar->Setup(QStringLiteral("Iterations horiz. <pos>"), 1, 20, 1, 1,
                              QStringLiteral("number of horizontal iterations"));
  YRepeatNiceScrollBar = new TNiceScrollBar(this);
  YRepeatNiceScrollBar->Setup(QStringLiteral("Iterations vert. <pos>"), 1, 20, 1, 1,
                              QStringLiteral("number of vertical iterations"));
  IterationsConstraintCheckBox = new QToolButton(this);
  IterationsConstraintCheckBox->setCheckable(true);
  // Both counts start at 1, so the link already holds when the window opens.
  IterationsConstraintCheckBox->setChecked(true);
  IterationsConstraintCheckBox->setAutoRaise(true);
  IterationsConstraintCheckBox->setIcon(ChainIcon());
  IterationsConstraintCheckBox->setIconSize(QSize(16, 28));
  IterationsConstraintCheckBox->setToolTip(QStringLiteral("link the horizontal and vertical iterations"));
  repeats->addWidget(XRepeatNiceScrollBar, 0, 0);
  repeats->addWidget(YRepeatNiceScrollBar, 1, 0);
  repeats->addWidget(IterationsConstraintCheckBox, 0, 1, 2, 1, Qt::AlignVCenter);
  layout->addLayout(repeats);
  AddOkCancel(layout);
  setMinimumWidth(232);

  connect(OpenButton, &QPushButton::clicked, this, &TMergeForm::Open1Click);
  TrackPasteButton(PasteButton);
  connect(PasteButton, &QPushButton::clicked, this, &TMergeForm::Paste1Click);
  connect(ModeComboBox, &QComboBox::currentIndexChanged, this, &TMergeForm::Calculate);
  connect(TransNiceScrollBar, &TNiceScrollBar::Change, this, [this] { ChangeRefresh(); });
  // The flag says which slider was moved, since the linked partner has to follow that one.
  connect(XRepeatNiceScrollBar, &TNiceScrollBar::Change, this, [this] { RepeatNiceScrollBarChange(true); });
  connect(YRepeatNiceScrollBar, &TNiceScrollBar::Change, this, [this] { RepeatNiceScrollBarChange(false); });
  for (TNiceScrollBar* s : {TransNiceScrollBar, XRepeatNiceScrollBar, YRepeatNiceScrollBar})
    connect(s, &TNiceScrollBar::Scroll, this, [this](int code) { ScrollRefresh(code); });
  connect(IterationsConstraintCheckBox, &QToolButton::clicked, this,
          &TMergeForm::IterationsConstraintCheckBoxClick);
}

MergeParams TMergeForm::Params() const {
  MergeParams p;
  p.Mode = ModeComboBox->currentIndex();
  p.Transparence = TransNiceScrollBar->Position();
  p.XRepeat = XRepeatNiceScrollBar->Position();
  p.YRepeat = YRepeatNiceScrollBar->Position();
  return p;
}

void TMergeForm::Calculate() {
  if (!IsActiveTool()) return;
  // Without a merge picture the result is a plain copy of the source, so an earlier preview does
  // not stay behind.
  if (nothingLoaded_ || merge_.Empty()) {
    Result() = Source();
    ShowResult();
    return;
  }
  TimedPreview([this] {
    SetProgress(0);
    ComputeMerge(Source(), merge_, Params(), Result(), [this](double f) { SetProgress(f); });
    SetProgress(1);
    return true;
  });
}

// An empty picture is ignored and the former merge picture stays. The bit count is changed on the
// member, as the parameter is const. The flag must be cleared before Calculate runs, or Calculate
// would still take its copy-the-source branch.
void TMergeForm::SetMergeImage(const TDIB& picture) {
  if (picture.Empty()) return;
  merge_ = picture;
  if (merge_.BitCount() != 24) merge_.SetBitCount(24);
  nothingLoaded_ = false;
  Frame()->SourceChanged();
  Calculate();
}

void TMergeForm::Open1Click() {
  TDIB picture;
  if (OpenPicture(picture)) SetMergeImage(picture);
}

void TMergeForm::Paste1Click() {
  TDIB picture;
  if (PastePicture(picture)) SetMergeImage(picture);
}

// While linked, the slider that was moved wins: going from 3 to 4 horizontally sets the vertical
// count to 4 as well. The partner is set silently, and the one ChangeRefresh at the end serves
// both sliders.
void TMergeForm::RepeatNiceScrollBarChange(bool horizontal) {
  if (IterationsConstraintCheckBox->isChecked()) {
    if (horizontal)
      YRepeatNiceScrollBar->SetPositionSilently(XRepeatNiceScrollBar->Position());
    else
      XRepeatNiceScrollBar->SetPositionSilently(YRepeatNiceScrollBar->Position());
  }
  ChangeRefresh();
}

// Linking makes the vertical count follow the horizontal one; the preview
// follows too, so what OK commits is what the sliders show.
void TMergeForm::IterationsConstraintCheckBoxClick() {
  // Unlinking alters no count, so there is nothing to recompute.
  if (!IterationsConstraintCheckBox->isChecked()) return;
  // Equal counts also need no new preview; with 5 horizontal and 2 vertical, the vertical one
  // becomes 5.
  if (YRepeatNiceScrollBar->Position() == XRepeatNiceScrollBar->Position()) return;
  YRepeatNiceScrollBar->SetPositionSilently(XRepeatNiceScrollBar->Position());
  ChoiceRefresh();
}
