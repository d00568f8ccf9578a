/*
 * Keeps a text dialog, its settings and its preview in step. The widgets hold the current state:
 * SetSettings writes a TTextSettings into them and Settings reads one back out. Signals from the
 * widgets lead to UpdateTextPreview, which takes a fresh Settings(), draws it with DrawTextOverlay
 * into preview_ and copies the result to the label. The font passes through FontSubstitute first,
 * since a stored family may be absent from the list; storedFont_ remembers the requested name.
 */
#include "flag/app/TextForm.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "shell/widgets/ColorChoice.h"
#include "shell/widgets/NiceScrollBar.h"
#include "shell/widgets/QtDIB.h"
#include "shell/widgets/WindowKinds.h"

QStringList ScreenFontFamilies() {
  QStringList families;
  for (QString family : QFontDatabase::families()) {
    // Private families are internal to the font system and not meant to be offered by name.
    if (QFontDatabase::isPrivateFamily(family)) continue;
    // Families that several foundries provide come as "Name [Foundry]".
    const qsizetype bracket = family.indexOf(QStringLiteral(" ["));
    // Only a trailing bracket is cut, and one at position 0 is left alone, so no name becomes
    // empty.
    if (bracket > 0 && family.endsWith(QLatin1Char(']'))) family.truncate(bracket);
    // Two foundries' versions of one family are equal once cut, hence the check for duplicates.
    if (!families.contains(family)) families << family;
  }
  return families;
}

