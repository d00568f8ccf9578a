#pragma once
// The text dialog: a multi-line text in a chosen font, size, colour, angle
// and alignment, with a soft drop shadow, drawn onto the flag picture.
#include <QDialog>
#include <QImage>

#include "common/types.h"
#include "flag/app/TextOverlay.h"
#include "image/dib.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QButtonGroup;
class TNiceScrollBar;
class TColorChoice;

// The families of the screen fonts as users know them: each once, without
// the foundry that tells apart families of the same name ("Name [Foundry]").
QStringList ScreenFontFamilies();
// The family to show for a stored one: itself when installed, else a
// metric-compatible substitute (Arial: Liberation Sans or Arimo...), else
// the family the font system picks for it when listed; empty when none.
QString FontSubstitute(const QString& family, const QStringList& families);

class TTextForm : public QDialog {
  Q_OBJECT
 public:
  explicit TTextForm(QWidget* parent = nullptr);

  TTextSettings Settings() const;
  void SetSettings(const TTextSettings& s);  // selects the stored font when listed
  // Selects the list entry equal to name exactly, or its substitute
  // (FontSubstitute); otherwise the selection stays.
  void SelectStoredFont(const QString& name);
  void UpdateTextPreview();
  const TDIB& PreviewImage() const { return preview_; }

  QListWidget* FontListBox;
  TColorChoice* FontColorChoice;
  TNiceScrollBar* SizeNiceScrollBar;
  QPlainTextEdit* TextMemo;
  QButtonGroup* AlignHRadioGroup;
  QButtonGroup* AlignVRadioGroup;
  TNiceScrollBar* AngleNiceScrollBar;
  TNiceScrollBar* ShaddowNiceScrollBar;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  TDIB preview_;
  QLabel* TextDIBImage;
  QString storedFont_ = "Arial";
};
