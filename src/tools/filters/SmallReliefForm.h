#pragma once
// TSmallReliefForm: the small "Relief" window of the texture generator
// (channel, light angle, colours). It opens at the mouse and hides itself
// when it loses the focus; the generator listens to its signals.
#include <QWidget>

class TChannelButtons;
class TNiceScrollBar;

class TSmallReliefForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSmallReliefForm(QWidget* parent = nullptr);
  // Shows the window with its top left at pos (global), moved left by its
  // own width when it would leave the screen on the right.
  void ShowAt(QPoint pos);

  TChannelButtons* ReliefChannelSelector;
  TNiceScrollBar *AngleNiceScrollBar, *ColorsNiceScrollBar;

 signals:
  // The channel changed (recompute at once).
  void ChannelChange();

 protected:
  void changeEvent(QEvent* e) override;
};
