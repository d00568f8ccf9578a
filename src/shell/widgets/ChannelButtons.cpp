/*
 * Builds a row of five toggle buttons, one down at a time, and keeps its number in active_. A
 * user's click comes in through the group's idClicked, a choice by code through SetActiveChannel.
 * Both store the number before emitting Change, so slots read the new channel, and both stay
 * silent when it is the same.
 */
#include "shell/widgets/ChannelButtons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

// A small swatch: the channel's colour, grey, or three stripes for RGB.
QIcon Swatch(int channel) {
  QPixmap pixmap(14, 14);
  QPainter p(&pixmap);
  const QColor colours[] = {QColor(220, 40, 40), QColor(40, 170, 40), QColor(50, 80, 230),
                            QColor(128, 128, 128)};
  if (channel < 4) {
    p.fillRect(pixmap.rect(), colours[channel]);
  } else {
    // Stripes start at 0, 4 and 9 and are 5 wide: the first two overlap and no gap is left.
    for (int i = 0; i < 3; ++i) p.fillRect(QRect(i * 14 / 3, 0, 14 / 3 + 1, 14), colours[i]);
  }
  p.setPen(QColor(60, 60, 60));
  p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
  return QIcon(pixmap);
}

}  // namespace

TChannelButtons::TChannelButtons(QWidget* parent, const QString& caption) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  if (!caption.isEmpty()) layout->addWidget(new QLabel(caption, this));
  auto* group = new QButtonGroup(this);
  const char* names[] = {"red", "green", "blue", "gray", "RGB"};
  for (int i = 0; i < 5; ++i) {
    auto* b = new QToolButton(this);
    b->setCheckable(true);
    b->setIcon(Swatch(i));
    b->setToolTip(QString::fromUtf8(names[i]));
    b->setAutoRaise(true);
    // The id is the channel number, which idClicked hands back.
    group->addButton(b, i);
    layout->addWidget(b);
    buttons_[size_t(i)] = b;
  }
  layout->addStretch(1);
  buttons_[size_t(active_)]->setChecked(true);
  connect(group, &QButtonGroup::idClicked, this, [this](int id) {
    if (id == active_) return;
    active_ = id;
    emit Change();
  });
}

void TChannelButtons::SetActiveChannel(int channel) {
  if (channel < 0 || channel > 4 || channel == active_) return;
  active_ = channel;
  // setChecked raises no idClicked, so Change fires once.
  buttons_[size_t(channel)]->setChecked(true);
  emit Change();
}
