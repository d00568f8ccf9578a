#pragma once
// TGradientEditorForm: the dialog "Modify color gradient". It edits a copy of
// a gradient (keys on two key bars around a live preview, the definitions'
// settings and noise) beside a browser of the gradient library. OK copies
// the edit back; closing it either way writes the library's modified
// collection files.
#include <QDialog>

#include "gradients/gradient.h"
#include "gradients/gradient_library.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TColorGradientBar;
class TColorGradientListBox;
class TGradientKeyBar;

class TGradientEditorForm : public QDialog {
  Q_OBJECT
 public:
  explicit TGradientEditorForm(QWidget* parent = nullptr);

  // Edits gradient: true when OK copied the edit back. The library browser
  // shows `library` (nullptr: none) with group `group` selected; `options`
  // are the drawing options of the caller (tgoIgnoreOpacity when the
  // gradient's opacity plays no part there).
  static bool Execute(TTarnimCustomColorGradient& gradient, QWidget* parent,
                      TTarnimColorGradientLibrary* library, int group = 0,
                      TTarnimColorGradientOptions options = 0);

  // The gradient being edited.
  TTarnimColorGradient& Gradient() { return work_; }
  void SetLibrary(TTarnimColorGradientLibrary* library, int group);
  void SetOptions(TTarnimColorGradientOptions options);
  // The selected key of either bar, or nullptr.
  TTarnimGradientKey* SelectedKey() const;
  void SelectKey(TTarnimGradientKey* key);
  void DeleteSelectedKey();
  // The key colour choice (a colour dialog).
  void ChooseKeyColor(TTarnimColorKey* key);

  QLineEdit* NameEdit;
  QCheckBox* SeamlessCheckBox;
  TGradientKeyBar *OpacityKeyBar, *ColorKeyBar;
  TColorGradientBar* PreviewBar;
  QSpinBox *PositionSpinBox, *OpacitySpinBox;
  QPushButton *KeyColorButton, *DeleteKeyButton;
  QComboBox* ModeComboBox;
  QSpinBox *ColorFrequencySpinBox, *ColorSmoothnessSpinBox, *ColorStrengthSpinBox,
      *ColorNoiseFrequencySpinBox, *ColorRoughnessSpinBox, *ColorRandomKeySpinBox;
  // The colours the noise reaches: channel ranges 0..255 in RGB mode; in HSB
  // mode the hue (centre and width in degrees) and saturation and brightness
  // in percent. Only the ranges of the current mode are shown.
  QWidget *RgbNoisePanel, *HsbNoisePanel;
  QSpinBox *RedMinSpinBox, *RedMaxSpinBox, *GreenMinSpinBox, *GreenMaxSpinBox, *BlueMinSpinBox,
      *BlueMaxSpinBox;
  QSpinBox *HueAvgSpinBox, *HueRangeSpinBox, *SaturationMinSpinBox, *SaturationMaxSpinBox,
      *BrightnessMinSpinBox, *BrightnessMaxSpinBox;
  // "Set": the hue, saturation, brightness, red, green or blue of every
  // colour key from a chosen colour.
  QPushButton* SetComponentButton;
  QSpinBox *OpacityFrequencySpinBox, *OpacitySmoothnessSpinBox, *OpacityStrengthSpinBox,
      *OpacityNoiseFrequencySpinBox, *OpacityRoughnessSpinBox, *OpacityRandomKeySpinBox, *OpacityMinSpinBox,
      *OpacityMaxSpinBox;
  TColorGradientListBox* LibraryListBox;
  QPushButton *OpenButton, *SaveButton, *CopyButton, *PasteButton, *OKButton, *CancelButton;

 public slots:
  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  static void GradientChanged(void* data, TTarnimCustomColorGradient& gradient);
  void ShowGradient();
  QWidget* BuildKeyPanel();
  QWidget* BuildColorPanel();
  QWidget* BuildNoiseRanges(QWidget* parent);
  QWidget* BuildOpacityPanel();
  QWidget* BuildButtons();

  TTarnimColorGradient work_;
  TTarnimColorGradientLibrary* library_ = nullptr;
};

// The gradient the main window's "Color gradients..." entry edits, kept for
// the whole session; opens the dialog on it with the program's library.
void ShowColorGradientsDialog(QWidget* parent);
// Opens a gradient file handed over from outside (command line, drop, Open)
// in that dialog: a collection joins the library as a group (unless it is
// one already) and its first gradient is edited; a single gradient is
// edited as it is. False, with a message, when the file cannot be read.
bool OpenColorGradientFile(const QString& fileName, QWidget* parent);
