/*
 * Shows a GIF playing on the left and its frames as a film strip on the right, with Save and
 * Cancel ending the dialog as accept and reject. Fill loads both views from one TGifImage and
 * starts the timer, NextFrame advances the picture on each tick, and Release stops the timer and
 * drops the images. LockHeight ties the window's height to the strip, leaving the width free to
 * change.
 */
#include "flag/app/PreviewForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "flag/app/FilmDisplay.h"
#include "flag/gif_export.h"
#include "shell/widgets/QtDIB.h"
#include "shell/widgets/WindowKinds.h"

// The color count is 2 to the power of bits, so 8 bits reads as 256 colors.
QString GifSummary(int width, int height, int bits, int frames) {
  return QString("%1 x %2 pixels x %3 colors x %4 frames").arg(width).arg(height).arg(1 << bits).arg(frames);
}

TPreviewForm::TPreviewForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("GIF Preview");
  MakeDialog(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* menu = new QMenuBar(this);
  auto* file = menu->addMenu("File");
  file->addAction("Save...", QKeySequence("Ctrl+S"), this, &QDialog::accept);
  file->addAction("Cancel", this, &QDialog::reject);
  outer->setMenuBar(menu);

  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  ImageScrollBox = new QScrollArea;
  ImageScrollBox->setBackgroundRole(QPalette::Shadow);
  ImageScrollBox->setStyleSheet("background:black");
  ImageScrollBox->setFrameShape(QFrame::NoFrame);
  GIFImage = new QLabel;
  ImageScrollBox->setWidget(GIFImage);
  row->addWidget(ImageScrollBox);

  FilmScrollBox = new QScrollArea;
  FilmScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FilmScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FilmScrollBox->setFrameShape(QFrame::NoFrame);
  GIFFilmDisplay = new TFilmDisplay;
  GIFFilmDisplay->SetBorder(4);
  FilmScrollBox->setWidget(GIFFilmDisplay);
  row->addWidget(FilmScrollBox, 1, Qt::AlignTop);
  outer->addLayout(row, 1);

  PreviewStatusBar = new QStatusBar;
  PreviewStatusBar->setSizeGripEnabled(false);
  StatusPanel = new QLabel;
  // At least 200 pixels, and as wide as the summary needs.
  StatusPanel->setMinimumWidth(200);
  PreviewStatusBar->addWidget(StatusPanel);
  outer->addWidget(PreviewStatusBar);
  resize(425, 274);

  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &TPreviewForm::NextFrame);
  connect(GIFFilmDisplay, &TFilmDisplay::Change, this, &TPreviewForm::GIFFilmDisplayChange);
}

void TPreviewForm::Fill(const TGifImage& gif) {
  frames_.clear();
  GIFFilmDisplay->Clear();
  for (int i = 0; i < int(gif.Frames.size()); ++i) {
    frames_.push_back(ToQImage(gif.FrameBitmap(i)));
    GIFFilmDisplay->Add(frames_.back());
  }
  ImageScrollBox->setFixedWidth(gif.Width + 2 * ImageScrollBox->frameWidth());
  GIFImage->setFixedSize(gif.Width, gif.Height);
  shown_ = 0;
  if (!frames_.empty()) GIFImage->setPixmap(QPixmap::fromImage(frames_[0]));
  const int delay = gif.Frames.empty() ? 5 : gif.Frames[0].Delay;
  // GIF delays count hundredths of a second, so a Delay of 5 gives 50 ms, while 0 or 1 is raised
  // to 20 ms. The first frame's delay sets the pace for the whole loop.
  timer_->start(std::max(20, delay * 10));
  StatusPanel->setText(GifSummary(gif.Width, gif.Height, gif.Bits, int(gif.Frames.size())));
  LockHeight();
}

void TPreviewForm::Release() {
  timer_->stop();
  GIFImage->clear();
  frames_.clear();
  GIFFilmDisplay->Clear();
}

QString TPreviewForm::StatusText() const { return StatusPanel->text(); }

void TPreviewForm::NextFrame() {
  if (frames_.empty()) return;
  // Wraps to the start after the last frame: with 3 frames, 2 goes to 0. The empty check above
  // keeps the modulo from dividing by zero.
  shown_ = (shown_ + 1) % int(frames_.size());
  GIFImage->setPixmap(QPixmap::fromImage(frames_[size_t(shown_)]));
}

void TPreviewForm::LockHeight() {
  // Fixing the sizes below can trigger resizeEvent, which calls back here; the flag stops that
  // recursion.
  if (locking_) return;
  locking_ = true;
  setMinimumHeight(0);
  setMaximumHeight(QWIDGETSIZE_MAX);
  const int filmH = GIFFilmDisplay->height() + FilmScrollBox->horizontalScrollBar()->sizeHint().height();
  FilmScrollBox->setFixedHeight(filmH);
  ImageScrollBox->setFixedHeight(filmH);
  const int h = filmH + PreviewStatusBar->sizeHint().height() +
                (layout()->menuBar() ? layout()->menuBar()->sizeHint().height() : 0);
  setFixedHeight(h);
  // An image pane 100 pixels wide gives a minimum of 240, which leaves the strip at least 140.
  setMinimumWidth(2 * ImageScrollBox->width() + 40);
  locking_ = false;
}

void TPreviewForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  LockHeight();
  if (auto* scr = screen()) move(scr->availableGeometry().center() - rect().center());
}

void TPreviewForm::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  LockHeight();
}

void TPreviewForm::GIFFilmDisplayChange() {
  const int i = GIFFilmDisplay->ItemIndex();
  if (i < 0) return;
  const QRect cell = GIFFilmDisplay->CellRect(i);
  QScrollBar* bar = FilmScrollBox->horizontalScrollBar();
  const int client = FilmScrollBox->viewport()->width();
  // Scrolls just far enough to show the selected cell. With a 300 pixel viewport at 0, a cell
  // spanning 350 to 449 moves the bar to 150; right() is the last pixel inside the cell, hence the
  // + 1.
  if (cell.left() < bar->value())
    bar->setValue(cell.left());
  else if (cell.right() + 1 > bar->value() + client)
    bar->setValue(cell.right() + 1 - client);
}
