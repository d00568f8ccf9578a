/*
 * Shows the source picture shifted by ShiftX and ShiftY pixels, so that its outer edges move into
 * view. Those two fields are the state that counts: a slider derives them from a percentage, a
 * drag in the main view adds to them, and both then render through ShowShifted, while Calculate
 * renders the same state as a timed preview. After a drag the sliders only approximate the shift
 * in whole percent. What activation changes in the main window, deactivation puts back.
 */
#include "tools/seamless/ScrollForm.h"

#include <QLabel>
#include <QVBoxLayout>
#include <string>

#include "shell/WallPaper.h"
#include "shell/widgets/NiceScrollBar.h"
#include "tools/seamless/shift.h"

TScrollForm::TScrollForm(TSmartToolFrame* frame, QWidget* parent)
    : TSmartToolForm(frame, toolShiftEdges, parent) {
  setWindowTitle(QStringLiteral("Shift edges"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  XNiceScrollBar = new TNiceScrollBar(this);
  XNiceScrollBar->Setup(QStringLiteral("Edge X position: <pos>%"), 0, 100, 1, 0,
                        QStringLiteral("shift left / right edge"));
  YNiceScrollBar = new TNiceScrollBar(this);
  YNiceScrollBar->Setup(QStringLiteral("Edge Y position: <pos>%"), 0, 100, 1, 0,
                        QStringLiteral("shift upper / lower edge"));
  layout->addWidget(XNiceScrollBar);
  layout->addWidget(YNiceScrollBar);
  AddOkCancel(layout);
  status_ = AddStatusBar(layout);
  setMinimumWidth(232);
  connect(XNiceScrollBar, &TNiceScrollBar::Change, this, &TScrollForm::XNiceScrollBarChange);
  connect(YNiceScrollBar, &TNiceScrollBar::Change, this, &TScrollForm::YNiceScrollBarChange);
}

QString TScrollForm::StatusText() const { return QStringLiteral("Edge: %1 / %2").arg(ShiftX).arg(ShiftY); }

void TScrollForm::ShowShifted() {
  status_->setText(StatusText());
  ShiftImage(Source(), ShiftX, ShiftY, Result());
  ShowResult();
}

void TScrollForm::Calculate() {
  if (!IsActiveTool()) return;
  TimedPreview([this] {
    status_->setText(StatusText());
    ShiftImage(Source(), ShiftX, ShiftY, Result());
    return !Result().Empty();
  });
}

// The slider moves show at once, without the live-preview limit: shifting
// costs little more than a copy.
void TScrollForm::XNiceScrollBarChange() {
  ShiftX = ShiftFromPercent(XNiceScrollBar->Position(), Result().Width());
  if (IsActiveTool()) ShowShifted();
}

void TScrollForm::YNiceScrollBarChange() {
  ShiftY = ShiftFromPercent(YNiceScrollBar->Position(), Result().Height());
  if (IsActiveTool()) ShowShifted();
}

void TScrollForm::ViewDrag(int& dx, int& dy) {
  const TDIB& s = Source();
  if (s.Empty()) return;
  ShiftX = WrapIndex(ShiftX + dx, s.Width());
  ShiftY = WrapIndex(ShiftY + dy, s.Height());
  // Set silently, because a Change here would run the slider handlers, which replace the dragged
  // shift by one derived from whole percents.
  XNiceScrollBar->SetPositionSilently(PercentFromShift(ShiftX, s.Width()));
  YNiceScrollBar->SetPositionSilently(PercentFromShift(ShiftY, s.Height()));
  ShowShifted();
  dx = dy = 0;  // the view itself does not pan
}

// A shift belongs to the picture it was made on, so a new source starts at zero; nothing is
// rendered here.
void TScrollForm::ToolSourceChanged() {
  ShiftX = ShiftY = 0;
  XNiceScrollBar->SetPositionSilently(0);
  YNiceScrollBar->SetPositionSilently(0);
  status_->setText(StatusText());
}

void TScrollForm::ToolActivated() {
  TMainForm* main = Main();
  if (TWallPaper* view = main->View()) {
    savedBorderLines_ = view->BorderLines();
    // Tells ToolDeactivated that there is a value to restore; without a view here it leaves the
    // border lines alone.
    borderLinesSaved_ = true;
    main->SetBorderLines(true);
  }
  // Only code 1 counts as a drag. The movement comes by reference, so the zeros ViewDrag stores
  // reach the caller.
  main->ViewScroll = [this](int& dx, int& dy, int code, int, int) {
    if (code == 1) ViewDrag(dx, dy);
  };
}

void TScrollForm::ToolDeactivated() {
  TMainForm* main = Main();
  if (borderLinesSaved_) main->SetBorderLines(savedBorderLines_);
  borderLinesSaved_ = false;
  // The callback captures this form, so it must not stay installed once the tool is inactive.
  main->ViewScroll = nullptr;
}

bool TScrollForm::RecipeStep(TToolStep& step) const {
  const TDIB& source = Source();
  step.Tool = "shift-edges";
  step.Options.clear();
  // A slider position travels as percent, so pictures of other sizes are
  // shifted alike; a shift dragged in the view travels in pixels.
  auto axis = [&](const TNiceScrollBar* bar, int shift, int n, const char* percent, const char* pixels) {
    // Percent is used only if the slider position reproduces the shift exactly. At a width of 1000
    // one percent is 10 pixels, so a drag to 3 falls between two positions and is written in
    // pixels, as is any shift without a source (n is 0).
    if (n > 0 && shift == ShiftFromPercent(bar->Position(), n))
      step.Options.push_back({percent, std::to_string(bar->Position())});
    else
      step.Options.push_back({pixels, std::to_string(shift)});
  };
  axis(XNiceScrollBar, ShiftX, source.Width(), "edge-x-position", "shift-x");
  axis(YNiceScrollBar, ShiftY, source.Height(), "edge-y-position", "shift-y");
  return true;
}
