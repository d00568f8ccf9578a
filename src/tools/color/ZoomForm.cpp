/*
 * Lets the user choose a target size and resampling type and previews the resized picture. The
 * pixel boxes hold the size that counts: a percent edit is converted to pixels first, and
 * Calculate writes the percentages back from them. Every handler ends in Calculate, which skips a
 * size and type it has already computed. Boxes are set from code with their signals blocked, so
 * that the four of them do not trigger one another.
 */
#include "tools/color/ZoomForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "tools/color/resize.h"

namespace {

// The link toggle's picture: two chain links, joined while checked.
QIcon ChainIcon() {
  // The icon carries both pictures, filed under Off and On, so the button swaps them by itself
  // when toggled.
  QIcon icon;
  for (bool on : {false, true}) {
    QPixmap pm(14, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.6));
    p.drawRoundedRect(QRectF(3, 2, 8, 10), 4, 4);
    p.drawRoundedRect(QRectF(3, 16, 8, 10), 4, 4);
    if (on) p.drawLine(QPointF(7, 8), QPointF(7, 20));
    icon.addPixmap(pm, QIcon::Normal, on ? QIcon::On : QIcon::Off);
  }
  return icon;
}

QSpinBox* NumberBox(QWidget* parent, int min, int max, const QString& suffix) {
  auto* box = new QSpinBox(parent);
  box->setRange(min, max);
  box->setSuffix(suffix);
  // With tracking on, each keystroke that gives a valid number emits valueChanged, so the preview
  // follows the typing.
  box->setKeyboardTracking(true);
  return box;
}

// Sets a box without running its change handler. The value is still clamped to the box's range, so
// the box may end up holding something other than what was passed.
void SetSilently(QSpinBox* box, int value) {
  const QSignalBlocker block(box);
  box->setValue(value);
}

}  // namespace

