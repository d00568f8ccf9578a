/*
 * Draws and drives a field that is both a slider and a number to type, for one value or for a low
 * and high pair. TSpinScale turns mouse, wheel, keys and an inline editor into calls such as
 * StepBy, PointerAt and ApplyTyped. TNiceScrollBar and TNiceRangeBar answer by storing the new
 * value and returning whether it moved. Report then repaints and emits Change, followed by Scroll
 * with a code for the kind of move. The value must be stored before Report runs, since slots may
 * read it.
 */
#include "shell/widgets/NiceScrollBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr int kPad = 6;           // text inside the field's edges
constexpr int kWheelNotch = 120;  // angle delta of one wheel step

// Where the value part of a caption starts: its first marker.
qsizetype FirstMarker(const QString& caption) {
  qsizetype first = -1;
  // The markers may stand in any order, so the smallest index wins: "Range: <max>" gives 7.
  // Without a marker the result stays -1, and the caption has no value part.
  for (const char* marker : {"<pos>", "<min>", "<max>"}) {
    const qsizetype i = caption.indexOf(QLatin1String(marker));
    if (i >= 0 && (first < 0 || i < first)) first = i;
  }
  return first;
}

// The whole numbers in a typed text, clamped into int; negative ones only
// where the range has them, so "2-5" reads as two numbers.
std::vector<int> TypedNumbers(const QString& text, bool negatives) {
  static const QRegularExpression plain(QStringLiteral("\\d+")), signedNumber(QStringLiteral("-?\\d+"));
  std::vector<int> numbers;
  auto it = (negatives ? signedNumber : plain).globalMatch(text);
  while (it.hasNext()) {
    const QString digits = it.next().captured();
    bool ok = false;
    qlonglong v = digits.toLongLong(&ok);
    if (!ok) v = digits.startsWith(QLatin1Char('-')) ? LLONG_MIN : LLONG_MAX;  // too many digits
    // 3000000000 fits the 64-bit number but not an int, and becomes 2147483647.
    numbers.push_back(int(std::clamp<qlonglong>(v, INT_MIN, INT_MAX)));
  }
  return numbers;
}

QColor Mix(const QColor& a, const QColor& b, int percentOfB) {
  // From 255 to 55 at 35 percent: 255 - 200 * 35 / 100 = 185.
  auto m = [&](int x, int y) { return x + (y - x) * percentOfB / 100; };
  return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()));
}

}  // namespace

// ---------------------------------------------------------------- the field

TSpinScale::TSpinScale(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Without tracking, moves with no button down would not arrive, and the cursor could not change
  // over the value.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  editor_ = new QLineEdit(this);
  editor_->setObjectName(QStringLiteral("ValueEditor"));
  editor_->setFrame(false);
  editor_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  editor_->hide();
  // The filter sees the editor's Enter, Escape and loss of focus, each of which ends the typing.
  editor_->installEventFilter(this);
  captionClick_ = new QTimer(this);
  captionClick_->setSingleShot(true);
  connect(captionClick_, &QTimer::timeout, this, [this] {
    // A single click on the caption jumps there, as anywhere on the track.
    Report(PointerAt(pressAt_.x(), true), scPosition);
  });
}

QString TSpinScale::Prefix() const {
  const qsizetype i = FirstMarker(caption_);
  return i < 0 ? caption_ : caption_.left(i);
}

QString TSpinScale::CaptionText() const { return Prefix() + ValueText(); }

void TSpinScale::SetCaption(const QString& caption) {
  caption_ = caption;
  // The size hint depends on the caption, so the layout has to ask again.
  updateGeometry();
  update();
}

// The field without its frame. Painting, hit tests and the value-to-pixel sums all start from this
// rectangle, so they agree on where a value lies.
QRect TSpinScale::Inner() const {
  const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  return rect().adjusted(fw, fw, -fw, -fw);
}

// The clickable area of the value, flush with the right inner edge. A text 20 pixels wide gives 20
// + 6 + 3 + 1 = 30 pixels.
QRect TSpinScale::ValueRect() const {
  const QRect inner = Inner();
  const int w = fontMetrics().horizontalAdvance(ValueText());
  return QRect(inner.right() - kPad - w - kPad / 2, inner.top(), w + kPad + kPad / 2 + 1, inner.height());
}

