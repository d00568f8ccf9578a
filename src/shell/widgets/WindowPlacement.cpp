/*
 * Works out what a window's frame adds around it and places windows by their outer corner.
 * PlaceClearOf takes the size with the frame, has FreeSpot choose a spot given the visible
 * windows' frames and the work area, and passes it to MoveFrameTo, which allows for a frame that
 * is not there yet.
 */
#include "shell/widgets/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "shell/core/placement.h"

// Right and bottom come from the size because QRect::right() is the last pixel inside: left 10 and
// width 5 have right() 14, but the edge stored here is 15.
TRect ToTRect(const QRect& r) { return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

namespace {

// All four margins are zero while the window has no frame, which callers read as "not known yet".
QMargins OwnMargins(const QWidget* w) {
  const QRect f = w->frameGeometry(), g = w->geometry();
  return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

}  // namespace

QMargins FrameMargins(const QWidget* window) {
  if (window->isVisible()) {
    const QMargins own = OwnMargins(window);
    if (!own.isNull()) return own;
  }
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w != window && w->isVisible()) {
      const QMargins m = OwnMargins(w);
      if (!m.isNull()) return m;
    }
  // Nothing framed yet (the first window of the program): a title bar and
  // thin borders as window managers draw them. Guessing too much only
  // keeps a window a little further inside the work area.
  const int border = 2, title = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) + border;
  return QMargins(border, title, border, border);
}

QRect OuterFrame(const QWidget* window) {
  const QMargins m = FrameMargins(window);
  return QRect(window->pos(), window->size().grownBy(m));
}

QRect WorkAreaAt(const QRect& frame) {
  QScreen* best = nullptr;
  int bestArea = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect common = s->geometry().intersected(frame);
    if (common.width() * common.height() > bestArea) bestArea = common.width() * common.height(), best = s;
  }
  // No screen overlaps the frame, so the primary one stands in; the fixed rectangle serves only
  // without any screen.
  if (!best) best = QGuiApplication::primaryScreen();
  return best ? best->availableGeometry() : QRect(0, 0, 1024, 768);
}

void MoveFrameTo(QWidget* window, QPoint p) {
  // With expected margins of 2 at the left and 30 at the top, p (100, 50) becomes (102, 80).
  if (window->testAttribute(Qt::WA_WState_Created) && OwnMargins(window).isNull()) {
    const QMargins m = FrameMargins(window);
    p += QPoint(m.left(), m.top());
  }
  window->move(p);
}

void PlaceClearOf(QWidget* window, QPoint wanted, const std::vector<QWidget*>& others) {
  const QRect frame(wanted, OuterFrame(window).size());
  std::vector<TRect> taken;
  for (const QWidget* w : others)
    if (w && w != window && w->isVisible()) taken.push_back(ToTRect(w->frameGeometry()));
  const TPoint p = FreeSpot(ToTRect(frame), taken, ToTRect(WorkAreaAt(frame)));
  MoveFrameTo(window, QPoint(p.X, p.Y));
}
