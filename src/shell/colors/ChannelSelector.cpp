#include "shell/colors/ChannelSelector.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kCell = 16;

QColor ChannelColor(TColorChannel c) {
  switch (c) {
    case ccRed: return QColor(220, 0, 0);
    case ccGreen: return QColor(0, 170, 0);
    case ccBlue: return QColor(0, 0, 230);
    case ccGray: return QColor(128, 128, 128);
    default: return QColor(0, 0, 0);
  }
}

}  // namespace

TChannelSelector::TChannelSelector(QWidget* parent) : QWidget(parent) {
  setMinimumSize(60, 20);
  setMouseTracking(false);
}

void TChannelSelector::SetChannelsVisible(TColorChannels channels) {
  visible_ = channels;
  update();
}

void TChannelSelector::SetChannelsSelected(TColorChannels channels) {
  selected_ = channels;
  update();
}

std::vector<TColorChannel> TChannelSelector::Shown() const {
  std::vector<TColorChannel> shown;
  for (int c = ccRed; c <= ccRGB; ++c)
    if (visible_ & (1u << c)) shown.push_back(TColorChannel(c));
  return shown;
}

// Side by side, the first at the left edge and the last at the right (a
// single one centred), vertically centred.
QRect TChannelSelector::ChannelRect(TColorChannel c) const {
  const std::vector<TColorChannel> shown = Shown();
  const int n = int(shown.size());
  for (int i = 0; i < n; ++i)
    if (shown[size_t(i)] == c) {
      const int x = n == 1 ? (width() - kCell) / 2 : i * (width() - kCell) / (n - 1);
      return QRect(x, (height() - kCell) / 2, kCell, kCell);
    }
  return {};
}

int TChannelSelector::ChannelAt(QPoint p) const {
  for (TColorChannel c : Shown())
    if (ChannelRect(c).contains(p)) return c;
  return -1;
}

void TChannelSelector::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  for (TColorChannel c : Shown()) {
    const QRect r = ChannelRect(c);
    bool on = (selected_ & ChannelBit(c)) != 0;
    if (pressed_ == c && pressedLook_) on = !on;
    // Selected: sunken frame and the full colour; otherwise a pale disc.
    p.setPen(on ? QColor(60, 60, 60) : QColor(170, 170, 170));
    p.setBrush(on ? QColor(225, 225, 225) : palette().button().color());
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    QColor fill = ChannelColor(c);
    if (!on) fill = QColor((fill.red() + 2 * 235) / 3, (fill.green() + 2 * 235) / 3, (fill.blue() + 2 * 235) / 3);
    p.setPen(Qt::NoPen);
    if (c == ccRGB) {
      const QRectF d = QRectF(r).adjusted(4, 4, -4, -4);
      for (int k = 0; k < 3; ++k) {
        QColor part = ChannelColor(TColorChannel(k));
        if (!on) part = QColor((part.red() + 470) / 3, (part.green() + 470) / 3, (part.blue() + 470) / 3);
        p.setBrush(part);
        p.drawPie(d, 90 * 16 + k * 120 * 16, 120 * 16);
      }
    } else {
      p.setBrush(fill);
      p.drawEllipse(QRectF(r).adjusted(4, 4, -4, -4));
    }
  }
}

void TChannelSelector::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    pressed_ = -1;  // any other button cancels a pending press
    update();
    return;
  }
  const int c = ChannelAt(e->position().toPoint());
  if (c < 0) return;
  if (AllowMultiSelect || c != active_) {
    pressed_ = c;
    pressedLook_ = true;
    update();
  }
}

void TChannelSelector::mouseMoveEvent(QMouseEvent* e) {
  if (pressed_ < 0) return;
  const bool over = ChannelAt(e->position().toPoint()) == pressed_;
  if (over != pressedLook_) {
    pressedLook_ = over;
    update();
  }
}

void TChannelSelector::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || pressed_ < 0) return;
  const TColorChannel c = TColorChannel(pressed_);
  const bool over = ChannelAt(e->position().toPoint()) == pressed_;
  pressed_ = -1;
  update();
  if (!over) return;
  TColorChannels next = AllowMultiSelect ? selected_ ^ ChannelBit(c) : ChannelBit(c);
  if (!AllowMultiSelect) active_ = c;
  if (OnChanging) OnChanging(selected_, next);
  selected_ = next;
  update();
  emit Change();
}
