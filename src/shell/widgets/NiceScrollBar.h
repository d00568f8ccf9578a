#pragma once
// Sliders of the tool windows: a caption above a horizontal scroll bar. The
// caption template shows the position where it says "<pos>" (a range bar:
// "<min>" and "<max>"). Positions lie on the step grid from the minimum.
//
// Two signals tell tools what happened:
// - Change: the position changed (every change, also while dragging);
// - Scroll(code): what the user did, after the position is updated. Codes
//   as the platform's scroll-bar codes: a line step gives 0 or 1, a page
//   step 2 or 3 followed by 8 (end of scroll), releasing the thumb 4
//   (position), dragging 5 (track), Home/End 6/7 followed by 8.
// Tools recompute slow previews only on 0, 1, 4 and 8, so a drag does not
// recompute until it ends and every other action recomputes exactly once.
#include <QWidget>

class QLabel;
class QScrollBar;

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

class TNiceScrollBar : public QWidget {
  Q_OBJECT
 public:
  explicit TNiceScrollBar(QWidget* parent = nullptr);
  // Caption template, range, step and default in one go; the position
  // becomes the default without a Change.
  void Setup(const QString& caption, int min, int max, int step, int def, const QString& hint = {});
  void SetCaption(const QString& caption);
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
  QString CaptionText() const;
  QScrollBar* Bar() const { return bar_; }

 signals:
  void Change();
  void Scroll(int code);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* e) override;

 private:
  int Snap(int position) const;
  void SyncBar();
  void UpdateLabel();
  void BarValueChanged(int index);
  void BarAction(int action);

  QLabel* label_;
  QScrollBar* bar_;
  QString caption_;
  int min_ = 0, max_ = 100, step_ = 1, default_ = 0, position_ = 0;
  int pendingCode_ = -1;
  bool syncing_ = false;
};

// A range slider: two thumbs on one groove, Low <= High.
class TNiceRangeBar : public QWidget {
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
  QString CaptionText() const;

 signals:
  void Change();
  void Scroll(int code);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  QSize sizeHint() const override;

 private:
  QRect Groove() const;
  int XOf(int value) const;
  int ValueAt(int x) const;
  bool Apply(int low, int high);

  QString caption_;
  int min_ = 0, max_ = 100, low_ = 0, high_ = 100;
  int grabbed_ = -1;  // 0 low thumb, 1 high thumb
  int keyThumb_ = 1;
};
