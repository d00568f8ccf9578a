#include "shell/gradients/GradientEditorForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>

#include "gradients/gradient_color.h"
#include "shell/DialogForm.h"
#include "shell/gradients/GradientBar.h"
#include "shell/gradients/GradientData.h"
#include "shell/gradients/GradientListBox.h"

namespace {

constexpr int kBarMargin = 6;  // key markers reach past the ends of the preview
constexpr int kBlurAmount = 128;

QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, std::function<void(int)> set) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(min, max);
  s->setKeyboardTracking(false);
  QObject::connect(s, &QSpinBox::valueChanged, parent, std::move(set));
  return s;
}

void SetValue(QSpinBox* s, int v) {
  const QSignalBlocker block(s);
  s->setValue(v);
}

// A row of the key operations of one list.
QWidget* KeyOperations(QWidget* parent, const std::function<TTarnimGradientKeyList&()>& keys) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new QLabel(QStringLiteral("Keys:"), row));
  const std::pair<const char*, std::function<void(TTarnimGradientKeyList&)>> ops[] = {
      {"Distribute", [](TTarnimGradientKeyList& k) { k.DistributeKeys(); }},
      {"Reverse", [](TTarnimGradientKeyList& k) { k.ReverseKeys(); }},
      {"Invert", [](TTarnimGradientKeyList& k) { k.InvertKeys(); }},
      {"Blur", [](TTarnimGradientKeyList& k) { k.BlurKeys(kBlurAmount); }},
  };
  for (const auto& [caption, op] : ops) {
    auto* b = new QPushButton(QString::fromLatin1(caption), row);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, row, [keys, op = op] { op(keys()); });
    h->addWidget(b);
  }
  h->addStretch();
  return row;
}

}  // namespace

TGradientEditorForm::TGradientEditorForm(QWidget* parent)
    : QDialog(parent), work_({RGB(0, 0, 0), RGB(255, 255, 255)}) {
  setWindowTitle(QStringLiteral("Modify color gradient"));
  auto* top = new QHBoxLayout;
  LibraryListBox = new TColorGradientListBox(this);
  LibraryListBox->setMinimumWidth(230);
  top->addWidget(LibraryListBox);
  auto* right = new QVBoxLayout;
  right->addWidget(BuildKeyPanel());
  right->addWidget(BuildColorPanel());
  right->addWidget(BuildOpacityPanel());
  right->addStretch();
  top->addLayout(right, 1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top, 1);
  all->addWidget(BuildButtons());

  connect(LibraryListBox, &TColorGradientListBox::Applied, this,
          [this](TTarnimColorGradientItem* item) { work_.Assign(item->Gradient()); });
  // Add puts the gradient being edited into the collection.
  connect(LibraryListBox, &TColorGradientListBox::Added, this,
          [this](TTarnimColorGradientItem* item) { item->Gradient().Assign(work_); });
  work_.AddListener(&GradientChanged, this);
  SetLibrary(nullptr, 0);
  ShowGradient();
}

