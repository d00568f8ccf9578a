/*
 * Asks for the width, height and background colour of a new picture. The constructor builds and
 * connects the widgets, a caller may preset them through SetValues, and the getters give back what
 * was chosen. The size lives in the spin boxes alone, while the colour is kept in color_ and shown
 * on the button, and SetColor changes both together.
 */
#include "shell/NewImageForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "shell/widgets/CustomColors.h"
#include "shell/widgets/WindowKinds.h"

TNewImageForm::TNewImageForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("New image"));
  setObjectName(QStringLiteral("NewImageForm"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Image size"), this);
  auto* form = new QFormLayout(group);
  WidthEdit = new QSpinBox(group);
  HeightEdit = new QSpinBox(group);
  for (QSpinBox* s : {WidthEdit, HeightEdit}) {
    // The range must come first: a new QSpinBox ends at 99 and would cut 256 down to that.
    s->setRange(10, 2000);
    s->setValue(256);
  }
  form->addRow(QStringLiteral("Width:"), WidthEdit);
  form->addRow(QStringLiteral("Height:"), HeightEdit);
  layout->addWidget(group);
  auto* colorRow = new QFormLayout;
  ColorButton = new QPushButton(this);
  ColorButton->setMinimumWidth(80);
  colorRow->addRow(QStringLiteral("Background color"), ColorButton);
  layout->addLayout(colorRow);
  connect(ColorButton, &QPushButton::clicked, this, [this] {
    QColor c = ChooseColor(QColor(GetRValue(color_), GetGValue(color_), GetBValue(color_)), this,
                           QStringLiteral("Background color"));
    // An invalid colour means nothing was chosen, so the current one stays.
    if (c.isValid()) SetColor(RGB(c.red(), c.green(), c.blue()));
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Paints the button with the starting colour, which needs ColorButton to exist already.
  SetColor(color_);
  MakeFixedDialog(this);
  KeepTitleVisible(this);
}

// The spin boxes pull sizes into their range: a width of 5 becomes 10 and 5000 becomes 2000.
void TNewImageForm::SetValues(int width, int height, TColor color) {
  WidthEdit->setValue(width);
  HeightEdit->setValue(height);
  SetColor(color);
}

int TNewImageForm::ImageWidth() const { return WidthEdit->value(); }
int TNewImageForm::ImageHeight() const { return HeightEdit->value(); }

void TNewImageForm::SetColor(TColor color) {
  // Keeps the three colour bytes and drops the top one, so 0x010000FF is stored as 0x0000FF, which
  // is pure red because red is the lowest byte.
  color_ = color & 0xFFFFFF;
  QColor c(GetRValue(color_), GetGValue(color_), GetBValue(color_));
  ColorButton->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name()));
}