QRect TSpinScale::CaptionRect() const {
  const QRect inner = Inner();
  const int w = fontMetrics().horizontalAdvance(Prefix().trimmed());
  // An empty rectangle contains no point, so a field without a caption has no caption clicks and
  // no reset by double-click.
  if (w == 0) return {};
  return QRect(inner.left(), inner.top(), std::min(kPad + w + kPad / 2, ValueRect().left() - inner.left()),
               inner.height());
}

int TSpinScale::XOf(int value, int min, int max) const {
  const QRect inner = Inner();
  if (max <= min) return inner.left();
  // Half the range is added to round to the nearest pixel: with 0..100 over 200 pixels, 50 gives
  // (10000 + 50) / 100 = 100. The maximum lands one pixel past the inner area, so the painters
  // clamp or clip.
  return inner.left() + int((int64_t(value - min) * inner.width() + (max - min) / 2) / (max - min));
}

int TSpinScale::ValueAt(int x, int min, int max) const {
  const QRect inner = Inner();
  if (inner.width() <= 0 || max <= min) return min;
  // A pointer dragged beyond the field counts as its edge, so it yields min or max. Inside, the
  // nearest value wins: offset 57 of 200 pixels over 0..10 gives (570 + 100) / 200 = 3.
  const int64_t offset = std::clamp(x - inner.left(), 0, inner.width());
  return min + int((offset * (max - min) + inner.width() / 2) / inner.width());
}

// The common end of user input. A move that left the value as it was emits nothing, and Change
// goes out before Scroll.
void TSpinScale::Report(bool moved, int code) {
  if (!moved) return;
  update();
  emit Change();
  emit Scroll(code);
}

QSize TSpinScale::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  const int fw = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const QString prefix = Prefix().trimmed();
  const int gap = prefix.isEmpty() ? 0 : 2 * fm.averageCharWidth();
  // Measured with the widest value text rather than the current one, so the field need not change
  // its width as the value changes.
  const int w =
      fm.horizontalAdvance(prefix) + gap + fm.horizontalAdvance(WidestValueText()) + 2 * kPad + 2 * fw;
  return {std::max(w, 80), fm.height() + 2 * fw + 8};
}

// Nothing is cut: the field is never narrower than its caption and value.
QSize TSpinScale::minimumSizeHint() const { return sizeHint(); }

void TSpinScale::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
  frame.midLineWidth = 0;
  frame.state |= QStyle::State_Sunken;
  // While the editor is open it has the keyboard, not this widget, so the focused look is set by
  // hand.
  if (editor_->isVisible()) frame.state |= QStyle::State_HasFocus;
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &p, this);

  const QRect inner = Inner();
  p.save();
  // Keeps the track off the frame, since XOf can return a pixel just past the inner area.
  p.setClipRect(inner);
  PaintTrack(p, inner);
  p.restore();

  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  p.setPen(palette().color(group, QPalette::Text));
  const QRect value = ValueRect();
  if (!editor_->isVisible())
    p.drawText(value.adjusted(0, 0, -kPad, 0), Qt::AlignRight | Qt::AlignVCenter, ValueText());
  const QRect text = inner.adjusted(kPad, 0, 0, 0);
  // The caption gets what the value leaves free and is shortened with dots when that is too
  // little.
  const int room = value.left() - text.left();
  p.drawText(QRect(text.left(), text.top(), std::max(0, room), text.height()),
             Qt::AlignLeft | Qt::AlignVCenter,
             fontMetrics().elidedText(Prefix().trimmed(), Qt::ElideRight, std::max(0, room)));
}

void TSpinScale::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  setFocus(Qt::MouseFocusReason);
  // A caption click still waiting would otherwise fire during this new press and jump to its
  // place, because the timer reads pressAt_ only when it runs out.
  captionClick_->stop();
  pressAt_ = e->position().toPoint();
  dragMoved_ = false;
  if (ValueRect().contains(pressAt_)) {
    press_ = Press::Value;
  } else if (CaptionRect().contains(pressAt_)) {
    press_ = Press::Caption;
  } else {
    press_ = Press::Track;
    // True marks the start of a press, at which the range bar picks the end to move. A press on a
    // text puts this off until it becomes a drag.
    dragMoved_ = PointerAt(pressAt_.x(), true);
    Report(dragMoved_, scTrack);
  }
}