QWidget* TGradientEditorForm::BuildKeyPanel() {
  auto* panel = new QWidget(this);
  auto* v = new QVBoxLayout(panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(QStringLiteral("Name:"), panel));
  NameEdit = new QLineEdit(panel);
  NameEdit->setObjectName(QStringLiteral("NameEdit"));
  NameEdit->setMaxLength(kGradientNameMax);
  connect(NameEdit, &QLineEdit::textEdited, this,
          [this](const QString& t) { work_.SetName(GradientBytes(t)); });
  nameRow->addWidget(NameEdit, 1);
  SeamlessCheckBox = new QCheckBox(QStringLiteral("Seamless"), panel);
  connect(SeamlessCheckBox, &QCheckBox::toggled, this, [this](bool on) { work_.SetSeamless(on); });
  nameRow->addWidget(SeamlessCheckBox);
  v->addLayout(nameRow);
  v->addSpacing(6);

  OpacityKeyBar = new TGradientKeyBar(TGradientKeyBar::OpacityKeys, panel);
  PreviewBar = new TColorGradientBar(panel);
  PreviewBar->setMinimumHeight(40);
  ColorKeyBar = new TGradientKeyBar(TGradientKeyBar::ColorKeys, panel);
  for (TGradientKeyBar* bar : {OpacityKeyBar, ColorKeyBar}) {
    bar->SetMargin(kBarMargin);
    bar->SetGradient(&work_);
    connect(bar, &TGradientKeyBar::SelectedChanged, this, [this, bar](TTarnimGradientKey* key) {
      if (key) (bar == ColorKeyBar ? OpacityKeyBar : ColorKeyBar)->SetSelected(nullptr);
      ShowGradient();
    });
  }
  connect(ColorKeyBar, &TGradientKeyBar::ColorRequested, this, &TGradientEditorForm::ChooseKeyColor);
  PreviewBar->SetMargin(kBarMargin);
  PreviewBar->SetGradient(&work_);
  v->addWidget(OpacityKeyBar);
  v->addWidget(PreviewBar);
  v->addWidget(ColorKeyBar);
  v->addSpacing(6);

  auto* keyBox = new QGroupBox(QStringLiteral("Selected key"), panel);
  auto* k = new QHBoxLayout(keyBox);
  k->addWidget(new QLabel(QStringLiteral("Position:"), keyBox));
  PositionSpinBox = Spin(keyBox, "PositionSpinBox", 0, kGradientEnd, [this](int p) {
    if (TTarnimGradientKey* key = SelectedKey()) key->SetPosition(p);
  });
  k->addWidget(PositionSpinBox);
  KeyColorButton = new QPushButton(QStringLiteral("Color..."), keyBox);
  KeyColorButton->setObjectName(QStringLiteral("KeyColorButton"));
  KeyColorButton->setAutoDefault(false);
  connect(KeyColorButton, &QPushButton::clicked, this, [this] {
    if (TTarnimGradientKey* key = SelectedKey(); key && ColorKeyBar->Selected() == key)
      ChooseKeyColor(static_cast<TTarnimColorKey*>(key));
  });
  k->addWidget(KeyColorButton);
  k->addWidget(new QLabel(QStringLiteral("Opacity:"), keyBox));
  OpacitySpinBox = Spin(keyBox, "OpacitySpinBox", 0, kOpaqueKey, [this](int o) {
    if (TTarnimGradientKey* key = OpacityKeyBar->Selected())
      static_cast<TTarnimOpacityKey*>(key)->SetOpacity(o);
  });
  k->addWidget(OpacitySpinBox);
  DeleteKeyButton = new QPushButton(QStringLiteral("Delete"), keyBox);
  DeleteKeyButton->setObjectName(QStringLiteral("DeleteKeyButton"));
  DeleteKeyButton->setAutoDefault(false);
  connect(DeleteKeyButton, &QPushButton::clicked, this, &TGradientEditorForm::DeleteSelectedKey);
  k->addWidget(DeleteKeyButton);
  k->addStretch();
  v->addWidget(keyBox);
  return panel;
}

