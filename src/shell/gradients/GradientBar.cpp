/*
 * Draws a gradient preview and a strip of draggable key markers, for either colour or opacity
 * keys. Both widgets hold plain pointers to a gradient they do not delete here, so it has to
 * outlive them or be replaced through SetGradient. In the key strip a press finds or adds a key,
 * selects it and starts a drag; moves then change the position of the selected key. Pixels and
 * positions convert through one pair of functions shared by painting and mouse handling.
 */
#include "shell/gradients/GradientBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cstdlib>

#include "shell/gradients/GradientData.h"

// ---------------------------------------------------------------- bar

TColorGradientBar::TColorGradientBar(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setMinimumSize(24, 8);
}

void TColorGradientBar::SetGradient(const TTarnimCustomColorGradient* gradient) {
  gradient_ = gradient;
  update();
}

void TColorGradientBar::SetOptions(TTarnimColorGradientOptions options) {
  options_ = options;
  update();
}

void TColorGradientBar::SetMargin(int margin) {
  margin_ = margin;
  update();
}

QRect TColorGradientBar::GradientRect() const { return rect().adjusted(margin_, 1, -margin_, -1); }

void TColorGradientBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = GradientRect();
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(r.adjusted(-1, -1, 0, 0));
  if (gradient_) PaintGradient(p, r, *gradient_, options_);
}

void TColorGradientBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Clicked();
}

// ---------------------------------------------------------------- key bar

namespace {
constexpr int kHit = 5;  // pixels either side of a marker that grab it
}

TGradientKeyBar::TGradientKeyBar(TKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
  setMinimumHeight(14);
  setFocusPolicy(Qt::ClickFocus);
}

void TGradientKeyBar::SetGradient(TTarnimCustomColorGradient* gradient) {
  gradient_ = gradient;
  // Cleared without emitting SelectedChanged, so whoever switches the gradient must refresh what
  // depends on the selection. Ending the drag keeps later mouse moves from touching the new
  // gradient.
  selected_ = nullptr;
  dragging_ = false;
  update();
}

void TGradientKeyBar::SetMargin(int margin) {
  margin_ = margin;
  update();
}

TTarnimGradientKeyList* TGradientKeyBar::List() const {
  if (!gradient_) return nullptr;
  return kind_ == ColorKeys ? &gradient_->Color().KeyList() : &gradient_->Opacity().KeyList();
}

TTarnimGradientKey* TGradientKeyBar::Selected() const {
  TTarnimGradientKeyList* list = List();
  // The key may have been removed from the list elsewhere, so membership is checked at each call
  // before the pointer is handed out.
  return list && list->IndexOf(selected_) >= 0 ? selected_ : nullptr;
}

void TGradientKeyBar::SetSelected(TTarnimGradientKey* key) {
  TTarnimGradientKeyList* list = List();
  if (!list || list->IndexOf(key) < 0) key = nullptr;
  if (key == selected_) return;
  selected_ = key;
  update();
  emit SelectedChanged(key);
}

int TGradientKeyBar::XOfPosition(int position) const {
  // The last pixel inside the margins stands for kGradientEnd: with width 211 and margin 5 the
  // span is 200 and keys lie from x 5 to 205. The lower bound of 1 covers widgets narrower than
  // their margins.
  const int span = std::max(1, width() - 2 * margin_ - 1);
  return margin_ + position * span / kGradientEnd;
}

int TGradientKeyBar::PositionOfX(int x) const {
  const int span = std::max(1, width() - 2 * margin_ - 1);
  // Clamping pins a key to the nearer end while the mouse is dragged beyond the strip.
  return std::clamp((x - margin_) * kGradientEnd / span, 0, kGradientEnd);
}

TTarnimGradientKey* TGradientKeyBar::KeyAt(int x) const {
  TTarnimGradientKeyList* list = List();
  if (!list) return nullptr;
  // The selected key wins over others under the mouse, then the nearest.
  if (TTarnimGradientKey* s = Selected(); s && std::abs(XOfPosition(s->Position()) - x) <= kHit) return s;
  TTarnimGradientKey* best = nullptr;
  // One more than kHit, so a distance of 5 still counts; with equal distances the earlier key in
  // the list wins.
  int bestDistance = kHit + 1;
  for (int i = 0; i < list->Count(); ++i) {
    const int d = std::abs(XOfPosition(list->Key(i)->Position()) - x);
    if (d < bestDistance) best = list->Key(i), bestDistance = d;
  }
  return best;
}