void TSpinScale::mouseMoveEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (press_ == Press::None) {
    setCursor(ValueRect().contains(at) ? Qt::IBeamCursor : Qt::ArrowCursor);
    return;
  }
  if (press_ == Press::Value || press_ == Press::Caption) {
    // Pressed on a text, the pointer drags once it has really moved.
    if ((at - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    press_ = Press::Dragging;
    // The press on the text has picked no end yet, so this first move counts as the press.
    const bool moved = PointerAt(at.x(), true);
    dragMoved_ |= moved;
    Report(moved, scTrack);
    return;
  }
  const bool moved = PointerAt(at.x(), false);
  // Remembered over the whole drag, so the closing scPosition is sent even when the pointer
  // returns to where it began.
  dragMoved_ |= moved;
  Report(moved, scTrack);
}

void TSpinScale::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || press_ == Press::None) return QWidget::mouseReleaseEvent(e);
  const Press press = press_;
  press_ = Press::None;
  if (press == Press::Value) {
    OpenEditor();
  } else if (press == Press::Caption) {
    // Wait whether a double-click (the reset) follows.
    captionClick_->start(QApplication::doubleClickInterval());
  } else if (dragMoved_) {
    emit Scroll(scPosition);
  }
}

void TSpinScale::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && isEnabled() && CaptionRect().contains(e->position().toPoint())) {
    // The first click of the pair has started the timer; stopped here, it can't jump away from the
    // value just reset. With press_ cleared, the second release does nothing.
    captionClick_->stop();
    press_ = Press::None;
    ResetValue();
    update();
    return;
  }
  // Qt sends this event in place of the second press, so elsewhere on the field it has to act as a
  // press.
  mousePressEvent(e);
}

void TSpinScale::wheelEvent(QWheelEvent* e) {
  int delta = e->angleDelta().y();
  if (delta == 0) delta = -e->angleDelta().x();  // a tilt to the left lowers
  // The value follows the wheel's turn, also where the desktop inverts scrolling.
  if (e->inverted()) delta = -delta;
  // Fine wheels send less than a notch at a time, so the rest is carried over: three turns of 50
  // make 150, which is one step with 30 left. Division truncates toward zero, so turning back
  // works the same way.
  wheelRest_ += delta;
  const int steps = wheelRest_ / kWheelNotch;
  wheelRest_ -= steps * kWheelNotch;
  if (steps != 0) Report(StepBy(steps), steps > 0 ? scLineDown : scLineUp);
  // Accepted even when nothing moved, so a scroll area around the field doesn't scroll instead.
  e->accept();
}

void TSpinScale::keyPressEvent(QKeyEvent* e) {
  // Keys on the number pad count as the plain ones; with Shift, Ctrl or another modifier the key
  // is passed on.
  const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::NoModifier) return QWidget::keyPressEvent(e);
  auto pageOrEnd = [this](bool moved, int code) {
    Report(moved, code);
    if (moved) emit Scroll(scEndScroll);
  };
  switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
      Report(StepBy(-1), scLineUp);
      return;
    case Qt::Key_Right:
    case Qt::Key_Up:
      Report(StepBy(1), scLineDown);
      return;
    case Qt::Key_PageUp:
      // The codes ending in Down and Bottom go with a growing value, so Page Up, which raises it,
      // reports scPageDown.
      pageOrEnd(PageBy(1), scPageDown);
      return;
    case Qt::Key_PageDown:
      pageOrEnd(PageBy(-1), scPageUp);
      return;
    case Qt::Key_Home:
      pageOrEnd(ToEnd(false), scTop);
      return;
    case Qt::Key_End:
      pageOrEnd(ToEnd(true), scBottom);
      return;
    case Qt::Key_F2:
      OpenEditor();
      return;
    default:
      break;
  }
  const QString text = e->text();
  if (text.size() == 1 && (text[0].isDigit() || text[0] == QLatin1Char('-'))) {
    // The typed character replaces the old value and starts the new text.
    OpenEditor(text);
    return;
  }
  // Enter and Escape belong to the window (OK and Cancel).
  QWidget::keyPressEvent(e);
}

