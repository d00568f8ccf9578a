/*
 * Shows the source picture at full size and turns pointer drags on its handles into changes of the
 * fade form's CropRect. The image widget only forwards paint and mouse events; the form keeps the
 * grabbed handle and does the work. The rectangle itself lives in the fade form, so each accepted
 * change is written there first and then spread by UpdateDisplays to the status bar, the fade
 * sizes, the Image window and the result. When previews are slow, the result waits until the
 * button is released.
 */
#include "tools/seamless/CropForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

#include "shell/SmartToolForm.h"
#include "shell/widgets/WindowKinds.h"
#include "shell/widgets/WindowPlacement.h"
#include "tools/seamless/FadeForm.h"
#include "tools/seamless/crop.h"

class TCropImage : public QWidget {
 public:
  explicit TCropImage(TCropForm* form) : QWidget(nullptr), form_(form) {
    setToolTip(QStringLiteral("source image"));
    setMouseTracking(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    form_->Paint(p);
  }
  void mousePressEvent(QMouseEvent* e) override { form_->PointerPress(e->position().toPoint(), e->button()); }
  void mouseMoveEvent(QMouseEvent* e) override {
    // A move with only another button held must not drag the handle.
    if (e->buttons() & Qt::LeftButton) form_->PointerMove(e->position().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* e) override { form_->PointerRelease(e->button()); }

 private:
  TCropForm* form_;
};

TCropForm::TCropForm(TSmartToolFrame* frame, TFadeForm* fade, QWidget* parent)
    : QWidget(parent, kToolWindowFlags), frame_(frame), fade_(fade) {
  setWindowTitle(QStringLiteral("Crop image"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  scroll_ = new QScrollArea(this);
  // The image keeps its own size, so widget coordinates are image pixels and need no scaling.
  scroll_->setWidgetResizable(false);
  // Created without a parent; setWidget makes the scroll area its owner.
  image_ = new TCropImage(this);
  scroll_->setWidget(image_);
  layout->addWidget(scroll_, 1);
  statusBar_ = new QStatusBar(this);
  status0_ = new QLabel(statusBar_);
  status1_ = new QLabel(statusBar_);
  status0_->setMinimumWidth(110);
  status1_->setMinimumWidth(110);
  statusBar_->addWidget(status0_);
  statusBar_->addWidget(status1_, 1);
  layout->addWidget(statusBar_);
  setMinimumSize(200, 150);
  KeepTitleVisible(this);
}

QString TCropForm::StatusText(int panel) const { return panel == 0 ? status0_->text() : status1_->text(); }

void TCropForm::ShowSource() {
  const TDIB& s = frame_->Main()->SourceImage();
  // At least 1 x 1, since a QImage with a zero side is null. An empty source, or one that is not
  // 24-bit, shows as black.
  QImage img(std::max(s.Width(), 1), std::max(s.Height(), 1), QImage::Format_RGB888);
  img.fill(Qt::black);
  if (!s.Empty() && s.BitCount() == 24)
    for (int y = 0; y < s.Height(); ++y) {
      // The source stores blue first and the QImage red first, so the outer bytes change places.
      // Rows are fetched one at a time because a QImage pads its lines.
      const uint8_t* src = s.ConstScanLine(y);
      uint8_t* d = img.scanLine(y);
      for (int x = 0; x < s.Width(); ++x)
        d[3 * x] = src[3 * x + 2], d[3 * x + 1] = src[3 * x + 1], d[3 * x + 2] = src[3 * x];
    }
  picture_ = img;
  image_->resize(img.size());
  status0_->setText(QString::fromStdString(CropSizeText(s.Width(), s.Height())));
  // Both texts whole, also for the crop rectangle's largest numbers.
  const QFontMetrics fm = status1_->fontMetrics();
  const QString widest = QString::fromStdString(CropRectText(Rect(0, 0, s.Width(), s.Height())));
  status0_->setMinimumWidth(std::max(110, fm.horizontalAdvance(status0_->text()) + 8));
  status1_->setMinimumWidth(std::max(110, fm.horizontalAdvance(widest) + 8));
  setMinimumWidth(std::max(200, statusBar_->sizeHint().width()));
  // Comes after the new picture and minimum width are set, as the placement reads both.
  PlaceWindow();
  UpdateDisplays();
}

void TCropForm::ShowCrop() {
  grabbed_ = -1;
  // Shown before ShowSource, because PlaceWindow measures the viewport and the window frame, which
  // Qt settles on showing.
  show();
  ShowSource();
  raise();
}

void TCropForm::PlaceWindow() {
  const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  const QSize view = scroll_->viewport()->size();
  const TPoint full =
      CropWindowSize({width(), height()}, {view.width(), view.height()},
                     {picture_.width() + 2, picture_.height() + 2}, {screen.width(), screen.height()});
  // The maximum is renewed before the resize, since Qt would cap the new size at the one left from
  // an earlier, smaller picture. Neither goes below the window's minimum.
  setMaximumSize(std::max(full.X, minimumWidth()), std::max(full.Y, minimumHeight()));
  resize(std::max(full.X, minimumWidth()), std::max(full.Y, minimumHeight()));
  // Centred on the screen, moved aside where that keeps the Image window and
  // the tool windows uncovered.
  const QSize outer = OuterFrame(this).size();
  PlaceClearOf(this,
               QPoint(screen.left() + (screen.width() - outer.width()) / 2,
                      screen.top() + (screen.height() - outer.height()) / 2),
               frame_->ShownWindows());
}

void TCropForm::UpdateDisplays() {
  const TRect& r = fade_->CropRect;
  status1_->setText(QString::fromStdString(CropRectText(r)));
  image_->update();
  // Recomputes the fade bands for the new rectangle, so it must precede the refreshes that use
  // them.
  fade_->CropChanged();
  frame_->RefreshImageWindow();
  if (!frame_->LastPreviewSlow()) frame_->RefreshResult();
}

void TCropForm::Paint(QPainter& p) {
  p.drawImage(0, 0, picture_);
  const TRect& r = fade_->CropRect;
  QPen dotted(Qt::white, 1, Qt::DotLine);
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.setPen(dotted);
  // A pen of width 1 draws one pixel beyond a QRect's width and height. Taking 1 off keeps a crop
  // of 100 x 50 at the origin on columns 0..99 and rows 0..49.
  p.drawRect(QRect(r.Left, r.Top, r.Width(), r.Height()).adjusted(0, 0, -1, -1));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Drawn from last to first, so where handles overlap on a small crop the lower index lies on
  // top.
  for (int i = kCropHandleCount - 1; i >= 0; --i) {
    const TPoint h = CropHandlePosition(r, i);
    p.fillRect(QRect(QPoint(h.X - 2, h.Y - 2), QPoint(h.X + 2, h.Y + 2)), Qt::white);
    p.setPen(Qt::black);
    p.drawRect(QRect(QPoint(h.X - 3, h.Y - 3), QPoint(h.X + 3, h.Y + 3)));
  }
}

void TCropForm::PointerPress(QPoint p, Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  grabbed_ = CropHandleAt(fade_->CropRect, p.x(), p.y());
  if (grabbed_ >= 0) {
    const TPoint h = CropHandlePosition(fade_->CropRect, grabbed_);
    // Remembers where in the handle the press landed, so the handle does not jump to the pointer:
    // a press at (103, 52) on a handle at (100, 50) keeps (3, 2).
    grabOffset_ = QPoint(p.x() - h.X, p.y() - h.Y);
  }
}

void TCropForm::PointerMove(QPoint p) {
  if (grabbed_ < 0) return;
  QPoint target = p - grabOffset_;
  // Keep the target in view; the handle stays under the pointer because
  // the grab offset takes up what was scrolled.
  QScrollBar* hb = scroll_->horizontalScrollBar();
  QScrollBar* vb = scroll_->verticalScrollBar();
  const QSize view = scroll_->viewport()->size();
  const int nx = ScrollToShow(hb->value(), view.width(), hb->maximum(), target.x());
  const int ny = ScrollToShow(vb->value(), view.height(), vb->maximum(), target.y());
  grabOffset_ -= QPoint(nx - hb->value(), ny - vb->value());
  hb->setValue(nx);
  vb->setValue(ny);
  const TDIB& s = frame_->Main()->SourceImage();
  const TRect n = CropDrag(fade_->CropRect, grabbed_, {target.x(), target.y()}, s.Width(), s.Height());
  // Moves that leave the rectangle as it was stop here and cost no new preview.
  if (n == fade_->CropRect) return;
  fade_->CropRect = n;
  UpdateDisplays();
}

void TCropForm::PointerRelease(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  // Read before the grab is cleared: only the end of a handle drag owes the refresh that
  // UpdateDisplays held back.
  const bool had = grabbed_ >= 0;
  grabbed_ = -1;
  if (had && frame_->LastPreviewSlow()) frame_->RefreshResult();
}
