/*
 * Turns a TDIB into a QImage thumbnail, fits it into a tool window and passes left-button drags on
 * it to the active tool. TSourceForm converts the picture and hands it to TSourceImage, which
 * keeps the full-size image plus a scaled copy rebuilt on demand when painting. ImageRect alone
 * decides where the picture lies; painting, the overlay and the pointer calls share it, so a tool
 * can relate a position to the picture. Button clicks go to the main window or the tool frame,
 * while ShowUndoCounts and SetRepeatEnabled set the buttons' state.
 */
#include "shell/SourceForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "shell/MainForm.h"
#include "shell/SmartToolForm.h"
#include "shell/widgets/WindowKinds.h"
#include "shell/widgets/WindowPlacement.h"

namespace {

QImage ToQImage(const TDIB& source, const TRect* crop) {
  if (source.Empty()) return {};
  // Tools may show pictures of other depths (the stereogram's grey map).
  TDIB picture(source);
  if (picture.BitCount() != 24) picture.SetBitCount(24);
  TRect r = crop ? *crop : Rect(0, 0, picture.Width(), picture.Height());
  // The crop is cut to the picture so that the row copy stays inside its pixels: left -5 and right
  // 50 on a picture 40 wide become 0 and 40. A crop wholly outside ends up empty and gives a null
  // image.
  r.Left = std::max(r.Left, 0), r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, picture.Width()), r.Bottom = std::min(r.Bottom, picture.Height());
  if (r.IsEmpty()) return {};
  QImage img(r.Width(), r.Height(), QImage::Format_RGB888);
  for (int y = 0; y < r.Height(); ++y) {
    // Three bytes per pixel on both sides, but the TDIB stores blue first and Format_RGB888 red
    // first, so the copy swaps bytes 0 and 2. Both row pointers are fetched anew for each line
    // because rows may be padded.
    const uint8_t* s = picture.ConstScanLine(r.Top + y) + 3 * r.Left;
    uint8_t* d = img.scanLine(y);
    for (int x = 0; x < r.Width(); ++x)
      d[3 * x] = s[3 * x + 2], d[3 * x + 1] = s[3 * x + 1], d[3 * x + 2] = s[3 * x];
  }
  return img;
}

}  // namespace

// ---------------------------------------------------------------- TSourceImage

TSourceImage::TSourceImage(TSmartToolFrame* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  setToolTip(QStringLiteral("current source image"));
  setMinimumSize(16, 16);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TSourceImage::SetPicture(const QImage& picture) {
  picture_ = picture;
  scaled_ = QImage();
  update();
}

QRect TSourceImage::ImageRect() const {
  if (picture_.isNull()) return {};
  // In a 104 x 54 widget 100 x 50 remain inside the margin; a 200 x 200 picture becomes 50 x 50
  // and is centred at x = 2 + (100 - 50) / 2 = 27, y = 2.
  const int w = std::max(width() - 4, 1), h = std::max(height() - 4, 1);
  QSize s = picture_.size().scaled(w, h, Qt::KeepAspectRatio);
  // A very flat picture can round down to nothing: 1000 x 1 fitted into 100 x 50 gets height 0,
  // which is raised to 1 here.
  s = s.expandedTo(QSize(1, 1));
  return QRect(2 + (w - s.width()) / 2, 2 + (h - s.height()) / 2, s.width(), s.height());
}

void TSourceImage::resizeEvent(QResizeEvent*) { scaled_ = QImage(); }

void TSourceImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = ImageRect();
  if (r.isEmpty()) return;
  // SetPicture and resizeEvent drop the scaled copy; its size is then 0 x 0 and differs from r, so
  // the smooth scaling runs once and later repaints reuse it.
  if (scaled_.size() != r.size())
    scaled_ = picture_.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  p.drawImage(r.topLeft(), scaled_);
  if (Overlay) Overlay(p, r);
}

void TSourceImage::mousePressEvent(QMouseEvent* e) {
  TSmartToolForm* tool = frame_->Active();
  if (!tool || e->button() != Qt::LeftButton) return;
  dragging_ = true;
  tool->SourcePointer(0, e->position().toPoint(), ImageRect());
}

void TSourceImage::mouseMoveEvent(QMouseEvent* e) {
  TSmartToolForm* tool = frame_->Active();
  // Only a drag that began with a press on this widget is reported. The position may lie outside
  // ImageRect, since Qt keeps sending moves to the pressed widget.
  if (!tool || !dragging_ || !(e->buttons() & Qt::LeftButton)) return;
  tool->SourcePointer(1, e->position().toPoint(), ImageRect());
}