void TSpinScale::OpenEditor(const QString& startText) {
  if (!isEnabled()) return;
  // A waiting caption click must not move the value while the user types.
  captionClick_->stop();
  editor_->setText(startText.isEmpty() ? EditText() : startText);
  PlaceEditor();
  editor_->show();
  editor_->setFocus(Qt::OtherFocusReason);
  // The old value is selected so that typing replaces it. After a starting character the cursor
  // goes behind it, so 4 and then 2 make 42.
  if (startText.isEmpty())
    editor_->selectAll();
  else
    editor_->end(false);
  update();
}

void TSpinScale::PlaceEditor() {
  const QRect inner = Inner();
  const int width =
      std::max(ValueRect().width(), fontMetrics().horizontalAdvance(QStringLiteral("-000000")) + 2 * kPad);
  const int left = std::max(inner.left(), inner.right() + 1 - width);
  editor_->setGeometry(left, inner.top(), inner.right() + 1 - left, inner.height());
  editor_->setTextMargins(0, 0, kPad - 2, 0);
}

void TSpinScale::CloseEditor(bool take) {
  if (!editor_->isVisible()) return;
  const QString typed = editor_->text();
  // The field keeps the keyboard, so that Enter afterwards answers the window.
  const bool hadFocus = editor_->hasFocus();
  // Hidden before the focus moves: losing focus calls CloseEditor(true) through the event filter,
  // and that call must find the editor closed. Otherwise Escape would take the text after all.
  editor_->hide();
  if (hadFocus) setFocus(Qt::OtherFocusReason);
  // Applied last, so slots of Change find the editor closed.
  if (take) Report(ApplyTyped(typed), scEndScroll);
  update();
}

bool TSpinScale::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        CloseEditor(true);
        return true;  // taken here: Enter while typing is no OK of the window
      }
      if (key->key() == Qt::Key_Escape) {
        CloseEditor(false);
        return true;
      }
    } else if (event->type() == QEvent::ShortcutOverride) {
      // Enter and Escape go to the editor before any shortcut of the window.
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
        // Accepting makes Qt deliver the key as an ordinary KeyPress, which the branch above then
        // handles.
        event->accept();
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      // Leaving the editor by a click elsewhere or by Tab takes the text, as Enter does. The event
      // still goes on to the editor.
      CloseEditor(true);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TSpinScale::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange && !isEnabled()) {
    // A field being disabled drops a waiting click, a drag and any typed text without applying
    // them.
    captionClick_->stop();
    press_ = Press::None;
    CloseEditor(false);
  }
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) updateGeometry();
  QWidget::changeEvent(e);
}

void TSpinScale::resizeEvent(QResizeEvent* e) {
  if (editor_->isVisible()) PlaceEditor();
  QWidget::resizeEvent(e);
}

// ---------------------------------------------------------------- one value

TNiceScrollBar::TNiceScrollBar(QWidget* parent) : TSpinScale(parent) {}

// Sets everything without emitting Change. Range and step come before the position because Snap
// works with them, and a step below 1 becomes 1 since Snap divides by it. An empty hint leaves the
// tooltip as it is.
void TNiceScrollBar::Setup(const QString& caption, int min, int max, int step, int def, const QString& hint) {
  min_ = min;
  max_ = std::max(min, max);
  step_ = std::max(step, 1);
  default_ = def;
  position_ = Snap(def);
  SetCaption(caption);
  if (!hint.isEmpty()) setToolTip(hint);
}

void TNiceScrollBar::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  const int old = position_;
  position_ = Snap(position_);
  updateGeometry();
  update();
  // Change is emitted only when the new limits pushed the position elsewhere.
  if (old != position_) emit Change();
}

int TNiceScrollBar::Snap(int position) const {
  position = std::clamp(position, min_, max_);
  // The grid starts at min_, not at zero. With 1..20 and step 5, position 9 gives 1 + (8 + 2) / 5
  // * 5 = 11. Position 20 gives 21, which the next line cuts to 20, so the maximum can be reached
  // even when it lies off the grid.
  const int64_t onGrid = min_ + (int64_t(position) - min_ + step_ / 2) / step_ * step_;
  return int(std::min<int64_t>(max_, onGrid));
}

