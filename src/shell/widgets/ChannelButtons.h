#pragma once
// A channel selector: five toggle buttons in a row (red, green, blue, gray,
// RGB), one of them down, with an optional caption in front.
#include <QWidget>
#include <array>

class QToolButton;

enum TChannel { ccRed = 0, ccGreen = 1, ccBlue = 2, ccGray = 3, ccRGB = 4 };

class TChannelButtons : public QWidget {
  Q_OBJECT
 public:
  explicit TChannelButtons(QWidget* parent = nullptr, const QString& caption = {});
  int ActiveChannel() const { return active_; }
  // Selects a channel; Change when it differs.
  void SetActiveChannel(int channel);
  QToolButton* Button(int channel) const { return buttons_[size_t(channel)]; }

 signals:
  void Change();

 private:
  std::array<QToolButton*, 5> buttons_{};
  int active_ = ccGray;
};