TTarnimGradientKey* TGradientKeyBar::AddKeyAt(int x) {
  const int position = PositionOfX(x);
  // The new key takes what the gradient shows there, so adding changes nothing yet.
  if (kind_ == ColorKeys) {
    // One entry per position from 0 to kGradientEnd, both included, so position can index it
    // directly. Noise is left out so that it does not end up in the key's value.
    TTarnimColorArray table(kGradientEnd + 1);
    gradient_->Color().GetColors(table, tgoIgnoreNoise);
    return gradient_->Color().Keys().AddKey(position, table[size_t(position)]);
  }
  TTarnimOpacityArray table(kGradientEnd + 1);
  gradient_->Opacity().GetOpacities(table, tgoIgnoreNoise, kOpaqueKey);
  return gradient_->Opacity().Keys().AddKey(position, table[size_t(position)]);
}

void TGradientKeyBar::paintEvent(QPaintEvent*) {
  TTarnimGradientKeyList* list = List();
  if (!list) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int h = height();
  TTarnimGradientKey* selected = Selected();
  auto draw = [&](TTarnimGradientKey* key) {
    const int x = XOfPosition(key->Position());
    QColor fill;
    if (kind_ == ColorKeys) {
      const TColor c = static_cast<TTarnimColorKey*>(key)->Color();
      fill = QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    } else {
      const int o = std::clamp(static_cast<TTarnimOpacityKey*>(key)->Opacity(), 0, kOpaqueKey);
      fill =
          QColor::fromRgb(255 - o * 255 / kOpaqueKey, 255 - o * 255 / kOpaqueKey, 255 - o * 255 / kOpaqueKey);
    }
    // A point toward the gradient and a box of the key's colour.
    QPainterPath path;
    // Colour markers point up and opacity markers down: at height 14 the tip, base and far edge
    // are 0.5, 6.5 and 13.5, or 13.5, 7.5 and 0.5.
    const double tip = kind_ == ColorKeys ? 0.5 : h - 0.5, base = kind_ == ColorKeys ? 6.5 : h - 6.5;
    const double far = kind_ == ColorKeys ? h - 0.5 : 0.5;
    path.moveTo(x + 0.5, tip);
    path.lineTo(x + 5.5, base);
    path.lineTo(x + 5.5, far);
    path.lineTo(x - 4.5, far);
    path.lineTo(x - 4.5, base);
    path.closeSubpath();
    p.setPen(QPen(key == selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::Shadow),
                  key == selected ? 2 : 1));
    p.setBrush(fill);
    p.drawPath(path);
  };
  for (int i = 0; i < list->Count(); ++i)
    if (list->Key(i) != selected) draw(list->Key(i));
  if (selected) draw(selected);  // on top
}

void TGradientKeyBar::mousePressEvent(QMouseEvent* e) {
  if (!List() || e->button() != Qt::LeftButton) return;
  const int x = int(e->position().x());
  TTarnimGradientKey* key = KeyAt(x);
  if (!key) key = AddKeyAt(x);
  // mouseMoveEvent moves whatever Selected returns, so the key must be selected for the drag to
  // work; a key just added can be dragged within the same press.
  SetSelected(key);
  dragging_ = true;
}

void TGradientKeyBar::mouseMoveEvent(QMouseEvent* e) {
  // The button state is checked too, so a drag whose release never arrived does not continue.
  if (!dragging_ || !(e->buttons() & Qt::LeftButton)) return;
  if (TTarnimGradientKey* key = Selected()) key->SetPosition(PositionOfX(int(e->position().x())));
}

void TGradientKeyBar::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void TGradientKeyBar::mouseDoubleClickEvent(QMouseEvent* e) {
  if (kind_ != ColorKeys || e->button() != Qt::LeftButton) return;
  // The first press of a double-click on a bare spot has already added a key, which can be found
  // here.
  if (TTarnimGradientKey* key = KeyAt(int(e->position().x())))
    emit ColorRequested(static_cast<TTarnimColorKey*>(key));
}