QWidget* TGradientEditorForm::BuildColorPanel() {
  auto* box = new QGroupBox(QStringLiteral("Color"), this);
  auto* g = new QGridLayout(box);
  auto& c = work_.Color();
  auto& n = c.Noise();
  ModeComboBox = new QComboBox(box);
  ModeComboBox->setObjectName(QStringLiteral("ModeComboBox"));
  ModeComboBox->addItems({QStringLiteral("RGB"), QStringLiteral("HSB")});
  connect(ModeComboBox, &QComboBox::currentIndexChanged, this,
          [&c](int i) { c.SetMode(i == 1 ? tgmHSB : tgmRGB); });
  ColorFrequencySpinBox = Spin(box, "ColorFrequencySpinBox", 1, 10, [&c](int v) { c.SetFrequency(v); });
  ColorSmoothnessSpinBox = Spin(box, "ColorSmoothnessSpinBox", 0, 256, [&c](int v) { c.SetSmoothness(v); });
  ColorStrengthSpinBox = Spin(box, "ColorStrengthSpinBox", 0, 256, [&n](int v) { n.SetStrength(v); });
  ColorNoiseFrequencySpinBox =
      Spin(box, "ColorNoiseFrequencySpinBox", 1, 10, [&n](int v) { n.SetFrequency(v); });
  ColorRoughnessSpinBox = Spin(box, "ColorRoughnessSpinBox", 0, 256, [&n](int v) { n.SetRoughness(v); });
  ColorRandomKeySpinBox =
      Spin(box, "ColorRandomKeySpinBox", -999999, 999999, [&n](int v) { n.SetRandomKey(v); });
  auto label = [box](const char* t) { return new QLabel(QString::fromLatin1(t), box); };
  g->addWidget(label("Mode:"), 0, 0);
  g->addWidget(ModeComboBox, 0, 1);
  g->addWidget(label("Frequency:"), 0, 2);
  g->addWidget(ColorFrequencySpinBox, 0, 3);
  g->addWidget(label("Smoothness:"), 0, 4);
  g->addWidget(ColorSmoothnessSpinBox, 0, 5);
  g->addWidget(label("Noise strength:"), 1, 0);
  g->addWidget(ColorStrengthSpinBox, 1, 1);
  g->addWidget(label("Frequency:"), 1, 2);
  g->addWidget(ColorNoiseFrequencySpinBox, 1, 3);
  g->addWidget(label("Roughness:"), 1, 4);
  g->addWidget(ColorRoughnessSpinBox, 1, 5);
  g->addWidget(label("Seed:"), 2, 0);
  g->addWidget(ColorRandomKeySpinBox, 2, 1);
  g->addWidget(KeyOperations(box, [this]() -> TTarnimGradientKeyList& { return work_.Color().Keys(); }), 3, 0,
               1, 6);
  return box;
}

QWidget* TGradientEditorForm::BuildOpacityPanel() {
  auto* box = new QGroupBox(QStringLiteral("Opacity"), this);
  auto* g = new QGridLayout(box);
  auto& o = work_.Opacity();
  auto& n = o.Noise();
  OpacityFrequencySpinBox = Spin(box, "OpacityFrequencySpinBox", 1, 10, [&o](int v) { o.SetFrequency(v); });
  OpacitySmoothnessSpinBox =
      Spin(box, "OpacitySmoothnessSpinBox", 0, 256, [&o](int v) { o.SetSmoothness(v); });
  OpacityStrengthSpinBox = Spin(box, "OpacityStrengthSpinBox", 0, 256, [&n](int v) { n.SetStrength(v); });
  OpacityNoiseFrequencySpinBox =
      Spin(box, "OpacityNoiseFrequencySpinBox", 1, 10, [&n](int v) { n.SetFrequency(v); });
  OpacityRoughnessSpinBox = Spin(box, "OpacityRoughnessSpinBox", 0, 256, [&n](int v) { n.SetRoughness(v); });
  OpacityRandomKeySpinBox =
      Spin(box, "OpacityRandomKeySpinBox", -999999, 999999, [&n](int v) { n.SetRandomKey(v); });
  OpacityMinSpinBox = Spin(box, "OpacityMinSpinBox", 0, 256, [&n](int v) { n.SetOpacityMin(v); });
  OpacityMaxSpinBox = Spin(box, "OpacityMaxSpinBox", 0, 256, [&n](int v) { n.SetOpacityMax(v); });
  auto label = [box](const char* t) { return new QLabel(QString::fromLatin1(t), box); };
  g->addWidget(label("Frequency:"), 0, 2);
  g->addWidget(OpacityFrequencySpinBox, 0, 3);
  g->addWidget(label("Smoothness:"), 0, 4);
  g->addWidget(OpacitySmoothnessSpinBox, 0, 5);
  g->addWidget(label("Noise strength:"), 1, 0);
  g->addWidget(OpacityStrengthSpinBox, 1, 1);
  g->addWidget(label("Frequency:"), 1, 2);
  g->addWidget(OpacityNoiseFrequencySpinBox, 1, 3);
  g->addWidget(label("Roughness:"), 1, 4);
  g->addWidget(OpacityRoughnessSpinBox, 1, 5);
  g->addWidget(label("Seed:"), 2, 0);
  g->addWidget(OpacityRandomKeySpinBox, 2, 1);
  g->addWidget(label("Range:"), 2, 2);
  g->addWidget(OpacityMinSpinBox, 2, 3);
  g->addWidget(label("to"), 2, 4);
  g->addWidget(OpacityMaxSpinBox, 2, 5);
  g->addWidget(KeyOperations(box, [this]() -> TTarnimGradientKeyList& { return work_.Opacity().Keys(); }), 3,
               0, 1, 6);
  return box;
}

