/*
 * Edits a gradient on a working copy, work_, and writes it back to the caller's gradient only when
 * the dialog is accepted. Controls call setters on work_ or its parts; work_ notifies its
 * listener, which runs ShowGradient to refill the controls and repaint the bars. That refill runs
 * with the controls' signals blocked, so data goes round once and stops. The selected key lives in
 * the two key bars, of which at most one is meant to hold a selection. The library browser works
 * on the real library, so its changes do not depend on OK or Cancel. The functions at the end run
 * the dialog on a gradient kept for the whole session.
 */
#include "shell/gradients/GradientEditorForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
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

// The range is set before the connection: a range starting at 1 moves the initial 0 to 1, and that
// must not reach the model. Without keyboard tracking, typing 128 calls set once when the entry is
// finished, not for 1, 12 and 128.
QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, std::function<void(int)> set) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(min, max);
  s->setKeyboardTracking(false);
  QObject::connect(s, &QSpinBox::valueChanged, parent, std::move(set));
  return s;
}

// Shows a model value without calling the setter. Otherwise a rounded display value, such as whole
// degrees, would be written back over the finer one in the model.
void SetValue(QSpinBox* s, int v) {
  const QSignalBlocker block(s);
  s->setValue(v);
}

// Hue, saturation and brightness run 0..65536 in the model; the editor shows
// degrees and percent.
int ToScale(int v, int scale) { return int((int64_t(v) * scale + 32768) / 65536); }
// Both directions round to the nearest step, so whole degrees and percents survive the round trip.
// 120 degrees gives (7864320 + 180) / 360 = 21845, and back (21845 * 360 + 32768) / 65536 = 120.
int FromScale(int v, int scale) { return int((int64_t(v) * 65536 + scale / 2) / scale); }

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
    // Push buttons in a QDialog are auto-default; switched off so that Enter does not press
    // whichever of them has the focus.
    b->setAutoDefault(false);
    // Both functions are captured by copy, since ops and the parameter are gone when a click
    // comes. The list is asked for at each click.
    QObject::connect(b, &QPushButton::clicked, row, [keys, op = op] { op(keys()); });
    h->addWidget(b);
  }
  h->addStretch();
  return row;
}

}  // namespace

