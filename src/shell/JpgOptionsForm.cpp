/*
 * Lays out a quality slider, a check box and the Save and Cancel buttons. The buttons end the
 * dialog with accept or reject and store nothing themselves, so the caller reads Quality() and
 * SaveAsDefault() afterwards.
 */
#include "shell/JpgOptionsForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/widgets/WindowKinds.h"

TQualityBar::TQualityBar(QWidget* parent) : TNiceScrollBar(parent) {
  Setup(QStringLiteral("Quality: <pos>%"), 5, 100, 5, 75, QStringLiteral("higher quality = less compression"));
  setMinimumWidth(200);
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
  // The default button answers Enter, so Enter saves.
  save->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  row->addWidget(save);
  row->addWidget(cancel);
  // The row was created without a parent; adding it here hands it to the outer layout.
  layout->addLayout(row);
  connect(save, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  MakeFixedDialog(this);
  KeepTitleVisible(this);
}

bool TJpgOptionsForm::SaveAsDefault() const { return DefaultCheckBox->isChecked(); }
