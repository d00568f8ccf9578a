#pragma once
// The image view and its companions:
//   TWallPaper       the picture as an endless tiling: zoom, wrap-around
//                    scrolling by dragging, rulers, border lines;
//   TBackgroundTiles the tiled, recoloured background behind an empty view;
//   TDIBImage        a TDIB drawn unscaled at the top-left corner.
// The pixel rules live in shell/core/WallPaperRender.h.
#include <QImage>
#include <QWidget>
#include <functional>

#include "image/dib.h"
#include "shell/core/WallPaperRender.h"

class TWallPaper : public QWidget {
  Q_OBJECT
 public:
  // sender, var dx, var dy, code (0 press, 1 move, 2 release), picture x, y.
  // dx and dy are last position - new position (0 for codes 0 and 2); the
  // handler may change them, the view then scrolls by what is left.
  using TScrollEvent = std::function<void(TWallPaper* sender, int& dx, int& dy, int code, int px, int py)>;
  // Called after painting, with the painter still on the view.
  using TPaintEvent = std::function<void(TWallPaper* sender, class QPainter& painter)>;

  explicit TWallPaper(QWidget* parent = nullptr);

  // The picture shown: converted once into the display bitmap here, so
  // repaints only copy display pixels. An empty TDIB empties the view.
  void SetBitmap(const TDIB& picture);
  // Shares a display bitmap that is already converted (full-screen view).
  void SetBitmap(const QImage& display);
  const QImage& Bitmap() const { return bitmap_; }
  bool Empty() const { return bitmap_.isNull(); }

  int StartX() const { return state_.StartX; }
  int StartY() const { return state_.StartY; }
  void SetStartX(int value);
  void SetStartY(int value);
  // Sets both offsets; repaints only when they changed.
  void ScrollTo(int x, int y);

  int Zoom() const { return state_.Zoom; }
  // Clamped to 1..2000; offsets are rescaled to the new zoom.
  void SetZoom(int value);

  bool Scrollable() const { return scrollable_; }
  void SetScrollable(bool on);
  bool BorderLines() const { return state_.BorderLines; }
  void SetBorderLines(bool on);
  bool Rulers() const { return state_.Rulers; }  // the wpRulers option
  void SetRulers(bool on);

  const TViewState& State() const { return state_; }
  // Cell size of one tile in view pixels (with the border line).
  int CellWidth() const { return CellSize(bitmap_.width(), state_.Zoom, state_.BorderLines); }
  int CellHeight() const { return CellSize(bitmap_.height(), state_.Zoom, state_.BorderLines); }

  // Renders what the view shows into target (any size; tests, benchmarks,
  // paint). The background of an empty view is the palette's button colour.
  void Render(QImage& target) const;

  TScrollEvent OnScroll;
  TPaintEvent OnPaint;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  // Left to the parent (the full-screen window closes on it).
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void UpdateCursor();
  void Report(int& dx, int& dy, int code, QPoint at);

  QImage bitmap_;  // Format_RGB32
  QImage frame_;   // reused render target of paintEvent
  TViewState state_;
  bool scrollable_ = false;
  bool dragging_ = false;
  QPoint last_;
};

// The tiled background behind an empty view: our own grey tile coloured
// with the palette's button colour.
class TBackgroundTiles : public QWidget {
  Q_OBJECT
 public:
  explicit TBackgroundTiles(QWidget* parent = nullptr);
  // Colourises the built-in grey tile with the button colour and contrast
  // (the main window uses 64); called again when the palette changes.
  void LoadTile(int contrast = 64);
  const TDIB& Tile() const { return tile_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  TDIB tile_;
  QImage display_;
  int contrast_ = 64;
};

// A TDIB drawn unscaled at the top-left corner (crop window).
class TDIBImage : public QWidget {
  Q_OBJECT
 public:
  explicit TDIBImage(QWidget* parent = nullptr);
  // Shares the picture and repaints.
  void SetDIB(const TDIB& picture);
  const TDIB& DIB() const { return dib_; }
  std::function<void(TDIBImage* sender, class QPainter& painter)> OnPaint;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TDIB dib_;
  QImage display_;
};