// The panels must be complete before the listener is added and ShowGradient runs, because
// ShowGradient touches controls of all three without testing them for null.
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

  // Copies the item into work_, so further editing leaves the library's own gradient alone.
  connect(LibraryListBox, &TColorGradientListBox::Applied, this,
          [this](TTarnimColorGradientItem* item) { work_.Assign(item->Gradient()); });
  // Add puts the gradient being edited into the collection.
  connect(LibraryListBox, &TColorGradientListBox::Added, this,
          [this](TTarnimColorGradientItem* item) { item->Gradient().Assign(work_); });
  work_.AddListener(&GradientChanged, this);
  // Starts without a library, which hides the browser until Execute supplies one.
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
  // The limit counts UTF-16 units, while the model keeps bytes and one unit can take up to three
  // in UTF-8. The typed text therefore also goes through GradientBytes.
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
  // Both key bars and the preview get the same margin, so a marker stands at the pixel where its
  // position is drawn.
  for (TGradientKeyBar* bar : {OpacityKeyBar, ColorKeyBar}) {
    bar->SetMargin(kBarMargin);
    bar->SetGradient(&work_);
    // Selecting in one bar clears the other. The test for null ends the exchange: clearing may
    // report a null key, and that must not clear the bar just selected. The refresh then shows the
    // new key's values.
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
  // The position applies to either kind of key, so SelectedKey() is enough here; colour and
  // opacity below need the bar of their own kind.
  PositionSpinBox = Spin(keyBox, "PositionSpinBox", 0, kGradientEnd, [this](int p) {
    if (TTarnimGradientKey* key = SelectedKey()) key->SetPosition(p);
  });
  k->addWidget(PositionSpinBox);
  KeyColorButton = new QPushButton(QStringLiteral("Color..."), keyBox);
  KeyColorButton->setObjectName(QStringLiteral("KeyColorButton"));
  KeyColorButton->setAutoDefault(false);
  // The cast holds only for a key of the colour bar, hence the comparison before it.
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
  // The lambdas below capture c and n by reference. These name objects reached through work_, not
  // locals, so the captures stay valid after this function returns.
  auto& c = work_.Color();
  auto& n = c.Noise();
  ModeComboBox = new QComboBox(box);
  ModeComboBox->setObjectName(QStringLiteral("ModeComboBox"));
  // Filled before the connection, because adding the first entry selects it and would otherwise
  // call SetMode. Entry 1 is HSB here and in ShowGradient.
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
  // The seed sits on the first line of the noise ranges beside it.
  QLabel* seed = label("Seed:");
  seed->setFixedHeight(ColorRandomKeySpinBox->sizeHint().height());
  g->addWidget(seed, 2, 0, Qt::AlignTop);
  g->addWidget(ColorRandomKeySpinBox, 2, 1, Qt::AlignTop);
  // Spans columns 2 to 5, beside the seed.
  g->addWidget(BuildNoiseRanges(box), 2, 2, 1, 4);
  QWidget* ops = KeyOperations(box, [this]() -> TTarnimGradientKeyList& { return work_.Color().Keys(); });
  SetComponentButton = new QPushButton(QStringLiteral("Set"), ops);
  SetComponentButton->setObjectName(QStringLiteral("SetComponentButton"));
  SetComponentButton->setAutoDefault(false);
  auto* menu = new QMenu(SetComponentButton);
  // The index in this array is passed on as the component number of SetKeyComponent, so the order
  // of the captions must not change alone.
  const char* const components[] = {"Hue", "Saturation", "Brightness", "Red", "Green", "Blue"};
  for (int i = 0; i < 6; ++i)
    menu->addAction(QString::fromLatin1(components[i]), this, [this, i] {
      // The selected colour key only supplies the dialog's starting colour, black when there is
      // none. The chosen component goes to the key list as a whole.
      const auto* key = static_cast<const TTarnimColorKey*>(ColorKeyBar->Selected());
      TColor x = key ? ResolveGradientColor(key->Color()) : 0;
      if (ChooseGradientColor(x, this)) work_.Color().Keys().SetKeyComponent(x, i);
    });
  SetComponentButton->setMenu(menu);
  // The row holds the label at 0, four buttons at 1 to 4 and the stretch at 5, so inserting at 5
  // puts the button last before the stretch. Adding an operation to KeyOperations moves this
  // index.
  static_cast<QHBoxLayout*>(ops->layout())->insertWidget(5, SetComponentButton);
  g->addWidget(ops, 3, 0, 1, 6);
  return box;
}

