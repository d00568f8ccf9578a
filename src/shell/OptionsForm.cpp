/*
 * Lets the user edit the settings for file names, JPEG quality and opening files on a single tab
 * page. The constructor only builds the widgets; LoadFrom fills them from a TImageSettings and
 * StoreTo writes them back. OK and Cancel just close the dialog with their result, so the caller
 * has to call LoadFrom before showing it and StoreTo only after it was accepted.
 */
#include "shell/OptionsForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "shell/JpgOptionsForm.h"
#include "shell/core/settings.h"
#include "shell/widgets/WindowKinds.h"

TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Options"));
  setObjectName(QStringLiteral("OptionsForm"));
  auto* layout = new QVBoxLayout(this);
  auto* pages = new QTabWidget(this);
  auto* files = new QWidget(pages);
  auto* page = new QVBoxLayout(files);

  auto* nameBox = new QGroupBox(QStringLiteral("Save file as"), files);
  auto* nameLayout = new QVBoxLayout(nameBox);
  NameMode = new QButtonGroup(this);
  const char* modes[] = {"Recent name",       "X + name",          "Name + X",
                         "Name + 2 counters", "Name + 3 counters", "Name + 4 counters"};
  for (int i = 0; i < 6; ++i) {
    auto* b = new QRadioButton(QString::fromLatin1(modes[i]), nameBox);
    // The id is the index in modes and also the number kept in DefaultFileNameMode, so "Name + 2
    // counters" is 3. Reordering the texts would change the meaning of stored settings, and a new
    // entry also needs the loop bound and the clamp in LoadFrom raised.
    NameMode->addButton(b, i);
    nameLayout->addWidget(b);
  }
  page->addWidget(nameBox);

  auto* jpegBox = new QGroupBox(QStringLiteral("JPeg Options"), files);
  auto* jpegLayout = new QVBoxLayout(jpegBox);
  jpegLayout->addWidget(new QLabel(QStringLiteral("higher quality = less compression"), jpegBox));
  Quality = new TQualityBar(jpegBox);
  jpegLayout->addWidget(Quality);
  AlwaysAsk = new QCheckBox(QStringLiteral("Always ask for quality"), jpegBox);
  jpegLayout->addWidget(AlwaysAsk);
  page->addWidget(jpegBox);

  auto* openBox = new QGroupBox(QStringLiteral("Open files"), files);
  auto* openLayout = new QVBoxLayout(openBox);
  Replace = new QCheckBox(QStringLiteral("Replace existing image"), openBox);
  openLayout->addWidget(Replace);
  page->addWidget(openBox);
  page->addStretch();
  pages->addTab(files, QStringLiteral("Files"));
  layout->addWidget(pages);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Gives the group a checked button even when LoadFrom is not called.
  NameMode->button(0)->setChecked(true);
  MakeFixedDialog(this);
  KeepTitleVisible(this);
}

void TOptionsForm::LoadFrom(const TImageSettings& s) {
  // A stored number outside the list goes to the nearest end: 9 selects button 5 and -2 selects
  // button 0.
  if (QAbstractButton* b = NameMode->button(std::clamp(s.DefaultFileNameMode, 0, 5))) b->setChecked(true);
  Quality->SetQuality(s.DefaultJPGQuality);
  AlwaysAsk->setChecked(s.DefaultJPGAsk);
  Replace->setChecked(s.OpenOverrideMode);
}

void TOptionsForm::StoreTo(TImageSettings& s) const {
  // checkedId is -1 when no button is checked; that is stored as mode 0.
  s.DefaultFileNameMode = std::max(0, NameMode->checkedId());
  s.DefaultJPGQuality = Quality->Quality();
  s.DefaultJPGAsk = AlwaysAsk->isChecked();
  s.OpenOverrideMode = Replace->isChecked();
}