// The number shown for a position may differ from the position stored; without a function the two
// are the same.
int TNiceScrollBar::Shown(int position) const { return shown_ ? shown_(position) : position; }

QString TNiceScrollBar::TextOf(int position) const {
  return text_ ? text_(position) : QString::number(Shown(position));
}

// Emits nothing itself, so that callers choose the signals. The comparison comes after snapping,
// so a drag within one grid step is no move.
bool TNiceScrollBar::MoveTo(int position) {
  position = Snap(position);
  if (position == position_) return false;
  position_ = position;
  update();
  return true;
}

void TNiceScrollBar::SetPosition(int position) {
  if (MoveTo(position)) emit Change();
}

void TNiceScrollBar::SetPositionSilently(int position) {
  position_ = Snap(position);
  update();
}

void TNiceScrollBar::ResetToDefault() {
  SetPosition(default_);
  // Sent even when the value already was the default, unlike Change.
  emit Scroll(scEndScroll);
}

void TNiceScrollBar::SetValueDisplay(std::function<int(int)> shown, std::function<QString(int)> text) {
  // An empty function brings the plain number back. The texts may now have other widths, so the
  // layout is asked again.
  shown_ = std::move(shown);
  text_ = std::move(text);
  updateGeometry();
  update();
}

void TNiceScrollBar::SetThumbColor(const QColor& color) {
  thumb_ = color;
  update();
}

QString TNiceScrollBar::ValueText() const {
  const qsizetype i = FirstMarker(caption_);
  if (i < 0) return {};
  return caption_.mid(i).replace(QStringLiteral("<pos>"), TextOf(position_));
}

// The editor gets the plain number even where a text function shows something else, because
// ApplyTyped looks for digits.
QString TNiceScrollBar::EditText() const { return QString::number(Shown(position_)); }

QString TNiceScrollBar::WidestValueText() const {
  const qsizetype i = FirstMarker(caption_);
  if (i < 0) return {};
  // The ends, the default and, for shown texts of their own, a sample of the grid.
  std::vector<int> candidates = {min_, max_, Snap(default_), position_};
  if (text_) {
    const int64_t count = (int64_t(max_) - min_) / step_ + 1;
    // Calling the text function for every position could be slow, so about 64 are sampled: 0..1000
    // with step 1 takes every 15th.
    const int64_t stride = std::max<int64_t>(1, count / 64);
    for (int64_t k = 0; k < count; k += stride) candidates.push_back(int(min_ + k * step_));
  }
  QString widest;
  int widestWidth = -1;
  for (int p : candidates) {
    const QString t = caption_.mid(i).replace(QStringLiteral("<pos>"), TextOf(p));
    const int w = fontMetrics().horizontalAdvance(t);
    if (w > widestWidth) widest = t, widestWidth = w;
  }
  return widest;
}

bool TNiceScrollBar::ApplyTyped(const QString& text) {
  const std::vector<int> numbers = TypedNumbers(text, true);
  if (numbers.empty()) return false;
  const int typed = numbers.front();
  if (!shown_) return MoveTo(typed);
  // The position whose shown number is nearest; the lower one on a tie.
  int best = position_;
  int64_t bestDistance = INT64_MAX;
  // The shown numbers follow no known rule, so the whole grid is tried. If ten times the position
  // is shown and 37 is typed, position 4 wins: 40 is 3 away, 30 is 7. The 64-bit counter can pass
  // a max_ near the top of int without wrapping.
  for (int64_t p = min_; p <= max_; p += step_) {
    const int64_t d = std::llabs(int64_t(Shown(int(p))) - typed);
    if (d < bestDistance) best = int(p), bestDistance = d;
  }
  // max_ may lie off the grid, where the loop doesn't reach it.
  if (const int64_t d = std::llabs(int64_t(Shown(max_)) - typed); d < bestDistance) best = max_;
  return MoveTo(best);
}