// Builds two pages for the same space, RGB limits and HSB limits; ShowGradient picks the page that
// fits the colour mode. Both pages write to the same noise object.
QWidget* TGradientEditorForm::BuildNoiseRanges(QWidget* parent) {
  auto& n = work_.Color().Noise();
  auto* stack = new QStackedWidget(parent);
  auto page = [stack](const char* name) {
    auto* w = new QWidget(stack);
    w->setObjectName(QString::fromLatin1(name));
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(w);
    return std::pair{w, grid};
  };
  // Expects spin boxes already created with the page as parent; the captions get the same parent
  // through the grid.
  auto row = [](QGridLayout* grid, int r, const char* caption, QSpinBox* a, const char* between,
                QSpinBox* b) {
    QWidget* w = grid->parentWidget();
    grid->addWidget(new QLabel(QString::fromLatin1(caption), w), r, 0);
    grid->addWidget(a, r, 1);
    grid->addWidget(new QLabel(QString::fromLatin1(between), w), r, 2, Qt::AlignCenter);
    grid->addWidget(b, r, 3);
  };
  auto [rgb, rgbGrid] = page("RgbNoisePanel");
  RedMinSpinBox = Spin(rgb, "RedMinSpinBox", 0, 255, [&n](int v) { n.SetRedMin(v); });
  RedMaxSpinBox = Spin(rgb, "RedMaxSpinBox", 0, 255, [&n](int v) { n.SetRedMax(v); });
  GreenMinSpinBox = Spin(rgb, "GreenMinSpinBox", 0, 255, [&n](int v) { n.SetGreenMin(v); });
  GreenMaxSpinBox = Spin(rgb, "GreenMaxSpinBox", 0, 255, [&n](int v) { n.SetGreenMax(v); });
  BlueMinSpinBox = Spin(rgb, "BlueMinSpinBox", 0, 255, [&n](int v) { n.SetBlueMin(v); });
  BlueMaxSpinBox = Spin(rgb, "BlueMaxSpinBox", 0, 255, [&n](int v) { n.SetBlueMax(v); });
  row(rgbGrid, 0, "Noise red:", RedMinSpinBox, "to", RedMaxSpinBox);
  row(rgbGrid, 1, "Noise green:", GreenMinSpinBox, "to", GreenMaxSpinBox);
  row(rgbGrid, 2, "Noise blue:", BlueMinSpinBox, "to", BlueMaxSpinBox);
  auto [hsb, hsbGrid] = page("HsbNoisePanel");
  // The average stops at 359 and wraps, since 360 degrees is the same hue as 0. The width goes to
  // 360, because a full circle and no width are different settings.
  HueAvgSpinBox = Spin(hsb, "HueAvgSpinBox", 0, 359, [&n](int v) { n.SetHueAvg(FromScale(v, 360)); });
  HueAvgSpinBox->setWrapping(true);
  HueAvgSpinBox->setSuffix(QStringLiteral("\u00b0"));
  HueRangeSpinBox = Spin(hsb, "HueRangeSpinBox", 0, 360, [&n](int v) { n.SetHueRange(FromScale(v, 360)); });
  HueRangeSpinBox->setSuffix(QStringLiteral("\u00b0"));
  SaturationMinSpinBox =
      Spin(hsb, "SaturationMinSpinBox", 0, 100, [&n](int v) { n.SetSaturationMin(FromScale(v, 100)); });
  SaturationMaxSpinBox =
      Spin(hsb, "SaturationMaxSpinBox", 0, 100, [&n](int v) { n.SetSaturationMax(FromScale(v, 100)); });
  BrightnessMinSpinBox =
      Spin(hsb, "BrightnessMinSpinBox", 0, 100, [&n](int v) { n.SetBrightnessMin(FromScale(v, 100)); });
  BrightnessMaxSpinBox =
      Spin(hsb, "BrightnessMaxSpinBox", 0, 100, [&n](int v) { n.SetBrightnessMax(FromScale(v, 100)); });
  for (QSpinBox* s : {SaturationMinSpinBox, SaturationMaxSpinBox, BrightnessMinSpinBox, BrightnessMaxSpinBox})
    s->setSuffix(QStringLiteral("%"));
  row(hsbGrid, 0, "Noise hue:", HueAvgSpinBox, "width", HueRangeSpinBox);
  row(hsbGrid, 1, "Saturation:", SaturationMinSpinBox, "to", SaturationMaxSpinBox);
  row(hsbGrid, 2, "Brightness:", BrightnessMinSpinBox, "to", BrightnessMaxSpinBox);
  // ShowGradient reaches the stack as the parent of this page, so the page must stay a direct
  // child of it.
  RgbNoisePanel = rgb;
  HsbNoisePanel = hsb;
  return stack;
}

// Same columns as the colour panel. The first two cells of row 0 stay empty, as opacity has no
// mode, which keeps the shared captions under each other.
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
  // Opacity limits run to 256, unlike the colour limits, which end at 255.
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

// The file and clipboard buttons work on work_ alone, so even an opened or pasted gradient is
// dropped by Cancel. Their boolean results are ignored: failures have already been shown, and a
// changed work_ refreshes the window through its listener.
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
  // With auto-default off for the others, Enter means OK.
  OKButton->setDefault(true);
  CancelButton = button(QStringLiteral("Cancel"), "CancelButton");
  connect(OpenButton, &QPushButton::clicked, this, [this] { OpenGradientFile(work_, this); });
  connect(SaveButton, &QPushButton::clicked, this, [this] { SaveGradientFile(work_, this); });
  connect(CopyButton, &QPushButton::clicked, this, [this] { CopyGradientToClipboard(work_); });
  connect(PasteButton, &QPushButton::clicked, this, [this] { PasteGradientFromClipboard(work_); });
  // Pasting is offered while the clipboard holds a gradient.
  auto offerPaste = [this] { PasteButton->setEnabled(ClipboardHasGradient()); };
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, offerPaste);
  // The signal tells only of later changes, so the present clipboard is checked once by hand.
  offerPaste();
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  return row;
}

// A null library is allowed and hides the browser. The library is set before the group, since the
// index refers to it.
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

