/*
 * Holds the relief controls in a small tool window that computes nothing itself. Changes are
 * passed on as the window's own signals, and the owner reads the values back through Channel and
 * the public sliders. ShowAt places and activates the window, and the loss of that activation is
 * what makes changeEvent hide it.
 */
#include "tools/generators/SmallReliefForm.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "shell/widgets/NiceScrollBar.h"
#include "tools/generators/generate.h"

// The window hints leave a title bar without a close button.
TSmallReliefForm::TSmallReliefForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Relief"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(3);
  auto* row = new QHBoxLayout;
  ReliefChannelSelector = new QComboBox(this);
  // The position in this list is the channel number that Channel returns, and ccGray is used as an
  // index below, so the entries cannot be reordered freely.
  ReliefChannelSelector->addItems({QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue"),
                                   QStringLiteral("Gray"), QStringLiteral("RGB")});
  ReliefChannelSelector->setCurrentIndex(ccGray);
  ReliefChannelSelector->setToolTip(QStringLiteral("channel the relief is made of"));
  auto* label = new QLabel(QStringLiteral("Relief channel:"), this);
  label->setBuddy(ReliefChannelSelector);
  row->addWidget(label);
  row->addWidget(ReliefChannelSelector, 1);
  layout->addLayout(row);
  AngleNiceScrollBar = new TNiceScrollBar(this);
  AngleNiceScrollBar->Setup(QString::fromUtf8(kGenReliefAngle.Caption), kGenReliefAngle.Min,
                            kGenReliefAngle.Max, kGenReliefAngle.Step, kGenReliefAngle.Default,
                            QString::fromUtf8(kGenReliefAngle.Hint));
  ColorsNiceScrollBar = new TNiceScrollBar(this);
  ColorsNiceScrollBar->Setup(QString::fromUtf8(kGenReliefColors.Caption), kGenReliefColors.Min,
                             kGenReliefColors.Max, kGenReliefColors.Step, kGenReliefColors.Default,
                             QString::fromUtf8(kGenReliefColors.Hint));
  layout->addWidget(AngleNiceScrollBar);
  layout->addWidget(ColorsNiceScrollBar);
  setMinimumWidth(220);
  connect(ReliefChannelSelector, &QComboBox::currentIndexChanged, this, &TSmallReliefForm::ChannelChange);
  for (TNiceScrollBar* bar : {AngleNiceScrollBar, ColorsNiceScrollBar}) {
    connect(bar, &TNiceScrollBar::Change, this, &TSmallReliefForm::Change);
    connect(bar, &TNiceScrollBar::Scroll, this, &TSmallReliefForm::Scroll);
  }
}

int TSmallReliefForm::Channel() const { return ReliefChannelSelector->currentIndex(); }

void TSmallReliefForm::ShowAt(QPoint at) {
  // Sized before measuring, so the edge tests use the size the layout asks for.
  adjustSize();
  const QSize size = frameGeometry().size();
  QScreen* screen = QGuiApplication::screenAt(at);
  // screenAt gives null for a point on no screen.
  if (!screen) screen = this->screen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    // With a width of 220 and a right edge of 1919, x = 1800 would reach 2020 and becomes 1580.
    // The bottom edge is treated the same way.
    if (at.x() + size.width() > area.right()) at.rx() -= size.width();
    if (at.y() + size.height() > area.bottom()) at.ry() -= size.height();
  }
  move(at);
  show();
  raise();
  activateWindow();
}

void TSmallReliefForm::changeEvent(QEvent* e) {
  // This event also arrives when the window gains activation, hence the isActiveWindow test.
  if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) hide();
  QWidget::changeEvent(e);
}
