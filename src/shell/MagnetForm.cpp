/*
 * Watches a window's move events and moves the window again when its frame comes to rest near an
 * edge it should snap to. The filter passes the frame to Snapped, which runs it through the
 * border, the partners and the areas in turn.
 */
#include "shell/MagnetForm.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "shell/core/magnet.h"

namespace {
// The right and bottom edges are exclusive: left 10 and width 100 give 110, where QRect::right()
// would give 109.
TRect ToRect(const QRect& r) { return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }
}  // namespace

TMagnetForm::TMagnetForm(QWidget* window, int distance)
    : QObject(window), Distance(distance), window_(window) {
  window->installEventFilter(this);
}

void TMagnetForm::AddPartner(QWidget* partner, bool inside) { partners_.push_back({partner, inside}); }

void TMagnetForm::AddInsideArea(std::function<QRect()> area) { areas_.push_back(std::move(area)); }

void TMagnetForm::AddOutsideArea(std::function<QRect()> area) { outsideAreas_.push_back(std::move(area)); }

QPoint TMagnetForm::Snapped(const QRect& frame) const {
  TRect w = ToRect(frame);
  // Moves w to p at unchanged size, so each later snap starts from the previous result and the
  // last one has the final say.
  auto apply = [&](TPoint p) { w = Rect(p.X, p.Y, p.X + w.Width(), p.Y + w.Height()); };
  if (MagnetBorder) {
    // The work area is read again for every move.
    if (QScreen* screen = window_->screen())
      apply(SnapInside(w, ToRect(screen->availableGeometry()), Distance));
  }
  for (const TPartner& p : partners_) {
    // Window is a guarded pointer and reads as null once the partner is destroyed.
    if (!p.Window || !p.Window->isVisible() || p.Window == window_) continue;
    const TRect r = ToRect(p.Window->frameGeometry());
    apply(p.Inside ? SnapInside(w, r, Distance) : SnapOutside(w, r, Distance));
  }
  for (const auto& area : outsideAreas_) {
    const QRect r = area();
    if (r.isValid()) apply(SnapOutside(w, ToRect(r), Distance));
  }
  for (const auto& area : areas_) {
    const QRect r = area();
    if (r.isValid()) apply(SnapInside(w, ToRect(r), Distance));
  }
  return {w.Left, w.Top};
}

bool TMagnetForm::eventFilter(QObject* watched, QEvent* event) {
  // Only windows on the screen snap: placing a window while it is being
  // shown is the placement's business, and its frame is not known yet.
  if (watched == window_ && event->type() == QEvent::Move && !moving_ && window_->isVisible() &&
      window_->testAttribute(Qt::WA_Mapped) && (!Enabled || Enabled()) &&
      !(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
    const QPoint p = Snapped(window_->frameGeometry());
    if (p != window_->frameGeometry().topLeft()) {
      // move() can deliver another Move event to this filter before it returns; the flag keeps
      // that one from snapping again.
      moving_ = true;
      window_->move(p);
      moving_ = false;
    }
  }
  return QObject::eventFilter(watched, event);
}