void TSourceImage::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !dragging_) return;
  // Cleared before asking for the tool, so the drag ends even when no tool is active any more.
  dragging_ = false;
  if (TSmartToolForm* tool = frame_->Active()) tool->SourcePointer(2, e->position().toPoint(), ImageRect());
}

// ---------------------------------------------------------------- TSourceForm

TSourceForm::TSourceForm(TSmartToolFrame* frame, QWidget* parent)
    : QWidget(parent, kToolWindowFlags), frame_(frame) {
  setWindowTitle(QStringLiteral("Image"));
  setAttribute(Qt::WA_AlwaysShowToolTips);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  image_ = new TSourceImage(frame, this);
  layout->addWidget(image_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(4, 0, 4, 0);
  undo_ = new QPushButton(QStringLiteral("Undo"), this);
  redo_ = new QPushButton(QStringLiteral("Redo"), this);
  repeat_ = new QPushButton(QStringLiteral("Repeat"), this);
  for (QPushButton* b : {undo_, redo_, repeat_}) {
    b->setMinimumSize(64, 19);
    b->setEnabled(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  auto* bar = new QStatusBar(this);
  bar->setSizeGripEnabled(false);
  status_ = new QLabel(bar);
  status_->setMinimumWidth(50);
  bar->addWidget(status_);
  layout->addWidget(bar);
  resize(232, 189);
  if (TMainForm* main = frame->Main()) {
    connect(undo_, &QPushButton::clicked, main, &TMainForm::UndoCommand);
    connect(redo_, &QPushButton::clicked, main, &TMainForm::RedoCommand);
    // Left of the main window, at its top.
    move(main->x() - OuterFrame(this).width(), main->y());
  }
  connect(repeat_, &QPushButton::clicked, this, [this] { frame_->Repeat(); });
}

void TSourceForm::SetPicture(const TDIB& picture) {
  image_->SetPicture(ToQImage(picture, nullptr));
  ShowStatus(frame_->Main());
}

void TSourceForm::SetPicture(const TDIB& picture, const TRect& crop) {
  image_->SetPicture(ToQImage(picture, &crop));
  ShowStatus(frame_->Main());
}

void TSourceForm::ShowStatus(TMainForm* main) {
  // The size comes from the main window's source image, not from the picture handed to SetPicture,
  // so a cropped thumbnail still shows the full source's size. Without a main window the text is
  // empty.
  const TDIB& s = main ? main->SourceImage() : TDIB();
  status_->setText(s.Empty() ? QString() : QStringLiteral("%1 x %2").arg(s.Width()).arg(s.Height()));
}

QString TSourceForm::StatusText() const { return status_->text(); }

void TSourceForm::SetRepeatEnabled(bool on) { repeat_->setEnabled(on); }

// The circle cursor of colour picking, drawn here instead of loaded.
static QCursor CircleCursor() {
  QPixmap pix(21, 21);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  // A wide white ring under a thin black one keeps the circle visible on dark and light pictures
  // alike.
  p.setPen(QPen(Qt::white, 3));
  p.drawEllipse(QPointF(10, 10), 7, 7);
  p.setPen(QPen(Qt::black, 1));
  p.drawEllipse(QPointF(10, 10), 7, 7);
  p.end();
  return QCursor(pix, 10, 10);
}

void TSourceForm::SetPickCursor(bool on) {
  if (on)
    image_->setCursor(CircleCursor());
  else
    image_->unsetCursor();
}

void TSourceForm::ShowUndoCounts(int undoCount, int redoCount) {
  undo_->setEnabled(undoCount > 0);
  redo_->setEnabled(redoCount > 0);
  undo_->setText(undoCount > 0 ? QStringLiteral("Undo (%1)").arg(undoCount) : QStringLiteral("Undo"));
  redo_->setText(redoCount > 0 ? QStringLiteral("Redo (%1)").arg(redoCount) : QStringLiteral("Redo"));
}

// Closing never closes: the first close shrinks the picture away, the next
// one gives the height back.
void TSourceForm::closeEvent(QCloseEvent* e) {
  e->ignore();
  // shrunkFrom_ doubles as the state: negative means full height, otherwise it holds the height to
  // restore.
  if (shrunkFrom_ < 0) {
    shrunkFrom_ = height();
    image_->hide();
    // A hidden widget keeps its last size, so its height can still be subtracted: a window of 189
    // with a thumbnail of 140 shrinks to 49.
    setFixedHeight(height() - image_->height());
  } else {
    // setFixedHeight pinned both the minimum and the maximum; both must be released or the resize
    // below would have no effect.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    image_->show();
    resize(width(), shrunkFrom_);
    shrunkFrom_ = -1;
  }
}