// Asks the colour bar first; as the selection handler clears the other bar, the order matters only
// if both should hold a key.
TTarnimGradientKey* TGradientEditorForm::SelectedKey() const {
  if (TTarnimGradientKey* key = ColorKeyBar->Selected()) return key;
  return OpacityKeyBar->Selected();
}

// A key not found among the colour keys is handed to the opacity bar; null clears both.
void TGradientEditorForm::SelectKey(TTarnimGradientKey* key) {
  const bool color = key && work_.Color().Keys().IndexOf(key) >= 0;
  ColorKeyBar->SetSelected(color ? key : nullptr);
  OpacityKeyBar->SetSelected(color ? nullptr : key);
  ShowGradient();
}

void TGradientEditorForm::DeleteSelectedKey() {
  // The key leads to its own list, so colour and opacity keys are removed the same way.
  if (TTarnimGradientKey* key = SelectedKey()) key->List().Remove(key);
}

void TGradientEditorForm::ChooseKeyColor(TTarnimColorKey* key) {
  TColor color = ResolveGradientColor(key->Color());
  // The key is written only on acceptance; after a cancel it keeps its stored colour, not the
  // resolved one.
  if (ChooseGradientColor(color, this)) key->SetColor(color);
}

void TGradientEditorForm::GradientChanged(void* data, TTarnimCustomColorGradient&) {
  static_cast<TGradientEditorForm*>(data)->ShowGradient();
}

// Copies the whole state of work_ into the controls, never the other way. It runs on each
// notification and selection change, so whatever is added here must block the control's signals or
// it would call a setter, and with it this method, again.
void TGradientEditorForm::ShowGradient() {
  // Skipped when the text already matches: setText moves the cursor to the end, which would
  // disturb someone typing in the middle of the name.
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
  const TTarnimColorGradientColorNoise& cn = c.Noise();
  // The model's hue, saturation and brightness are scaled for display. A hue average of 65500
  // rounds to 360 degrees, which the spin box does not have, so the remainder turns it into 0.
  const std::pair<QSpinBox*, int> ranges[] = {
      {RedMinSpinBox, cn.RedMin()},
      {RedMaxSpinBox, cn.RedMax()},
      {GreenMinSpinBox, cn.GreenMin()},
      {GreenMaxSpinBox, cn.GreenMax()},
      {BlueMinSpinBox, cn.BlueMin()},
      {BlueMaxSpinBox, cn.BlueMax()},
      {HueAvgSpinBox, ToScale(cn.HueAvg(), 360) % 360},
      {HueRangeSpinBox, ToScale(cn.HueRange(), 360)},
      {SaturationMinSpinBox, ToScale(cn.SaturationMin(), 100)},
      {SaturationMaxSpinBox, ToScale(cn.SaturationMax(), 100)},
      {BrightnessMinSpinBox, ToScale(cn.BrightnessMin(), 100)},
      {BrightnessMaxSpinBox, ToScale(cn.BrightnessMax(), 100)},
  };
  for (const auto& [spin, value] : ranges) SetValue(spin, value);
  // Only the limits of the current mode are visible, though both pages have just been filled.
  static_cast<QStackedWidget*>(RgbNoisePanel->parentWidget())
      ->setCurrentWidget(c.Mode() == tgmHSB ? HsbNoisePanel : RgbNoisePanel);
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
  // Each cast relies on its bar holding keys of one kind only.
  auto* colorKey = static_cast<TTarnimColorKey*>(ColorKeyBar->Selected());
  auto* opacityKey = static_cast<TTarnimOpacityKey*>(OpacityKeyBar->Selected());
  PositionSpinBox->setEnabled(key != nullptr);
  DeleteKeyButton->setEnabled(key != nullptr);
  KeyColorButton->setEnabled(colorKey != nullptr);
  OpacitySpinBox->setEnabled(opacityKey != nullptr);
  // With nothing to show, the disabled boxes get neutral values in place of those of the last key.
  SetValue(PositionSpinBox, key ? key->Position() : 0);
  SetValue(OpacitySpinBox, opacityKey ? opacityKey->Opacity() : kOpaqueKey);
  QPixmap swatch(14, 14);
  const TColor rgb = colorKey ? ResolveGradientColor(colorKey->Color()) : 0;
  // Without a colour key the icon is transparent but keeps its size, so the button does not change
  // its width.
  swatch.fill(colorKey ? QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)) : QColor(Qt::transparent));
  KeyColorButton->setIcon(QIcon(swatch));

  PreviewBar->update();
  OpacityKeyBar->update();
  ColorKeyBar->update();
}