QWidget* TGradientEditorForm::BuildButtons() {
  auto* row = new QWidget(this);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  auto button = [row, h](const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, row);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    h->addWidget(b);
    return b;
  };
  OpenButton = button(QStringLiteral("&Open..."), "OpenButton");
  SaveButton = button(QStringLiteral("&Save as..."), "SaveButton");
  CopyButton = button(QStringLiteral("&Copy"), "CopyButton");
  PasteButton = button(QStringLiteral("&Paste"), "PasteButton");
  h->addStretch();
  OKButton = button(QStringLiteral("OK"), "OKButton");
  OKButton->setDefault(true);
  CancelButton = button(QStringLiteral("Cancel"), "CancelButton");
  connect(OpenButton, &QPushButton::clicked, this, [this] { OpenGradientFile(work_, this); });
  connect(SaveButton, &QPushButton::clicked, this, [this] { SaveGradientFile(work_, this); });
  connect(CopyButton, &QPushButton::clicked, this, [this] { CopyGradientToClipboard(work_); });
  connect(PasteButton, &QPushButton::clicked, this, [this] { PasteGradientFromClipboard(work_); });
  // Pasting is offered while the clipboard holds a gradient.
  auto offerPaste = [this] { PasteButton->setEnabled(ClipboardHasGradient()); };
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, offerPaste);
  offerPaste();
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  return row;
}

void TGradientEditorForm::SetLibrary(TTarnimColorGradientLibrary* library, int group) {
  library_ = library;
  LibraryListBox->SetLibrary(library);
  LibraryListBox->setVisible(library != nullptr);
  LibraryListBox->SetGroupIndex(group);
}

void TGradientEditorForm::SetOptions(TTarnimColorGradientOptions options) {
  PreviewBar->SetOptions(options);
  LibraryListBox->SetOptions(options);
}

TTarnimGradientKey* TGradientEditorForm::SelectedKey() const {
  if (TTarnimGradientKey* key = ColorKeyBar->Selected()) return key;
  return OpacityKeyBar->Selected();
}

void TGradientEditorForm::SelectKey(TTarnimGradientKey* key) {
  const bool color = key && work_.Color().Keys().IndexOf(key) >= 0;
  ColorKeyBar->SetSelected(color ? key : nullptr);
  OpacityKeyBar->SetSelected(color ? nullptr : key);
  ShowGradient();
}

void TGradientEditorForm::DeleteSelectedKey() {
  if (TTarnimGradientKey* key = SelectedKey()) key->List().Remove(key);
}

void TGradientEditorForm::ChooseKeyColor(TTarnimColorKey* key) {
  TColor color = ResolveGradientColor(key->Color());
  if (ChooseGradientColor(color, this)) key->SetColor(color);
}

void TGradientEditorForm::GradientChanged(void* data, TTarnimCustomColorGradient&) {
  static_cast<TGradientEditorForm*>(data)->ShowGradient();
}

