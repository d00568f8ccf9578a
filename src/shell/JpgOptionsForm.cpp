#include "shell/JpgOptionsForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/widgets/WindowKinds.h"

TQualityBar::TQualityBar(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Label = new QLabel(this);
  Slider = new QSlider(Qt::Horizontal, this);
  Slider->setRange(1, 20);  // positions of 5 %
  Slider->setPageStep(1);
  Slider->setTickPosition(QSlider::TicksBelow);
  Slider->setMinimumWidth(200);
  layout->addWidget(Label);
  layout->addWidget(Slider);
  connect(Slider, &QSlider::valueChanged, this,
          [this] { Label->setText(QStringLiteral("Quality: %1%").arg(Quality())); });
  SetQuality(75);
}

int TQualityBar::Quality() const { return Slider->value() * 5; }

void TQualityBar::SetQuality(int quality) {
  Slider->setValue(std::clamp((quality + 2) / 5, 1, 20));
  Label->setText(QStringLiteral("Quality: %1%").arg(Quality()));
}

TJpgOptionsForm::TJpgOptionsForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("JPG Options"));
  setObjectName(QStringLiteral("JpgOptionsForm"));
  auto* layout = new QVBoxLayout(this);
  Bar = new TQualityBar(this);
  layout->addWidget(Bar);
  DefaultCheckBox = new QCheckBox(QStringLiteral("Save settings as default"), this);
  layout->addWidget(DefaultCheckBox);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* save = new QPushButton(QStringLiteral("Save"), this);
  save->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  row->addWidget(save);
  row->addWidget(cancel);
  layout->addLayout(row);
  connect(save, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  MakeFixedDialog(this);
  KeepTitleVisible(this);
}

bool TJpgOptionsForm::SaveAsDefault() const { return DefaultCheckBox->isChecked(); }