bool TNiceScrollBar::StepBy(int steps) {
  // Snapping also leads back to the grid: with 1..20 and step 5, one step down from 20 gives 15,
  // which snaps to 16.
  return MoveTo(int(std::clamp<int64_t>(int64_t(position_) + int64_t(steps) * step_, INT_MIN, INT_MAX)));
}

bool TNiceScrollBar::PageBy(int pages) {
  const int64_t steps = (int64_t(max_) - min_ + step_ - 1) / step_;
  // A page is a tenth of the grid steps but at least one: 25 for 0..255, 1 for 0..5.
  const int64_t page = std::max<int64_t>(1, steps / 10) * step_;
  return MoveTo(int(std::clamp<int64_t>(position_ + pages * page, INT_MIN, INT_MAX)));
}

bool TNiceScrollBar::ToEnd(bool top) { return MoveTo(top ? max_ : min_); }

// There is one value to move, so the start of a press needs no special care.
bool TNiceScrollBar::PointerAt(int x, bool) { return MoveTo(ValueAt(x, min_, max_)); }

void TNiceScrollBar::PaintTrack(QPainter& p, const QRect& inner) {
  const bool enabled = isEnabled();
  const QColor highlight =
      palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Highlight);
  const QColor base = palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Base);
  // Ranges around zero fill from zero, so the sign shows at a glance.
  const int origin = std::clamp(0, min_, max_);
  const int x0 = XOf(origin, min_, max_), x1 = XOf(position_, min_, max_);
  // The last pixel is left out, so a value at the origin gives a width of zero and no fill.
  const QRect fill(QPoint(std::min(x0, x1), inner.top()), QPoint(std::max(x0, x1) - 1, inner.bottom()));
  p.fillRect(fill, Mix(base, enabled ? highlight : palette().color(QPalette::Mid), enabled ? 35 : 40));
  if (thumb_.isValid()) {
    // Nine pixels centred on the value, held inside so the thumb stays whole at both ends.
    const QRect thumb(std::clamp(x1 - 4, inner.left(), inner.right() - 8), inner.top(), 9, inner.height());
    p.fillRect(thumb, enabled ? thumb_ : Mix(thumb_, base, 60));
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(thumb.adjusted(0, 0, -1, -1));
  } else {
    const int x = std::clamp(x1 - 1, inner.left(), inner.right() - 1);
    p.fillRect(QRect(x, inner.top(), 2, inner.height()),
               enabled ? highlight : palette().color(QPalette::Mid));
  }
}

// ---------------------------------------------------------------- range bar

TNiceRangeBar::TNiceRangeBar(QWidget* parent) : TSpinScale(parent) {}

void TNiceRangeBar::Setup(const QString& caption, int min, int max, int low, int high, const QString& hint) {
  min_ = min;
  max_ = std::max(min, max);
  // The defaults are copied from the stored ends, so they are already clamped and in order.
  SetRangeSilently(low, high);
  defLow_ = low_;
  defHigh_ = high_;
  SetCaption(caption);
  if (!hint.isEmpty()) setToolTip(hint);
}

QString TNiceRangeBar::ValueText() const {
  const qsizetype i = FirstMarker(caption_);
  if (i < 0) return {};
  return caption_.mid(i)
      .replace(QStringLiteral("<min>"), QString::number(low_))
      .replace(QStringLiteral("<max>"), QString::number(high_));
}

QString TNiceRangeBar::EditText() const { return QStringLiteral("%1-%2").arg(low_).arg(high_); }

QString TNiceRangeBar::WidestValueText() const {
  const qsizetype i = FirstMarker(caption_);
  if (i < 0) return {};
  const QString a = QString::number(min_), b = QString::number(max_);
  // Either end can reach either limit, so both markers get the wider one: 0..255 is measured as
  // 255 twice.
  const QString widest = fontMetrics().horizontalAdvance(a) > fontMetrics().horizontalAdvance(b) ? a : b;
  return caption_.mid(i).replace(QStringLiteral("<min>"), widest).replace(QStringLiteral("<max>"), widest);
}

