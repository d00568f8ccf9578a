#pragma once
// The tool frame: the base class of tool windows (TSmartToolForm) and the
// frame that opens, previews, commits and discards their work
// (TSmartToolFrame, installed into the main window as its TToolFrame).
//
// Previews run on the user-interface thread. The frame times each one;
// slider handlers recompute continuously while the last preview took at
// most LivePreviewLimit milliseconds, and otherwise only when the user ends
// an action (line step, thumb released, end of scroll).
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <array>
#include <vector>

#include "image/dib.h"
#include "image/userimage.h"
#include "shell/MainForm.h"
#include "shell/core/toolsettings.h"

class QPushButton;
class QStatusBar;
class QBoxLayout;
class QLabel;
class TSmartToolFrame;
class TSourceForm;
class TMagnetForm;

// The Cancel button's tag (any tag but kToolOkTag cancels).
constexpr int kToolCancelTag = 1;

class TSmartToolForm : public QWidget {
  Q_OBJECT
 public:
  TSmartToolForm(TSmartToolFrame* frame, int number, QWidget* parent);

  int ToolNumber() const { return number_; }
  TSmartToolFrame* Frame() const { return frame_; }
  bool IsActiveTool() const;

  // Computes the preview from the source image into the result image and
  // shows it. Does nothing unless this is the active tool.
  virtual void Calculate() {}
  // The settings object of tool-settings files; no tool has one.
  virtual TToolSettingsObject* GetSettings() { return nullptr; }
  virtual TToolSettingsObject* CloneSettings() { return nullptr; }
  virtual void SettingsLoaded() {}
  // The current settings as the tool's tessly-cli step (command name and
  // options), for recipes and batch runs; false for a tool without one.
  virtual bool RecipeStep(TToolStep& step) const { return false; }
  // The tool's share of the frame's SourceChanged.
  virtual void ToolSourceChanged() {}
  // The page a filter or generator shows (its choice + 1); 0 for others.
  virtual int SubCommand() const { return 0; }
  virtual void SetSubCommand(int) {}
  // Called when the tool becomes active and when it stops being active.
  virtual void ToolActivated() {}
  virtual void ToolDeactivated() {}
  // What the Image window shows instead of the fade tool's crop while this
  // tool is active (add image: its second picture; stereogram: depth map).
  virtual bool HasThumbnail() const { return false; }
  virtual TDIB Thumbnail() const { return {}; }
  // The part of the source the Image window frames when no tool shows a
  // thumbnail (the fade tool's crop); false when the tool has none.
  virtual bool SourceCrop(TRect& crop) const { return false; }
  // Hides windows the tool opened beside its own (the fade tool's crop
  // editor); called for every tool when a tool opens or closes.
  virtual void HideCompanionWindows() {}
  // The circle cursor on the Image window's picture (colour picking).
  virtual bool WantsPickCursor() const { return false; }
  // Pointer on the Image window's picture while this tool is active: code 0
  // press, 1 move with the left button held, 2 release; (x, y) in widget
  // pixels, imageRect the drawn picture's rectangle.
  virtual void SourcePointer(int code, QPoint p, QRect imageRect) {}

  // The live-preview rule for handlers of continuous changes (slider change
  // events), of scroll events, and of discrete choices.
  void ChangeRefresh();
  void ScrollRefresh(int code);
  void ChoiceRefresh();

 protected:
  // For Calculate: lets the compute function run timed, with the hourglass
  // when the last preview was slow; shows the result when it returns true.
  template <typename F>
  void TimedPreview(F&& compute);
  void BeginPreview();
  void EndPreview(bool computed);
  // Starts the preview's clock again: work before this call (a cached
  // intermediate made once) does not count toward the live-preview rule.
  void RestartPreviewClock();

