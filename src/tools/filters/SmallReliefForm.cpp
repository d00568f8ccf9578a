/*
 * Builds a small tool window with a channel selector and two sliders, places it at a given point
 * and hides it when another window becomes active. The channel signal is passed on, while the
 * sliders are reached through their public pointers.
 */
#include "tools/filters/SmallReliefForm.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/widgets/ChannelButtons.h"
#include "tools/filters/PageControls.h"
#include "tools/filters/reliefparams.h"

TSmallReliefForm::TSmallReliefForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Relief"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  ReliefChannelSelector = new TChannelButtons(this);
  layout->addWidget(ReliefChannelSelector);
  AngleNiceScrollBar = AddSlider(this, layout, kSmallReliefAngle);
  ColorsNiceScrollBar = AddSlider(this, layout, kSmallReliefColors);
  setMinimumWidth(200);
  connect(ReliefChannelSelector, &TChannelButtons::Change, this, &TSmallReliefForm::ChannelChange);
}

void TSmallReliefForm::ShowAt(QPoint pos) {
  // Must come first, because the width is compared below.
  adjustSize();
  const QScreen* screen = QGuiApplication::screenAt(pos);
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With a right edge of 1919, a width of 200 and x 1850, the window would end at 2050, so x
  // becomes 1650.
  if (screen && pos.x() + frameGeometry().width() > screen->availableGeometry().right())
    pos.rx() -= frameGeometry().width();
  move(pos);
  show();
  raise();
  activateWindow();
}

void TSmallReliefForm::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // It is a pop-up of the generator: it goes away once the user works elsewhere.
  if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) hide();
}