TZoomForm::TZoomForm(TSmartToolFrame* frame, QWidget* parent) : TSmartToolForm(frame, toolResize, parent) {
  setWindowTitle(QStringLiteral("Resize image"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->setSpacing(4);
  auto* grid = new QGridLayout;
  XPixelsIntegerEdit = NumberBox(this, 1, kZoomMaxPixels, {});
  YPixelsIntegerEdit = NumberBox(this, 1, kZoomMaxPixels, {});
  XPercentIntegerEdit = NumberBox(this, 10, 1000, QStringLiteral("%"));
  YPercentIntegerEdit = NumberBox(this, 10, 1000, QStringLiteral("%"));
  XPercentIntegerEdit->setValue(100);
  YPercentIntegerEdit->setValue(100);
  SizeConstraintCheckBox = new QToolButton(this);
  SizeConstraintCheckBox->setCheckable(true);
  SizeConstraintCheckBox->setChecked(true);
  SizeConstraintCheckBox->setIcon(ChainIcon());
  SizeConstraintCheckBox->setIconSize(QSize(14, 28));
  SizeConstraintCheckBox->setAutoRaise(true);
  SizeConstraintCheckBox->setToolTip(QStringLiteral("keep the aspect ratio"));
  grid->addWidget(new QLabel(QStringLiteral("Width"), this), 0, 0);
  grid->addWidget(XPixelsIntegerEdit, 0, 1);
  grid->addWidget(XPercentIntegerEdit, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Height"), this), 1, 0);
  grid->addWidget(YPixelsIntegerEdit, 1, 1);
  grid->addWidget(YPercentIntegerEdit, 1, 2);
  grid->addWidget(SizeConstraintCheckBox, 0, 3, 2, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  layout->addLayout(grid);

  auto* type = new QGroupBox(QStringLiteral("Type"), this);
  auto* typeLayout = new QVBoxLayout(type);
  typeLayout->setContentsMargins(6, 2, 6, 2);
  typeLayout->setSpacing(0);
  ZoomRadioGroup = new QButtonGroup(this);
  // The index serves as button id, as the type given to ResizeImage and as the index into kTypes
  // in RecipeStep, so these orders must stay in step.
  const char* types[] = {"Interpolation (normal)", "Interpolation (wrap around)", "Blocks"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(types[i]), type);
    ZoomRadioGroup->addButton(b, i);
    typeLayout->addWidget(b);
  }
  ZoomRadioGroup->button(ztNormal)->setChecked(true);
  layout->addWidget(type);
  AddOkCancel(layout);
  status_ = AddStatusBar(layout);
  // Wide enough for the caption in the title bar as well.
  setMinimumWidth(272);

  // Connected only after the boxes have their first values and status_ exists, so building the
  // form starts no computation. The pixel boxes also report editingFinished; if the size is
  // unchanged by then, Calculate returns early.
  connect(XPixelsIntegerEdit, &QSpinBox::valueChanged, this, &TZoomForm::XPixelsIntegerEditChange);
  connect(XPixelsIntegerEdit, &QSpinBox::editingFinished, this, &TZoomForm::XPixelsIntegerEditChange);
  connect(YPixelsIntegerEdit, &QSpinBox::valueChanged, this, &TZoomForm::YPixelsIntegerEditChange);
  connect(YPixelsIntegerEdit, &QSpinBox::editingFinished, this, &TZoomForm::YPixelsIntegerEditChange);
  connect(XPercentIntegerEdit, &QSpinBox::valueChanged, this, &TZoomForm::XPercentIntegerEditChange);
  connect(YPercentIntegerEdit, &QSpinBox::valueChanged, this, &TZoomForm::YPercentIntegerEditChange);
  connect(SizeConstraintCheckBox, &QToolButton::clicked, this, &TZoomForm::LockXYCheckBoxClick);
  connect(ZoomRadioGroup, &QButtonGroup::idClicked, this, &TZoomForm::ZoomRadioGroupClick);
}

// At least 1 even for an empty source, because both sizes are used as divisors.
int TZoomForm::SourceWidth() const { return std::max(1, Source().Width()); }
int TZoomForm::SourceHeight() const { return std::max(1, Source().Height()); }
// checkedId is -1 when no button is checked; the result is never negative, which keeps -1 free as
// the "none" mark in lastType_.
int TZoomForm::ZoomType() const { return std::max(0, ZoomRadioGroup->checkedId()); }

// Fits the boxes to a new source while keeping the percentages: 50% on a picture 333 wide gives
// 333 * 50 / 100 = 166 pixels, truncated. The ranges come first because setValue clamps to them,
// and signals are blocked because setRange can itself change a value.
void TZoomForm::SetLimits() {
  const int w = SourceWidth(), h = SourceHeight();
  const TZoomLimits lx = ZoomLimits(w), ly = ZoomLimits(h);
  const QSignalBlocker b1(XPixelsIntegerEdit), b2(YPixelsIntegerEdit), b3(XPercentIntegerEdit),
      b4(YPercentIntegerEdit);
  XPixelsIntegerEdit->setRange(lx.MinPixels, lx.MaxPixels);
  YPixelsIntegerEdit->setRange(ly.MinPixels, ly.MaxPixels);
  XPercentIntegerEdit->setRange(lx.MinPercent, lx.MaxPercent);
  YPercentIntegerEdit->setRange(ly.MinPercent, ly.MaxPercent);
  XPixelsIntegerEdit->setValue(int(int64_t(XPercentIntegerEdit->value()) * w / 100));
  YPixelsIntegerEdit->setValue(int(int64_t(YPercentIntegerEdit->value()) * h / 100));
}

// A new source (another picture, an undo, a Repeat) is always computed anew.
void TZoomForm::ToolSourceChanged() {
  lastType_ = -1;
  SetLimits();
  status_->setText(QStringLiteral("Source: %1 x %2").arg(Source().Width()).arg(Source().Height()));
}

// Returns to the original size without computing anything. Unlike SetLimits it discards the
// percentages in use.
void TZoomForm::FormShow() {
  SetSilently(XPercentIntegerEdit, 100);
  SetSilently(YPercentIntegerEdit, 100);
  SetSilently(XPixelsIntegerEdit, Source().Width());
  SetSilently(YPixelsIntegerEdit, Source().Height());
}

void TZoomForm::ToolActivated() {
  // No real type equals -1, so the next Calculate cannot take its early return.
  lastType_ = -1;
  FormShow();
}

void TZoomForm::Calculate() {
  if (!IsActiveTool()) return;
  const TDIB& source = Source();
  if (source.Empty()) return;
  status_->setText(QStringLiteral("Source: %1 x %2").arg(source.Width()).arg(source.Height()));
  const int w = XPixelsIntegerEdit->value(), h = YPixelsIntegerEdit->value(), type = ZoomType();
  // Leaves before touching the percent boxes or the preview when nothing has changed since the
  // last computation.
  if (w == lastWidth_ && h == lastHeight_ && type == lastType_) return;
  // Width 150 from a source 200 wide shows as 75%. The product is formed in 64 bits so that large
  // sizes cannot overflow.
  SetSilently(XPercentIntegerEdit, int(RoundDiv(int64_t(w) * 100, SourceWidth())));
  SetSilently(YPercentIntegerEdit, int(RoundDiv(int64_t(h) * 100, SourceHeight())));
  const bool hourglass = type != ztBlocks;
  TimedPreview([&] {
    if (hourglass) QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors stack in Qt, so each one set must be taken off again, also when ResizeImage
    // throws; the exception is then passed on.
    try {
      ResizeImage(source, w, h, type, Result(), [this](double f) { SetProgress(f); });
    } catch (...) {
      if (hourglass) QApplication::restoreOverrideCursor();
      throw;
    }
    if (hourglass) QApplication::restoreOverrideCursor();
    return true;
  });
  // Recorded only after the preview: if an exception leaves TimedPreview, the same size is not
  // mistaken for one already done.
  lastWidth_ = w, lastHeight_ = h, lastType_ = type;
}

// While linked, the height follows the width: 200 from a 400 x 300 source gives 150. It has to be
// set silently, or the height's handler would derive the width again from the rounded value. With
// a 1000 x 10 source, width 333 gives height 3, which would turn the width into 300.
void TZoomForm::XPixelsIntegerEditChange() {
  if (SizeConstraintCheckBox->isChecked())
    SetSilently(YPixelsIntegerEdit,
                int(RoundDiv(int64_t(XPixelsIntegerEdit->value()) * SourceHeight(), SourceWidth())));
  Calculate();
}

void TZoomForm::YPixelsIntegerEditChange() {
  if (SizeConstraintCheckBox->isChecked())
    SetSilently(XPixelsIntegerEdit,
                int(RoundDiv(int64_t(YPixelsIntegerEdit->value()) * SourceWidth(), SourceHeight())));
  Calculate();
}

void TZoomForm::XPercentIntegerEditChange() {
  const int percent = XPercentIntegerEdit->value();
  // Whole percents are coarser than pixels, so a percentage that the present width already rounds
  // to changes nothing. At 333 of 1000 pixels, 33% keeps 333 instead of moving it to 330.
  if (RoundDiv(int64_t(XPixelsIntegerEdit->value()) * 100, SourceWidth()) == percent) return;
  SetSilently(XPixelsIntegerEdit, int(RoundDiv(int64_t(percent) * SourceWidth(), 100)));
  // Called directly, since the silent set above emitted no signal; it adjusts the linked height
  // and computes.
  XPixelsIntegerEditChange();
}

void TZoomForm::YPercentIntegerEditChange() {
  const int percent = YPercentIntegerEdit->value();
  if (RoundDiv(int64_t(YPixelsIntegerEdit->value()) * 100, SourceHeight()) == percent) return;
  SetSilently(YPixelsIntegerEdit, int(RoundDiv(int64_t(percent) * SourceHeight(), 100)));
  YPixelsIntegerEditChange();
}

// Closing the link keeps the height and derives the width: with a 400 x 300 source and height 150,
// the width becomes 200. Opening it leaves both sizes alone.
void TZoomForm::LockXYCheckBoxClick() {
  if (!SizeConstraintCheckBox->isChecked()) return;
  SetSilently(XPixelsIntegerEdit,
              int(RoundDiv(int64_t(YPixelsIntegerEdit->value()) * SourceWidth(), SourceHeight())));
  Calculate();
}

void TZoomForm::ZoomRadioGroupClick() { Calculate(); }

// Describes the current settings as text options, with the size in pixels and not in percent. A
// linked 200 x 150 in the first type yields width 200, keep-aspect 1 and type normal.
bool TZoomForm::RecipeStep(TToolStep& step) const {
  static const char* const kTypes[] = {"normal", "wrap-around", "blocks"};
  step.Tool = "resize";
  step.Options = {{"width", std::to_string(XPixelsIntegerEdit->value())}};
  // Linked, the height follows the width on every picture of a batch, as
  // it does here.
  if (SizeConstraintCheckBox->isChecked())
    step.Options.push_back({"keep-aspect", "1"});
  else
    step.Options.insert(step.Options.end(), {{"height", std::to_string(YPixelsIntegerEdit->value())}, {"keep-aspect", "0"}});
  step.Options.push_back({"type", kTypes[std::clamp(ZoomType(), 0, 2)]});
  return true;
}
