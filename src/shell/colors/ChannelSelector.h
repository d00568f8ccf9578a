#pragma once
// TChannelSelector: small buttons for the colour channels (red, green, blue,
// grey, RGB), one or several selected. A left press marks a channel as
// pressed; releasing over it toggles it (several allowed) or makes it the
// only and active channel; OnChanging may rewrite the new set before it
// takes effect, then Change is emitted. From the keyboard, Left and Right
// move among the channels and Space acts as a click on the one marked.
#include <QWidget>
#include <functional>

#include "common/channels.h"

class TChannelSelector : public QWidget {
  Q_OBJECT
 public:
  explicit TChannelSelector(QWidget* parent = nullptr);

  TColorChannels ChannelsVisible() const { return visible_; }
  void SetChannelsVisible(TColorChannels channels);
  TColorChannels ChannelsSelected() const { return selected_; }
  // Without OnChanging or Change.
  void SetChannelsSelected(TColorChannels channels);
  TColorChannel ActiveChannel() const { return active_; }
  // Makes the channel the only selected and active one; Change when that
  // differs from before (without OnChanging).
  void SetActiveChannel(TColorChannel channel);
  bool AllowMultiSelect = false;  // csAllowMultiSelect
  std::function<void(TColorChannels oldChannels, TColorChannels& newChannels)> OnChanging;

  // The channel drawn at a point, or -1.
  int ChannelAt(QPoint p) const;
  QRect ChannelRect(TColorChannel c) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void Change();

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::vector<TColorChannel> Shown() const;
  // A click on the channel: toggles it or makes it the active one.
  void Click(TColorChannel c);
  TColorChannels visible_ = kColorChannels;
  TColorChannels selected_ = ChannelBit(ccRed);
  TColorChannel active_ = ccRed;
  int pressed_ = -1;      // channel under a pending press
  bool pressedLook_ = false;
  int focused_ = -1;      // the keyboard's channel; -1: the active one
};
