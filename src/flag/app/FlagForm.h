#pragma once
// Wimplix's control window: every animation setting on six tabs, the menu,
// Pause with its arrow buttons, and the 50 ms timer that drives the frame
// cache. It owns the model and the other three windows.
#include <QMainWindow>
#include <functional>
#include <memory>

#include "flag/flag_model.h"
#include "image/dib.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QSettings;
class QTabWidget;
class QTimer;
class QToolButton;
class TNiceScrollBar;
class TColorChoice;
class TShowForm;
class TTextForm;
class TPreviewForm;
struct TGifImage;

// Where Wimplix keeps its settings; tests point these elsewhere.
std::unique_ptr<QSettings> OpenWimplixSettings();       // the user's settings
std::unique_ptr<QSettings> OpenWimplixInstallRecord();  // the install record
QString WimplixLauncherPath();                          // the .desktop launcher
// True when an installation's desktop entry lies beside the executable
// (P/share/applications for P/bin): the package's entry serves, so the
// first start writes no launcher of its own.
bool WimplixRunsFromPackage();
extern const char* const kWimplixVersion;               // "Version " and the build's version

class TFlagForm : public QMainWindow {
  Q_OBJECT
 public:
  TFlagForm();
  ~TFlagForm() override;

  // The start sequence: picture, settings, light table, frames, windows.
  void InitAnimator();
  // Runs the first-run check; returns the start counter read (-1 when the
  // settings could not be opened). Shows the About box when due.
  int FirstRunCheck();

  TFlagModel& Model() { return model_; }
  TShowForm* ShowForm() const { return show_; }
  TTextForm* TextForm() const { return text_; }
  TPreviewForm* PreviewForm() const { return preview_; }

  bool LoadFlagPicture(const QString& fileName);  // empty: the built-in picture
  void ComposeSourceImage();
  bool PasteImage();
  // The export without (false) or with (true) the preview.
  bool ExportGif(bool preview);
  void SaveFlagSettings();
  void LoadFlagSettings();
  TFlagParams ReadControls() const;
  void WriteControls(const TFlagParams& p);
  QString StatusText() const;
  void TimerTick();

  // Dialog hooks, replaced by tests: file names (empty = cancelled), the
  // preview's modal run (true = "Save..."), the message box.
  std::function<QString()> AskOpenFileName;
  std::function<QString()> AskSaveFileName;
  std::function<bool()> RunPreview;
  std::function<void(const QString&)> ShowError;
  std::function<bool()> RunsFromPackage = WimplixRunsFromPackage;

  // Controls, named as the window's parts.
  QTabWidget* PageControl;
  TNiceScrollBar* FramesNiceScrollBar;
  TNiceScrollBar* DistanceNiceScrollBar;
  QButtonGroup* AntialiasRadioGroup;
  TNiceScrollBar* HeightNiceScrollBar;
  TNiceScrollBar* FrequencyNiceScrollBar;
  TNiceScrollBar* AngleNiceScrollBar;
  QCheckBox* RadialCheckBox;
  TNiceScrollBar* BumpAmpNiceScrollBar;
  TNiceScrollBar* BumpSizeNiceScrollBar;
  TNiceScrollBar* BrightnessNiceScrollBar;
  TNiceScrollBar* ContrastNiceScrollBar;
  QCheckBox* SwapLightCheckBox;
  QCheckBox* TransparentCheckBox;
  TColorChoice* BackColorChoice;
  TNiceScrollBar* DelayNiceScrollBar;
  TNiceScrollBar* LoopsNiceScrollBar;
  TNiceScrollBar* BitsNiceScrollBar;
  QCheckBox* PauseCheckBox;
  QToolButton* LeftSpeedButton;
  QToolButton* RightSpeedButton;
  QAction* PasteImageAction;
  QAction* FlagWindowAction;  // View > Flag window: shows or hides it

 signals:
  // The control window closed (the settings are written): the program ends.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void BuildControls();
  void BuildMenu();
  void ClickNewFlag();
  // The GIF sliders show their values themselves; the model takes them.
  void GifSettingChange();
  void Open1Click();
  void Text1Click();
  void Info1Click();
  void ShowAbout(bool modal);
  void PlaceAtFirstStart();
  void KeepOnScreen(QWidget* w);
  // Writes the built GIF with the hourglass and "Saving file" showing.
  bool WriteGif(const TGifImage& gif, const QString& name);
  bool WriteLauncher();
  // Sets bit 7 for the duration of a modal command.
  template <class F>
  auto Modal(F f) {
    model_.SetBusy(kBusyModal, true);
    struct Clear {
      TFlagModel& m;
      ~Clear() { m.SetBusy(kBusyModal, false); }
    } clear{model_};
    return f();
  }

  TFlagModel model_;
  TDIB sourceImage_;
  TShowForm* show_ = nullptr;
  TTextForm* text_ = nullptr;
  TPreviewForm* preview_ = nullptr;
  QTimer* timer_;
  QPoint lastPos_;
  bool initialised_ = false;
  bool applying_ = false;
};
