#include "shell/widgets/NiceScrollBar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QVBoxLayout>
#include <algorithm>

TNiceScrollBar::TNiceScrollBar(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  label_ = new QLabel(this);
  bar_ = new QScrollBar(Qt::Horizontal, this);
  bar_->setTracking(true);
  bar_->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(label_);
  layout->addWidget(bar_);
  label_->installEventFilter(this);
  connect(bar_, &QScrollBar::valueChanged, this, &TNiceScrollBar::BarValueChanged);
  connect(bar_, &QScrollBar::actionTriggered, this, &TNiceScrollBar::BarAction);
  connect(bar_, &QScrollBar::sliderReleased, this, [this] { emit Scroll(scPosition); });
  SyncBar();
  UpdateLabel();
}

void TNiceScrollBar::Setup(const QString& caption, int min, int max, int step, int def, const QString& hint) {
  caption_ = caption;
  min_ = min;
  max_ = std::max(min, max);
  step_ = std::max(step, 1);
  default_ = def;
  position_ = Snap(def);
  SyncBar();
  UpdateLabel();
  if (!hint.isEmpty()) setToolTip(hint);
}

void TNiceScrollBar::SetCaption(const QString& caption) {
  caption_ = caption;
  UpdateLabel();
}

void TNiceScrollBar::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  const int old = position_;
  position_ = Snap(position_);
  SyncBar();
  UpdateLabel();
  if (old != position_) emit Change();
}

int TNiceScrollBar::Snap(int position) const {
  position = std::clamp(position, min_, max_);
  return std::min(max_, min_ + (position - min_ + step_ / 2) / step_ * step_);
}

void TNiceScrollBar::SyncBar() {
  syncing_ = true;
  const int steps = (max_ - min_ + step_ - 1) / step_;
  bar_->setRange(0, steps);
  bar_->setSingleStep(1);
  bar_->setPageStep(std::max(1, steps / 10));
  bar_->setValue((position_ - min_ + step_ - 1) / step_);
  syncing_ = false;
}

void TNiceScrollBar::UpdateLabel() { label_->setText(CaptionText()); }

QString TNiceScrollBar::CaptionText() const {
  QString t = caption_;
  return t.replace(QStringLiteral("<pos>"), QString::number(position_));
}

void TNiceScrollBar::SetPosition(int position) {
  position = Snap(position);
  if (position == position_) return;
  position_ = position;
  SyncBar();
  UpdateLabel();
  emit Change();
}

void TNiceScrollBar::SetPositionSilently(int position) {
  position_ = Snap(position);
  SyncBar();
  UpdateLabel();
}

void TNiceScrollBar::ResetToDefault() {
  SetPosition(default_);
  emit Scroll(scEndScroll);
}

// The scroll bar reports the action before it moves; the code is kept and
// reported once the new position is known.
void TNiceScrollBar::BarAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      pendingCode_ = scLineDown;
      break;
    case QAbstractSlider::SliderSingleStepSub:
      pendingCode_ = scLineUp;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      pendingCode_ = scPageDown;
      break;
    case QAbstractSlider::SliderPageStepSub:
      pendingCode_ = scPageUp;
      break;
    case QAbstractSlider::SliderToMinimum:
      pendingCode_ = scTop;
      break;
    case QAbstractSlider::SliderToMaximum:
      pendingCode_ = scBottom;
      break;
    case QAbstractSlider::SliderMove:
      pendingCode_ = scTrack;
      break;
    default:
      pendingCode_ = -1;
      break;
  }
}

void TNiceScrollBar::BarValueChanged(int index) {
  if (syncing_) return;
  const int code = pendingCode_;
  pendingCode_ = -1;
  const int position = std::min(max_, min_ + index * step_);
  if (position != position_) {
    position_ = position;
    UpdateLabel();
    emit Change();
  }
  if (code < 0) return;
  emit Scroll(code);
  if (code == scPageUp || code == scPageDown || code == scTop || code == scBottom) emit Scroll(scEndScroll);
}

bool TNiceScrollBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == label_ && event->type() == QEvent::MouseButtonDblClick && isEnabled()) {
    ResetToDefault();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TNiceScrollBar::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) label_->setEnabled(isEnabled());
  QWidget::changeEvent(e);
}

// ---------------------------------------------------------------- range bar

