#pragma once
// TMagnetForm: makes a window snap while it is moved - inside the work area
// (when MagnetBorder is on) and to the outside of its partner windows. The
// platform moves the window first; the magnet then moves it onto the snapped
// position. Attached to a window (the main window, tool windows) rather than
// being its base class, so any window class can use it.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <vector>

class QWidget;

class TMagnetForm : public QObject {
  Q_OBJECT
 public:
  explicit TMagnetForm(QWidget* window, int distance = 8);
  bool MagnetBorder = true;
  int Distance;
  // Partner windows: outside snapping, or inside when inside is true.
  void AddPartner(QWidget* partner, bool inside = false);
  // Areas computed when the move happens (the main window's image view).
  void AddInsideArea(std::function<QRect()> area);
  // Partners given as a rectangle computed when the move happens (an
  // invalid rectangle is skipped), snapped to from outside.
  void AddOutsideArea(std::function<QRect()> area);
  // Whether snapping applies right now (a maximised main window does not).
  std::function<bool()> Enabled;
  // The snapped top-left corner for a window frame at frame.
  QPoint Snapped(const QRect& frame) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  struct TPartner {
    QPointer<QWidget> Window;
    bool Inside;
  };
  std::vector<TPartner> partners_;
  std::vector<std::function<QRect()>> areas_, outsideAreas_;
  bool moving_ = false;
};