// Tries an exact, case-sensitive match, then the table, then the font system. For example "arial",
// with only "Liberation Sans" listed, fails the first test, matches the table's "Arial" regardless
// of case and returns "Liberation Sans".
QString FontSubstitute(const QString& family, const QStringList& families) {
  if (families.contains(family)) return family;
  // Metric-compatible families first, so a text keeps its layout.
  static const std::pair<const char*, std::vector<const char*>> kCompatible[] = {
      {"Arial", {"Liberation Sans", "Arimo"}},
      {"Helvetica", {"Liberation Sans", "Arimo"}},
      {"Times New Roman", {"Liberation Serif", "Tinos"}},
      {"Courier New", {"Liberation Mono", "Cousine"}},
  };
  for (const auto& [name, substitutes] : kCompatible)
    if (family.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
      for (const char* s : substitutes)
        if (families.contains(QLatin1String(s))) return QLatin1String(s);
  // QFontInfo reports the family that Qt would really use for the request. That family may be one
  // the list leaves out, so it counts only when listed.
  const QString matched = QFontInfo(QFont(family)).family();
  return families.contains(matched) ? matched : QString();
}

TTextForm::TTextForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Text");
  auto* grid = new QGridLayout(this);

  auto* fontBox = new QGroupBox("Font");
  auto* fontLayout = new QVBoxLayout(fontBox);
  FontListBox = new QListWidget;
  FontListBox->addItems(ScreenFontFamilies());
  // Row 0 is the fallback: it stays selected when SelectStoredFont finds neither the stored family
  // nor a substitute.
  if (FontListBox->count() > 0) FontListBox->setCurrentRow(0);
  SelectStoredFont(storedFont_);
  fontLayout->addWidget(FontListBox);
  FontColorChoice = new TColorChoice("Color");
  fontLayout->addWidget(FontColorChoice);
  SizeNiceScrollBar = new TNiceScrollBar;
  SizeNiceScrollBar->Setup("Size: <pos>%", 5, 100, 1, 30);
  fontLayout->addWidget(SizeNiceScrollBar);
  grid->addWidget(fontBox, 0, 0, 2, 1);

  auto* textBox = new QGroupBox("Text");
  auto* textLayout = new QVBoxLayout(textBox);
  TextMemo = new QPlainTextEdit;
  TextMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  textLayout->addWidget(TextMemo);
  grid->addWidget(textBox, 0, 1);

  auto* optBox = new QGroupBox("Options");
  auto* optLayout = new QGridLayout(optBox);
  auto makeGroup = [&](const QString& title, const QStringList& items, int row, int col) {
    auto* box = new QGroupBox(title);
    auto* l = new QVBoxLayout(box);
    auto* g = new QButtonGroup(this);
    for (int i = 0; i < items.size(); ++i) {
      auto* r = new QRadioButton(items[i]);
      // The button id is the item's index, 0 to 2, and is used directly as AlignH or AlignV, so
      // the order of the titles matters.
      g->addButton(r, i);
      l->addWidget(r);
    }
    // Button 1, center or middle, matches the defaults in TTextSettings.
    g->button(1)->setChecked(true);
    optLayout->addWidget(box, row, col);
    return g;
  };
  AlignHRadioGroup = makeGroup("Horizontal alignment", {"left", "center", "right"}, 0, 0);
  AlignVRadioGroup = makeGroup("Vertical alignment", {"top", "middle", "bottom"}, 0, 1);
  AngleNiceScrollBar = new TNiceScrollBar;
  AngleNiceScrollBar->Setup(QString("Angle: <pos>") + QChar(0xB0), 0, 360, 1, 0);
  ShaddowNiceScrollBar = new TNiceScrollBar;
  ShaddowNiceScrollBar->Setup("Shadow depth: <pos>%", 0, 100, 5, 25);
  optLayout->addWidget(AngleNiceScrollBar, 1, 0);
  optLayout->addWidget(ShaddowNiceScrollBar, 1, 1);
  grid->addWidget(optBox, 1, 1);

  auto* prevBox = new QGroupBox("Preview");
  auto* prevLayout = new QVBoxLayout(prevBox);
  TextDIBImage = new QLabel;
  TextDIBImage->setFixedSize(241, 177);
  prevLayout->addWidget(TextDIBImage);
  grid->addWidget(prevBox, 0, 2, 2, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  grid->addWidget(buttons, 2, 0, 1, 3);

  preview_.SetSize(241, 177, 24);
  // Connected only after all widgets exist: a refresh calls Settings(), which reads every one of
  // them, so an earlier signal would reach pointers not yet set.
  auto refresh = [this] { UpdateTextPreview(); };
  connect(FontListBox, &QListWidget::currentRowChanged, this, refresh);
  connect(FontColorChoice, &TColorChoice::Change, this, refresh);
  connect(SizeNiceScrollBar, &TNiceScrollBar::Change, this, refresh);
  connect(AngleNiceScrollBar, &TNiceScrollBar::Change, this, refresh);
  connect(ShaddowNiceScrollBar, &TNiceScrollBar::Change, this, refresh);
  connect(AlignHRadioGroup, &QButtonGroup::idClicked, this, refresh);
  connect(AlignVRadioGroup, &QButtonGroup::idClicked, this, refresh);
  connect(TextMemo, &QPlainTextEdit::textChanged, this, refresh);
  MakeFixedDialog(this);
}

TTextSettings TTextForm::Settings() const {
  TTextSettings s;
  // With a substitute selected this returns the substitute's name, not the stored one; storedFont_
  // serves only when no entry is current.
  s.FontName = FontListBox->currentItem() ? FontListBox->currentItem()->text() : storedFont_;
  s.Size = SizeNiceScrollBar->Position();
  s.Color = FontColorChoice->Color();
  s.Angle = AngleNiceScrollBar->Position();
  s.Shadow = ShaddowNiceScrollBar->Position();
  // checkedId() is -1 when no button is checked; that becomes 0, left or top.
  s.AlignH = std::max(0, AlignHRadioGroup->checkedId());
  s.AlignV = std::max(0, AlignVRadioGroup->checkedId());
  s.Text = TextMemo->toPlainText();
  return s;
}

// Setting a widget may already refresh the preview through its signal, but idClicked reports only
// user clicks, so setChecked does not. The call at the end makes sure the preview shows the
// complete settings.
void TTextForm::SetSettings(const TTextSettings& s) {
  SelectStoredFont(s.FontName);
  SizeNiceScrollBar->SetPosition(s.Size);
  FontColorChoice->SetColor(s.Color);
  AngleNiceScrollBar->SetPosition(s.Angle);
  ShaddowNiceScrollBar->SetPosition(s.Shadow);
  if (auto* b = AlignHRadioGroup->button(std::clamp(s.AlignH, 0, 2))) b->setChecked(true);
  if (auto* b = AlignVRadioGroup->button(std::clamp(s.AlignV, 0, 2))) b->setChecked(true);
  // setPlainText resets the cursor and the undo history, so an unchanged text is left alone.
  if (TextMemo->toPlainText() != s.Text) TextMemo->setPlainText(s.Text);
  UpdateTextPreview();
}

void TTextForm::SelectStoredFont(const QString& name) {
  storedFont_ = name;
  QStringList families;
  // Candidates come from the list box itself, so whatever FontSubstitute returns is an entry that
  // can be selected.
  for (int i = 0; i < FontListBox->count(); ++i) families << FontListBox->item(i)->text();
  const QString shown = FontSubstitute(name, families);
  const auto found = FontListBox->findItems(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (!shown.isEmpty() && !found.isEmpty()) FontListBox->setCurrentItem(found.first());
}

void TTextForm::UpdateTextPreview() {
  const TTextSettings s = Settings();
  TColor back = RGB(255, 255, 255);
  // Pale text without a shadow would vanish on white, so it gets a black ground. White text with
  // Shadow 0 passes all three limits and turns the ground black; with Shadow 25 the ground stays
  // white.
  if (s.Shadow == 0 && GetRValue(s.Color) >= 160 && GetGValue(s.Color) >= 224 && GetBValue(s.Color) >= 128)
    back = RGB(0, 0, 0);
  // DrawTextOverlay replaces the bitmap with one converted back from a QImage, so size and depth
  // are set anew before each drawing.
  preview_.SetSize(241, 177, 24);
  preview_.Fill(back);
  DrawTextOverlay(s, preview_);
  TextDIBImage->setPixmap(QPixmap::fromImage(ToQImage(preview_)));
}

// Centers the dialog in the part of the screen that panels leave free, at every show. rect() is
// the area inside the window frame, so the title bar is not counted.
void TTextForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  UpdateTextPreview();
  if (auto* scr = screen()) move(scr->availableGeometry().center() - rect().center());
}