void TGradientEditorForm::ShowGradient() {
  if (GradientText(work_.Name()) != NameEdit->text()) {
    const QSignalBlocker block(NameEdit);
    NameEdit->setText(GradientText(work_.Name()));
  }
  {
    const QSignalBlocker block(SeamlessCheckBox);
    SeamlessCheckBox->setChecked(work_.Seamless());
  }
  {
    const QSignalBlocker block(ModeComboBox);
    ModeComboBox->setCurrentIndex(work_.Color().Mode() == tgmHSB ? 1 : 0);
  }
  const auto& c = work_.Color();
  const auto& o = work_.Opacity();
  SetValue(ColorFrequencySpinBox, c.Frequency());
  SetValue(ColorSmoothnessSpinBox, c.Smoothness());
  SetValue(ColorStrengthSpinBox, c.Noise().Strength());
  SetValue(ColorNoiseFrequencySpinBox, c.Noise().Frequency());
  SetValue(ColorRoughnessSpinBox, c.Noise().Roughness());
  SetValue(ColorRandomKeySpinBox, c.Noise().RandomKey());
  SetValue(OpacityFrequencySpinBox, o.Frequency());
  SetValue(OpacitySmoothnessSpinBox, o.Smoothness());
  SetValue(OpacityStrengthSpinBox, o.Noise().Strength());
  SetValue(OpacityNoiseFrequencySpinBox, o.Noise().Frequency());
  SetValue(OpacityRoughnessSpinBox, o.Noise().Roughness());
  SetValue(OpacityRandomKeySpinBox, o.Noise().RandomKey());
  SetValue(OpacityMinSpinBox, o.Noise().OpacityMin());
  SetValue(OpacityMaxSpinBox, o.Noise().OpacityMax());

  // The selected key's own values; the controls of the other kind rest.
  TTarnimGradientKey* key = SelectedKey();
  auto* colorKey = static_cast<TTarnimColorKey*>(ColorKeyBar->Selected());
  auto* opacityKey = static_cast<TTarnimOpacityKey*>(OpacityKeyBar->Selected());
  PositionSpinBox->setEnabled(key != nullptr);
  DeleteKeyButton->setEnabled(key != nullptr);
  KeyColorButton->setEnabled(colorKey != nullptr);
  OpacitySpinBox->setEnabled(opacityKey != nullptr);
  SetValue(PositionSpinBox, key ? key->Position() : 0);
  SetValue(OpacitySpinBox, opacityKey ? opacityKey->Opacity() : kOpaqueKey);
  QPixmap swatch(14, 14);
  const TColor rgb = colorKey ? ResolveGradientColor(colorKey->Color()) : 0;
  swatch.fill(colorKey ? QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)) : QColor(Qt::transparent));
  KeyColorButton->setIcon(QIcon(swatch));

  PreviewBar->update();
  OpacityKeyBar->update();
  ColorKeyBar->update();
}

void TGradientEditorForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete && (ColorKeyBar->hasFocus() || OpacityKeyBar->hasFocus())) {
    DeleteSelectedKey();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TGradientEditorForm::done(int result) {
  // Collections changed in the browser are written whether or not the edit
  // is taken.
  if (library_) {
    try {
      library_->SaveModified();
    } catch (const ETarnimGradientError& e) {
      ShowMessage(QString::fromLocal8Bit(e.what()));
    }
  }
  QDialog::done(result);
}

bool TGradientEditorForm::Execute(TTarnimCustomColorGradient& gradient, QWidget* parent,
                                  TTarnimColorGradientLibrary* library, int group,
                                  TTarnimColorGradientOptions options) {
  TGradientEditorForm form(parent);
  form.SetLibrary(library, group);
  form.SetOptions(options);
  form.Gradient().Assign(gradient);
  if (form.exec() != QDialog::Accepted) return false;
  gradient.Assign(form.Gradient());
  return true;
}

void ShowColorGradientsDialog(QWidget* parent) {
  // Lives as long as the program: the next opening shows the last edit.
  static TTarnimColorGradient* session = [] {
    auto* g = new TTarnimColorGradient({RGB(0, 0, 0), RGB(255, 255, 255)});
    if (const TTarnimColorGradientListItem* first = ColorGradientLibrary().Items(0))
      if (const TTarnimColorGradientItem* item = first->Items().Items(0)) g->Assign(item->Gradient());
    return g;
  }();
  TGradientEditorForm::Execute(*session, parent, &ColorGradientLibrary());
}
