#include "flag/app/ShowForm.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "flag/flag_model.h"
#include "flag/window_snap.h"
#include "shell/widgets/QtDIB.h"

const QImage& SpotMarkerImage() {
  static const QImage marker = [] {
    // A pin: a round head over a needle whose tip is the bottom centre.
    QImage img(12, 24, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.drawLine(QPointF(6, 10), QPointF(6, 23.5));
    p.setBrush(QColor(220, 30, 30));
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(QRectF(1, 0.5, 10, 10));
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(3.5, 2.5, 3, 3));
    return img;
  }();
  return marker;
}

TFlagPaintBox::TFlagPaintBox(TFlagModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(kMinDisplayWidth, kMinDisplayHeight);
  setMaximumSize(kMaxDisplayWidth, kMaxDisplayHeight);
}

void TFlagPaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int i = model_.ShownIndex;
  if (i >= 0 && i < kMaxFrames && model_.FrameRendered(i)) {
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.drawImage(0, 0, ToQImage(model_.FrameImage(i)));
    if (model_.TakePinDraw()) {
      const TPoint m = SpotMarkerPosition(model_.Params().SpotX, model_.Params().SpotY, width(), height());
      p.drawImage(m.X, m.Y, SpotMarkerImage());
    }
  } else {
    p.fillRect(rect(), palette().color(QPalette::Button));
  }
}

void TFlagPaintBox::mousePressEvent(QMouseEvent* e) { emit Pressed(e->position().toPoint()); }

TShowForm::TShowForm(TFlagModel& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      model_(model) {
  setWindowTitle("Flag");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FlagPaintBox = new TFlagPaintBox(model, this);
  FlagStatusBar = new QStatusBar(this);
  FlagStatusBar->setSizeGripEnabled(true);
  layout->addWidget(FlagPaintBox, 1);
  layout->addWidget(FlagStatusBar);
  // The drawing area stays within its limits: the window's limits are
  // those plus what is not drawing area (the status bar).
  const QSize extra(0, FlagStatusBar->sizeHint().height());
  setMinimumSize(QSize(kMinDisplayWidth, kMinDisplayHeight) + extra);
  setMaximumSize(QSize(kMaxDisplayWidth, kMaxDisplayHeight) + extra);
  resize(158, 143);
  connect(FlagPaintBox, &TFlagPaintBox::Pressed, this, &TShowForm::FlagPaintBoxMouseDown);
}

void TShowForm::DrawCurrentFrame() { FlagPaintBox->repaint(); }

void TShowForm::SetStatus(const QString& text) { FlagStatusBar->showMessage(text); }

QSize TShowForm::DrawingSize() const { return FlagPaintBox->size(); }

void TShowForm::SetDrawingSize(QSize s) {
  resize(size() - FlagPaintBox->size() +
         s.boundedTo(QSize(kMaxDisplayWidth, kMaxDisplayHeight))
             .expandedTo(QSize(kMinDisplayWidth, kMinDisplayHeight)));
}

void TShowForm::FlagPaintBoxMouseDown(QPoint pos) {
  model_.PinCountdown = kPinDraws;
  const TPoint spot = SpotFromClick(pos.x(), pos.y(), FlagPaintBox->width(), FlagPaintBox->height());
  TFlagParams p = model_.Params();
  p.SpotX = spot.X;
  p.SpotY = spot.Y;
  model_.SetParams(p);
  model_.ResetFrames();  // a click always restarts, even on the same spot
  emit SpotChanged();
}

void TShowForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  model_.PinCountdown = kPinDraws;
  model_.SetDisplaySize(FlagPaintBox->width(), FlagPaintBox->height());
  model_.ResetFrames();
}

void TShowForm::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // Not while the window is being shown: it is placed already, and until
  // it is mapped its frame is unknown, so a move here would take the frame's
  // position for the client area's and the window would creep up by its
  // title bar at every start.
  if (!control_ || snapping_ || !isVisible()) return;
  const QRect f = frameGeometry(), c = control_->frameGeometry();
  const TPoint to = SnapFlagWindow(Rect(f.left(), f.top(), f.right() + 1, f.bottom() + 1),
                                   Rect(c.left(), c.top(), c.right() + 1, c.bottom() + 1));
  if (to.X != f.left() || to.Y != f.top()) {
    snapping_ = true;
    move(to.X, to.Y);
    snapping_ = false;
  }
}
