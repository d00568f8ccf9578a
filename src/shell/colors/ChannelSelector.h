#pragma once
// TChannelSelector: small buttons for the colour channels (red, green, blue,
// grey, RGB), one or several selected. A left press marks a channel as
// pressed; releasing over it toggles it (several allowed) or makes it the
// only and active channel; OnChanging may rewrite the new set before it
// takes effect, then Change is emitted.
#include <QWidget>
#include <functional>

#include "tools/color/curves.h"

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
  bool AllowMultiSelect = false;  // csAllowMultiSelect
  std::function<void(TColorChannels oldChannels, TColorChannels& newChannels)> OnChanging;

  // The channel drawn at a point, or -1.
  int ChannelAt(QPoint p) const;
  QRect ChannelRect(TColorChannel c) const;
  QSize sizeHint() const override { return {60, 20}; }

 signals:
  void Change();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::vector<TColorChannel> Shown() const;
  TColorChannels visible_ = kColorChannels;
  TColorChannels selected_ = ChannelBit(ccRed);
  TColorChannel active_ = ccRed;
  int pressed_ = -1;      // channel under a pending press
  bool pressedLook_ = false;
};