bool TNiceRangeBar::Apply(int low, int high) {
  low = std::clamp(low, min_, max_);
  high = std::clamp(high, min_, max_);
  // Keeps low_ <= high_. From 20 and 60, a low of 70 gives 70 and 70; a high of 10 gives 10 and
  // 10. When both are new and crossed, the low one wins.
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

// Sets the two chosen ends, whereas TNiceScrollBar::SetRange sets the limits.
void TNiceRangeBar::SetRange(int low, int high) {
  if (Apply(low, high)) emit Change();
}

void TNiceRangeBar::SetRangeSilently(int low, int high) {
  // Starting from the full range makes the result independent of the old ends: 8 and 3 within
  // 0..10 give 8 and 8. Apply may then see no change, so the repaint is asked for below.
  low_ = min_, high_ = max_;
  Apply(low, high);
  update();
}

// Moves the end last grabbed and takes the other along when they would cross: with 20 and 60,
// moving the low end to 70 gives 70 and 70.
bool TNiceRangeBar::MoveEnd(int value) {
  return grabbed_ == 0 ? Apply(value, std::max(value, high_)) : Apply(std::min(low_, value), value);
}

bool TNiceRangeBar::ApplyTyped(const QString& text) {
  const std::vector<int> numbers = TypedNumbers(text, min_ < 0);
  if (numbers.empty()) return false;
  // A single number moves only the grabbed end; of two or more, the first two count, in either
  // order.
  if (numbers.size() == 1) return MoveEnd(numbers.front());
  const int a = numbers[0], b = numbers[1];
  return Apply(std::min(a, b), std::max(a, b));
}

bool TNiceRangeBar::StepBy(int steps) {
  const int end = grabbed_ == 0 ? low_ : high_;
  return MoveEnd(int(std::clamp<int64_t>(int64_t(end) + steps, INT_MIN, INT_MAX)));
}

bool TNiceRangeBar::PageBy(int pages) {
  // A tenth of the range but at least 1, so a narrow range still moves.
  const int page = std::max(1, (max_ - min_) / 10);
  return StepBy(pages * page);
}

// Going to the far limit takes the other end along: with the high end grabbed, Home puts both on
// min_.
bool TNiceRangeBar::ToEnd(bool top) { return MoveEnd(top ? max_ : min_); }

bool TNiceRangeBar::PointerAt(int x, bool pressed) {
  if (pressed) {
    const int xl = XOf(low_, min_, max_), xh = XOf(high_, min_, max_);
    const int dl = std::abs(x - xl), dh = std::abs(x - xh);
    // The nearer end is grabbed, 0 for low and 1 for high. When both lie on one pixel, a press to
    // the left takes the low one, otherwise the high one, so they can be pulled apart. The choice
    // outlasts the press: keys, wheel and a single typed number move the same end.
    grabbed_ = (dl < dh || (dl == dh && x < xl)) ? 0 : 1;
  }
  return MoveEnd(ValueAt(x, min_, max_));
}

void TNiceRangeBar::ResetValue() {
  // Change is sent only for a real move, the closing Scroll in either case.
  if (Apply(defLow_, defHigh_)) emit Change();
  emit Scroll(scEndScroll);
}

void TNiceRangeBar::PaintTrack(QPainter& p, const QRect& inner) {
  const bool enabled = isEnabled();
  const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
  const QColor highlight = palette().color(group, QPalette::Highlight);
  const QColor base = palette().color(group, QPalette::Base);
  const int xl = XOf(low_, min_, max_), xh = XOf(high_, min_, max_);
  // At least one pixel wide, also when both ends coincide.
  p.fillRect(QRect(QPoint(xl, inner.top()), QPoint(std::max(xl, xh - 1), inner.bottom())),
             Mix(base, enabled ? highlight : palette().color(QPalette::Mid), enabled ? 35 : 40));
  // Drawn over the fill, the high end last, so it lies on top where the two meet.
  for (int end = 0; end < 2; ++end) {
    const int x = std::clamp((end ? xh : xl) - 1, inner.left(), inner.right() - 1);
    // The end the keys move is the stronger one while the field has the keyboard.
    const bool keyEnd = hasFocus() && end == grabbed_;
    const QColor c = !enabled ? palette().color(QPalette::Mid)
                     : keyEnd ? highlight
                              : palette().color(QPalette::Dark);
    p.fillRect(QRect(x, inner.top(), keyEnd ? 3 : 2, inner.height()), c);
  }
}
