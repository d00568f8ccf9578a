/*
 * Adds copies of a second picture to the source picture. The picture comes in through SetAddImage;
 * after that the sliders, colour, sort buttons, Randomize and drags in the view all lead to
 * Calculate, which passes Params to ComputeAddImage and shows the result. State runs in a circle:
 * placements_ from the last computation tells ViewDrag which copy was hit, and the drag changes
 * positions_ or offset_, which Params feeds into the next computation. View drags reach the form
 * only between ToolActivated and ToolDeactivated.
 */
#include "tools/color/AddForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/fixed.h"
#include "shell/SourceForm.h"
#include "shell/WallPaper.h"
#include "shell/widgets/ColorChoice.h"
#include "shell/widgets/NiceScrollBar.h"

TAddForm::TAddForm(TSmartToolFrame* frame, QWidget* parent)
    : TSmartToolForm(frame, toolAddImage, parent), random_(std::random_device{}()) {
  setWindowTitle(QStringLiteral("Add image"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->setSpacing(3);
  auto* files = new QHBoxLayout;
  OpenButton = new QPushButton(QStringLiteral("Open file"), this);
  PasteButton = new QPushButton(QStringLiteral("Paste image"), this);
  files->addWidget(OpenButton);
  files->addWidget(PasteButton);
  layout->addLayout(files);

  auto slider = [this, layout](const char* caption, int max, int def, const char* hint) {
    auto* s = new TNiceScrollBar(this);
    s->Setup(QString::fromUtf8(caption), 0, max, 1, def, QString::fromUtf8(hint));
    layout->addWidget(s);
    return s;
  };
  CopiesNiceScrollBar = slider("Number: <pos>", kAddCopies, 1, "change number of images to add");
  InvColorChoice = new TColorChoice(QStringLiteral("Transparency"), this);
  InvColorChoice->setToolTip(QStringLiteral("select a transparent color"));
  layout->addWidget(InvColorChoice);
  ToleranceNiceScrollBar = slider("Tolerance: <pos>", 100, 20, "choose tolerance for transparent colors");
  FuzzinessNiceScrollBar =
      slider("Fuzziness: <pos>", 100, 20, "choose tolerance for helf-transparent colors");

  auto* sortRow = new QHBoxLayout;
  auto sortButton = [this, sortRow](Qt::ArrowType arrow, const char* hint) {
    auto* b = new QToolButton(this);
    b->setArrowType(arrow);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setToolTip(QString::fromUtf8(hint));
    sortRow->addWidget(b);
    // Uses clicked, not toggled: SortSpeedButtonClick releases the other buttons with setChecked,
    // which emits toggled but not clicked, so one click recomputes once. For the same reason the
    // setChecked below starts no computation.
    connect(b, &QToolButton::clicked, this, [this, b] { SortSpeedButtonClick(b); });
    return b;
  };
  UpSpeedButton = sortButton(Qt::UpArrow, "sort images (upper side visible)");
  DownSpeedButton = sortButton(Qt::DownArrow, "sort images (lower side visible)");
  LeftSpeedButton = sortButton(Qt::LeftArrow, "sort images (left side visible)");
  RightSpeedButton = sortButton(Qt::RightArrow, "sort images (right side visible)");
  UpSpeedButton->setChecked(true);
  sortRow->addStretch(1);
  DiceNiceButton = new QPushButton(QStringLiteral("Randomize"), this);
  DiceNiceButton->setToolTip(QStringLiteral("Randomize"));
  sortRow->addWidget(DiceNiceButton);
  layout->addLayout(sortRow);
  AddOkCancel(layout);
  status_ = AddStatusBar(layout);
  setMinimumWidth(232);

  connect(OpenButton, &QPushButton::clicked, this, &TAddForm::Open1Click);
  TrackPasteButton(PasteButton);
  connect(PasteButton, &QPushButton::clicked, this, &TAddForm::Paste1Click);
  connect(DiceNiceButton, &QPushButton::clicked, this, &TAddForm::RandomizeBitBtnClick);
  for (TNiceScrollBar* s : {CopiesNiceScrollBar, ToleranceNiceScrollBar, FuzzinessNiceScrollBar})
    connect(s, &TNiceScrollBar::Change, this, &TAddForm::Calculate);
  connect(InvColorChoice, &TColorChoice::Change, this, &TAddForm::Calculate);
}

TAddImageParams TAddForm::Params() const {
  TAddImageParams p;
  p.Number = CopiesNiceScrollBar->Position();
  p.KeyColor = InvColorChoice->Color();
  p.Tolerance = ToleranceNiceScrollBar->Position();
  p.Fuzziness = FuzzinessNiceScrollBar->Position();
  // With no button down the order is TAddSort::None, a state the user reaches by clicking the
  // pressed button again.
  p.Sort = UpSpeedButton->isChecked()      ? TAddSort::Up
           : DownSpeedButton->isChecked()  ? TAddSort::Down
           : LeftSpeedButton->isChecked()  ? TAddSort::Left
           : RightSpeedButton->isChecked() ? TAddSort::Right
                                           : TAddSort::None;
  // Positions and offset have no control of their own; they live in the form and change by
  // dragging, by Randomize or with a new picture.
  p.Positions = positions_;
  p.Offset = offset_;
  return p;
}

// Every change recomputes at once: drawing at most 80 keyed copies costs
// little next to the copy of the picture.
void TAddForm::Calculate() {
  // Controls and SetAddImage can call this while another tool is active; the result is then left
  // alone.
  if (!IsActiveTool()) return;
  ComputeAddImage(Source(), addImage_, Params(), Result(), &placements_,
                  [this](double f) { SetProgress(f); });
  ShowResult();
  const TDIB& r = Result();
  ShowStatus(0, QStringLiteral("%1 x %2").arg(r.Width()).arg(r.Height()));
}

void TAddForm::SortSpeedButtonClick(QToolButton* clicked) {
  // One group: at most one button down; clicking the one down releases it.
  for (QToolButton* b : {UpSpeedButton, DownSpeedButton, LeftSpeedButton, RightSpeedButton})
    if (b != clicked) b->setChecked(false);
  Calculate();
}

// Takes over a new picture to add and starts again with a single copy. An empty picture is
// ignored, so the former one stays in use.
void TAddForm::SetAddImage(const TDIB& picture) {
  if (picture.Empty()) return;
  addImage_ = picture;
  if (addImage_.BitCount() != 24) addImage_.SetBitCount(24);
  {
    // A Change from SetColor would otherwise run Calculate at once, with the new picture but the
    // old positions and count.
    QSignalBlocker block(InvColorChoice);
    InvColorChoice->SetColor(addImage_.GetPixel(0, addImage_.Height() - 1));
  }
  TAddImageParams p;
  RandomizeAddPositions(p, Source().Width(), Source().Height(), random_);
  positions_ = p.Positions;
  // The first copy starts at the origin instead of a random place; an offset_ left from earlier
  // drags still applies to it.
  positions_[0] = {0, 0};
  // Set silently so that the Calculate at the end is the one that recomputes, after all values are
  // in place.
  CopiesNiceScrollBar->SetPositionSilently(1);
  status_->setText(QStringLiteral("Size: %1 x %2").arg(addImage_.Width()).arg(addImage_.Height()));
  Frame()->SourceChanged();
  Calculate();
}

void TAddForm::Open1Click() {
  TDIB picture;
  if (OpenPicture(picture)) SetAddImage(picture);
}

void TAddForm::Paste1Click() {
  TDIB picture;
  if (PastePicture(picture)) SetAddImage(picture);
}

void TAddForm::RandomizeBitBtnClick() {
  // Only the positions are taken back from p, so the count, the colour settings and offset_
  // survive a new roll.
  TAddImageParams p = Params();
  RandomizeAddPositions(p, Source().Width(), Source().Height(), random_);
  positions_ = p.Positions;
  Calculate();
}

QString TAddForm::StatusText() const { return status_->text(); }

// Shows the first and last pixel the selected copy covers, both wrapped into the source. In a
// source 100 wide, a copy 30 wide at x 90 reads 90 to 19, so the second number can be the smaller
// one. Copies are numbered from 1 here, while selected_ counts from 0.
void TAddForm::ShowPosition() {
  const TDIB& s = Source();
  if (selected_ < 0 || s.Empty()) return;
  const int w = s.Width(), h = s.Height();
  const TPoint at = positions_[size_t(selected_)];
  const int x0 = WrapIndex(at.X + offset_.X, w), y0 = WrapIndex(at.Y + offset_.Y, h);
  const int x1 = WrapIndex(x0 + addImage_.Width() - 1, w), y1 = WrapIndex(y0 + addImage_.Height() - 1, h);
  status_->setText(QStringLiteral("Position #%1: (%2 / %3) - (%4 / %5)")
                       .arg(selected_ + 1)
                       .arg(x0)
                       .arg(y0)
                       .arg(x1)
                       .arg(y1));
}

// Code 0 starts a drag and picks the copy under the pointer, code 1 moves it, and other codes put
// the picture's size back in the status line. When the press hits no copy, selected_ is negative
// and the drag shifts all copies together through offset_.
void TAddForm::ViewDrag(int& dx, int& dy, int code, int px, int py) {
  const TDIB& s = Source();
  if (s.Empty()) return;
  const int w = s.Width(), h = s.Height();
  if (code == 0) {
    selected_ = AddCopyAt(placements_, addImage_.Width(), addImage_.Height(), px, py);
    ShowPosition();
  } else if (code == 1) {
    TPoint& moved = selected_ < 0 ? offset_ : positions_[size_t(selected_)];
    // The deltas are subtracted, so a negative dx moves a copy to the right: in a source 100 wide,
    // X 98 with dx -5 becomes 103 and wraps to 3. The new place must be stored before Calculate,
    // which reads it through Params.
    moved = {WrapIndex(moved.X - dx, w), WrapIndex(moved.Y - dy, h)};
    ShowPosition();
    Calculate();
    dx = dy = 0;  // the copies move, the view does not pan
    if (TWallPaper* view = Main()->View()) view->update();
  } else {
    status_->setText(QStringLiteral("Size: %1 x %2").arg(addImage_.Width()).arg(addImage_.Height()));
  }
}

// Picking the key colour from the add image in the Image window; a drag
// leaving the picture keeps picking along its edge.
void TAddForm::SourcePointer(int code, QPoint p, QRect r) {
  if (code == 2 || addImage_.Empty() || r.isEmpty()) return;
  const int px = std::clamp(p.x(), r.left(), r.right()), py = std::clamp(p.y(), r.top(), r.bottom());
  // Scales the pointer's place in r to a pixel of the picture. The clamp above keeps the distance
  // below r's width, so the index stays inside: with r 200 wide and a picture 50 wide, distance
  // 199 gives 49. The product is taken in 64 bits so that it cannot overflow an int.
  const int u = int(int64_t(px - r.left()) * addImage_.Width() / r.width());
  const int v = int(int64_t(py - r.top()) * addImage_.Height() / r.height());
  // Signals are not blocked here, unlike in SetAddImage, so a Change from the new colour
  // recomputes the result.
  InvColorChoice->SetColor(addImage_.GetPixel(u, v));
}

void TAddForm::ToolActivated() {
  Main()->ViewScroll = [this](int& dx, int& dy, int code, int px, int py) { ViewDrag(dx, dy, code, px, py); };
}

// The hook captures this form, so it must be cleared here or view drags would go on moving copies
// for an inactive tool.
void TAddForm::ToolDeactivated() { Main()->ViewScroll = nullptr; }
