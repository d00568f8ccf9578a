#pragma once
// The text dialog: a multi-line text in a chosen font, size, colour, angle
// and alignment, with a soft drop shadow, drawn onto the flag picture.
#include <QDialog>
#include <QImage>

#include "common/types.h"
#include "image/dib.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QButtonGroup;
class TNiceScrollBar;
class TColorChoice;

struct TTextSettings {
  QString FontName = "Arial";
  int Size = 30;  // font height in percent of the picture width, 5..100
  TColor Color = RGB(0, 0, 0);
  int Angle = 0;               // degrees counter-clockwise, 0..360
  int Shadow = 25;             // shadow depth in percent, 0..100
  int AlignH = 1, AlignV = 1;  // 0 left/top, 1 center/middle, 2 right/bottom
  QString Text;
};

// Draws the text onto a 24-bit picture: nothing when the first line is
// empty; the shadow (box-blurred, offset by depth * width div 2500) darkens
// the picture before the text is drawn in its colour.
void DrawTextOverlay(const TTextSettings& t, TDIB& target);

class TTextForm : public QDialog {
  Q_OBJECT
 public:
  explicit TTextForm(QWidget* parent = nullptr);

  TTextSettings Settings() const;
  void SetSettings(const TTextSettings& s);  // selects the stored font when listed
  // Selects the first list entry equal to name exactly; otherwise the
  // first font stays selected.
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