  TMainForm* Main() const;
  TDIB& Source() const;
  TDIB& Result() const;
  void ShowResult() const;
  void SetProgress(double fraction) const;
  void ShowStatus(int panel, const QString& text) const;
  // The OK (tag 23) and Cancel (tag 1) buttons, added to layout.
  void AddOkCancel(QBoxLayout* layout);
  // The one-panel status bar at the bottom of a tool window; its label.
  QLabel* AddStatusBar(QBoxLayout* layout);
  // A tool's own second picture (merge, add image, bump texture, depth
  // map): from the Open dialog (a file that cannot be read says so), or
  // from the clipboard ("Clipboard is empty!" without a picture). picture
  // changes only when true is returned.
  bool OpenPicture(TDIB& picture);
  bool PastePicture(TDIB& picture);
  // After the window grew (a page of other height): moved as little as
  // needed to cover neither the Image window nor another tool window.
  void KeepClearOfOthers();
  // Makes this window the active one again after a dialog of its own
  // closed, so that its keys (Enter, Escape) keep working.
  void TakeKeysBack();
  // Keeps a "Paste image" button enabled exactly while the clipboard holds
  // a picture.
  void TrackPasteButton(QPushButton* button);
  void OKSpeedButtonClick(int tag);

  void closeEvent(QCloseEvent* e) override;
  // Enter counts as OK, Escape as Cancel.
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

 private:
  TSmartToolFrame* frame_;
  int number_;
  qint64 previewStart_ = 0;
  bool cursorSet_ = false;
};

class TSmartToolFrame : public QObject, public TToolFrame {
  Q_OBJECT
 public:
  explicit TSmartToolFrame(TMainForm* main);
  ~TSmartToolFrame() override;

  TMainForm* Main() const { return main_; }
  void RegisterTool(TSmartToolForm* tool);
  TSmartToolForm* Tool(int number) const;
  TSmartToolForm* Active() const;
  // The tool whose result is being applied to the document (during OK the
  // tool is no longer active), else the active one.
  TSmartToolForm* CommittingTool() const { return committing_ ? committing_ : Active(); }
  void SetImageWindow(TSourceForm* window) { imageWindow_ = window; }
  TSourceForm* ImageWindow() const { return imageWindow_; }

  // TToolFrame
  void ActivateTool(int number, int sub) override;
  void CloseTool(int tag) override;
  void Repeat() override;
  void SourceChanged() override;
  void RefreshResult() override;
  int ActiveTool() const override { return active_; }
  int ActiveSubCommand() const override;
  void HideActiveTool() override;

  // OK and Cancel of a tool window: hide it, then CloseTool(tag).
  void OkCancel(int tag);
  // HideCompanionWindows of every tool.
  void HideCompanionWindows();
  // The Image window shows what the active tool wants, or the fade tool's
  // crop of the source image.
  void RefreshImageWindow();

  // "&Tool settings" (hidden in the menus; no tool has a settings object):
  // saving is possible only when the active tool has one that can be saved.
  bool CanSaveToolSettings() const;
  void SaveToolSettings(const QString& fileName);
  void OpenToolSettings(const QStringList& fileNames);
  // Settings objects by number (0..15); filled by tools that have one.
  TToolSettingsTable SettingsTable{};

  int LastPreviewDuration = 0;
  static constexpr int LivePreviewLimit = 200;
  bool LastPreviewSlow() const { return LastPreviewDuration > LivePreviewLimit; }
  // Where every tool window is shown; updated when one is hidden.
  QPoint ToolPosition;
  bool ToolPositionSet = false;
  // Tool windows snap to the Image window, the main window and its view.
  void SnapToolWindow(QWidget* window);
  // The visible tool windows of the main window: the Image window, tool
  // windows and their companions. A window being shown keeps clear of them.
  std::vector<QWidget*> ShownWindows() const;

 private:
  TMainForm* main_;
  std::array<QPointer<TSmartToolForm>, kToolCount> tools_{};
  TSourceForm* imageWindow_ = nullptr;
  int active_ = -1;
  TSmartToolForm* committing_ = nullptr;
};

// The installed frame (nullptr before InstallToolFrame).
TSmartToolFrame* ToolFrame();
// Creates the frame, the "Image" window and the tool windows of this area,
// registers them with the main window and installs the frame; restores the
// shared tool position from the settings' "tools" entry when it was read.
TSmartToolFrame* InstallToolFrame(TMainForm* main);

template <typename F>
void TSmartToolForm::TimedPreview(F&& compute) {
  if (!IsActiveTool()) return;
  BeginPreview();
  bool computed = false;
  try {
    computed = compute();
  } catch (...) {
    EndPreview(false);
    throw;
  }
  EndPreview(computed);
}
