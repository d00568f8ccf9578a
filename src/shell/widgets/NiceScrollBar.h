#pragma once
// Sliders of both programs, drawn as spin-scales: one field with the caption
// at its left, the value at its right and the range up to the value filled.
// The caption template shows the position where it says "<pos>" (a range
// bar: "<min>" and "<max>"); the text from the first of these on is the
// value part at the right. Positions lie on the step grid from the minimum.
//
// The hand: dragging in the field sets the value where the pointer is, a
// click jumps there; a click on the value opens it for typing (Enter takes
// it, clamped into the range and onto the step grid; Escape keeps the old
// one); the wheel and the arrow keys step it, Page Up/Down step a tenth of
// the range, Home/End go to the ends, a digit typed starts the editor;
// a double-click on the caption goes back to the default. Right, Up, Page
// Up and the wheel turned away from the user raise the value.
//
// Two signals tell tools what happened:
// - Change: the position changed (every change, also while dragging);
// - Scroll(code): what the user did, after the position is updated. Codes
//   as the platform's scroll-bar codes: a line step gives 0 or 1, a page
//   step 2 or 3 followed by 8 (end of scroll), releasing the pointer 4
//   (position), dragging 5 (track), Home/End 6/7 followed by 8, a typed
//   value and the reset 8.
// Tools recompute slow previews only on 0, 1, 4 and 8, so a drag does not
// recompute until it ends and every other action recomputes exactly once.
#include <QColor>
#include <QWidget>
#include <functional>

class QLineEdit;
class QTimer;

enum TScrollCode {
  scLineUp = 0,
  scLineDown = 1,
  scPageUp = 2,
  scPageDown = 3,
  scPosition = 4,
  scTrack = 5,
  scTop = 6,
  scBottom = 7,
  scEndScroll = 8
};

// Whether a scroll code ends a user action (line step, position, end).
constexpr bool IsFinishingScroll(int code) {
  return code == scLineUp || code == scLineDown || code == scPosition || code == scEndScroll;
}

// The field both sliders share: painting, the pointer, keys, wheel, the
// editor for typed values and the reset on the caption.
class TSpinScale : public QWidget {
  Q_OBJECT
 public:
  explicit TSpinScale(QWidget* parent = nullptr);

  // The caption with the value(s) in place of the markers.
  QString CaptionText() const;
  void SetCaption(const QString& caption);
  // Opens the value for typing, as a click on it does; the editor, while open.
  void OpenEditor(const QString& startText = {});
  QLineEdit* Editor() const { return editor_; }
  // The parts of the field a user aims at, in widget pixels.
  QRect CaptionRect() const;
  QRect ValueRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void Change();
  void Scroll(int code);

 protected:
  // What each slider supplies.
  virtual QString ValueText() const = 0;  // the caption's value part, markers replaced
  virtual QString EditText() const = 0;   // what the editor starts with
  virtual QString WidestValueText() const = 0;
  virtual bool ApplyTyped(const QString& text) = 0;  // false when it holds no number
  virtual bool StepBy(int steps) = 0;                // true when the position moved
  virtual bool PageBy(int pages) = 0;
  virtual bool ToEnd(bool top) = 0;
  // The pointer at x; pressed: the press picks what moves. True when it moved.
  virtual bool PointerAt(int x, bool pressed) = 0;
  virtual void ResetValue() = 0;
  virtual void PaintTrack(QPainter& p, const QRect& inner) = 0;

  // Positions of the track: x of a value, value at x.
  QRect Inner() const;
  int XOf(int value, int min, int max) const;
  int ValueAt(int x, int min, int max) const;
  // Change and Scroll for a user action that moved (or did not move) the value.
  void Report(bool moved, int code);

  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  QString caption_;

 private:
  enum class Press { None, Value, Caption, Track, Dragging };
  QString Prefix() const;
  void CloseEditor(bool take);
  void PlaceEditor();

  QLineEdit* editor_ = nullptr;
  QTimer* captionClick_ = nullptr;  // a click on the caption waits for a second one
  Press press_ = Press::None;
  QPoint pressAt_;
  bool dragMoved_ = false;  // the value moved since the press
  int wheelRest_ = 0;
};

class TNiceScrollBar : public TSpinScale {
  Q_OBJECT
 public:
  explicit TNiceScrollBar(QWidget* parent = nullptr);
  // Caption template, range, step and default in one go; the position
  // becomes the default without a Change.
  void Setup(const QString& caption, int min, int max, int step, int def, const QString& hint = {});
  void SetRange(int min, int max);  // keeps the position inside, with Change
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Step() const { return step_; }
  int Default() const { return default_; }
  void SetDefault(int def) { default_ = def; }
  int Position() const { return position_; }
  // Moves the slider; Change when the position differs.
  void SetPosition(int position);
  // Moves the slider without Change (tools mirroring a value set elsewhere).
  void SetPositionSilently(int position);
  // Back to the default (double-click on the caption), as a user action:
  // Change, then Scroll(scEndScroll).
  void ResetToDefault();
  // The number a position shows and is typed as (default: the position
  // itself), and the text shown in its place (default: that number).
  // A typed number takes the position whose shown number is nearest.
  void SetValueDisplay(std::function<int(int)> shown, std::function<QString(int)> text = {});
  // The thumb in a colour of its own (the colour a channel slider adds);
  // an invalid colour gives the usual one back.
  void SetThumbColor(const QColor& color);

 protected:
  QString ValueText() const override;
  QString EditText() const override;
  QString WidestValueText() const override;
  bool ApplyTyped(const QString& text) override;
  bool StepBy(int steps) override;
  bool PageBy(int pages) override;
  bool ToEnd(bool top) override;
  bool PointerAt(int x, bool pressed) override;
  void ResetValue() override { ResetToDefault(); }
  void PaintTrack(QPainter& p, const QRect& inner) override;

 private:
  int Snap(int position) const;
  int Shown(int position) const;
  QString TextOf(int position) const;
  // Moves as a user does: true when the position changed.
  bool MoveTo(int position);

  int min_ = 0, max_ = 100, step_ = 1, default_ = 0, position_ = 0;
  std::function<int(int)> shown_;
  std::function<QString(int)> text_;
  QColor thumb_;
};

// A range slider: two ends on one field, Low <= High. The value part
// ("1-3") is typed as two numbers.
class TNiceRangeBar : public TSpinScale {
  Q_OBJECT
 public:
  explicit TNiceRangeBar(QWidget* parent = nullptr);
  void Setup(const QString& caption, int min, int max, int low, int high, const QString& hint = {});
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Low() const { return low_; }
  int High() const { return high_; }
  // Change when either end moved; each end is clamped into the range and
  // the other end follows so that Low <= High.
  void SetRange(int low, int high);
  void SetRangeSilently(int low, int high);

 protected:
  QString ValueText() const override;
  QString EditText() const override;
  QString WidestValueText() const override;
  bool ApplyTyped(const QString& text) override;
  bool StepBy(int steps) override;
  bool PageBy(int pages) override;
  bool ToEnd(bool top) override;
  bool PointerAt(int x, bool pressed) override;
  void ResetValue() override;
  void PaintTrack(QPainter& p, const QRect& inner) override;

 private:
  bool Apply(int low, int high);
  // Moves the end the keys and the wheel move.
  bool MoveEnd(int value);

  int min_ = 0, max_ = 100, low_ = 0, high_ = 100, defLow_ = 0, defHigh_ = 100;
  int grabbed_ = 1;  // 0 low end, 1 high end: the one pointer, keys and wheel move
};