void TGradientEditorForm::keyPressEvent(QKeyEvent* e) {
  // Delete removes a key only while a key bar has the focus. A Delete passed up from another
  // control goes to QDialog and leaves the keys alone.
  if (e->key() == Qt::Key_Delete && (ColorKeyBar->hasFocus() || OpacityKeyBar->hasFocus())) {
    DeleteSelectedKey();
    return;
  }
  QDialog::keyPressEvent(e);
}

// accept and reject both end here, so OK, Cancel and Escape share this one save. A failed save is
// reported and the dialog still closes.
void TGradientEditorForm::done(int result) {
  // Collections changed in the browser are written whether or not the edit
  // is taken.
  if (library_) {
    try {
      library_->SaveModified();
    } catch (const ETarnimGradientError& e) {
      ShowError(QString::fromLocal8Bit(e.what()));
    }
  }
  QDialog::done(result);
}

bool TGradientEditorForm::Execute(TTarnimCustomColorGradient& gradient, QWidget* parent,
                                  TTarnimColorGradientLibrary* library, int group,
                                  TTarnimColorGradientOptions options) {
  // Assigning to the form's gradient notifies its listener, which fills the controls before the
  // dialog appears. On OK the caller's gradient gets one Assign with the final state; on Cancel it
  // is not touched.
  TGradientEditorForm form(parent);
  form.SetLibrary(library, group);
  form.SetOptions(options);
  form.Gradient().Assign(gradient);
  if (form.exec() != QDialog::Accepted) return false;
  gradient.Assign(form.Gradient());
  return true;
}

namespace {

// The gradient of the main window's "Color gradients..." entry. Lives as
// long as the program: the next opening shows the last edit.
TTarnimColorGradient& SessionGradient() {
  // Allocated once and not deleted, so no destructor runs at exit. It starts as the first gradient
  // of the library's first group, or stays black to white when either is missing.
  static TTarnimColorGradient* session = [] {
    auto* g = new TTarnimColorGradient({RGB(0, 0, 0), RGB(255, 255, 255)});
    if (const TTarnimColorGradientListItem* first = ColorGradientLibrary().Items(0))
      if (const TTarnimColorGradientItem* item = first->Items().Items(0)) g->Assign(item->Gradient());
    return g;
  }();
  return *session;
}

}  // namespace

// Since Execute writes back only on OK, a cancelled edit does not show at the next opening.
void ShowColorGradientsDialog(QWidget* parent) {
  TGradientEditorForm::Execute(SessionGradient(), parent, &ColorGradientLibrary());
}

bool OpenColorGradientFile(const QString& fileName, QWidget* parent) {
  TTarnimColorGradientLibrary& library = ColorGradientLibrary();
  const std::string name = FileBytes(fileName);
  int group = 0;
  // Loaded into a local first, so a file that fails leaves the session's gradient as it was.
  TTarnimColorGradient gradient;
  try {
    QFile file(fileName);
    // The first four bytes, not the extension, decide: a collection joins the library, while other
    // content is loaded as a single gradient. A file that cannot be opened here also goes to
    // LoadFromFile.
    if (file.open(QIODevice::ReadOnly) && file.read(4) == "VQDC") {
      TTarnimColorGradientListItem* g = nullptr;
      // A collection already in the library under exactly the same name is used again, so opening
      // it twice does not add a second group.
      for (int i = 0; i < library.Count() && !g; ++i)
        if (library.Items(i)->FileName == name) g = library.Items(i);
      if (!g) g = library.AddFile(name);
      group = library.IndexOf(g);
      // An empty collection leaves gradient as constructed, and the session then takes that.
      if (const TTarnimColorGradientItem* first = g->Items().Items(0)) gradient.Assign(first->Gradient());
    } else {
      gradient.LoadFromFile(name);
    }
  } catch (const ETarnimGradientError& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
    return false;
  }
  SessionGradient().Assign(gradient);
  TGradientEditorForm::Execute(SessionGradient(), parent, &library, group);
  // True means the file was opened, whether the dialog ended with OK or Cancel.
  return true;
}