TNiceRangeBar::TNiceRangeBar(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TNiceRangeBar::Setup(const QString& caption, int min, int max, int low, int high, const QString& hint) {
  caption_ = caption;
  min_ = min;
  max_ = std::max(min, max);
  SetRangeSilently(low, high);
  if (!hint.isEmpty()) setToolTip(hint);
}

QString TNiceRangeBar::CaptionText() const {
  QString t = caption_;
  return t.replace(QStringLiteral("<min>"), QString::number(low_))
      .replace(QStringLiteral("<max>"), QString::number(high_));
}

bool TNiceRangeBar::Apply(int low, int high) {
  low = std::clamp(low, min_, max_);
  high = std::clamp(high, min_, max_);
  if (low > high) {
    // The end that moved pushes the other one.
    if (low != low_)
      high = low;
    else
      low = high;
  }
  if (low == low_ && high == high_) return false;
  low_ = low;
  high_ = high;
  update();
  return true;
}

void TNiceRangeBar::SetRange(int low, int high) {
  if (Apply(low, high)) emit Change();
}

void TNiceRangeBar::SetRangeSilently(int low, int high) {
  low_ = min_, high_ = max_;
  Apply(low, high);
  update();
}

QSize TNiceRangeBar::sizeHint() const { return {160, fontMetrics().height() + 20}; }

QRect TNiceRangeBar::Groove() const {
  const int top = fontMetrics().height() + 4;
  return QRect(6, top, width() - 12, 12);
}

int TNiceRangeBar::XOf(int value) const {
  const QRect g = Groove();
  if (max_ == min_) return g.left();
  return g.left() + int(int64_t(value - min_) * g.width() / (max_ - min_));
}

int TNiceRangeBar::ValueAt(int x) const {
  const QRect g = Groove();
  if (g.width() <= 0) return min_;
  const int64_t v = int64_t(x - g.left()) * (max_ - min_) * 2 / g.width();
  return std::clamp(min_ + int((v + (v >= 0 ? 1 : -1)) / 2), min_, max_);
}

void TNiceRangeBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(QRect(0, 0, width(), fontMetrics().height() + 2), Qt::AlignLeft | Qt::AlignVCenter,
             CaptionText());
  const QRect g = Groove();
  p.fillRect(g.adjusted(0, 4, 0, -4), palette().color(QPalette::Mid));
  p.fillRect(QRect(QPoint(XOf(low_), g.top() + 4), QPoint(XOf(high_), g.bottom() - 4)),
             palette().color(isEnabled() ? QPalette::Highlight : QPalette::Mid));
  for (int i = 0; i < 2; ++i) {
    const int x = XOf(i ? high_ : low_);
    QRect thumb(x - 4, g.top(), 9, g.height());
    p.fillRect(thumb, palette().color(QPalette::Button));
    p.setPen(palette().color(hasFocus() && keyThumb_ == i ? QPalette::Highlight : QPalette::Dark));
    p.drawRect(thumb.adjusted(0, 0, -1, -1));
  }
}

void TNiceRangeBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int x = int(e->position().x());
  const int dl = std::abs(x - XOf(low_)), dh = std::abs(x - XOf(high_));
  grabbed_ = (dl < dh || (dl == dh && x < XOf(low_))) ? 0 : 1;
  keyThumb_ = grabbed_;
  mouseMoveEvent(e);
}

void TNiceRangeBar::mouseMoveEvent(QMouseEvent* e) {
  if (grabbed_ < 0) return;
  const int v = ValueAt(int(e->position().x()));
  const bool changed = grabbed_ == 0 ? Apply(v, std::max(v, high_)) : Apply(std::min(low_, v), v);
  if (changed) {
    emit Change();
    emit Scroll(scTrack);
  }
}

void TNiceRangeBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || grabbed_ < 0) return;
  grabbed_ = -1;
  emit Scroll(scPosition);
}

void TNiceRangeBar::keyPressEvent(QKeyEvent* e) {
  int d = 0;
  if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Down)
    d = -1;
  else if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Up)
    d = 1;
  if (!d) return QWidget::keyPressEvent(e);
  const bool changed = keyThumb_ == 0 ? Apply(low_ + d, std::max(low_ + d, high_))
                                      : Apply(std::min(low_, high_ + d), high_ + d);
  if (changed) emit Change();
  emit Scroll(d < 0 ? scLineUp : scLineDown);
}
