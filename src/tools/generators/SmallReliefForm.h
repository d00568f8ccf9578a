#pragma once
// TSmallReliefForm: the small "Relief" window of the texture generator: the
// relief's channel, the angle of its light and how much of the colours stay
// under it. It hides itself when it loses the focus.
#include <QWidget>

class QComboBox;
class TNiceScrollBar;

class TSmallReliefForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSmallReliefForm(QWidget* parent);
  // Red, green, blue, gray or RGB (TColorChannel); gray at first.
  QComboBox* ReliefChannelSelector;
  TNiceScrollBar *AngleNiceScrollBar, *ColorsNiceScrollBar;
  int Channel() const;
  // Shows the window at `at` (the mouse position), moved left by its width
  // where it would leave the screen on the right.
  void ShowAt(QPoint at);

 signals:
  // The channel changed: recompute at once.
  void ChannelChange();
  // A slider: Change as a continuous change, Scroll(code) as a scroll event.
  void Change();
  void Scroll(int code);

 protected:
  void changeEvent(QEvent* e) override;
};
