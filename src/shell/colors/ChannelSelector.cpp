/*
 * Draws a row of colour-channel buttons and turns mouse and keyboard input into a set of selected
 * channels. Layout, hit testing, painting and key movement share the list from Shown, so a hidden
 * channel has no rectangle and cannot be hit. A mouse press only arms a channel; the release over
 * it, like Space, goes through Click, which computes the new set, lets OnChanging edit it, stores
 * it and emits Change. The setters store state directly and bypass Click, so OnChanging does not
 * run for them.
 */
#include "shell/colors/ChannelSelector.h"

#include <algorithm>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kCell = 16;
constexpr int kGap = 4;  // least room between two channels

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
  setFocusPolicy(Qt::TabFocus);
  setMouseTracking(false);
}

QSize TChannelSelector::sizeHint() const {
  const int n = int(Shown().size());
  // Five channels need 5 * 16 + 4 * 4 = 96 pixels; three need 56 and get the minimum of 60.
  return {std::max(60, n * kCell + (n - 1) * kGap), 20};
}

void TChannelSelector::SetChannelsVisible(TColorChannels channels) {
  visible_ = channels;
  updateGeometry();
  update();
}

void TChannelSelector::SetChannelsSelected(TColorChannels channels) {
  selected_ = channels;
  update();
}

void TChannelSelector::SetActiveChannel(TColorChannel channel) {
  if (channel < ccRed || channel > ccRGB) return;
  // Compared before the fields are overwritten; setting the state that already holds repaints but
  // emits nothing.
  const bool changed = active_ != channel || selected_ != ChannelBit(channel);
  active_ = channel;
  selected_ = ChannelBit(channel);
  update();
  if (changed) emit Change();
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
      // At width 96 with five shown, x runs 0, 20, 40, 60, 80. The single-channel case is apart
      // because n - 1 would divide by zero.
      const int x = n == 1 ? (width() - kCell) / 2 : i * (width() - kCell) / (n - 1);
      return QRect(x, (height() - kCell) / 2, kCell, kCell);
    }
  // A channel that is not shown gets a null rectangle, which contains no point.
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
    // While the pointer is over the pressed channel it is drawn inverted, which previews the
    // toggle; selected_ itself stays unchanged until the release.
    if (pressed_ == c && pressedLook_) on = !on;
    // Selected: sunken frame and the full colour; otherwise a pale disc.
    p.setPen(on ? QColor(60, 60, 60) : QColor(170, 170, 170));
    p.setBrush(on ? QColor(225, 225, 225) : palette().button().color());
    // The half-pixel inset puts the one-pixel pen on pixel centres, so the antialiased frame stays
    // sharp.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    QColor fill = ChannelColor(c);
    // One part channel colour to two parts light grey 235: a red of 220 becomes (220 + 470) / 3 =
    // 230 and a 0 becomes 156.
    if (!on) fill = QColor((fill.red() + 2 * 235) / 3, (fill.green() + 2 * 235) / 3, (fill.blue() + 2 * 235) / 3);
    p.setPen(Qt::NoPen);
    if (c == ccRGB) {
      const QRectF d = QRectF(r).adjusted(4, 4, -4, -4);
      for (int k = 0; k < 3; ++k) {
        QColor part = ChannelColor(TColorChannel(k));
        if (!on) part = QColor((part.red() + 470) / 3, (part.green() + 470) / 3, (part.blue() + 470) / 3);
        p.setBrush(part);
        // Qt counts pie angles in sixteenths of a degree, counterclockwise from three o'clock, so
        // the first third starts at the top and runs down the left side.
        p.drawPie(d, 90 * 16 + k * 120 * 16, 120 * 16);
      }
    } else {
      p.setBrush(fill);
      p.drawEllipse(QRectF(r).adjusted(4, 4, -4, -4));
    }
  }
  if (hasFocus()) {
    const int c = focused_ >= 0 ? focused_ : active_;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(palette().windowText().color(), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(ChannelRect(TColorChannel(c)).adjusted(-2, -2, 1, 1));
  }
}

bool TChannelSelector::event(QEvent* e) {
  // Without a hint of its own, the control names the channel under the mouse.
  if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int c = ChannelAt(help->pos());
    if (c >= 0)
      QToolTip::showText(help->globalPos(), QString::fromLatin1(kColorChannelNames[size_t(c)]), this, ChannelRect(TColorChannel(c)));
    else
      QToolTip::hideText();
    // Reporting the event as handled keeps QWidget from processing the tool tip request as well.
    return true;
  }
  return QWidget::event(e);
}

void TChannelSelector::keyPressEvent(QKeyEvent* e) {
  const std::vector<TColorChannel> shown = Shown();
  const int current = focused_ >= 0 ? focused_ : active_;
  const auto at = std::find(shown.begin(), shown.end(), TColorChannel(current));
  switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
      if (shown.empty()) break;
      // A current channel that is hidden restarts at the first one shown. The clamp stops at
      // either end instead of wrapping round.
      int i = at == shown.end() ? 0 : int(at - shown.begin()) + (e->key() == Qt::Key_Left ? -1 : 1);
      i = std::clamp(i, 0, int(shown.size()) - 1);
      focused_ = shown[size_t(i)];
      // One channel at a time: moving picks it, as in a row of radio buttons.
      if (!AllowMultiSelect) Click(TColorChannel(focused_));
      update();
      return;
    }
    case Qt::Key_Space:
      // With single selection, Space on the active channel changes nothing, because Click returns
      // early.
      if (at != shown.end()) Click(*at);
      return;
    default:
      QWidget::keyPressEvent(e);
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
  // With single selection the active channel is not armed, since clicking it would have no effect.
  if (AllowMultiSelect || c != active_) {
    pressed_ = c;
    pressedLook_ = true;
    update();
  }
}

void TChannelSelector::mouseMoveEvent(QMouseEvent* e) {
  if (pressed_ < 0) return;
  // pressed_ survives when the pointer leaves the button; only the look changes, so coming back
  // over it arms the release again.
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
  // Cleared before Click, so handlers called from there find no press pending; c keeps the
  // channel.
  pressed_ = -1;
  update();
  if (!over) return;
  focused_ = c;
  Click(c);
}

void TChannelSelector::Click(TColorChannel c) {
  if (!AllowMultiSelect && c == active_) return;
  // The exclusive or flips just this channel's bit: 011 with 010 gives 001, and a second click
  // gives 011 again.
  TColorChannels next = AllowMultiSelect ? selected_ ^ ChannelBit(c) : ChannelBit(c);
  // With multiple selection a click leaves active_ alone. OnChanging runs while selected_ still
  // holds the old set, but with single selection active_ is already the new channel.
  if (!AllowMultiSelect) active_ = c;
  if (OnChanging) OnChanging(selected_, next);
  selected_ = next;
  update();
  emit Change();
}
