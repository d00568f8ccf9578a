/*
 * Lets the user pick a colour from a chart of eight or from a dialog behind a larger button that
 * shows the current one. Both ways end in SetColor, which stores the colour and repaints that
 * button before it emits Change.
 */
#include "shell/widgets/ColorChoice.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "shell/widgets/CustomColors.h"

QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

TColorChoice::TColorChoice(const QString& caption, QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(2);
  grid->addWidget(new QLabel(caption), 0, 0, 1, 4);
  static const TColor chart[8] = {RGB(0, 0, 0),   RGB(255, 255, 255), RGB(255, 0, 0),     RGB(0, 160, 0),
                                  RGB(0, 0, 255), RGB(255, 255, 0),   RGB(128, 128, 128), RGB(0, 255, 255)};
  for (int i = 0; i < 8; ++i) {
    auto* b = new QPushButton;
    b->setFixedSize(16, 16);
    b->setFlat(true);
    b->setAutoFillBackground(true);
    b->setStyleSheet(QString("background:%1;border:1px solid #606060").arg(ToQColor(chart[i]).name()));
    b->setToolTip(ToQColor(chart[i]).name());
    connect(b, &QPushButton::clicked, this, [this, c = chart[i]] { SetColor(c); });
    // Four to a row below the caption: i = 5 lands in row 2, column 1.
    grid->addWidget(b, 1 + i / 4, i % 4);
  }
  current_ = new QPushButton;
  current_->setFixedSize(34, 34);
  current_->setToolTip(tr("Click to choose any colour"));
  connect(current_, &QPushButton::clicked, this, [this] {
    QColor c = ChooseColor(ToQColor(color_), this);
    if (c.isValid()) SetColor(FromQColor(c));
  });
  grid->addWidget(current_, 1, 4, 2, 1);
  // SetColor returns early for the starting black, so without this call the button would stay
  // unpainted.
  UpdateSwatch();
}

void TColorChoice::SetColor(TColor c) {
  // The top byte is dropped before comparing, so it can't cause a Change by itself.
  c &= 0xFFFFFF;
  if (c == color_) return;
  color_ = c;
  UpdateSwatch();
  emit Change();
}

void TColorChoice::UpdateSwatch() {
  current_->setStyleSheet(QString("background:%1;border:1px solid black").arg(ToQColor(color_).name()));
}
